#include "orvo/ui/markdown/icons.h"

#include <string_view>

namespace orvo::markdown {
namespace {

// A square of side 8 with corner radius 1.6 at (5.5, 5.5), in front of the
// visible corner of a second one offset up and to the left.
constexpr std::string_view kCopyIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.3">)"
    R"(<rect x="5.5" y="5.5" width="8" height="8" rx="1.6"/>)"
    R"(<path d="M3 10.5 A1.6 1.6 0 0 1 2.5 9.9 V4.1 A1.6 1.6 0 0 1 4.1 2.5 H8.9 A1.6 1.6 0 0 1 10.5 4.1 V5.5"/>)"
    R"(</svg>)";

constexpr std::string_view kCheckIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" )"
    R"(stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<polyline points="3.5,8.5 6.5,11.5 12.5,4.5"/>)"
    R"(</svg>)";

}  // namespace

const ui::SVG& copyIcon() {
  static const ui::SVG icon = ui::MustParseSVG(kCopyIcon);
  return icon;
}

const ui::SVG& checkIcon() {
  static const ui::SVG icon = ui::MustParseSVG(kCheckIcon);
  return icon;
}

}  // namespace orvo::markdown
