// The styled widgets: the themed forms of the headless controls and of the
// select, plus images. Every size comes from the pass theme (S = Spacing,
// 4 when not positive; R = Radius; F = FontSize) and every colour is a theme
// colour or a fixed mix of two; the drawn parts (check mark, switch knob,
// progress fill, chevron) are element paint callbacks.

#include "orvo/ui/widgets/widgets.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/widgets/router.h"
#include "orvo/ui/widgets/select.h"

namespace orvo::ui {
namespace {

// Its zero alpha makes styleButton leave the border out.
constexpr Color kClear{};
constexpr Color kBlack = RGBA(0, 0, 0, 255);
constexpr Color kWhite = RGBA(255, 255, 255, 255);
constexpr auto kKnobTime = std::chrono::milliseconds(140);
constexpr int64_t kBarPeriodMs = 1400;

// Refers to the engine's own theme. Paint callbacks run later, so they capture copies of the
// colours they need instead of this reference.
const Theme& themeOfPass(const context& c) { return c.rt->passTheme; }

Color withAlphaOf(Color c, uint8_t a) {
  c.A = a;
  return c;
}

// The colours of one button look.
struct buttonColours {
  Color base, hover, pressed, text, border;
};

// The text child of a labelled widget: one line.
void singleLineLabel(context& c, node& parent, std::string_view label) {
  if (label.empty()) return;
  c.Children(&parent, [&] { buildText(c, label)->SingleLine(); });
}

int64_t unixMillis(const Painter& p) {
  using std::chrono::milliseconds;
  return std::chrono::duration_cast<milliseconds>(p.Now().time_since_epoch()).count();
}

// A path goes to the router whose page holds the link; anything else, and a
// link outside every router, opens as a URL.
void openLink(node& n, Router* router, const std::string& target) {
  // queueAction drops nodes without a context or runtime, so both pointers are set when a queued
  // link action gets here.
  engine& rt = *n.c->rt;
  if (router != nullptr && isPath(target)) {
    router->Push(target);
    rt.consumed = true;
    return;
  }
  if (rt.host != nullptr) rt.host->openURL(target, /*done=*/nullptr);
}

std::pair<float, float> pictureSize(const node& e) {
  // An image reports its document's size if it has one, otherwise its bitmap's size in pixels.
  if (e.kind == Kind::kImage) {
    if (e.rare().svg) return e.rare().svg.Size();
    auto [w, h] = e.rare().image.Size();
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  if (e.kind != Kind::kIcon) return {0, 0};
  float size = resolvedTextField(e, kTextSize, &textStyle::size);
  // Written as a negation so that a NaN size also falls back to one rem.
  if (!(size > 0) && e.c != nullptr) size = e.c->rt->passTheme.Rem(1);
  if (e.rare().svg) {
    auto [w, h] = e.rare().svg.Size();
    // The font size sets the height: at size 16 a 24 x 12 document becomes 32 x 16. A document
    // without height is treated as a square.
    if (h > 0) return {size * w / h, size};
  }
  return {size, size};
}

}  // namespace

// The points are fractions of the box, so the mark scales with it: in a 16 x 16 box at the origin
// they are (3.52, 8.32), (6.72, 11.36) and (12.48, 4.96).
std::array<Point, 3> checkPath(const Rect& r) {
  return {Point{r.X + 0.22f * r.W, r.Y + 0.52f * r.H}, Point{r.X + 0.42f * r.W, r.Y + 0.71f * r.H},
          Point{r.X + 0.78f * r.W, r.Y + 0.31f * r.H}};
}

void styleButton(context& c, node& n, bool primary) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  buttonColours look{t.Surface, t.SurfaceHover, t.SurfacePressed, t.Text, t.Border};
  float padY = 1.5f * s;
  float padX = 3.5f * s;
  float radius = t.Radius;
  if (primary) {
    // With a single accent the window's activity makes no difference. Otherwise an inactive window
    // gives a primary button the normal colours.
    if (t.Accent == t.InactiveAccent || windowActive(*c.rt)) {
      look = {t.Accent, t.AccentHover, t.AccentPressed, t.AccentText, kClear};
    } else {
      // The border takes the place of a point of padding, so the button
      // keeps its size when the window goes inactive.
      padY -= 1;
      padX -= 1;
    }
  } else if (n.extra().segment) {
    padY = s;
    padX = 3 * s;
    // The track pads its segments by s / 2, so their corners are that much tighter: radius 6 at
    // spacing 4 gives 4. The maximum keeps a small theme radius from going negative.
    radius = std::max(0.0f, t.Radius - s / 2);
    look.base = kClear;
    look.border = kClear;
  }
  n.PaddingY(padY)->PaddingX(padX)->Gap(1.5f * s)->Radius({radius});
  n.Background(look.base)->TextColor(look.text);
  if (look.border.A != 0) n.Border(1, look.border);
  nodeRare& r = n.more();
  // The three colours are kept on the node because the callback below runs after this function's
  // locals are gone; styleBase also tells it whether the background was replaced.
  r.styleBase = look.base;
  r.styleHover = look.hover;
  r.stylePressed = look.pressed;
  // Hover and press are known once the pass has built everything, and a
  // background the caller set after this stays as it is. The callback holds
  // only the node, so that it is made without allocating.
  c.rt->afterBuild.push_back([&n] {
    // Only the colour is compared, so a caller's background equal to the base colour still changes
    // on hover and press.
    if (!(n.bg == n.rare().styleBase) || n.IsDisabled()) return;
    // Press is asked first, since a pressed button is usually hovered too and would otherwise show
    // the hover colour.
    if (askPressed(n)) {
      n.Background(n.rare().stylePressed);
    } else if (askHovered(n)) {
      n.Background(n.rare().styleHover);
    }
  });
}

node* buildButton(context& c, std::string_view label, bool primary) {
  node* n = buildButtonBase(c);
  styleButton(c, *n, primary);
  n->Label(label);
  singleLineLabel(c, *n, label);
  return n;
}

node* buildLink(context& c, std::string_view text, std::string_view target) {
  node* n = buildText(c, text);
  n->moreExtra().widget = "Link";
  n->TextColor(themeOfPass(c).Accent)->Cursor(platform::CursorPointer);
  n->role = kRoleLink;
  n->flags |= kFlagFocusable | kFlagPressTarget | kFlagTracksHover;
  if (askHovered(*n)) n->Underline();
  // Without a target the text keeps its link look, role and focus, but no action is queued.
  if (target.empty()) return n;
  // The target is copied into a string because the action runs after this constructor has
  // returned, when the caller's view may no longer be valid.
  queueAction(*n, [n, router = c.router, to = std::string(target)] {
    // Clicks are read when the action runs. runAction has checked usable by then, so the node has
    // a state.
    if (n->st->clicks > 0) openLink(*n, router, to);
  });
  return n;
}

node* buildCheckbox(context& c, bool* value, std::string_view label) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  // Read before the check box's binding runs, so a click changes the mark in the extra pass that
  // the change asks for.
  bool on = value != nullptr && *value;
  node* row = coreCheckboxBase(c, value)->Gap(2 * s)->Label(label);
  // The row takes focus, but its own ring is turned off because the face draws one around itself.
  row->flags |= kFlagNoFocusRing;
  bool hover = askHovered(*row);
  bool ring = askFocusVisible(*row);
  c.Children(row, [&] {
    node* face = c.newElement(Kind::kBox)->Size(4 * s, 4 * s)->Radius({s})->Shrink(0);
    if (on) {
      face->Background(passAccent(c));
    } else {
      face->Background(t.Background)->Border(1, hover ? t.Accent : t.Border.Mix(t.Text, 0.25f));
    }
    face->DrawOver([on, ring, s, mark = t.AccentText](Painter& p, Rect box) {
      if (on) {
        std::array<Point, 3> path = checkPath(box);
        p.StrokePolyline(path, 0.5f * s, mark);
      }
      // The row holds focus; its ring settings draw around the face.
      if (ring && p.drawnFor != nullptr && p.drawnFor->parent != nullptr)
        p.focusRingOf(*p.drawnFor->parent, box, p.drawnFor->radius);
    });
    if (!label.empty()) buildText(c, label);
  });
  return row;
}

