// The side pane: a right-pane feature page as a column at the right edge of
// the main window, floating over the page when the window is narrow, with
// the window widened to make room and narrowed back when it closes.

#include "apps/mac/plugins/side_pane.h"

#include <algorithm>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/dialogs.h"
#include "base/user_dirs.h"
#include "orvo/app.h"
#include "orvo/ui/api_gen.h"
#include "orvo/window/window.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Both sides must be positive before they are multiplied: rectangles apart on both axes give two
// negative extents, whose product would pass for a real area. Touching edges count as zero.
int64_t overlapArea(orvo::Rectangle a, orvo::Rectangle b) {
  int64_t w = std::min<int64_t>(a.X + a.Width, b.X + b.Width) - std::max(a.X, b.X);
  int64_t h = std::min<int64_t>(a.Y + a.Height, b.Y + b.Height) - std::max(a.Y, b.Y);
  return w > 0 && h > 0 ? w * h : 0;
}

float navOrDefault(float navW) { return navW == 0 ? kDefaultNavWidth : navW; }

}  // namespace

std::string sidePaneFileIn(const std::string& home) { return prefFile(home, "side-pane"); }

std::string defaultSidePaneFile() {
  base::Result<std::string> home = base::UserHomeDir();
  return home ? sidePaneFileIn(*home) : "";
}

orvo::Rectangle workAreaIn(const std::vector<orvo::Display>& displays, orvo::Rectangle r) {
  if (displays.empty()) return {};
  const orvo::Display* best = &displays.front();
  int64_t most = overlapArea(r, best->WorkArea);
  for (const orvo::Display& d : displays) {
    int64_t area = overlapArea(r, d.WorkArea);
    // Strictly greater, because the search starts with the first display already chosen: an equal
    // area later in the list must not displace it.
    if (area > most) {
      most = area;
      best = &d;
    }
  }
  return best->WorkArea;
}

bool sideFloats(float windowWidth, float navW) {
  // With a navigation of 320, a window of 1319 leaves 1319 - 320 - 420 = 579 for the page, under
  // 580, so the pane floats; 1320 leaves exactly 580 and the pane sits beside the page.
  return windowWidth - navOrDefault(navW) - kSidePaneWidth < kSideMainMin;
}

std::optional<orvo::Rectangle> sideWidenedBounds(orvo::Rectangle outer, int contentWidth,
                                                 float navW, orvo::Rectangle work) {
  // The shortfall is measured on the content but added to the outer width, so whatever the frame
  // takes up is kept. Content of 1100 with a navigation of 320 needs 1320, so the window grows by
  // 220.
  int room = static_cast<int>(navOrDefault(navW)) + kSidePaneWidth + kSideMainMin - contentWidth;
  if (room <= 0) return std::nullopt;
  int width = outer.Width + room;
  if (work.Width > 0) width = std::min(width, work.Width);
  int x = outer.X;
  // The window moves left just far enough to fit, and never past the left edge of the work area.
  // At x 300 and width 1320 on a work area 1440 wide starting at 0, the right edge would be 1620,
  // so x becomes 120.
  if (work.Width > 0 && x + width > work.X + work.Width) {
    x = std::max(work.X + work.Width - width, work.X);
  }
  // A window that already fills the work area can come out unchanged even though room is lacking;
  // reporting none keeps widenForSide from recording a widening that never happened.
  if (x == outer.X && width == outer.Width) return std::nullopt;
  return orvo::Rectangle{.X = x, .Y = outer.Y, .Width = width, .Height = outer.Height};
}

// Resolves the name in side. The first feature with that name decides, so an unusable one ends the
// search. The pointer leads into featureList and holds only as long as that list is not changed.
const features::Feature* App::sideFeature(bool enabledOnly) const {
  if (side.empty()) return nullptr;
  for (const features::Feature& f : featureList) {
    if (f.Name != side) continue;
    if (!f.RightPane || !f.New) return nullptr;
    if (enabledOnly && std::find(names.begin(), names.end(), f.Name) == names.end()) return nullptr;
    return &f;
  }
  return nullptr;
}

