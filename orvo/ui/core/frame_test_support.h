#pragma once

// Test doubles for running the engine's frames without a window: a host that
// records what the engine asks of it, a plain stacking layout and a paint
// that draws backgrounds only. They stand in for the window host, the layout
// pass and the painter in tests of the toolkit core; the product never links
// them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/platform/menu.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui::frametest {

class recordingHost : public host {
 public:
  surfaceSize size() override { return windowSize; }
  TitleBar titleBar() override { return bar; }
  bool vibrancy() override { return false; }
  void present(const scene::Scene& displayList) override;
  void setMaximizeButton(Rect r) override { maximizeButtons.push_back(r); }
  void cancelDataDrag() override { dragCancels++; }
  void setCursor(platform::Cursor cursor) override { cursors.push_back(cursor); }
  void requestFrame() override { frameRequests++; }
  void afterTimer(base::TimePoint at) override { afterTimers.push_back(at); }
  void repaintTimer(base::TimePoint at) override { repaintTimers.push_back(at); }
  bool isDark() override { return dark; }
  std::string locale() override { return "en"; }
  void invalidate() override { invalidations++; }
  void setTextInput(const platform::TextInputState& state) override { textInputs.push_back(state); }
  bool active() override { return isActive; }
  void placeWebViews(const std::vector<placedWebView>& placements) override {
    webViewLists.push_back(placements);
  }
  void tabIntoWebView(const std::shared_ptr<WebView>& v, bool backwards) override {
    tabsInto.emplace_back(v, backwards);
  }
  bool nativeGlass() override { return glass; }
  void placeGlass(const std::vector<platform::GlassPlacement>& placements) override {
    glassLists.push_back(placements);
  }
  platform::Preferences preferences() override { return prefs; }
  void popupMenu(std::shared_ptr<const platform::Menu> menu, float x, float y,
                 std::function<void(int)> chosen) override {
    popups.push_back({std::move(menu), x, y, std::move(chosen)});
  }
  void openURL(const std::string& url, std::function<void(base::Error)>) override {
    openedURLs.push_back(url);
  }

  surfaceSize windowSize{400, 300, 2};
  TitleBar bar;
  bool dark = false;
  bool isActive = true;
  int presents = 0;
  size_t lastOps = 0;  // operations in the last presented display list
  // The last presented display list itself.
  scene::Scene lastScene;
  std::vector<Rect> maximizeButtons;
  int dragCancels = 0;
  std::vector<platform::Cursor> cursors;
  int frameRequests = 0;
  std::vector<base::TimePoint> afterTimers;
  std::vector<base::TimePoint> repaintTimers;
  int invalidations = 0;
  std::vector<platform::TextInputState> textInputs;
  // Native pop-ups asked for, with the callback that answers a choice.
  struct popup {
    std::shared_ptr<const platform::Menu> menu;
    float x = 0, y = 0;
    std::function<void(int)> chosen;
  };
  std::vector<popup> popups;
  std::vector<std::vector<placedWebView>> webViewLists;
  std::vector<std::pair<std::shared_ptr<WebView>, bool>> tabsInto;
  bool glass = false;
  std::vector<std::vector<platform::GlassPlacement>> glassLists;
  platform::Preferences prefs{};
  std::vector<std::string> openedURLs;  // addresses handed to the system, in order
};

// A toolkit web view that shows `shown` on every surface (null: on none).
class testWebView : public WebView {
 public:
  explicit testWebView(platform::WebView* shown = nullptr) : shown(shown) {}
  platform::WebView* SurfaceWebView(const Conn&) override { return shown; }
  platform::WebView* shown;
};

// Places each element's in-flow children one under the other inside its
// padding, as wide as that box unless a width in points is given, as high
// as a height in points or else as their own children; absolutely placed
// children go to their top and left insets.
void stackLayout(node* root, float w, float h);
// Fills the background of every visible element with a plain colour.
void backgroundPaint(engine& rt, node* root, float w, float h, float scale);

// An engine over host with the stacking layout and background paint.
std::unique_ptr<engine> testRuntime(viewFn view, recordingHost& host);

// A fixture with an engine over a recording host whose view counts its
// builds and runs `build` when set, on a root without a background.
class frameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = testRuntime(
        [this](context& c) {
          views++;
          // The root drops the theme's background, so that display lists
          // hold only what a test builds.
          c.root->bg = Color{};
          if (build) build(c);
        },
        host);
  }
  static node* box(context& c) { return c.newElement(Kind::kBox); }

  recordingHost host;
  std::unique_ptr<engine> rt;
  std::function<void(context&)> build;
  int views = 0;  // builds of the view
};

}  // namespace orvo::ui::frametest
