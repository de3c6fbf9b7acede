// The ghost completion of a composer: the per-frame update of its state, the
// engine's suggestion asked after a pause, the Escape chain of the text area
// and the grey continuation painted behind the caret.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "apps/mac/chat/completion.h"
#include "apps/mac/chat/composer.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_layout.h"

namespace kuvo::mac {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

namespace {

// The pause that must pass without typing before the engine is asked; each
// new request cancels the one before, so only a settled text is asked about.
constexpr auto kGuessPause = std::chrono::milliseconds(300);
constexpr auto kGuessTimeout = std::chrono::seconds(15);
// The text area's own padding: 12 on top, 14 at the sides.
constexpr float kGhostTop = 12;
constexpr float kGhostSide = 14;

int64_t unixMs(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// top is where the text area placed the caret's paragraph in the box: the
// area lays out one paragraph at a time and counts those it has not
// measured at an average height, so a layout of the whole text would put
// the caret's line elsewhere than the area does once the text is long. The
// caret stands at the end while a ghost shows, so its paragraph is the last.
void paintGhost(ui::Painter& p, ui::Rect box, const std::string& paragraph, const std::string& line,
                float top, const std::string& family, Color ink) {
  ui::Font font{.Family = family, .Size = 14};
  ui::TextParagraph para{.Width = std::max(1.0f, box.W - 2 * kGhostSide)};
  std::shared_ptr<ui::TextLayout> layout = ui::ShapeText(paragraph + line, {}, font, para);
  if (layout == nullptr) return;
  const auto units = static_cast<int>(base::UTF16Count(paragraph));
  ui::Rect caret = layout->Caret(units);
  const float ox = box.X + kGhostSide;
  const float oy = box.Y + kGhostTop + top;
  const float caretX = ox + caret.X;
  const float caretY = oy + caret.Y;
  p.Clip(box, 0, [&] {
    ui::Rect rest{caretX + 1, caretY, std::max(0.0f, box.X + box.W - kGhostSide - caretX - 1),
                  std::max(0.0f, caret.H)};
    p.Clip(rest, 0, [&] { p.TextLayout(layout.get(), ox, oy, ink); });
    const float below = caretY + caret.H;
    ui::Rect under{box.X, below, std::max(0.0f, box.W), std::max(0.0f, box.Y + box.H - below)};
    p.Clip(under, 0, [&] { p.TextLayout(layout.get(), ox, oy, ink); });
  });
}

}  // namespace

std::shared_ptr<composerCompletion> App::composerGhost(const ui::Context& ctx, ui::Element area,
                                                       const composer& c) {
  if (c.draft.text == nullptr) return nullptr;
  std::shared_ptr<composerCompletion>& slot = ghosts[c.draft.id];
  if (slot == nullptr) slot = std::make_shared<composerCompletion>();
  std::shared_ptr<composerCompletion> g = slot;
  completionState& s = g->state;
  area.TrackScroll(&g->scroll);
  if (s.accepted) {
    area.SetTextSelection(s.caret, s.caret);
    s.accepted = false;
  }
  auto [selStart, selEnd] = area.TextSelection();
  const bool composing = area.Composing();
  const bool focused = c.enabled && !c.busy && area.Focused();
  const std::string& draft = *c.draft.text;
  s.update(completions, draft, selStart, selEnd, composing, focused, unixMs(clock->Now()));
  if (s.wantsGuess() && !c.isPrivate) askGuess(c.draft.id, draft);

  if (!base::TrimSpace(draft).empty() || composing) {
    area.OnShortcut(platform::ModNone, platform::KeyEscape, [this, ctx, g, composing] {
      if (composing) return;
      const bool menuOpen = dirMenu || seatMenu || dispatchMenu;
      dirMenu = seatMenu = dispatchMenu = false;
      dispatchRole.clear();
      if (menuOpen) return;
      if (!g->state.suffix.empty()) {
        g->state.dismissed = true;
        g->state.suffix.clear();
        return;
      }
      blur.Focus(ctx);
    });
  }
  if (!s.suffix.empty()) {
    const palette& p = colors(ctx);
    ui::TextLines lines;
    area.TrackLines(&lines);
    const size_t feed = s.text.rfind('\n');
    std::string last = feed == std::string::npos ? s.text : s.text.substr(feed + 1);
    // Painted after this frame's layout, whose scroll and paragraph tops it
    // reads.
    area.DrawOver([g, lines, last = std::move(last), line = ghostLine(s.suffix),
                   family = ctx.Theme().Font, ink = p.ink2](ui::Painter& painter, ui::Rect box) {
      const double top = lines.Top(std::max(0, lines.Count() - 1)) - g->scroll.Y;
      paintGhost(painter, box, last, line, static_cast<float>(top), family, ink);
    });
  }
  return g;
}

void App::askGuess(const std::string& draftID, const std::string& text) {
  auto found = ghosts.find(draftID);
  if (found == ghosts.end()) return;
  found->second->state.asked = text;
  if (guessCancel) {
    guessCancel();
    guessCancel = nullptr;
  }
  if (state == nullptr) return;
  auto [ctx, cancel] = base::WithTimeout(context(), kGuessTimeout, clock);
  guessCancel = cancel;
  run([this, ctx, cancel, draftID, text] {
    if (clock->Sleep(ctx, kGuessPause)) return cancel();
    base::Result<std::string> answer = state->Suggest(ctx, text);
    if (!answer || answer->empty()) return cancel();
    uiUpdate([this, draftID, text, answer = *answer, cancel] {
      // Found again by the composer's identity: the map may have been
      // dropped and rebuilt while the request ran.
      auto it = ghosts.find(draftID);
      if (it != ghosts.end() && it->second->state.asked == text) {
        it->second->state.guessFor = text;
        it->second->state.guess = answer;
      }
      cancel();
    });
  });
}

}  // namespace kuvo::mac
