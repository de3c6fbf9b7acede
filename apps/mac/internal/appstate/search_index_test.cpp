/*
 * Checks a search index over chat events, tasks, sessions and a task's timeline against a plain
 * substring scan of the same lists. A test changes its own lists or a ChatEvents, tells the index
 * of the change, and compares the positions found with those the scan finds in a world holding the
 * same lists. The lists must change first and the index be told second, and the world must then
 * take the chat's current list, since answers are positions in exactly that list. Other tests read
 * the index's counters instead, to bound how much work a query or an update does, and check which
 * list wins when updates come in late.
 */
#include "apps/mac/internal/appstate/search_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/search_words.h"
#include "apps/mac/internal/appstate/task_lineage.h"
#include "base/unicode_case.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// Words of several scripts and cases, with the white space, marks and bytes
// that make lowering and splitting differ from the plain ASCII case.
const std::vector<std::string> kWords = {
    "Fix",    "login",      "LOGIN-page", "deploy",   "修复登录页面", "登录",    "ログイン",
    "直す",   "검색",       "ΟΔΥΣΣΕΥΣ",   "σοφός",    "İstanbul",     "Straße",  "STRASSE",
    "café",   "cafe\u0301", "naïve",      "#12",      "12",           "🚀launch", "**bold**",
    "`code`", "a",          "e",          "\xff\xfe", "x\xc3",        "Ǆemal",   "ǅ",
    "ﬁle",    "K",
};
const std::vector<std::string> kSpaces = {" ", "  ", "\t", "\n", "\u00a0", "\u3000", "\u2028", ""};
// "\xc3" is the first byte of a two-byte character with nothing after it, the one query here that
// is not valid UTF-8. "nothing" is in none of the words above, so "fix nothing" finds nothing even
// where "fix" alone matches: each term has to be present.
const std::vector<std::string> kQueries = {
    "fix",      "log",     "login fix",   "ogin-p",   "登录",     "页面 修复", "ログ",   "검",
    "οδυσσευς", "ς",       "σ",           "i̇stan",    "istanbul", "straße",    "ss",     "strasse",
    "café",     "cafe",    "\u0301",      "#1",       "12 #12",   "🚀",         "launch", "*",
    "bold**",   "`",       "a e",         "ǆ",        "ﬁ",        "fi",        "k",      "\xc3",
    "x",        "nothing", "fix nothing", "e a 12 k", "ｆｉｘ"};

// A text of a few words and separators, the same for the same seed.
std::string textOf(std::mt19937& random) {
  std::string text;
  // Between 0 and 5 words, so empty texts are among those indexed.
  const int n = static_cast<int>(random() % 6);
  for (int i = 0; i < n; ++i) {
    // The word and its separator are drawn in two statements, which fixes the order of the draws;
    // the texts depend on it, as they are to repeat for a given seed.
    text += kWords[random() % kWords.size()];
    text += kSpaces[random() % kSpaces.size()];
  }
  return text;
}

// The plain scan the index must agree with: the text lowered, each term a
// substring of it.
bool holds(std::string_view text, const std::vector<std::string>& terms) {
  // Without this a query of no terms would pass the loop and match every text; the index is
  // expected to find nothing for it.
  if (terms.empty()) return false;
  // Only the text is lowered here. The terms are compared as they come, so they must be lowered
  // already; the callers of scan take them from SearchTerms.
  const std::string lower = base::LowerCase(text);
  for (const std::string& term : terms) {
    if (lower.find(term) == std::string::npos) return false;
  }
  return true;
}

// The lists a test has handed to the index, as scan reads them. A null tasks, sessions or task
// stands for a list not given and yields no matches, while events must never be null because scan
// dereferences it unchecked; hence its empty list at the start.
struct world {
  std::shared_ptr<const EventList> events = std::make_shared<const EventList>();
  std::shared_ptr<const std::vector<zibapi::Task>> tasks;
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions;
  std::shared_ptr<const zibapi::TaskDetail> task;
};

// Works out the expected answer from the lists alone. Each list is walked from the front, so
// positions come out ascending, and because the tests compare whole vectors the index has to
// return them in that order too. chatTotal and visited are left unset, as a scan has no say on
// them.
SearchMatches scan(const world& w, const std::vector<std::string>& terms) {
  SearchMatches out;
  // This looks at the whole event list, not just at the chat messages, and equal times count as in
  // order. One event stored at the end with time 5 behind others at 1000 and more turns it false.
  out.chatByTime = std::ranges::is_sorted(*w.events, {}, &zibapi::Event::CreatedAt);
  // Withdrawals are gathered in a pass of their own before any message is judged, because a
  // withdrawal can stand in front of the message it names, as when an older page with event 100
  // withdraws event 109.
  std::vector<int64_t> withdrawn;
  for (const zibapi::Event& e : *w.events) {
    if (e.Kind == "withdrawn" && e.EventID > 0) withdrawn.push_back(e.EventID);
  }
  for (size_t at = 0; at < w.events->size(); ++at) {
    const zibapi::Event& e = (*w.events)[at];
    if (!IsChatMessage(e) || std::ranges::find(withdrawn, e.ID) != withdrawn.end()) continue;
    if (holds(e.Text, terms)) out.chat.push_back(at);
  }
  for (size_t at = 0; w.tasks && at < w.tasks->size(); ++at) {
    const zibapi::Task& t = (*w.tasks)[at];
    // The number is part of the text searched, so "#3" finds task 3, and as a substring "#1" finds
    // task 12 as well. The spaces keep the end of one field from running into the start of the
    // next.
    if (holds("#" + std::to_string(t.ID) + " " + t.Title.str() + " " + t.Dir.str(), terms)) {
      out.titles.push_back(at);
    }
  }
  for (size_t at = 0; w.sessions && at < w.sessions->size(); ++at) {
    const zibapi::OwnerSession& s = (*w.sessions)[at];
    // A session without a title is found by its agent and the first four bytes of its id: agent
    // "claude" with id "a1b2c3d4" reads "claude #a1b2". Once it has a title, neither the agent nor
    // the id can be found any more.
    const std::string label = s.Title.empty() ? s.Agent + " #" + s.ID.substr(0, 4) : s.Title;
    if (holds(label + " " + s.Repo + " " + s.Summary, terms)) out.sessionsFound.push_back(at);
  }
  // Both the task and its timeline may be absent, and both are tested before the size is read.
  for (size_t at = 0; w.task && w.task->Timeline && at < w.task->Timeline->size(); ++at) {
    if (holds((*w.task->Timeline)[at].Text, terms)) out.timeline.push_back(at);
  }
  return out;
}

