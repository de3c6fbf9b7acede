// The shared widgets read back from the elements they build: sizes, paddings,
// radii and colours; the remove badge's placement and inversion, the inset
// focus ring, the spinner in front and behind, and the built-in icons.

#include "apps/mac/widgets/widgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/icons.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Runs the widgets in the toolkit's own fixture, without an App; what needs one, the spinner, is
// tested in SpinnerFrames.
class widgetFrames : public ui::apitest::apiFixture {
 protected:
  void key(orvo::platform::Key k) { testing::pressKey(*rt, k); }
  void click(float x, float y) { testing::clickAt(*rt, x, y); }
  // Builds one widget in a frame and gives back its node.
  ui::node* built(const std::function<ui::Element(const ui::Context&)>& make) {
    // The node is caught by reference while the frame runs the view. Callers finish reading it
    // before they build the next widget.
    ui::node* n = nullptr;
    view = [&](ui::Context& ctx) { n = make(ctx).node(); };
    frame();
    // The lambda refers to n and make, which end with this call, so it must not stay behind for a
    // later frame.
    view = nullptr;
    return n;
  }
};

// Compares the built node's stored style with a table, one row per widget, then checks what the
// table can't hold: labels, the tooltip, the font family, the icon child and the primary button.
TEST_F(widgetFrames, EachWidgetHasTheSizesPaddingsRadiiAndColoursOfItsKind) {
  // Fixes the language, since the retry button's text is compared literally below.
  locales::ScopedLocale english("en");
  const palette& p = themes()[0].light;
  // The field rows bind to this string by address, so it is declared ahead of the table and lives
  // through the whole loop.
  std::string text = "value";
  // Stands for a transparent fill or absent border colour, and in the ink column for "don't
  // check".
  const Color none{};
  struct want {
    const char* name;
    std::function<ui::Element(const ui::Context&)> make;
    // Read from the outer node: 0 for iconButton, whose 16 is set on its icon child and checked
    // after the loop, and for dot, which sets no font size.
    float size;
    // The two-value paddings come back as four: {6, 14} is stored as {6, 14, 6, 14}, vertical at 0
    // and 2, horizontal at 1 and 3.
    std::array<float, 4> pad;
    float radius;
    Color bg;
    float border;
    Color borderColour;
    Color ink;  // of the label, or of the element itself
  } cases[] = {
      {"outlineButton",
       [](auto& c) { return outlineButton(c, "Cancel"); },
       13.5f,
       {6, 14, 6, 14},
       6,
       none,
       1,
       p.buttonLine,
       p.ink},
      {"quietButton",
       [](auto& c) { return quietButton(c, "More"); },
       12.5f,
       {2, 6, 2, 6},
       6,
       none,
       0,
       none,
       p.ink2},
      {"dangerOutlineButton",
       [](auto& c) { return dangerOutlineButton(c, "Unpair"); },
       13.5f,
       {6, 14, 6, 14},
       6,
       none,
       1,
       p.buttonLine,
       p.danger},
      {"dangerTextButton",
       [](auto& c) { return dangerTextButton(c, "Remove"); },
       12.5f,
       {2, 6, 2, 6},
       6,
       none,
       0,
       none,
       p.danger},
      {"accentTextButton",
       [](auto& c) { return accentTextButton(c, "Open"); },
       12.5f,
       {2, 6, 2, 6},
       6,
       none,
       0,
       none,
       p.accent},
      {"retryButton",
       [](auto& c) { return retryButton(c); },
       12.5f,
       {3, 9, 3, 9},
       6,
       none,
       1,
       p.accent,
       p.accent},
      {"iconButton",
       [](auto& c) { return iconButton(c, icons().gear, "Settings"); },
       0,
       {6, 6, 6, 6},
       6,
       none,
       0,
       none,
       p.ink2},
      {"fieldInput",
       [&](auto& c) { return fieldInput(c, &text, "Name"); },
       13.5f,
       {6, 10, 6, 10},
       6,
       p.card,
       1,
       p.buttonLine,
       none},
      {"fieldArea",
       [&](auto& c) { return fieldArea(c, &text, "Notes", 2, 6); },
       13.5f,
       {8, 10, 8, 10},
       8,
       p.card,
       1,
       p.buttonLine,
       none},
      {"tag",
       [](auto& c) { return tag(c, "beta"); },
       11,
       {1, 6, 1, 6},
       5,
       p.card2,
       0,
       none,
       p.ink2},
      {"monoText",
       [](auto& c) { return monoText(c, "/usr/bin", 12); },
       12,
       {0, 0, 0, 0},
       0,
       none,
       0,
       none,
       p.ink2},
      {"dot",
       [&](auto& c) { return dot(c, 8, p.online); },
       0,
       {0, 0, 0, 0},
       4,
       p.online,
       0,
       none,
       none},
  };
  for (const want& w : cases) {
    SCOPED_TRACE(w.name);
    ui::node* n = built(w.make);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->ts.size, w.size);
    EXPECT_EQ(n->pad, w.pad);
    EXPECT_EQ(n->radius, (std::array<float, 4>{w.radius, w.radius, w.radius, w.radius}));
    EXPECT_EQ(n->bg, w.bg);
    EXPECT_EQ(n->border, (std::array<float, 4>{w.border, w.border, w.border, w.border}));
    // Without a border its colour can't be seen, so it is not compared.
    if (w.border > 0) {
      EXPECT_EQ(n->borderC, w.borderColour);
    }
    // Skipped for the two fields and the dot, whose rows give no ink.
    if (w.ink != none) {
      // The buttons carry their colour on the label or icon child. tag and monoText are text nodes
      // without children, so there the node itself is read.
      const ui::node* inked = n->first != nullptr ? n->first : n;
      EXPECT_EQ(inked->ts.color, w.ink);
    }
  }
  // The label names the text buttons for assistive technology, the icon
  // button's label is also its tooltip, and the mono text is monospace.
  EXPECT_EQ(built([](auto& c) { return outlineButton(c, "Cancel"); })->extra().label, "Cancel");
  EXPECT_EQ(built([](auto& c) { return retryButton(c); })->first->text, "↻ Retry");
  ui::node* icon = built([](auto& c) { return iconButton(c, icons().gear, "Settings"); });
  EXPECT_EQ(icon->extra().label, "Settings");
  EXPECT_TRUE(icon->tip);
  ASSERT_NE(icon->first, nullptr);
  EXPECT_EQ(icon->first->ts.size, 16);
  EXPECT_EQ(icon->first->rare().svg.id(), icons().gear.id());
  EXPECT_EQ(built([](auto& c) { return monoText(c, "x", 12); })->ts.family, "monospace");
  // Kept out of the table because its colours are the toolkit's accent style rather than palette
  // entries; only the measures set here are checked.
  ui::node* primary = built([](auto& c) { return primaryButton(c, "Agree"); });
  EXPECT_EQ(primary->ts.size, 13.5f);
  EXPECT_EQ(primary->pad, (std::array<float, 4>{6, 14, 6, 14}));
  EXPECT_EQ(primary->radius[0], 6);
}

