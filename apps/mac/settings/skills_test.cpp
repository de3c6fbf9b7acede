// The Skills tab: the search rule, the catalog's hidden duplicates, tiles and
// failure texts; the page and its dialogs drawn in frames with the state
// model over the stand-in engine.

#include "apps/mac/settings/skills.h"

#include <gtest/gtest.h>

#include <thread>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

zibapi::InstalledSkill installedSkill(std::string name, std::string group) {
  return {.Name = std::move(name), .Group = std::move(group), .Enabled = true};
}

// The query is trimmed and compared without case. The last query spans the end of the title and
// the start of the description: lower-cased and joined by a line break they read "pdf forms\nfills
// forms", which holds it, so a match may cross from one field into the next.
TEST(SkillItems, SearchIgnoresCaseAndABlankQueryMatchesAll) {
  skillItem item{.name = "pdf-forms", .title = "PDF Forms", .description = "Fills Forms"};
  struct {
    const char* query;
    bool want;
  } cases[] = {
      {"", true},      {"   ", true},     {"FORMS", true},        {" pdf ", true},
      {"fills", true}, {"tables", false}, {"forms\nfills", true},
  };
  for (const auto& c : cases) EXPECT_EQ(item.matches(c.query), c.want) << c.query;
}

// Installed names hide catalog entries whatever their case: "Release-Notes" removes
// "release-notes", and only "sheets" is left to offer.
TEST(SkillItems, CatalogEntriesInstalledUnderAnotherCaseAreHidden) {
  zibapi::SkillsResponse list;
  list.Installed = {installedSkill("Release-Notes", "store")};
  list.Available = {{.Name = "release-notes"}, {.Name = "sheets", .Title = ""}};
  std::vector<skillItem> shown = featuredCandidates(list);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "sheets");
  EXPECT_EQ(shown[0].title, "sheets") << "an empty title falls back to the name";
  EXPECT_EQ(shown[0].key(), "featured:sheets");
}

TEST(SkillItems, TileColourAndLetter) {
  EXPECT_EQ(skillTileColour("abc"), ui::Hex("#C8553D"));  // 294 % 6 == 0
  // The byte sum picks the colour: 97 + 98 + 100 = 295, and 295 % 6 is 1, one step on from the
  // colour of "abc".
  EXPECT_EQ(skillTileColour("abd"), ui::Hex("#3D7AC8"));
  // "é" takes two bytes in UTF-8, so the letter has to be taken and upper-cased as a whole
  // character, not as the first byte. The title comes first, then the name, then "?" when both are
  // empty.
  EXPECT_EQ(skillTileLetter({.name = "x", .title = "écrire"}), "É");
  EXPECT_EQ(skillTileLetter({.name = "lint", .title = ""}), "L");
  EXPECT_EQ(skillTileLetter({}), "?");
}

TEST(SkillTexts, EveryCodeHasItsMessage) {
  // The expected texts are the English ones, so the locale is pinned while this test runs.
  // "teapot" stands in the table as a code without a text of its own: it reads the same as
  // "failed".
  locales::ScopedLocale english("en");
  struct {
    const char* code;
    const char* want;
  } cases[] = {
      {"signature", "The package’s signature is wrong; nothing was installed"},
      {"integrity", "The package is not what the catalog lists"},
      {"rollback", "The catalog is older than one this Mac has seen; not used"},
      {"network", "Can’t connect right now; try again later"},
      {"too-large", "The skill is too large to install"},
      {"unsafe-path", "It has unsafe files (links or paths outside it)"},
      {"conflict",
       "A skill of that name just changed or cannot be read whole; sort that out and preview "
       "again"},
      {"plan-gone", "This preview has expired; start again"},
      {"blocked", "This skill has been disabled; it cannot be installed or switched on for now"},
      {"busy", "Another change to the skills is under way; try again in a moment"},
      {"local-only", "Importing from a folder needs Kuvo connected directly on this Mac"},
      {"unmanaged", "This Mac’s skills are managed by its configuration"},
      {"invalid", "The skill’s format or source is wrong; check and try again"},
      {"unknown-skill", "Can’t find this skill; refresh and try again"},
      {"needs-confirm", "This skill needs your go-ahead; preview it again"},
      {"incompatible", "This skill needs a newer Kuvo"},
      {"failed", "That didn’t complete; try again"},
      {"teapot", "That didn’t complete; try again"},
  };
  for (const auto& c : cases) EXPECT_EQ(skillErrorText(c.code), c.want) << c.code;
}

