// The Review section end to end, headless: the state model paired with the
// stand-in engine, the group and pages built in toolkit frames from its
// snapshots, and the pointer that drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/review/research.h"
#include "apps/mac/review/review.h"
#include "apps/mac/review/toolkit.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/json.h"
#include "base/time_layout.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::StateTestAccess;

class ReviewStandin : public testing::viewFrames {
 protected:
  void SetUp() override {
    // The base comes first, as the lines below use the host and app it provides.
    viewFrames::SetUp();
    host.windowSize = {900, 1400, 1};
    StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    view = [this](const ui::Context& ctx) {
      // Taken anew in each frame, so whatever the state has learnt by then is drawn.
      appstate::Snapshot snap = app->state->Snapshot();
      ui::Column(ctx).Children([&] { app->reviewGroup(ctx, snap); });
      ui::Column(ctx).Children([&] { app->reviewPane(ctx, snap); });
    };
  }
  void TearDown() override {
    // Background work still uses the app and the engine, so it is joined before the base takes
    // them down.
    settle();
    viewFrames::TearDown();
  }
  void load(const std::string& world) {
    ASSERT_TRUE(standin.engine->Data().Load(world));
    // Called directly rather than through run, so the to-dos are fetched before the frame draws
    // them.
    app->state->RefreshTodos(base::Background());
    frame();
  }
  // Joins the background work started so far, then draws.
  void settle() {
    // Joining comes first: a frame drawn before it could miss what the work brings.
    joinTasks();
    frame();
  }
  void clickText(const std::string& text) {
    ui::node* n = textNode(text);
    // A failed ASSERT leaves only this helper: the null node is not clicked, but the calling test
    // goes on.
    ASSERT_NE(n, nullptr) << text;
    click(n);
    settle();
  }

  // The tests find nodes by their English texts, so the locale is held for as long as the fixture
  // lives.
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

TEST_F(ReviewStandin, EachRowOpensItsPage) {
  load(R"({"todos": {"items": [{"id": 1, "title": "Rotate keys", "origin": "ops"},
                               {"id": 2, "title": "Renew", "closedAt": 5}],
                     "pages": ["outputs", "github"]},
           "projects": [{"path": "/src/app", "name": "App", "summary": "The app"}]})");
  std::vector<std::string> words = texts();
  // Stops the test here when fewer texts were drawn, since begin() + 12 below would run past the
  // end.
  ASSERT_GE(words.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 12),
            (std::vector<std::string>{"Review", "1", "Outputs", "Files tasks made", "To-do",
                                      "1 open", "Search", "Work records", "Projects",
                                      "Where things live", "GitHub", "Daily picks"}));
  struct {
    const char* row;
    const char* key;
    const char* shows;
  } cases[] = {
      {"Work records", "review:search", "Search work records"},
      {"Where things live", "review:projects", "App"},
      {"1 open", "review:todos", "Rotate keys"},
  };
  // Rows are clicked by their notes, and each page is proved by a text of its own content as well
  // as by the selection key.
  for (const auto& c : cases) {
    clickText(c.row);
    EXPECT_EQ(app->sel, c.key);
    EXPECT_NE(textNode(c.shows), nullptr) << c.key;
  }
  // A filter left from an earlier visit, set by hand so that the click has something to reset.
  app->outputs.task = 7;
  clickText("Files tasks made");
  EXPECT_EQ(app->sel, "review:outputs");
  EXPECT_EQ(app->outputs.task, 0) << "the navigation lists every task's outputs";
}

TEST_F(ReviewStandin, AProjectSavedUnderANewPathStaysOpenUnderIt) {
  load(R"({"todos": {"items": []},
           "projects": [{"path": "/src/old", "name": "App", "summary": "The app"},
                        {"path": "/src/other", "name": "Other", "summary": "More"}]})");
  app->selectReview("review:projects");
  settle();
  clickText("App");
  EXPECT_EQ(app->projectOpen, "/src/old");
  // Stands for typing in the Path field; projectOpen still says "/src/old", which the save sends
  // as the path to replace.
  app->projectDraft.Path = "/src/new";
  frame();
  clickText("Save");
  EXPECT_EQ(app->projectOpen, "/src/new");
  EXPECT_EQ(app->projectErr, "");
  std::vector<std::string> paths;
  for (const zibapi::Project& p : *app->state->Snapshot().Review.Projects) paths.push_back(p.Path);
  // Sorted because the order of the cards is not under test. Two paths rather than three show that
  // the old card was replaced.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/src/new", "/src/other"}));
}