// Every query of the table answers as the scan does over the same lists,
// and the table finds something in every list the world has.
void expectAgrees(const SearchIndex& index, const world& w, const std::string& step) {
  size_t chat = 0, titles = 0, sessions = 0, timeline = 0;
  for (const std::string& query : kQueries) {
    const std::vector<std::string> terms = SearchTerms(query);
    std::optional<SearchMatches> found = index.Query(terms);
    // The index must answer exactly when every term is valid UTF-8. No answer means that the
    // caller has to scan, which differs from an answer with no matches.
    const bool valid = std::ranges::all_of(terms, [](const auto& t) { return base::ValidUTF8(t); });
    ASSERT_EQ(found.has_value(), valid) << step << ": " << query;
    if (!found) continue;
    const SearchMatches want = scan(w, terms);
    // This compares the pointers, not the contents: the answer must name the very list its
    // positions belong to. A test therefore has to refresh w.events from the chat after each
    // change before it comes here.
    EXPECT_EQ(found->events, w.events) << step;
    EXPECT_EQ(found->chatByTime, want.chatByTime) << step;
    EXPECT_EQ(found->chat, want.chat) << step << ": " << query;
    EXPECT_EQ(found->titles, want.titles) << step << ": " << query;
    EXPECT_EQ(found->sessionsFound, want.sessionsFound) << step << ": " << query;
    EXPECT_EQ(found->timeline, want.timeline) << step << ": " << query;
    chat += want.chat.size();
    titles += want.titles.size();
    sessions += want.sessionsFound.size();
    timeline += want.timeline.size();
  }
  // The sums are taken from the scan, so these lines make sure the agreement above was not merely
  // between empty answers: chat matches must exist, and each other list must be hit by some query
  // exactly when the world has it.
  EXPECT_GT(chat, 0u) << step;
  EXPECT_EQ(titles > 0, w.tasks != nullptr) << step;
  EXPECT_EQ(sessions > 0, w.sessions != nullptr) << step;
  EXPECT_EQ(timeline > 0, w.task != nullptr) << step;
}

// Makes an event with a random kind and text and at most one special trait. "out" is listed twice,
// so it is drawn twice as often as each other kind.
zibapi::Event eventOf(std::mt19937& random, int64_t id) {
  static const std::vector<std::string> kKinds = {"in", "out", "out", "session", "decision"};
  zibapi::Event e;
  e.ID = id;
  e.Kind = kKinds[random() % kKinds.size()];
  e.Text = textOf(random);
  // Time follows the id, so events made with ascending ids are in time order. An event replaced
  // later keeps that order by using the same rule, as 1500 for id 150.
  e.CreatedAt = id * 10;
  // Four of the eight draws add a trait and the other four leave the event plain, so that
  // IsChatMessage meets both sorts in one list.
  switch (random() % 8) {
    case 0:
      e.Handled = "command";
      break;
    case 1:
      e.Via = "schedule";
      break;
    case 2:
      e.Tasks = {static_cast<int64_t>(random() % 5)};
      break;
    case 3:
      e.Type = "question";
      e.Question = zibapi::Question{};
      break;
    default:
      break;
  }
  return e;
}