TEST(SkillTexts, OriginsAndFolders) {
  locales::ScopedLocale english("en");
  // The commit has 12 digits, so the short form (the first 7) and the whole form can be told
  // apart.
  zibapi::SkillOrigin github{.Kind = "github",
                             .Source = zibapi::SkillGithubSource{
                                 .Owner = "demo", .Repo = "skills", .Commit = "0123456789ab"}};
  EXPECT_EQ(skillOriginText(github, false), "GitHub · demo/skills · 0123456");
  EXPECT_EQ(skillOriginText(github, true), "GitHub · demo/skills · 0123456789ab");
  // The kind alone is not enough: without the source record there is no owner, repository or
  // commit to print, and the text falls back to "Unverified".
  EXPECT_EQ(skillOriginText({.Kind = "github"}, false), "Unverified");
  EXPECT_EQ(skillOriginText({.Kind = "store", .Version = 3}, false), "Featured · version 3");
  // The folder is written into the text of a new task (see AskingAboutASkillMakesOneTaskAtATime),
  // so back-quotes and line breaks are refused, the Unicode ones U+2028 and U+0085 included. It
  // must also be absolute and more than "/". The length limit counts the slash: 1 + 1023 = 1024
  // bytes pass, 1 + 1024 = 1025 do not.
  struct {
    std::string dir;
    bool safe;
  } dirs[] = {
      {"/Users/me/skills/lint", true},
      {"/Users/me/my `rm -rf` skill", false},
      {"/Users/me/a\nb", false},
      {"/Users/me/a\u2028b", false},
      {"/Users/me/a\u0085b", false},
      {"relative/lint", false},
      {"/", false},
      {"/" + std::string(1023, 'a'), true},
      {"/" + std::string(1024, 'a'), false},
  };
  for (const auto& d : dirs) EXPECT_EQ(safeSkillDir(d.dir), d.safe) << d.dir;
}

// The page and dialogs over the stand-in engine's skills.
class SkillsPage : public testing::viewFrames {
 protected:
  void SetUp() override {
    testing::viewFrames::SetUp();
    host.windowSize = {900, 900, 1};
    engine = appstate::StartPairedStandin();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(engine.credentials));
    // Each frame takes a new snapshot, so a change in the state model shows at the next frame().
    // Both dialogs are drawn every time and decide for themselves whether they have anything to
    // show.
    view = [this](const ui::Context& ctx) {
      app->skillsPage(ctx, app->state->Snapshot().Skills);
      app->skillDetailModal(ctx);
      app->skillConfirmModal(ctx);
    };
  }
  void TearDown() override {
    // Background threads may still be using app and the engine, so they are joined before the base
    // fixture is taken down.
    settle();
    testing::viewFrames::TearDown();
  }
  // Seeds the world and reads it into the state model.
  void load(std::string_view json) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test would go on
    // with the state it had before.
    ASSERT_TRUE(engine.engine->Data().Load(json));
    app->state->RefreshSkills(base::Background());
    frame();
  }
  // Waits for the application's background work, including work that work
  // starts (opening the new task asks for its history), joining outside the
  // lock the work takes to start more.
  void settle() {
    // A thread adds the work it starts before it ends, so once a batch is joined its follow-up
    // work is already in tasks. The next pass picks that up, and an empty list means that nothing
    // is left.
    for (;;) {
      std::vector<std::thread> running;
      {
        std::lock_guard lock(tasksMu);
        // Swapping empties tasks in one step under the lock, so work started during the joins
        // lands in a new batch and no thread is joined twice.
        running.swap(tasks);
      }
      if (running.empty()) return;
      for (std::thread& t : running) t.join();
    }
  }
  void settled() {
    settle();
    frame();
  }
  bool shows(std::string_view text) { return textNode(text) != nullptr; }
  // The node labelled label (buttons, switches), or null.
  ui::node* labelled(std::string_view label) {
    // The page's tree is searched before the overlay, and the first match is kept. The cast is
    // there because walk hands out const nodes while click needs one it can act on.
    ui::node* found = nullptr;
    auto look = [&](const ui::node* m) {
      if (found == nullptr && m->extra().label == label) found = const_cast<ui::node*>(m);
    };
    walk(top, look);
    if (rt->c.overlay != nullptr) walk(rt->c.overlay, look);
    return found;
  }

  // Held by the fixture, so every text these tests look up is the English one.
  locales::ScopedLocale english{"en"};
  // A member rather than a local of SetUp: it lives until after TearDown, so background calls
  // still have an engine to answer them while settle joins them.
  appstate::PairedStandin engine;
};

