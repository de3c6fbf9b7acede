// The feature pages against the stand-in engine: the plug-in question on
// the fake clock across reconnections and failures, the feature rows of the
// column and their keyboard order, and a page told when it is shown and
// hidden, drawn in the theme's colours, and reaching its plug-in.

#include "apps/mac/plugins/feature_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/views/shared_values.h"
#include "apps/mac/widgets/view_test_support.h"
#include "standin/zib/call_gate.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;
using appstate::Connection;
using appstate::StateTestAccess;

// A feature page that notes what it is told and asks its plug-in for
// "/status" when it is shown.
class shownPage final : public features::Page {
 public:
  explicit shownPage(features::Context fc) : fc_(std::move(fc)) {}
  void Hidden() override { calls.push_back("hidden"); }
  // The request goes through Run and its result comes back through Update, so answered changes
  // only once both have been carried out; tests join the tasks before reading it.
  void Shown() override {
    calls.push_back("shown");
    fc_.Run([this] {
      base::Result<std::string> got = fc_.Get(base::Background(), "/status");
      fc_.Update([this, ok = got.has_value()] { answered = ok; });
    });
  }
  // Keeps the colours of the latest build, which lets a test compare them after a theme change.
  void View(ui::Context& ctx, features::Colors colors) override {
    seen = colors;
    ui::Text(ctx, "Noting page");
  }

  std::vector<std::string> calls;
  features::Colors seen;
  bool answered = false;

 private:
  features::Context fc_;
};

// The page belongs to the App, and made only keeps a plain pointer to it. The length of made
// therefore also tells how many pages were created.
features::Feature shownFeature(std::string name, bool top, std::vector<shownPage*>* made) {
  features::Feature f;
  f.Name = name;
  f.Title = [name] { return "Title " + name; };
  f.Detail = [name] { return "Detail " + name; };
  f.Top = top;
  f.New = [made](features::Context fc) {
    auto page = std::make_shared<shownPage>(std::move(fc));
    made->push_back(page.get());
    return page;
  };
  return f;
}

