// A settings panel written only against the public interface, run through
// three headless frames with the real layout and paint passes; the display
// list of every frame is compared with a committed listing
// (testdata/sample_view.txt; KUVO_UPDATE_GOLDENS=1 rewrites it).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api/view.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

// The test owns one of these for the whole run and the view takes it by reference, so values set
// in one build are still there in the next. Some fields are the view's inputs; others carry
// results back to the test.
struct panelState {
  bool wrap = false;
  bool sounds = true;
  // Bound to the Save button on every build; the test calls Focus on it between frames.
  Handle save;
  int saves = 0;
  // Rewritten on every build and 0 until the first one, so the test can look up the check box's
  // state only after frame 1.
  uint64_t wrapId = 0;
  // Set once and never reset, so that a change reported during a single build pass is still
  // visible after the last frame.
  bool wrapChanged = false;
};

// The view: about seventy public operations, none of the toolkit's internals.
void settingsPanel(Context& ctx, panelState& s) {
  Theme t = ctx.Theme();
  auto [width, height] = ctx.Size();
  Element page = Column(ctx).Fill().Padding({12, 16}).Gap(10).Background(t.Surface).ClipY();
  page.Children([&] {
    Row(ctx).Gap(8).AlignItems(kAlignCenter).Children([&] {
      Text(ctx, "Settings").FontSize(18).Bold().TextColor(t.Text).SingleLine();
      Spacer(ctx);
      Button(ctx, "Cancel").Cursor(platform::CursorPointer);
      Element save = PrimaryButton(ctx, "Save")
                         .Bind(s.save)
                         .RoleDescription("primary action")
                         .Label("Save settings");
      // The click is read while the view is being built, on the element just declared, rather than
      // through a callback.
      if (save.Clicked()) s.saves++;
    });
    Divider(ctx);
    Element wrap = Checkbox(ctx, &s.wrap, "Wrap long lines");
    s.wrapId = wrap.ID();
    if (wrap.Changed()) s.wrapChanged = true;
    Row(ctx).Gap(6).AlignItems(kAlignCenter).Children([&] {
      Switch(ctx, &s.sounds).Checked(s.sounds);
      Text(ctx, "Keyboard sounds").TextColor(t.TextMuted).Italic().FontWeight(500);
    });
    // Follows the check box: 0.25 while wrap is off and 0.75 once it is on, so the click also
    // alters what later frames draw.
    Progress(ctx, s.wrap ? 0.75 : 0.25).Range(0, 1, s.wrap ? 0.75 : 0.25).Value("progress");
    Grid(ctx).Columns(3).GapX(6).GapY(4).Children([&] {
      // Five cells fill two rows of three columns: three single cells, then one single cell and
      // the last one, which spans two (1 + 2 = 3).
      for (int i = 0; i < 5; i++) {
        // The mix amount grows by 0.2 a cell, from 0 for the first to 0.8 for the fifth, so each
        // cell asks for a different shade.
        Box(ctx)
            .Height(20)
            .Radius({4})
            .Background(t.Accent.Mix(t.Background, 0.2f * static_cast<float>(i)))
            .BorderWidth({1})
            .BorderColor(t.Border)
            .ColumnSpan(i == 4 ? 2 : 1);
      }
    });
    Box(ctx)
        .Height(28)
        .Gradient(t.Accent, t.Success, 90)
        .Radius({8, 8, 2, 2})
        .Shadow(0, 2, 4, 0, RGBA(0, 0, 0, 60))
        .Opacity(0.9f);
    Box(ctx)
        .Height(16)
        .Stripes(t.Warning, 4, 4, 45)
        .Background(t.Surface)
        .Border(1, t.Warning)
        .BorderStyle(BorderStyle::kDashed);
    // The direction is set on this row alone, so its start and end insets are exercised right to
    // left whatever the window's direction is.
    Row(ctx)
        .Direction(Direction::kRightToLeft)
        .PaddingStart(24)
        .MarginEnd(4)
        .Height(18)
        .Background(t.Background)
        .Children([&] {
          Box(ctx).Size(18, 18).Background(t.Danger).MarginStart(2);
          Box(ctx).Width(30).FillHeight().Background(t.Success).AccessHidden(true);
        });
    // The limit follows the window: at the test's width of 360 the paragraph gets at most 320.
    Text(ctx, "A paragraph that the layout wraps onto more than one line and then cuts.")
        .MaxLines(2)
        .Ellipsis("...")
        .LineHeight(1.25f)
        .Underline()
        .DecorationColor(t.Accent)
        .TextAlign(kAlignStart)
        .MaxWidth(width - 40)
        .Selectable();
    Element scroller = Scroll(ctx).Height(40).Scrollbars(false).Padding({2}).InsetShadow(
        0, 1, 2, 0, RGBA(0, 0, 0, 40));
    scroller.Children([&] {
      // The loop index is the key that tells apart rows made by the same call.
      for (int i = 0; i < 4; i++) Textf(ctx, "Row {}", i + 1).Key(i).FontSize(12);
    });
    Box(ctx)
        .Absolute()
        .Top(6)
        .Right(6)
        .Size(10, 10)
        .Radius({5})
        .Background(t.Danger)
        .ZIndex(1)
        .PassThrough();
    // The counter belongs to the page element and outlives the build. It goes up each time this
    // builder runs, so a frame with two build passes would add 2.
    int* visits = Local<int>(page, "visits", [] { return 0; });
    (*visits)++;
    Textf(ctx, "{}x{} at zoom {} ({}), frame visits {}", width, height, ctx.Zoom(),
          String(ctx.Direction()), *visits)
        .FontSize(10)
        .TextColor(ctx.WindowActive() ? t.TextMuted : t.Text)
        .Hidden(page.IsDisabled() || ctx.Preferences().ReduceMotion);
  });
}

