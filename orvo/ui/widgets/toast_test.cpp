// Toasts on the injected clock: replacement, the three on screen, timeouts,
// pausing by hover and by an inactive window, the action button, closing and
// the made ids.

#include "orvo/ui/widgets/toast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The opacities of the toast elements built by the last pass, read from the
// overlay right after the real step built them.
std::vector<float>* toastOpacities = nullptr;

// Takes the place of the engine's toast step, which is why the values leave through a global
// pointer rather than a capture.
void recordToasts(engine& rt) {
  buildToasts(rt);
  // Without an overlay the vector keeps the values of an earlier pass, so read it only while a
  // toast is on screen.
  if (toastOpacities == nullptr || rt.c.overlay == nullptr) return;
  toastOpacities->clear();
  // Two levels are enough: the viewport is a child of the overlay, and the toast elements are
  // children of the viewport.
  for (node* layer = rt.c.overlay->first; layer != nullptr; layer = layer->next) {
    for (node* n = layer->first; n != nullptr; n = n->next) {
      if (n->role == RoleStatus) toastOpacities->push_back(n->opacitySet ? n->opacity : 1);
    }
  }
}

class Toasts : public apitest::apiFixture {
 protected:
  void SetUp() override {
    apitest::apiFixture::SetUp();
    rt->clock = &clock;
    // The real layout step gives elements their positions, which toastState sorts by and the
    // pointer tests aim at.
    rt->steps.layoutTree = defaultSteps().layoutTree;
    rt->steps.buildToasts = recordToasts;
    toastOpacities = &opacities;
    view = [this](Context& ctx) {
      Box(ctx).Height(40);
      if (todo) {
        // Taken out and cleared before the call, so that fn runs once even if the view function is
        // run again.
        auto fn = std::move(todo);
        todo = nullptr;
        fn(ctx);
      }
    };
    frame();
  }
  // The pointer leads to a member of this fixture, which is gone once the test ends.
  void TearDown() override { toastOpacities = nullptr; }

  // Runs fn in the next view function, then the frame.
  void inView(std::function<void(Context&)> fn) {
    todo = std::move(fn);
    frame();
  }
  // The clock jumps in one step and a single frame follows, so nothing is built for the time in
  // between.
  void wait(base::Duration d) {
    clock.Advance(d);
    frame();
  }
  void send(platform::SurfaceEventKind kind, float x = 0, float y = 0) { pointer(kind, x, y); }
  // The titles of the toasts on screen, oldest first.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const Toast& t : rt->toasts.shown) out.push_back(t.Title);
    return out;
  }
  // The state of a toast element of the last frame, counted from the top, which is oldest first.
  // The states come in no useful order, so they are sorted by y; null when there are too few.
  const state* toastState(int index) {
    int at = 0;
    std::vector<const state*> found;
    for (const auto& [id, st] : rt->states) {
      if (st->role == RoleStatus && rt->seenOf(*st) == rt->frame) found.push_back(st.get());
    }
    std::sort(found.begin(), found.end(),
              [](const state* a, const state* b) { return a->y < b->y; });
    for (const state* st : found) {
      if (at++ == index) return st;
    }
    return nullptr;
  }

  base::FakeClock clock;
  std::function<void(Context&)> todo;
  std::vector<float> opacities;
};

// The second call comes at 3 s and restarts the 4 s. At 3.1 s of new age the toast is still there,
// though 6.1 s have passed since the first call; at 4.1 s it is gone.
TEST_F(Toasts, SameMessageTwiceRestartsOneToast) {
  inView([](Context& ctx) { ctx.Toast("Saved"); });
  wait(seconds(3));
  inView([](Context& ctx) { ctx.Toast("Saved"); });
  EXPECT_EQ(shown(), std::vector<std::string>{"Saved"});
  ASSERT_EQ(opacities.size(), 1u);
  EXPECT_FLOAT_EQ(opacities[0], 0) << "it fades in again";
  wait(milliseconds(100));
  EXPECT_NEAR(opacities[0], 0.5f, 1e-3f);
  wait(seconds(3));
  EXPECT_EQ(shown(), std::vector<std::string>{"Saved"}) << "its timer restarted";
  wait(seconds(1));
  EXPECT_TRUE(shown().empty());
}

