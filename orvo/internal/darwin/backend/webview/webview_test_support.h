#pragma once

// Test support for the web-view tests: a fixture whose page windows (400 by
// 300 unless the options say otherwise) report to a recording handler on the
// process's one backend, and which closes them, runs WebKit's pending work
// and restores the optional selectors after each test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "standin/darwin/test_support.h"
#include "standin/webkit/webkit.h"

namespace orvo::darwin::backend::testing {

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override { theBackend(); }
  void TearDown() override {
    for (auto& w : made_) w->Close();
    standin::webkit::RunPending();
    standin::webkit::ResetSelectors();
  }
  std::shared_ptr<window> make(platform::WindowOptions o = {}) {
    o.Width = o.Width == 0 ? 400 : o.Width;
    o.Height = o.Height == 0 ? 300 : o.Height;
    auto w = newWindow(o, handler_);
    made_.push_back(w);
    return w;
  }
  // The window's preferences as the configuration holds them now.
  static Id preferences(const window& w) {
    return send(send(w.web.get(), "configuration"), "preferences");
  }

  standin::darwin::testing::ScopedPool pool_;
  RecordingWindowHandler handler_;
  std::vector<std::shared_ptr<window>> made_;
};

}  // namespace orvo::darwin::backend::testing
