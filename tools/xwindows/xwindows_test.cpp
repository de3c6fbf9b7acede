// The xwd reader, and the demo program run under Xvfb: its screenshots must
// show the backend's windows where the platform contract put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "base/ascii.h"
#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "base/queue.h"
#include "base/testing/patience.h"
#include "orvo/internal/raster/golden/golden.h"
#include "tools/xwindows/surface_demo_view.h"
#include "tools/xwindows/xwd_image.h"

namespace kuvo::xwindows {
namespace {

// A 2 x 1 image with 32-bit pixels, most significant byte first.
std::string tinyXwd(std::uint32_t version = 7) {
  std::string out;
  auto word = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
  };
  const std::uint32_t header[25] = {104, version,  2,      24,   2, 1, 0, 1, 32, 1, 32, 32, 8,
                                    4,   0xff0000, 0xff00, 0xff, 8, 0, 0, 2, 1,  0, 0,  0};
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
    base::Command cmd{
        .Path = "Xvfb",
        .Args = {"-displayfd", "1", "-screen", "0", "1440x900x24", "-br", "-nolisten", "tcp"},
        .Stdout = base::Output::Lines(
            [slot = x->display_](std::string_view line) { slot->Put(std::string(line)); })};
    auto started = base::Process::Start(base::Background(), std::move(cmd));
    if (!started) return nullptr;
    x->process_ = std::move(*started);
    // An Xvfb that ends before it is ready leaves no number.
    x->watcher_ = std::thread([raw = x.get()] {
      raw->process_->Wait();
      raw->display_->Put("");
    });
    // A server that neither gets ready nor ends is given up on.
    auto [limited, cancel] = base::WithTimeout(base::Background(), base::testing::Patience());
    std::optional<std::string> number = x->display_->Take(limited);
    cancel();
    if (!number || number->empty()) return nullptr;
    x->number_ = *number;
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

// Runs a demo on the display. A demo that hangs (input that never arrives,
// an X server that stops answering) is ended by the time limit.
base::Result<base::ProcessResult> runDemo(const Xvfb& xvfb, const char* path,
                                          std::vector<std::string> args) {
  base::Command demo{.Path = path,
                     .Args = std::move(args),
                     .Env = base::Environment::InheritWith({"DISPLAY=" + xvfb.Display()}),
                     .Stderr = base::Output::Inherit()};
  auto [limited, cancel] = base::WithTimeout(base::Background(), base::testing::Patience());
  auto ran = base::Run(limited, std::move(demo));
  cancel();
  return ran;
}

constexpr std::uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kBlack = 0x000000;

// Whether rect (x, y, w, h) holds colour on its edges and the root's black
// just outside them.
void expectFrame(const XwdImage& shot, int x, int y, int w, int h, std::uint32_t colour) {
  for (auto [px, py] : {std::pair{x, y},
                        {x + w - 1, y},
                        {x, y + h - 1},
                        {x + w - 1, y + h - 1},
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
  // A folder of its own: another run of the tests on this machine shares
  // the temporary folder.
  auto dir = base::MkdirTemp(::testing::TempDir(), "xwindows_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  std::string moved = *dir + "/xwindows_moved.xwd", closed = *dir + "/xwindows_closed.xwd";
  auto ran = runDemo(*xvfb, XWINDOWS_DEMO, {moved, closed});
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
  (void)base::RemoveAll(*dir);
}

// One written-down record (a surface event, a label's box): its fields by name.
using Fields = std::map<std::string, std::string>;

std::vector<Fields> readRecords(const std::string& text) {
  std::vector<Fields> events;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Fields f;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      auto eq = word.find('=');
      if (eq != std::string::npos) f[word.substr(0, eq)] = word.substr(eq + 1);
    }
    if (!f.empty()) events.push_back(std::move(f));
  }
  return events;
}

// With no window manager on Xvfb, the X stacking order is the backend's own:
// a click on the parent brings it forward and, a queue turn later, its
// children A and then B directly above it; hidden and shown again, the
// parent takes them along and brings them back in the same order.
TEST(ChildWindowsDemo, ChildrenStandDirectlyAboveTheirParentOnTheXServer) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "Xvfb or xdotool is absent";
  }
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "child_windows");
  ASSERT_TRUE(dir) << dir.error().Message();
  std::string out = *dir + "/child_windows.txt";
  auto ran = runDemo(*xvfb, CHILD_WINDOWS_DEMO, {out});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::map<std::string, std::string> stacks;
  for (const Fields& f : readRecords(*base::ReadFile(out))) stacks[f.at("phase")] = f.at("stack");
  EXPECT_EQ(stacks, (std::map<std::string, std::string>{{"before", "parent,A,B,other"},
                                                        {"clicked", "other,parent,A,B"},
                                                        {"hidden", "other"},
                                                        {"shown", "other,parent,A,B"}}));
  (void)base::RemoveAll(*dir);
}

