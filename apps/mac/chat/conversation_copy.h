#pragma once

// Copying message text: what a selection spanning several texts reads as
// (selectionText), what identifies it without its content (selectionSpan),
// and the record of a selection waiting to settle before it is copied by
// itself. The text scopes, their copy menus and the copy-on-select check are
// methods of App (conversation_copy.cpp).
//
//   app.textBlock(ctx, key, App::wideColumn, text, [&] { ui::Text(ctx, text); });
//
// Thread contract: pure functions and plain values; App's copy state is UI
// thread only.

#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/textbuf/selected_text.h"

namespace kuvo::mac {

// A selection is copied by itself once it has stayed the same this long.
inline constexpr base::Duration kCopySettle = std::chrono::milliseconds(300);

// A selection waiting to settle: the text scope's key, the selection's span
// and the frame time it was first seen.
struct pendingCopy {
  std::string key;
  std::string span;
  base::TimePoint since;
};

// The selected runes of each text (ranges clamped into the text, empty ones
// skipped), joined by line feeds.
std::string selectionText(const std::vector<orvo::ui::SelectedText>& texts);
// "id:start-end;" per text: the same selection gives the same span.
std::string selectionSpan(const std::vector<orvo::ui::SelectedText>& texts);

}  // namespace kuvo::mac
