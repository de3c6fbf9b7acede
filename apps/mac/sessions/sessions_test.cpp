// The Sessions group's words and order: chips, labels, the sort and the
// earlier fold, and what the session page makes of a watched terminal.

#include "apps/mac/sessions/sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/sessions/session_page.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

zibapi::OwnerSession listed(std::string id, std::string repo, std::string state, int64_t since,
                            std::string agent = "claude", std::string host = "studio") {
  zibapi::OwnerSession s;
  s.ID = std::move(id);
  s.Repo = std::move(repo);
  s.State = std::move(state);
  s.Since = since;
  s.Agent = std::move(agent);
  s.Host = std::move(host);
  return s;
}

std::vector<std::string> idsOf(const sessionRefs& refs) {
  std::vector<std::string> out;
  for (const zibapi::OwnerSession* s : refs) out.push_back(s->ID);
  return out;
}

TEST(SessionWords, ChipByStateAndTool) {
  locales::ScopedLocale english{"en"};
  struct {
    const char* state;
    const char* tool;
    bool seen;
    const char* chip;
  } cases[] = {
      {"waiting", "", false, "Waiting"},
      {"waiting", "Bash", false, "Approve command"},
      {"waiting", "Write", false, "Approve edit"},
      {"waiting", "NotebookEdit", false, "Approve edit"},
      {"waiting", "ExitPlanMode", false, "Confirm plan"},
      {"waiting", "AskUserQuestion", false, "Answer question"},
      {"waiting", "WebFetch", false, "Approve WebFetch"},
      {"working", "Bash", false, "Working"},
      {"done", "", true, "Done"},
      {"done", "", false, "Done · New"},
      {"stalled", "", false, "Done · New"},  // any other state reads as done
  };
  for (const auto& c : cases) {
    zibapi::OwnerSession s = listed("a", "kuvo", c.state, 1);
    s.Tool = c.tool;
    s.Seen = c.seen;
    EXPECT_EQ(sessionChip(s), c.chip) << c.state << " " << c.tool;
  }
  EXPECT_EQ(sessionState("stalled"), "stalled");
  EXPECT_EQ(sessionTitle(listed("ab", "kuvo", "done", 1, "codex")), "Codex #ab");
}

TEST(SessionWords, LabelsTellSessionsOfOneRepositoryAndAgentApart) {
  const std::vector<zibapi::OwnerSession> sessions = {
      listed("a1b2c3d4", "kuvo", "working", 1),          listed("e5f6a7b8", "kuvo", "done", 1),
      listed("c0ffee00", "kuvo", "done", 1, "codex"),    listed("ab", "site", "done", 1),
      listed("abcd9999", "site", "waiting", 1, "codex"),
  };
  sessionLabelSet set = sessionLabels(sessions);
  EXPECT_EQ(set.of("a1b2c3d4"), "kuvo #a1b2");
  EXPECT_EQ(set.of("e5f6a7b8"), "kuvo #e5f6");
  EXPECT_EQ(set.of("c0ffee00"), "kuvo") << "another agent in the same repository";
  EXPECT_EQ(set.of("ab"), "site");
  EXPECT_FALSE(set.hosts);
  // An empty host is a host of its own.
  std::vector<zibapi::OwnerSession> two = sessions;
  two[1].Host = "";
  EXPECT_TRUE(sessionLabels(two).hosts);
}