// The first event of a kind at or after `from`, or null.
// The first record from `from` on whose field `name` is value; moves from
// past it.
const Fields* findRecord(const std::vector<Fields>& events, const std::string& name,
                         const std::string& value, std::size_t& from) {
  for (; from < events.size(); ++from) {
    auto it = events[from].find(name);
    if (it != events[from].end() && it->second == value) return &events[from++];
  }
  return nullptr;
}

const Fields* findKind(const std::vector<Fields>& events, int kind, std::size_t& from) {
  return findRecord(events, "kind", std::to_string(kind), from);
}

// A label's laid-out box in screen pixels, a pixel wider on each side for
// antialiased ink that spills over.
struct ScreenBox {
  bool dark = true;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
};

ScreenBox screenBox(const Fields& label) {
  auto at = [&](const char* name) { return std::stod(label.at(name)); };
  int x = kDemoX, y = kDemoY + kTitleBar;
  return {.dark = label.at("dark") == "1",
          .left = x + int(std::floor(at("x"))) - 1,
          .top = y + int(std::floor(at("y"))) - 1,
          .right = x + int(std::ceil(at("x") + at("w"))) + 1,
          .bottom = y + int(std::ceil(at("y") + at("h"))) + 1};
}

// Text in real glyphs: every label holds ink (dark on the light ground, light
// on the button's blue), and no dark pixel of the content lies outside the
// dark labels.
void expectGlyphsInLabelsOnly(const XwdImage& screen, const std::vector<Fields>& labels, int width,
                              int height) {
  auto channels = [&](int x, int y) {
    std::uint32_t p = screen.Pixel(x, y);
    return std::array<int, 3>{int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
  };
  auto dark = [&](int x, int y) {
    return std::ranges::all_of(channels(x, y), [](int c) { return c < 160; });
  };
  auto light = [&](int x, int y) {
    return std::ranges::all_of(channels(x, y), [](int c) { return c > 200; });
  };
  std::vector<ScreenBox> boxes;
  for (const Fields& label : labels) boxes.push_back(screenBox(label));
  ASSERT_EQ(boxes.size(), 7u) << "four rows, a heading, a paragraph and the button's label";
  for (const ScreenBox& box : boxes) {
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) ink += box.dark ? dark(x, y) : light(x, y);
    // A short word at 14 points covers well over this many pixels.
    EXPECT_GT(ink, 40) << "no glyphs in the label at " << box.left << "," << box.top;
  }
  int stray = 0;
  for (int y = kDemoY + kTitleBar; y < kDemoY + kTitleBar + height; ++y) {
    for (int x = kDemoX; x < kDemoX + width; ++x) {
      if (!dark(x, y)) continue;
      stray += std::ranges::none_of(boxes,
                                    [&](const ScreenBox& b) { return b.dark && b.contains(x, y); });
    }
  }
  EXPECT_EQ(stray, 0) << "dark pixels outside the labels";
}

