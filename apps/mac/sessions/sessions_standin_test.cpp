// The Sessions group and the agent session page end to end, headless: the
// state model paired with the stand-in engine, its sessions on terminals of
// the stand-in Orca, the group and the page built in toolkit frames from its
// snapshots, and the pointer that drives them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/orcacli/standin_orca_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "base/testing/patience.h"
#include "fmt/format.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_field.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;
using orcacli::Typed;

constexpr char kClaude[] = "00000000000000c1";   // on term_p, a Bash permission prompt
constexpr char kCodex[] = "00000000000000c2";    // on term_x, the same prompt
constexpr char kWorking[] = "00000000000000c3";  // on term_w, plain output

class SessionsStandin : public testing::viewFrames {
 protected:
  void SetUp() override {
    tuneDeps = [this](appstate::Deps& deps) {
      deps.Orca = std::make_shared<appstate::OrcaTerminal>(orca.MakeClient(/*socket=*/false));
    };
    viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    view = [this](const ui::Context& ctx) {
      appstate::Snapshot snap = app->state->Snapshot();
      ui::Column(ctx).Width(320).FillHeight().Children([&] {
        app->needsGroup(ctx, snap);
        app->sessionsGroup(ctx, snap);
      });
      if (app->sel.starts_with("session:")) {
        ui::Column(ctx).FillWidth().Height(900).Children([&] { app->ownerSessionPane(ctx, snap); });
      }
    };
  }
  void TearDown() override {
    joinTasks();
    viewFrames::TearDown();
  }
  // The sessions (JSON objects) at the engine, linked to this Orca, and read.
  void load(const std::string& sessions) {
    ASSERT_TRUE(standin.engine->Data().Load(R"({"orcaWorld": ")" + orca.world() +
                                            R"(", "sessions": [)" + sessions + "]}"));
    refresh();
  }
  void refresh() {
    app->state->RefreshSessions(base::Background());
    frame();
  }
  const zibapi::OwnerSession& listed(std::string_view id) {
    snap_ = app->state->Snapshot();
    for (const zibapi::OwnerSession& s : *snap_.OwnerSessions) {
      if (s.ID == id) return s;
    }
    ADD_FAILURE() << id << " not listed";
    return snap_.OwnerSessions->front();
  }
  // Selects the session and waits (in real time) until its screen was read.
  void open(std::string_view id) {
    app->selectOwnerSession(listed(id));
    if (!listed(id).Terminal.empty()) {
      (void)base::testing::Eventually([this] {
        appstate::Snapshot now = app->state->Snapshot();
        return !now.Terminal.Lines.empty() && now.Terminal.MessagesLoaded;
      });
    }
    settle();
  }
  void settle() {
    joinTasks();
    frame();
  }
  void clickText(const std::string& text) {
    ui::node* n = textNode(text);
    ASSERT_NE(n, nullptr) << text;
    click(n);
    settle();
  }
  int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(app->now().time_since_epoch())
        .count();
  }
  // The placeholder of the page's text field; empty when there is none.
  std::string placeholder() {
    std::string found;
    walk(top, [&](const ui::node* n) {
      const ui::editor* ed = ui::fieldEditor(*const_cast<ui::node*>(n), true);
      if (found.empty() && ed != nullptr) found = ed->placeholder;
    });
    return found;
  }
  std::string file(const std::string& name) {
    std::string path = home + "/" + name;
    std::ofstream(path) << name;
    return path;
  }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  orcacli::StandinOrca orca{R"({"term_p": {"screen": "permission"},
                                "term_x": {"screen": "permission"},
                                "term_w": {"screen": "plain"}})"};
  appstate::Snapshot snap_;
};

// One listed session as the engine sends it; more (a JSON object) adds or
// replaces members.
std::string sessionJSON(std::string_view id, std::string_view repo, std::string_view state,
                        int64_t since, std::string_view more = "{}") {
  base::Json s = {{"id", id},       {"repo", repo},     {"state", state},
                  {"since", since}, {"host", "studio"}, {"agent", "claude"}};
  s.merge_patch(base::Json::parse(more));
  return s.dump();
}