// As records arrive, change and go, every query answers as a scan would:
// with the numbers of documents gone kept, and with the index numbering its
// documents anew whenever those outnumber the ones held.
TEST(SearchIndex, AnswersAsAScanWhileRecordsArriveChangeAndGo) {
  // Holds the value of Numbered() for each pass of the loop: position 0 for the large limit,
  // position 1 for the limit of zero.
  std::vector<size_t> numbered;
  // A limit of 1048576 is far above the documents this test makes, so the numbers of those gone
  // are kept throughout. With zero the index numbers anew as soon as the gone outnumber the held.
  for (size_t deadMost : {size_t{1} << 20, size_t{0}}) {
    SCOPED_TRACE(deadMost == 0 ? "numbered anew" : "numbers kept");
    // The seed is the same in both passes, so they see the same records and their counts at the
    // end can be compared.
    std::mt19937 random(7);
    SearchIndex index(deadMost);
    world w;
    ChatEvents chat;

    std::vector<zibapi::Event> first;
    for (int64_t id = 100; id < 160; ++id) first.push_back(eventOf(random, id));
    chat.Replace(std::move(first));
    index.SetEvents(chat.List());
    w.events = chat.List();
    expectAgrees(index, w, "a first page");

    for (int64_t id = 160; id < 200; ++id) {
      // Merge comes first, so that the list passed on already holds the event, and the position it
      // returns tells the index which entry to look at.
      const size_t at = chat.Merge(id, eventOf(random, id));
      index.EventStored(chat.List(), at);
    }
    // An answer streamed in chunks replaces its event each time.
    std::string answer;
    for (int chunk = 0; chunk < 12; ++chunk) {
      answer += kWords[random() % kWords.size()] + " ";
      zibapi::Event e{.ID = 150, .Kind = "out", .Text = answer, .CreatedAt = 1500};
      index.EventStored(chat.List(), chat.Merge(150, e));
    }
    // Chunks cut anywhere: between words, inside a word (a final sigma
    // among them), inside a rune or a space of several bytes. Each answer
    // streams into an event already held, of whatever kind.
    int64_t into = 161;
    // The four chunk sizes stream into events 161, 162, 163 and 164. Greek letters take two bytes,
    // so with chunks of 1 byte the first text is half a letter and the second a whole one.
    for (size_t bytes : {1, 2, 5, 11}) {
      // By Unicode's rule a capital sigma lowers to ς at the end of a word and to σ inside it.
      // Text that ends after the fourth letter has a final sigma, and the next letter to arrive
      // changes how that one lowers, so appending can alter words already held.
      std::string whole = "ΟΔΥΣΣΕΥΣ";
      for (int word = 0; word < 6; ++word) {
        whole += kSpaces[random() % kSpaces.size()] + kWords[random() % kWords.size()];
      }
      // The loop has no condition of its own: the break comes after the check, so the complete
      // text is compared as well. Where end runs past the text, substr simply gives all of it.
      for (size_t end = bytes;; end += bytes) {
        zibapi::Event e{
            .ID = into, .Kind = "out", .Text = whole.substr(0, end), .CreatedAt = into * 10};
        index.EventStored(chat.List(), chat.Merge(into, e));
        w.events = chat.List();
        expectAgrees(index, w, std::to_string(bytes) + " bytes a chunk, " + std::to_string(end));
        if (end >= whole.size()) break;
      }
      ++into;
    }
    // Event 150 is the answer streamed above. From here its words must no longer be found,
    // although the event itself stays in the list.
    zibapi::Event gone{.ID = 200, .Kind = "withdrawn", .CreatedAt = 2000, .EventID = 150};
    index.EventStored(chat.List(), chat.Merge(200, gone));
    w.events = chat.List();
    expectAgrees(index, w, "pushed, streamed and withdrawn");

    std::vector<zibapi::Event> older;
    for (int64_t id = 40; id < 100; ++id) older.push_back(eventOf(random, id));
    chat.Prepend(std::move(older));
    // 60 is the number of events put in front, ids 40 to 99. Each position held before moves up by
    // that much, so event 100 goes from position 0 to 60.
    index.EventsPrepended(chat.List(), 60);
    // Event 70 is replaced without a time, which puts it behind its neighbours and makes
    // chatByTime false for the whole list. Storing it again at 700, its id times ten, makes the
    // list ordered once more.
    index.EventStored(chat.List(),
                      chat.Merge(70, zibapi::Event{.ID = 70, .Kind = "in", .Text = "登录 Fix"}));
    w.events = chat.List();
    expectAgrees(index, w, "older history in front");
    // An event out of time order, then put back in it.
    index.EventStored(
        chat.List(),
        chat.Merge(70, zibapi::Event{.ID = 70, .Kind = "in", .Text = "Fix", .CreatedAt = 700}));
    w.events = chat.List();
    expectAgrees(index, w, "back in time order");

    for (int round = 0; round < 3; ++round) {
      std::vector<zibapi::Task> tasks;
      for (int64_t id = 1; id <= 40; ++id) {
        if (random() % 5 == 0) continue;  // closed and gone
        // Of the ids 1 to 40 only 37 is a multiple of 37, and it becomes a second 5. If task 5 was
        // not skipped the list holds that id twice, and both positions have to be found by their
        // own words.
        tasks.push_back(
            {.ID = id % 37 == 0 ? 5 : id, .Title = textOf(random), .Dir = textOf(random)});
      }
      w.tasks = std::make_shared<const std::vector<zibapi::Task>>(std::move(tasks));
      index.SetTasks(w.tasks);
      std::vector<zibapi::OwnerSession> sessions;
      for (int i = 0; i < 12; ++i) {
        // The even sessions have ids with the byte \xff, which no valid UTF-8 contains, so broken
        // bytes reach the indexed text and not just the queries.
        sessions.push_back(
            {.ID = i % 2 ? "a1b2c3d4e5f6" + std::to_string(i) : "Ǆ\xffK" + std::to_string(i),
             .Agent = i % 3 ? "claude" : "Codex",
             .Repo = textOf(random),
             .Summary = textOf(random),
             .Title = i % 4 ? "" : textOf(random)});
      }
      w.sessions = std::make_shared<const std::vector<zibapi::OwnerSession>>(std::move(sessions));
      index.SetSessions(w.sessions);
      auto detail = std::make_shared<zibapi::TaskDetail>();
      // The first two rounds show task 9 and the third task 11, so a long timeline is carried over
      // once more, but under another task's id.
      detail->Task.ID = round < 2 ? 9 : 11;
      detail->Timeline.emplace();
      // Each round takes the last timeline, rewrites its last entry and adds 20 more, giving 20,
      // 40 and 60 entries. The index thus meets an unchanged beginning, one changed entry and a
      // new end in a single update.
      if (w.task) *detail->Timeline = *w.task->Timeline;
      if (!detail->Timeline->empty()) detail->Timeline->back().Text = textOf(random);
      for (int i = 0; i < 20; ++i)
        detail->Timeline->push_back({.Kind = "zib", .Text = textOf(random)});
      w.task = detail;
      index.SetTask(w.task);
      expectAgrees(index, w, "tasks, sessions and a timeline, round " + std::to_string(round));
    }
    // Taken while the lists are still held, before the calls below empty the index.
    numbered.push_back(index.Numbered());

    // Null is how a list is taken away. Once all four are gone no document may be left, with
    // either limit.
    index.SetEvents(nullptr);
    index.SetTasks(nullptr);
    index.SetSessions(nullptr);
    index.SetTask(nullptr);
    EXPECT_EQ(index.Documents(), 0u) << "nothing outlives the lists";
  }
  EXPECT_LT(numbered[1], numbered[0]) << "the numbers of documents gone are given back";
}