node* buildSwitch(context& c, bool* value) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  bool on = value != nullptr && *value;
  node* n = coreToggle(c, value, kRoleSwitch, "Switch");
  n->Size(9 * s, 5 * s)->Radius({2.5f * s});
  // Runs from 0 (off) to 1 (on) and drives both the track colour and the knob, so the two stay in
  // step.
  float k = animateCurve(*n, Key("knob"), on ? 1 : 0, kKnobTime, EaseOut);
  Color off = t.Border.Mix(t.Text, 0.15f);
  n->Background(k > 0 ? off.Mix(passAccent(c), k) : off);
  n->Draw([k, s](Painter& p, Rect box) {
    bool rtl = p.drawnFor != nullptr && isRTL(*p.drawnFor);
    // At spacing 4 the box is 36 x 20 and the knob 16 wide. Its left edge goes from 2 to 18, which
    // leaves the same gap of 2 at either end; right to left swaps the ends.
    float d = box.H - s;
    float along = rtl ? 1 - k : k;
    Rect knob{box.X + s / 2 + along * (box.W - box.H), box.Y + s / 2, d, d};
    p.Shadow(knob, d / 2, 0, 1, 3, 0, withAlphaOf(kBlack, 64));
    p.Fill(knob, kWhite, d / 2);
  });
  return n;
}