TEST(SurfaceDemo, TheScreenShowsTheWindowsCaptureXInputAndOcclusionArriveAsSurfaceEvents) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xwd") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd or xdotool is absent";
  }
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "surface_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  std::string shot = *dir + "/surface_shot.xwd", capture = *dir + "/surface_capture.rgba",
              labels = *dir + "/surface_labels.txt", events = *dir + "/surface_events.txt";
  auto ran = runDemo(*xvfb, SURFACE_DEMO, {shot, capture, labels, events});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();

  // The content on the screen is the window's own capture, pixel for pixel,
  // and it holds the toolkit's view (the button's blue).
  auto screen = ReadXwd(*base::ReadFile(shot));
  ASSERT_TRUE(screen) << screen.error().Message();
  std::string picture = *base::ReadFile(capture);
  std::size_t newline = picture.find('\n');
  ASSERT_NE(newline, std::string::npos);
  int width = 0, height = 0;
  std::istringstream(picture.substr(0, newline)) >> width >> height;
  ASSERT_EQ(width, kDemoWidth);
  ASSERT_EQ(height, kDemoHeight - kTitleBar);
  const auto* rgba = reinterpret_cast<const std::uint8_t*>(picture.data() + newline + 1);
  ASSERT_EQ(picture.size() - newline - 1, std::size_t(width) * std::size_t(height) * 4);
  int differing = 0, button = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
      std::uint32_t want = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
      differing += screen->Pixel(kDemoX + x, kDemoY + kTitleBar + y) != want;
      button += p[0] == 42 && p[1] == 104 && p[2] == 230;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(button, 1000);
  expectGlyphsInLabelsOnly(*screen, readRecords(*base::ReadFile(labels)), width, height);

  // The click, the wheel notch and the keys, as the window host saw them.
  std::vector<Fields> seen = readRecords(*base::ReadFile(events));
  std::size_t at = 0;
  const Fields* press = findKind(seen, 3, at);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->at("x"), std::to_string(kClickX));
  EXPECT_EQ(press->at("y"), std::to_string(kClickY));
  EXPECT_EQ(press->at("button"), "0");
  EXPECT_EQ(press->at("clicks"), "1");
  const Fields* up = findKind(seen, 4, at);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->at("button"), "0");
  const Fields* wheel = findKind(seen, 6, at);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->at("dy"), "40");  // one line down
  EXPECT_EQ(wheel->at("precise"), "0");
  const Fields* a = findKind(seen, 8, at);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->at("key"), "50");
  EXPECT_EQ(a->at("physical"), "50");
  EXPECT_EQ(a->at("code"), "4");
  EXPECT_EQ(a->at("mods"), "0");
  // X's Control is the Mac's Command: a modifier change, the left Command
  // key (HID 227), then K with Command held. (No menu item has Command+K; a
  // chord the Edit menu has, such as Command+C, goes to that item first, as
  // on a Mac.)
  const Fields* mods = findKind(seen, 10, at);
  ASSERT_NE(mods, nullptr);
  EXPECT_EQ(mods->at("mods"), "8");
  const Fields* command = findKind(seen, 11, at);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->at("code"), "227");
  const Fields* c = findKind(seen, 8, at);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->at("key"), "60");
  EXPECT_EQ(c->at("mods"), "8");

  // Unmapped from outside, the window host hears the window hidden and the
  // animation's ticks are held (after at most one frame for input that came
  // with the unmapping); mapped again, it hears the window shown
  // and the animation draws again with nothing else asking.
  const Fields* hidden = findKind(seen, 25, at);
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(findRecord(seen, "step", "held", at), nullptr);
  std::size_t shownAt = at;
  ASSERT_NE(findKind(seen, 24, at), nullptr);
  std::size_t none = shownAt;
  EXPECT_EQ(findKind(seen, 25, none), nullptr) << "hidden again before shown";
  ASSERT_NE(findRecord(seen, "step", "resumed", at), nullptr);
  (void)base::RemoveAll(*dir);
}

// A rectangle of screen pixels, [left, right) x [top, bottom).
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A box the input demo wrote down, in the screen's pixels.
Area screenArea(const Fields& box) {
  auto at = [&](const char* name) { return std::stod(box.at(name)); };
  int x = kDemoX, y = kDemoY + kTitleBar;
  return {.left = x + int(std::floor(at("x"))),
          .top = y + int(std::floor(at("y"))),
          .right = x + int(std::ceil(at("x") + at("w"))),
          .bottom = y + int(std::ceil(at("y") + at("h")))};
}

// The pixels of area for which test holds.
template <typename Test>
int countPixels(const XwdImage& shot, Area area, Test test) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += test(shot.Pixel(x, y));
  return n;
}

