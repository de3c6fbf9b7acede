/*
 * Writes the line icons as SVG texts, gives them names and parses them into one shared set for the
 * views to draw from. makeSources wraps each drawing in a common root, iconSources pairs the texts
 * with their names, and icons parses those texts into the fields of builtinIcons. Text, name and
 * field are linked by position alone, so the three lists must keep the same order. Both public
 * results are built at the first call and then stay for the life of the program.
 */
#include "apps/mac/views/icons.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace kuvo::mac {
namespace {

// Every icon shares one root: the SVG namespace, a 24 x 24 view box, no fill,
// the stroke in the current colour with rounded caps and, unless an icon
// says otherwise, rounded joins.
std::string iconDoc(std::string_view body, std::string_view width = "1.8", bool roundJoins = true) {
  // Without round joins the attribute is left out, and SVG's default, the mitred corner, applies.
  // The body and the width go in as they are, with no escaping, so they must already be valid SVG.
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                     R"(stroke="currentColor" stroke-width="{}" stroke-linecap="round"{}>{}</svg>)",
                     width, roundJoins ? R"( stroke-linejoin="round")" : "", body);
}

// Twelve radial strokes, the one at the top fully opaque and the others
// rising clockwise from 0.22 behind it to 0.93 just before it, like one
// frame of the animated spinner.
std::string stillSpinnerBody() {
  std::string body;
  for (int i = 0; i < 12; i++) {
    // Steps of 30 degrees. SVG's y axis points down, hence the minus before the cosine: stroke 0
    // runs from (12, 7) to (12, 2.5) at the top, and stroke 3 from (17, 12) to (21.5, 12) on the
    // right, which makes the order clockwise.
    double angle = i * M_PI / 6;
    double s = std::sin(angle), c = std::cos(angle);
    // Ten equal steps of 0.071 lead from stroke 1 to stroke 11, with 0.575 at stroke 6. Stroke 0
    // needs its own case, since the formula would make it the faintest at 0.149.
    double opacity = i == 0 ? 1 : 0.22 + (0.93 - 0.22) * (i - 1) / 10;
    body += fmt::format(
        R"(<line x1="{:.2f}" y1="{:.2f}" x2="{:.2f}" y2="{:.2f}" stroke-opacity="{:.3g}"/>)",
        12 + 5 * s, 12 - 5 * c, 12 + 9.5 * s, 12 - 9.5 * c, opacity);
  }
  return body;
}

std::array<std::string, kBuiltinIconCount> makeSources() {
  // The order is that of kIconNames and of the field list in icons(). One entry too few would
  // still compile and leave the last text empty. Long paths are split into neighbouring literals,
  // which join with nothing between them, so a space at the end of a piece is part of the path and
  // keeps two numbers apart.
  return {
      iconDoc(R"(<rect x="3" y="4" width="18" height="16" rx="2.5"/><path d="M15 4v16"/>)"),
      iconDoc(R"(<path d="M21 11.5l-8.6 8.6a5 5 0 0 1-7.1-7.1l8.6-8.6a3.3 3.3 0 0 1 4.7 4.7l-8.6 )"
              R"(8.6a1.7 1.7 0 0 1-2.4-2.4l7.9-7.9"/>)"),
      iconDoc(R"(<path d="M5 21V4"/><path d="M5 4h11.5l-2 4 2 4H5"/>)"),
      iconDoc(R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5v2.6M12 18.9v2.6M2.5 12h2.6M18.9 )"
              R"(12h2.6M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/>)"
              R"(<circle cx="12" cy="12" r="7"/>)"),
      iconDoc(R"(<path d="M4 5.5A2.5 2.5 0 0 1 6.5 3h11A2.5 2.5 0 0 1 20 5.5v8a2.5 2.5 0 0 1-2.5 )"
              R"(2.5H10l-4.5 4v-4H6.5A2.5 2.5 0 0 1 4 13.5z"/>)"),
      iconDoc(R"(<path d="M19 12H5"/><path d="M11 6l-6 6 6 6"/>)"),
      iconDoc(R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)", "2"),
      iconDoc(R"(<rect x="6" y="6" width="12" height="12" rx="2.5"/>)"),
      iconDoc(R"(<path d="M12 5v14M5 12h14"/>)"),
      iconDoc(R"(<path d="M3 13h5l1.5 3h5l1.5-3h5"/><path d="M5.5 5h13L21 13v5a2 2 0 0 1-2 )"
              R"(2H5a2 2 0 0 1-2-2v-5z"/>)"),
      iconDoc(R"(<path d="M9 6h11M9 12h11M9 18h11"/><path d="M4.5 6h.01M4.5 12h.01M4.5 18h.01"/>)"),
      iconDoc(R"(<path d="M5 7l5 5-5 5"/><path d="M12 18h7"/>)"),
      iconDoc(R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.3a2.6 2.6 0 0 1 5 .9c0 1.7-2.5 )"
              R"(2.5-2.5 2.5v.8"/><path d="M12 17h.01"/>)"),
      iconDoc(
          R"(<path d="M9 19c-4.3 1.4-4.3-2.5-6-3M15 22v-3.9a3.4 3.4 0 0 0-.9-2.6c3.1-.3 6.4-1.5 )"
          R"(6.4-7a5.4 5.4 0 0 0-1.5-3.8 5 5 0 0 0-.1-3.8s-1.2-.4-3.9 1.5a13.4 13.4 0 0 0-7 )"
          R"(0C7.3 1.5 6.1 1.9 6.1 1.9a5 5 0 0 0-.1 3.8A5.4 5.4 0 0 0 4.5 9.5c0 5.4 3.3 6.6 )"
          R"(6.4 7a3.4 3.4 0 0 0-.9 2.6V22"/>)"),
      iconDoc(R"(<path d="M4 4.5h5a3 3 0 0 1 3 3V20a2.3 2.3 0 0 0-2.3-2.3H4z"/><path d="M20 )"
              R"(4.5h-5a3 3 0 0 0-3 3V20a2.3 2.3 0 0 1 2.3-2.3H20z"/>)"),
      iconDoc(R"(<path d="M12 16v5"/><path d="M9 3h6l-1 6 3 3v2H7v-2l3-3z"/>)"),
      iconDoc(R"(<path d="M6 3.5h12v17l-6-4-6 4z"/>)"),
      iconDoc(R"(<path d="M18 11V6.5a1.5 1.5 0 0 0-3 0V11M15 10.5v-6a1.5 1.5 0 0 0-3 0v6M12 )"
              R"(10.5V5.5a1.5 1.5 0 0 0-3 0V13M9 13l-1.6-1.7a1.6 1.6 0 0 0-2.3 2.3L9 18a6 6 0 0 0 )"
              R"(4.5 2H14a4 4 0 0 0 4-4v-5a1.5 1.5 0 0 1 3 0v0"/>)"),
      iconDoc(R"(<path d="M12 3v18M3 12h18M5.6 5.6l12.8 12.8M18.4 5.6L5.6 18.4"/>)", "2.2", false),
      iconDoc(R"(<path d="M8 7l-5 5 5 5M16 7l5 5-5 5M13.5 5l-3 14"/>)", "2"),
      iconDoc(R"(<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7.5a4 4 0 0 1 )"
              R"(8 0V11"/>)"),
      iconDoc(R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H5a2 2 0 0 )"
              R"(1-2-2z"/>)"),
      iconDoc(stillSpinnerBody(), "2.16", false),
      iconDoc(R"(<circle cx="8" cy="15" r="4.5"/><path d="M11.2 11.8L20 3M16.5 6.5l2.5 2.5M14 )"
              R"(9l2 2"/>)"),
      iconDoc(R"(<path d="M12 6.5C10.2 5 7.5 4.5 3 4.5v14c4.5 0 7.2.5 9 2 1.8-1.5 4.5-2 9-2v-14 )"
              R"(c-4.5 0-7.2.5-9 2z"/><path d="M12 6.5v14"/>)",
              "1.9"),
      iconDoc(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)", "2"),
      iconDoc(R"(<path d="M6 6l12 12M18 6L6 18"/>)", "3", false),
  };
}