// One line per display-list operation, with what its kind reads.
std::string listing(const scene::Scene& sc) {
  // Floats below are printed with a fixed number of decimals, and colors as two hex digits a
  // channel, so that equal scenes give equal text.
  std::string out =
      fmt::format("scene {}x{} scale {} background {:02x}{:02x}{:02x}{:02x}\n", sc.Width, sc.Height,
                  sc.Scale, sc.Background.R, sc.Background.G, sc.Background.B, sc.Background.A);
  auto color = [](scene::Color c) {
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", c.R, c.G, c.B, c.A);
  };
  auto rect = [](scene::Rect r) {
    return fmt::format("{:.2f},{:.2f} {:.2f}x{:.2f}", r.X, r.Y, r.W, r.H);
  };
  // Indexed by the numeric value of the operation's kind, so the names must stay in the order of
  // scene::OpKind, and a new kind needs its own entry here.
  static const char* const kinds[] = {"fill",      "shadow",   "glyphs", "image",
                                      "push-clip", "pop-clip", "effect", "hole"};
  for (const scene::Op& op : sc.Ops) {
    out += fmt::format("{} {}", kinds[static_cast<int>(op.Kind)], rect(op.Rect));
    // Radii, transform, border and opacity are written only when they differ from their empty
    // value, which keeps plain operations to a short line.
    if (op.Radii != scene::Radii{}) {
      out += fmt::format(" radii {:.2f},{:.2f},{:.2f},{:.2f}", op.Radii[0], op.Radii[1],
                         op.Radii[2], op.Radii[3]);
    }
    if (op.Transform.Set) {
      out += fmt::format(" transform {:.3f},{:.3f},{:.3f},{:.3f},{:.2f},{:.2f}", op.Transform.A,
                         op.Transform.B, op.Transform.C, op.Transform.D, op.Transform.X,
                         op.Transform.Y);
    }
    // There is no default case, so a compiler that checks enum switches can point out a kind that
    // is not handled here.
    switch (op.Kind) {
      case scene::OpKind::kFill:
        out += fmt::format(" color {} paint {}", color(op.Color), static_cast<int>(op.Paint));
        if (op.Paint != scene::PaintKind::kPlain) out += " color2 " + color(op.Color2);
        if (op.Border != scene::Float4{}) {
          out += fmt::format(" border {:.2f},{:.2f},{:.2f},{:.2f} {}{}", op.Border[0], op.Border[1],
                             op.Border[2], op.Border[3], color(op.BorderColor),
                             op.Dashed ? " dashed" : "");
        }
        break;
      case scene::OpKind::kShadow:
        out += fmt::format(" color {} blur {:.2f}{} cast {}", color(op.Color), op.Blur,
                           op.Inset ? " inset" : "", rect(op.Cast));
        break;
      case scene::OpKind::kGlyphs: {
        out += fmt::format(" glyphs {}", op.End - op.Start);
        // Start and End are a half-open range in the scene's shared glyph array: Start 10 and End
        // 14 print a count of 4 and the x positions of glyphs 10 to 13.
        for (int32_t g = op.Start; g < op.End && g < static_cast<int32_t>(sc.Glyphs.size()); g++) {
          out += fmt::format(" {:.1f}", sc.Glyphs[g].X);
        }
        if (op.End > op.Start) {
          const scene::Glyph& first = sc.Glyphs[op.Start];
          out += fmt::format(" first-y {:.1f} color {}", first.Y, color(first.Color));
        }
        break;
      }
      case scene::OpKind::kImage:
      case scene::OpKind::kPushClip:
      case scene::OpKind::kPopClip:
      case scene::OpKind::kEffect:
      case scene::OpKind::kHole:
        break;
    }
    if (op.Opacity != 0) out += fmt::format(" opacity {:.3f}", op.Opacity);
    out += "\n";
  }
  return out;
}

