// The xwd reader, and the demo program run under Xvfb: its screenshots must
// show the backend's windows where the platform contract put them.

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "base/queue.h"
#include "tools/xwindows/xwd_image.h"

namespace kuvo::xwindows {
namespace {

// A 2 x 1 image with 32-bit pixels, most significant byte first.
std::string tinyXwd(std::uint32_t version = 7) {
  std::string out;
  auto word = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
  };
  const std::uint32_t header[25] = {104, version, 2, 24, 2, 1, 0, 1, 32, 1, 32, 32, 8,
                                    4, 0xff0000, 0xff00, 0xff, 8, 0, 0, 2, 1, 0, 0, 0};
  for (std::uint32_t v : header) word(v);
  out += "ab";
  out.resize(104, '\0');
  word(0x00112233);
  word(0x00ff0000);
  return out;
}

TEST(Xwd, ReadsTrueColourPixels) {
  auto image = ReadXwd(tinyXwd());
  ASSERT_TRUE(image) << image.error().Message();
  EXPECT_EQ(image->Width, 2);
  EXPECT_EQ(image->Height, 1);
  EXPECT_EQ(image->Pixel(0, 0), 0x112233u);
  EXPECT_EQ(image->Pixel(1, 0), 0xff0000u);
}

TEST(Xwd, RejectsBrokenFiles) {
  std::string whole = tinyXwd();
  EXPECT_EQ(ReadXwd(whole.substr(0, 50)).error().Message(), "xwd: header cut short");
  EXPECT_EQ(ReadXwd(whole.substr(0, whole.size() - 1)).error().Message(), "xwd: pixels cut short");
  EXPECT_EQ(ReadXwd(tinyXwd(6)).error().Message(), "xwd: version 6 is not read");
}

// Runs Xvfb on a display number it picks itself and reports when ready.
class Xvfb {
 public:
  static std::unique_ptr<Xvfb> Start() {
    auto x = std::unique_ptr<Xvfb>(new Xvfb());
    base::Command cmd{.Path = "Xvfb",
                      .Args = {"-displayfd", "1", "-screen", "0", "1440x900x24", "-br",
                               "-nolisten", "tcp"},
                      .Stdout = base::Output::Lines([slot = x->display_](std::string_view line) {
                        slot->Put(std::string(line));
                      })};
    auto started = base::Process::Start(base::Background(), std::move(cmd));
    if (!started) return nullptr;
    x->process_ = std::move(*started);
    // An Xvfb that ends before it is ready leaves no number.
    x->watcher_ = std::thread([raw = x.get()] {
      raw->process_->Wait();
      raw->display_->Put("");
    });
    x->number_ = x->display_->Take();
    if (x->number_.empty()) return nullptr;
    return x;
  }

  ~Xvfb() {
    if (process_) (void)process_->Signal(SIGTERM);
    if (watcher_.joinable()) watcher_.join();
  }

  std::string Display() const { return ":" + number_; }

 private:
  Xvfb() = default;
  std::shared_ptr<base::Slot<std::string>> display_ = std::make_shared<base::Slot<std::string>>();
  std::unique_ptr<base::Process> process_;
  std::thread watcher_;
  std::string number_;
};

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kBlack = 0x000000;

// Whether rect (x, y, w, h) holds colour on its edges and the root's black
// just outside them.
void expectFrame(const XwdImage& shot, int x, int y, int w, int h, std::uint32_t colour) {
  for (auto [px, py] : {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1},
                        {x + w / 2, y + h / 2}}) {
    EXPECT_EQ(shot.Pixel(px, py), colour) << "inside at " << px << "," << py;
  }
  for (auto [px, py] : {std::pair{x - 1, y}, {x, y - 1}, {x + w, y + h - 1}, {x + w - 1, y + h}}) {
    EXPECT_EQ(shot.Pixel(px, py), kBlack) << "outside at " << px << "," << py;
  }
}

TEST(XwindowsDemo, ScreenshotsShowTheWindowsWhereTheContractPutThem) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xwd")) GTEST_SKIP() << "Xvfb or xwd is absent";
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  std::string dir = ::testing::TempDir();
  std::string moved = dir + "/xwindows_moved.xwd", closed = dir + "/xwindows_closed.xwd";
  base::Command demo{.Path = XWINDOWS_DEMO,
                     .Args = {moved, closed},
                     .Env = base::Environment::InheritWith({"DISPLAY=" + xvfb->Display()}),
                     .Stderr = base::Output::Inherit()};
  auto ran = base::Run(base::Background(), std::move(demo));
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();

  auto movedShot = ReadXwd(*base::ReadFile(moved));
  ASSERT_TRUE(movedShot) << movedShot.error().Message();
  ASSERT_EQ(movedShot->Width, 1440);
  ASSERT_EQ(movedShot->Height, 900);
  // The first window moved from (100, 100) to (700, 400); the second is
  // where it opened.
  expectFrame(*movedShot, 700, 400, 300, 200, kRed);
  expectFrame(*movedShot, 400, 500, 250, 150, kBlue);
  EXPECT_EQ(movedShot->Pixel(250, 200), kBlack);

  auto closedShot = ReadXwd(*base::ReadFile(closed));
  ASSERT_TRUE(closedShot) << closedShot.error().Message();
  expectFrame(*closedShot, 700, 400, 300, 200, kRed);
  EXPECT_EQ(closedShot->Pixel(525, 575), kBlack);
}

}  // namespace
}  // namespace kuvo::xwindows
