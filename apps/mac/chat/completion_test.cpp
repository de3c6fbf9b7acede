// The completion history and one composer's completion state as plain
// values: which remembered message wins, when the engine is asked, and what
// Tab takes.

#include "apps/mac/chat/completion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/task_lineage.h"

namespace kuvo::mac {
namespace {

// Unix milliseconds, handed to suggest and update as the current time, so the window cases give
// the same answer whenever the test runs.
constexpr int64_t kNow = int64_t{1800000000000};
// The 64-bit first factor makes every multiple of a day 64-bit too: 31 days are 2,678,400,000 ms,
// more than a 32-bit int can hold.
constexpr int64_t kDay = int64_t{24} * 60 * 60 * 1000;

// Ranking goes by count, then by time, then by bytes. In the third case "deploy a" was sent once
// in each source, so its count of 2 beats "deploy b", which is newer but was sent once.
TEST(CompletionHistory, SuggestsTheMostSentContinuation) {
  struct sample {
    const char* name;
    std::vector<completionMessage> chat;
    std::vector<completionMessage> task;
    std::string prefix;
    std::string want;
  };
  const std::vector<sample> cases = {
      {"an exact match is no candidate", {{"deploy", kNow}}, {}, "deploy", ""},
      {"a line feed after the prefix is no candidate",
       {{"deploy\nnow", kNow}, {"deploy it", kNow - 1}},
       {},
       "deploy",
       " it"},
      {"the more often sent wins, counting across sources",
       {{"deploy b", kNow}, {"deploy a", kNow - 5}},
       {{"deploy a", kNow - 9}},
       "deploy",
       " a"},
      {"equal counts: the newer wins",
       {{"deploy a", kNow - 5}, {"deploy b", kNow - 1}},
       {},
       "deploy",
       " b"},
      {"equal counts and times: the smaller bytes win",
       {{"deploy b", kNow - 1}, {"deploy a", kNow - 1}},
       {},
       "deploy",
       " a"},
      {"31 days ago is out of the window", {{"deploy old", kNow - 31 * kDay}}, {}, "deploy", ""},
      {"30 days ago exactly is in", {{"deploy edge", kNow - 30 * kDay}}, {}, "deploy", " edge"},
      {"a blank prefix suggests nothing", {{"  hello", kNow}}, {}, "  ", ""},
      {"prefixes match byte for byte", {{"Deploy it", kNow}}, {}, "deploy", ""},
  };
  for (const sample& c : cases) {
    // A fresh history for each case, since messages left from an earlier one would add to the
    // counts.
    completionHistory h;
    h.replace("chat", c.chat);
    h.replace("task:1", c.task);
    EXPECT_EQ(h.suggest(c.prefix, kNow), c.want) << c.name;
  }
}

TEST(CompletionHistory, KeepsTheNewest2000OfAtMost32Sources) {
  completionHistory h;
  std::vector<completionMessage> many;
  // The messages go in oldest first, from m0 at kNow - 2100 to m2099 at kNow - 1, so replace has
  // to order them before it cuts. Cutting to 2000 leaves m2099 down to m100.
  for (int i = 0; i < 2100; ++i) many.push_back({"m" + std::to_string(i), kNow - 2100 + i});
  h.replace("chat", many);
  ASSERT_EQ(h.sources().at("chat").size(), 2000u);
  EXPECT_EQ(h.sources().at("chat").front().text, "m2099") << "newest first";
  // With "chat" already held, the 32nd of these is the 33rd source and pushes "chat" out. A source
  // with no messages takes up a place like any other.
  for (int i = 0; i < 32; ++i) h.replace("task:" + std::to_string(i), {});
  EXPECT_FALSE(h.sources().contains("chat")) << "the oldest added goes first";
  EXPECT_EQ(h.order().size(), 32u);
  // "task:5" is still held, so this replaces its messages without adding a source: nothing is
  // pushed out and "task:31" stays last in the order.
  h.replace("task:5", {{"again", kNow}});
  EXPECT_EQ(h.order().back(), "task:31") << "an update keeps its place";
}

// The records as the engine sends them: the channel is in Outlet, and Via
// only marks a message that a schedule sent.
TEST(CompletionHistory, ObservesOnlyTheUsersOwnMessages) {
  appstate::Snapshot snap;
  snap.Connection = appstate::Connection::Online;
  // Events 1 and 2 are the ones to keep. Each other "in" event breaks one rule: 3 is named by the
  // withdrawal in 4, 6 came from a schedule, 7 has another outlet, 8 has none, 9 is blank and 10
  // is 4097 characters long. Event 5 is a reply, not a message of the user's.
  auto events = std::make_shared<appstate::EventList>(std::vector<zibapi::Event>{
      {.ID = 1, .Kind = "in", .Outlet = "app", .Text = "ship the fix", .CreatedAt = kNow},
      {.ID = 2, .Kind = "in", .Outlet = "discord-dm", .Text = "ship it later", .CreatedAt = kNow},
      {.ID = 3, .Kind = "in", .Outlet = "app", .Text = "ship taken back", .CreatedAt = kNow},
      {.ID = 4, .Kind = "withdrawn", .EventID = 3},
      {.ID = 5, .Kind = "out", .Outlet = "app", .Text = "ship reply", .CreatedAt = kNow},
      {.ID = 6,
       .Kind = "in",
       .Outlet = "app",
       .Text = "ship scheduled",
       .CreatedAt = kNow,
       .Via = "schedule"},
      {.ID = 7, .Kind = "in", .Outlet = "discord-home", .Text = "ship others", .CreatedAt = kNow},
      {.ID = 8, .Kind = "in", .Text = "ship no outlet", .CreatedAt = kNow},
      {.ID = 9, .Kind = "in", .Outlet = "app", .Text = "   ", .CreatedAt = kNow},
      {.ID = 10, .Kind = "in", .Outlet = "app", .Text = std::string(4097, 'x'), .CreatedAt = kNow},
  });
  snap.Events = events;
  completionHistory h;
  h.observe(snap);
  std::vector<std::string> texts;
  for (const completionMessage& m : h.sources().at("chat")) texts.push_back(m.text);
  // Both messages have the same time, so they stay in the order of the list instead of being
  // turned round.
  EXPECT_EQ(texts, (std::vector<std::string>{"ship the fix", "ship it later"}));

  // The snapshot still carries the same events, so the connection state alone empties the history.
  // Sources and order have to be cleared together, as order names the keys of sources.
  snap.Connection = appstate::Connection::Expired;
  h.observe(snap);
  EXPECT_TRUE(h.sources().empty());
  EXPECT_TRUE(h.order().empty());
}

// Every frame observes its snapshot; a source is read again only when its
// list is another one (or the source was pushed out), not on each frame.
TEST(CompletionHistory, ReadsAListAgainOnlyWhenItChanged) {
  appstate::Snapshot snap;
  snap.Connection = appstate::Connection::Online;
  // Each call makes a new list object. Event 1 keeps its ID from one list to the next, so an
  // unchanged ID must not be taken for an unchanged list.
  auto chat = [](std::string text) {
    return std::make_shared<appstate::EventList>(std::vector<zibapi::Event>{
        {.ID = 1, .Kind = "in", .Outlet = "app", .Text = std::move(text), .CreatedAt = kNow}});
  };
  auto task = std::make_shared<zibapi::TaskDetail>();
  task->Task.ID = 7;
  task->Timeline = std::vector<zibapi::TaskTimelineEntry>{
      {.Kind = "owner", .At = kNow, .Text = "tidy the docs"}};
  snap.Events = chat("ship the fix");
  snap.Task = task;
  completionHistory h;
  h.observe(snap);
  const int64_t made = h.made();
  EXPECT_EQ(made, 2) << "the chat and the open task";
  // The same two list pointers are observed ten more times, and none of these frames may raise the
  // count.
  for (int frame = 0; frame < 10; frame++) h.observe(snap);
  EXPECT_EQ(h.made(), made);

  snap.Events = chat("ship it now");
  h.observe(snap);
  EXPECT_EQ(h.made(), made + 1) << "only the chat changed";
  EXPECT_EQ(h.sources().at("chat")[0].text, "ship it now");
  EXPECT_EQ(h.sources().at("task:7")[0].text, "tidy the docs");

  // Forgetting must also drop the note of which list each source came from. Otherwise the
  // unchanged lists would count as already read after the return to Online, and the sources would
  // stay empty. The count is one for the changed chat plus two for the sources made anew: made +
  // 3.
  snap.Connection = appstate::Connection::Expired;
  h.observe(snap);
  snap.Connection = appstate::Connection::Online;
  h.observe(snap);
  EXPECT_EQ(h.made(), made + 3) << "forgotten sources are read again";
  EXPECT_EQ(h.sources().size(), 2u);
}

// A long run opens many tasks, each detail a whole timeline: the lists of
// the sources pushed out are let go with them.
TEST(CompletionHistory, LetsGoOfTheListsOfSourcesPushedOut) {
  appstate::Snapshot snap;
  snap.Connection = appstate::Connection::Online;
  completionHistory h;
  // Weak pointers, so that the test can see whether a detail is still alive without keeping it
  // alive itself.
  std::vector<std::weak_ptr<const zibapi::TaskDetail>> opened;
  for (int64_t id = 1; id <= 100; ++id) {
    auto task = std::make_shared<zibapi::TaskDetail>();
    task->Task.ID = id;
    task->Timeline = std::vector<zibapi::TaskTimelineEntry>{
        {.Kind = "owner", .At = kNow, .Text = "tidy the docs"}};
    snap.Task = task;
    opened.push_back(task);
    h.observe(snap);
  }
  // The snapshot is an owner as well. Once it lets go, a detail that is still alive is held by the
  // history alone.
  snap.Task = nullptr;
  size_t held = 0;
  for (const auto& task : opened) held += task.expired() ? 0 : 1;
  // Of 100 opened tasks at most 32 may still be held, so at least 68 details must have been freed.
  EXPECT_LE(held, completionHistory::kSources);
  EXPECT_TRUE(opened.front().expired());
  EXPECT_FALSE(opened.back().expired()) << "a source still held keeps its list";
}

// A report streams into a long task: every chunk is a new read of the whole
// timeline, which keeps the entries before the report. The task's source
// reads only the entries after those, and holds what a reading of the whole
// timeline would, also when it is full and the change takes some of its
// messages away.
TEST(CompletionHistory, AStreamingTaskIsReadFromWhereItChanged) {
  // Times rise with i up to 6999, so the 5000 messages built below all differ in time and the
  // newest is the last. The modulo keeps times below kNow - 93,000 for a larger i.
  auto owner = [](int i) {
    return zibapi::TaskTimelineEntry{.Kind = "owner",
                                     .At = kNow - 100'000 + i % 7000,
                                     .Text = "ask " + std::to_string(i),
                                     .ID = i};
  };
  struct change {
    const char* name;
    std::function<void(std::vector<zibapi::TaskTimelineEntry>&)> edit;
    int64_t mostRead;  // entries the change may read
  };
  const std::vector<change> changes = {
      {"the report grows", [](auto& t) { t.back().Text = t.back().Text.str() + " more"; }, 1},
      {"the user writes again",
       [&](auto& t) { t.push_back(owner(static_cast<int>(t.size()) + 1)); }, 2},
      {"the report ends and another starts",
       [](auto& t) {
         // The earlier report stays, and the new one gets the next ID: 5001 entries give 5002. The
         // limit of 2 leaves room for reading the former last entry along with the new one.
         t.push_back({.Kind = "report", .Text = "b", .ID = static_cast<int64_t>(t.size()) + 1});
       },
       2},
      // Past the 2000 the source holds, the messages it dropped may be
      // the newest again: the whole timeline is read.
      {"the last messages are taken back", [](auto& t) { t.resize(t.size() - 40); }, 1'000'000},
  };
  for (const change& c : changes) {
    std::vector<zibapi::TaskTimelineEntry> timeline;
    // Of these 5000 messages the source holds the newest 2000, "ask 3000" to "ask 4999". Taking
    // the last 40 entries away removes the report and 39 messages, so "ask 2961" to "ask 2999"
    // belong in the source again though it no longer holds them. That is why this change may read
    // everything.
    for (int i = 0; i < 5000; i++) timeline.push_back(owner(i));
    timeline.push_back({.Kind = "report", .Text = "a", .ID = 5001});
    auto first = std::make_shared<zibapi::TaskDetail>();
    first->Task.ID = 7;
    first->Timeline = timeline;
    appstate::Snapshot snap;
    snap.Connection = appstate::Connection::Online;
    snap.Task = first;
    completionHistory streamed;
    streamed.observe(snap);
    c.edit(timeline);
    // The edited timeline goes into a second object, so first still has the timeline the source
    // was made from.
    auto next = std::make_shared<zibapi::TaskDetail>(*first);
    next->Timeline = timeline;
    snap.TaskKept = appstate::TaskLineage::After(first, nullptr, *next);
    snap.Task = next;
    // Taken after the first observe, so that the difference counts only what the change made the
    // history read.
    const int64_t before = streamed.entriesRead();
    streamed.observe(snap);
    EXPECT_LE(streamed.entriesRead() - before, c.mostRead) << c.name;

    completionHistory whole;
    // The second history starts empty and gets no lineage, so it has to read the entire timeline.
    // Its result is the yardstick for the streamed one.
    snap.TaskKept = nullptr;
    whole.observe(snap);
    // Text, time and order are compared. The entry field is left out, so a difference there would
    // not fail the test.
    std::vector<std::pair<std::string, int64_t>> got, want;
    for (const completionMessage& m : streamed.sources().at("task:7"))
      got.push_back({m.text, m.at});
    for (const completionMessage& m : whole.sources().at("task:7")) want.push_back({m.text, m.at});
    EXPECT_EQ(got, want) << c.name;
  }
}

// An answer streams into a chat with a long history loaded: every chunk is
// a new version of the whole list. The chat source looks only at the
// events a version changed or added, and holds what a reading of the whole
// list would; a withdrawal undone, a page put in front or a full source
// losing messages read the list whole.
TEST(CompletionHistory, AStreamingChatIsReadFromWhatChanged) {
  using appstate::EventList;
  auto in = [](int64_t id) {
    return zibapi::Event{.ID = id,
                         .Kind = "in",
                         .Outlet = "app",
                         .Text = "ask " + std::to_string(id),
                         .CreatedAt = kNow - 100'000 + id};
  };
  auto out = [](int64_t id, std::string text) {
    return zibapi::Event{
        .ID = id, .Kind = "out", .Outlet = "app", .Text = std::move(text), .CreatedAt = kNow};
  };
  // The withdrawal has an ID of its own and names the message it takes back in EventID.
  auto withdrawal = [](int64_t id, int64_t of) {
    return zibapi::Event{.ID = id, .Kind = "withdrawn", .EventID = of};
  };
  // Doubles as a marker: a case with this value must read at least the whole list, while the other
  // values are upper limits.
  constexpr int64_t kWhole = 1'000'000;
  struct change {
    const char* name;
    int64_t events;  // a list of the user's messages and replies in turn
    std::function<EventList(const EventList&)> edit;
    int64_t mostRead;
  };
  // With 5000 events the user's messages have odd IDs, and message 1 is withdrawn from the start.
  // The source holds the newest 2000, IDs 1001 to 4999. Taking back message 1 changes nothing
  // held, so one event is enough; taking back 4999 makes room for 999, which was dropped, so the
  // list is read whole. The chat of 20 holds 9 messages and has dropped none, so one can go
  // without a new reading.
  const std::vector<change> changes = {
      {"the answer grows", 5000,
       [&](const EventList& l) { return l.Set(l.size() - 1, out(l.size(), "more words")); }, 1},
      {"the user writes", 5000, [&](const EventList& l) { return l.PushBack(in(5001)); }, 1},
      {"an old message is taken back", 5000,
       [&](const EventList& l) { return l.PushBack(withdrawal(5001, 1)); }, 1},
      {"a message a small chat holds is taken back", 20,
       [&](const EventList& l) { return l.PushBack(withdrawal(21, 19)); }, 1},
      {"a message of the newest 2000 is taken back", 5000,
       [&](const EventList& l) { return l.PushBack(withdrawal(5001, 4999)); }, kWhole},
      {"a withdrawal is undone", 5000,
       [&](const EventList& l) { return l.Set(1, out(2, "not taken back after all")); }, kWhole},
      {"a page is put in front", 5000,
       [&](const EventList& l) {
         // Two events in front move each existing event two places on, so places noted for the old
         // list no longer fit the new one.
         return l.Prepend({in(-2), out(-1, "old")});
       },
       kWhole},
  };
  for (const change& c : changes) {
    std::vector<zibapi::Event> events;
    for (int64_t id = 1; id <= c.events; id++) {
      // Even IDs are replies. Both list lengths are even, so the last event is a reply that can
      // grow.
      events.push_back(id % 2 == 1 ? in(id) : out(id, "reply"));
    }
    events[1] = withdrawal(2, 1);  // so that undoing it brings message 1 back
    appstate::Snapshot snap;
    snap.Connection = appstate::Connection::Online;
    snap.Events = std::make_shared<const EventList>(std::move(events));
    completionHistory streamed;
    streamed.observe(snap);
    // The edit returns a new list and leaves the old one as it was, so the history has two
    // versions to compare.
    snap.Events = std::make_shared<const EventList>(c.edit(*snap.Events));
    const int64_t before = streamed.entriesRead();
    streamed.observe(snap);
    const int64_t read = streamed.entriesRead() - before;
    // The lower limit proves that the history did fall back to a full reading, which a matching
    // result alone would not show.
    if (c.mostRead == kWhole) {
      EXPECT_GE(read, c.events) << c.name;
    } else {
      EXPECT_LE(read, c.mostRead) << c.name;
    }
    completionHistory whole;
    whole.observe(snap);
    std::vector<std::pair<std::string, int64_t>> got, want;
    for (const completionMessage& m : streamed.sources().at("chat")) got.push_back({m.text, m.at});
    for (const completionMessage& m : whole.sources().at("chat")) want.push_back({m.text, m.at});
    EXPECT_EQ(got, want) << c.name;
  }
}

// A suggestion from the history also keeps the engine from being asked: "deploy" has six runes,
// yet asks is false. The last case has 3 runes in 6 bytes, so counting bytes would wrongly ask.
TEST(CompletionState, OffersOnlyAtTheEndOfAFocusedFieldAndAsksAfterThreeRunes) {
  completionHistory h;
  h.replace("chat", {{"deploy the site", kNow}});
  struct sample {
    const char* name;
    std::string text;
    int start, end;
    bool composing, focused;
    std::string suffix;
    bool asks;
  };
  const std::vector<sample> cases = {
      {"caret at the end", "deploy", 6, 6, false, true, " the site", false},
      {"caret inside", "deploy", 3, 3, false, true, "", false},
      {"a selection", "deploy", 0, 6, false, true, "", false},
      {"while composing", "deploy", 6, 6, true, true, "", false},
      {"not focused", "deploy", 6, 6, false, false, "", false},
      {"three runes never ask", "abc", 3, 3, false, true, "", false},
      {"four runes ask", "abcd", 4, 4, false, true, "", true},
      {"runes, not bytes", "äöü", 3, 3, false, true, "", false},
  };
  for (const sample& c : cases) {
    // Each case needs its own state, since update remembers the last text and what was asked.
    completionState s;
    s.update(h, c.text, c.start, c.end, c.composing, c.focused, kNow);
    EXPECT_EQ(s.suffix, c.suffix) << c.name;
    EXPECT_EQ(s.wantsGuess(), c.asks) << c.name;
  }
}

TEST(CompletionState, EscapeHidesUntilTheTextChangesAndTabTakesEveryLine) {
  completionHistory h;
  h.replace("chat", {{"plan:\n1. tests\n2. docs", kNow}});
  completionState s;
  s.update(h, "plan", 4, 4, false, true, kNow);
  EXPECT_EQ(ghostLine(s.suffix), ":") << "the ghost shows the first line only";
  // Stands for the Escape key. The next update has the same text, so the suggestion stays hidden.
  s.dismissed = true;
  s.update(h, "plan", 4, 4, false, true, kNow);
  EXPECT_EQ(s.suffix, "");
  // A different text lifts the dismissal, and it does not come back when "plan" is typed again.
  s.update(h, "pla", 3, 3, false, true, kNow);
  s.update(h, "plan", 4, 4, false, true, kNow);
  ASSERT_EQ(s.suffix, ":\n1. tests\n2. docs") << "typing brings suggestions back";
  // A refused accept leaves the offer standing, as the next call still takes it.
  EXPECT_EQ(s.accept("other"), std::nullopt) << "only for the text it was offered for";
  std::optional<std::string> taken = s.accept("plan");
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, "plan:\n1. tests\n2. docs");
  EXPECT_TRUE(s.accepted);
  // The caret goes to the end of the text: 5 runes for "plan:", 8 and 7 for the two items and 2
  // line feeds make 22.
  EXPECT_EQ(s.caret, 22);
  EXPECT_EQ(s.accept(*taken), std::nullopt) << "nothing left to take";
}

TEST(CompletionState, TypingAlongTheEnginesGuessKeepsTheRest) {
  completionHistory h;
  completionState s;
  // The history is empty, so a suffix can come only from this guess. After "write the rel" the
  // typed " rel" is cut from the front of the guess and "ease notes" is left; "rex" departs from
  // it, and "write th" is shorter than the text the guess was made for.
  s.guessFor = "write the";
  s.guess = " release notes";
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"write the", " release notes"},
      {"write the rel", "ease notes"},
      {"write the release notes", ""},
      {"write the rex", ""},
      {"write th", ""},
  };
  for (const auto& [text, want] : steps) {
    // The byte length can serve as the caret's rune offset because the texts are ASCII. All steps
    // share one state, so the guess has to outlive each update.
    s.update(h, text, static_cast<int>(text.size()), static_cast<int>(text.size()), false, true,
             kNow);
    EXPECT_EQ(s.suffix, want) << text;
  }
}

}  // namespace
}  // namespace kuvo::mac
