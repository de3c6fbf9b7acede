// The application's appearance and the system preferences over the
// stand-in's appearances, workspace and accent colour.

#include "orvo/internal/darwin/backend/system/theme.h"

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "standin/appkit/appearance.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;
using testing::theHandler;

TEST(Theme, TheApplicationFollowsTheSystemUnlessASourceIsForced) {
  platform::Theme& t = *theBackend().Theme();
  theHandler().events.clear();
  standin::appkit::SetSystemAppearance(false);
  EXPECT_FALSE(t.IsDark());
  // The first of the four changes counted at the end: light to dark, forced against a light
  // system.
  t.SetSource("dark");
  EXPECT_TRUE(t.IsDark());
  // The system turns dark under a forced dark, so nothing changes to the eye and no event is due.
  // Forcing light next is the second change.
  standin::appkit::SetSystemAppearance(true);
  t.SetSource("light");
  EXPECT_FALSE(t.IsDark());
  // Lifting the forced light uncovers the dark system, the third change.
  t.SetSource("system");
  EXPECT_TRUE(t.IsDark());
  // An unknown name also means following the system, so the look stays dark without an event. The
  // system turning light afterwards is the fourth change.
  t.SetSource("sepia");
  EXPECT_TRUE(t.IsDark());
  standin::appkit::SetSystemAppearance(false);
  EXPECT_FALSE(t.IsDark());
  // Each change of the effective appearance reached the handler.
  EXPECT_EQ(std::count(theHandler().events.begin(), theHandler().events.end(), "ThemeChanged"), 4);
}

TEST(Theme, PreferencesReadTheWorkspaceAndAnOpaqueAccent) {
  platform::Theme& t = *theBackend().Theme();
  Id workspace = send(classNamed("NSWorkspace"), "sharedWorkspace");
  standin::darwin::Object& w = standin::darwin::ObjectAt(workspace);
  w.SetValue("accessibilityDisplayShouldReduceMotion", true);
  w.SetValue("accessibilityDisplayShouldIncreaseContrast", true);
  // One case for each component: 1.2 is clamped to 255, 0.5 rounds to 128, 0.0019 * 255 + 0.5 =
  // 0.98 is cut to 0, and the alpha of 0.25 is ignored.
  standin::appkit::SetAccentColor(1.2, 0.5, 0.0019, 0.25);
  platform::Preferences p = t.Preferences();
  EXPECT_TRUE(p.ReduceMotion);
  // The one option left unset, which would show a mix-up between the three.
  EXPECT_FALSE(p.ReduceTransparency);
  EXPECT_TRUE(p.HighContrast);
  EXPECT_EQ(p.Accent, (platform::Color{255, 128, 0, 255}));
  EXPECT_EQ(p.TextScale, 0);
  EXPECT_EQ(t.UIFont(), "");
  // The workspace object and the accent are shared with other tests, so the changed values are set
  // back.
  w.SetValue("accessibilityDisplayShouldReduceMotion", false);
  w.SetValue("accessibilityDisplayShouldIncreaseContrast", false);
  standin::appkit::SetAccentColor(0.0, 0.478, 1.0, 1.0);
}

}  // namespace
}  // namespace orvo::darwin::backend