std::string goldenPath() { return base::testing::SourcePath("orvo/ui/testdata/sample_view.txt"); }

TEST(SampleView, ThreeFramesMatchTheGoldenListing) {
  // The test engine stands in for real text shaping. The text system, clock, host and panel state
  // are declared before the runtime, which refers to them, and so are destroyed after it.
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  base::FakeClock clock;
  frametest::recordingHost host;
  host.windowSize = {360, 420, 1};
  panelState s;
  // Runs once for each build pass, wrapping the runtime's context in a fresh public one.
  std::unique_ptr<engine> rt = newRuntime(
      [&](context& c) {
        Context ctx = makeContext(&c);
        settingsPanel(ctx, s);
      },
      &host);
  rt->text = sys.get();
  rt->clock = &clock;

  std::string frames;
  for (int f = 1; f <= 3; f++) {
    // Frame 1 has to come first, since it creates the check box's state and binds the handle. The
    // click is written straight into the pending input, with no pointer event or hit test.
    if (f == 2) {
      // The user clicks the check box, and the program asks for the Save
      // button's focus.
      rt->states.at(s.wrapId)->clicks = 1;
      s.save.Focus();
    }
    rt->changed();
    rt->runFrame();
    // The pass count is part of the compared text, so an extra build pass fails the test even when
    // the drawing is the same.
    frames += fmt::format("== frame {}: passes {}\n", f, rt->passes) + listing(rt->scene);
  }
  // These checks come before the golden file is touched, so they also run when it is being
  // rewritten.
  EXPECT_TRUE(s.wrap);
  EXPECT_TRUE(s.wrapChanged);
  EXPECT_TRUE(s.save.Focused(rt->publicContext));
  EXPECT_EQ(host.presents, 3);
  rt->close();

  // Only the exact value 1 rewrites the listing; the test then ends as skipped, without comparing
  // anything.
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(goldenPath()) << frames;
    GTEST_SKIP() << "rewrote " << goldenPath();
  }
  std::ifstream in(goldenPath());
  // A missing listing ends the test here, with a hint, rather than as a mismatch against empty
  // text.
  ASSERT_TRUE(in.good()) << "no golden listing at " << goldenPath()
                         << "; run with KUVO_UPDATE_GOLDENS=1";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(frames, want.str());
}

}  // namespace
}  // namespace orvo::ui