// Each entry serves a rule. "lint" has a GitHub origin with a commit longer than 7 digits and a
// plain folder; "odd" is switched off, has no title and has a back-quote in its folder; "corp"
// belongs to a group the page counts but does not list. In the catalog, "LINT" is hidden by the
// installed "lint", which leaves "sheets".
constexpr std::string_view kWorld = R"({"skills":{"managed":true,
  "installed":[
    {"name":"lint","title":"lint checks","description":"Checks style","dir":"/Users/me/lint",
     "group":"own","origin":{"kind":"github","source":{"owner":"demo","repo":"skills",
     "commit":"0123456789abcdef"}},"enabled":true},
    {"name":"odd","dir":"/Users/me/odd`dir","group":"store","origin":{"kind":"store","version":2},
     "enabled":false},
    {"name":"corp","group":"system","origin":{"kind":"own"},"enabled":true}],
  "available":[{"name":"LINT"},{"name":"sheets","title":"Sheets","uses":{"scripts":["x.py"]}}],
  "catalog":{"fetchedAt":"today","error":null}}})";

TEST_F(SkillsPage, ToolbarCountsEveryGroupAndViewsListTheirItems) {
  load(kWorld);
  ASSERT_TRUE(shows("Installed (3)")) << "the configuration's skill counts too";
  EXPECT_TRUE(shows("Sheets"));
  EXPECT_FALSE(shows("LINT")) << "installed as lint";
  // The count doubles as the button that changes from the featured skills to the installed ones.
  click(textNode("Installed (3)"));
  EXPECT_TRUE(shows("Added by you"));
  EXPECT_TRUE(shows("lint checks"));
  EXPECT_TRUE(shows("odd"));
  EXPECT_TRUE(shows("Off"));
  EXPECT_FALSE(shows("corp")) << "other groups are not listed";

  // The query is set directly rather than typed, so it takes effect only with the frame below.
  app->skills.query = "zzz";
  frame();
  EXPECT_TRUE(shows("Nothing matches \"zzz\""));
  EXPECT_FALSE(shows("Added by you")) << "no headings without a match";
}

TEST_F(SkillsPage, DetailsOfAnInstalledSkill) {
  load(kWorld);
  // The open details are held as a key, the view's prefix and the skill's name, not as a pointer.
  // The skill is looked up again in each frame, which is how the details notice below that "odd"
  // has gone.
  app->skills.detail = "installed:lint";
  frame();
  EXPECT_TRUE(shows("Source: GitHub · demo/skills · 0123456"));
  EXPECT_NE(labelled("Have AI explain or change lint"), nullptr);
  EXPECT_NE(labelled("Switch for lint"), nullptr);

  app->skills.detail = "installed:odd";
  frame();
  EXPECT_EQ(labelled("Have AI explain or change odd"), nullptr) << "a back-quote in its folder";

  // Removed while open: the details close on the next frame.
  app->state->RemoveSkill(base::Background(), "odd");
  frame();
  EXPECT_EQ(app->skills.detail, "");
  EXPECT_FALSE(shows("Uninstall"));
}