TEST(InputDemo, ClicksDoubleClicksTabAndAShortcutReachTheToolkitOnTheScreen) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xwd") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd or xdotool is absent";
  }
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "input_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  auto ran = runDemo(*xvfb, INPUT_DEMO, {*dir});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::vector<Fields> log = readRecords(*base::ReadFile(*dir + "/log.txt"));
  auto shot = [&](const char* name) {
    auto image = ReadXwd(*base::ReadFile(*dir + "/" + name + ".xwd"));
    EXPECT_TRUE(image) << name << ": " << image.error().Message();
    return image ? *image : XwdImage{};
  };
  XwdImage before = shot("before"), clicked = shot("clicked"), tabbed = shot("tabbed");
  auto box = [&](const char* name) {
    std::size_t from = 0;
    const Fields* found = findRecord(log, "box", name, from);
    EXPECT_NE(found, nullptr) << "no box " << name;
    return found != nullptr ? screenArea(*found) : Area{};
  };
  Area button = box("button"), label = box("label"), newLabel = box("new-label"),
       second = box("second");
  ASSERT_FALSE(HasFailure());

  // The click's release and the first frame that builds the new label: the
  // next one.
  std::size_t at = 0;
  const Fields* release = findRecord(log, "event", "release", at);
  const Fields* relabel = findRecord(log, "event", "label", at);
  ASSERT_NE(release, nullptr);
  ASSERT_NE(relabel, nullptr);
  EXPECT_EQ(std::stoi(relabel->at("frame")), std::stoi(release->at("frame")) + 1);

  // The new, longer label is what the screen shows in that frame: the
  // button's blue and white glyphs reach past where the old button ended.
  constexpr std::uint32_t kButton = 0x2a68e6;
  ASSERT_GT(newLabel.right, button.right + 20);
  Area beyond{button.right + 2, newLabel.top, newLabel.right, newLabel.bottom};
  auto blue = [](std::uint32_t p) { return p == kButton; };
  auto white = [](std::uint32_t p) {
    return (p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) > 200 && (p & 0xff) > 200;
  };
  EXPECT_EQ(countPixels(before, beyond, blue), 0);
  EXPECT_GT(countPixels(clicked, beyond, blue), 50);
  EXPECT_GT(countPixels(clicked, beyond, white), 20) << "no glyphs of the new label";
  EXPECT_GT(countPixels(before, label, white), 20) << "no glyphs of the old label";

  // No ring while nothing has keyboard focus or the button has it from a
  // click; Tab moves focus on to the second element with its ring around it
  // (and nowhere else).
  constexpr std::uint32_t kRing = 0xe600b4;
  auto ring = [](std::uint32_t p) { return p == kRing; };
  Area content{kDemoX, kDemoY + kTitleBar, kDemoX + kDemoWidth, kDemoY + kDemoHeight};
  EXPECT_EQ(countPixels(before, content, ring), 0);
  EXPECT_EQ(countPixels(clicked, content, ring), 0);
  Area around{second.left - 6, second.top - 6, second.right + 6, second.bottom + 6};
  int inRing = countPixels(tabbed, around, ring);
  EXPECT_GT(inRing, 2 * (second.right - second.left)) << "no ring around the second element";
  EXPECT_EQ(countPixels(tabbed, content, ring), inRing) << "ring pixels elsewhere";
  Area inside{second.left + 1, second.top + 1, second.right - 1, second.bottom - 1};
  EXPECT_EQ(countPixels(tabbed, inside, ring), 0) << "the ring lies outside the element";

  // The panel's raw handler saw the double click's presses with counts 1
  // and 2; Control+K, the Mac's Command+K, fired the window shortcut.
  std::vector<std::string> counts;
  for (const Fields& f : log) {
    if (f.contains("event") && f.at("event") == "raw") counts.push_back(f.at("clicks"));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2"}));
  at = 0;
  EXPECT_NE(findRecord(log, "event", "shortcut", at), nullptr);
  (void)base::RemoveAll(*dir);
}

