#pragma once

// Test support for the main window as a whole: its view (App::mainView)
// built in frames of a headless toolkit engine (viewFrames) in a window of
// 1300 x 1000, online over a paired stand-in engine, in English and UTC.
//
// Thread contract: the test's thread is the UI thread; the state model's
// reads run on its own tasks, which TearDown joins.

#include <optional>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/testing/time_zone.h"

namespace kuvo::mac::testing {

class mainWindowFrames : public viewFrames {
 protected:
  void SetUp() override {
    zone.emplace("UTC0");
    viewFrames::SetUp();
    host.windowSize = {1300, 1000, 1};
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    app->state->setConnection(appstate::Connection::Online, "");
    view = [this](const orvo::ui::Context& ctx) { app->mainView(ctx); };
  }
  void TearDown() override {
    joinTasks();
    viewFrames::TearDown();
    zone.reset();
  }

  std::optional<base::testing::ScopedTimeZone> zone;
  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
};

}  // namespace kuvo::mac::testing