// "one" is left out of the three on screen, yet its clock runs and it expires at exactly 1 s.
// "four" was the fourth toast added, hence the ID toast-4.
TEST_F(Toasts, AFourthToastAgesUnseen) {
  int closed = 0;
  inView([&](Context& ctx) {
    ctx.AddToast({.Title = "one", .Timeout = seconds(1), .OnClose = [&] { closed++; }});
    for (const char* title : {"two", "three", "four"}) ctx.AddToast({.Title = title});
  });
  EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three", "four"}));
  wait(seconds(1));
  EXPECT_EQ(closed, 1) << "expired without being shown";
  EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three", "four"}));
  inView([](Context& ctx) { ctx.CloseToast("toast-4"); });
  EXPECT_EQ(shown(), (std::vector<std::string>{"two", "three"}));
}

// Without a limit the toast isn't timed, so it skips the fade-in too and is opaque from its first
// frame.
TEST_F(Toasts, NegativeTimeoutStaysWithoutFade) {
  inView([](Context& ctx) { ctx.AddToast({.Title = "Offline", .Timeout = seconds(-1)}); });
  ASSERT_EQ(opacities.size(), 1u);
  EXPECT_FLOAT_EQ(opacities[0], 1);
  wait(std::chrono::hours(1));
  EXPECT_EQ(shown(), std::vector<std::string>{"Offline"});
  EXPECT_FLOAT_EQ(opacities[0], 1);
}

TEST_F(Toasts, FadesOutOverItsLastMoments) {
  inView([](Context& ctx) { ctx.AddToast({.Title = "Copied", .Timeout = seconds(1)}); });
  // At 850 ms of 1 s, 150 ms remain, and 150 / 200 = 0.75. The fade-in ended long before.
  wait(milliseconds(850));
  ASSERT_EQ(opacities.size(), 1u);
  EXPECT_NEAR(opacities[0], 0.75f, 1e-3f);
}

// Both toasts bank 1 s when the pointer reaches "a", and the 30 s don't count. After it leaves,
// "a" needs 1 s more: 999 ms leave it at 1.999 s, the next one ends it. "b" lasts a second longer,
// so it was paused as well.
TEST_F(Toasts, HoveringPausesEveryClock) {
  inView([](Context& ctx) {
    ctx.AddToast({.Title = "a", .Timeout = seconds(2)});
    ctx.AddToast({.Title = "b", .Timeout = seconds(3)});
  });
  wait(seconds(1));
  const state* st = toastState(0);
  ASSERT_NE(st, nullptr);
  send(platform::EventPointerMove, st->x + st->w / 2, st->y + st->h / 2);
  // Needed before the wait: the pause begins in the frame that sees the hover, and without it the
  // 30 s would count as running time.
  frame();
  wait(seconds(30));
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(opacities.size(), 2u);
  EXPECT_FLOAT_EQ(opacities[0], 1) << "no fade while stopped";
  send(platform::EventPointerMove, 1, 1);
  frame();
  wait(milliseconds(999));
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b"}));
  wait(milliseconds(1));
  EXPECT_EQ(shown(), std::vector<std::string>{"b"});
  wait(seconds(1));
  EXPECT_TRUE(shown().empty());
}

TEST_F(Toasts, InTheBackgroundOnlyRunInBackgroundExpires) {
  inView([](Context& ctx) {
    ctx.AddToast({.Title = "waits", .Timeout = seconds(1)});
    ctx.AddToast({.Title = "runs", .Timeout = seconds(1), .RunInBackground = true});
  });
  send(platform::EventBlur);
  // The blur takes effect in the frame after these 500 ms, so "waits" banks them. The 5 s that
  // follow count only for "runs"; after the focus returns, 400 ms bring "waits" to 900 ms and the
  // last 100 ms end it.
  wait(milliseconds(500));
  wait(seconds(5));
  EXPECT_EQ(shown(), std::vector<std::string>{"waits"});
  send(platform::EventFocus);
  frame();
  wait(milliseconds(400));
  EXPECT_EQ(shown(), std::vector<std::string>{"waits"});
  wait(milliseconds(100));
  EXPECT_TRUE(shown().empty());
}