// An answer for a card the user has left, for another card since, changes
// neither that card's form nor what is open: the save's answer opened the
// saved card over the other's typed fields, the others closed it.
TEST_F(ReviewStandin, AnAnswerForAnotherCardLeavesTheOpenFormAsTyped) {
  load(R"({"todos": {"items": []},
           "projects": [{"path": "/src/a", "name": "Alpha", "summary": "First"},
                        {"path": "/src/b", "name": "Beta", "summary": "Second"}]})");
  app->selectReview("review:projects");
  settle();
  std::vector<std::function<void()>> held;
  // Keeps each UI answer instead of running it, so the test decides when it arrives. The work
  // itself is joined by clickText, so the answer is already in held when it returns.
  app->dispatch = [&](std::function<void()> fn) { held.push_back(std::move(fn)); };
  // Says yes to the question that Delete asks; the other two buttons ask nothing.
  app->ask = [](auto&&...) { return true; };
  // Every turn begins by opening Alpha, so Delete, which removes that card, comes last.
  for (const char* button : {"Save", "Describe again", "Delete"}) {
    clickText("Alpha");
    ASSERT_EQ(app->projectOpen, "/src/a") << button;
    clickText(button);
    ASSERT_EQ(held.size(), 1u) << button;
    app->projectOpen.clear();  // back to the list
    frame();
    clickText("Beta");
    // Typed after Beta is opened, since opening a card fills the draft afresh.
    app->projectDraft.Summary = "typed meanwhile";
    // Taken out before it runs, so that held is empty for the next turn's count of exactly one.
    std::function<void()> answer = std::move(held.front());
    held.clear();
    answer();
    frame();
    EXPECT_EQ(app->projectOpen, "/src/b") << button;
    EXPECT_EQ(app->projectDraft.Path, "/src/b") << button;
    EXPECT_EQ(app->projectDraft.Summary, "typed meanwhile") << button;
    // The answer must free the buttons even when its card was left; otherwise the next turn's
    // click would start nothing.
    EXPECT_FALSE(app->projectBusy) << button;
    app->projectOpen.clear();
    frame();
  }
  // The replacement refers to held, a local that is gone by the time TearDown settles.
  app->dispatch = nullptr;
}

// A to-do closed while the form moved on to another leaves that form open
// with the note typed in it, where the answer closed it.
TEST_F(ReviewStandin, AClosedToDoLeavesTheFormMovedToAnother) {
  load(R"({"todos": {"items": [{"id": 1, "title": "Rotate keys", "origin": "ops"},
                               {"id": 2, "title": "Renew", "origin": "ops"}]}})");
  app->selectReview("review:todos");
  settle();
  std::vector<std::function<void()>> held;
  app->dispatch = [&](std::function<void()> fn) { held.push_back(std::move(fn)); };
  clickText("Rotate keys");
  // "Done" opens the note form under the to-do and "Mark done" sends it, so one answer is held
  // after the pair.
  clickText("Done");
  clickText("Mark done");
  ASSERT_EQ(held.size(), 1u);
  clickText("Renew");
  clickText("Done");
  ASSERT_EQ(app->todoClosing, 2);
  app->todoNote = "typed meanwhile";
  held.front()();
  frame();
  EXPECT_EQ(app->todoClosing, 2);
  EXPECT_EQ(app->todoNote, "typed meanwhile");
  EXPECT_NE(textNode("Mark done"), nullptr) << "the form stays under the second to-do";
  app->dispatch = nullptr;
  app->state->RefreshTodos(base::Background());
  settle();
  // Read from a fresh fetch: the first to-do was really closed in the engine, and the second,
  // whose form was only opened, was not. Both sides are truth values, so one line covers either
  // case.
  for (const zibapi::Todo& todo : *app->state->Snapshot().Review.Todos) {
    EXPECT_EQ(todo.ClosedAt != 0, todo.ID == 1) << todo.ID;
  }
}