TEST_F(SkillsPage, LongDescriptionsAreCutUntilShownWhole) {
  // The two lengths sit on either side of the limit: 110 characters are shown whole, 111 are cut.
  const std::string exact(110, 'a');
  const std::string longer(111, 'b');
  load(R"({"skills":{"managed":true,"installed":[
    {"name":"exact","description":")" +
       exact + R"(","group":"own","origin":{"kind":"own"}},
    {"name":"longer","description":")" +
       longer + R"(","group":"own","origin":{"kind":"own"}}]}})");
  app->skills.detail = "installed:exact";
  frame();
  EXPECT_FALSE(shows("Show more ⌄"));

  app->skills.detail = "installed:longer";
  frame();
  ASSERT_TRUE(shows("Show more ⌄"));
  // The node still holds the whole description; the cut is a limit of three lines in the layout.
  EXPECT_EQ(textNode(longer)->maxLines, 3);
  click(textNode("Show more ⌄"));
  ASSERT_TRUE(shows("Show less ⌃"));
  EXPECT_EQ(app->skills.expanded, "installed:longer");

  click(labelled("Close"));
  EXPECT_EQ(app->skills.detail, "");
  // Opening the same key again shows that closing forgot the unfolded state; otherwise expanded
  // would still match this skill.
  app->skills.detail = "installed:longer";
  frame();
  EXPECT_TRUE(shows("Show more ⌄")) << "cut again when opened anew";
}

TEST_F(SkillsPage, AnUnmanagedListOffersNothingToChange) {
  load(R"({"skills":{"managed":false,"installed":[
    {"name":"corp","dir":"/etc/corp","group":"own","origin":{"kind":"store","version":1},
     "enabled":true}]}})");
  EXPECT_FALSE(shows("+ Add skill"));
  // Both are set by hand, as if left over from when the list could be changed: the add panel has
  // to stay shut, while the details open for reading only.
  app->skills.add = true;
  app->skills.detail = "installed:corp";
  frame();
  EXPECT_FALSE(shows("Import from GitHub…")) << "the add panel stays closed";
  EXPECT_TRUE(shows("This Mac"));
  // The entry says it came from the store at version 1, but in an unmanaged list the configuration
  // is named as the source instead.
  EXPECT_TRUE(shows("Source: this Mac’s configuration"));
  // The folder is plain and absolute, so the AI button is missing because the list is unmanaged,
  // not because of the folder rule.
  for (const char* absent :
       {"Switch for corp", "Have AI explain or change corp", "Uninstall corp", "Update corp"}) {
    EXPECT_EQ(labelled(absent), nullptr) << absent;
  }
}

TEST_F(SkillsPage, PlansNeedingAGoAheadShowTheirSourceAndWhetherAnyoneVouches) {
  load(kWorld);
  // One case for each way to name a source. Only the catalog's skill is vouched for; a folder and
  // a GitHub link both bring the note.
  struct {
    const char* name;
    zibapi::SkillSource from;
    bool unsigned_;
  } cases[] = {
      {"catalog", {.Store = "sheets"}, false},
      {"folder", {.Path = "/Users/me/fmt"}, true},
      {"github", {.Github = "https://github.com/demo/fmt"}, true},
  };
  const std::string note =
      "This skill is not from Featured: nobody vouches for it. Once installed, the AI of every "
      "new task reads it.";
  for (const auto& c : cases) {
    app->planSkill(c.from, "");
    settled();
    // Asserted before the click, since without a plan there is no dialog and no Cancel button to
    // find.
    ASSERT_TRUE(app->state->Snapshot().Skills.Plan.has_value()) << c.name;
    EXPECT_EQ(shows(note), c.unsigned_) << c.name;
    click(textNode("Cancel"));
    // Cancel drops the plan without background work, so there is nothing to wait for, and the next
    // case starts with none.
    EXPECT_FALSE(app->state->Snapshot().Skills.Plan.has_value()) << c.name;
  }
}