TEST(SessionWords, PromptStateOfTheWatchedTerminal) {
  appstate::TerminalView term;
  term.ID = "s1";
  term.Lines = {" Do you want to proceed?", " ❯ 1. Yes", "   2. No", " Esc to cancel"};
  zibapi::OwnerSession s = listed("s1", "kuvo", "waiting", 7);
  s.Tool = "Bash";
  std::map<std::string, sessionNote> notes;
  EXPECT_TRUE(sessionPromptOf(term, s, notes).buttons);
  struct {
    const char* what;
    std::function<void(appstate::TerminalView&, zibapi::OwnerSession&,
                       std::map<std::string, sessionNote>&)>
        change;
    bool readable;
    bool prompt;
  } cases[] = {
      {"codex", [](auto&, auto& s, auto&) { s.Agent = "codex"; }, true, true},
      {"question", [](auto&, auto& s, auto&) { s.Tool = "AskUserQuestion"; }, true, true},
      {"plan", [](auto&, auto& s, auto&) { s.Tool = "ExitPlanMode"; }, true, true},
      {"working", [](auto&, auto& s, auto&) { s.State = "working"; }, true, true},
      {"note", [](auto&, auto&, auto& n) { n["s1"] = {.since = 7, .text = "x"}; }, true, true},
      {"unread", [](auto& t, auto&, auto&) { t.Lines.clear(); }, false, false},
      {"failed", [](auto& t, auto&, auto&) { t.Unavailable = true; }, false, false},
      {"other", [](auto& t, auto&, auto&) { t.ID = "s2"; }, false, false},
  };
  for (const auto& c : cases) {
    appstate::TerminalView t = term;
    zibapi::OwnerSession changed = s;
    std::map<std::string, sessionNote> n;
    c.change(t, changed, n);
    sessionPromptState got = sessionPromptOf(t, changed, n);
    EXPECT_FALSE(got.buttons) << c.what;
    EXPECT_EQ(got.readable, c.readable) << c.what;
    EXPECT_EQ(got.prompt.has_value(), c.prompt) << c.what;
  }
  // A note of an earlier episode no longer counts.
  notes["s1"] = {.since = 6, .text = "x"};
  EXPECT_TRUE(sessionPromptOf(term, s, notes).buttons);
}

using SessionOrder = testing::appFixture;

TEST_F(SessionOrder, RepositoryWithoutCaseThenStateThenNewestThenID) {
  make();
  const std::vector<zibapi::OwnerSession> sessions = {
      listed("d", "kuvo", "done", 50),   listed("w", "Kuvo", "working", 10),
      listed("q", "kuvo", "waiting", 5), listed("x", "kuvo", "odd", 1),
      listed("n", "kuvo", "done", 90),   listed("m", "kuvo", "done", 90),
      listed("a", "api", "done", 1),
  };
  EXPECT_EQ(idsOf(sortSessions(sessions)),
            (std::vector<std::string>{"a", "q", "x", "w", "m", "n", "d"}));

  // Done and seen fold away unless opened in this run or selected.
  std::vector<zibapi::OwnerSession> seen = sessions;
  for (zibapi::OwnerSession& s : seen) s.Seen = true;
  app->openedHere["n"] = 90;
  app->sel = "session:d";
  auto [current, earlier] = app->splitSessions(seen);
  EXPECT_EQ(idsOf(current), (std::vector<std::string>{"q", "x", "w", "n", "d"}));
  EXPECT_EQ(idsOf(earlier), (std::vector<std::string>{"a", "m"}));
}

// The arrow keys reach the sessions right after the needs-you rows: the
// waiting ones there, the others in the group's order, the earlier ones only
// while unfolded, none while the group is folded.
TEST_F(SessionOrder, TheKeyboardOrderTakesTheSessionsAfterNeedsYou) {
  make();
  appstate::Snapshot snap;
  zibapi::OwnerSession seen = listed("old", "kuvo", "done", 1);
  seen.Seen = true;
  snap.OwnerSessions = std::make_shared<std::vector<zibapi::OwnerSession>>(
      std::vector{listed("w", "kuvo", "working", 5), listed("q", "kuvo", "waiting", 9), seen,
                  listed("a", "api", "done", 2)});
  EXPECT_EQ(app->navOrder(snap), (std::vector<std::string>{"new", "highlights", "waiting-session:q",
                                                           "session:a", "session:w"}));
  app->earlierOpen = true;
  EXPECT_EQ(app->navOrder(snap).back(), "session:old");
  app->sessionsClosed = true;
  EXPECT_EQ(app->navOrder(snap).back(), "waiting-session:q");
}

// A new list derives the group from the one before: whatever changed, the
// order, the fold and the labels are those a fresh derivation makes, and the
// work follows the sessions that changed, not the length of the list.
class SessionChanges : public testing::appFixture {
 protected:
  using list = std::vector<zibapi::OwnerSession>;