node* buildProgress(context& c, double value) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  // NaN fails every comparison and would reach the indeterminate branch when painting; as 0 it
  // draws an empty bar.
  if (std::isnan(value)) value = 0;
  node* n = c.newElement(Kind::kBox)->FillWidth()->Height(1.5f * s)->Radius({0.75f * s})->Clip();
  n->Background(t.Border);
  n->role = kRoleProgressBar;
  // Any negative value is indeterminate and stored as -1; values above 1 are capped, so 1.7 counts
  // as full.
  n->more().range = {0, 1, value < 0 ? -1 : std::min(value, 1.0)};
  n->more().hasRange = true;
  Color fill = passAccent(c);
  n->Draw([value, fill, radius = 0.75f * s](Painter& p, Rect box) {
    const node* e = p.drawnFor;
    // Right-to-left and a reversed element cancel each other: with both set the bar fills from the
    // left again.
    bool fromEnd = e != nullptr && isRTL(*e) != e->reverse;
    if (value >= 0) {
      // For 0.4 in a 200-point track the fill is 80 wide, at x 0 or, from the end, at x 120.
      float w = static_cast<float>(std::min(value, 1.0)) * box.W;
      p.Fill({fromEnd ? box.X + box.W - w : box.X, box.Y, w, box.H}, fill, radius);
      return;
    }
    // Reached only by the indeterminate bar, so a bar with a value does not keep the window
    // repainting.
    p.AnimationFrame();
    // The remainder of a negative time is negative in C++; adding a period and reducing again
    // keeps it in range, so -100 becomes 1300.
    int64_t ms = ((unixMillis(p) % kBarPeriodMs) + kBarPeriodMs) % kBarPeriodMs;
    float f = static_cast<float>(ms) / kBarPeriodMs;
    float w = 0.3f * box.W;
    // The segment starts just outside one edge and ends just outside the other. In a 200-point
    // track it is 60 wide and goes from -60 to 200, passing 70 halfway.
    float x = fromEnd ? box.X + box.W - 1.3f * box.W * f - w : box.X - w + 1.3f * box.W * f;
    // Clipped to the track's rounded shape, since the segment lies partly outside the box at both
    // ends of its run.
    p.Clip(box, radius, [&] { p.Fill({x, box.Y, w, box.H}, fill, radius); });
  });
  return n;
}