TEST_F(Toasts, ActionButtonCallsOnActionThenOnCloseOnce) {
  std::vector<std::string> calls;
  inView([&](Context& ctx) {
    ctx.AddToast({.Title = "Deleted",
                  .Action = "Undo",
                  .OnAction = [&] { calls.push_back("action"); },
                  .OnClose = [&] { calls.push_back("close"); }});
  });
  const state* toastBox = toastState(0);
  ASSERT_NE(toastBox, nullptr);
  const state* button = nullptr;
  // The button is told apart by its parent, the toast's element.
  for (const auto& [id, st] : rt->states) {
    if (st->parent == toastBox->id && st->role == RoleButton) button = st.get();
  }
  ASSERT_NE(button, nullptr);
  float x = button->x + button->w / 2, y = button->y + button->h / 2;
  send(platform::EventPointerMove, x, y);
  send(platform::EventPointerDown, x, y);
  send(platform::EventPointerUp, x, y);
  // The click is handled while the toasts are built, after the list of shown titles was filled, so
  // it takes a later pass to empty that list. The extra frame also shows that OnClose isn't
  // repeated.
  frame();
  frame();
  EXPECT_EQ(calls, (std::vector<std::string>{"action", "close"}));
  EXPECT_TRUE(shown().empty());
}

TEST_F(Toasts, EscapeClosesTheFocusedToast) {
  int closed = 0;
  inView([&](Context& ctx) {
    // The action gives Tab something to focus inside the toast; Escape then goes from the button
    // to the toast's element around it.
    ctx.AddToast({.Title = "Deleted", .Action = "Undo", .OnClose = [&] { closed++; }});
  });
  platform::SurfaceEvent tab;
  tab.Kind = platform::EventKeyDown;
  tab.Key = tab.PhysicalKey = platform::KeyTab;
  rt->routeEvent(tab);
  frame();
  platform::SurfaceEvent esc;
  esc.Kind = platform::EventKeyDown;
  esc.Key = esc.PhysicalKey = platform::KeyEscape;
  rt->routeEvent(esc);
  frame();
  frame();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(shown().empty());
}

// "plain" uses up number 1, so the made IDs start at toast-2. The two toasts titled "x" stay
// separate because each gets its own ID.
TEST_F(Toasts, CloseAllAndMadeIds) {
  std::vector<std::string> ids, closed;
  inView([&](Context& ctx) {
    ctx.Toast("plain");
    for (int i = 0; i < 2; i++) {
      ids.push_back(ctx.AddToast(
          {.Title = "x", .OnClose = [&closed, i] { closed.push_back(std::to_string(i)); }}));
    }
    ids.push_back(ctx.AddToast({.ID = "mine", .Title = "y"}));
  });
  EXPECT_EQ(ids, (std::vector<std::string>{"toast-2", "toast-3", "mine"}));
  inView([](Context& ctx) { ctx.CloseToast("unknown"); });
  // Four toasts are live but three are on screen; the unknown ID closed none.
  EXPECT_EQ(shown().size(), 3u);
  inView([](Context& ctx) { ctx.CloseToast(""); });
  // Closing all keeps list order, so the callbacks run oldest first.
  EXPECT_EQ(closed, (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(rt->toasts.list.empty());
  EXPECT_TRUE(shown().empty());
}

// UI-thread code that holds the window's context (a menu action, a finished
// task's callback) adds and closes toasts between frames: the toast counts its
// time from when it was asked for and shows in the next frame.
TEST_F(Toasts, AddedAndClosedBetweenFrames) {
  Context kept;
  inView([&](Context& ctx) { kept = ctx; });
  int closed = 0;
  // No frame runs here, so the last pass's time is 3 s old. Were it used as the start, the toasts
  // would be 5 s old after the 2 s wait below and past their 4 s; counted from now they are 2 s
  // old.
  clock.Advance(seconds(3));
  int requests = host.frameRequests;
  EXPECT_EQ(kept.AddToast({.Title = "Exported", .OnClose = [&] { closed++; }}), "toast-1");
  kept.Toast("Copied");
  EXPECT_GT(host.frameRequests, requests);
  frame();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Exported", "Copied"}));
  wait(seconds(2));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Exported", "Copied"}));

  requests = host.frameRequests;
  kept.CloseToast("toast-1");
  // OnClose runs inside the call itself, before the next frame.
  EXPECT_EQ(closed, 1);
  EXPECT_GT(host.frameRequests, requests);
  frame();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Copied"}));
}

}  // namespace
}  // namespace orvo::ui
