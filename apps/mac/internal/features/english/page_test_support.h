/*
 * Drives the page by hand, one step at a time. Work that the model hands to Run or Update waits in
 * two queues until drain() executes it on the calling thread, and time moves only when a test
 * advances the fake clock shared by model and window host. Building the view records the root
 * node, and the lookups walk that tree, so a change to the model has to be followed by frame()
 * before a test reads nodes. press() and click() send events through the runtime and end with a
 * frame of their own.
 */
#pragma once

// Test support for the practice page's tests: a fixture that shows the page
// in headless frames of a window on the test backend, with its model against
// a paired stand-in engine, and gives a test keys, clicks, element lookups
// and practice screens of its own; colours that tell every role apart.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/english/test_folder.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "orvo/i18n/catalog.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/ui/window/window_test_support.h"

namespace kuvo::features::english::testing {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

// Every role its own colour, so that a test can tell which one was used.
inline features::Colors testColors() {
  // Only red varies, from 1 to 15, so a new role needs a red value not yet taken for comparisons
  // to stay unambiguous.
  auto c = [](uint8_t r) { return ui::Color{r, 10, 20, 255}; };
  return {.Ground = c(1),
          .Card = c(2),
          .Line = c(3),
          .ButtonLine = c(4),
          .Ink = c(5),
          .InkStrong = c(6),
          .Ink2 = c(7),
          .Ink3 = c(8),
          .Accent = c(9),
          .OnAccent = c(10),
          .Danger = c(11),
          .Card2 = c(12),
          .Nav = c(13),
          .Online = c(14),
          .Amber = c(15)};
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the language because tests compare literal English texts such as "1 second"; TearDown
    // takes the function away again.
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
    fc = features::Context{
        .Get =
            [this](const base::Context& ctx, std::string_view path) {
              return paired.client->Plugin(ctx, "GET", "english", path, "");
            },
        .Post =
            [this](const base::Context& ctx, std::string_view path, std::string_view body) {
              return paired.client->Plugin(ctx, "POST", "english", path, body);
            },
        .Run = [this](std::function<void()> fn) { queue(runs, std::move(fn)); },
        .Update = [this](std::function<void()> fn) { queue(updates, std::move(fn)); }};
    Model::Options options{
        .clock = &clock,
        .sounds = {.play = [](const orvo::audio::Sound&, double) {}},
        .play = [](const base::Context&, const std::string&) { return base::Error{}; }};
    p = std::make_unique<page>(fc, options, settingsFile());
    english::Settings s = p->m->Settings;
    s.AutoRead = false;
    p->m->SetSettings(s);

    sys = orvo::text::detail::newSystem(
        [] { return std::make_unique<orvo::text::testengine::Engine>(); });
    auto made = backend.NewWindow({.Width = 420, .Height = 900, .Surface = true}, events);
    // A failure here skips the test body but still runs TearDown, where resetting the null host
    // and window does nothing.
    ASSERT_TRUE(made.has_value());
    platformWindow = *made;
    auto* surface = static_cast<platform::testbackend::TestSurface*>(platformWindow->Surface());
    surface->size = {.Width = 420, .Height = 900, .Scale = 1};
    window = std::make_unique<ui::testing::TestWindow>(*surface);
    // The callback uses p and root on each build, so the page has to outlive the host.
    host = ui::attachHost(
        window->conn,
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          root = c.root;
          p->View(ctx, colors);
        },
        clock);
    // The runtime borrows this raw pointer; the fixture keeps ownership and drops the host before
    // sys is destroyed.
    host->rt->text = sys.get();
  }

  void TearDown() override {
    // Queued functions may still refer to the page, so they run while it exists; the host goes
    // before the page its callback draws.
    drain();
    host.reset();
    window.reset();
    p.reset();
    orvo::i18n::SetLocaleFunc(nullptr);
  }

  std::string settingsFile() const { return folder.Path() + "/english.json"; }

  void queue(std::deque<std::function<void()>>& q, std::function<void()> fn) {
    std::lock_guard lock(queueMu);
    q.push_back(std::move(fn));
  }

  void drain() {
    for (;;) {
      // Taken out under the lock but called after it is released, because a function may queue
      // more work and would otherwise deadlock on the same mutex. Waiting runs go before updates,
      // and the loop also executes whatever is added meanwhile.
      std::function<void()> next;
      {
        std::lock_guard lock(queueMu);
        if (!runs.empty()) {
          next = std::move(runs.front());
          runs.pop_front();
        } else if (!updates.empty()) {
          next = std::move(updates.front());
          updates.pop_front();
        }
      }
      if (!next) return;
      next();
    }
  }

  ui::engine& rt() { return *host->rt; }
  void frame() {
    // Tests write model fields directly, so the change is announced here instead of relying on the
    // page to do it.
    rt().changed();
    rt().runFrame();
  }
  void press(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    // Both codes are equal here; a test of differing ones, such as KeyNone with physical KeyC,
    // builds its own event.
    ev.Key = ev.PhysicalKey = k;
    rt().routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt().routeEvent(ev);
    frame();
  }
  void click(const ui::node* n) {
    // Returns from click() only; the calling test continues after the recorded failure.
    ASSERT_NE(n, nullptr);
    for (auto kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      // Aims at the centre, so the node needs a position from an earlier frame: x 100 and width 40
      // give 120.
      ev.X = n->x + n->w / 2;
      ev.Y = n->y + n->h / 2;
      ev.Clicks = 1;
      rt().routeEvent(ev);
    }
    frame();
  }

  // The first element of this frame that matches, depth first.
  ui::node* find(const std::function<bool(const ui::node&)>& match, ui::node* from = nullptr) {
    std::function<ui::node*(ui::node*)> walk = [&](ui::node* n) -> ui::node* {
      for (; n != nullptr; n = n->next) {
        // A match that returns false throughout makes the walk visit every node below the start,
        // which tests use to collect several.
        if (match(*n)) return n;
        if (ui::node* inner = walk(n->first)) return inner;
      }
      return nullptr;
    };
    ui::node* start = from != nullptr ? from : root;
    // The start node itself is not tested, only what lies below it. A null from means the whole
    // tree, so check an inner lookup before passing it on.
    return start == nullptr ? nullptr : walk(start->first);
  }
  ui::node* keyed(const std::string& key, ui::node* from = nullptr) {
    return find([&](const ui::node& n) { return n.extra().key == ui::Key(key); }, from);
  }
  ui::node* labelled(const std::string& label) {
    return find([&](const ui::node& n) { return n.extra().label == label; });
  }
  ui::node* withText(const std::string& text, ui::node* from = nullptr) {
    return find([&](const ui::node& n) { return n.kind == ui::Kind::kText && n.text == text; },
                from);
  }
  static std::vector<const ui::node*> children(const ui::node* n) {
    std::vector<const ui::node*> out;
    for (const ui::node* c = n->first; c != nullptr; c = c->next) out.push_back(c);
    return out;
  }
  static float shift(const ui::node* n) {
    // An unset transform reads as 0, the same as a row moved back to its place.
    return n->rare().transform.m.Set ? n->rare().transform.m.X : 0;
  }

  // A round of the stand-in's items in word mode, on its first screen.
  void startRound() {
    p->m->Start("word");
    drain();
    ASSERT_EQ(p->m->Phase, PhasePractice);
    frame();
  }
  // A practice screen for the step alone.
  void screen(Step step) {
    // Replaces the question, item and slots but draws nothing, and leaves counters such as Keys
    // and Wrongs running, so compare those as differences.
    Question q;
    // Copies the text before the step is moved away on the next line.
    q.Item = std::make_shared<const Item>(Item{.ID = "x", .Text = step.Text});
    q.Step = std::move(step);
    q.Position = q.Count = 1;
    Model& m = *p->m;
    m.Questions = {q};
    m.Items = {*q.Item};
    m.Index = 0;
    m.Slots = NewSlots(m.Questions[0].Step.Text);
    m.Settled = false;
    m.Phase = PhasePractice;
  }
  // The typed-text elements of slot i, as (text, colour, struck) triples.
  struct piece {
    std::string text;
    ui::Color color;
    bool struck = false;
    bool operator==(const piece&) const = default;
  };

  // Members are destroyed in reverse order, so the clock, engine and queues declared here outlast
  // the page that uses them.
  base::FakeClock clock;
  zibapi::testing::PairedEngine paired = zibapi::testing::StartPairedEngine();
  std::mutex queueMu;
  std::deque<std::function<void()>> runs, updates;
  testing::Folder folder;
  features::Context fc;
  std::unique_ptr<page> p;
  features::Colors colors = testColors();

  platform::testbackend::TestBackend backend;
  platform::testbackend::QuietWindowHandler events;
  std::shared_ptr<platform::Window> platformWindow;
  std::unique_ptr<orvo::text::System> sys;
  std::unique_ptr<ui::testing::TestWindow> window;
  std::shared_ptr<ui::windowHost> host;
  ui::node* root = nullptr;
};

}  // namespace kuvo::features::english::testing
