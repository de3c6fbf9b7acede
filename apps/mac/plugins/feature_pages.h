#pragma once

// The feature pages of the main window: which features of the table the
// engine's plug-ins make available, and the record of the question that asks
// the engine for them. The App's methods (askApps, appsGroup, selectApp,
// followApps, hideApp, appPane) are in app.h; here are the values they keep
// and the pure rules they follow.
//
//   for (const features::Feature* f : shownFeatures(app.featureList, app.names)) ...
//
// Thread contract: pure functions; the App's feature state is UI-thread only.

#include <string>
#include <vector>

#include "apps/mac/internal/features/features.h"
#include "base/clock.h"

namespace kuvo::mac {

// The plug-in question and the feature shown as the main page. The names
// reported, the pages made and the side pane's feature live beside it on
// App (names, pages, side).
struct appsView {
  // A question was started on this link, or the engine said it has no
  // plug-ins: none is asked again until this is cleared.
  bool asked = false;
  bool online = false;      // the connection was online in the previous frame
  int link = 0;             // counts the times the connection came online
  bool busy = false;        // a question is running
  base::TimePoint retryAt;  // no question before this after a failure
  std::string shown;        // the feature whose page is the main page; empty: none
};

// "app:" + name.
std::string appSel(const std::string& name);
// The entry called name; null when the table has none.
const features::Feature* featureNamed(const std::vector<features::Feature>& table,
                                      const std::string& name);
// The entries whose names the engine reported, in table order.
std::vector<const features::Feature*> shownFeatures(const std::vector<features::Feature>& table,
                                                    const std::vector<std::string>& names);
// The selection keys of the reported features listed in the upper part (top)
// or the lower part of the column that open as the main page, in table order.
std::vector<std::string> appSels(const std::vector<features::Feature>& table,
                                 const std::vector<std::string>& names, bool top);

}  // namespace kuvo::mac