node* coreImage(context& c, const ImageSource& source) {
  node* n = c.newElement(Kind::kImage);
  float w = 0;
  float h = 0;
  if (const Bitmap* b = std::get_if<Bitmap>(&source)) {
    n->more().image = *b;
    auto [pw, ph] = b->Size();
    w = static_cast<float>(pw);
    h = static_cast<float>(ph);
  } else {
    n->more().svg = std::get<SVG>(source);
    std::tie(w, h) = n->rare().svg.Size();
  }
  // A source without height sets no ratio, which avoids dividing by zero. An 800 x 400 bitmap
  // gives 2, so at a width of 300 it is 150 high.
  if (h > 0) n->AspectRatio(w / h);
  return n;
}

void installPictureSizes(layoutHooks& hooks) { hooks.intrinsicSize = pictureSize; }

void stylePanel(context& c, node& n) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  n.Margin({s, 0, 0, 0})->Padding({s})->Radius({t.Radius + 2});
  n.Background(t.Background)->Border(1, t.Border);
  n.Shadow(0, 6, 20, 0, withAlphaOf(kBlack, 46));
}

node* chevron(context& c) {
  const Theme& t = themeOfPass(c);
  float side = t.Space(2.5f);
  node* n = c.newElement(Kind::kBox)->Size(side, side)->Shrink(0);
  n->Draw([ink = t.TextMuted](Painter& p, Rect r) {
    const std::array<Point, 3> line{Point{r.X + 0.1f * r.W, r.Y + 0.3f * r.H},
                                    Point{r.X + 0.5f * r.W, r.Y + 0.7f * r.H},
                                    Point{r.X + 0.9f * r.W, r.Y + 0.3f * r.H}};
    p.StrokePolyline(line, 1.5f, ink);
  });
  return n;
}

node* coreSelect(context& c, std::string* value, std::span<const std::string_view> options) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  std::shared_ptr<selectParts<std::string>> parts = selectBase(c, value, /*open=*/nullptr);
  node* trigger = parts->Trigger;
  styleButton(c, *trigger, /*primary=*/false);
  trigger->Justify(kAlignSpaceBetween)->MinWidth(35 * s);
  c.Children(trigger, [&] {
    // A null value shows an empty label, and the options below then get no current-value
    // background.
    buildText(c, value != nullptr ? *value : std::string())->SingleLine();
    chevron(c);
  });
  parts->Popup([&](node* panel) {
    stylePanel(c, *panel);
    panel->flags |= kFlagTracksHover | kFlagScrollY;
    for (std::string_view option : options) {
      node* item = parts->Item(std::string(option));
      item->PaddingY(1.5f * s)->PaddingX(2.5f * s)->Radius({t.Radius});
      // Tested first, so an option that is both checked and the current value gets the accent
      // colours.
      if (item->checked == kChecked) {
        item->Background(t.Accent)->TextColor(t.AccentText);
      } else if (value != nullptr && *value == option) {
        item->Background(t.Surface);
      }
      c.Children(item, [&] { buildText(c, option)->SingleLine(); });
    }
  });
  return trigger;
}

node* buildSegmented(context& c, int* selected, std::initializer_list<std::string_view> labels) {
  const Theme& t = themeOfPass(c);
  float s = t.Space(1);
  segmentedParts parts = coreSegmentedBase(c, selected, static_cast<int>(labels.size()));
  node* group = parts.Track->AlignItems(kAlignStretch)->Padding({s / 2})->Gap(s / 2);
  group->Radius({t.Radius})->Background(t.Surface)->Border(1, t.Border);
  c.Children(group, [&] {
    int index = 0;
    for (std::string_view label : labels) {
      // The index follows the order of the labels and is what a click stores in selected: the
      // third label gives 2.
      node* segment = coreSegment(parts, index++);
      // Has to follow coreSegment, because styleButton picks the segment look from the node's
      // segment data.
      styleButton(c, *segment, /*primary=*/false);
      segment->Label(label);
      if (segment->checked == kChecked) {
        // Replaces the clear base colour, so the callback from styleButton leaves the chosen
        // segment alone on hover and press.
        segment->Background(t.Dark ? t.SurfacePressed : t.Background);
        segment->Shadow(0, 1, 2, 0, withAlphaOf(kBlack, 31));
      }
      singleLineLabel(c, *segment, label);
    }
  });
  return group;
}

}  // namespace orvo::ui
