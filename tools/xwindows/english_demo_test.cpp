// The English practice page played through under Xvfb: the demo beside this
// test types a whole round with xdotool from the entry screen to the done
// screen against the stand-in engine; its log must show the statistics
// agreeing with the engine's records, and its screenshots the failed check
// and the done screen.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "base/testing/patience.h"
#include "tools/xwindows/surface_demo_view.h"
#include "tools/xwindows/xwd_image.h"

namespace kuvo::xwindows {
namespace {

// The page's colours as the demo sets them.
constexpr std::uint32_t kPageGround = 0xfafafa, kPageOnline = 0x26a05a, kPageDanger = 0xd63031;

// Pixels of the colour inside the demo window's content.
int englishPixels(const XwdImage& shot, std::uint32_t colour) {
  int n = 0;
  for (int y = kDemoY + kTitleBar; y < kDemoY + 700; ++y) {
    for (int x = kDemoX; x < kDemoX + kDemoWidth; ++x) n += shot.Pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

TEST(EnglishDemo, ARoundTypedWithXKeysEndsOnADoneScreenThatMatchesTheEngine) {
  for (const char* tool : {"xvfb-run", "Xvfb", "xwd", "xdotool"}) {
    if (!base::LookPath(tool)) GTEST_SKIP() << tool << " is absent";
  }
  base::Result<std::string> dir = base::MkdirTemp("", "kuvo-english-demo-*");
  ASSERT_TRUE(dir);
  // The page's voice keeps the audio it fetched in a temporary folder for as
  // long as it runs: inside the test's folder, it goes with it.
  base::Command demo{
      .Path = "xvfb-run",
      .Args = {"-a", "-s", "-screen 0 1440x900x24 -nolisten tcp", ENGLISH_DEMO, *dir},
      .Env = base::Environment::InheritWith({"TMPDIR=" + *dir}),
      .Stderr = base::Output::Inherit()};
  auto [limited, cancel] =
      base::WithTimeout(base::Background(), base::testing::Patience(std::chrono::seconds(120)));
  auto ran = base::Run(limited, std::move(demo));
  cancel();
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_FALSE(ran->Err()) << ran->Err().Message();

  base::Result<std::string> log = base::ReadFile(*dir + "/log.txt");
  ASSERT_TRUE(log);
  for (const char* line : {"step=failed wrongs=1", "stat label=First try value=92%",
                           "stat label=Streak value=2 days", "records typing=5 missed=1 streak=2",
                           "result accuracy=92 screens=13 sentences=5 streak=2", "check=ok"}) {
    EXPECT_NE(log->find(std::string(line) + "\n"), std::string::npos) << line << "\n" << *log;
  }

  auto practice = ReadXwd(base::ReadFile(*dir + "/practice.xwd").value_or(""));
  ASSERT_TRUE(practice) << practice.error().Message();
  EXPECT_GT(englishPixels(*practice, kPageGround), 100000);
  EXPECT_GT(englishPixels(*practice, kPageDanger), 20);  // the wrong letter and its underline

  auto done = ReadXwd(base::ReadFile(*dir + "/done.xwd").value_or(""));
  ASSERT_TRUE(done) << done.error().Message();
  EXPECT_GT(englishPixels(*done, kPageOnline), 20);  // the check mark
  EXPECT_EQ(englishPixels(*done, kPageDanger), 0);
  (void)base::RemoveAll(*dir);
}

}  // namespace
}  // namespace kuvo::xwindows