// One change after another, made to the lists and told to the index as the
// state model tells it: after each, every query (typed in mixed case, with
// several words and spaces around them) answers as a scan of the lists the
// change left, and so does the query of the chat's newest few. Records kept
// from one list to the next keep their words where they now stand, and the
// index numbers its documents anew whenever those gone outnumber the ones
// held.
TEST(SearchIndex, EachChangeAnswersAsAScanOfTheListsItLeaves) {
  // These are all valid UTF-8, so below the index must answer each one. "录页" lies across two words
  // in "修复登录页面", which shows that a match may start and end anywhere in a run of characters.
  const std::vector<std::string> typed = {
      "Fix", " fix  LOGIN ", "登录",     "页面 修复", "录页",     "CAFÉ",    "naïve",
      "🚀",   "🚀la",          "οδυσσευς", "ς",         "#3",       "e",       "a e",
      "ss",  "deploy",       "ﬁx",       "work",      "\t\u3000", "nothing", "fix nothing"};
  ChatEvents chat;
  SearchIndex index(0);
  world w;
  // These three are working copies that the steps edit in place. The index and the world get a
  // fresh constant copy through listTasks, listSessions and openTask, so a list handed over never
  // changes afterwards.
  std::vector<zibapi::Task> tasks;
  std::vector<zibapi::OwnerSession> sessions;
  zibapi::TaskDetail detail;

  auto message = [](int64_t id, const char* kind, const char* text) {
    return zibapi::Event{.ID = id, .Kind = kind, .Text = text, .CreatedAt = id * 10};
  };
  auto store = [&](const zibapi::Event& e) { index.EventStored(chat.List(), chat.Merge(e.ID, e)); };
  auto listTasks = [&] {
    w.tasks = std::make_shared<const std::vector<zibapi::Task>>(tasks);
    index.SetTasks(w.tasks);
  };
  auto listSessions = [&] {
    w.sessions = std::make_shared<const std::vector<zibapi::OwnerSession>>(sessions);
    index.SetSessions(w.sessions);
  };
  auto openTask = [&] {
    w.task = std::make_shared<const zibapi::TaskDetail>(detail);
    index.SetTask(w.task);
  };
  // Ten events with consecutive ids from the given one, so that page[n] has id from + n. Two calls
  // with overlapping ranges give the same id different texts, which the reconnect step uses.
  auto history = [&](int64_t from) {
    std::vector<zibapi::Event> page = {
        message(from, "in", "Fix the LOGIN page 🚀"),
        message(from + 1, "out", "修复登录页面的问题"),
        message(from + 2, "out", "Café naïve — Straße"),
        message(from + 3, "in", "/fix login"),
        message(from + 4, "in", "daily fix"),
        message(from + 5, "out", "Task #3 fixed the login"),
        message(from + 6, "out", "Which login fix?"),
        message(from + 7, "session", "a session to fix"),
        message(from + 8, "out", "ΟΔΥΣΣΕΥΣ σοφός"),
        message(from + 9, "in", "ｆｉｘ 🚀launch"),
    };
    // These four carry words of the queries just as the plain messages do, so a wrong decision on
    // whether one counts as a chat message shows up as a differing list of positions.
    page[3].Handled = "command";
    page[4].Via = "schedule";
    page[5].Tasks = {3};
    page[6].Type = "question";
    page[6].Question = zibapi::Question{};
    return page;
  };

  // One change under a name for the failure messages. The steps run in the order listed and each
  // builds on what the earlier ones left, so they cannot be reordered or dropped singly.
  struct step {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<step> steps = {
      {"a history page",
       [&] {
         chat.Replace(history(101));
         index.SetEvents(chat.List());
       }},
      {"tasks, sessions and the open task",
       [&] {
         // Task 3 has "fix" and "login" only in its directory, so the query of both words reaches
         // it through that field and task 1 through its title.
         tasks = {{.ID = 1, .Title = "Fix LOGIN", .Dir = "/src/app"},
                  {.ID = 2, .Title = "部署页面", .Dir = "/src/web"},
                  {.ID = 3, .Title = "Café menu", .Dir = "/src/fix-login"}};
         listTasks();
         sessions = {{.ID = "a1b2c3d4",
                      .Agent = "claude",
                      .Repo = "/src/app",
                      .Summary = "fixing the LOGIN flow"},
                     {.ID = "e5f6a7b8",
                      .Agent = "codex",
                      .Summary = "naïve work",
                      .Title = "Straße deploy"}};
         listSessions();
         detail.Task = tasks[0];
         detail.Timeline.emplace();
         detail.Timeline->push_back({.Kind = "owner", .At = 1, .Text = "Fix the login"});
         detail.Timeline->push_back({.Kind = "zib", .At = 2, .Text = "登录页面 修复了"});
         openTask();
       }},
      {"a task retitled in place",
       [&] {
         tasks[0].Title = "Deploy the page";
         listTasks();
       }},
      {"a task gone, the others in another order",
       [&] {
         // Leaves task 3 at position 0 and task 1 at position 1. The texts are unchanged, but both
         // answers must now give the new places.
         tasks.erase(tasks.begin() + 1);
         std::ranges::reverse(tasks);
         listTasks();
       }},
      {"a task listed twice",
       [&] {
         tasks.push_back({.ID = 3, .Title = "ΟΔΥΣΣΕΥΣ login", .Dir = "/src/web"});
         listTasks();
       }},
      {"the first of the two gone, the other retitled",
       [&] {
         // The list was 3, 1, 3 and becomes 1, 3, where the task left under id 3 is the one that
         // came second. The words of the first must go even though its id is still listed.
         tasks.erase(tasks.begin());
         tasks.back().Title = "🚀 deploy";
         listTasks();
       }},
      {"a session retitled, one gone, one come",
       [&] {
         // With a title the session's label no longer includes its agent and id. The new session
         // then takes position 1 from the one erased, so its words must not be mixed with the old
         // ones.
         sessions[0].Title = "LOGIN work";
         sessions.erase(sessions.begin() + 1);
         sessions.push_back({.ID = "c9d0e1f2", .Agent = "codex", .Summary = "修复登录"});
         listSessions();
       }},
      {"a message revised", [&] { store(message(101, "in", "Deploy only")); }},
      {"an answer streamed",
       [&] {
         // Event 111 is new with the first text and replaced by each later one, which only adds to
         // the end.
         for (const char* text : {"修复", "修复登录", "修复登录页面 🚀", "修复登录页面 🚀 Café",
                                  "修复登录页面 🚀 Café ΟΔΥΣΣΕΥΣ"}) {
           store(message(111, "out", text));
         }
       }},
      {"records that arrive twice",
       [&] {
         // Both events are already held with these very texts, so storing them again must leave
         // the answers as they were.
         store(message(111, "out", "修复登录页面 🚀 Café ΟΔΥΣΣΕΥΣ"));
         store(message(103, "out", "Café naïve — Straße"));
       }},
      {"a message taken as a command",
       [&] {
         // Text and time equal those of the event held and only Handled differs, so comparing
         // texts is not enough to tell that this event has changed.
         zibapi::Event e = message(110, "in", "ｆｉｘ 🚀launch");
         e.Handled = "command";
         store(e);
       }},
      {"a withdrawal, twice",
       [&] {
         const zibapi::Event gone{
             .ID = 112, .Kind = "withdrawn", .CreatedAt = 1120, .EventID = 102};
         store(gone);
         store(gone);
       }},
      {"older history in front",
       [&] {
         // The page has ids 91 to 100, and its last event is turned into a withdrawal of 109, a
         // message already held behind it. Adding history in front can thus take away a later
         // message.
         std::vector<zibapi::Event> older = history(91);
         older.back() = {.ID = 100, .Kind = "withdrawn", .CreatedAt = 1000, .EventID = 109};
         chat.Prepend(std::move(older));
         index.EventsPrepended(chat.List(), 10);
       }},
      {"a message out of time order",
       [&] { store({.ID = 113, .Kind = "out", .Text = "late login fix", .CreatedAt = 5}); }},
      {"reconnected: the history replaced",
       [&] {
         // Ids 105 to 114 replace the whole history. Ids 105 to 113 were held before with other
         // contents, 105 as "daily fix" and now as "Fix the LOGIN page 🚀", and the withdrawals of
         // the old list no longer apply.
         std::vector<zibapi::Event> page = history(105);
         page[2].Text = "Straße only";
         chat.Replace(std::move(page));
         index.SetEvents(chat.List());
       }},
      {"a message after the new history",
       [&] { store(message(120, "out", "the login fix works")); }},
      {"the open task's timeline grew",
       [&] {
         detail.Timeline->push_back({.Kind = "report", .At = 3, .Text = "Fixed: café 🚀"});
         openTask();
       }},
      {"an entry revised in the middle",
       [&] {
         (*detail.Timeline)[0].Text = "nothing here";
         openTask();
       }},
      {"another task opened",
       [&] {
         // The id changes and the first entry goes, so each remaining entry moves down by one. An
         // entry may not be taken for the one that stood at its position before.
         detail.Task = tasks.back();
         detail.Timeline->erase(detail.Timeline->begin());
         openTask();
       }},
      {"the task closed",
       [&] {
         w.task = nullptr;
         index.SetTask(nullptr);
       }},
      {"the stream reset",
       [&] {
         // scan dereferences w.events, so the chat has to hand out a list and not null even after
         // this. The tasks and sessions are still there and give the queries something to find.
         chat.Replace(nullptr);
         index.SetEvents(chat.List());
       }},
  };

  for (const step& s : steps) {
    s.apply();
    // The steps do not touch w.events themselves, so it is refreshed here, after the step and
    // before any scan.
    w.events = chat.List();
    size_t found = 0;
    for (const std::string& query : typed) {
      const std::vector<std::string> terms = SearchTerms(query);
      const SearchMatches want = scan(w, terms);
      found +=
          want.chat.size() + want.titles.size() + want.sessionsFound.size() + want.timeline.size();
      std::optional<SearchMatches> all = index.Query(terms);
      ASSERT_TRUE(all.has_value()) << s.name << ": " << query;
      EXPECT_EQ(all->chatByTime, want.chatByTime) << s.name;
      EXPECT_EQ(all->chat, want.chat) << s.name << ": " << query;
      EXPECT_EQ(all->titles, want.titles) << s.name << ": " << query;
      EXPECT_EQ(all->sessionsFound, want.sessionsFound) << s.name << ": " << query;
      EXPECT_EQ(all->timeline, want.timeline) << s.name << ": " << query;
      for (const SearchNeeds& needs : {SearchNeeds{.chatNewest = 2, .chatTotal = true},
                                       SearchNeeds{.chatNewest = 1, .chatTotal = false}}) {
        std::optional<SearchMatches> few = index.Query(terms, needs);
        ASSERT_TRUE(few.has_value()) << s.name << ": " << query;
        std::vector<size_t> newest = want.chat;
        // The newest are the last positions only when the list is in time order; otherwise every
        // match is expected whatever was asked for. With matches 3, 5, 8 and the newest two
        // wanted, 5 and 8 remain.
        if (want.chatByTime && newest.size() > needs.chatNewest) {
          newest.erase(newest.begin(),
                       newest.end() - static_cast<std::ptrdiff_t>(needs.chatNewest));
        }
        EXPECT_EQ(few->chat, newest) << s.name << ": " << query << ", newest " << needs.chatNewest;
        // The total is checked only where it was asked for.
        if (needs.chatTotal) {
          EXPECT_EQ(few->chatTotal, want.chat.size()) << s.name << ": " << query;
        }
      }
    }
    EXPECT_GT(found, 0u) << s.name << ": the queries find what it left";
  }
}

TEST(SearchIndex, TheWorkOfAQueryFollowsItsMatchesNotTheHistory) {
  struct row {
    int history;
    int matches;
  };
  for (const row& r : {row{1000, 5}, row{10000, 5}, row{10000, 50}}) {
    std::vector<zibapi::Event> events;
    for (int i = 0; i < r.history; ++i) {
      // Spaces the matches evenly: 1000 events with 5 matches put one at every 200th position, 0,
      // 200, 400, 600 and 800. The first and second rows differ only in history, the second and
      // third only in matches.
      const bool hit = i % (r.history / r.matches) == 0;
      events.push_back({.ID = i + 1,
                        .Kind = "out",
                        .Text = hit ? "the needle and the thread" : "the thread and the cloth"});
    }
    SearchIndex index;
    index.SetEvents(std::make_shared<const EventList>(std::move(events)));
    // "thread" is in each event and "needl" is the beginning of a word in a few. Starting from the
    // common term would visit the whole history, so the count below depends on the rarer one
    // leading.
    std::optional<SearchMatches> found = index.Query({"thread", "needl"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->chat.size(), static_cast<size_t>(r.matches));
    EXPECT_EQ(found->visited, static_cast<size_t>(r.matches))
        << "the rarer term's documents only, at " << r.history;
  }
}

// A report streaming into a long timeline: each read makes every entry
// anew, and the lineage the state model took of it tells the index which
// entries it kept, so that a chunk compares the entry that grew, not the
// thousands before it, and the words stay those of the timeline.
TEST(SearchIndex, AReportStreamingIntoALongTimelineComparesOnlyTheEntryThatGrew) {
  // The numbered entries take positions 0 to 4999 and the report comes after them, at position
  // 5000, which is why kEntries itself is the position expected below.
  constexpr int kEntries = 5000;
  auto detail = std::make_shared<zibapi::TaskDetail>();
  detail->Task.ID = 7;
  detail->Timeline.emplace();
  for (int i = 0; i < kEntries; ++i) {
    detail->Timeline->push_back({.Kind = "zib", .Text = "step " + std::to_string(i) + " done"});
  }
  detail->Timeline->push_back({.Kind = "report", .Text = "the answer"});
  SearchIndex index;
  std::shared_ptr<const zibapi::TaskDetail> held = detail;
  index.SetTask(held);
  std::shared_ptr<const TaskLineage> lineage;
  std::string report = "the answer";
  for (int chunk = 1; chunk <= 20; ++chunk) {
    report += " chunk" + std::to_string(chunk);
    auto next = std::make_shared<zibapi::TaskDetail>(*held);
    next->Timeline->back().Text = report;
    // The lineage must be taken while held still points to the detail before this chunk. The old
    // lineage stays alive through the call, as it is only replaced once the new one has been made.
    lineage = TaskLineage::After(held, lineage.get(), *next);
    held = next;
    const uint64_t compared = index.EntriesCompared();
    index.SetTask(held, index.Ticket(), lineage.get());
    // The counter runs on over the index's life, so the difference is what this one update cost:
    // one comparison at most, not 5001.
    EXPECT_LE(index.EntriesCompared() - compared, 1u) << "chunk " << chunk;
    std::optional<SearchMatches> found = index.Query({"chunk" + std::to_string(chunk)});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->timeline, std::vector<size_t>{kEntries}) << "chunk " << chunk;
  }
  // An entry no chunk touched must still answer after twenty updates. No other number below 5000
  // contains 4321, so one position is expected.
  std::optional<SearchMatches> early = index.Query({"4321"});
  ASSERT_TRUE(early);
  EXPECT_EQ(early->timeline, std::vector<size_t>{4321});
  // A detail of which the lineage knows nothing is compared text by text.
  auto other = std::make_shared<zibapi::TaskDetail>(*held);
  other->Timeline->front().Text = "step zero redone";
  const uint64_t compared = index.EntriesCompared();
  index.SetTask(other, index.Ticket(), nullptr);
  EXPECT_EQ(index.EntriesCompared() - compared, 1u);
  std::optional<SearchMatches> redone = index.Query({"redone"});
  ASSERT_TRUE(redone);
  EXPECT_EQ(redone->timeline, std::vector<size_t>{0});
}

// A report streaming into one task of thousands: the engine sends its whole
// list for each chunk, and the numbers the state model gives the records'
// revisions tell the index which record moved, so that a chunk reads that
// record, not the list, while the words and the records found stay those of
// the list given. A title changed, or a list numbered apart, is read whole.
TEST(SearchIndex, AListNumberedAfterTheOneHeldIsReadOnlyWhereItDiffers) {
  constexpr int kTasks = 5000;
  std::vector<zibapi::Task> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.push_back({.ID = i + 1, .Title = "task " + std::to_string(i + 1) + " fixes things"});
  }
  // With no earlier numbers this starts a numbering of its own. Later lists take theirs from the
  // numbers before them, which is what lets the index relate the two lists.
  auto list = std::make_shared<const std::vector<zibapi::Task>>(tasks);
  std::shared_ptr<const TaskRevisionList> numbers = RevisionsOf(list, nullptr);
  SearchIndex index;
  index.SetTasks(list, index.Ticket(), numbers);
  // Applies a change, publishes a copy of the list numbered after the last one, and returns how
  // many records the index read for it. Calls have to follow one another without a list in
  // between, because numbers must always describe the list the index holds.
  auto next = [&](const std::function<void(std::vector<zibapi::Task>&)>& change) {
    change(tasks);
    list = std::make_shared<const std::vector<zibapi::Task>>(tasks);
    numbers = RevisionsOf(list, numbers.get());
    const uint64_t read = index.TasksRead();
    index.SetTasks(list, index.Ticket(), numbers);
    return index.TasksRead() - read;
  };
  for (int chunk = 1; chunk <= 20; ++chunk) {
    // Position 2500 is the task with id 2501. scan searches a task's number, title and directory
    // but not its report, so no searchable word changes, and the single record read is the one
    // that moved.
    EXPECT_EQ(next([&](auto& t) { t[2500].LatestReport = t[2500].LatestReport.str() + " more"; }),
              1u)
        << "chunk " << chunk;
  }
  ASSERT_NE(index.TaskByID(2501), nullptr);
  EXPECT_EQ(index.TaskByID(2501)->LatestReport, tasks[2500].LatestReport)
      << "the records of the list given";
  std::optional<SearchMatches> found = index.Query({"4321"});
  ASSERT_TRUE(found);
  // Ids start at 1 and positions at 0, so task 4321 is at position 4320.
  EXPECT_EQ(found->titles, std::vector<size_t>{4320});

  // The one record that moved is read first, and as its title differs the whole list is read after
  // it: 1 + 5000.
  EXPECT_EQ(next([](auto& t) { t[99].Title = "renamed"; }), 1u + kTasks);
  found = index.Query({"renamed"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->titles, std::vector<size_t>{99});
  found = index.Query({"fixes"});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->titles.size(), static_cast<size_t>(kTasks - 1)) << "its old words went";

  const uint64_t read = index.TasksRead();
  // The list is the one already held, but its numbers do not descend from the held ones and so say
  // nothing about what is the same. All 5000 records are read, without the extra one of the case
  // above.
  index.SetTasks(list, index.Ticket(), RevisionsOf(list, nullptr));
  EXPECT_EQ(index.TasksRead() - read, static_cast<uint64_t>(kTasks)) << "numbered apart";
}