// The framework's clipboard and xclip on one X display: each prints what the
// other copied, and a lazy representation is made only when xclip pastes it.
TEST(ClipboardDemo, TheFrameworksClipboardIsXsClipboard) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xclip"))
    GTEST_SKIP() << "Xvfb or xclip is absent";
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "clipboard_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  auto ran = runDemo(*xvfb, CLIPBOARD_DEMO, {*dir});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::vector<Fields> log = readRecords(*base::ReadFile(*dir + "/log.txt"));
  auto step = [&](const char* name) {
    std::size_t from = 0;
    const Fields* found = findRecord(log, "step", name, from);
    EXPECT_NE(found, nullptr) << "no step " << name;
    return found != nullptr ? *found : Fields{};
  };
  // Text the module copied, as xclip prints it.
  EXPECT_EQ(step("printed")["text"], base::HexLower("Kuvo \xe2\x86\x92 X \xe2\x9c\x93"));
  // Listing the targets makes nothing; pasting the HTML makes it once.
  Fields listed = step("listed");
  EXPECT_EQ(listed["provided"], "0");
  EXPECT_EQ(listed["targets"], "TARGETS,UTF8_STRING,text/plain;charset=utf-8,text/html");
  Fields html = step("html");
  EXPECT_EQ(html["provided"], "1");
  EXPECT_EQ(html["text"], base::HexLower("<b>lazy \xc3\xa9</b>"));
  // xclip's copy, pasted through the module as "text/plain"; taking it in
  // released the lazy write.
  Fields pasted = step("pasted");
  EXPECT_EQ(pasted["text"], base::HexLower("from xclip \xc3\xa9\xc3\xa8"));
  EXPECT_EQ(pasted["formats"], "text/plain");
  EXPECT_EQ(step("released")["count"], "1");
  (void)base::RemoveAll(*dir);
}

// Another X program drags a file onto the window through XDND, as a Linux
// file manager does: the element under the drop reads the file's path.
TEST(DropDemo, AFileDroppedByAnotherXProgramReachesTheElement) {
  if (!base::LookPath("Xvfb")) GTEST_SKIP() << "Xvfb is absent";
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "drop_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  auto ran = runDemo(*xvfb, DROP_DEMO, {*dir, XDND_SOURCE});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::vector<Fields> log = readRecords(*base::ReadFile(*dir + "/log.txt"));
  std::size_t from = 0;
  EXPECT_NE(findRecord(log, "source", "done", from), nullptr);
  std::vector<std::string> dropped;
  for (const Fields& f : log) {
    if (f.contains("dropped")) dropped.push_back(f.at("dropped"));
  }
  EXPECT_EQ(dropped, (std::vector<std::string>{*dir + "/notes.txt"}));
  (void)base::RemoveAll(*dir);
}

// A system drag of data between two windows of the program: released over
// the second window's area, the area reads the text and the drop carries the
// source's value; abandoned with Escape, the source hears once that it was
// cancelled and nothing is dropped, even when the button is let go.
TEST(DragDemo, ADataDragReachesTheOtherWindowAndEscapeCancelsIt) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "Xvfb or xdotool is absent";
  }
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "drag_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  auto ran = runDemo(*xvfb, DRAG_DEMO, {*dir});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::string text = *base::ReadFile(*dir + "/log.txt");
  SCOPED_TRACE(text);
  std::vector<std::string> locals, dropped;
  std::vector<Fields> dones;
  for (const Fields& f : readRecords(text)) {
    if (f.contains("local")) locals.push_back(f.at("local"));
    if (f.contains("dropped")) dropped.push_back(f.at("dropped"));
    if (f.contains("done")) dones.push_back(f);
  }
  EXPECT_EQ(locals, (std::vector<std::string>{"card-7"}));
  EXPECT_EQ(dropped, (std::vector<std::string>{"dragged-text"}));
  ASSERT_EQ(dones.size(), 2u);
  EXPECT_EQ(dones[0].at("canceled"), "0");
  EXPECT_EQ(dones[0].at("operation"), "1");
  EXPECT_EQ(dones[1].at("canceled"), "1");
  EXPECT_EQ(dones[1].at("escaped"), "1");
  EXPECT_EQ(dones[1].at("operation"), "0");
  std::size_t from = 0;
  EXPECT_NE(findRecord(readRecords(text), "step", "released", from), nullptr);
  (void)base::RemoveAll(*dir);
}

