/*
 * Checks the exact JSON and texts of the views, and the order in which windows are shown and
 * listeners removed. countingWindow and fakeApp stand in for the framework: they log calls under a
 * mutex and keep the listeners they are given, so a test can fire an activation or a close by
 * hand, even from two threads.
 */
#include "orvo/plugins/updater/internal/frontend/view.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace orvo::updater::frontend {
namespace {

TEST(View, JSONLeavesOutFalseEmptyAndZero) {
  text t = newText("en", {});
  View downloading = downloadingView(t, 0, 0);
  EXPECT_EQ(viewJSON(downloading),
            R"({"prompt":0,"title":"Downloading update…","bar":true,"progress":-1,)"
            R"("buttons":[{"action":"cancel","label":"Cancel","cancel":true}]})");
  EXPECT_EQ(downloading.Message, "");
  // A known total with nothing received gives progress 0, which the JSON drops although the bar
  // stays; compare the -1 above for an unknown total.
  View started = downloadingView(t, 0, 5000000);
  EXPECT_EQ(viewJSON(started),
            R"({"prompt":0,"title":"Downloading update…","message":"0.0 MB of 5.0 MB","bar":true,)"
            R"("buttons":[{"action":"cancel","label":"Cancel","cancel":true}]})");
  View available = availableView(t, {"K<&>", "1.0", true}, {.version = "2", .notes = "\n\n"}, true);
  EXPECT_FALSE(available.Release);
  EXPECT_EQ(
      viewJSON(available),
      R"({"prompt":0,"title":"A new version of K\u003c\u0026\u003e is available!",)"
      R"("message":"K\u003c\u0026\u003e 2 is now available—you have 1.0. Would you like to install it now?",)"
      R"("checkbox":true,"checked":true,"buttons":[{"action":"skip","label":"Skip This Version","aside":true},)"
      R"({"action":"later","label":"Remind Me Later","cancel":true},)"
      R"({"action":"install","label":"Install Update","default":true}]})");
}

TEST(View, StatusViews) {
  text t = newText("de", {});
  EXPECT_EQ(unavailableView(t, {"Kuvo", "1.0", false}).Message, t.DevelopmentBuild);
  EXPECT_EQ(unavailableView(t, {"Kuvo", "1.0", true}).Message,
            "Kuvo kann sich am Installationsort nicht selbst aktualisieren. Wurde es mit einem "
            "Paketmanager "
            "installiert, aktualisiere es dort.");
  View error = errorView(t, t.CheckError, base::Error::New("dial tcp: refused"));
  EXPECT_EQ(error.Detail, "dial tcp: refused");
  EXPECT_EQ(error.Buttons, std::vector<Button>{ok(t)});
  // German texts use a decimal comma, and 1234567 bytes round to 1,2 MB.
  EXPECT_EQ(downloadingView(t, 1234567, 2500000).Message, "1,2 MB von 2,5 MB");
}

// A window that only counts what is done to it.
class countingWindow final : public window {
 public:
  void Focus() override { log("focus"); }
  bool IsVisible() override {
    std::lock_guard lock(mu);
    return visible;
  }
  std::function<void()> OnClosed(std::function<void()> fn) override {
    std::lock_guard lock(mu);
    closed = std::move(fn);
    // Removal is only logged and the listener stays callable, so firing it later tests the guard
    // in showWhenActive rather than the bookkeeping of this fake.
    return [this] { log("closed listener removed"); };
  }
  void Show() override {
    // Locks by itself instead of calling log(), which takes the same non-recursive mutex.
    std::lock_guard lock(mu);
    visible = true;
    calls.push_back("show");
  }
  void ShowInactive() override { log("show inactive"); }
  void log(std::string call) {
    std::lock_guard lock(mu);
    calls.push_back(std::move(call));
  }

  std::mutex mu;
  bool visible = false;
  std::vector<std::string> calls;
  std::function<void()> closed;
};

struct fakeApp {
  bool active = false;
  std::string policy = "regular";
  bool macOS = true;
  std::function<void()> becameActive;
  std::vector<std::string> calls;
  std::mutex mu;

  // The hooks capture this, so the fakeApp must outlive them. active and policy are read at each
  // call, but macOS is copied here and later changes to it are not seen.
  activation hooks() {
    return activation{.isActive = [this] { return active; },
                      .policy = [this] { return policy; },
                      .focus =
                          [this] {
                            std::lock_guard lock(mu);
                            calls.push_back("app focus");
                          },
                      .onDidBecomeActive =
                          [this](std::function<void()> fn) {
                            becameActive = std::move(fn);
                            return std::function<void()>([this] {
                              std::lock_guard lock(mu);
                              calls.push_back("active listener removed");
                            });
                          },
                      .macOS = macOS};
  }
};

TEST(View, ShowMakesTheWindowVisibleWhenItShould) {
  struct Case {
    std::string name;
    bool force, active, macOS;
    std::string policy;
    // The window's calls in their exact order; an empty list means that nothing may happen yet.
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"forced", true, false, true, "regular", {"show", "focus"}},
      {"active", false, true, true, "regular", {"show", "focus"}},
      {"elsewhere", false, false, false, "regular", {"show inactive"}},
      {"dock icon: waits", false, false, true, "regular", {}},
      {"accessory", false, false, true, "accessory", {"show", "focus"}},
  };
  for (const Case& c : cases) {
    fakeApp app{.active = c.active, .policy = c.policy, .macOS = c.macOS};
    auto w = std::make_shared<countingWindow>();
    show(w, c.force, app.hooks());
    EXPECT_EQ(w->calls, c.want) << c.name;
  }
}

TEST(View, ShowWhenActiveFinishesOnce) {
  {
    fakeApp app;
    auto w = std::make_shared<countingWindow>();
    showWhenActive(w, app.hooks());
    EXPECT_TRUE(w->calls.empty());
    app.becameActive();
    // The second activation must change nothing. The expected list also fixes the order: listeners
    // are removed before the window is shown.
    app.becameActive();
    EXPECT_EQ(w->calls, (std::vector<std::string>{"closed listener removed", "show", "focus"}));
    EXPECT_EQ(app.calls, std::vector<std::string>{"active listener removed"});
  }
  {
    fakeApp app;
    auto w = std::make_shared<countingWindow>();
    showWhenActive(w, app.hooks());
    // Closing first settles the matter, so the activation after it must not show the window.
    w->closed();
    app.becameActive();
    EXPECT_EQ(w->calls, std::vector<std::string>{"closed listener removed"});
  }
  // Either thread may win, so a round allows one show or none, but the activation listener must be
  // removed exactly once. The repetition gives different interleavings a chance.
  for (int round = 0; round < 50; round++) {
    fakeApp app;
    auto w = std::make_shared<countingWindow>();
    showWhenActive(w, app.hooks());
    std::thread activate([&] { app.becameActive(); });
    std::thread close([&] { w->closed(); });
    activate.join();
    close.join();
    // Read without the lock, which is fine once both threads have been joined.
    size_t shows = std::count(w->calls.begin(), w->calls.end(), "show");
    EXPECT_LE(shows, 1u);
    EXPECT_EQ(app.calls.size(), 1u);
  }
}

}  // namespace
}  // namespace orvo::updater::frontend