// The group's whole drawing: repositories sort together without letter case
// but keep their own headings, waiting before working before done, the done
// and seen session folded with the count in the heading, and once a second
// host shows, every time text names its host.
TEST_F(SessionsStandin, TheGroupOrdersSplitsAndLabels) {
  const int64_t now = nowMs();
  load(sessionJSON("aaaa0001", "kuvo", "working", now - 60'000, R"({"summary": "  Running  "})") +
       "," + sessionJSON("bbbb0002", "kuvo", "waiting", now - 120'000, R"({"tool": "Write"})") +
       "," + sessionJSON("cccc0003", "Kuvo", "done", now - 30'000, R"({"agent": "codex"})") + "," +
       sessionJSON("dddd0004", "kuvo", "done", now - 10'000, R"({"seen": true})") + "," +
       sessionJSON("eeee0005", "api", "waiting", now - 180'000, R"({"tool": "Deploy"})"));
  const std::vector<std::string> want = {
      // Needs you: the two waiting sessions, labelled.
      "Needs you", "2", "Claude is waiting · kuvo #bbbb", "Write", "2m ago",
      "Claude is waiting · api", "Deploy", "3m ago",
      // The group.
      "Sessions", "5", "⌄", "api", "Claude #eeee", "3m ago", "Approve Deploy", "kuvo",
      "Claude #bbbb", "2m ago", "Approve edit", "Claude #aaaa", "1m ago", "Running", "Working",
      "Kuvo", "Codex #cccc", "now", "Done · New", "Earlier · 1", "›"};
  EXPECT_EQ(texts(), want);

  clickText("Earlier · 1");
  EXPECT_NE(textNode("Done"), nullptr) << "the folded session unfolds";

  // A session from a second host: every time text names its host.
  load(sessionJSON("aaaa0001", "kuvo", "working", now - 60'000) + "," +
       sessionJSON("ffff0009", "site", "working", now - 60'000, R"({"host": "air"})"));
  EXPECT_NE(textNode("studio · 1m ago"), nullptr);
  EXPECT_NE(textNode("air · 1m ago"), nullptr);

  clickText("Sessions");
  EXPECT_TRUE(app->sessionsClosed);
  EXPECT_EQ(textNode("studio · 1m ago"), nullptr);
}

// The page finds the selected session's record once per list and
// selection, not on every frame: still frames read the record found, a new
// list or another selection looks again, and a session that went shows as
// unavailable.
TEST_F(SessionsStandin, ThePageLooksForItsSessionOncePerListAndSelection) {
  const int64_t now = nowMs();
  std::string sessions;
  for (int i = 0; i < 300; i++) {
    if (i > 0) sessions += ",";
    sessions += sessionJSON(fmt::format("{:016x}", 0xa000 + i), fmt::format("repo{}", i), "working",
                            now - 60'000 * i, fmt::format(R"({{"title": "Session {}"}})", i));
  }
  load(sessions);
  // Whether the page (beside the group, which lists titles too) shows text.
  auto onPage = [this](const std::string& text) {
    bool found = false;
    const ui::node* page = top->first != nullptr ? top->first->next : nullptr;
    walk(page, [&](const ui::node* n) { found = found || n->text == text; });
    return found;
  };
  open(fmt::format("{:016x}", 0xa000 + 250));
  EXPECT_TRUE(onPage("Session 250"));
  const int64_t looked = app->sessionShown.looked;
  for (int i = 0; i < 3; i++) frame();
  EXPECT_EQ(app->sessionShown.looked, looked) << "still frames read the record found";
  EXPECT_TRUE(onPage("Session 250"));

  refresh();
  EXPECT_EQ(app->sessionShown.looked, looked + 1) << "a new list is looked in again";
  open(fmt::format("{:016x}", 0xa000 + 7));
  EXPECT_TRUE(onPage("Session 7"));
  EXPECT_FALSE(onPage("Session 250"));

  load(sessionJSON("ffff0001", "other", "working", now));
  EXPECT_TRUE(onPage("Session unavailable"));
}

TEST_F(SessionsStandin, EmptyLoadingAndFailedLists) {
  frame();
  EXPECT_NE(textNode("Loading…"), nullptr);
  load("");
  EXPECT_NE(textNode("No sessions"), nullptr);
  appstate::Refuse(*standin.engine, "GET", "/api/sessions", 500, "boom");
  refresh();
  EXPECT_EQ(textNode("No sessions"), nullptr);
  EXPECT_EQ(textNode("Loading…"), nullptr);
  clickText("Retry");
  EXPECT_NE(textNode("No sessions"), nullptr) << "the retry read the list again";
}

// Approve, Always allow and Reject for Claude Code's Bash prompt; Approve
// presses "1" at Orca and its note replaces the buttons until the session
// moves on; Codex's prompt is left to Orca.
TEST_F(SessionsStandin, ClaudesPromptIsAnsweredHereAndCodexsInOrca) {
  load(sessionJSON(kClaude, "kuvo", "working", 1, R"({"terminal": "term_p"})") + "," +
       sessionJSON(kCodex, "kuvo", "working", 1, R"({"terminal": "term_x", "agent": "codex"})"));
  ASSERT_EQ(listed(kClaude).State, "waiting") << "the engine follows the prompt";

  open(kCodex);
  EXPECT_NE(textNode("Waiting for approval — handle it in Orca"), nullptr);
  EXPECT_EQ(textNode("Approve"), nullptr);

  open(kClaude);
  EXPECT_EQ(textNode("Waiting for approval — handle it in Orca"), nullptr);
  ASSERT_NE(textNode("Approve"), nullptr);
  ASSERT_NE(textNode("Always allow"), nullptr);
  EXPECT_NE(textNode("Reject"), nullptr);
  EXPECT_EQ(placeholder(), "Reject and tell Claude what to do instead…");
  hover(textNode("Always allow"));
  clock.Advance(std::chrono::seconds(2));
  frame();
  EXPECT_NE(textNode("Yes, and don't ask again for make commands in /work/repo"), nullptr);

  const int64_t since = listed(kClaude).Since;
  // Held back, so that the second click comes while the first decision runs.
  std::vector<std::function<void()>> held;
  auto dispatch = std::exchange(app->dispatch,
                                [&](std::function<void()> fn) { held.push_back(std::move(fn)); });
  click(textNode("Approve"));
  click(textNode("Approve"));
  ASSERT_EQ(held.size(), 1u) << "a second click while the decision runs does nothing";
  app->dispatch = dispatch;
  held[0]();
  frame();
  EXPECT_EQ(orca.TypedInto("term_p"), (std::vector<Typed>{{"1", false}}));
  EXPECT_NE(textNode("You · Approved · just now"), nullptr);
  EXPECT_EQ(textNode("Approve"), nullptr);

  // The prompt comes back as a new episode: its buttons show again.
  refresh();
  EXPECT_EQ(listed(kClaude).State, "working") << "the engine saw the answer";
  EXPECT_EQ(textNode("You · Approved · just now"), nullptr);
  orca.Set("term_p", "screen", R"("permission")");
  orca.Set("term_p", "prompt", R"("choice")");
  refresh();
  ASSERT_NE(listed(kClaude).Since, since);
  app->state->ShowTerminal("", "");
  open(kClaude);
  EXPECT_EQ(textNode("You · Approved · just now"), nullptr);
  EXPECT_NE(textNode("Approve"), nullptr);
}

// A reply goes to the terminal with its quote and file lines; a refused one
// comes back into the draft as typed, its files back in the draft.
TEST_F(SessionsStandin, RepliesCarryQuoteAndFilesAndComeBackWhenRefused) {
  load(sessionJSON(kWorking, "kuvo", "working", 1, R"({"terminal": "term_w"})"));
  open(kWorking);
  EXPECT_EQ(placeholder(), "Message Claude…");
  EXPECT_NE(textNode("Orca · studio"), nullptr);

  auto attach = [&] {
    std::shared_ptr<attachDraft> d = app->attachFor(std::string("session:") + kWorking);
    app->addPath(d, file("a.txt"));
    app->addPath(d, file("b.txt"));
    joinTasks();
    EXPECT_TRUE(d->ready());
    return d;
  };
  std::shared_ptr<attachDraft> d = attach();
  std::vector<std::string> paths = d->ids();
  ASSERT_EQ(paths.size(), 2u);
  app->sessionQuote[kWorking] = "first line\nsecond line";
  app->sessionDrafts[kWorking] = "  please check  ";
  frame();
  clickText("Send");
  EXPECT_EQ(orca.TypedInto("term_w"),
            (std::vector<Typed>{{"> first line\n> second line\n\nplease check\n\n附件：" +
                                     paths[0] + "\n附件：" + paths[1],
                                 true}}));
  EXPECT_EQ(app->sessionDrafts[kWorking], "");
  EXPECT_EQ(app->sessionQuote.count(kWorking), 0u) << "the sent quote is gone";
  EXPECT_TRUE(d->items.empty());

  // Orca no longer has the terminal: the reply is refused.
  attach();
  app->sessionQuote[kWorking] = "keep me";
  app->sessionDrafts[kWorking] = "again";
  orca.Set("term_w", "closed", "true");
  frame();
  clickText("Send");
  EXPECT_EQ(app->sessionDrafts[kWorking], "again");
  EXPECT_EQ(app->sessionQuote[kWorking], "keep me");
  EXPECT_EQ(d->items.size(), 2u);
  EXPECT_NE(textNode("Could not reach Orca. Try again."), nullptr);
}

// With a transcript the page shows the conversation; the switch shows the
// terminal's screen instead and back.
TEST_F(SessionsStandin, TheConversationOrTheTerminalScreen) {
  ASSERT_TRUE(standin.engine->Data().Load(
      std::string(R"({"sessionMessages": {")") + kWorking +
      R"(": [{"seq": 1, "at": 1, "role": "owner", "text": "Run the tests"},
             {"seq": 2, "at": 2, "role": "agent", "text": "All green"}]}})"));
  load(sessionJSON(kWorking, "kuvo", "working", 1, R"({"terminal": "term_w"})"));
  open(kWorking);
  EXPECT_NE(textNode("All green"), nullptr);
  EXPECT_EQ(textNode("⏺ The tests pass: 112 passed, 0 failed."), nullptr);
  clickText("Terminal");
  EXPECT_TRUE(app->showTerminal[kWorking]);
  EXPECT_EQ(textNode("All green"), nullptr);
  EXPECT_NE(textNode("⏺ The tests pass: 112 passed, 0 failed.\n\n>"), nullptr);
  clickText("Conversation");
  EXPECT_NE(textNode("All green"), nullptr);
}

TEST_F(SessionsStandin, LastReplyLabelAndTheCloseQuestion) {
  const std::string summary119(119, 's');
  auto with = [](const char* key, const std::string& value) {
    return base::Json{{key, value}}.dump();
  };
  load(sessionJSON("000000a1", "kuvo", "done", 1, with("summary", summary119)) + "," +
       sessionJSON("000000a2", "kuvo", "done", 1, with("summary", summary119 + "t")) + "," +
       sessionJSON(kWorking, "kuvo", "working", 1,
                   R"({"terminal": "term_w", "title": ")" + std::string(41, 'T') + R"("})"));
  open("000000a1");
  EXPECT_NE(textNode("Last reply"), nullptr);
  open("000000a2");
  EXPECT_NE(textNode("Last reply · first 120 characters"), nullptr);
  EXPECT_EQ(textNode("Send"), nullptr) << "no terminal, no composer";

  std::vector<std::string> asked;
  app->ask = [&](const std::string& title, const std::string& message, const std::string& detail,
                 const std::string& yes) {
    asked = {title, message, detail, yes};
    return true;
  };
  open(kWorking);
  ui::node* close = textNode("Close");
  ASSERT_NE(close, nullptr);
  click(close);
  settle();
  EXPECT_EQ(asked,
            (std::vector<std::string>{
                "Close Orca terminal", "Close the terminal for “" + std::string(40, 'T') + "…”?",
                "Claude in this terminal will quit and its work will be interrupted. The "
                "session history stays, and you can resume it in Orca later.",
                "Close"}));
  EXPECT_EQ(orca.Member("term_w", "closed"), "true");
  EXPECT_EQ(app->sel, "new");
}

}  // namespace
}  // namespace kuvo::mac
