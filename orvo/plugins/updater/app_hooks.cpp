/*
 * Connects the updater to the running application: appHooks() builds the hooks record, and an
 * adapter lets the session drive a framework window through the sessionWindow interface. The
 * lambdas reach App() and Updates() when they are called, not when the record is built, while
 * clock and activation are evaluated as it is built. A release found by a check carries its own
 * install function, so the caller needs no further access to the update itself.
 */
#include "base/go.h"
#include "orvo/app.h"
#include "orvo/menus/menu.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/selfupdate/updater_module.h"
#include "orvo/system/power.h"
#include "orvo/window/window.h"

namespace orvo::updater {

namespace {

// The framework window as the session and the show functions use it.
class frameworkWindow final : public sessionWindow {
 public:
  explicit frameworkWindow(std::shared_ptr<orvo::Window> w) : w_(std::move(w)) {}

  void Focus() override { w_->Focus(); }
  bool IsVisible() override { return w_->IsVisible(); }
  std::function<void()> OnClosed(std::function<void()> fn) override {
    return w_->OnClosed(std::move(fn));
  }
  void Show() override { w_->Show(); }
  void ShowInactive() override { w_->ShowInactive(); }
  void SetContentSize(int width, int height) override { w_->SetContentSize(width, height); }
  void Center() override { w_->Center(); }
  void Close() override { w_->Close(); }
  // Hands out shared ownership, so the window object can outlive this adapter.
  std::shared_ptr<orvo::Window> framework() override { return w_; }

 private:
  std::shared_ptr<orvo::Window> w_;
};

}  // namespace

std::shared_ptr<sessionWindow> windowOf(std::shared_ptr<orvo::Window> w) {
  return std::make_shared<frameworkWindow>(std::move(w));
}

hooks appHooks() {
  return hooks{
      .enabled = [] { return Updates().Enabled(); },
      .relaunch = [] { App().Relaunch(); },
      .app =
          [] {
            return frontend::appInfo{App().Name(), App().Version(), !developmentRun()};
          },
      .locale = [] { return App().Locale(); },
      .checkRelease = [](const base::Context& ctx) -> base::Result<std::optional<release>> {
        // The check has three outcomes: an error, an empty optional when there is nothing to
        // offer, or a release. Both tests must pass before `**found` may be dereferenced.
        base::Result<std::optional<Update>> found = Updates().Check(ctx);
        if (!found) return base::Fail(found.error());
        if (!*found) return std::nullopt;
        // std::function needs a copyable callable, so the update is moved into shared ownership.
        // Copies of the release then share one Update, which lives as long as one of their install
        // functions does.
        auto update = std::make_shared<Update>(std::move(**found));
        return release{.version = update->Version,
                       .notes = update->Notes,
                       .install = [update](const base::Context& c,
                                           const std::function<void(int64_t, int64_t)>& p) {
                         return update->Install(c, p);
                       }};
      },
      .clock = &base::RealClock(),
      .userData = [] { return App().Path("userData"); },
      .resources = [] { return App().Path("resources"); },
      .whenReady = [](std::function<void()> fn) { App().WhenReady(std::move(fn)); },
      .onResume = [](std::function<void()> fn) { return App().Power().OnResume(std::move(fn)); },
      .go = [](std::function<void()> fn) { base::Go(std::move(fn)); },
      .newWindow =
          [](const orvo::WindowOptions& options, std::shared_ptr<const ui::Content> content) {
            // The caller's options are const, so a copy takes the content; whatever Content the
            // options held is replaced.
            orvo::WindowOptions o = options;
            o.Content = std::move(content);
            std::shared_ptr<orvo::Window> w = orvo::NewWindow(std::move(o));
            // The window's own empty menu keeps the application's menu out of it.
            w->SetMenu(NewMenu({}));
            return windowOf(std::move(w));
          },
      .activation = frontend::appActivation(),
  };
}

}  // namespace orvo::updater
