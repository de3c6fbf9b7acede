// The Context accessors that are more than one call, and the node-level
// accessibility setters with a rule of their own.

#include <utility>

#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/input/shortcut_text.h"

namespace orvo::ui {
namespace {

// Asks for a frame once a host reports an outcome, unless a frame runs.
std::function<void(base::Error)> thenFrame(engine& rt, std::function<void(base::Error)> done) {
  Context window = rt.publicContext;
  return [window, done = std::move(done)](base::Error err) {
    if (done) done(err);
    if (engine* live = window.alive()) live->requestFrame();
  };
}

}  // namespace

void setTheme(engine& rt, const Theme* theme) {
  if (theme == nullptr) return;
  bool passFollowsWindow = rt.passTheme == rt.windowTheme;
  rt.windowTheme = *theme;
  if (passFollowsWindow) rt.setPassTheme(*theme);
  if (rt.c.root != nullptr) applyRootTheme(*rt.c.root, *theme);
}

Direction passDirection(const context& c) {
  bool rtl = c.parent != nullptr && (c.parent->dir & kDirRTL) != 0;
  return rtl ? Direction::kRightToLeft : Direction::kLeftToRight;
}

bool windowActive(engine& rt) {
  rt.activeRead = true;
  return rt.host != nullptr && rt.host->active();
}

void announce(engine& rt, std::string_view text) {
  if (text.empty() || rt.c.inert) return;
  rt.announcements.emplace_back(text);
}

void writeClipboardThen(engine& rt, std::string_view text, std::function<void(base::Error)> done) {
  rt.host->writeClipboardThen(std::string(text), thenFrame(rt, std::move(done)));
}

void openURLThen(engine& rt, std::string_view url, std::function<void(base::Error)> done) {
  rt.host->openURL(std::string(url), thenFrame(rt, std::move(done)));
}

void setRange(node& n, double min, double max, double value) {
  n.more().range = {min, max, value};
  n.more().hasRange = true;
}

void addKeyShortcut(node& n, platform::Modifiers mods, platform::Key key) {
  std::string text = shortcutText(accelerator(mods, key));
  if (text.empty()) return;
  // Listed once: a word of the list is what lies between white space.
  std::string_view list = n.rare().keyShortcuts;
  size_t start = 0;
  for (size_t at = 0;;) {
    base::DecodedRune r = base::DecodeRune(list.substr(at));
    bool end = r.width == 0;
    if (end || base::IsSpace(r.rune)) {
      if (list.substr(start, at - start) == text) return;
      if (end) break;
      start = at + r.width;
    }
    at += end ? 0 : r.width;
  }
  if (!n.rare().keyShortcuts.empty()) n.more().keyShortcuts += ' ';
  n.more().keyShortcuts += text;
}

}  // namespace orvo::ui