  // Five repositories (two differing only in case), two agents, two hosts,
  // every state, some finished and seen.
  static list many(int count) {
    const char* states[] = {"working", "done", "waiting", "done"};
    list out;
    for (int i = 0; i < count; i++) {
      zibapi::OwnerSession s =
          listed(std::to_string(100'000 + i),
                 (i % 7 == 0 ? "Repo" : "repo") + std::to_string(i % 5), states[i % 4], 1000 - i,
                 i % 3 == 0 ? "codex" : "claude", i % 2 == 0 ? "studio" : "laptop");
      s.Seen = i % 8 == 1 || i % 8 == 3;
      out.push_back(std::move(s));
    }
    return out;
  }

  // numbered: as the state model hands lists out, with the numbers of their
  // records' revisions.
  const sessionsMade& show(list sessions, bool numbered = false) {
    snap.OwnerSessions = std::make_shared<const list>(std::move(sessions));
    snap.SessionRevisions =
        numbered ? appstate::RevisionsOf(snap.OwnerSessions, snap.SessionRevisions.get()) : nullptr;
    return app->sessionSplitFor(snap);
  }

  // The group as made from the snapshot's list alone.
  void expectFresh(const sessionsMade& m, const std::string& what) {
    const list& now = *snap.OwnerSessions;
    auto [current, earlier] = app->splitSessions(now);
    EXPECT_EQ(m.current, current) << what;
    EXPECT_EQ(m.earlier, earlier) << what;
    const sessionLabelSet labels = sessionLabels(now);
    EXPECT_EQ(m.labels.labels, labels.labels) << what;
    EXPECT_EQ(m.labels.hosts, labels.hosts) << what;
    EXPECT_EQ(m.labels.pairs, labels.pairs) << what;
    EXPECT_EQ(m.labels.hostCount, labels.hostCount) << what;
  }

  appstate::Snapshot snap;
};

TEST_F(SessionChanges, EveryChangeDerivesWhatAFreshListMakes) {
  make();
  struct {
    const char* what;
    std::function<void(list&)> change;
    int64_t placed;  // sessions placed one by one; -1: the list is sorted whole
    // Sessions read, of both lists, when the lists come numbered: those
    // whose revision is new, and the ones before they may be.
    int64_t read;
  } cases[] = {
      {"nothing", [](list&) {}, 0, 0},
      {"a title", [](list& l) { l[5].Title = "Renamed"; }, 0, 2},
      {"seen, folding it away", [](list& l) { l[5].Seen = true; }, 0, 2},
      {"not seen, unfolding it", [](list& l) { l[3].Seen = false; }, 0, 2},
      {"a state, moving it up", [](list& l) { l[5].State = "waiting"; }, 1, 2},
      {"a state, unfolding it", [](list& l) { l[1].State = "working"; }, 1, 2},
      {"two times, swapping them", [](list& l) { std::swap(l[4].Since, l[8].Since); }, 2, 4},
      {"one added", [](list& l) { l.insert(l.begin() + 3, listed("new", "repo2", "done", 7)); }, 1,
       1},
      {"one added at the end", [](list& l) { l.push_back(listed("end", "zeta", "working", 9)); }, 1,
       1},
      {"one removed", [](list& l) { l.erase(l.begin() + 7); }, 0, 0},
      {"one folded removed", [](list& l) { l.erase(l.begin() + 1); }, 0, 0},
      {"the engine's order", [](list& l) { std::swap(l[0], l[39]); }, 0, 0},
      {"a repository in capitals", [](list& l) { l[10].Repo = "REPO0"; }, 1, 2},
      {"a repository renamed", [](list& l) { l[12].Repo = "other"; }, 1, 2},
      // 100006 and 100036 are the two codex sessions of repo1.
      {"a pair no longer shared", [](list& l) { l.erase(l.begin() + 36); }, 0, 0},
      {"one host left",
       [](list& l) {
         for (auto& s : l) s.Host = "studio";
       },
       -1, 0},
      {"a host added", [](list& l) { l[2].Host = "mini"; }, 1, 2},
      {"many",
       [](list& l) {
         for (auto& s : l) s.Since += 5;
       },
       -1, 0},
      {"an id twice", [](list& l) { l.push_back(l[3]); }, -1, 1},
      {"none", [](list& l) { l.clear(); }, -1, 0},
  };
  for (bool numbered : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (numbered ? ", numbered" : "");
      show(many(40), numbered);
      list changed = many(40);
      c.change(changed);
      const sessionsMade before = app->sessionSplit;
      const sessionsMade& m = show(std::move(changed), numbered);
      expectFresh(m, what);
      if (c.placed < 0) {
        EXPECT_EQ(m.sorts, before.sorts + 1) << what;
      } else {
        EXPECT_EQ(m.sorts, before.sorts) << what;
        EXPECT_EQ(m.placed - before.placed, c.placed) << what;
      }
      if (numbered) {
        EXPECT_EQ(m.read - before.read, c.read) << what;
      }
    }
  }
}

