/*
 * Reads the displays from the backend on the main thread and converts them to the public type.
 * Each call reads afresh, as nothing is cached, and PrimaryDisplay chooses from the same list that
 * Displays returns.
 */
#include "orvo/system/screen.h"

#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"

namespace orvo {
namespace {

Display fromPlatform(const platform::Display& d) {
  return Display{.ID = d.ID,
                 .Label = d.Label,
                 .Bounds = d.Bounds,
                 .WorkArea = d.WorkArea,
                 .ScaleFactor = d.ScaleFactor,
                 .Rotation = d.Rotation,
                 .Internal = d.Internal,
                 .Primary = d.Primary};
}

std::vector<Display> readDisplays(Application& app) {
  // A stopped loop gives an empty list, as does a backend without a screen service; PrimaryDisplay
  // then returns a zero Display.
  if (app.loop().stopped()) return {};
  return app.onMainValue([&app] {
    std::vector<Display> displays;
    platform::Screen* screen = app.backend().Screen();
    if (screen == nullptr) return displays;
    for (const platform::Display& d : screen->Displays()) displays.push_back(fromPlatform(d));
    return displays;
  });
}

}  // namespace

std::vector<Display> ScreenModule::Displays() {
  app_.needsApp("Screen.Displays");
  return readDisplays(app_);
}

Display ScreenModule::PrimaryDisplay() {
  app_.needsApp("Screen.PrimaryDisplay");
  std::vector<Display> displays = readDisplays(app_);
  for (const Display& d : displays) {
    if (d.Primary) return d;
  }
  // With two displays and neither marked primary, the first is returned.
  return displays.empty() ? Display{} : displays.front();
}

}  // namespace orvo
