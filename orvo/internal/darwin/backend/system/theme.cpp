/*
 * Reads and sets the application's appearance and collects the system's display preferences.
 * IsDark asks for the effective appearance, so it reflects both a source forced by SetSource and,
 * without one, the system's choice. Preferences resolves the accent colour under that same
 * appearance.
 */
#include "orvo/internal/darwin/backend/system/theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kAqua = "NSAppearanceNameAqua";
constexpr std::string_view kDarkAqua = "NSAppearanceNameDarkAqua";

std::uint8_t colorByte(double c) {
  // Clamps first, as components can lie outside 0 to 1, then rounds to the nearest: 0.5 gives
  // 127.5 + 0.5 = 128, and 1.2 gives 255.
  return static_cast<std::uint8_t>(std::trunc(std::clamp(c, 0.0, 1.0) * 255 + 0.5));
}

}  // namespace

bool theme::IsDark() {
  return withPool([&] {
    std::vector<Id> names = {nsString(kAqua), nsString(kDarkAqua)};
    // Takes the closer of the two names, so a variant such as high-contrast dark still counts as
    // dark.
    Id match = send(send(b_.app.load(), "effectiveAppearance"),
                    "bestMatchFromAppearancesWithNames:", nsArray(names));
    return goString(match) == kDarkAqua;
  });
}

void theme::SetSource(const std::string& source) {
  withPool([&] {
    // Zero removes the forced appearance, so any source other than "dark" or "light" means
    // following the system.
    Id appearance = 0;
    if (source == "dark" || source == "light") {
      appearance = send(classNamed("NSAppearance"),
                        "appearanceNamed:", nsString(source == "dark" ? kDarkAqua : kAqua));
    }
    send(b_.app.load(), "setAppearance:", appearance);
  });
}

platform::Preferences theme::Preferences() {
  return withPool([&] {
    platform::Preferences p;
    Id workspace = send(classNamed("NSWorkspace"), "sharedWorkspace");
    p.ReduceMotion = sendBool(workspace, "accessibilityDisplayShouldReduceMotion");
    p.ReduceTransparency = sendBool(workspace, "accessibilityDisplayShouldReduceTransparency");
    p.HighContrast = sendBool(workspace, "accessibilityDisplayShouldIncreaseContrast");
    // The accent as the application's appearance draws it.
    Id appearances = classNamed("NSAppearance");
    Id saved = send(appearances, "currentAppearance");
    send(appearances, "setCurrentAppearance:", send(b_.app.load(), "effectiveAppearance"));
    Id color = send(send(classNamed("NSColor"), "controlAccentColor"),
                    "colorUsingColorSpace:", send(classNamed("NSColorSpace"), "sRGBColorSpace"));
    // The current appearance is shared by whatever draws on this thread, so it is put back as soon
    // as the colour is resolved.
    send(appearances, "setCurrentAppearance:", saved);
    // A colour that cannot be converted to sRGB comes back as nil, and Accent then keeps its
    // default.
    if (color != 0) {
      double r = 0;
      double g = 0;
      double b = 0;
      double a = 0;
      send(color, "getRed:green:blue:alpha:", &r, &g, &b, &a);
      p.Accent = {colorByte(r), colorByte(g), colorByte(b), 255};
    }
    return p;
  });
}

}  // namespace orvo::darwin::backend
