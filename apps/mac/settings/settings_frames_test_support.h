#pragma once

// Test support of the settings pages: one page of an App drawn in a headless
// window (real layout, the recording host), with readers of the texts it
// drew and clicks on them.
//
//   settingsFrames page([&](const ui::Context& ctx) { app->devicesTab(ctx, snap); });
//   page.frame();
//   page.click(page.nodes("Unpair").front());

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/shell/app_test_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac::testing {

class settingsFrames {
 public:
  explicit settingsFrames(std::function<void(const orvo::ui::Context&)> view) {
    host.windowSize = {700, 1600, 1};
    rt = orvo::ui::frametest::testRuntime(
        [this, view = std::move(view)](orvo::ui::context& c) {
          view(orvo::ui::makeContext(&c));
          root = c.root;
        },
        host);
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // The nodes drawing exactly text, in tree order.
  std::vector<orvo::ui::node*> nodes(const std::string& text) {
    std::vector<orvo::ui::node*> out;
    std::function<void(orvo::ui::node*)> walk = [&](orvo::ui::node* n) {
      for (; n != nullptr; n = n->next) {
        if (n->text == text) out.push_back(n);
        walk(n->first);
      }
    };
    walk(root);
    return out;
  }
  bool drew(const std::string& text) { return !nodes(text).empty(); }
  // A click in the middle of n, then a frame.
  void click(const orvo::ui::node* n) {
    orvo::ui::Rect b = n->Bounds();
    clickAt(*rt, b.X + b.W / 2, b.Y + b.H / 2);
  }

  orvo::ui::frametest::recordingHost host;
  std::unique_ptr<orvo::ui::engine> rt;
  orvo::ui::node* root = nullptr;
};

}  // namespace kuvo::mac::testing