// Text fields on the screen: X key presses (with Control as the Mac's
// Command) edit the bound strings, an input method's composition shows
// underlined and commits as one undo step, and the window after the script
// matches its golden.
TEST(TextDemo, XKeysAndACompositionEditTheBoundStrings) {
  if (!base::LookPath("Xvfb") || !base::LookPath("xwd") || !base::LookPath("xdotool")) {
    GTEST_SKIP() << "Xvfb, xwd or xdotool is absent";
  }
  std::unique_ptr<Xvfb> xvfb = Xvfb::Start();
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start";
  auto dir = base::MkdirTemp(::testing::TempDir(), "text_demo");
  ASSERT_TRUE(dir) << dir.error().Message();
  auto ran = runDemo(*xvfb, TEXT_DEMO, {*dir});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(ran->Err()) << ran->Err().Message();
  std::string text = *base::ReadFile(*dir + "/log.txt");
  std::vector<Fields> log = readRecords(text);
  SCOPED_TRACE(text);
  auto record = [&](const char* key, const char* name) {
    std::size_t from = 0;
    const Fields* found = findRecord(log, key, name, from);
    EXPECT_NE(found, nullptr) << "no " << key << " " << name;
    return found != nullptr ? *found : Fields{};
  };
  const std::string typed = base::HexLower("h\xc3\xa9llo w\xc3\xb6rld");
  // Typing within the coalescing window is one undo step; Return inserts
  // nothing into a line; redo brings the text back and select-all covers
  // its eleven characters.
  EXPECT_EQ(record("step", "typed")["line"], typed);
  EXPECT_EQ(record("step", "return")["line"], typed);
  EXPECT_EQ(record("step", "undone")["line"], "");
  EXPECT_EQ(record("step", "redone")["line"], typed);
  Fields all = record("step", "all");
  EXPECT_EQ(all["line"], typed);
  EXPECT_EQ(all["selection"], "0,11");
  EXPECT_EQ(record("step", "secret")["secret"], base::HexLower("secret"));

  // The composition: marked "ni" (which stays out of the bound string) with
  // the caret after it, then "你" committed, and one undo takes the whole of
  // it back.
  Fields marking = record("step", "marking");
  EXPECT_EQ(marking["area"], "");
  EXPECT_EQ(marking["composing"], "1");
  Fields inserted = record("step", "inserted");
  EXPECT_EQ(inserted["area"], base::HexLower("\xe4\xbd\xa0"));
  EXPECT_EQ(inserted["composing"], "0");
  EXPECT_EQ(record("step", "undone-composition")["area"], "");

  auto shot = [&](const char* name) {
    auto image = ReadXwd(*base::ReadFile(*dir + "/" + name + ".xwd"));
    EXPECT_TRUE(image) << name << ": " << image.error().Message();
    return image ? *image : XwdImage{};
  };
  XwdImage markedShot = shot("marked"), finalShot = shot("final");
  Area area = screenArea(record("box", "area"));
  ASSERT_FALSE(HasFailure());

  // The caret's rectangle, in the screen's points with y upwards from the
  // bottom of the 900-pixel screen, lies in the area's first line just after
  // the marked text.
  Fields rect = record("step", "marked");
  EXPECT_EQ(rect["caret"], "2");
  double rx = std::stod(rect["rect-x"]), ry = std::stod(rect["rect-y"]);
  double rh = std::stod(rect["rect-h"]);
  double top = 900 - (ry + rh);
  EXPECT_GT(rx, area.left + 4);
  EXPECT_LT(rx, area.left + 40);
  EXPECT_GE(top, area.top);
  EXPECT_LE(top + rh, area.top + 40);
  EXPECT_GT(rh, 8);

  // The marked text is underlined: inside the area's border, a row holds a
  // dark run longer than any stroke of "ni" before the text is committed.
  auto longestRun = [&](const XwdImage& img) {
    int best = 0;
    for (int y = area.top + 3; y < area.bottom - 3; ++y) {
      int run = 0;
      for (int x = area.left + 3; x < area.right - 3; ++x) {
        std::uint32_t p = img.Pixel(x, y);
        bool dark = (p >> 16 & 0xff) < 160 && (p >> 8 & 0xff) < 160 && (p & 0xff) < 160;
        run = dark ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  };
  EXPECT_GE(longestRun(markedShot), 10) << "no underline under the marked text";
  EXPECT_LT(longestRun(finalShot), 10);

  // The window's content after the script. The tolerance allows for another
  // FreeType's hinting and anti-aliasing: any byte may differ on at most 2%
  // of the pixels.
  int width = kDemoWidth, height = kDemoHeight - kTitleBar;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = finalShot.Pixel(kDemoX + x, kDemoY + kTitleBar + y);
      rgba.insert(rgba.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255});
    }
  }
  EXPECT_EQ(orvo::raster::golden::MatchPixels("tools/xwindows", "text_fields", width, height, 4,
                                              rgba, {.maxDifference = 255, .maxShare = 0.02}),
            "");
  (void)base::RemoveAll(*dir);
}

}  // namespace
}  // namespace kuvo::xwindows
