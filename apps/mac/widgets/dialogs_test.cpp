// The question modal and its dialog frame: the shadow and backdrop colours,
// how a question is answered (buttons, Escape, backdrop, the first focus) and
// its wording following the language. Questions asked from background tasks
// are in dialogs_threads_test.cpp.

#include "apps/mac/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

TEST(DialogColours, ShadowsScaleTheInkInLightAndBlackInDark) {
  const palette& light = themes()[0].light;
  const palette& dark = themes()[0].dark;
  struct {
    double strength;
    // With an opaque ink, 0.18 gives 0.18 * 255 = 45.9, so 46 in light, and 2.6 times as much,
    // 119.34, so 119 in dark. Strength 0.5 reaches the cap in dark, and 0 leaves no shadow at all.
    uint8_t darkAlpha, lightAlpha;
  } cases[] = {{0.18, 119, 46}, {0.16, 106, 41}, {0.5, 255, 128}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strength);
    EXPECT_EQ(shadowColor(dark, c.strength), ui::RGBA(0, 0, 0, c.darkAlpha));
    Color ink = light.inkStrong;
    ink.A = c.lightAlpha;
    EXPECT_EQ(shadowColor(light, c.strength), ink);
  }
}

// Runs questionModal alone as the whole view and looks up the dialog's nodes after each build, so
// that tests can click them and read their style. Questions are put straight into the App, so no
// thread has to wait.
class QuestionFrames : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    // The toolkit's own layout, so that the dialog sits centred on a
    // backdrop that covers the window.
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          app->questionModal(ctx);
          collect(c);
        },
        &host);
  }
  // The dialog's backdrop, its panel and its two buttons, from the last frame.
  void collect(ui::context& c) {
    // Cleared on every build, so a null pointer means that the last frame drew no such node.
    backdrop = panel = cancel = confirm = nullptr;
    // Siblings are followed in the loop and children by recursion; the lambda needs a
    // std::function to call itself by name.
    std::function<void(ui::node*)> walk = [&](ui::node* n) {
      for (; n != nullptr; n = n->next) {
        if (n->extra().label == locales::CommonCancel()) cancel = n;
        if (n->extra().label == "Delete" || n->extra().label == "删除") confirm = n;
        walk(n->first);
      }
    };
    // The overlay root is searched as well as the page's own, and may be null.
    for (ui::node* root : {c.root, c.overlayRoot()}) {
      if (root != nullptr) walk(root->first);
    }
    if (confirm != nullptr) {
      // Climbs from the confirming button to the ancestor labelled with the question's title,
      // which questionModal sets on the dialog element. A test must therefore use the title
      // "Delete?", or panel and backdrop stay null.
      for (panel = confirm; panel != nullptr && panel->extra().label != "Delete?";
           panel = panel->parent) {
      }
      if (panel != nullptr) backdrop = panel->parent;
    }
  }
  void frame() {
    // The tests alter the App's fields directly, so the runtime is told of a change before it runs
    // the frame.
    rt->changed();
    rt->runFrame();
  }
  void key(orvo::platform::Key k) { testing::pressKey(*rt, k); }
  void click(float x, float y) { testing::clickAt(*rt, x, y); }
  // Does what dialogQuestion does on the UI thread, but collects the answers in a vector, where a
  // second call would show up as a second entry.
  void ask(bool returnYes) {
    app->asking = question{.title = "Delete?",
                           .message = "Delete the folder?",
                           .detail = "It cannot be undone.",
                           .yes = "Delete",
                           .answer = [this](bool yes) { answers.push_back(yes); },
                           .returnYes = returnYes};
    app->askingOpen = true;
  }

  ui::frametest::recordingHost host;
  // Declared after host, which it points to, so that it is destroyed first.
  std::unique_ptr<ui::engine> rt;
  std::vector<bool> answers;
  ui::node *backdrop = nullptr, *panel = nullptr, *cancel = nullptr, *confirm = nullptr;
};