void App::loadSidePane() {
  if (sidePaneFile.empty()) sidePaneFile = defaultSidePaneFile();
  if (sidePaneFile.empty()) return;
  std::string name = readPreference(sidePaneFile);
  if (name.empty()) return;
  // sideFeature reads the name from side itself, so the candidate is put there for the check and
  // the former value restored if it fails. A feature that is not enabled passes here and is held
  // back when drawing.
  std::string before = std::exchange(side, name);
  // Only a usable feature opens the pane; the file stays until the next toggle.
  if (sideFeature(/*enabledOnly=*/false) == nullptr) side = before;
}

void App::saveSidePane() { writePreference(sidePaneFile, side, side.empty(), atDefault::kRemove); }

// The order matters: hideSide finds the page to notify through side, so it must run before side
// changes. Switching straight to another feature keeps the widened window; closing alone narrows
// it back.
void App::toggleSide(const std::string& name) {
  hideSide();
  if (side == name) {
    side.clear();
    narrowAfterSide();
  } else {
    side = name;
  }
  saveSidePane();
}

// sideShowing pairs each Hidden with an earlier Shown, so a pane that was chosen but never drawn
// gets neither. The page stays in pages and is used again at the next opening.
void App::hideSide() {
  if (!sideShowing) return;
  sideShowing = false;
  auto made = pages.find(side);
  if (made != pages.end() && made->second) made->second->Hidden();
}

// The order of featureList decides, not that of names. If a different feature is open in the pane,
// this switches to the first usable one instead of closing the pane.
void App::toggleRightPane() {
  for (const features::Feature& f : featureList) {
    if (!f.RightPane || !f.New) continue;
    if (std::find(names.begin(), names.end(), f.Name) == names.end()) continue;
    return toggleSide(f.Name);
  }
}

void App::openSideToggle() {
  openMain();
  uiUpdate([this] { toggleRightPane(); });
}

// Pages are made on first use and kept by name. A null result from the factory is kept too, so it
// is not asked again and callers must check for null.
std::shared_ptr<features::Page> App::appPage(const std::string& name) {
  auto made = pages.find(name);
  if (made != pages.end()) return made->second;
  for (const features::Feature& f : featureList) {
    if (f.Name != name || !f.New) continue;
    // The callbacks copy name, since the caller's reference may be gone when they run, but hold
    // the App by a bare this, so a page may call them only while the App lives.
    features::Context fc{
        .Get = [this, name](const base::Context& ctx, std::string_view path)
            -> base::Result<std::string> { return state->Plugin(ctx, "GET", name, path, ""); },
        .Post = [this, name](const base::Context& ctx, std::string_view path, std::string_view body)
            -> base::Result<std::string> { return state->Plugin(ctx, "POST", name, path, body); },
        .Run = [this](std::function<void()> fn) { run(std::move(fn)); },
        .Update = [this](std::function<void()> fn) { uiUpdate(std::move(fn)); },
    };
    std::shared_ptr<features::Page> page = f.New(std::move(fc));
    pages[name] = page;
    return page;
  }
  return nullptr;
}

features::Colors featureColors(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  return features::Colors{.Ground = p.ground,
                          .Card = p.card,
                          .Line = p.line,
                          .ButtonLine = p.buttonLine,
                          .Ink = p.ink,
                          .InkStrong = p.inkStrong,
                          .Ink2 = p.ink2,
                          .Ink3 = p.ink3,
                          .Accent = p.accent,
                          .OnAccent = p.onAccent,
                          .Danger = p.danger,
                          .Card2 = p.card2,
                          .Nav = p.nav,
                          .Online = p.online,
                          .Amber = p.amber};
}