// Position gives the meaning here too: index 6 is "check" in this list, in the texts and among the
// fields.
constexpr std::array<std::string_view, kBuiltinIconCount> kIconNames = {
    "panel",  "paperclip",    "flag",     "gear",  "speech",   "arrowLeft", "check",
    "stop",   "plus",         "inbox",    "list",  "terminal", "question",  "github",
    "book",   "pin",          "bookmark", "hand",  "claude",   "codex",     "lock",
    "folder", "stillSpinner", "key",      "pages", "clock",    "close"};

}  // namespace

const std::array<iconSource, kBuiltinIconCount>& iconSources() {
  // Never freed, because the entries below hold only views into these strings and must stay valid
  // until the program ends.
  static const std::array<std::string, kBuiltinIconCount>* texts =
      new std::array<std::string, kBuiltinIconCount>(makeSources());
  // Built after the texts it points into. The language guarantees that a local static is
  // initialised once, even when several threads arrive together.
  static const std::array<iconSource, kBuiltinIconCount> sources = [] {
    std::array<iconSource, kBuiltinIconCount> s;
    for (size_t i = 0; i < kBuiltinIconCount; i++) s[i] = {kIconNames[i], (*texts)[i]};
    return s;
  }();
  return sources;
}

const builtinIcons& icons() {
  // The set is also never freed, so a pointer such as &icons().check stays good even while other
  // statics are being destroyed.
  static const builtinIcons* parsed = [] {
    const auto& s = iconSources();
    auto at = [&](size_t i) { return orvo::ui::MustParseSVG(s[i].svg); };
    size_t i = 0;
    auto* b = new builtinIcons();
    // Walks the fields in the order of the texts, with i moving along. Swapping two entries would
    // put one drawing under another's name without any error. A new icon needs its field, count,
    // text, name and an entry here.
    for (orvo::ui::SVG* field :
         {&b->panel,    &b->paperclip, &b->flag, &b->gear,   &b->speech,       &b->arrowLeft,
          &b->check,    &b->stop,      &b->plus, &b->inbox,  &b->list,         &b->terminal,
          &b->question, &b->github,    &b->book, &b->pin,    &b->bookmark,     &b->hand,
          &b->claude,   &b->codex,     &b->lock, &b->folder, &b->stillSpinner, &b->key,
          &b->pages,    &b->clock,     &b->close}) {
      *field = at(i++);
    }
    return b;
  }();
  return *parsed;
}

}  // namespace kuvo::mac
