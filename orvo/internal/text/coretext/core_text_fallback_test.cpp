#include <gtest/gtest.h>

#include <string>

#include "base/std_log.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "standin/coretext/core_text.h"
#include "standin/darwin/libraries.h"

namespace orvo::text::coretext {
namespace {

// The Core Text engine's maker installed on a machine without Core Text: the
// text system falls back after one log line giving the loader's error.
TEST(CoreTextMaker, FallsBackWithOneLogLineWhenTheFrameworkIsMissing) {
  constexpr std::string_view kCoreText = "/System/Library/Frameworks/CoreText.framework/CoreText";
  standin::coretext::Install();
  standin::darwin::SetLibraryVisibility(kCoreText, standin::darwin::Visibility::Hidden);
  SetEngineMaker(newEngine);
  std::string logged;
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { logged += std::string(line); });
  base::LogFlags flags = base::CurrentLogFlags();
  base::SetLogFlags(base::LogFlags::None);
  std::unique_ptr<engine> e = text::newEngine();
  base::SetLogOutput(previous);
  base::SetLogFlags(flags);
  ASSERT_NE(e, nullptr);
  base::Result<std::unique_ptr<engine>> core = newEngine();
  standin::darwin::SetLibraryVisibility(kCoreText, standin::darwin::Visibility::Shown);
  ASSERT_FALSE(core);
  EXPECT_EQ(core.error().Message(), "cannot load " + std::string(kCoreText));
  EXPECT_EQ(logged, "orvo: " + core.error().Message() + ": text will not show\n");
  EXPECT_NE(e->registerFont({}, "x").error().Message().find("no text engine"), std::string::npos);

  // With the framework back, the same maker gives the Core Text engine.
  std::unique_ptr<engine> real = text::newEngine();
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->registerFont({}, "x").error().Message(), "orvo: no font data");
  SetEngineMaker(nullptr);
}

}  // namespace
}  // namespace orvo::text::coretext
