#pragma once

// Test support for the comparisons of a window kept through many snapshots
// with a fresh one that sees only the last: an App (its state model never
// started) on a clock of its own, in a headless toolkit engine with the test
// text engine, whose view shows one page of `snap`, and the texts it shows
// with where they stand.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac::testing {

// A text shown, with its committed box to a hundredth of a point: a history
// scrolled to its end through many frames and one laid out at its end once
// add up apart.
using shownText = std::tuple<std::string, float, float, float, float>;

class snapshotWindow {
 public:
  using page = std::function<void(App&, const orvo::ui::Context&, const appstate::Snapshot&)>;

  // A window of width x height at nowMs, showing page with the App's
  // selection sel.
  snapshotWindow(int64_t nowMs, std::string sel, float width, float height, page view) {
    at(nowMs);
    appstate::Deps deps;
    // Never read: the state model is not started.
    deps.Store = std::make_shared<credfile::Store>("/nonexistent/credentials.json");
    deps.Clock = &clock;
    appOptions options;
    options.clock = &clock;
    app = newAppWith(std::move(deps), std::move(options));
    app->sel = std::move(sel);
    host.windowSize = {width, height, 1};
    rt = orvo::ui::newRuntime(
        [this, view = std::move(view)](orvo::ui::context& c) {
          view(*app, orvo::ui::makeContext(&c), snap);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  snapshotWindow(const snapshotWindow&) = delete;
  snapshotWindow& operator=(const snapshotWindow&) = delete;
  ~snapshotWindow() { rt->close(); }

  // The clock moved on to nowMs.
  void at(int64_t nowMs) {
    clock.Advance(base::TimePoint(std::chrono::milliseconds(nowMs)) - clock.Now());
  }
  // Frames two seconds apart until the view has settled: motion run to its
  // end and a list's rows measured.
  void settle(int frames) {
    for (int i = 0; i < frames; i++) {
      clock.Advance(std::chrono::seconds(2));
      rt->changed();
      rt->runFrame();
    }
  }
  // Every text in the window, with where it was committed, in tree order.
  std::vector<shownText> shown() const {
    std::vector<shownText> out;
    std::function<void(const orvo::ui::node*)> walk = [&](const orvo::ui::node* n) {
      if (n->kind == orvo::ui::Kind::kText && n->st != nullptr && !n->st->invisible &&
          n->st->vw > 0 && n->st->vh > 0) {
        orvo::ui::Rect b = n->Bounds();
        auto near = [](float v) { return std::round(v * 100) / 100; };
        out.emplace_back(n->text, near(b.X), near(b.Y), near(b.W), near(b.H));
      }
      for (const orvo::ui::node* c = n->first; c != nullptr; c = c->next) walk(c);
    };
    if (rt->c.root != nullptr) walk(rt->c.root);
    return out;
  }

  base::FakeClock clock;
  std::unique_ptr<App> app;
  std::unique_ptr<orvo::text::System> sys = orvo::text::detail::newSystem(
      [] { return std::make_unique<orvo::text::testengine::Engine>(); });
  orvo::ui::frametest::recordingHost host;
  std::unique_ptr<orvo::ui::engine> rt;
  appstate::Snapshot snap;
};

// An agent's answer or report of one to three parts in markdown: plain,
// bold, a list, code, and a paragraph that wraps in a narrow window.
inline std::string agentMarkdown(std::mt19937& rng) {
  static const char* kParts[] = {"The tests pass.", "**Done**: the parser is fixed.",
                                 "- one\n- two\n- three", "See `main.cpp`, line 40.",
                                 "A longer answer that wraps over more than one line of the page "
                                 "when the window is as narrow as this one."};
  std::string text;
  for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; i--) {
    if (!text.empty()) text += "\n\n";
    text += kParts[std::uniform_int_distribution<size_t>(0, std::size(kParts) - 1)(rng)];
  }
  return text;
}

}  // namespace kuvo::mac::testing
