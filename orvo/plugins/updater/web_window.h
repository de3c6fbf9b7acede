#pragma once

// The web update window, the plug-in's default opener: one self-contained
// page made from a built-in template, which receives every later view
// through a page channel ("plugin:updater.Watch") and sends the user's
// answers and its measured size back ("plugin:updater.Respond",
// "plugin:updater.Fit"). The service answers only the window of the current
// session; every navigation is refused, and a link the user clicks opens in
// the default browser when its target is safe.
//
// Thread contract: openWindow runs where the session's show calls it; the
// service's methods run on bridge call tasks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "orvo/events.h"
#include "orvo/internal/tsgen/type.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/services/channel.h"
#include "orvo/services/service.h"

namespace orvo::updater {

// The view as the page receives it: the view's members and, when there are
// any, the notes as HTML under "notes".
std::string newPageView(const View& view);
// The page's document; the nonce is drawn from the secure random source.
[[nodiscard]] base::Result<std::string> page(const frontend::Texts& texts,
                                             const std::string& iconURL, const View& view);
// The icon as a PNG data URL; empty without an icon.
std::string iconURL(const std::string& icon);
// Every navigation of the page is refused; a safe link the user followed is
// handed to openOutside (the default browser).
void refuseNavigation(NavigateEvent& e, const std::function<void(std::string)>& openOutside);
// The opener.
void openWindow(const std::shared_ptr<frontend::Session>& s);

// The plug-in's bound service.
class service {
 public:
  // caller: the window that made a bridge call (CallerWindow by default).
  explicit service(
      std::shared_ptr<updater> owner,
      std::function<std::shared_ptr<orvo::Window>(const base::Context&)> caller = nullptr);

  base::Error Watch(base::Context ctx, Channel<tsgen::RawJSON>* views);
  base::Error Fit(base::Context ctx, int64_t width, int64_t height);
  base::Error Respond(base::Context ctx, int64_t prompt, std::string action,
                      bool automaticDownloads);

  // The current session when the call came from its window.
  [[nodiscard]] base::Result<std::shared_ptr<session>> sessionFor(const base::Context& ctx);

 private:
  std::shared_ptr<updater> u;
  std::function<std::shared_ptr<orvo::Window>(const base::Context&)> caller_;
};

boundValue serviceFor(const std::shared_ptr<updater>& u);

}  // namespace orvo::updater
