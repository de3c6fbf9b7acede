#pragma once

// Forward declarations of orvo/i18n/l10n's public types.

namespace orvo::l10n {

class Messages;

}  // namespace orvo::l10n