// A repository whose name holds a NUL, as the engine may send it, is one
// pair with its agent: its sessions' labels tell them apart when a second
// session comes and stop when it goes, as in a fresh list.
TEST_F(SessionChanges, ARepositoryWithANulInItsNameLabelsAsAFreshListDoes) {
  make();
  const std::string repo("re\0po", 5);
  const list one = {listed("aaaa1", repo, "working", 5), listed("cccc3", "kuvo", "done", 4)};
  list two = one;
  two.push_back(listed("bbbb2", repo, "done", 3));
  show(one);
  expectFresh(show(two), "a second session of the pair");
  EXPECT_EQ(app->sessionSplit.labels.of("aaaa1"), repo + " #aaaa");
  expectFresh(show(one), "back to one");
  EXPECT_EQ(app->sessionSplit.labels.of("aaaa1"), repo);
}

TEST_F(SessionChanges, TheChosenAndTheOpenedStayUnfolded) {
  make();
  for (bool numbered : {false, true}) {
    const std::string how = numbered ? ", numbered" : "";
    list sessions = many(40);
    show(sessions, numbered);
    app->sel = "session:" + sessions[1].ID;
    app->openedHere[sessions[3].ID] = sessions[3].Since;
    sessions[9].State = "done";
    expectFresh(show(sessions, numbered), "chosen and opened" + how);
    // The chosen and the opened, changed, stay unfolded; another seen folds.
    sessions[1].Title = "Chosen";
    sessions[3].Summary = "Opened";
    sessions[13].Seen = true;
    expectFresh(show(sessions, numbered), "chosen, then seen" + how);
    app->sel = "task:1";
    expectFresh(show(sessions, numbered), "another page chosen" + how);
    app->openedHere.clear();
  }
}

// The parts moved by numbered lists hold the order a list without numbers,
// or a new choice, folds again.
TEST_F(SessionChanges, AnUnnumberedListAfterNumberedOnesDerivesWhatAFreshListMakes) {
  make();
  list sessions = many(40);
  show(sessions, true);
  sessions[5].State = "waiting";
  expectFresh(show(sessions, true), "numbered, moved up");
  sessions[9].Since += 7;
  expectFresh(show(sessions, false), "unnumbered");
  sessions[13].Seen = true;
  show(sessions, true);
  sessions[2].Seen = true;
  show(sessions, true);
  app->sel = "session:" + sessions[13].ID;
  expectFresh(app->sessionSplitFor(snap), "another session chosen");
}

TEST_F(SessionChanges, OneChangedSessionOf2000IsPlacedAlone) {
  make();
  for (bool numbered : {false, true}) {
    list sessions = many(2000);
    show(sessions, numbered);
    const sessionsMade before = app->sessionSplit;
    sessions[1234].State = "waiting";
    sessions[1234].Since = 5000;
    const sessionsMade& m = show(sessions, numbered);
    EXPECT_EQ(m.sorts, before.sorts) << "not sorted whole";
    EXPECT_EQ(m.placed - before.placed, 1);
    EXPECT_EQ(m.moved - before.moved, 2000) << "each session's reference carried once";
    if (numbered) {
      // And one more among the part of the split it goes to.
      EXPECT_LE(m.compared - before.compared, 32) << "two binary searches among 2,000";
      EXPECT_EQ(m.read - before.read, 2) << "the changed session, before and now";
    } else {
      EXPECT_LE(m.compared - before.compared, 16) << "a binary search among 2,000";
    }
    expectFresh(m, numbered ? "one of 2,000, numbered" : "one of 2,000");
  }
}

// The rows of the group's sessions (headings, rows, the earlier fold) as a
// new list moves them: whatever changed, they are the rows made afresh from
// the split, and the rows made from their sessions, rather than moved, are
// those of the sessions that changed and of the rows that come to follow
// them, not the length of the list.
class SessionItems : public SessionChanges {
 protected:
  // The rows in words: their kind, session or repository, number and rules.
  static std::vector<std::string> rowsText(const std::vector<navItem>& rows) {
    std::vector<std::string> out;
    for (const navItem& item : rows) {
      std::string text = std::to_string(static_cast<int>(item.kind)) + " " +
                         (item.session ? item.session->ID
                          : item.text  ? *item.text
                                       : "") +
                         " " + std::to_string(item.count);
      out.push_back(text + (item.rule ? " rule" : "") + (item.boxed ? " boxed" : ""));
    }
    return out;
  }

