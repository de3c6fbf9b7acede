// kuvo_input_demo: a framework window on the X display named by DISPLAY
// whose toolkit view reacts to input that xdotool plays through the X
// server: a button that relabels itself when clicked, a panel whose raw
// input handler writes down the click count of every press, a second
// focusable element that Tab reaches with a visible focus ring, and a window
// shortcut on Command+K (X's Control+K under the stand-in's key mapping).
//
// It writes into the folder it is given: before.xwd (the first laid-out
// frame), clicked.xwd (the frame that first shows the new label), tabbed.xwd
// (the frame that first shows the ring on the second element) and log.txt,
// one record a line ("box=button x=... y=... w=... h=...", "raw clicks=2",
// "release frame=7", "label frame=8", ...). The test beside it runs this
// under Xvfb and reads both.
//
//   DISPLAY=:5 kuvo_input_demo OUT_DIR

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/process.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"
#include "standin/appkit/appkit.h"
#include "tools/xwindows/scripted_demo.h"
#include "tools/xwindows/surface_demo_view.h"

namespace {

namespace platform = orvo::platform;
namespace ui = orvo::ui;
namespace xw = kuvo::xwindows;

// The focus ring's colour, which nothing else in the view uses, so that the
// test finds the ring by it.
constexpr ui::Color kRing{230, 0, 180, 255};

class Demo final : public xw::ScriptedDemo {
 public:
  explicit Demo(std::string dir) : ScriptedDemo("kuvo_input_demo", std::move(dir)) {}

 private:
  static box boxOf(const ui::node* n) {
    ui::Rect r = n->Bounds();
    return {r.X, r.Y, r.W, r.H};
  }

  void view(ui::context& c) override {
    const ui::Color ink{28, 30, 36, 255};
    ui::Context ctx = ui::makeContext(&c);
    ctx.OnWindowShortcut(platform::ModSuper, platform::KeyK, [this] {
      if (!shortcutFired_) log_ << "event=shortcut frame=" << frames_ << "\n";
      shortcutFired_ = true;
    });
    c.root->Background(ui::Color{250, 250, 252, 255})->Padding({20})->Gap(16);
    c.root->AlignItems(ui::kAlignStart);

    ui::node* button = c.newElement(ui::Kind::kBox)->PaddingX(16)->Height(32)->Radius({8});
    button->Row()->AlignItems(ui::kAlignCenter)->Background(ui::Color{42, 104, 230, 255});
    button->Focusable()->FocusRingColor(kRing);
    ui::Element::of(button).OnClick([this] { opened_ = true; });
    ui::node* label = nullptr;
    c.Children(button, [&] {
      label = c.newElement(ui::Kind::kText);
      label->text = opened_ ? "Task opened at once" : "Open task";
      label->FontSize(14)->TextColor(ui::Color{255, 255, 255, 255});
    });

    ui::node* second = c.newElement(ui::Kind::kBox)->PaddingX(16)->Height(32)->Radius({8});
    second->Row()->AlignItems(ui::kAlignCenter)->Background(ui::Color{220, 224, 232, 255});
    second->Focusable()->FocusRingColor(kRing);
    c.Children(second, [&] {
      c.newElement(ui::Kind::kText)->FontSize(14)->TextColor(ink)->text = "Second";
    });

    ui::node* panel = c.newElement(ui::Kind::kBox)->Width(240)->Height(80)->Radius({8});
    panel->Background(ui::Color{214, 240, 220, 255});
    ui::Element::of(panel).HandleInput([this](const ui::InputEvent& e) {
      if (e.Kind != ui::InputPointerDown) return false;
      log_ << "event=raw clicks=" << e.Clicks << "\n";
      lastRawClicks_ = e.Clicks;
      return true;
    });

    bool secondRing = ui::Element::of(second).FocusVisible();
    bool buttonFocused = ui::Element::of(button).Focused();

    box b = boxOf(button), l = boxOf(label), s = boxOf(second), p = boxOf(panel);
    if (opened_ && labelFrame_ < 0) {
      labelFrame_ = frames_;
      log_ << "event=label frame=" << frames_ << "\n";
    }
    // The committed layout follows the built one a frame later.
    if (opened_ && !relabelled_ && l.known() && l.w != label_.w) {
      relabelled_ = true;
      record("new-label", l);
    }
    if (secondRing && !ringShown_) {
      ringShown_ = true;
      log_ << "focus=second visible=1 button-focused=" << int(buttonFocused) << "\n";
    }
    if (!laidOut_ && b.known() && l.known() && s.known() && p.known()) {
      laidOut_ = true;
      button_ = b;
      label_ = l;
      second_ = s;
      panel_ = p;
      record("button", b);
      record("label", l);
      record("second", s);
      record("panel", p);
      orvo::App().post([this] { start(); });
    }
    check();
  }

  // Frames are counted by the window host's ticks, which the watcher sees
  // before the host builds the frame.
  void seen(const platform::SurfaceEvent& e) override {
    if (e.Kind == platform::EventFrame) ++frames_;
    if (e.Kind == platform::EventPointerUp && clicking_ && releaseFrame_ < 0) {
      releaseFrame_ = frames_;
      log_ << "event=release frame=" << frames_ << "\n";
    }
  }

  // The first laid-out frame is on screen: the script starts.
  void begin() override {
    if (!shoot("before")) return;
    clicking_ = true;
    play(
        {{"mousemove", "--sync", button_.screenX(), button_.screenY()}, {"click", "1"}},
        [this] { return labelFrame_ >= 0; }, [this] { afterClick(); });
  }

  // The button, clicked, holds focus without a ring; Tab moves focus on to
  // the next focusable element, with the ring shown.
  void afterClick() {
    if (!shoot("clicked")) return;
    play(
        {{"key", "Tab"}}, [this] { return ringShown_; }, [this] { afterTab(); });
  }

  void afterTab() {
    if (!shoot("tabbed")) return;
    play(
        {{"mousemove", "--sync", panel_.screenX(), panel_.screenY()},
         {"click", "--repeat", "2", "--delay", "80", "1"}},
        [this] { return lastRawClicks_ == 2; }, [this] { afterDoubleClick(); });
  }

  void afterDoubleClick() {
    play(
        {{"key", "ctrl+k"}}, [this] { return shortcutFired_; }, [this] { finish(); });
  }

  box button_, label_, second_, panel_;
  bool clicking_ = false;
  bool opened_ = false;
  bool relabelled_ = false;
  bool ringShown_ = false;
  bool shortcutFired_ = false;
  int frames_ = 0;
  int releaseFrame_ = -1;
  int labelFrame_ = -1;
  int lastRawClicks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_input_demo OUT_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_input_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Input");
  Demo demo(argv[1]);
  app.WhenReady([&demo] { demo.open("Input"); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_input_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