TEST_F(ReviewStandin, TheUpgradeButtonMakesOneTaskPerCheck) {
  // Makes the same world for a given check time, so the two loads below differ in checkedAt alone.
  // Only git on studio is behind, hence the single upgrade.
  auto toolkit = [](int checkedAt) {
    return R"({"toolkit": {"checkedAt": )" + std::to_string(checkedAt) +
           R"(, "machines": [{"name": "studio"}, {"name": "air", "error": "unreachable"}],
              "tools": [{"name": "git", "cells": {
                "studio": {"version": "2.4", "state": "behind", "latest": "2.5"},
                "air": {"version": "2.5", "state": "ok"}}}]}})";
  };
  load(R"({"todos": {"items": []}})");
  ASSERT_TRUE(standin.engine->Data().Load(toolkit(1000)));
  app->selectReview("review:toolkit");
  settle();
  EXPECT_NE(textNode("1 upgrade available"), nullptr);
  EXPECT_NE(textNode("git"), nullptr);
  clickText("Have Kuvo upgrade");
  base::Result<base::Json> tasks = base::ParseJSON(standin.engine->Data().Read("tasks"));
  ASSERT_TRUE(tasks);
  ASSERT_EQ(tasks->size(), 1u);
  const int64_t made = (*tasks)[0].value("id", int64_t{0});
  base::Result<base::Json> timelines = base::ParseJSON(standin.engine->Data().Read("timelines"));
  ASSERT_TRUE(timelines);
  // The prompt is read back from the first entry of the new task's timeline in the engine, not
  // from the app.
  const std::string prompt = (*timelines)[std::to_string(made)][0].value("text", "");
  zibapi::Toolkit record = *app->state->Snapshot().Review.Toolkit;
  EXPECT_EQ(prompt, toolkitUpgradePrompt(record));
  EXPECT_NE(prompt.find("- git on studio: 2.4 → 2.5"), std::string::npos) << prompt;
  EXPECT_EQ(app->sel, "task:" + std::to_string(made));

  app->sel = "review:toolkit";
  frame();
  // Back on the page, the task made for this check turns the offer into a way to open it, and the
  // engine must still hold one task afterwards.
  EXPECT_EQ(textNode("Have Kuvo upgrade"), nullptr);
  clickText("Open the upgrade task");
  EXPECT_EQ(app->sel, "task:" + std::to_string(made));
  EXPECT_EQ(base::ParseJSON(standin.engine->Data().Read("tasks"))->size(), 1u)
      << "opening the task makes no other";

  // The check time moves from 1000 to 2000, so the task made for the first check no longer answers
  // for this one.
  ASSERT_TRUE(standin.engine->Data().Load(toolkit(2000)));
  app->selectReview("review:toolkit");
  settle();
  EXPECT_NE(textNode("Have Kuvo upgrade"), nullptr) << "a newer check asks again";
}

TEST_F(ReviewStandin, AReportIsPublishedThenTakenOffWithACachedSite) {
  const std::string expires = "2026-05-04T10:30:00Z";
  load(R"({"todos": {"items": []},
           "research": [{"slug": "solar", "title": "Solar panels", "question": "Worth it?",
                         "status": "draft", "body": "## Summary"}],
           "researchAnswers": {"unpublish": {"site": "cached", "expires": ")" +
       expires + R"("}}})");
  std::vector<std::string> asked;
  // Notes the title of each question and agrees, so the test can check that publishing and
  // unpublishing each asked once, in that order.
  app->ask = [&](const std::string& title, const std::string&, const std::string&,
                 const std::string&) {
    asked.push_back(title);
    return true;
  };
  app->selectReview("review:research");
  settle();
  clickText("Solar panels");
  EXPECT_EQ(app->researchOpen, "solar");
  EXPECT_EQ(app->researchShown.Body, "## Summary");

  clickText("Publish");
  EXPECT_EQ(app->researchShown.Status, "published");
  EXPECT_EQ(app->researchShown.Body, "## Summary") << "the loaded body stays";
  EXPECT_NE(textNode("Published; it is on the site"), nullptr);

  clickText("Unpublish");
  EXPECT_EQ(asked,
            (std::vector<std::string>{"Publish research report", "Unpublish research report"}));
  EXPECT_EQ(app->researchShown.Status, "draft");
  // The engine gives the time in UTC and the page shows it in local time to the minute; converting
  // it here the same way lets the test pass in any time zone.
  std::string until = stampOf(base::LocalTimeOf(*parseRFC3339(expires)), "2006-01-02 15:04");
  EXPECT_NE(textNode("Taken off the site; it is a draft again, but the hosting network’s cache "
                     "near your Mac may show the old page until " +
                     until + "; that cache can’t be cleared"),
            nullptr)
      << until;
}

// The engine names where a report was published; only a web address is
// offered to the browser, never a file, an application or another scheme.
TEST_F(ReviewStandin, OpenOnSiteIsOfferedForAWebAddressOnly) {
  load(R"({"todos": {"items": []},
           "research": [
             {"slug": "solar", "title": "Solar panels", "question": "Worth it?",
              "status": "published", "url": "https://reports.example/solar", "body": "## S"},
             {"slug": "app", "title": "An app", "question": "Q", "status": "published",
              "url": "file:///System/Applications/Calculator.app", "body": "## A"},
             {"slug": "scheme", "title": "A scheme", "question": "Q", "status": "published",
              "url": "x-other-app://run?cmd=1", "body": "## B"}]})");
  app->selectReview("review:research");
  settle();
  clickText("Solar panels");
  clickText("Open on site");
  // The host records the addresses it is asked to open, so no browser is needed.
  EXPECT_EQ(host.openedURLs, std::vector<std::string>{"https://reports.example/solar"});
  for (const char* title : {"An app", "A scheme"}) {
    app->closeResearch();
    settle();
    clickText(title);
    // Makes sure the report's page is the one drawn; without this, a page that failed to open
    // would also lack the button and pass.
    ASSERT_EQ(app->researchShown.Title, title);
    EXPECT_EQ(textNode("Open on site"), nullptr) << title;
  }
  // Still the one address from the first report: opening the other two pages sent nothing to the
  // host.
  EXPECT_EQ(host.openedURLs.size(), 1u);
}

}  // namespace
}  // namespace kuvo::mac