TEST_F(SkillsPage, TheConfirmDialogShowsTheWholeCommitAndInstalls) {
  load(kWorld);
  app->planSkill(zibapi::SkillSource{.Github = "https://github.com/demo/fmt"}, "");
  settled();
  // All 40 digits are shown here, where the user decides; the details of the installed skill
  // further down show the first 7.
  EXPECT_TRUE(shows("Source: GitHub · demo/fmt · 9f2c4e1b7a3d5c6e8f0a1b2c3d4e5f6a7b8c9d0e"));
  EXPECT_TRUE(shows("Replaces no skill you have"));
  click(textNode("Install"));
  settled();
  EXPECT_FALSE(app->state->Snapshot().Skills.Plan.has_value());
  EXPECT_EQ(app->state->Snapshot().Skills.Error, "");
  app->skills.detail = "installed:fmt";
  frame();
  EXPECT_TRUE(shows("Source: GitHub · demo/fmt · 9f2c4e1")) << "cut in the details";

  // Leaving the tab drops a waiting plan and closes the details.
  app->planSkill(zibapi::SkillSource{.Path = "/Users/me/fmt2"}, "");
  settled();
  ASSERT_TRUE(app->state->Snapshot().Skills.Plan.has_value());
  // Called directly, as the page is drawn here without the settings window around it. The waiting
  // plan and the open details go together.
  app->skillsTabLeft();
  frame();
  EXPECT_FALSE(app->state->Snapshot().Skills.Plan.has_value());
  EXPECT_EQ(app->skills.detail, "");
  EXPECT_FALSE(shows("Install \"fmt2\"?"));
}

TEST_F(SkillsPage, WithoutAListTheRetryReadsIt) {
  // The refusal is used up by the first read, so the Retry below gets through to an engine with no
  // skills seeded and shows the empty text instead of the failure.
  appstate::Refuse(*engine.engine, "GET", "/api/skills", 500, "boom");
  app->state->RefreshSkills(base::Background());
  frame();
  EXPECT_TRUE(shows("That didn’t complete; try again"));
  click(textNode("Retry"));
  settled();
  EXPECT_TRUE(shows("No skills to install yet"));
}

TEST_F(SkillsPage, AskingAboutASkillMakesOneTaskAtATime) {
  load(kWorld);
  // Copied, because the snapshot it is read from is a temporary.
  const zibapi::InstalledSkill lint = app->state->Snapshot().Skills.List->Installed->at(0);
  standin::zib::CallGate gate;
  // Holding the reply keeps the first request under way. WaitArrived returns once it has reached
  // the engine, so the second askSkill surely falls within that time.
  engine.engine->Script({.method = "POST", .path = "/api/tasks", .hold = gate.Hold()});
  app->askSkill(lint);
  gate.WaitArrived(1);
  app->askSkill(lint);  // still being made: nothing happens
  // Opened before settle, which would otherwise wait without end for the thread whose call is
  // held.
  gate.Open();
  settle();
  EXPECT_EQ(appstate::CallsTo(*engine.engine, "POST", "/api/tasks"), 1);
  EXPECT_FALSE(app->skills.asking);
  EXPECT_FALSE(app->skills.askFailed);
  std::string body;
  for (const standin::zib::Call& call : engine.engine->Received()) {
    if (call.method == "POST" && call.path() == "/api/tasks") body = call.body;
  }
  // The body is JSON, so the quotes around the name arrive with a backslash before each.
  EXPECT_NE(body.find("Tell me about the skill \\\"lint\\\""), std::string::npos) << body;
  EXPECT_NE(body.find("Its folder is /Users/me/lint;"), std::string::npos) << body;

  appstate::Refuse(*engine.engine, "POST", "/api/tasks", 500, "");
  app->askSkill(lint);
  settled();
  EXPECT_TRUE(app->skills.askFailed);
  EXPECT_TRUE(shows("Couldn’t start the conversation; try again in a moment"));
}

