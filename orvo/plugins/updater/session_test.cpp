#include <gtest/gtest.h>

#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/plugins/updater/updater_test_support.h"

namespace orvo::updater {
namespace {

using testing::Harness;

std::shared_ptr<session> newSession(Harness& h, bool user) {
  return std::make_shared<session>(h.shared(), h.u().text(), user);
}

TEST(Session, PromptRisesOnlyWhenTheButtonsChange) {
  Harness h;
  auto s = newSession(h, true);
  const frontend::text& t = s->texts();
  struct Step {
    std::string name;
    View view;
    int want;
  };
  View relabelled = frontend::checkingView(t);
  relabelled.Buttons[0].Label = "Stop";
  View flagged = frontend::checkingView(t);
  flagged.Buttons[0].Aside = true;
  const Step steps[] = {
      {"first view", frontend::checkingView(t), 1},
      {"same buttons", frontend::checkingView(t), 1},
      {"same buttons, other title", frontend::downloadingView(t, 5, 10), 1},
      {"a label", relabelled, 2},
      {"a flag", flagged, 3},
      {"disabled cancel", frontend::installingView(t), 4},
  };
  for (const Step& step : steps) {
    s->set(step.view);
    EXPECT_EQ(s->Current().first.Prompt, step.want) << step.name;
  }
  s->close();
}

TEST(Session, RespondAcceptsOneAnswerPerPromptAndOneQueued) {
  Harness h;
  auto s = newSession(h, true);
  const frontend::text& t = s->texts();
  s->set(frontend::installingView(t));
  int p = s->Current().first.Prompt;
  s->Respond(p, "cancel", false);  // disabled
  EXPECT_FALSE(s->context().Done());
  EXPECT_EQ(s->Current().first.Prompt, p);

  s->set(frontend::availableView(t, {"Kuvo", "1.0", true}, h.offer("2.0"), false));
  p = s->Current().first.Prompt;
  s->Respond(p, "relaunch", false);   // not offered
  s->Respond(p - 1, "later", false);  // an old prompt
  s->Respond(p, "later", true);
  s->Respond(p, "install", false);      // the same prompt again
  s->Respond(p + 1, "install", false);  // a new prompt, but one answer is queued
  EXPECT_EQ(s->wait(), std::make_pair(Action("later"), true));

  s->set(frontend::checkingView(t));
  s->Respond(s->Current().first.Prompt, "cancel", false);
  EXPECT_TRUE(s->context().Done());
  EXPECT_EQ(s->wait(), std::make_pair(Action("close"), false));
  s->close();
}

TEST(Session, FitLimitsTheRequestedSize) {
  struct Case {
    bool release;
    int width, height;
    std::string want;
  };
  const Case cases[] = {
      {false, 2000, 10, "size 1000x80"}, {false, 300, 700, "size 480x600"},
      {false, 500, 200, "size 500x200"}, {true, 700, 100, "size 700x440"},
      {true, 100, 900, "size 620x440"},
  };
  for (const Case& c : cases) {
    Harness h;
    auto s = newSession(h, true);
    View v = frontend::checkingView(s->texts());
    v.Release = c.release;
    s->set(v);
    s->show();
    ASSERT_EQ(h.windows.size(), 1u);
    s->Fit(c.width, c.height);
    EXPECT_EQ(h.windows[0]->calls().back(), c.want);
    s->close();
  }
}

TEST(Session, WindowFollowsTheViewsKind) {
  Harness h;
  auto s = newSession(h, true);
  const frontend::text& t = s->texts();
  s->set(frontend::checkingView(t));
  s->show();
  ASSERT_EQ(h.windows.size(), 1u);
  const orvo::WindowOptions& o = *h.windows[0]->options;
  EXPECT_EQ(o.Title, "Software Update");
  EXPECT_EQ(std::make_pair(o.Width, o.Height), std::make_pair(480, 148));
  EXPECT_TRUE(o.UseContentSize && o.Hidden && o.DisableResize && o.DisableMaximize &&
              o.DisableFullScreen);
  EXPECT_EQ(o.BackgroundColor, "light-dark(#ececec, #1e1e1e)");
  s->set(frontend::availableView(t, {"Kuvo", "1.0", true}, h.offer("2.0", "- new"), false));
  s->set(frontend::readyView(t, {"Kuvo", "1.0", true}, h.offer("2.0")));
  EXPECT_EQ(h.windows[0]->calls(), (std::vector<std::string>{"show", "focus", "size 620x440",
                                                             "center", "size 480x148", "center"}));
  // Closing the window ends the session's context.
  h.windows[0]->Close();
  EXPECT_TRUE(s->context().Done());
  s->close();
}

TEST(Session, ShowAfterCloseOpensNothingAndPromoteOpens) {
  Harness h;
  auto closed = newSession(h, true);
  closed->set(frontend::checkingView(closed->texts()));
  closed->close();
  closed->show();
  closed->promote();
  EXPECT_TRUE(h.opened.empty());
  EXPECT_EQ(closed->wait().first, "close");

  auto hidden = newSession(h, false);
  hidden->set(frontend::downloadingView(hidden->texts(), 1000000, 4000000));
  EXPECT_FALSE(hidden->isShown());
  hidden->promote();
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_TRUE(hidden->User());
  auto [view, changed] = h.opened[0]->Current();
  EXPECT_EQ(view.Message, "1.0 MB of 4.0 MB");
  EXPECT_EQ(h.windows.at(0)->calls(), (std::vector<std::string>{"show", "focus"}));
  hidden->promote();  // open already: brought to the front
  EXPECT_EQ(h.windows.at(0)->calls(), (std::vector<std::string>{"show", "focus", "show", "focus"}));
  hidden->close();
  EXPECT_EQ(h.windows.at(0)->calls().back(), "close");
}

}  // namespace
}  // namespace orvo::updater
