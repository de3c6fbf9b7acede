// A system without native glass: the stand-in leaves NSGlassEffectView out
// for this whole process, so this file forms a binary of its own.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "standin/appkit/accessibility.h"
#include "standin/appkit/appkit.h"

namespace orvo::darwin::backend {
namespace {

// Before anything installs the stand-in's AppKit.
const bool hidden = [] {
  standin::appkit::HideGlassEffectView();
  return true;
}();

TEST(GlassAbsentTest, NoNativeGlassAndTheFallbackMaterial) {
  ASSERT_TRUE(hidden);
  standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main"}});
  std::unique_ptr<platform::Backend> b = newBackend();
  registerClasses();
  platform::testbackend::QuietWindowHandler handler;
  platform::WindowOptions o;
  o.Width = 400;
  o.Height = 300;
  o.Surface = true;
  o.Opacity = 1;
  auto made = b->NewWindow(o, handler);
  ASSERT_TRUE(made.has_value());
  auto w = std::dynamic_pointer_cast<window>(*made);
  EXPECT_FALSE(hasClass("NSGlassEffectView"));
  EXPECT_FALSE(w->surf->NativeGlassSupported());
  w->SetVibrancy("glass");
  ASSERT_NE(w->effect.get(), 0u);
  EXPECT_FALSE(w->glass);
  EXPECT_EQ(sendInt(w->effect.get(), "material"), 6);
  w->Close();
}

}  // namespace
}  // namespace orvo::darwin::backend
