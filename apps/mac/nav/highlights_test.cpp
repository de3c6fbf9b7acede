// The Highlights page's rules and frames in English and UTC on the fake
// clock (2026-01-01 00:00): item keys, reply or quote, time texts, the merge
// of needs-you cards, the section headings and notes, the actions rows and
// the frame asked for when a card's focus ends.

#include "apps/mac/nav/highlights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/testing/time_zone.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// 2026-01-01 00:00 UTC and 2026-03-07 14:05 UTC in Unix milliseconds.
constexpr int64_t kNewYear = 1767225600000;
// 65 days, 14 hours and 5 minutes after kNewYear, so on another day than the fake clock's: an item
// stamped with it shows the date "3/7" in its row, not a time of day.
constexpr int64_t kMarchSeventh = 1772892300000;
constexpr int64_t kMinute = 60 * 1000;

// Text carries a double space and a line break on purpose: a reply to a task collapses them to
// "The build failed", while quotes and prompts must keep them as they are. Line is the fallback
// where Text is blank.
zibapi::HighlightItem hlItem(int64_t event, std::string ref, int64_t task = 0) {
  return {.EventID = event,
          .CreatedAt = kMarchSeventh,
          .Title = "Build broke",
          .Line = "main is red",
          .Text = "The  build\n failed",
          .Task = task,
          .Ref = std::move(ref)};
}

zibapi::Task hlTask(int64_t id, std::string status) {
  zibapi::Task t;
  t.ID = id;
  t.Status = std::move(status);
  return t;
}

appstate::Card hlQuestion(std::string id, std::string status = "") {
  appstate::Card c;
  c.Item.Target = "question";
  c.Item.ID = id;
  c.Item.Question = zibapi::Question{.ID = std::move(id)};
  c.Status = std::move(status);
  return c;
}

appstate::Card hlApproval(std::string id, int64_t task) {
  appstate::Card c;
  c.Item.Target = "approval";
  c.Item.ID = id;
  c.Item.Approval = zibapi::Approval{.ID = std::move(id), .Task = task};
  return c;
}

// The view lambda reads snap anew at each build, so a test changes snap or app and calls frame()
// to see the effect; nodes and texts found before that belong to the earlier frame.
class HighlightsPage : public testing::viewFrames {
 protected:
  // The zone is set before the base fixture starts and dropped after it has ended, so that
  // whatever the base builds or tears down in between reads local times in UTC.
  void SetUp() override {
    zone.emplace("UTC0");
    viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
    view = [this](const ui::Context& ctx) { app->highlightsPane(ctx, snap); };
  }
  void TearDown() override {
    joinTasks();
    viewFrames::TearDown();
    zone.reset();
  }
  // Replaces the data as a whole but leaves Err and Old alone, which lets a test show an earlier
  // error above sections that have since loaded.
  void ready(zibapi::Highlights data) {
    snap.Highlights.Ready = true;
    snap.Highlights.Data = std::make_shared<const zibapi::Highlights>(std::move(data));
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }

  // Through the zone setting, so that local times kept between frames are
  // read again.
  std::optional<base::testing::ScopedTimeZone> zone;
  // Set while the fixture is constructed, hence before SetUp runs, and released only after
  // TearDown.
  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap;
};

// The reference, when there is one, is the key; the event number stands in only without it. The
// kind is part of the open key, so one item listed under two kinds opens separately in each.
TEST_F(HighlightsPage, AnItemsKeysAndLabel) {
  zibapi::HighlightItem byEvent = hlItem(42, "");
  EXPECT_EQ(byEvent.Key(), "event:42");
  EXPECT_EQ(highlightOpenKey(byEvent, "alert"), "hl/alert/event:42");
  EXPECT_EQ(highlightOpenKey(hlItem(42, "r-1"), "record"), "hl/record/r-1");
  zibapi::HighlightItem untitled = byEvent;
  untitled.Title.clear();
  EXPECT_EQ(highlightLabel(untitled, "alert"), "Reminder");
  EXPECT_EQ(highlightLabel(untitled, "digest"), "Briefing");
  EXPECT_EQ(highlightLabel(untitled, "record"), "History");
  EXPECT_EQ(highlightLabel(byEvent, "digest"), "Build broke");
}

