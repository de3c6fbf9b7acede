#pragma once

// Test support for the application's small views: an App (appFixture) with
// a headless toolkit engine (real layout, the test text engine, the fake
// clock) whose view runs `view` inside a root column,
// and readers of what the view built (texts, icons, the node holding a
// text) and pointer input (hover, click) on the test backend.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/shell/app_test_support.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac::testing {

class viewFrames : public appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    host.windowSize = {600, 400, 1};
    sys = orvo::text::detail::newSystem(
        [] { return std::make_unique<orvo::text::testengine::Engine>(); });
    rt = orvo::ui::newRuntime(
        [this](orvo::ui::context& c) {
          orvo::ui::Context ctx = orvo::ui::makeContext(&c);
          orvo::ui::Element root = orvo::ui::Column(ctx).Width(600);
          root.Children([&] {
            if (view) view(ctx);
          });
          top = root.node();
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void TearDown() override {
    rt->close();
    rt.reset();
    appFixture::TearDown();
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // Moves the pointer to the middle of n, then runs a frame.
  void hover(const orvo::ui::node* n) {
    orvo::ui::Rect b = n->Bounds();
    orvo::platform::SurfaceEvent ev;
    ev.Kind = orvo::platform::EventPointerMove;
    ev.X = b.X + b.W / 2;
    ev.Y = b.Y + b.H / 2;
    rt->routeEvent(ev);
    frame();
  }
  void click(const orvo::ui::node* n) {
    orvo::ui::Rect b = n->Bounds();
    clickAt(*rt, b.X + b.W / 2, b.Y + b.H / 2);
  }

  // Every text drawn under n (the root column by default, the overlay
  // too), in tree order.
  std::vector<std::string> texts(const orvo::ui::node* n = nullptr) {
    std::vector<std::string> out;
    walk(n != nullptr ? n : top, [&](const orvo::ui::node* m) {
      if (m->kind == orvo::ui::Kind::kText) out.push_back(m->text);
    });
    if (n == nullptr && rt->c.overlay != nullptr) {
      walk(rt->c.overlay, [&](const orvo::ui::node* m) {
        if (m->kind == orvo::ui::Kind::kText) out.push_back(m->text);
      });
    }
    return out;
  }
  // The first text node holding exactly text, or null.
  orvo::ui::node* textNode(std::string_view text) {
    orvo::ui::node* found = nullptr;
    auto look = [&](const orvo::ui::node* m) {
      if (found == nullptr && m->kind == orvo::ui::Kind::kText && m->text == text) {
        found = const_cast<orvo::ui::node*>(m);
      }
    };
    walk(top, look);
    if (rt->c.overlay != nullptr) walk(rt->c.overlay, look);
    return found;
  }
  // The icons drawn under n, in tree order.
  std::vector<const orvo::ui::node*> iconNodes(const orvo::ui::node* n) {
    std::vector<const orvo::ui::node*> out;
    walk(n, [&](const orvo::ui::node* m) {
      if (m->kind == orvo::ui::Kind::kIcon) out.push_back(m);
    });
    return out;
  }
  static void walk(const orvo::ui::node* n, const std::function<void(const orvo::ui::node*)>& fn) {
    if (n == nullptr) return;
    fn(n);
    for (const orvo::ui::node* m = n->first; m != nullptr; m = m->next) walk(m, fn);
  }

  orvo::ui::frametest::recordingHost host;
  std::unique_ptr<orvo::text::System> sys;
  std::unique_ptr<orvo::ui::engine> rt;
  std::function<void(const orvo::ui::Context&)> view;
  orvo::ui::node* top = nullptr;
};

}  // namespace kuvo::mac::testing
