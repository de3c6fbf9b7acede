#pragma once

// Appearances as the stand-in keeps them: the named light and dark
// appearances (NSAppearance appearanceNamed:), the system's appearance, which
// tests set (light unless set), the application's own (setAppearance:,
// none: follow the system) and its effectiveAppearance, which windows follow;
// the drawing appearance (currentAppearance); the accent colour
// (controlAccentColor, sRGB) that tests set. A change of the application's
// effective appearance is reported to its key-value observers.
//
// Thread contract: main thread.

namespace standin::appkit {

// Makes the system light or dark.
void SetSystemAppearance(bool dark);
// The colour controlAccentColor answers; components 0 to 1.
void SetAccentColor(double red, double green, double blue, double alpha);

}  // namespace standin::appkit
