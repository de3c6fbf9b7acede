// Questions asked from background tasks against a real main window over the
// framework's test backend: the second of two asked at once is answered no
// at once, the first waits for its answer.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/widgets/dialogs.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace kuvo::mac {
namespace {

class QuestionWindow : public testing::appFixture {
 protected:
  orvo::testing::WindowApp framework;
};

TEST_F(QuestionWindow, ASecondQuestionWhileOneShowsIsAnsweredNoAtOnce) {
  make();
  std::optional<bool> first, second;
  std::thread firstAsker, secondAsker;
  std::function<void()> done, whenShown;
  framework.runWith([&] {
    app->createMainWindow();
    done = framework.hold();
    firstAsker = std::thread([&] { first = app->dialogAsk("One", "First?", "", "Yes"); });
    // On the UI thread: once the first question is shown, a second one asks.
    whenShown = [&] {
      if (!app->asking) return framework.later(whenShown);
      EXPECT_EQ(app->asking->message, "First?");
      EXPECT_FALSE(app->asking->returnYes);
      secondAsker = std::thread([&] {
        second = app->dialogConfirm("Two", "Second?", "", "Yes");
        app->uiUpdate([&] {
          EXPECT_EQ(app->asking->message, "First?") << "the first stays";
          std::function<void(bool)> answer = std::move(app->asking->answer);
          app->asking.reset();
          answer(true);
          done();
        });
      });
    };
    framework.later(whenShown);
  });
  firstAsker.join();
  secondAsker.join();
  EXPECT_EQ(second, std::optional<bool>(false));
  EXPECT_EQ(first, std::optional<bool>(true));
}

}  // namespace
}  // namespace kuvo::mac