class FeaturePages : public testing::viewFrames {
 protected:
  void SetUp() override {
    viewFrames::SetUp();
    host.windowSize = {1200, 900, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    app->featureList = {featurePages()[0], shownFeature("upper", true, &made),
                        shownFeature("lower", false, &made)};
  }
  void TearDown() override {
    // Work still running uses the App and the engine, so it is joined before the base class takes
    // them down.
    joinTasks();
    viewFrames::TearDown();
  }
  void plugins(const std::string& list) {
    ASSERT_TRUE(standin.engine->Data().Load(R"({"plugins": )" + list + "}"));
  }
  // One askApps at connection state c, with the question's work joined.
  void ask(Connection c) {
    appstate::Snapshot snap;
    snap.Connection = c;
    app->askApps(snap);
    joinTasks();
  }
  // Counts the requests that reached the engine, so a question held back inside the App does not
  // show up here.
  int asked() { return appstate::CallsTo(*standin.engine, "GET", "/api/plugins"); }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  std::vector<shownPage*> made;
};

TEST_F(FeaturePages, ThePluginQuestionFollowsTheLinkAndItsFailures) {
  plugins(R"([{"name": "english"}, {"name": "mystery"}])");
  ask(Connection::Connecting);
  EXPECT_EQ(asked(), 0) << "not asked while offline";
  ask(Connection::Online);
  ask(Connection::Online);
  EXPECT_EQ(asked(), 1) << "asked once per link";
  EXPECT_EQ(app->names, (std::vector<std::string>{"english", "mystery"}));
  ASSERT_EQ(shownFeatures(app->featureList, app->names).size(), 1u);
  EXPECT_EQ(shownFeatures(app->featureList, app->names)[0]->Name, "english")
      << "an unknown plug-in is ignored";

  // 404: no plug-ins here, and no question until the link comes back.
  appstate::Refuse(*standin.engine, "GET", "/api/plugins", 404, "not-found");
  // The pass through Reconnecting is needed: without it askApps sees no change to online and keeps
  // the earlier answer.
  ask(Connection::Reconnecting);
  ask(Connection::Online);
  // Five minutes is well past the 60 seconds of an ordinary retry, which shows that a 404 waits
  // for the link and not for the clock.
  clock.Advance(std::chrono::minutes(5));
  ask(Connection::Online);
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(app->names, (std::vector<std::string>{"english", "mystery"})) << "the rows stay";
  ask(Connection::Reconnecting);
  ask(Connection::Online);
  EXPECT_EQ(asked(), 3);

  // Another failure: again no sooner than 60 s later, and only while online.
  appstate::Refuse(*standin.engine, "GET", "/api/plugins", 500, "internal", 2);
  ask(Connection::Reconnecting);
  ask(Connection::Online);
  EXPECT_EQ(asked(), 4);
  clock.Advance(std::chrono::seconds(59));
  ask(Connection::Online);
  EXPECT_EQ(asked(), 4);
  // Exactly 60 seconds after the failure the time is no longer before retryAt, so the question
  // goes out.
  clock.Advance(std::chrono::seconds(1));
  ask(Connection::Online);
  EXPECT_EQ(asked(), 5);
  // The second refusal moved the retry on by another 60 seconds. Making it due now leaves being
  // offline as the only reason for no question.
  app->apps.retryAt = clock.Now();
  ask(Connection::Reconnecting);
  EXPECT_EQ(asked(), 5) << "due, but offline";
  plugins(R"([{"name": "upper"}])");
  ask(Connection::Online);
  EXPECT_EQ(asked(), 6);
  EXPECT_EQ(app->names, std::vector<std::string>{"upper"});
}

TEST_F(FeaturePages, AnAnswerFromBeforeAReconnectionIsDroppedAndAskedAgain) {
  plugins(R"([{"name": "upper"}])");
  standin::zib::CallGate gate;
  // Holds the answer inside the engine until the gate opens, so the connection can drop and return
  // while the first question is on its way.
  standin.engine->Script({.method = "GET", .path = "/api/plugins", .hold = gate.Hold()});
  appstate::Snapshot snap;
  snap.Connection = Connection::Online;
  app->askApps(snap);
  gate.WaitArrived(1);
  snap.Connection = Connection::Reconnecting;
  app->askApps(snap);
  snap.Connection = Connection::Online;
  app->askApps(snap);  // a question is still running: none more
  // The answer now arrives with link 1 while the App is on link 2.
  gate.Open();
  joinTasks();
  EXPECT_EQ(asked(), 1);
  EXPECT_TRUE(app->names.empty()) << "the late answer is dropped";
  // The connection stays Online here, so this question can come only from the dropped answer
  // having cleared asked.
  ask(Connection::Online);
  EXPECT_EQ(asked(), 2);
  EXPECT_EQ(app->names, std::vector<std::string>{"upper"});
}

class FeatureColumn : public FeaturePages {
 protected:
  void SetUp() override {
    FeaturePages::SetUp();
    plugins(R"([{"name": "english"}, {"name": "upper"}, {"name": "lower"}])");
    app->state->setConnection(Connection::Online, "");
    view = [this](const ui::Context& ctx) { app->mainView(ctx); };
    // The first frame sends the plug-in question, the join brings in the names, and the second
    // frame is the first that can draw the rows.
    frame();
    joinTasks();
    frame();
  }
  std::vector<std::string> order() { return app->navOrder(app->state->Snapshot()); }
};

TEST_F(FeatureColumn, TheRowsTheirKeysAndTheirOrder) {
  std::vector<std::string> words = texts();
  // A missing text gives words.size(), so it must be ruled out first; otherwise it would pass as
  // coming after everything else.
  auto at = [&](const std::string& text) {
    return std::find(words.begin(), words.end(), text) - words.begin();
  };
  for (const char* text : {"English", "⌘E", "Title upper", "Apps", "Title lower"}) {
    EXPECT_LT(at(text), static_cast<long>(words.size())) << text;
  }
  EXPECT_LT(at("Title upper"), at("Apps")) << "the upper part has no heading";
  EXPECT_LT(at("Apps"), at("Title lower"));
  std::vector<std::string> keys = order();
  ASSERT_GE(keys.size(), 3u);
  // The right-pane feature "english" has a row but no key, so "app:upper" follows "highlights"
  // directly.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
            (std::vector<std::string>{"new", "highlights", "app:upper"}))
      << "the right-pane feature is not in the order";
  EXPECT_EQ(keys.back(), "app:lower");

