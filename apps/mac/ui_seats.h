#pragma once

// The seat-level pieces the settings tabs share. For now the titled section
// that frames nearly every settings tab:
//
//   seatSection(ctx, locales::CloudDevices(), note, [&] { infoRow(...); });
//
// Thread contract: UI thread, inside a build pass.

#include <functional>
#include <string_view>

namespace orvo::ui {
class Context;
}  // namespace orvo::ui

namespace kuvo::mac {

// A full-width column: the title, the note when there is one, and content
// inside a navigation-style group box.
void seatSection(const orvo::ui::Context& ctx, std::string_view title, std::string_view note,
                 const std::function<void()>& content);

}  // namespace kuvo::mac
