// kuvo_child_windows_demo: a parent window with two child windows A and B, and
// an unrelated window over them, on the X display named by DISPLAY, through
// the platform contract only. It clicks the parent with xdotool, then hides
// and shows the parent, and after each step writes the X server's stacking
// order of the viewable windows (XQueryTree, bottom to top, by name) to the
// file it is given, one line a step:
//
//   phase=clicked stack=other,parent,A,B
//
// The test beside it runs this under Xvfb. With no window manager there, the
// order is the backend's own ordering as the stand-in mirrors it to X.
//
//   DISPLAY=:5 kuvo_child_windows_demo OUT.txt

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/testbackend/quiet_app_handler.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/loop.h"
#include "standin/appkit/appkit.h"

// Last: Xlib's macros (Status, None, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using orvo::platform::Rect;

constexpr const char* kNames[] = {"parent", "A", "B", "other"};

bool xdotool(std::vector<std::string> args) {
  base::Command cmd{.Path = "xdotool", .Args = std::move(args)};
  auto ran = base::Run(base::Background(), std::move(cmd));
  return ran && !ran->Err();
}

// The named windows the X server shows, bottom to top, comma-separated.
std::string viewableStack(Display* d) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return "";
  std::string out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) == 0 || name == nullptr) continue;
    std::string text = name;
    XFree(name);
    for (const char* known : kNames) {
      if (text != known) continue;
      if (!out.empty()) out += ",";
      out += text;
    }
  }
  if (children != nullptr) XFree(children);
  return out;
}

class DemoHandler final : public orvo::platform::testbackend::QuietAppHandler {
 public:
  DemoHandler(orvo::darwin::backend::Backend& backend, std::string out)
      : backend_(backend),
        darwin_(backend),
        loop_([&backend] { backend.Signal(); }),
        out_(std::move(out)) {}

  void Ready() override {
    loop_.post([this] { open(); });
  }
  void Dispatch() override { loop_.drain(); }

  int status = 0;

 private:
  std::shared_ptr<orvo::platform::Window> make(const char* title, Rect at,
                                               std::shared_ptr<orvo::platform::Window> parent) {
    orvo::platform::WindowOptions o;
    o.Title = title;
    o.X = at.X;
    o.Y = at.Y;
    o.Width = at.Width;
    o.Height = at.Height;
    o.Movable = o.Closable = o.Resizable = true;
    o.Opacity = 1;
    o.BackgroundColor = orvo::platform::Color{200, 200, 210, 255};
    o.Parent = std::move(parent);
    auto made = backend_.NewWindow(o, handler_);
    return made ? *made : nullptr;
  }

  void open() {
    parent_ = make("parent", {100, 100, 400, 300}, nullptr);
    windows_ = {parent_, make("A", {300, 200, 300, 200}, parent_),
                make("B", {450, 300, 300, 200}, parent_),
                make("other", {600, 150, 400, 350}, nullptr)};
    for (const auto& w : windows_) {
      if (w == nullptr) return stop("a window could not be made");
      w->Show();
    }
    base::Go([this] { script(); });
  }

  // Runs fn on the main thread and waits for its answer.
  template <class F>
  auto onMain(F fn) {
    auto done = std::make_shared<std::promise<decltype(fn())>>();
    auto answer = done->get_future();
    loop_.post([fn = std::move(fn), done] {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        done->set_value();
      } else {
        done->set_value(fn());
      }
    });
    return answer.get();
  }

  // The backend re-orders children through its own queue after their parent
  // moved; a closure posted there now runs after that re-ordering (the
  // framework's queue may run several closures in one go, so it cannot tell).
  void record(Display* d, const char* phase) {
    auto done = std::make_shared<std::promise<void>>();
    auto turned = done->get_future();
    darwin_.post([done] { done->set_value(); });
    turned.get();
    onMain([] { standin::appkit::SyncDisplay(); });
    out_ << "phase=" << phase << " stack=" << viewableStack(d) << "\n";
  }

  void script() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return onMain([this] { stop("cannot open the display"); });
    record(d, "before");
    // A press on the parent where nothing covers it.
    bool clicked = xdotool({"mousemove", "--sync", "150", "200"}) && xdotool({"click", "1"});
    bool focused = false;
    for (int i = 0; clicked && !focused && i < 500; ++i) {
      focused = onMain([this] { return parent_->IsFocused(); });
      if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!focused) {
      XCloseDisplay(d);
      return onMain([this] { stop("the click did not reach the parent"); });
    }
    record(d, "clicked");
    onMain([this] { parent_->Hide(); });
    record(d, "hidden");
    onMain([this] { parent_->Show(); });
    record(d, "shown");
    XCloseDisplay(d);
    onMain([this] { stop(""); });
  }

  void stop(const std::string& why) {
    if (!why.empty()) {
      std::fprintf(stderr, "kuvo_child_windows_demo: %s\n", why.c_str());
      status = 1;
    }
    out_.close();
    for (auto w = windows_.rbegin(); w != windows_.rend(); ++w) {
      if (*w != nullptr) (*w)->Close();
    }
    backend_.Quit();
  }

  orvo::platform::Backend& backend_;
  orvo::darwin::backend::Backend& darwin_;
  orvo::MainLoop loop_;
  std::ofstream out_;
  orvo::platform::testbackend::QuietWindowHandler handler_;
  std::shared_ptr<orvo::platform::Window> parent_;
  std::vector<std::shared_ptr<orvo::platform::Window>> windows_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_child_windows_demo OUT.txt\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_child_windows_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  std::unique_ptr<orvo::platform::Backend> backend = orvo::darwin::backend::newBackend();
  // The demo waits on the backend's own queue (record).
  DemoHandler handler(static_cast<orvo::darwin::backend::Backend&>(*backend), argv[1]);
  if (!backend->Init(handler, {}) || !backend->Run()) return 1;
  return handler.status;
}