// Lists indexed after the state's lock was let go may come in late: the
// one stored last is the one held, whatever order they are indexed in.
TEST(SearchIndex, AListIndexedLateNeverReplacesOneStoredAfterIt) {
  auto tasksOf = [](std::string title) {
    return std::make_shared<const std::vector<zibapi::Task>>(
        std::vector<zibapi::Task>{{.ID = 1, .Title = std::move(title)}});
  };
  auto detailOf = [](std::string text) {
    auto detail = std::make_shared<zibapi::TaskDetail>();
    detail->Task.ID = 4;
    detail->Timeline.emplace();
    detail->Timeline->push_back({.Kind = "zib", .Text = std::move(text)});
    return std::shared_ptr<const zibapi::TaskDetail>(detail);
  };
  struct row {
    const char* name;
    std::vector<int> order;  // the lists by the order they were stored, as indexed
    const char* held;        // the word that answers
  };
  // In an order, 0 and 1 are the lists stored first and second, each with its ticket, and 2 is the
  // call without one. The last row gives the later list its turn after the ticketless call, yet
  // its ticket was taken before that call, so it must be ignored.
  const std::vector<row> rows = {
      {"in order", {0, 1}, "later"},
      {"the earlier one late", {1, 0}, "later"},
      {"one without a ticket after both", {1, 0, 2}, "cleared"},
      {"one without a ticket, taken after both, between", {0, 2, 1}, "cleared"},
  };
  for (const row& r : rows) {
    SearchIndex index;
    // Both tickets are taken before anything is indexed: they record the order in which the lists
    // were stored, and the loop below is then free to hand them over in another.
    const uint64_t first = index.Ticket();
    const uint64_t second = index.Ticket();
    for (int which : r.order) {
      switch (which) {
        case 0:
          index.SetTasks(tasksOf("earlier"), first);
          index.SetTask(detailOf("earlier"), first);
          break;
        case 1:
          index.SetTasks(tasksOf("later"), second);
          index.SetTask(detailOf("later"), second);
          break;
        default:
          index.SetTasks(tasksOf("cleared"));
          index.SetTask(detailOf("cleared"));
          break;
      }
    }
    // Asking for all three words also shows that a list that was replaced or turned down has left
    // no words behind.
    for (const char* word : {"earlier", "later", "cleared"}) {
      std::optional<SearchMatches> found = index.Query({word});
      ASSERT_TRUE(found);
      // Going through string_view compares the characters; two plain pointers would be compared by
      // address.
      const size_t want = std::string_view(word) == r.held ? 1 : 0;
      EXPECT_EQ(found->titles.size(), want) << r.name << ": " << word;
      EXPECT_EQ(found->timeline.size(), want) << r.name << ": " << word;
    }
  }
}

