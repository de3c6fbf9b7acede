// The main chat's rows derived from snapshots, the outcome keys of settled
// cards, the row texts, and the progress line's texts.

#include "apps/mac/chat/chat_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "apps/mac/chat/chat_footer.h"
#include "apps/mac/chat/chat_row_views.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/locales/locale_test_support.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

using std::chrono::hours;

// Noon, so that whole days before it keep their dates in any time zone.
const base::TimePoint kChatNoon =
    base::TimePoint(std::chrono::sys_days(std::chrono::year(2026) / std::chrono::March / 18)) +
    hours(12);

// Times in events, sends and progress are epoch milliseconds, so a test passes each time point
// through here before storing it.
int64_t chatMs(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// An event left at time 0 counts as having no time: it starts no day separator, which keeps the
// expected listings of most cases short.
zibapi::Event chatEv(int64_t id, std::string kind, int64_t at = 0) {
  return zibapi::Event{.ID = id, .Kind = std::move(kind), .CreatedAt = at};
}

// The kind stays "out", as for a plain answer; the non-empty task list is what turns the event
// into an item of a task block.
zibapi::Event reportEv(int64_t id, std::vector<int64_t> tasks, int64_t at = 0) {
  zibapi::Event e = chatEv(id, "out", at);
  e.Tasks = std::move(tasks);
  return e;
}

// Without a task the card belongs to the chat itself and gets a row; with one it gets none. The
// event carries no time.
zibapi::Event approvalEv(int64_t id, std::string approvalID, std::optional<int64_t> task) {
  zibapi::Event e = chatEv(id, "out");
  e.Type = "approval";
  e.Approval = zibapi::Approval{.ID = std::move(approvalID), .Tool = "Bash", .Task = task};
  return e;
}

zibapi::Event questionEv(int64_t id, std::string questionID, int64_t index) {
  zibapi::Event e = chatEv(id, "out");
  e.Type = "question";
  e.Question = zibapi::Question{.ID = std::move(questionID), .Index = index};
  return e;
}

// An empty index makes a decision about the whole target; a number ties it to one question of
// several under the same id.
zibapi::Event decisionEv(int64_t id, std::string target, std::string targetID,
                         std::optional<int64_t> index, std::string text) {
  zibapi::Event e = chatEv(id, "decision");
  e.Target = std::move(target);
  e.TargetID = std::move(targetID);
  e.Index = index;
  e.Text = std::move(text);
  return e;
}

// The task list is left unset here, so a test that needs titles adds its own.
appstate::Snapshot chatSnap(std::vector<zibapi::Event> events,
                            std::vector<appstate::Outgoing> outgoing = {}) {
  appstate::Snapshot snap;
  snap.Events = std::make_shared<const appstate::EventList>(std::move(events));
  snap.Outgoing = std::move(outgoing);
  return snap;
}

// Rows made from one event are keyed by its number; day separators, pending sends and task blocks
// by a string such as "day-Today", "out-c1" or "tasks/9/1".
std::string rowKeyText(const chatKey& key) {
  if (const int64_t* id = std::get_if<int64_t>(&key)) return std::to_string(*id);
  return std::get<std::string>(key);
}

// One line per row: "kind key label", with a block's items indented.
std::vector<std::string> rowListing(const std::vector<chatRow>& rows) {
  // The kind is printed as its enum number, so the expected strings depend on the order of the
  // enumerators: 0 is a day, 1 an answer, 2 the user's message, 3 a system row, 4 a card, 5 a
  // pending send, 7 a task block. A row without a label ends in a blank, as in "2 1 ".
  std::vector<std::string> out;
  for (const chatRow& row : rows) {
    out.push_back(
        fmt::format("{} {} {}", static_cast<int>(row.kind), rowKeyText(row.key), row.label));
    for (const chatRow& item : row.items) {
      std::string ids;
      // The comma goes before each number but the first, so an item merged from tasks 1 and 3
      // prints as [1,3].
      for (int64_t t : item.tasks) ids += (ids.empty() ? "" : ",") + std::to_string(t);
      out.push_back(fmt::format("  {} {} [{}]", rowKeyText(item.key), item.label, ids));
    }
  }
  return out;
}

TEST(ChatRows, FromSnapshots) {
  // Day names and labels come from the locale, so English is set before any row is made.
  locales::ScopedLocale english("en");
  int64_t today = chatMs(kChatNoon - hours(1));
  int64_t yesterday = chatMs(kChatNoon - hours(24));
  // Sixteen days before March 18 is March 2, shown as 3/2. The 365 days below reach March 18,
  // 2025, which shows its year because it differs from that of kChatNoon.
  int64_t march2 = chatMs(kChatNoon - hours(24 * 16));
  int64_t lastYear = chatMs(kChatNoon - hours(24 * 365));
  // Both a handled command and a schedule's message, so the case using it shows which test comes
  // first: the row reads "Command /new", not "Scheduled task".
  zibapi::Event command = chatEv(5, "in");
  command.Handled = "command";
  command.Via = "schedule";
  command.Text = "/new";
  zibapi::Event scheduled = chatEv(6, "in");
  scheduled.Via = "schedule";
  // The blanks around the name must be trimmed for the row to read "Scheduled task · morning".
  scheduled.Schedule = "  morning  ";
  zibapi::Event titled = reportEv(9, {1, 2, 3});
  // Task 1 has a blank line first, which is passed over for " Same line "; trimmed, that equals
  // task 3's line, and the two become one item [1,3]. Task 2 has no line and falls back to its
  // title.
  titled.TaskLines = {{.Task = 1, .Line = "  "},
                      {.Task = 1, .Line = " Same line "},
                      {.Task = 3, .Line = "Same line"}};
  zibapi::Event withdrawal = chatEv(30, "withdrawn");
  withdrawal.EventID = 29;
  // Its EventID stays 0, and it must hide neither itself as a message nor events without a target.
  zibapi::Event noTarget = chatEv(31, "withdrawn");
  // Separators follow changes of day along the list, not sorted dates, so a day that comes back
  // gets a second one. In the first long case event 4 has no time and leaves the current day
  // alone: event 7 goes on under 3/2. The pending send comes after an event of last year and so
  // needs 3/2 again.
  struct {
    const char* name;
    std::vector<zibapi::Event> events;
    std::vector<appstate::Outgoing> outgoing;
    std::vector<std::string> want;
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"separators by day; an event without a time starts none",
       {chatEv(1, "in", march2), chatEv(2, "in", yesterday), chatEv(3, "in", march2),
        chatEv(4, "out"), chatEv(7, "in", march2), chatEv(8, "out", lastYear)},
       {{.ClientID = "c1", .At = march2}},
       {"0 day-3/2 3/2", "2 1 ", "0 day-Yesterday Yesterday", "2 2 ", "0 day-3/2 3/2", "2 3 ",
        "1 4 ", "2 7 ", "0 day-3/18/2025 3/18/2025", "1 8 ", "0 day-3/2 3/2", "5 out-c1 "}},
      {"events of one day out of order share its separator",
       {chatEv(1, "in", today), chatEv(2, "in", today - 120'000), chatEv(3, "in", today),
        chatEv(4, "in", yesterday), chatEv(5, "in", today - 60'000)},
       {},
       {"0 day-Today Today", "2 1 ", "2 2 ", "2 3 ", "0 day-Yesterday Yesterday", "2 4 ",
        "0 day-Today Today", "2 5 "}},
      {"a pending send on the last event's day gets no separator",
       {chatEv(1, "in", today)},
       {{.ClientID = "c1", .At = today}, {.ClientID = "c2"}},
       {"0 day-Today Today", "2 1 ", "5 out-c1 ", "5 out-c2 "}},
      {"withdrawals hide earlier and later events; id 0 hides nothing",
       {chatEv(28, "in"), chatEv(29, "session"), withdrawal, noTarget, chatEv(32, "out")},
       {},
       {"2 28 ", "1 32 "}},
      {"commands win over schedules; schedules are named; unknown kinds and decisions hidden",
       {command, scheduled, chatEv(10, "mystery"), decisionEv(11, "approval", "a", {}, "ok")},
       {},
       {"3 5 Command /new", "3 6 Scheduled task · morning"}},
      {"a task reported three times shows under the last; the others vanish with their day",
       {reportEv(1, {7}, march2), reportEv(2, {7, 8}, yesterday), chatEv(3, "in", yesterday),
        reportEv(4, {7}, today)},
       {},
       {"0 day-Yesterday Yesterday", "7 tasks/2/8 ", "  2/8 #8 New report [8]", "2 3 ",
        "0 day-Today Today", "7 tasks/4/7 ", "  4/7 #7 New report [7]"}},
      {"equal lines merge; consecutive reports share a block",
       {titled, reportEv(10, {4})},
       {},
       {"7 tasks/9/1 ", "  9/1 Same line [1,3]", "  9/2 #2 Review · New report [2]",
        "  10/4 #4 New report [4]"}},
      {"approvals of tasks never show; cards carry their outcome",
       {approvalEv(1, "a1", 12), approvalEv(2, "a2", std::nullopt),
        decisionEv(3, "approval", "a2", {}, "✅ Approved"),
        decisionEv(4, "approval", "a1", {}, "x")},
       {},
       {"4 2 Approved"}},
      {"a question's indexed outcome, else the plain one",
       {questionEv(1, "q", 1), questionEv(2, "q", 2), decisionEv(3, "question", "q", 1, "One"),
        questionEv(4, "r", 0)},
       {},
       {"4 1 One", "4 2 One", "4 4 "}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    appstate::Snapshot snap = chatSnap(c.events, c.outgoing);
    // Only task 2 has a title, so its item reads "#2 Review · New report" while task 4's is just
    // "#4 New report".
    snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(
        std::vector<zibapi::Task>{zibapi::Task{.ID = 2, .Title = "Review"}});
    EXPECT_EQ(rowListing(chatRowsAt(snap, kChatNoon)), c.want);
  }
}

// The rows kept across frames give the entries, places and rows a list made
// afresh from the same rows gives, and a row taken out far up, an item
// taken from a block, a row added or rows cut at the end rewrite a few of
// the sums over the rows rather than move every row after them.
TEST(ChatRowList, ChangesFarUpRewriteFewSums) {
  // Large enough that work proportional to the number of rows would far exceed the small limits
  // below.
  constexpr size_t kRows = 4096;
  auto rowAt = [](size_t i) {
    // Rows 0, 8, 16 and so on are blocks of three items, the rest plain rows, so entry numbers and
    // row numbers drift apart.
    chatRow row{.kind = i % 8 == 0 ? chatTasks : chatZib, .key = static_cast<int64_t>(i)};
    if (row.kind == chatTasks) {
      for (size_t k = 0; k < 3; k++)
        row.items.push_back(chatRow{.kind = chatTaskReply, .key = fmt::format("{}/{}", i, k)});
    }
    return row;
  };
  std::vector<chatRow> rows;
  for (size_t i = 0; i < kRows; i++) rows.push_back(rowAt(i));
  // One list goes through all the cases in turn, each starting from what the last one left, so the
  // order of the cases matters to their positions.
  chatRowList list(rows);
  // The first block of several items from row `from` on.
  auto blockFrom = [](const std::vector<chatRow>& r, size_t from) {
    while (r[from].items.size() < 2) from++;
    // There is no check for the end: the caller must start where a block of two or more items
    // still follows.
    return from;
  };
  using change = std::function<void(chatRowList&, std::vector<chatRow>&)>;
  // Each change is made twice, to the kept list and to a plain vector that serves as the model.
  const struct {
    const char* name;
    change apply;
    size_t most;  // sums written and rows moved
  } cases[] = {
      {"a row far up taken out",
       [](chatRowList& l, std::vector<chatRow>& r) {
         l.erase(9);
         r.erase(r.begin() + 9);
       },
       32},
      {"an item taken from a block far up",
       [&](chatRowList& l, std::vector<chatRow>& r) {
         // Taking out row 9 moved the block made as row 16 to 15, and the search from 12 finds it
         // there. The position is read before either copy changes, so it holds for both.
         const size_t at = blockFrom(r, 12);
         // Access through the list that is not const marks the row as changed, so the sums take in
         // the lost item.
         l[at].items.pop_back();
         r[at].items.pop_back();
       },
       16},
      {"a block far up taken out",
       [&](chatRowList& l, std::vector<chatRow>& r) {
         // The search from 20 finds the block made as row 24, now at 23; its three items leave the
         // sums together with the row.
         const size_t at = blockFrom(r, 20);
         l.erase(at);
         r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
       },
       32},
      {"a row added at the end",
       [&](chatRowList& l, std::vector<chatRow>& r) {
         // 4096 is a multiple of 8, so the added row is a block and the total of entries grows by
         // more than a plain row would add.
         l.push_back(rowAt(kRows));
         r.push_back(rowAt(kRows));
       },
       0},
      {"rows cut at the end",
       [](chatRowList& l, std::vector<chatRow>& r) {
         // The list is cut first because its new length is worked out from the vector's size,
         // which the next line changes.
         l.truncate(r.size() - 5);
         r.resize(r.size() - 5);
       },
       0},
      {"the last two rows made three",
       [&](chatRowList& l, std::vector<chatRow>& r) {
         // By now there are 4090 rows. The range replaced is 4087 and 4088; row 4089 stays behind
         // it and moves to 4090, so the splice must also renumber what follows.
         const size_t at = r.size() - 3;
         l.splice(at, at + 2, {rowAt(kRows + 1), rowAt(kRows + 2), rowAt(kRows + 3)});
         r.erase(r.begin() + static_cast<std::ptrdiff_t>(at),
                 r.begin() + static_cast<std::ptrdiff_t>(at + 2));
         r.insert(r.begin() + static_cast<std::ptrdiff_t>(at),
                  {rowAt(kRows + 1), rowAt(kRows + 2), rowAt(kRows + 3)});
       },
       64},
      {"most rows taken out, from the front",
       [](chatRowList& l, std::vector<chatRow>& r) {
         // Erasing row 1 three thousand times takes out the same rows as the vector's one range, 1
         // to 3000, and leaves row 0. Moving all later rows each time would cost over seven
         // million moves; the limit is 112,384.
         for (size_t k = 0; k < 3000; k++) l.erase(1);
         r.erase(r.begin() + 1, r.begin() + 3001);
       },
       3000 * 32 + 4 * kRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter runs on over the list's whole life, so each case is measured by the difference.
    const size_t before = list.rewritten();
    c.apply(list, rows);
    const chatRowList fresh(rows);
    const chatRowList& kept = list;  // read only, so that no row counts as changed
    ASSERT_EQ(list.size(), fresh.size());
    ASSERT_EQ(list.entries(), fresh.entries());
    // Read after size() and entries(), so that work these put off would count too, and before the
    // loops below, whose lookups are not part of the limit.
    EXPECT_LE(list.rewritten() - before, c.most);
    // The loop goes one past the last row, because firstEntry must also answer for the end; the
    // rows themselves are read only below it.
    for (size_t r = 0; r <= rows.size(); r++) {
      ASSERT_EQ(list.firstEntry(r), fresh.firstEntry(r)) << r;
      if (r < rows.size()) {
        ASSERT_EQ(kept[r].key, rows[r].key) << r;
      }
    }
    // The way back from an entry to its row and item is checked too, since sums can be right at
    // row starts and still lead inside a block wrongly.
    for (size_t e = 0; e < fresh.entries(); e++) {
      const chatEntry got = list.entryAt(e);
      const chatEntry want = fresh.entryAt(e);
      ASSERT_EQ(got.row, want.row) << e;
      ASSERT_EQ(got.item, want.item) << e;
    }
  }
}

// A report that takes its task from a block far up in a long history, and
// a withdrawal of a message far up, leave the rows and what the index says
// of them as a fresh making gives them, and write a few of the index's
// places and sums rather than one for every event after the change.
TEST(ChatRows, AChangeFarUpWritesFewPlacesOfTheIndex) {
  locales::ScopedLocale english("en");
  constexpr int64_t kEvents = 4000;
  // Events are one second apart and the last falls an hour before kChatNoon, so the history spans
  // about 67 minutes.
  const int64_t start = chatMs(kChatNoon - hours(1)) - kEvents * 1000;
  std::vector<zibapi::Event> history;
  for (int64_t id = 1; id <= kEvents; id++) {
    const int64_t at = start + id * 1000;
    // Reports 2 and 3 are neighbours and form one block; 102, 202 and so on stand between plain
    // messages and are alone in theirs. Each names a task of its own, so none displaces another
    // until the added event does.
    if (id % 100 == 2 || id == 3) {
      history.push_back(reportEv(id, {id}, at));  // events 2 and 3 share a block
    } else if (id == 6) {
      // One card, so that the index's card rows are not empty when they are compared.
      history.push_back(approvalEv(id, "a6", std::nullopt));
    } else {
      history.push_back(chatEv(id, id % 2 == 1 ? "in" : "out", at));
    }
  }
  const appstate::Snapshot base = chatSnap(history);
  zibapi::Event withdrawal = chatEv(kEvents + 1, "withdrawn");
  // Event 11 is odd and no report, so it is a message of the user with a row to lose.
  withdrawal.EventID = 11;
  const struct {
    const char* name;
    zibapi::Event added;
    bool appended;  // taken by appendEventRows, else remade around what it names
  } cases[] = {
      {"a report of the task of a block alone far up", reportEv(kEvents + 1, {102}), true},
      {"a report of one task of a block of two far up", reportEv(kEvents + 1, {2}), true},
      {"a withdrawal of a message far up", withdrawal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Index and rows are changed in place, so each case makes its own pair from the unchanged
    // base.
    chatRowsIndex index;
    chatRowList rows(chatRowsAt(base, kChatNoon, &index));
    // Taken after the first making, whose writes cover the whole history and must not count.
    const size_t before = index.rowOf.written();
    appstate::Snapshot snap = base;
    // PushBack gives a new list and leaves the base's as it was, which the other cases and the
    // remake below still need.
    snap.Events = std::make_shared<const appstate::EventList>(base.Events->PushBack(c.added));
    if (c.appended) {
      std::vector<uint32_t> removed;
      // The history's size, 4000, is the position of the first event the rows don't have yet. A
      // false result means nothing comparable was made, so the case ends there.
      ASSERT_TRUE(appendEventRows(rows, index, snap, history.size(), kChatNoon, removed));
    } else {
      chatRowsRemade remade;
      // A withdrawal brings no row of its own but removes an earlier one, so this path gets the
      // old list beside the new snapshot.
      ASSERT_TRUE(remakeEventRows(rows, index, snap, *base.Events, {}, kChatNoon, remade));
    }
    // A change at event 102 that wrote a place for each later event would write about 3,900.
    EXPECT_LE(index.rowOf.written() - before, 64u);

    chatRowsIndex fresh;
    const std::vector<chatRow> want = chatRowsAt(snap, kChatNoon, &fresh);
    ASSERT_EQ(rows.size(), want.size());
    for (size_t r = 0; r < want.size(); r++) {
      ASSERT_EQ(rows[r].key, want[r].key) << r;
      ASSERT_EQ(rows[r].items.size(), want[r].items.size()) << r;
    }
    EXPECT_EQ(index.rowOf, fresh.rowOf);
    EXPECT_EQ(index.reported, fresh.reported);
    EXPECT_EQ(index.cardRows, fresh.cardRows);
    // Asks for the row of each reporting event one by one, so that a difference names its task;
    // the cards get the same below.
    for (const auto& [task, event] : fresh.reported)
      EXPECT_EQ(index.rowOf.holder(event), fresh.rowOf.holder(event)) << "task " << task;
    for (const auto& [key, cards] : fresh.cardRows) {
      for (uint32_t event : cards)
        EXPECT_EQ(index.rowOf.holder(event), fresh.rowOf.holder(event)) << key;
    }
  }
}

TEST(ChatRows, DecisionKeysAndOutcomes) {
  // The index joins the key only for a question and only while the last argument is false; an
  // approval drops it even when given.
  EXPECT_EQ(decisionKey("question", "q", "answered", 2, "yes", false), "question:q:2");
  EXPECT_EQ(decisionKey("question", "q", "answered", 2, "yes", true), "question:q");
  EXPECT_EQ(decisionKey("question", "q", "", std::nullopt, "", false), "question:q");
  EXPECT_EQ(decisionKey("approval", "a", "", 2, "", false), "approval:a");

  // A later decision on the same key replaces the earlier one, a leading emoji and blanks are
  // stripped, and a decision without a target id leaves no outcome.
  appstate::EventList events(std::vector<zibapi::Event>{
      decisionEv(1, "question", "q", 1, "🙂 first"),
      decisionEv(2, "question", "q", 1, "👍  second"), decisionEv(3, "approval", "", {}, "no id"),
      decisionEv(4, "approval", "a", {}, "  ✅ Approved")});
  // A decision with an index fills two keys, its own and the plain one. That is why question 2 of
  // "q" above shows "One" although only question 1 was decided.
  outcomeMap want = {
      {"question:q:1", "second"}, {"question:q", "second"}, {"approval:a", "Approved"}};
  EXPECT_EQ(decisionOutcomes(events), want);
}

TEST(ChatRows, UnlistedCardsAreThoseWithoutARowOrTask) {
  auto card = [](std::string id, int64_t eventID, std::optional<int64_t> task) {
    appstate::Card c;
    c.Item.Target = "approval";
    c.Item.ID = id;
    c.Item.EventID = eventID;
    c.Item.Approval = zibapi::Approval{.ID = id, .Task = task};
    return c;
  };
  // Event 5 gives a5 a card row. Event 6 is in the list but is a plain answer, so it can't stand
  // for a6.
  appstate::Snapshot snap = chatSnap({approvalEv(5, "a5", std::nullopt), chatEv(6, "out")});
  // a7 is left out for its task although no event shows it; a8 names an event the list doesn't
  // hold and so counts as unlisted.
  snap.Pending = {card("a5", 5, std::nullopt), card("a6", 6, std::nullopt), card("a7", 0, 3),
                  card("a8", 99, std::nullopt)};
  std::vector<std::string> ids;
  for (const appstate::Card& c : unlistedCards(snap)) ids.push_back(c.Item.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"a6", "a8"}));
}

TEST(ChatRows, RepliesAreOfferedAfterTheUsersLastWords) {
  zibapi::Event command = chatEv(3, "in");
  command.Handled = "command";
  struct {
    const char* name;
    std::vector<chatRow> rows;
    // The index just after the user's last words, or 0 when there are none. A system row counts
    // only if its event is a handled command; one without an event, as in the last case, must be
    // accepted and passed over.
    size_t want;
  } cases[] = {
      {"no rows", {}, 0},
      {"only the assistant", {{.kind = chatZib}, {.kind = chatDay}}, 0},
      {"after a message", {{.kind = chatZib}, {.kind = chatOwner}, {.kind = chatZib}}, 2},
      {"after a pending send", {{.kind = chatOwner}, {.kind = chatSending}}, 2},
      {"after a command",
       {{.kind = chatSystem, .event = std::make_shared<const zibapi::Event>(command)},
        {.kind = chatZib}},
       1},
      {"a session note is no word of the user", {{.kind = chatOwner}, {.kind = chatSystem}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(replyBoundary(c.rows), c.want) << c.name;
}

TEST(ChatRows, TheGalleryHoldsPicturesWithIds) {
  auto pic = [](std::string id, std::string kind) {
    return zibapi::Attachment{.ID = std::move(id), .Kind = std::move(kind)};
  };
  zibapi::Event one = chatEv(1, "in");
  // Only p1 qualifies: the second has no id and the third is a file. The box follows the pictures
  // kept, not the attachments, so p1 gets the height of a lone picture, 480.
  one.Attachments = {pic("p1", "image"), pic("", "image"), pic("f1", "file")};
  zibapi::Event two = chatEv(2, "out");
  // An empty kind counts as a picture, so this event has two, each with height 236.
  two.Attachments = {pic("p2", ""), pic("p3", "image")};
  zibapi::Event card = chatEv(3, "out");
  // A card's picture stays out of the gallery, though it has an id and the right kind.
  card.Attachments = {pic("p4", "image")};
  std::vector<chatRow> rows = {
      {.kind = chatOwner, .event = std::make_shared<const zibapi::Event>(one)},
      {.kind = chatZib, .event = std::make_shared<const zibapi::Event>(two)},
      {.kind = chatCard, .event = std::make_shared<const zibapi::Event>(card)}};
  std::vector<std::string> got;
  for (const galleryPic& g : chatGallery(rows))
    got.push_back(fmt::format("{} {}x{}", g.attachment.ID, g.boxX, g.boxY));
  EXPECT_EQ(got, (std::vector<std::string>{"p1 0x480", "p2 0x236", "p3 0x236"}));
}

TEST(ChatRows, TheElapsedTimeTicksOnWholeSecondsThenMinutes) {
  using std::chrono::milliseconds;
  // The wait lasts until the shown text next changes. A start slightly in the future counts as 0;
  // 59,400 ms needs 600 more to reach the minute; 61,000 needs 59,000 to reach two; exactly on a
  // minute, a whole one is waited.
  EXPECT_EQ(elapsedTick(-20), milliseconds(1000));
  EXPECT_EQ(elapsedTick(59'400), milliseconds(600));
  EXPECT_EQ(elapsedTick(61'000), milliseconds(59'000));
  EXPECT_EQ(elapsedTick(120'000), milliseconds(60'000));
}

TEST(ChatRowTexts, TasksAndCards) {
  locales::ScopedLocale english("en");
  EXPECT_EQ(withTask("#12 Fix it", 12), "#12 Fix it");
  EXPECT_EQ(withTask("#12", 12), "#12");
  // "#123" begins with "#12" but is another number, so the match must end where the digits end.
  EXPECT_EQ(withTask("#123 Fix it", 12), "#12 #123 Fix it");
  EXPECT_EQ(withTask("Fix it", 12), "#12 Fix it");
  EXPECT_EQ(taskNumbers({3, 5}), "#3 #5");
  // The number is cut only when the line stands for a single task and text remains after it; with
  // tasks 3 and 5, or with "#3 " alone, the label stays whole.
  EXPECT_EQ(taskLineText(chatRow{.label = "#3 Fix it", .tasks = {3, 5}}), "#3 Fix it");
  EXPECT_EQ(taskLineText(chatRow{.label = "#3  Fix it", .tasks = {3}}), "Fix it");
  EXPECT_EQ(taskLineText(chatRow{.label = "#3 ", .tasks = {3}}), "#3 ");
  EXPECT_EQ(taskLineText(chatRow{.label = "#34 Fix", .tasks = {3}}), "#34 Fix");

  zibapi::Event dm = chatEv(1, "in");
  dm.Outlet = "discord-dm";
  EXPECT_EQ(chatTags(dm), std::vector<std::string>{"Discord DM"});
  dm.Outlet = "discord-home";
  EXPECT_EQ(chatTags(dm), std::vector<std::string>{"Home channel"});
  dm.Outlet = "app";
  EXPECT_TRUE(chatTags(dm).empty());

  EXPECT_EQ(cardKind(approvalEv(1, "a", std::nullopt)), "Approval for Kuvo");
  EXPECT_EQ(cardKind(approvalEv(1, "a", 12)), "Approval for #12");
  zibapi::Event plan = questionEv(1, "q", 0);
  // An approval or question names its task, or Kuvo without one; a question of kind "plan" changes
  // the first word.
  plan.Question->Kind = "plan";
  EXPECT_EQ(cardKind(plan), "Plan for Kuvo");
  EXPECT_EQ(cardKind(questionEv(1, "q", 0)), "Question for Kuvo");
}

TEST(ChatProgress, TextsMarksAndRelays) {
  locales::ScopedLocale english("en");
  // The same moment that progressText gets below as a time point, so elapsed times come out exact:
  // 75,000 ms reads as "1 minute elapsed".
  int64_t now = chatMs(kChatNoon);
  appstate::Progress working{.StartedAt = now - 75'000, .Phase = "working"};
  working.Step = zibapi::TaskStep{.Summary = "Reading"};
  appstate::Progress waiting{.StartedAt = now - 5'000, .Phase = "waiting"};
  waiting.Waiting = appstate::Waiting{.Summary = "Approve the deploy"};
  // Five lines are shown and the rest counted from the total, not from the names at hand: 12 - 5 =
  // 7 more, though First holds just two beyond the fifth.
  appstate::Relays seven{.First = {"a", "b", "c", "d", "e", "f", "g"}, .Total = 12};
  struct {
    const char* name;
    appstate::Progress progress;
    // Fields a case leaves out are expected empty or false, so settled phases are also checked for
    // not being busy, and an absent or unknown phase for showing nothing.
    progressParts want;
  } cases[] = {
      {"no phase, even with relays", {.Relays = {.First = {"a"}, .Total = 1}}, {}},
      {"unknown phase", {.Phase = "sleeping"}, {}},
      {"working without a start",
       {.Phase = "working"},
       {.text = "Still working", .mark = "spinner", .busy = true}},
      {"working with a step",
       working,
       {.text = "Still working (1 minute elapsed) · Latest: Reading",
        .mark = "spinner",
        .busy = true}},
      {"waiting with a summary",
       waiting,
       {.text = "Approve the deploy (5 seconds elapsed)", .mark = "waiting", .busy = true}},
      {"waiting without",
       {.Phase = "waiting"},
       {.text = "Waiting for your answer", .mark = "waiting", .busy = true}},
      {"done without an end",
       {.StartedAt = now, .Phase = "done"},
       {.text = "Done", .mark = "done"}},
      {"done over an hour",
       {.StartedAt = now - 3'725'000, .Phase = "done", .EndedAt = now},
       {.text = "Done, took 1 hour 2 minutes", .mark = "done"}},
      {"done in 95 s",
       {.StartedAt = now - 95'000, .Phase = "done", .EndedAt = now},
       {.text = "Done, took 1 minute 35 seconds", .mark = "done"}},
      {"paused and interrupted",
       {.Phase = "paused", .Interrupted = true},
       {.text = "Interrupted by a new message", .mark = "stopped"}},
      {"paused", {.Phase = "paused"}, {.text = "Paused, messages still queued", .mark = "paused"}},
      {"uncertain",
       {.Phase = "uncertain", .Relays = seven},
       {.text = "This turn didn’t finish normally",
        .mark = "failed",
        .lines = {"a", "b", "c", "d", "e", "…7 more relays"}}},
      {"all relays shown",
       {.Phase = "paused", .Relays = {.First = {"a", "b", "c"}, .Total = 3}},
       {.text = "Paused, messages still queued", .mark = "paused", .lines = {"a", "b", "c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progressParts got = progressText(c.progress, kChatNoon);
    EXPECT_EQ(got.text, c.want.text);
    EXPECT_EQ(got.mark, c.want.mark);
    EXPECT_EQ(got.lines, c.want.lines);
    EXPECT_EQ(got.busy, c.want.busy);
  }
}

TEST(ChatProgress, Durations) {
  locales::ScopedLocale english("en");
  struct {
    int64_t ms;
    // True adds the next smaller unit when it isn't zero: 90,500 ms is "1 minute 30 seconds", else
    // "1 minute". At most two units appear, so 3,725,000 ms loses its 5 seconds. Parts of a second
    // are cut off, and a negative time reads as 0.
    bool precise;
    std::string want;
  } cases[] = {
      {-5, false, "0 seconds"},      {999, true, "0 seconds"},
      {1'000, false, "1 second"},    {59'999, true, "59 seconds"},
      {60'000, true, "1 minute"},    {90'500, true, "1 minute 30 seconds"},
      {90'500, false, "1 minute"},   {3'599'000, true, "59 minutes 59 seconds"},
      {3'600'000, true, "1 hour"},   {3'725'000, true, "1 hour 2 minutes"},
      {7'259'000, false, "2 hours"},
  };
  for (const auto& c : cases) EXPECT_EQ(m1Duration(c.ms, c.precise), c.want) << c.ms;
}

}  // namespace
}  // namespace kuvo::mac
