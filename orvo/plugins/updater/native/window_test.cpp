// The drawn update window over a real session of the plug-in: frames of a
// toolkit engine with the real layout over the test text engine, keys routed
// as the surface gives them, and the sizes the session gave its window.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/plugins/updater/updater_test_support.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::updater::native {
namespace {

namespace platform = orvo::platform;
using frontend::Button;

const frontend::appInfo kApp{"Kuvo", "1.0", true};

// Runs the window by hand, without a real one on screen: start() makes the plug-in and a session,
// open() sets a view and builds the window and an engine that draws it, and each frame() is one
// pass through view(). A test calls start() itself when it needs options, or texts to build its
// view from; otherwise open() does it.
class NativeWindow : public ::testing::Test {
 protected:
  // Also called in the middle of a test to begin again with other options, and then before
  // anything was made, hence the null checks. Such a test must call start() next, because open()
  // would otherwise go on with the closed session.
  void TearDown() override {
    if (rt) rt->close();
    if (s) s->close();
  }

  // A user session of a plug-in with these options.
  void start(Options options = {}) {
    h.emplace(std::move(options));
    s = std::make_shared<session>(h->shared(), h->u().text(), true);
  }
  // The session's window showing v, before its first frame.
  void open(View v) {
    if (!s) start();
    s->set(std::move(v));
    // Makes the fake window that records the sizes. It gets no content: the window under test is
    // drawn by the engine below instead.
    s->NewWindow(nullptr);
    fake = h->windows.back();
    w = std::make_unique<window>(s);
    // Runs the request in place and counts it, so a size is already recorded when frame() returns
    // and no test has to wait for another thread.
    w->go = [this](std::function<void()> fn) {
      requests++;
      fn();
    };
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    // Stays as it is: the sizes the session gives go to the fake window, not to this host.
    // Positions in the tests therefore belong to a window 480 wide.
    host.windowSize = {480, 148, 1};
    rt = ui::newRuntime(
        [this](ui::context& c) {
          // Taken anew on each frame, for the lookups by key and the checks of the background
          // colour.
          root = c.root;
          ui::Context ctx = ui::makeContext(&c);
          w->view(ctx);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  const frontend::text& t() { return s->texts(); }

  // Reports a change first, so that the frame is built whether or not the window had asked for
  // one.
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // Down and up are both routed before the one frame, and it is in that frame that the window's
  // keys() sees the shortcut.
  void press(platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = ev.PhysicalKey = k;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
    frame();
  }
  void click(const std::string& key) { click(find(key)); }
  // Aims at the middle of the node's bounds, so a frame must have been laid out before. The window
  // learns of the click in the frame run at the end; a node that is not found fails the test and
  // nothing is routed.
  void click(ui::node* n) {
    ASSERT_NE(n, nullptr);
    ui::Rect b = n->Bounds();
    for (auto kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = b.X + b.W / 2;
      ev.Y = b.Y + b.H / 2;
      ev.Clicks = 1;
      rt->routeEvent(ev);
    }
    frame();
  }

  // The sizes the session gave the window, as "WxH".
  std::vector<std::string> sizes() {
    std::vector<std::string> out;
    for (const std::string& call : fake->calls()) {
      // The prefix is five characters long, so "size 620x440" leaves "620x440"; other calls in the
      // log are passed over.
      if (call.starts_with("size ")) out.push_back(call.substr(5));
    }
    return out;
  }
  // Searches depth first and checks a child before what is below it. The starting node itself is
  // not compared, and a null start finds nothing.
  static ui::node* findIn(ui::node* n, const ui::Key& key) {
    for (ui::node* c = n == nullptr ? nullptr : n->first; c != nullptr; c = c->next) {
      if (c->extra().key == key) return c;
      if (ui::node* found = findIn(c, key)) return found;
    }
    return nullptr;
  }
  ui::node* find(const std::string& key) { return findIn(root, ui::Key(key)); }
  // A node that is not there gives false, the same as an enabled one.
  bool disabled(const std::string& key) {
    ui::node* n = find(key);
    return n != nullptr && (n->flags & ui::kFlagDisabled) != 0;
  }
  // Counts what lies below n at any depth, without n itself.
  static int count(ui::node* n, ui::Kind kind) {
    int k = 0;
    for (ui::node* c = n == nullptr ? nullptr : n->first; c != nullptr; c = c->next)
      k += (c->kind == kind) + count(c, kind);
    return k;
  }
  std::optional<testing::Harness> h;
  std::shared_ptr<session> s;
  std::shared_ptr<testing::FakeWindow> fake;
  std::unique_ptr<window> w;
  // Declared before the engine, which holds a raw pointer to it. Members are destroyed in reverse
  // order, so with the fixture the engine goes first; the same holds for the clock and the host.
  std::unique_ptr<text::System> sys;
  base::FakeClock clock;
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
  // How often the window handed work to go, kept apart from the sizes the session then gave.
  int requests = 0;
};

// The first frame finds inputs it has not seen, stores them and asks for another; the second finds
// them equal and measures. The later steps change one input at a time against that state.
TEST_F(NativeWindow, TheSecondFrameMeasuresAndAProgressStepKeepsTheSize) {
  start();
  open(frontend::downloadingView(t(), 1000000, 4000000));
  int invalidations = host.invalidations;
  frame();
  EXPECT_TRUE(sizes().empty()) << "the first frame only records the layout";
  EXPECT_EQ(requests, 0);
  EXPECT_GT(host.invalidations, invalidations) << "and asks for another frame";
  frame();
  EXPECT_EQ(requests, 1);
  ASSERT_EQ(sizes().size(), 1u);
  frame();
  frame();
  EXPECT_EQ(requests, 1) << "an unchanged layout asks nothing more";

  // Only the progress moves: the layout stays equal and nothing is resized.
  View step = s->Current().first;
  // The buttons stay the same and fit() does not compare progress, so the stored layout still
  // matches and neither a new frame nor a size is asked for.
  step.Progress = 0.5;
  s->set(step);
  invalidations = host.invalidations;
  frame();
  frame();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(host.invalidations, invalidations);
  EXPECT_EQ(sizes().size(), 1u);

  // A longer message is measured again, on the frame after it.
  step.Message.clear();
  // Sixty times five characters make 300, too long for one line of the body, so the text wraps and
  // the measured height must change.
  for (int i = 0; i < 60; i++) step.Message += "word ";
  s->set(step);
  frame();
  // The frame that first shows the longer message only records it, so the count is still the old
  // one here.
  EXPECT_EQ(requests, 1);
  frame();
  EXPECT_EQ(requests, 2);
  ASSERT_EQ(sizes().size(), 2u);
  EXPECT_NE(sizes()[0], sizes()[1]);
}

TEST_F(NativeWindow, AReleaseViewKeepsItsHeightWhileItsWidthFollowsTheButtons) {
  start();
  open(frontend::availableView(t(), kApp, {"2.0", "- Faster sync"}, false));
  frame();
  frame();
  // The window asks for the size it measured, but for a release view the session keeps to a width
  // of at least 620 and a height of 440.
  EXPECT_EQ(sizes(), std::vector<std::string>{"620x440"}) << "narrow buttons: the base size";

  View wide = s->Current().first;
  // Other labels make this a new prompt, and through its number fit() sees new inputs and measures
  // the wider buttons.
  wide.Buttons[1].Label = "Remind me when the week is over";
  wide.Buttons[2].Label = "Install the update and every one after it";
  s->set(wide);
  frame();
  frame();
  ui::Rect skip = find("skip")->Bounds();
  ui::Rect later = find("later")->Bounds();
  ui::Rect install = find("install")->Bounds();
  // The same sum as in fit(): side padding, the aside button, the gap of 40, two main buttons with
  // 10 between them, and side padding.
  float measured = 20 + skip.W + 40 + (later.W + 10 + install.W) + 20;
  // With anything narrower the base width would win and the last check would say nothing about the
  // measured one.
  ASSERT_GT(measured, 620);
  EXPECT_EQ(sizes().back(), std::to_string(static_cast<int>(std::ceil(measured))) + "x440");
}

TEST_F(NativeWindow, AnAnswerTurnsEveryButtonOffUntilANewPromptResetsTheCheckbox) {
  start();
  open(frontend::availableView(t(), kApp, {"2.0", "- Faster sync"}, /*automaticDownloads=*/false));
  frame();
  const std::vector<std::string> all = {"skip", "later", "install"};
  for (const std::string& b : all) EXPECT_FALSE(disabled(b)) << b;
  // The key is on the row; the box to be clicked is its first child.
  click(find("checkbox")->first);
  EXPECT_TRUE(w->isChecked());
  press(platform::KeyEnter);
  // The answer carries the box as the user left it, ticked, and not the view's own false.
  EXPECT_EQ(s->wait(), std::make_pair(Action("install"), true));
  // The session numbered the answered view on; later frames keep it answered.
  for (int i = 0; i < 3; i++) {
    // The first round looks at the frame press() ran after the answer, the later rounds at the
    // frames run below.
    for (const std::string& b : all) EXPECT_TRUE(disabled(b)) << b << " in frame " << i;
    EXPECT_TRUE(w->isChecked()) << "frame " << i;
    frame();
  }
  press(platform::KeyEnter);
  click("install");
  // The offer was prompt 1 and its answer moved the number to 2; had the second key or the click
  // been accepted as well, it would be higher.
  EXPECT_EQ(s->Current().first.Prompt, 2) << "no second answer";

  // The same offer again, as a new prompt: on, and the checkbox from the view.
  View again = frontend::availableView(t(), kApp, {"2.0", "- Faster sync"}, false);
  again.Buttons[0].Label = "Skip It";
  s->set(again);
  frame();
  for (const std::string& b : all) EXPECT_FALSE(disabled(b)) << b;
  // The tick made earlier is gone, because taking up a new prompt copies the view's Checked, here
  // false, over it.
  EXPECT_FALSE(w->isChecked());
}

TEST_F(NativeWindow, ReturnAndEscapeAnswerTheDefaultAndCancelButtons) {
  start();
  const frontend::text& texts = t();
  const frontend::release r{"2.0", "- Faster sync", {}};
  // An empty want marks a view in which the key must answer nothing.
  struct Case {
    std::string name;
    View view;
    platform::Key key;
    std::optional<Action> want;
  };
  const Case cases[] = {
      {"available, Escape", frontend::availableView(texts, kApp, r, false), platform::KeyEscape,
       "later"},
      {"available, Return", frontend::availableView(texts, kApp, r, false), platform::KeyEnter,
       "install"},
      {"up to date, Escape", frontend::upToDateView(texts, kApp), platform::KeyEscape, "ok"},
      {"up to date, Return", frontend::upToDateView(texts, kApp), platform::KeyEnter, "ok"},
      {"installing, Escape", frontend::installingView(texts), platform::KeyEscape, std::nullopt},
      {"installing, Return", frontend::installingView(texts), platform::KeyEnter, std::nullopt},
      {"ready, Return", frontend::readyView(texts, kApp, r), platform::KeyEnter, "relaunch"},
  };
  // One window and one session serve all the cases, so each case also shows that the answer before
  // it does not block the next prompt.
  open(frontend::checkingView(texts));
  frame();
  for (const Case& c : cases) {
    // Unlike cancelling, none of these ends the session; a fresh set of
    // buttons between cases makes each view a new prompt.
    View between = frontend::upToDateView(texts, kApp);
    between.Buttons[0].Label = "between";
    s->set(between);
    frame();
    s->set(c.view);
    frame();
    // Read after the case's view has been drawn, so the number already counts that view; an
    // accepted answer raises it by one and an ignored key leaves it alone.
    int before = s->Current().first.Prompt;
    press(c.key);
    if (!c.want) {
      EXPECT_EQ(s->Current().first.Prompt, before) << c.name;
      EXPECT_FALSE(s->context().Done()) << c.name;
      // No answer was given here, so there is none for wait() to return.
      continue;
    }
    EXPECT_EQ(s->Current().first.Prompt, before + 1) << c.name;
    EXPECT_EQ(s->wait().first, *c.want) << c.name;
  }
}

TEST_F(NativeWindow, ARightToLeftLanguageReversesTheRowsAndTheBar) {
  struct Case {
    std::string language;
    bool rtl;
  };
  for (const Case& c : {Case{"en", false}, Case{"ar", true}}) {
    SCOPED_TRACE(c.language);
    // Ends the round before; in the first round nothing has been made yet and this does nothing.
    TearDown();
    start({.Language = c.language, .Strings = {{"ar", {.Title = "تحديث البرامج"}}}});
    View v = frontend::availableView(t(), kApp, {"2.0", "- Faster sync"}, false);
    // Switched on so that one view shows the buttons, the checkbox and the bar together.
    v.Bar = true;
    v.Progress = 0.3;
    open(v);
    frame();
    frame();
    float skip = find("skip")->Bounds().X;
    float later = find("later")->Bounds().X;
    float install = find("install")->Bounds().X;
    if (c.rtl) {
      EXPECT_LT(install, later);
      EXPECT_LT(later, skip) << "main buttons, spacer, aside button";
    } else {
      EXPECT_LT(skip, later);
      EXPECT_LT(later, install);
    }
    EXPECT_EQ(find("bar")->reverse, c.rtl) << "a reversed bar fills from the right";
    EXPECT_EQ(find("checkbox")->reverse, c.rtl);
    // No icon is set, so the body begins at the side padding: the box starts at 20 from left to
    // right, and ends at 480 - 20 = 460 from right to left.
    ui::Rect box = find("checkbox")->first->Bounds();
    EXPECT_NEAR(c.rtl ? box.X + box.W : box.X, c.rtl ? 460 : 20, 0.5)
        << "the checkbox stands at the side the text starts";
  }
}

TEST_F(NativeWindow, TheWindowFollowsTheAppearanceWhileOpen) {
  start();
  host.dark = true;
  open(frontend::upToDateView(t(), kApp));
  frame();
  EXPECT_EQ(root->bg, ui::RGBA(0x1e, 0x1e, 0x1e, 255));
  host.dark = false;
  // The window keeps no colours between frames, so the next view() derives them from the theme
  // that is light by now.
  rt->themeChanged();
  frame();
  EXPECT_EQ(root->bg, ui::RGBA(0xec, 0xec, 0xec, 255));
}

TEST(NativeTheme, TheWebWindowsColoursInEitherAppearance) {
  struct Case {
    bool dark;
    ui::Color background, surface, surfaceHover, surfacePressed, border, accent, accentHover,
        accentPressed;
  };
  // Taking the light accent's green, 122: hover is 122 × 0.92 = 112.24, so 112, and pressed is 122
  // × 0.84 = 102.48, so 102.
  const Case cases[] = {
      {false, ui::RGBA(0xec, 0xec, 0xec, 255), ui::RGBA(255, 255, 255, 255),
       ui::RGBA(242, 242, 242, 255), ui::RGBA(230, 230, 230, 255), ui::RGBA(0, 0, 0, 38),
       ui::RGBA(0, 0x7a, 0xff, 255), ui::RGBA(0, 112, 235, 255), ui::RGBA(0, 102, 214, 255)},
      {true, ui::RGBA(0x1e, 0x1e, 0x1e, 255), ui::RGBA(0x5b, 0x5b, 0x5f, 255),
       ui::RGBA(86, 86, 90, 255), ui::RGBA(82, 82, 86, 255), ui::RGBA(255, 255, 255, 38),
       ui::RGBA(0x0a, 0x84, 0xff, 255), ui::RGBA(9, 121, 235, 255), ui::RGBA(8, 111, 214, 255)},
  };
  for (const Case& c : cases) {
    ui::Theme base;
    base.Dark = c.dark;
    // Size and radius are given values that theme() does not set, so the checks below can tell
    // that they were carried over.
    base.FontSize = 15;
    base.Radius = 7;
    ui::Theme t = theme(base);
    EXPECT_EQ(t.Background, c.background) << c.dark;
    EXPECT_EQ(t.Surface, c.surface) << c.dark;
    EXPECT_EQ(t.SurfaceHover, c.surfaceHover) << c.dark;
    EXPECT_EQ(t.SurfacePressed, c.surfacePressed) << c.dark;
    EXPECT_EQ(t.Border, c.border) << c.dark;
    EXPECT_EQ(t.Accent, c.accent) << c.dark;
    EXPECT_EQ(t.AccentHover, c.accentHover) << c.dark;
    EXPECT_EQ(t.AccentPressed, c.accentPressed) << c.dark;
    // A quarter of 255 is 63.75, rounded to 64; for the focus colour 255 × 0.55 = 140.25 gives
    // 140.
    EXPECT_EQ(t.Selection.A, 64) << c.dark;
    EXPECT_EQ(t.Focus.A, 140) << c.dark;
    EXPECT_EQ(t.Dark, c.dark);
    EXPECT_EQ(t.FontSize, 15) << "the rest of the base stays";
    EXPECT_EQ(t.Radius, 7);
    EXPECT_EQ(panel(t), c.dark ? ui::RGBA(0x14, 0x14, 0x14, 255) : ui::RGBA(255, 255, 255, 255));
  }
}

TEST_F(NativeWindow, AnIconThatDoesNotDecodeLeavesTheIconColumnOut) {
  // Two by two pixels of four bytes each need the 16 bytes given here.
  base::Result<std::string> png = png::EncodeRaw(2, 2, 4, std::vector<uint8_t>(16, 0x7f));
  ASSERT_TRUE(png);
  struct Case {
    std::string name;
    std::string icon;
    bool shown;
  };
  for (const Case& c : {Case{"a PNG", *png, true}, Case{"not a picture", "not a picture", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    start({.Icon = c.icon});
    open(frontend::upToDateView(t(), kApp));
    frame();
    frame();
    EXPECT_EQ(w->hasIcon(), c.shown);
    EXPECT_EQ(count(root, ui::Kind::kImage), c.shown ? 1 : 0);
    ui::Rect title = find("title")->Bounds();
    // With an icon this is 102: the side padding, the icon and the gap after it. Without one only
    // the padding is left, so the gap must go together with the icon.
    EXPECT_EQ(title.X, c.shown ? 20 + 64 + 18 : 20) << "the body starts after the icon's column";
    // Two frames give one size: the first records the inputs, the second measures.
    ASSERT_EQ(sizes().size(), 1u);
    int height = std::stoi(sizes()[0].substr(sizes()[0].find('x') + 1));
    if (c.shown) {
      // The sum is 138, with 24 for the row of buttons. It is a lower bound, because a body taller
      // than the icon makes the window higher.
      EXPECT_GE(height, 18 + 64 + 12 + 24 + 20) << "at least the icon's height";
    }
  }
}

}  // namespace
}  // namespace orvo::updater::native