  // The rows of list, and how many were made from their sessions.
  std::pair<std::vector<std::string>, int64_t> rows(list sessions, bool numbered) {
    const int64_t made = app->sessionItemsCache.made;
    const std::vector<navItem>& out = app->sessionRowsOf(show(std::move(sessions), numbered));
    return {rowsText(out), app->sessionItemsCache.made - made};
  }

  // The rows the snapshot's list makes with nothing made before.
  std::vector<std::string> fresh() {
    app->sessionItemsCache = {};
    return rowsText(app->sessionRowsOf(app->sessionSplitFor(snap)));
  }
};

TEST_F(SessionItems, ANewListMovesTheRowsOfTheSessionsThatStayed) {
  make();
  struct {
    const char* what;
    std::function<void(list&)> change;
    int64_t most;  // rows made from their sessions at most; -1: every row
  } cases[] = {
      {"nothing", [](list&) {}, 0},
      {"a title", [](list& l) { l[5].Title = "Renamed"; }, 0},
      {"seen, folding it away", [](list& l) { l[5].Seen = true; }, 3},
      {"a state, moving it up", [](list& l) { l[5].State = "waiting"; }, 3},
      {"two times, swapping them", [](list& l) { std::swap(l[4].Since, l[8].Since); }, 6},
      {"one added", [](list& l) { l.insert(l.begin() + 3, listed("new", "repo2", "done", 7)); }, 2},
      {"one removed", [](list& l) { l.erase(l.begin() + 7); }, 1},
      {"the engine's order", [](list& l) { std::swap(l[0], l[39]); }, 0},
      {"a repository renamed", [](list& l) { l[12].Repo = "other"; }, 3},
      {"many",
       [](list& l) {
         for (auto& s : l) s.Since += 5;
       },
       -1},
      {"none", [](list& l) { l.clear(); }, 0},
  };
  for (bool numbered : {false, true}) {
    for (bool open : {false, true}) {
      app->earlierOpen = open;
      for (const auto& c : cases) {
        const std::string what = std::string(c.what) + (numbered ? ", numbered" : "") +
                                 (open ? ", earlier unfolded" : "");
        rows(many(40), numbered);
        list changed = many(40);
        c.change(changed);
        const auto [moved, made] = rows(changed, numbered);
        EXPECT_EQ(moved, fresh()) << what;
        if (c.most >= 0) {
          EXPECT_LE(made, c.most) << what;
        }
      }
    }
  }
  // Choosing a session folded away unfolds its row alone.
  const list sessions = many(40);
  rows(sessions, /*numbered=*/true);
  const int64_t made = app->sessionItemsCache.made;
  app->sel = "session:" + sessions[1].ID;
  const std::vector<std::string> chosen = rowsText(app->sessionRowsOf(app->sessionSplitFor(snap)));
  EXPECT_LE(app->sessionItemsCache.made - made, 3) << "the chosen session";
  EXPECT_EQ(chosen, fresh()) << "the chosen session";
}

TEST_F(SessionItems, OneChangedSessionOf2000MakesAFewRows) {
  make();
  app->earlierOpen = true;
  for (bool numbered : {false, true}) {
    list sessions = many(2000);
    rows(sessions, numbered);
    sessions[1234].State = "waiting";
    sessions[1234].Since = 5000;
    const auto [moved, made] = rows(sessions, numbered);
    EXPECT_LE(made, 3) << "the changed session and the rows that come to follow it";
    EXPECT_EQ(moved, fresh());
  }
}

// The group's rows as drawn, in a column that shows a few of 200 sessions:
// whatever changed in a new list, the rows read as those a cleared cache of
// words draws again, and the words made follow the sessions in view that
// changed, not the length of the list.
class SessionRows : public testing::viewFrames {
 protected:
  using list = std::vector<zibapi::OwnerSession>;

  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {400, 700, 1};
    view = [this](const orvo::ui::Context& ctx) {
      orvo::ui::Column(ctx).Width(320).Height(600).Children([&] { app->sessionsGroup(ctx, snap); });
    };
  }

  static list many(int count, int64_t nowMs) {
    const char* states[] = {"working", "done", "waiting", "done"};
    const char* tools[] = {"Bash", "", "WebFetch", ""};
    list out;
    for (int i = 0; i < count; i++) {
      zibapi::OwnerSession s =
          listed(std::to_string(1000 + i), "repo" + std::to_string(i % 3), states[i % 4],
                 nowMs - int64_t{i} * 90'000, i % 3 == 0 ? "codex" : "claude");
      s.Tool = tools[i % 4];
      s.Seen = i % 8 == 3;
      s.Summary = "Step " + std::to_string(i);
      if (i % 2 == 0) s.Title = "Session " + std::to_string(i);
      out.push_back(std::move(s));
    }
    return out;
  }

  // numbered: with the numbers of the records' revisions.
  void show(list sessions, bool numbered = false) {
    snap.OwnerSessions = std::make_shared<const list>(std::move(sessions));
    snap.SessionRevisions =
        numbered ? appstate::RevisionsOf(snap.OwnerSessions, snap.SessionRevisions.get()) : nullptr;
    frame();
  }

  int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(app->now().time_since_epoch())
        .count();
  }

  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap;
};

