/*
 * Pins the payloads and the script wrapper as exact text, so a change in field order, escaping or
 * number format fails here.
 */
#include "orvo/internal/bridge/config.h"

#include <gtest/gtest.h>

namespace orvo::bridge {
namespace {

TEST(Config, WrittenWithTheCompatibilitySettings) {
  Config config{.Platform = "darwin",
                .WindowID = 3,
                .Version = "1.2.3",
                .Secret = "S",
                .Locale = "<en>&",
                .Dir = "ltr"};
  EXPECT_EQ(ConfigJSON(config),
            R"({"platform":"darwin","windowId":3,"version":"1.2.3","secret":"S",)"
            R"("locale":"\u003cen\u003e\u0026","dir":"ltr"})");
  // At zoom 2 the limits 100 and 801 become 50 and 400.5, and the zeros stay 0.
  config.Fit = FitLimits(100, 0, 801, 0, 2);
  EXPECT_TRUE(ConfigJSON(config).ends_with(
      R"("fit":{"minWidth":50,"minHeight":0,"maxWidth":400.5,"maxHeight":0}})"));
  std::string script = Script(config);
  // "use strict" has to remain the first statement of the function, or it loses its effect.
  EXPECT_TRUE(script.starts_with("(function(__ORVO_CONFIG__){\n\"use strict\";"));
  EXPECT_TRUE(script.ends_with("})(" + ConfigJSON(config) + ");"));
}

TEST(Config, PayloadsPerZoom) {
  // Zoom 0 counts as 1, so 28 and 70 come out unchanged instead of being divided by zero.
  EXPECT_EQ(TitleBarScript({.Height = 28, .Left = 70, .Right = 0}, 0),
            "window.__orvo&&window.__orvo.receive({\"t\":\"event\",\"n\":\"orvo:title-bar\","
            "\"p\":{\"height\":28,\"left\":70,\"right\":0}});");
  EXPECT_EQ(TitleBarJSON(TitleBarAt({.Height = 28, .Left = 70, .Right = 5}, 2)),
            R"({"height":14,"left":35,"right":2.5})");
  EXPECT_EQ(LocaleJSON({.Tag = "ar", .Dir = "rtl"}), R"({"locale":"ar","dir":"rtl"})");
  // A negative zoom also counts as 1: the limit stays 300 and does not turn into -300.
  EXPECT_EQ(FitContentJSON(FitLimits(0, 0, 0, 300, -1)),
            R"({"minWidth":0,"minHeight":0,"maxWidth":0,"maxHeight":300})");
}

}  // namespace
}  // namespace orvo::bridge
