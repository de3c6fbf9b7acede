// The queue bar: its words, its lines, and the take-back that is refused
// while the composer holds something.

#include "apps/mac/chat/send_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// n messages of the user's own, with IDs from 1 to n.
std::vector<zibapi::QueueItem> itemsOf(int n) {
  std::vector<zibapi::QueueItem> items;
  for (int i = 1; i <= n; ++i) items.push_back({.ID = i, .From = "owner", .Text = "m"});
  return items;
}

TEST(QueueWords, CountAndWhenByWhatTheQueueWaitsFor) {
  // The expected words are English, so the locale is fixed for the length of the test.
  locales::ScopedLocale english("en");
  struct {
    const char* name;
    bool paused;
    std::string waiting;
    int n;
    bool taskPage;
    queueHead want;
  } cases[] = {
      {"next step", false, "step", 2, true, {"Queued · 2", "goes in at its next step"}},
      {"paused", true, "", 1, true, {"Paused · 1", "Not sent yet"}},
      {"paused wins over the word", true, "step", 1, false, {"Paused · 1", "Not sent yet"}},
      {"waits for a paused receiver", false, "paused", 3, false, {"Paused · 3", "Not sent yet"}},
      {"waking, task page", false, "waking", 2, true, {"Sending · 2", "waking the task up"}},
      {"waking, main chat", false, "waking", 2, false, {"Sending · 2", "going in now"}},
      {"no word", false, "", 1, false, {"Queued · 1", "goes in after this turn"}},
      {"another word", false, "tool", 4, true, {"Queued · 4", "goes in after this turn"}},
  };
  for (const auto& tc : cases) {
    queueHead got = queueWords(tc.paused, tc.waiting, itemsOf(tc.n), tc.taskPage);
    EXPECT_EQ(got.count, tc.want.count) << tc.name;
    EXPECT_EQ(got.when, tc.want.when) << tc.name;
  }
}

// The wide space U+3000 takes three bytes in UTF-8, so it is recognised as white space only when
// the text is read by characters.
TEST(QueueWords, OneLine) {
  struct {
    std::string text, want;
  } cases[] = {
      {"plain", "plain"},
      {"  two\n\n\tlines  ", "two lines"},
      {"wide\u3000space", "wide space"},
      {" \n ", ""},
      {"", ""},
  };
  for (const auto& tc : cases) EXPECT_EQ(oneLine(tc.text), tc.want) << tc.text;
}

// The actions' background work is kept and run on the test's thread when
// asked; its results land there too, since there is no main window.
class QueueBar : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    holdDispatch();
    // The view reads items and draft anew on each build, so a test changes these members and then
    // calls frame to see the effect.
    view = [this](const ui::Context& ctx) {
      app->queueBar(ctx, false, "", items, {&draft, "chat"}, /*taskPage=*/false);
    };
  }

  locales::ScopedLocale english{"en"};
  // The bar gets this string's address. As a member it is still there when held work runs later in
  // the test.
  std::string draft;
  std::vector<zibapi::QueueItem> items;
};

TEST_F(QueueBar, AnEmptyQueueDrawsNothingNotEvenTheNote) {
  app->queueNote = "engine said no";
  frame();
  // The note is set, yet not even the bar's outer column is built.
  EXPECT_EQ(top->first, nullptr);
}

// The user's message brings its three buttons, and its count of 3 is two attachments plus one
// file. The engine's message brings its label and text alone.
TEST_F(QueueBar, LinesOfTheUsersAndOfTheEngine) {
  items = {
      {.ID = 7,
       .From = "owner",
       .Text = "check the\n  logs",
       .Attachments = std::vector<std::string>{"a1", "a2"},
       .Files = {{.ID = "f1", .Name = "x.txt"}}},
      {.ID = 8, .From = "kuvo", .Text = "nudge"},
  };
  frame();
  std::vector<std::string> shown = texts();
  EXPECT_EQ(shown, (std::vector<std::string>{"Queued · 2", "goes in after this turn",
                                             "check the logs", "3 attachments", "Send now", "Edit",
                                             "Delete", "Kuvo", "nudge"}));
}

// Each half of the check is tested by itself: typed text without attachments, then an attachment
// beside text that is blank once trimmed.
TEST_F(QueueBar, EditIsRefusedWhileTheComposerHoldsSomething) {
  struct {
    const char* name;
    std::string draft;
    int items;
  } cases[] = {
      {"typed text", "half a thought", 0},
      {"only spaces, with an attachment", "  ", 1},
  };
  items = {{.ID = 3, .From = "owner", .Text = "queued words"}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    draft = tc.draft;
    std::shared_ptr<attachDraft> d = app->attachFor("chat");
    // The attachments belong to App and outlast a round of the loop, so the previous case is
    // cleared away first.
    d->items.clear();
    for (int i = 0; i < tc.items; ++i) d->items.push_back({.key = ++d->next, .id = "a"});
    app->queueNote.clear();
    frame();
    click(textNode("Edit"));
    // The note holds the deferred form; the English words appear once the next frame draws it.
    EXPECT_EQ(app->queueNote, deferredText("queueClearFirst"));
    EXPECT_FALSE(app->withdrawing);
    // An empty queue of held work shows that the refusal came before any task was started.
    EXPECT_TRUE(queued.empty()) << "the engine is not asked";
    EXPECT_EQ(draft, tc.draft);
    frame();
    EXPECT_NE(textNode("Send or clear the box first"), nullptr);
  }
}

// Follows one failed withdrawal through its three states: asked, refused, and ready to try again.
// Delete is used because it passes no draft, so what the composer holds plays no part.
TEST_F(QueueBar, AFailedTakeBackShowsTheErrorAndFreesTheButtons) {
  items = {{.ID = 3, .From = "owner", .Text = "queued words"}};
  frame();
  click(textNode("Delete"));
  EXPECT_TRUE(app->withdrawing);
  // The click has set the flag, but the buttons change when they are built again.
  frame();
  EXPECT_TRUE(textNode("Edit")->IsDisabled());
  EXPECT_TRUE(textNode("Delete")->IsDisabled());
  // Sending now does not depend on the withdrawal, so its button stays usable.
  EXPECT_FALSE(textNode("Send now")->IsDisabled());
  runQueued();  // the state model has no engine: it refuses
  EXPECT_FALSE(app->withdrawing);
  EXPECT_EQ(app->queueNote, "Not connected yet. Try again shortly.");
  // The same frame brings back the buttons and shows the engine's message in the bar.
  frame();
  EXPECT_FALSE(textNode("Edit")->IsDisabled());
  EXPECT_NE(textNode("Not connected yet. Try again shortly."), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
