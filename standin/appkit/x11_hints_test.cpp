// What the stand-in tells the X server about its windows, as a window manager
// would read it: the size limits as size hints (WM_NORMAL_HINTS) and a
// minimised window's state (WM_STATE), read back by a client of the test's
// own from an Xvfb the tests start. They have a binary of their own: the
// stand-in opens its display once per process, and here that display is the
// tests' Xvfb, kept for all of them. A server that goes away under the
// stand-in ends the program; that test has a process and a server of its own.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/process.h"
#include "base/queue.h"
#include "base/testing/patience.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/window.h"
#include "standin/appkit/x11_display.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::CGSize;
using darwin::ObjectAs;
using darwin::Send;

// Xvfb on a display number it picks itself, ready once it has told it.
class Xvfb {
 public:
  static std::unique_ptr<Xvfb> Start() {
    auto x = std::unique_ptr<Xvfb>(new Xvfb());
    base::Command cmd{.Path = "Xvfb",
                      // It ends once its last client has gone: the stand-in's connection
                      // lasts as long as this process.
                      .Args = {"-displayfd", "1", "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                               "-terminate"},
                      .Stdout = base::Output::Lines([slot = x->number_](std::string_view line) {
                        slot->Put(std::string(line));
                      })};
    auto started = base::Process::Start(base::Background(), std::move(cmd));
    if (!started) return nullptr;
    x->process_ = std::move(*started);
    x->watcher_ = std::thread([raw = x.get()] {
      raw->process_->Wait();
      raw->number_->Put("");  // ended before it was ready
    });
    auto [limited, cancel] = base::WithTimeout(base::Background(), std::chrono::seconds(30));
    std::optional<std::string> number = x->number_->Take(limited);
    cancel();
    if (!number || number->empty()) return nullptr;
    x->display_ = ":" + *number;
    return x;
  }
  ~Xvfb() {
    if (process_) (void)process_->Signal(SIGTERM);
    if (watcher_.joinable()) watcher_.join();
  }
  const std::string& Display() const { return display_; }
  // Ends the server under its clients, as a log-out does.
  void Stop() { (void)process_->Signal(SIGTERM); }

 private:
  Xvfb() = default;
  std::shared_ptr<base::Slot<std::string>> number_ = std::make_shared<base::Slot<std::string>>();
  std::unique_ptr<base::Process> process_;
  std::thread watcher_;
  std::string display_;
};

// What the server holds of a window's size hints: 0 where a limit is unset.
struct Limits {
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  bool operator==(const Limits&) const = default;
};

void PrintTo(const Limits& l, std::ostream* os) {
  *os << "min " << l.minW << "x" << l.minH << ", max " << l.maxW << "x" << l.maxH;
}

Limits readLimits(::Display* d, unsigned long window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(d, window, &hints, &supplied) == 0) return {};
  Limits l;
  if ((hints.flags & PMinSize) != 0) l.minW = hints.min_width, l.minH = hints.min_height;
  if ((hints.flags & PMaxSize) != 0) l.maxW = hints.max_width, l.maxH = hints.max_height;
  return l;
}

// A server that goes away ends the program with status 1 and runs nothing
// that runs at exit: the program's static destructors would run on the event
// reader's thread while its other threads went on using what they free.
TEST(X11DisplayLost, EndsTheProgramAtOnce) {
  if (Xvfb::Start() == nullptr) GTEST_SKIP() << "Xvfb is absent or did not start";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::unique_ptr<Xvfb> server = Xvfb::Start();
        if (server == nullptr) std::_Exit(2);
        setenv("DISPLAY", server->Display().c_str(), 1);
        if (X11Display::Get() == nullptr) std::_Exit(2);
        std::atexit([] { std::_Exit(3); });
        server->Stop();
        std::this_thread::sleep_for(base::testing::Patience());
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(1), "the X display .* went away");
}

constexpr Word kTitledClosable = 1 | 2;
constexpr double kNone = 3.4028234663852886e38;  // AppKit's "no maximum"

class X11Hints : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = Xvfb::Start().release();
    if (xvfb_ == nullptr) return;
    setenv("DISPLAY", xvfb_->Display().c_str(), 1);
    Install();
  }
  void SetUp() override {
    if (xvfb_ == nullptr) GTEST_SKIP() << "Xvfb is absent or did not start";
    reader_ = XOpenDisplay(xvfb_->Display().c_str());
    ASSERT_NE(reader_, nullptr);
  }
  void TearDown() override {
    if (reader_ != nullptr) XCloseDisplay(reader_);
  }
  Id make(Word mask) {
    return Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSWindow")->AsId(), "alloc"),
                    "initWithContentRect:styleMask:backing:defer:", CGRect{{100, 100}, {400, 300}},
                    mask, Word{2}, false);
  }

  // Started once and never stopped from here: the stand-in keeps its
  // connection for the process, and a server gone under it would end the
  // process; the server ends after the process, its last client.
  static Xvfb* xvfb_;
  darwin::testing::ScopedPool pool_;
  ::Display* reader_ = nullptr;
};

Xvfb* X11Hints::xvfb_ = nullptr;