// Zero and negative times both count as unknown. The short form gives the time of day only on the
// clock's own day: 545 minutes after midnight reads "9:05 AM", yet one minute before midnight is
// already "12/31". The last case, about 3.25e13 ms, would be 3.25e19 ns, beyond the 9.2e18 a
// signed 64-bit count holds.
TEST_F(HighlightsPage, TimeTexts) {
  struct {
    int64_t at;
    std::string time;
    std::string day;
  } cases[] = {
      {0, "", "Time unknown"},
      {-5, "", "Time unknown"},
      {kNewYear + 9 * 60 * kMinute + 5 * kMinute, "9:05 AM", "1/1 9:05 AM"},
      {kMarchSeventh, "3/7", "3/7 2:05 PM"},
      {kNewYear - kMinute, "12/31", "12/31 11:59 PM"},
      // Past the years a nanosecond clock holds: the day it names.
      {32'503'820'640'000, "1/2", "1/2 3:04 PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app->highlightTime(c.at), c.time) << c.at;
    EXPECT_EQ(app->highlightDay(c.at), c.day) << c.at;
  }
}

// A reply needs both a reference and a task listed as running. Each of the other cases breaks just
// one of these and must fall back to the chat.
TEST_F(HighlightsPage, ReplyGoesToARunningTaskElseTheQuoteToTheChat) {
  appstate::SharedList<zibapi::Task> tasks = std::make_shared<const std::vector<zibapi::Task>>(
      std::vector<zibapi::Task>{hlTask(7, "running"), hlTask(8, "closed")});
  // The mark goes before each line of the text and the text's own spaces stay, so " failed"
  // becomes ">  failed" with two spaces.
  const std::string quote = "> “Build broke” in Highlights (3/7 2:05 PM):\n> The  build\n>  failed";
  struct {
    const char* name;
    zibapi::HighlightItem item;
    bool replied;
  } cases[] = {
      {"running task with a reference", hlItem(1, "rep-1", 7), true},
      {"closed task", hlItem(1, "rep-1", 8), false},
      {"task not listed", hlItem(1, "rep-1", 9), false},
      {"no reference", hlItem(1, "", 7), false},
  };
  // replyHighlight writes into app, so its three fields are set back for each case. The draft
  // already starts with a blank line, and the quote put before it must not add a second one.
  for (const auto& c : cases) {
    app->taskReplying.clear();
    app->chatDraft = "\n\nmy words";
    app->sel = "highlights";
    app->replyHighlight(c.item, "Build broke", tasks);
    if (c.replied) {
      // Checked before the lookup below, since operator[] would itself insert an empty entry for 7
      // and hide a missing one.
      ASSERT_TRUE(app->taskReplying.contains(7)) << c.name;
      const zibapi::TaskReply& r = app->taskReplying[7];
      EXPECT_EQ(r.Ref, "rep-1");
      EXPECT_EQ(r.Kind, "report");
      EXPECT_EQ(r.At, kMarchSeventh);
      EXPECT_EQ(r.Text, "The build failed");
      EXPECT_EQ(app->sel, "task:7");
      EXPECT_EQ(app->chatDraft, "\n\nmy words");
    } else {
      EXPECT_TRUE(app->taskReplying.empty()) << c.name;
      EXPECT_EQ(app->sel, "chat") << c.name;
      EXPECT_EQ(app->chatDraft, quote + "\n\nmy words") << c.name;
    }
  }
  // A text of white space alone counts as none, so both the quote and the prompt take Line
  // instead. highlightQuote returns the words without the "> " marks that the chat draft carries.
  zibapi::HighlightItem blank = hlItem(1, "", 0);
  blank.Text = " \n\t ";
  blank.Title.clear();
  EXPECT_EQ(highlightQuote(blank, highlightLabel(blank, "alert"), app->highlightDay(0)),
            "“Reminder” in Highlights (Time unknown):\nmain is red");
  EXPECT_EQ(highlightTaskPrompt(blank, "Reminder", "3/7 2:05 PM"),
            "Original text of “Reminder” in Highlights (3/7 2:05 PM), for reference only:\n\n"
            "main is red\n\n");
}

TEST_F(HighlightsPage, TheCardsThePageShows) {
  // Comparing lists of keys checks order and duplicates as well as which cards are present.
  auto keys = [](const std::vector<appstate::Card>& cards) {
    std::vector<std::string> out;
    for (const appstate::Card& c : cards) out.push_back(c.Key());
    return out;
  };
  struct {
    const char* name;
    std::vector<appstate::Card> engine;
    std::vector<appstate::Card> live;
    bool pendingReady;
    std::vector<std::string> want;
  } cases[] = {
      {"the live copy stands for the engine's",
       {hlQuestion("a")},
       {hlQuestion("a")},
       true,
       {"q:a:0"}},
      {"a card being answered is hidden",
       {hlQuestion("a")},
       {hlQuestion("a", "approved")},
       false,
       {}},
      {"an unknown card shows until the list is loaded", {hlQuestion("u")}, {}, false, {"q:u:0"}},
      {"then it is hidden", {hlQuestion("u")}, {}, true, {}},
      {"live-only cards follow the engine's",
       {hlQuestion("u")},
       {hlQuestion("x")},
       false,
       {"q:u:0", "q:x:0"}},
      {"a task's card stays on its page", {hlApproval("t", 3)}, {hlApproval("t", 3)}, true, {}},
      {"twice in the engine's list, once here",
       {hlQuestion("a"), hlQuestion("a")},
       {hlQuestion("a")},
       true,
       {"q:a:0"}},
  };
  // Only each card's Item goes into the engine's list; the status stays with the live copy. That
  // is why "approved" can hide card a even while pendingReady is false: its live copy is found,
  // whereas card u has none and is judged by pendingReady alone.
  for (const auto& c : cases) {
    appstate::Snapshot s;
    zibapi::Highlights data;
    data.Pending.Cards = std::vector<zibapi::PendingItem>{};
    for (const appstate::Card& card : c.engine) data.Pending.Cards->push_back(card.Item);
    s.Highlights.Data = std::make_shared<const zibapi::Highlights>(std::move(data));
    s.Pending = c.live;
    s.PendingReady = c.pendingReady;
    EXPECT_EQ(keys(highlightCards(s)), c.want) << c.name;
  }
}

TEST_F(HighlightsPage, WhatThePageSaysBeforeAndWithoutItsSections) {
  frame();
  EXPECT_TRUE(shows("Loading…"));
  snap.Highlights.Err = "Couldn’t load highlights: down";
  frame();
  EXPECT_TRUE(shows("Couldn’t load highlights: down"));
  EXPECT_TRUE(shows("Retry"));
  EXPECT_FALSE(shows("Needs attention")) << "nothing read yet";
  ready({});
  frame();
  std::vector<std::string> words = texts();
  // Gives the place of a text in the frame, or words.size() when it is absent: below that size
  // means shown, equal to it means not shown.
  auto at = [&](const std::string& text) {
    return std::find(words.begin(), words.end(), text) - words.begin();
  };
  EXPECT_LT(at("Couldn’t load highlights: down"), at("Needs attention"));
  for (const char* note : {"Nothing needs your attention", "Today’s briefing hasn’t arrived yet",
                           "No history in the past 7 days"}) {
    EXPECT_LT(at(note), static_cast<long>(words.size())) << note;
  }
  EXPECT_EQ(at("0"), static_cast<long>(words.size())) << "no count on an empty heading";
  snap.Highlights.Old = true;
  frame();
  EXPECT_TRUE(shows("Kuvo hasn’t been updated yet. Open Full history for now."));
  click(textNode("Full history"));
  EXPECT_EQ(app->sel, "chat");
}

TEST_F(HighlightsPage, RowsOpenAndShowTheirActions) {
  zibapi::Highlights data;
  zibapi::HighlightItem alert = hlItem(42, "", 7);
  alert.Title.clear();
  data.Pending.Live = std::vector<zibapi::Alert>{
      {.Key = "disk", .Level = "warn", .Title = "Disk almost full", .Fix = "Free some space"}};
  data.Pending.Alerts = std::vector<zibapi::HighlightItem>{alert};
  data.Records = std::vector<zibapi::HighlightItem>{hlItem(5, "rec-5", 9)};
  ready(data);
  frame();
  // One live alert and one alert make 2; the record is history and is not counted.
  EXPECT_TRUE(shows("2")) << "the pending count";
  EXPECT_TRUE(shows("Reminder")) << "the live alert's pill";
  EXPECT_TRUE(shows("Free some space"));
  EXPECT_TRUE(shows("In task #7 ›")) << "a collapsed item with a task links it";
  EXPECT_FALSE(shows("Reply"));
  EXPECT_FALSE(shows("In task #9 ›")) << "a collapsed record has no actions";
  EXPECT_TRUE(shows("3/7"));

  // The alert and the record are built with the same line, so the key checked next also tells that
  // the click opened the alert. The actions appear only in the frame built after it.
  click(textNode("main is red"));
  EXPECT_TRUE(app->previewOpen["hl/alert/event:42"]);
  frame();
  EXPECT_TRUE(shows("Reply"));
  EXPECT_TRUE(shows("New task"));
  click(textNode("New task"));
  EXPECT_EQ(app->sel, "new");
  EXPECT_TRUE(app->focusNew);
  // The prompt takes the fallback label for the cleared title and the text with its spacing
  // unchanged, then ends in a blank line.
  EXPECT_EQ(app->newDraft,
            "Original text of “Reminder” in Highlights (3/7 2:05 PM), for reference only:\n\n"
            "The  build\n failed\n\n");
}

// The engine's words may hold one wider than the page (a path, a hash): a
// live alert's title and fix, an alert's title and a question's option are
// cut to their card, whose edge they never pass, and the alert's button
// stays in view beside its title.
TEST_F(HighlightsPage, LongWordsStayInTheirCards) {
  // With no place to break, 400 letters would fit the 900-wide window only at 2.25 or less each,
  // so the words have to be cut.
  const std::string hash(400, 'f');
  zibapi::Highlights data;
  data.Pending.Live = std::vector<zibapi::Alert>{{.Key = "disk",
                                                  .Level = "warn",
                                                  .Title = "The disk " + hash + " is full",
                                                  .Fix = "Free " + hash}};
  zibapi::HighlightItem alert = hlItem(42, "");
  alert.Title = "Backup " + hash;
  data.Pending.Alerts = std::vector<zibapi::HighlightItem>{alert};
  ready(data);
  appstate::Card question = hlQuestion("q");
  question.Item.Question->Item.Options =
      std::vector<zibapi::QuestionOption>{{.Label = "main " + hash}};
  // The question is missing from the engine's list and reaches the page as a live-only card.
  snap.Pending = {question};
  frame();
  frame();
  const float width = host.windowSize.w;
  for (const std::string& text :
       {"The disk " + hash + " is full", "Free " + hash, alert.Title, "main " + hash}) {
    ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text.substr(0, 9);
    // A node squeezed to no width would pass the edge check below, so it is ruled out first.
    EXPECT_GT(n->Bounds().W, 0) << text.substr(0, 9);
    EXPECT_LE(n->Bounds().X + n->Bounds().W, width) << text.substr(0, 9);
  }
  ui::node* ack = textNode("Got it");
  ASSERT_NE(ack, nullptr);
  const ui::Rect title = textNode(alert.Title)->Bounds();
  EXPECT_LE(title.X + title.W, ack->Bounds().X);
  EXPECT_LE(ack->Bounds().X + ack->Bounds().W, width);
}

TEST_F(HighlightsPage, AFocusedCardAsksForAFrameWhenItsFocusEnds) {
  ready({});
  // The page is empty and holds no event 3: the wake-up follows from the focus fields alone, not
  // from a card being drawn.
  app->focusEventID = 3;
  app->focusUntil = clock.Now() + std::chrono::seconds(2);
  frame();
  ASSERT_FALSE(host.afterTimers.empty());
  // The wake-up is due 10 ms after the focus ends, at 2.01 s, so the frame it brings already finds
  // the focus over.
  EXPECT_EQ(host.afterTimers.back(),
            clock.Now() + std::chrono::seconds(2) + std::chrono::milliseconds(10));
  const size_t asked = host.afterTimers.size();
  clock.Advance(std::chrono::seconds(3));
  frame();
  // Only timers added by the second frame are looked at. At 3 s the focus has been over for a
  // second, so none of them may lie in the future.
  for (size_t i = asked; i < host.afterTimers.size(); i++) {
    EXPECT_LE(host.afterTimers[i], clock.Now()) << "no wake-up once the focus has ended";
  }
}

}  // namespace
}  // namespace kuvo::mac