TEST_F(QuestionFrames, EveryWayOfClosingGivesOneAnswer) {
  locales::ScopedLocale english("en");
  // In the four cases that click, press Escape or use the backdrop, the focused button stands for
  // the opposite of the expected answer, so the result cannot come from the focus. Only the two
  // Return cases depend on it.
  struct {
    const char* name;
    bool returnYes;
    std::function<void()> act;
    bool answer;
  } cases[] = {
      {"the danger button", false, [this] { click(confirm->x + 2, confirm->y + 2); }, true},
      {"cancel", true, [this] { click(cancel->x + 2, cancel->y + 2); }, false},
      {"Escape", true, [this] { key(orvo::platform::KeyEscape); }, false},
      {"the backdrop", true, [this] { click(1, 1); }, false},
      {"Return with returnYes", true, [this] { key(orvo::platform::KeyEnter); }, true},
      {"Return without it", false, [this] { key(orvo::platform::KeyEnter); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    ask(c.returnYes);
    // Two frames run before the focus and the button positions are read: the dialog first has to
    // be built and laid out.
    frame();
    frame();
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(rt->focused, c.returnYes ? confirm->id : cancel->id);
    c.act();
    frame();
    // Comparing the whole vector checks the value and the count together; the later size check
    // covers the frame after closing.
    EXPECT_EQ(answers, std::vector<bool>{c.answer});
    EXPECT_FALSE(app->asking.has_value());
    EXPECT_FALSE(app->askingOpen);
    frame();
    EXPECT_EQ(confirm, nullptr) << "the dialog is gone";
    EXPECT_EQ(answers.size(), 1u) << "answered once";
  }
}

TEST_F(QuestionFrames, TheFrameAndBackdropFollowThePalette) {
  struct {
    int theme;
    bool dark;
    // The light value is 28 percent of 255, 71.4, cut to 71; the dark backdrops share one black
    // whatever the theme.
    Color backdrop;
  } cases[] = {{0, false, ui::RGBA(0x1F, 0x1A, 0x17, 71)},
               {0, true, ui::RGBA(0, 0, 0, 140)},
               {3, true, ui::RGBA(0, 0, 0, 140)},
               {4, true, ui::RGBA(0, 0, 0, 140)}};
  for (const auto& c : cases) {
    // Gives each case its own number, since theme 0 appears twice: 0, 1, 7 and 9.
    SCOPED_TRACE(c.theme * 2 + c.dark);
    setCurrentTheme(c.theme);
    host.dark = c.dark;
    // Discards the appearance known from the previous case, so that the host's new one takes
    // effect.
    rt->darkKnown = false;
    ask(false);
    frame();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(backdrop, nullptr);
    const palette& p = c.dark ? themes()[c.theme].dark : themes()[c.theme].light;
    EXPECT_EQ(backdrop->bg, c.backdrop);
    EXPECT_EQ(panel->bg, p.card);
    EXPECT_EQ(panel->pad, (std::array<float, 4>{20, 20, 20, 20}));
    EXPECT_EQ(panel->radius[0], 8);
    EXPECT_EQ(panel->border[0], 1);
    EXPECT_EQ(panel->borderC, p.buttonLine);
    ASSERT_EQ(panel->shadows().size(), 1u);
    EXPECT_EQ(panel->shadows()[0].y, 14);
    EXPECT_EQ(panel->shadows()[0].blur, 40);
    EXPECT_EQ(panel->shadows()[0].color, shadowColor(p, 0.18));
    EXPECT_EQ(confirm->bg, p.danger);
    EXPECT_EQ(confirm->first->ts.color, p.onAccent);
    // No button is pressed in this test, so the question is taken down by hand before the next
    // case.
    app->dropMainQuestion();
  }
  // The theme is a setting outside the fixture, so it is put back for the tests that follow.
  setCurrentTheme(0);
}

TEST_F(QuestionFrames, AWordedQuestionFollowsALanguageSwitchOnTheNextFrame) {
  locales::ScopedLocale language("en");
  app->asking =
      question{.text =
                   [] {
                     // The message borrows a string that differs between the two languages, while
                     // title and button stay fixed so that collect finds the dialog in both.
                     return question{
                         .title = "Delete?", .message = locales::CommonCancel(), .yes = "Delete"};
                   },
               .answer = [this](bool yes) { answers.push_back(yes); }};
  app->askingOpen = true;
  // Reads through panel on every call, because each frame sets it anew; the path is dialog,
  // column, message text.
  auto message = [&] { return panel->first->first->text; };
  frame();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(message(), "Cancel");
  language.Set("zh-Hans");
  frame();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(message(), locales::CommonCancel());
  EXPECT_NE(message(), "Cancel");
  // A change of wording must not count as closing the question.
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace kuvo::mac