// The query that needs only the chat's newest matches answers as the one
// that lists every match: the same last positions, the same total, the same
// other lists; every one when the events are not in time order. Over worlds
// whose ids are in order or not, with withdrawals, streamed answers and
// older pages in front, and queries of one term and several, prefixes, CJK,
// none and no match.
TEST(SearchIndex, TheChatsNewestAreTheLastOfEveryMatch) {
  struct row {
    const char* name;
    bool idsInOrder;
    bool timesInOrder;
  };
  std::vector<std::vector<std::string>> queries;
  for (const std::string& query : kQueries) {
    // A term of broken bytes is for a scan (above).
    if (base::ValidUTF8(query)) queries.push_back(SearchTerms(query));
  }
  // A query of no terms, one that repeats a term, and one of seven terms, which few texts can
  // satisfy together.
  queries.push_back({});
  queries.push_back({"fix", "fix"});
  queries.push_back({"e", "a", "12", "k", "log", "fix", "登"});
  for (const row& r :
       {row{"ids and times in order", true, true}, row{"ids out of order", false, true},
        row{"times out of order", true, false}}) {
    std::mt19937 random(5);
    ChatEvents chat;
    SearchIndex index;
    std::vector<zibapi::Event> first;
    for (int64_t n = 100; n < 400; ++n) {
      // The disordered ids are all distinct, as the three remainders give separate ranges. 100
      // becomes 900 + 400 = 1300, 101 becomes 899 + 800 = 1699 and 102 becomes 898 + 0 = 898.
      const int64_t id = r.idsInOrder ? n : 1000 - n + (n % 3) * 400;
      zibapi::Event e = eventOf(random, id);
      // eventOf sets the time from the id, so it is overwritten here to let ids and times be in or
      // out of order independently. The disordered times just cycle through 0 to 600.
      e.CreatedAt = r.timesInOrder ? n * 10 : (n % 7) * 100;
      first.push_back(std::move(e));
    }
    chat.Replace(std::move(first));
    index.SetEvents(chat.List());
    // Withdrawals of messages among the newest and the oldest, pushed and
    // streamed messages, and an older page in front.
    int64_t next = 2000;
    // 399, 398 and 101 are held where ids are in order, and 601 where they are not, since 1000 -
    // 399 + 0 is 601, the last event of that page. A withdrawal whose id is not held must hide
    // nothing.
    for (int64_t gone : {int64_t{399}, int64_t{398}, int64_t{101}, int64_t{601}, int64_t{890}}) {
      zibapi::Event w{.ID = next, .Kind = "withdrawn", .CreatedAt = next * 10, .EventID = gone};
      index.EventStored(chat.List(), chat.Merge(next++, w));
    }
    std::string answer;
    for (int chunk = 0; chunk < 6; ++chunk) {
      answer += kWords[random() % kWords.size()] + " ";
      zibapi::Event e{.ID = next, .Kind = "out", .Text = answer, .CreatedAt = next * 10};
      index.EventStored(chat.List(), chat.Merge(next, e));
    }
    std::vector<zibapi::Event> older;
    for (int64_t id = 40; id < 100; ++id) older.push_back(eventOf(random, id));
    chat.Prepend(std::move(older));
    index.EventsPrepended(chat.List(), 60);

    size_t compared = 0;
    for (const std::vector<std::string>& terms : queries) {
      std::optional<SearchMatches> all = index.Query(terms);
      ASSERT_TRUE(all.has_value());
      EXPECT_EQ(all->chatTotal, all->chat.size()) << r.name;
      EXPECT_EQ(all->chatByTime, r.timesInOrder) << r.name;
      // Zero asks for no message at all, and 1000 is more than the 366 events of each world, so
      // that the whole list of matches has to come back.
      for (size_t newest : {size_t{0}, size_t{1}, size_t{5}, size_t{60}, size_t{1000}}) {
        for (bool total : {true, false}) {
          const std::string step = std::string(r.name) + ", " + std::to_string(terms.size()) +
                                   " terms, newest " + std::to_string(newest) +
                                   (total ? ", counted" : "");
          std::optional<SearchMatches> few =
              index.Query(terms, {.chatNewest = newest, .chatTotal = total});
          ASSERT_TRUE(few.has_value()) << step;
          std::vector<size_t> want = all->chat;
          if (all->chatByTime && newest < want.size()) {
            want.erase(want.begin(), want.end() - static_cast<std::ptrdiff_t>(newest));
          }
          EXPECT_EQ(few->chat, want) << step;
          // The total is certain if it was asked for, if the times are out of order so that every
          // match is listed, or if there are fewer matches than wanted. With 5 matches and the
          // newest 5 wanted the reading may stop without knowing whether more exist, so a total
          // may be missing but may not be wrong.
          if (total || !all->chatByTime || all->chat.size() < newest) {
            EXPECT_EQ(few->chatTotal, all->chat.size()) << step;
          } else if (few->chatTotal) {
            EXPECT_EQ(*few->chatTotal, all->chat.size()) << step;
          }
          EXPECT_EQ(few->chatByTime, all->chatByTime) << step;
          EXPECT_EQ(few->titles, all->titles) << step;
          EXPECT_EQ(few->sessionsFound, all->sessionsFound) << step;
          EXPECT_EQ(few->timeline, all->timeline) << step;
          compared += want.size();
        }
      }
    }
    // Shows that the comparisons above covered real matches and not mostly empty lists.
    EXPECT_GT(compared, 1000u) << r.name << ": the queries find messages";
  }
}