TEST_F(SkillsPage, TheAddPanelAndTheCatalogLines) {
  // An empty catalog with an error and no fetch time gives a line of three parts joined by " · ":
  // that it is out of reach, the text of the code "signature", and that it was never fetched.
  load(R"({"skills":{"managed":true,"installed":[],"available":[],
    "catalog":{"fetchedAt":null,"error":"signature"}}})");
  EXPECT_TRUE(shows("No skills to install yet"));
  EXPECT_TRUE(
      shows("Can’t reach the skill catalog right now · The package’s signature is wrong; "
            "nothing was installed · Never fetched yet"));
  EXPECT_NE(labelled("Refresh the skill catalog"), nullptr);
  EXPECT_TRUE(shows("Retry")) << "the refresh reads Retry while the catalog is down";

  click(textNode("+ Add skill"));
  click(textNode("Import from GitHub…"));
  ui::node* preview = textNode("Preview import");
  ASSERT_NE(preview, nullptr);
  app->skills.link = "   ";
  frame();
  click(textNode("Preview import"));
  // Waits so that a request sent by mistake would have arrived before the calls are counted.
  settle();
  EXPECT_EQ(appstate::CallsTo(*engine.engine, "POST", "/api/skills/plan"), 0)
      << "a link of spaces previews nothing";

  // The only catalog entry, "A", is hidden by the installed "a". Nothing is left to offer, but the
  // text differs from that of an empty catalog.
  load(R"({"skills":{"managed":true,"installed":[{"name":"a","group":"own"}],
    "available":[{"name":"A"}],"catalog":{"fetchedAt":"today","error":null}}})");
  app->skills.add = false;
  frame();
  EXPECT_TRUE(shows("Every featured skill is installed"));
}

TEST_F(SkillsPage, TheSwitchAndRemovalGoThroughTheStateModel) {
  load(kWorld);
  // Takes a new snapshot at each call, so it sees what the switch changed in the state model.
  auto enabled = [&](std::string_view name) {
    for (const zibapi::InstalledSkill& s : *app->state->Snapshot().Skills.List->Installed) {
      if (s.Name == name) return s.Enabled;
    }
    return false;
  };
  app->skills.detail = "installed:lint";
  frame();
  ASSERT_NE(labelled("Switch for lint"), nullptr);
  click(labelled("Switch for lint"));
  settled();
  EXPECT_FALSE(enabled("lint"));

  // Another question is showing: the removal is answered no at once.
  app->asking = question{.title = "other"};
  app->askingOpen = true;
  click(labelled("Delete lint"));
  EXPECT_EQ(app->skills.detail, "") << "the details close";
  // The refused removal must leave the question already on screen as it was.
  EXPECT_EQ(app->asking->title, "other");

  app->asking.reset();
  app->skills.detail = "installed:lint";
  frame();
  // Finding the button again also shows that the removal answered no left the skill installed.
  click(labelled("Delete lint"));
  ASSERT_TRUE(app->asking.has_value());
  EXPECT_EQ(app->asking->message, "Delete \"lint\"?");
  EXPECT_EQ(app->asking->yes, "Delete");
  // The answer is taken out before the question is cleared, since clearing it destroys the
  // function; dropMainQuestion does it in the same order.
  std::function<void(bool)> answer = std::move(app->asking->answer);
  app->asking.reset();
  answer(true);
  settled();
  EXPECT_FALSE(skillItemOf(app->state->Snapshot().Skills.List.get(), "installed:lint"));
}

}  // namespace
}  // namespace kuvo::mac