TEST_F(X11Hints, EverySizeLimitOfAWindowReachesTheXServer) {
  struct Case {
    const char* name;
    Word mask;
    CGSize min, max;
    Limits want;
  };
  // The frame of a titled window is its 400 by 300 content and a 28-point
  // title bar; AppKit's limits are of the frame.
  const Case cases[] = {
      {"minimum", kTitledClosable | kStyleResizable, {900, 600}, {kNone, kNone}, {900, 600, 0, 0}},
      {"maximum", kTitledClosable | kStyleResizable, {0, 0}, {1000, 700}, {0, 0, 1000, 700}},
      {"both", kTitledClosable | kStyleResizable, {300, 200}, {800, 500}, {300, 200, 800, 500}},
      {"fixed", kTitledClosable, {300, 200}, {800, 500}, {400, 328, 400, 328}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Id w = make(c.mask);
    Send<void>(w, "setMinSize:", c.min);
    Send<void>(w, "setMaxSize:", c.max);
    SyncDisplay();
    unsigned long x = ObjectAs<WindowObject>(w).x;
    ASSERT_NE(x, 0u) << "the window has an X window";
    EXPECT_EQ(readLimits(reader_, x), c.want);
    if ((c.mask & kStyleResizable) == 0) {
      // A fixed window resized by the program keeps its new size; made
      // resizable, it takes its limits.
      Send<void>(w, "setFrame:display:", CGRect{{100, 100}, {500, 400}}, true);
      SyncDisplay();
      EXPECT_EQ(readLimits(reader_, x), (Limits{500, 400, 500, 400}));
      Send<void>(w, "setStyleMask:", c.mask | kStyleResizable);
      SyncDisplay();
      EXPECT_EQ(readLimits(reader_, x), (Limits{300, 200, 800, 500}));
    }
    Send<void>(w, "close");
  }
}

// The X state of a minimised window is Iconic, of a shown one Normal, and a
// hidden one has none (withdrawn).
TEST_F(X11Hints, AMinimisedWindowIsIconicForTheXServer) {
  Id w = make(kTitledClosable | kStyleResizable | 4);
  auto state = [&]() -> long {
    SyncDisplay();
    Atom atom = XInternAtom(reader_, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(reader_, ObjectAs<WindowObject>(w).x, atom, 0, 2, False, atom, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
      return WithdrawnState;
    }
    long value = count > 0 ? reinterpret_cast<long*>(data)[0] : WithdrawnState;
    XFree(data);
    return value;
  };
  Send<void>(w, "orderFront:", Word{0});
  EXPECT_EQ(state(), NormalState);
  Send<void>(w, "miniaturize:", Word{0});
  EXPECT_EQ(state(), IconicState);
  Send<void>(w, "deminiaturize:", Word{0});
  EXPECT_EQ(state(), NormalState);
  Send<void>(w, "orderOut:", Word{0});
  EXPECT_EQ(state(), WithdrawnState);
  Send<void>(w, "close");
}

// A display of the test's own in front of the Xvfb: it turns its first
// clients away (closing the connection before the server's greeting, as a
// display that is not ready yet does) and passes the later ones through.
class Doorman {
 public:
  Doorman(int turnAway, int serverNumber) : turnAway_(turnAway), server_(serverNumber) {
    for (int number = 600; number < 700 && listener_ < 0; ++number) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      auto [at, size] = address(number);
      if (bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && listen(fd, 8) == 0) {
        listener_ = fd;
        number_ = number;
      } else {
        close(fd);
      }
    }
    if (listener_ >= 0) door_ = std::thread([this] { serve(); });
  }
  ~Doorman() {
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (door_.joinable()) door_.join();
    for (std::thread& t : passes_) t.join();
    if (listener_ >= 0) close(listener_);
  }
  std::string Display() const { return listener_ < 0 ? "" : ":" + std::to_string(number_); }
  int Came() const { return came_; }

 private:
  // The display's abstract socket, where clients look first on Linux: its
  // name is as long as the path, without a terminating zero.
  static std::pair<sockaddr_un, socklen_t> address(int number) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    path.copy(at.sun_path + 1, sizeof at.sun_path - 2);
    return {at, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())};
  }
  void serve() {
    for (;;) {
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      if (++came_ <= turnAway_) {
        close(client);
        continue;
      }
      passes_.emplace_back([client, this] { pass(client); });
    }
  }
  void pass(int client) {
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto [at, size] = address(server_);
    if (connect(server, reinterpret_cast<sockaddr*>(&at), size) == 0) {
      pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buffer[65536];
      for (bool open = true; open && poll(both, 2, -1) > 0;) {
        for (int i = 0; i < 2 && open; ++i) {
          if (both[i].revents == 0) continue;
          ssize_t n = read(both[i].fd, buffer, sizeof buffer);
          // The test's client may have closed its end already.
          open = n > 0 && send(both[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL) == n;
        }
      }
    }
    close(server);
    close(client);
  }

  int turnAway_;
  int server_;
  int listener_ = -1;
  int number_ = 0;
  std::atomic<int> came_ = 0;
  std::thread door_;
  std::vector<std::thread> passes_;
};

TEST_F(X11Hints, ADisplayThatTurnsTheFirstConnectionsAwayIsAskedAgain) {
  Doorman door(/*turnAway=*/2, std::stoi(xvfb_->Display().substr(1)));
  ASSERT_NE(door.Display(), "") << "no free display number for the test's own display";
  ::Display* d = OpenXDisplay(door.Display().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(door.Came(), 3);
  EXPECT_GT(DisplayWidth(d, DefaultScreen(d)), 0);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace standin::appkit