// Two terms each in half the messages and together only in the oldest
// three: reading the newest from the lists' ends finds none for long, so
// the reading stops and Find answers as it would have.
TEST(SearchIndex, TheNewestRuledOutByAnotherTermAreFoundAsBefore) {
  std::vector<zibapi::Event> events;
  for (int i = 0; i < 20000; ++i) {
    // Events 0 to 2 have both words, 3 to 9999 only "beta" and 10000 to 19999 only "alpha". Going
    // back from the newest, the first event with both is number 2, after 19997 others.
    const char* words = i < 3 ? "alpha beta" : i < 10000 ? "beta" : "alpha";
    events.push_back(
        {.ID = i + 1, .Kind = "out", .Text = std::string("the usual ") + words, .CreatedAt = i});
  }
  SearchIndex index;
  index.SetEvents(std::make_shared<const EventList>(std::move(events)));
  // The first two queries match just the three oldest, fewer than the 60 wanted, the second
  // through beginnings of words. The third matches all 20000, as "usual" has an "a", and must give
  // the last 60, positions 19940 to 19999.
  for (const std::vector<std::string>& terms :
       {std::vector<std::string>{"alpha", "beta"}, std::vector<std::string>{"bet", "usual", "alp"},
        std::vector<std::string>{"the", "a"}}) {
    std::optional<SearchMatches> all = index.Query(terms);
    std::optional<SearchMatches> few = index.Query(terms, {.chatNewest = 60, .chatTotal = true});
    ASSERT_TRUE(all && few);
    std::vector<size_t> want = all->chat;
    if (want.size() > 60) want.erase(want.begin(), want.end() - 60);
    EXPECT_EQ(few->chat, want) << terms.front();
    EXPECT_EQ(few->chatTotal, all->chat.size()) << terms.front();
  }
}