TEST_F(widgetFrames, TheRemoveBadgeSitsBeyondTheTopRightCornerAndInvertsWithThePalette) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    host.dark = dark;
    // Makes the runtime ask the host again. With the answer of the light round still taken as
    // known, the dark round would be compared with the wrong palette.
    rt->darkKnown = false;
    const palette& p = dark ? themes()[0].dark : themes()[0].light;
    ui::node* badge = built([](auto& c) { return removeBadge(c); });
    ASSERT_NE(badge, nullptr);
    // Insets are stored top first, then right.
    EXPECT_EQ(badge->extra().inset[0].v, -8) << "top";
    EXPECT_EQ(badge->extra().inset[1].v, -8) << "right";
    EXPECT_EQ(badge->width.v, 20);
    EXPECT_EQ(badge->height.v, 20);
    EXPECT_EQ(badge->radius[0], 10);
    EXPECT_EQ(badge->extra().label, locales::CommonRemove());
    // The inversion: the fill is the ink, while border and cross take the card colour, so both
    // sides swap when the palette does.
    EXPECT_EQ(badge->bg, p.ink);
    EXPECT_EQ(badge->border[0], 1.5f);
    EXPECT_EQ(badge->borderC, p.card);
    ASSERT_NE(badge->first, nullptr);
    EXPECT_EQ(badge->first->rare().svg.id(), icons().close.id());
    EXPECT_EQ(badge->first->ts.size, 10);
    EXPECT_EQ(badge->first->ts.color, p.card);
  }
}