void App::sidePane(const ui::Context& ctx) {
  const features::Feature* f = sideFeature(/*enabledOnly=*/true);
  if (f == nullptr) return;
  const palette& p = colors(ctx);
  bool floating = sideFloats(ctx.Size().first, navW);
  bool closed = false;
  ui::Element pane = ui::Column(ctx)
                         .Width(kSidePaneWidth)
                         .FillHeight()
                         .Background(p.ground)
                         .BorderWidth({0, 0, 0, 1})
                         .BorderColor(p.line);
  if (floating) {
    pane.Absolute().Top(0).Right(0).Bottom(0).Shadow(-8, 0, 24, 0, shadowColor(p, 0.16)).ZIndex(10);
  }
  std::string name = f->Name;
  std::string title = f->Title ? f->Title() : name;
  pane.Children([&] {
    ui::Row(ctx)
        .FillWidth()
        .Padding({8, 10, 8, 14})
        .Gap(8)
        .BorderWidth({0, 0, 1, 0})
        .BorderColor(p.line)
        .Children([&] {
          ui::Icon(ctx, &f->Icon).Size(14, 14).TextColor(p.ink2);
          ui::Text(ctx, title).FontSize(13.5f).Bold().TextColor(p.inkStrong);
          ui::Spacer(ctx);
          ui::Element close = ui::ButtonBase(ctx)
                                  .Padding({4, 8})
                                  .Radius({6})
                                  .Tooltip(locales::SideCloseColumn(title))
                                  .Label(locales::SideCloseColumn(title));
          if (close.Hovered()) close.Background(p.card2);
          close.Children(
              [&] { ui::Text(ctx, locales::SideClose()).FontSize(12.5f).TextColor(p.ink2); });
          closed = close.Clicked();
        });
    if (closed) return;
    std::shared_ptr<features::Page> page = appPage(name);
    // Without a page the pane keeps its header and close button over an empty body, and
    // sideShowing stays false, so no Hidden follows.
    if (!page) return;
    // Runs once per opening, since hideSide resets the flag: Shown comes before the first View,
    // and the widening is tried on this frame rather than on every one.
    if (!sideShowing) {
      sideShowing = true;
      page->Shown();
      // After this frame, so that the window changes between frames.
      if (floating) uiUpdate([this] { widenForSide(); });
    }
    ui::Column(ctx).FillWidth().Grow(1).Children([&] {
      ui::Context inner = ctx;
      page->View(inner, featureColors(ctx));
    });
  });
  // Toggled after the build of the pane so that its page is not drawn hidden.
  if (closed) toggleSide(name);
}

orvo::Rectangle App::workAreaOf(orvo::Rectangle r) {
  return workAreaIn(orvo::App().Screen().Displays(), r);
}

// Runs later than the frame that queued it, so the window and the feature are checked again: the
// pane may have been closed in between. The flag is cleared first, so each attempt decides anew
// whether a widening is still owed.
void App::widenForSide() {
  widenLater = false;
  std::shared_ptr<orvo::Window> w = mainWindow();
  if (!w || sideFeature(/*enabledOnly=*/true) == nullptr) return;
  if (w->IsFullScreen() || w->IsMaximized()) {
    widenLater = true;
    return;
  }
  orvo::Rectangle before = w->Bounds();
  int contentWidth = w->ContentSize().first;
  std::optional<orvo::Rectangle> wider =
      sideWidenedBounds(before, contentWidth, navW, workAreaOf(before));
  if (!wider) return;
  w->SetBounds(*wider);
  // The bounds are read back from the window rather than taken from the request, because
  // narrowAfterSide compares them exactly with what the window reports then.
  widened = sideWidening{.before = before, .after = w->Bounds()};
}

void App::narrowAfterSide() {
  // Taking the record out makes it good for one closing, even when the window is missing, in full
  // screen or moved and nothing is restored.
  std::optional<sideWidening> last = std::exchange(widened, std::nullopt);
  if (!last) return;
  std::shared_ptr<orvo::Window> w = mainWindow();
  if (!w || w->IsFullScreen()) return;
  // A window the user moved or resized since is left as they made it.
  if (w->Bounds() == last->after) w->SetBounds(last->before);
}

}  // namespace kuvo::mac