// The first key of a query, a letter in a dozen words of every message:
// the messages listed and examined follow the 60 shown, and the total is
// still counted, whatever the history's length.
TEST(SearchIndex, ABroadFirstTermListsWhatIsShownNotTheHistory) {
  // Zero means not yet set; the history of 5000 fills it and the one of 50000 is held to the same
  // number.
  size_t visitedAtFirst = 0;
  for (int history : {5000, 50000}) {
    std::vector<zibapi::Event> events;
    for (int i = 0; i < history; ++i) {
      events.push_back({.ID = i + 1,
                        .Kind = i % 2 ? "out" : "in",
                        .Text = "Message " + std::to_string(i) +
                                ": checked the build, the tests ran green and the notes are in "
                                "the usual place. Ünïcode façade naïve café.",
                        .CreatedAt = int64_t{i} * 1000});
    }
    // Withdraws the message whose id equals history, the last one, at position history - 1. With
    // 5000 messages the newest shown is therefore at 4998 and the total is 4999. Its time comes
    // after all others, so the list stays in time order.
    events.push_back({.ID = history + 1,
                      .Kind = "withdrawn",
                      .CreatedAt = int64_t{history} * 1000,
                      .EventID = history});
    SearchIndex index;
    index.SetEvents(std::make_shared<const EventList>(std::move(events)));
    std::optional<SearchMatches> found = index.Query({"e"}, {.chatNewest = 60, .chatTotal = true});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->chat.size(), 60u) << history;
    EXPECT_EQ(found->chat.back(), static_cast<size_t>(history - 2)) << "the newest not withdrawn";
    EXPECT_EQ(found->chatTotal, static_cast<size_t>(history - 1)) << "every message but one";
    // The 60 shown and the one withdrawn among the newest.
    EXPECT_EQ(found->visited, 61u) << history;
    if (visitedAtFirst == 0) visitedAtFirst = found->visited;
    EXPECT_EQ(found->visited, visitedAtFirst) << "the same work at " << history;

    // The same query without a limit is the contrast: it has to go through the whole history, so
    // the low count above is due to asking for the newest 60.
    std::optional<SearchMatches> every = index.Query({"e"});
    ASSERT_TRUE(every);
    EXPECT_EQ(every->chat.size(), static_cast<size_t>(history - 1));
    EXPECT_GE(every->visited, static_cast<size_t>(history)) << "the whole path lists them all";
  }
}

TEST(SearchIndex, ATermOfBrokenBytesAsksForAScan) {
  SearchIndex index;
  // These two bytes begin a three-byte character and lack the third. One such term is enough to
  // get no answer, although "ok" beside it is valid.
  EXPECT_FALSE(index.Query({"ok", "\xe2\x80"}).has_value());
  // An empty query does get an answer, one without matches, even from an index that was never
  // given a list.
  ASSERT_TRUE(index.Query({}).has_value());
  EXPECT_TRUE(index.Query({})->chat.empty());
}

}  // namespace
}  // namespace kuvo::appstate