TEST_F(SessionRows, RowsReadAsAFreshDerivationAndWordOnlyWhatChanged) {
  const list first = many(200, nowMs());
  show(first);
  // The index in the list of a session in view, and of one far below it.
  const sessionsMade& split = app->sessionSplit;
  ASSERT_GT(split.current.size(), 100u);
  auto indexOf = [&](const zibapi::OwnerSession* s) {
    return static_cast<size_t>(
        std::find_if(first.begin(), first.end(), [&](const auto& x) { return x.ID == s->ID; }) -
        first.begin());
  };
  const size_t shown = indexOf(split.current[1]);
  const size_t below = indexOf(split.current.back());
  ASSERT_NE(textNode(sessionTitle(first[shown])), nullptr) << "in view";
  ASSERT_EQ(textNode(sessionTitle(first[below])), nullptr) << "out of view";
  struct {
    const char* what;
    std::function<void(list&)> change;
    int64_t most;  // rows worded anew at most
  } cases[] = {
      {"nothing", [](list&) {}, 0},
      {"a summary", [&](list& l) { l[shown].Summary = "Changed"; }, 0},
      {"a title", [&](list& l) { l[shown].Title = "Renamed"; }, 1},
      {"no title", [&](list& l) { l[shown].Title.clear(); }, 1},
      {"a state", [&](list& l) { l[shown].State = "waiting"; }, 1},
      {"a tool", [&](list& l) { l[shown].Tool = "ExitPlanMode"; }, 1},
      {"seen", [&](list& l) { l[shown].Seen = !l[shown].Seen; }, 1},
      {"an agent", [&](list& l) { l[shown].Agent = "aider"; }, 1},
      {"a time", [&](list& l) { l[shown].Since -= 3'600'000; }, 1},
      {"one out of view", [&](list& l) { l[below].Title = "Far"; }, 0},
      {"a second host", [&](list& l) { l[below].Host = "laptop"; }, 20},
  };
  for (bool numbered : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (numbered ? ", numbered" : "");
      show(first, numbered);
      list changed = first;
      c.change(changed);
      const int64_t made = app->sessionRowsCache.made;
      const int64_t read = app->sessionRowsCache.read;
      show(std::move(changed), numbered);
      const int64_t worded = app->sessionRowsCache.made - made;
      EXPECT_LE(worded, c.most) << what;
      // Numbered, a row reads its session only when its number is new.
      if (numbered) {
        EXPECT_LE(app->sessionRowsCache.read - read, 1) << what;
      }
      const std::vector<std::string> drawn = texts();
      app->sessionRowsCache = {};
      frame();
      EXPECT_EQ(drawn, texts()) << what;
      EXPECT_GT(app->sessionRowsCache.made, 3) << what << ": the rows in view";
      EXPECT_LT(app->sessionRowsCache.made, 20) << what << ": the rows in view of 200";
    }
  }
}

// Frames over the same list word no row again; the clock passing a turn of
// the times words the times alone, and they read as fresh ones.
TEST_F(SessionRows, TheClockWordsTheTimesAlone) {
  show(many(200, nowMs()));
  frame();
  const sessionRowsMade& words = app->sessionRowsCache;
  const int64_t made = words.made;
  const int64_t timed = words.timed;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_EQ(words.made, made);
  EXPECT_EQ(words.timed, timed);
  clock.Advance(std::chrono::minutes(1));
  frame();
  EXPECT_EQ(words.made, made) << "the clock words the times alone";
  EXPECT_GT(words.timed, timed);
  const std::vector<std::string> drawn = texts();
  app->sessionRowsCache = {};
  frame();
  EXPECT_EQ(drawn, texts());
}

}  // namespace
}  // namespace kuvo::mac
