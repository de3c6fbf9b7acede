/*
 * Draws the current view of an update session with the toolkit and carries the user's answer back
 * to the session. On each frame view() reads the session's view and change signal, settles which
 * prompt is on show, handles the keys, lays out the rows and lets fit() ask for a window size.
 * Prompt, answered, checked and seen live between frames, so they must be brought up to date
 * before keys or buttons read them. Opening makes the window around such a drawer, starts a
 * routine that redraws it on each change of the session, and shows it.
 */
#include "orvo/window/window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/go.h"
#include "base/std_log.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/ui/api/view.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/pictures/image_source.h"

namespace orvo::updater::native {

namespace {

// The web window's measures, in points.
constexpr float kPadTop = 18;
// These measures are used twice: view() lays the rows out with them and fit() adds them up again,
// so a margin changed in only one of the two gives the wrong window size.
constexpr float kPadSide = 20;
constexpr float kPadBottom = 20;
constexpr float kRowGap = 12;
constexpr float kIconGap = 18;
constexpr float kIcon = 64;
// Between buttons of one group this gap is already inside the group's measured width, so fit()
// does not add it.
constexpr float kButtonGap = 10;
// Between the aside buttons and the others, at the least.
constexpr float kAsideGap = 40;

// Text that does not parse gives a default-made colour instead of an error; the callers here pass
// literals.
ui::Color hexColor(std::string_view hex) {
  base::Result<ui::Color> c = ui::parseHex(hex);
  return c ? *c : ui::Color{};
}

float fontSize(const ui::Theme& t) { return t.FontSize > 0 ? t.FontSize : 13; }

}  // namespace

// Works on a copy of the base, so what is not set here, such as the font size and the corner
// radius, passes through unchanged.
ui::Theme theme(const ui::Theme& base) {
  ui::Theme t = base;
  const bool dark = base.Dark;
  const ui::Color black = ui::RGBA(0, 0, 0, 255);
  t.Background = hexColor(dark ? "#1e1e1e" : "#ececec");
  t.Surface = hexColor(dark ? "#5b5b5f" : "#ffffff");
  t.Border = dark ? ui::RGBA(255, 255, 255, 38) : ui::RGBA(0, 0, 0, 38);
  t.Text = hexColor(dark ? "#f5f5f7" : "#1d1d1f");
  t.TextMuted = hexColor(dark ? "#98989d" : "#6e6e73");
  t.Accent = hexColor(dark ? "#0a84ff" : "#007aff");
  // Hover and pressed go towards black in both appearances: white mixed at 0.05 is 255 × 0.95 =
  // 242.25, so 242.
  t.SurfaceHover = t.Surface.Mix(black, 0.05f);
  t.SurfacePressed = t.Surface.Mix(black, 0.10f);
  t.AccentHover = t.Accent.Mix(black, 0.08f);
  t.AccentPressed = t.Accent.Mix(black, 0.16f);
  t.Selection = t.Accent.Alpha(0.25f);
  t.Focus = t.Accent.Alpha(0.55f);
  return t;
}

ui::Color panel(const ui::Theme& t) { return hexColor(t.Dark ? "#141414" : "#ffffff"); }

// Texts are read through the member s because the parameter has been moved from by then; this
// needs s to be declared before texts in the class.
window::window(std::shared_ptr<frontend::Session> session)
    : go([](std::function<void()> fn) { base::Go(std::move(fn)); }),
      s(std::move(session)),
      texts(s->Texts()) {
  std::string bytes = s->Icon();
  if (bytes.empty()) return;
  // An icon that does not decode is left out, with its column.
  if (base::Result<ui::Bitmap> decoded = ui::DecodeBitmap(std::move(bytes))) icon = *decoded;
}

// Callers add children in reading order; the flip for a right-to-left language happens here, so
// they need not handle it.
ui::Element window::row(const ui::Context& ctx) const {
  ui::Element r = ui::Row(ctx);
  if (texts.RTL) r.Reverse();
  return r;
}

// An answered prompt turns off all its buttons at once, whatever their own Disabled flags say.
bool window::off(const frontend::Button& b) const { return b.Disabled || answered == prompt; }

// Clicks and keys both answer through here. The prompt is marked answered before the session is
// told, so a second click or key in the same frame finds off() true and sends nothing.
void window::respond(const frontend::Button& b) {
  if (off(b)) return;
  answered = prompt;
  s->Respond(prompt, b.action, checked);
}

void window::keys(const ui::Context& ctx, const frontend::View& v) {
  const bool escape = ctx.Shortcut(platform::ModNone, platform::KeyEscape);
  const bool enter = ctx.Shortcut(platform::ModNone, platform::KeyEnter);
  if (!escape && !enter) return;
  for (const frontend::Button& b : v.Buttons) {
    // A button that is both Cancel and Default takes either key. If several match, the first
    // enabled one answers and respond() drops the rest; a disabled match is passed over without
    // using up the prompt.
    if ((b.Cancel && escape) || (b.Default && enter)) respond(b);
  }
}

// Parts the view does not carry are not built at all, so they take no height and fit() measures a
// shorter body.
void window::body(ui::Context& ctx, const frontend::View& v) {
  const ui::Theme t = ctx.Theme();
  // Gives 11 points at a theme size of 13 and about 12.7 at 15.
  const float detailSize = fontSize(t) * 11 / 13;
  ui::Text(ctx, v.Title).Key("title").Bold().Margin({0, 0, 4, 0});
  if (!v.Message.empty()) ui::Text(ctx, v.Message).Key("message").Margin({0, 0, 6, 0});
  if (v.Bar) {
    ui::Element bar = ui::Progress(ctx, v.Progress).Key("bar").Margin({6, 0, 4, 0});
    if (texts.RTL) bar.Reverse();
  }
  if (!v.Detail.empty()) {
    ui::Text(ctx, v.Detail).Key("detail").FontSize(detailSize).TextColor(t.TextMuted).Selectable();
  }
  if (!v.Notes.empty()) {
    // Growing both this column and the scroll box hands the body's spare height to the notes,
    // while longer notes scroll inside.
    ui::Column(ctx).Key("notes").Grow(1).Margin({6, 0, 0, 0}).Children([&] {
      ui::Text(ctx, texts.ReleaseNotes).FontSize(detailSize).Bold().Margin({0, 0, 4, 0});
      ui::Scroll(ctx)
          .Grow(1)
          .Background(panel(t))
          .Border(1, t.Border)
          .Padding({8, 12})
          .Children([&] { notes(ctx, t, v.Notes); });
    });
  }
  if (v.Checkbox) {
    row(ctx).Key("checkbox").Margin({10, 0, 0, 0}).Children([&] {
      // The box writes straight into checked, the value respond() sends; the view's own Checked is
      // copied in only when a new prompt is taken up.
      ui::Element box = ui::Checkbox(ctx, &checked, texts.AutomaticDownloads);
      if (texts.RTL) box.Reverse();
    });
  }
}

// Called twice a frame, once for each group; a pass skips the other group's buttons and keeps the
// view's order within its own.
void window::buttons(ui::Context& ctx, const frontend::View& v, bool aside) {
  const ui::Theme t = ctx.Theme();
  // At size 15 this is 27.69, rounded to 28.
  const float height = t.FontSize > 0 ? std::round(t.FontSize * 24 / 13) : 24;
  for (const frontend::Button& b : v.Buttons) {
    if (b.Aside != aside) continue;
    ctx.Key(b.action);
    // The label is the button's own single-line text.
    ui::Element button = b.Default ? ui::PrimaryButton(ctx, b.Label) : ui::Button(ctx, b.Label);
    if (!b.Default) button.Shadow(0, 1, 1, 0, ui::RGBA(0, 0, 0, 20));
    button.Padding({0, 14}).Height(height).MinWidth(84).Disabled(off(b));
    // off() was read before the click, so this button and those already built show as off only
    // from the next frame; respond() holds back a second answer until then.
    if (button.Clicked()) respond(b);
  }
}

void window::fit(const ui::Context& ctx, const frontend::View& v, ui::Element bodyColumn,
                 ui::Element asideRow, ui::Element mainRow) {
  auto [width, height] = ctx.Size();
  // Progress is not among the inputs, so a moving bar asks for no new measuring. The window's own
  // size is, so a resize is measured again, and changed button labels come in through a new prompt
  // number.
  layout now{.prompt = v.Prompt,
             .title = v.Title,
             .message = v.Message,
             .detail = v.Detail,
             .bar = v.Bar,
             .checkbox = v.Checkbox,
             .release = v.Release,
             .windowWidth = width,
             .windowHeight = height};
  if (now != built) {
    // Sizes are read only once a frame laid out the same inputs as the one
    // before it: the first layout of new inputs may not have settled.
    built = std::move(now);
    ctx.Invalidate();
    return;
  }
  ui::Rect bodyBox = bodyColumn.Bounds();
  ui::Rect asideBox = asideRow.Bounds();
  ui::Rect mainBox = mainRow.Bounds();
  // An aside row 84 wide and a main row of two such buttons, 84 + 10 + 84 = 178, give 20 + 84 + 40
  // + 178 + 20 = 342. Without aside buttons the 40 is dropped.
  float w = kPadSide + asideBox.W + (asideBox.W > 0 ? kAsideGap : 0) + mainBox.W + kPadSide;
  float footer = std::max(asideBox.H, mainBox.H);
  float h = kPadTop + bodyBox.H + kRowGap + footer + kPadBottom;
  // The icon stands beside the body, so the taller one decides. With a footer of 24 it asks for at
  // least 18 + 64 + 12 + 24 + 20 = 138.
  if (icon) h = std::max(h, kPadTop + kIcon + kRowGap + footer + kPadBottom);
  std::pair<int, int> size{static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
  // New inputs may well measure to the same size, which is then not asked for again.
  if (size == fitted) return;
  fitted = size;
  // The closure holds its own copies of the session and the size, not this object, since it may
  // run after the frame has ended.
  go([s = s, size] { s->Fit(size.first, size.second); });
}

void window::view(ui::Context& ctx) {
  auto [v, changed] = s->Current();
  if (v.Prompt != prompt) {
    // The session numbers an accepted answer's view on by one without a new
    // view; that view stays answered (its buttons off, the checkbox as the
    // user left it) until the session sets one.
    bool ownAnswer = answered == prompt && v.Prompt == prompt + 1 && changed == seen;
    // Say prompt 1 was answered: the session moves to 2 with the same signal, so prompt stays 1
    // and off() stays true. Once a view is set the signal differs, prompt becomes the new number,
    // and the old answered value no longer matches it.
    if (!ownAnswer) {
      prompt = v.Prompt;
      checked = v.Checked;
    }
  }
  // Must come after the comparison above. Stored earlier, it would equal changed in every frame,
  // and a newly set view numbered one on from an answered one would pass for the user's own
  // answer.
  seen = changed;
  const ui::Theme t = theme(ctx.Theme());
  // Set before anything is built, as body() and buttons() read the theme back from the context. It
  // is made anew on each frame, so a switch between light and dark is followed while the window is
  // open.
  ctx.SetTheme(&t);
  // Needs the prompt settled above, since off() compares with it, and runs before the buttons are
  // built, so an answer by key already shows them off in this frame.
  keys(ctx, v);
  ui::Element bodyColumn;
  ui::Element asideRow;
  ui::Element mainRow;
  // The window's rows are laid out left to right whatever the interface's
  // direction; a right-to-left language reverses them itself.
  ui::Column(ctx)
      .Fill()
      .Direction(ui::Direction::kLeftToRight)
      .Padding({kPadTop, kPadSide, kPadBottom, kPadSide})
      .Gap(kRowGap)
      .Children([&] {
        // A release view stretches the body to the row's height so that its notes have room to
        // grow; other views leave the body at its own height, which is what fit() should measure.
        row(ctx)
            .Grow(1)
            .Gap(kIconGap)
            .AlignItems(v.Release ? ui::kAlignStretch : ui::kAlignStart)
            .Children([&] {
              if (icon) {
                ui::Image(ctx, ui::ImageSource(*icon))
                    .Size(kIcon, kIcon)
                    .Shrink(0)
                    .AlignSelf(ui::kAlignStart);
              }
              bodyColumn = ui::Column(ctx).Grow(1);
              if (texts.RTL) bodyColumn.TextAlign(ui::kAlignEnd);
              bodyColumn.Children([&] { body(ctx, v); });
            });
        row(ctx).Gap(kButtonGap).Shrink(0).Children([&] {
          asideRow = row(ctx).Gap(kButtonGap).Shrink(0);
          asideRow.Children([&] { buttons(ctx, v, /*aside=*/true); });
          // Takes the free width, which keeps the main buttons at the far end even when there are
          // no aside buttons.
          ui::Spacer(ctx);
          mainRow = row(ctx).Gap(kButtonGap).Shrink(0);
          mainRow.Children([&] { buttons(ctx, v, /*aside=*/false); });
        });
      });
  fit(ctx, v, bodyColumn, asideRow, mainRow);
}

void open(const std::shared_ptr<frontend::Session>& s) {
  auto w = std::make_shared<window>(s);
  // The signal is taken before the window is made, so a change that comes in between has already
  // fired it and the routine below redraws for it.
  auto [first, changed] = s->Current();
  std::shared_ptr<orvo::Window> fw = s->NewWindow(
      std::make_shared<const ui::Content>(ui::View([w](ui::Context& ctx) { w->view(ctx); })));
  if (!fw) {
    base::Print("updater: the update window could not be made");
    return;
  }
  // Weak, so that the routine does not keep a closed window alive; the session is held strongly
  // until the routine ends.
  std::weak_ptr<orvo::Window> weak = fw;
  base::Go([s, weak, changed = changed] {
    std::shared_ptr<frontend::changeSignal> next = changed;
    base::Context done = s->Done();
    for (;;) {
      frontend::waitEither(next->done(), done);
      if (done.Done()) return;
      // The next signal is taken before the redraw is asked for: a change after this point fires
      // the new signal and brings another round, so none is missed.
      next = s->Current().second;
      if (std::shared_ptr<orvo::Window> redraw = weak.lock()) redraw->Invalidate();
    }
  });
  frontend::show(windowOf(fw), s->User(), frontend::appActivation());
}

orvo::Plugin New(Options options) { return newPlugin(std::move(options), open); }

// Built on the first call with default options and never deleted, so the reference stays good even
// while other statics are being destroyed at exit.
const orvo::Plugin& Plugin() {
  static const orvo::Plugin* value = new orvo::Plugin(New({}));
  return *value;
}

}  // namespace orvo::updater::native