TEST_F(widgetFrames, TheInsetRingDrawsOnlyForKeyboardFocusFourPointsInside) {
  ui::node* n = nullptr;
  // This view stays set for the whole test, so n is assigned again whenever a later frame builds
  // it.
  view = [&](ui::Context& ctx) { n = insetRing(ui::ButtonBase(ctx).Size(100, 40), 5).node(); };
  frame();
  ASSERT_NE(n, nullptr);
  // insetRing attaches the paint callback only when focus is visible, so its presence tells
  // whether a ring would be drawn.
  EXPECT_FALSE(n->rare().paintAfterFn) << "no focus";
  // The middle of the 100 by 40 button.
  click(50, 20);
  // Proves that the click did move focus; otherwise the missing callback below would show nothing.
  ASSERT_EQ(rt->focused, n->id);
  EXPECT_FALSE(n->rare().paintAfterFn) << "focus from a click is not shown";
  key(orvo::platform::KeyTab);
  key(orvo::platform::KeyTab);
  // The same button must hold focus again, now reached by keyboard, so the two cases differ only
  // in how focus arrived.
  ASSERT_EQ(rt->focused, n->id);
  // Asserted rather than expected, because the callback is called below.
  ASSERT_TRUE(n->rare().paintAfterFn) << "focus from the keyboard is shown";
  // The drawn ring is the toolkit's ring around the inset box.
  orvo::scene::Scene drawn, reference;
  // Two painters with separate scenes at the same scale: one takes the widget's callback, the
  // other a direct call of the toolkit's ring.
  ui::Painter p(rt.get(), drawn, 1), q(rt.get(), reference, 1);
  n->rare().paintAfterFn(p, {0, 0, 100, 40});
  // The 100 by 40 box less 4 on each side is 92 by 32 at (4, 4), with the radius 5 given to
  // insetRing at all corners.
  q.FocusRing({4, 4, 92, 32}, {5, 5, 5, 5});
  // The counts are asserted first, as the comparisons below index the first operation.
  ASSERT_EQ(drawn.Ops.size(), 1u);
  ASSERT_EQ(reference.Ops.size(), 1u);
  EXPECT_EQ(drawn.Ops[0].Rect, reference.Ops[0].Rect);
  EXPECT_EQ(drawn.Ops[0].Radii, reference.Ops[0].Radii);
  EXPECT_EQ(drawn.Ops[0].Color, reference.Ops[0].Color);
}

// Uses the application fixture because spinner is a method of App and reads its front flag.
class SpinnerFrames : public testing::appFixture {};

TEST_F(SpinnerFrames, TheStillIconBehindAndTheTurningSpinnerInFront) {
  make();
  // Declared before the runtime that uses it, so it is destroyed after it.
  ui::frametest::recordingHost host;
  ui::node* n = nullptr;
  float fontSize = 0;
  auto rt = ui::frametest::testRuntime(
      [&](ui::context& c) {
        ui::Context ctx = ui::makeContext(&c);
        // Records one rem of the pass, so the icon's expected size follows the theme instead of a
        // fixed number.
        fontSize = ctx.Theme().Rem(1);
        n = app->spinner(ctx).node();
      },
      host);
  rt->runFrame();
  ASSERT_NE(n, nullptr);
  // The application has not been put in front yet, so the first frame shows the still icon.
  EXPECT_EQ(n->kind, ui::Kind::kIcon);
  EXPECT_EQ(n->rare().svg.id(), icons().stillSpinner.id());
  EXPECT_EQ(n->ts.size, 1.25f * fontSize);
  EXPECT_EQ(n->ts.color, rt->passTheme.TextMuted);
  app->setFront(true);
  // Marks the runtime as changed so that the next frame builds again; the lambda then reads the
  // new front flag and replaces n.
  rt->changed();
  rt->runFrame();
  EXPECT_EQ(n->extra().widget, "Spinner");
}

TEST(Icons, TwentySevenDistinctDocumentsOnTheCommonViewBox) {
  // Sets drop duplicates, so the size checks after the loop fail if two icons share a name or the
  // same markup.
  std::set<std::string_view> names, texts;
  for (const iconSource& s : iconSources()) {
    SCOPED_TRACE(s.name);
    names.insert(s.name);
    texts.insert(s.svg);
    base::Result<ui::SVG> parsed = ui::ParseSVG(s.svg);
    // Stops here on a parse error, before the result is dereferenced.
    ASSERT_TRUE(parsed) << parsed.error().Message();
    EXPECT_EQ(parsed->Size(), (std::pair<float, float>{24, 24}));
    // A currentColor stroke takes the colour set on the icon element, and the missing fill keeps
    // the shapes as outlines.
    EXPECT_NE(s.svg.find(R"(stroke="currentColor")"), std::string_view::npos);
    EXPECT_NE(s.svg.find(R"(fill="none")"), std::string_view::npos);
  }
  EXPECT_EQ(names.size(), kBuiltinIconCount);
  EXPECT_EQ(texts.size(), kBuiltinIconCount);
  // The busy mark: twelve strokes, the top one opaque, the rest rising
  // clockwise from 0.22 to 0.93; no rounded joins.
  std::string_view still = iconSources()[22].svg;
  EXPECT_EQ(iconSources()[22].name, "stillSpinner");
  size_t strokes = 0;
  // Each search starts one character past the last match, so no stroke is counted twice.
  for (size_t at = still.find("<line"); at != std::string_view::npos;
       at = still.find("<line", at + 1)) {
    strokes++;
  }
  EXPECT_EQ(strokes, 12u);
  EXPECT_NE(still.find(R"(stroke-opacity="1")"), std::string_view::npos);
  EXPECT_NE(still.find(R"(stroke-opacity="0.22")"), std::string_view::npos);
  EXPECT_NE(still.find(R"(stroke-opacity="0.93")"), std::string_view::npos);
  EXPECT_EQ(still.find("stroke-linejoin"), std::string_view::npos);
  EXPECT_TRUE(icons().close) << "parsed";
}

}  // namespace
}  // namespace kuvo::mac