  app->sel = "highlights";
  rt->focused = 0;  // no field holds the focus (the new-task composer took it first)
  testing::pressKey(*rt, platform::KeyArrowDown);
  EXPECT_EQ(app->sel, "app:upper");
  ASSERT_EQ(made.size(), 1u);
  // Moving by keyboard has to tell the page as well, not just change the selection.
  EXPECT_EQ(made[0]->calls, std::vector<std::string>{"shown"});
}

TEST_F(FeatureColumn, APageIsShownHiddenAndMadeOnce) {
  click(textNode("Title lower"));
  // Lets the page's request for "/status" and its update finish before answered is read.
  joinTasks();
  frame();
  EXPECT_EQ(app->sel, "app:lower");
  ASSERT_EQ(made.size(), 1u);
  shownPage* page = made[0];
  EXPECT_NE(textNode("Noting page"), nullptr);
  EXPECT_TRUE(page->answered) << "its Get reached the plug-in";
  bool reached = false;
  for (const standin::zib::Call& call : standin.engine->Received()) {
    // The page asked for "/status" only; the part with its plug-in's name was put in front on the
    // way.
    reached = reached || (call.method == "GET" && call.path() == "/api/plugins/lower/status");
  }
  EXPECT_TRUE(reached);

  app->selectHighlights();
  // The page is checked for "hidden" only after a frame has drawn the new selection.
  frame();
  EXPECT_EQ(page->calls, (std::vector<std::string>{"shown", "hidden"}));
  app->selectApp("lower");
  frame();
  // Selecting the feature again finds the page kept from the first time, so its calls go on in the
  // same list.
  EXPECT_EQ(made.size(), 1u) << "the same page again";
  EXPECT_EQ(page->calls, (std::vector<std::string>{"shown", "hidden", "shown"}));

  // A full-window screen hides it too.
  app->state->setConnection(Connection::Unpaired, "");
  frame();
  EXPECT_EQ(page->calls.back(), "hidden");
  app->state->setConnection(Connection::Online, "");

  // A key with the right prefix but no page behind it must draw the notice instead of failing.
  app->sel = "app:nowhere";
  frame();
  EXPECT_NE(textNode("This app isn’t in this Kuvo"), nullptr);
}

TEST_F(FeatureColumn, TheRightPaneRowTogglesTheSidePane) {
  click(textNode("English"));
  EXPECT_EQ(app->side, "english");
  frame();
  const ui::node* panel = nullptr;
  std::vector<const ui::node*> icons = iconNodes(top);
  for (const ui::node* n : icons) {
    // The tooltip is the only thing that tells an open right-pane row from a closed one here, so
    // the icon is found by its description.
    if (n->rare().description == locales::AppsCloseHint()) panel = n;
  }
  EXPECT_NE(panel, nullptr) << "the row says a click closes it";
  // The pane is open from the click, so this second route closes it, and the main selection never
  // takes the feature's key.
  app->selectApp("english");
  EXPECT_EQ(app->side, "") << "selecting a right-pane feature toggles it too";
  EXPECT_NE(app->sel, "app:english");
}

TEST_F(FeatureColumn, PagesGetTheThemesColours) {
  app->selectApp("upper");
  frame();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->seen.Ground, themes()[0].light.ground);
  EXPECT_EQ(made[0]->seen.Amber, themes()[0].light.amber);
  host.dark = true;
  // The page is not made again for the new theme: the same instance gets the dark colours with its
  // next build.
  rt->themeChanged();
  frame();
  EXPECT_EQ(made[0]->seen.Ground, themes()[0].dark.ground);
  EXPECT_EQ(made[0]->seen.InkStrong, themes()[0].dark.inkStrong);
}

}  // namespace
}  // namespace kuvo::mac
