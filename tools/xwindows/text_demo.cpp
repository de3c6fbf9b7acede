// kuvo_text_demo: a framework window on the X display named by DISPLAY with
// a single-line field, a password field and a text area, and a script that
// xdotool plays through the X server against them:
//
//   1. a click into the line, "héllo wörld" typed, then Return, Control+Z
//      (the Mac's Command+Z), Control+Shift+Z and Control+A;
//   2. a click into the password field and "secret" typed;
//   3. a click into the area, then two keys that an input method composes:
//      the first marks "ni", the second inserts "你"; Control+Z undoes it;
//   4. a click on the Done button, which takes focus from the fields.
//
// It writes into the folder it is given: marked.xwd (the frame that first
// shows the marked text), final.xwd (the frame after the script) and
// log.txt, one record a line ("box=area x=... y=... w=... h=...",
// "step=typed line=<hex>", "step=marked rect-x=... rect-y=...", ...). The test
// beside it runs this under Xvfb and reads both.
//
//   DISPLAY=:5 kuvo_text_demo OUT_DIR

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/menus/menu.h"
#include "orvo/process.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/input.h"
#include "tools/xwindows/scripted_demo.h"
#include "tools/xwindows/surface_demo_view.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

namespace platform = orvo::platform;
namespace ui = orvo::ui;
namespace xw = kuvo::xwindows;
namespace darwin = orvo::darwin;

constexpr darwin::Word kNoRange = 0x7fffffffffffffff;  // NSNotFound

class Demo final : public xw::ScriptedDemo {
 public:
  explicit Demo(std::string dir) : ScriptedDemo("kuvo_text_demo", std::move(dir)) {
    // The fields' state is read while building: a built frame follows the
    // steps.
    invalidateAfterSteps_ = true;
  }

 private:
  void view(ui::context& c) override {
    ctx_ = ui::makeContext(&c);
    c.root->Background(ui::Color{250, 250, 252, 255})->Padding({20})->Gap(14);
    c.root->AlignItems(ui::kAlignStart);
    ui::Element line = ui::TextInput(ctx_, &line_).Width(320).Bind(lineH_);
    ui::TextInput(ctx_, &secret_).Password().Width(320).Bind(secretH_);
    ui::Element area = ui::TextArea(ctx_, &area_).Width(320).Lines(3, 3).Bind(areaH_);
    ui::node* done = c.newElement(ui::Kind::kBox)->PaddingX(16)->Height(32)->Radius({8});
    done->Row()->AlignItems(ui::kAlignCenter)->Background(ui::Color{42, 104, 230, 255});
    done->Focusable();
    c.Children(done, [&] {
      c.newElement(ui::Kind::kText)->FontSize(14)->TextColor(ui::Color{255, 255, 255, 255})->text =
          "Done";
    });
    lineSelection_ = line.TextSelection();
    composing_ = area.Composing();
    doneFocused_ = ui::Element::of(done).Focused();
    if (!laidOut_) {
      ui::Rect d = done->Bounds();
      line_box_ = boxOf(lineH_.Bounds(ctx_));
      secret_box_ = boxOf(secretH_.Bounds(ctx_));
      area_box_ = boxOf(areaH_.Bounds(ctx_));
      done_box_ = {d.X, d.Y, d.W, d.H};
      if (line_box_.known() && secret_box_.known() && area_box_.known() && done_box_.known()) {
        laidOut_ = true;
        record("line", line_box_);
        record("secret", secret_box_);
        record("area", area_box_);
        record("done", done_box_);
        orvo::App().post([this] { start(); });
      }
    }
    ++builds_;
    check();
  }

  static box boxOf(const ui::Rect& r) { return {r.X, r.Y, r.W, r.H}; }

  void seen(const platform::SurfaceEvent& e) override {
    if (e.Kind == platform::EventKeyDown) keyBuild_ = builds_;
  }

  // A key was handled once a frame was built after it arrived.
  bool keyHandled() const { return keyBuild_ >= 0 && builds_ > keyBuild_; }

  void begin() override {
    play(
        {{"mousemove", "--sync", line_box_.screenX(), line_box_.screenY()},
         {"click", "1"},
         {"type", "--delay", "30", "h\xc3\xa9llo w\xc3\xb6rld"}},
        [this] { return line_ == "h\xc3\xa9llo w\xc3\xb6rld"; }, [this] { typed(); });
  }

  void typed() {
    step("typed");
    const std::string typed = line_;
    keyStep(
        "Return", "return", [this] { return keyHandled(); },
        [this, typed] {
          keyStep(
              "ctrl+z", "undone", [this] { return line_.empty(); },
              [this, typed] {
                keyStep(
                    "ctrl+shift+z", "redone", [this, typed] { return line_ == typed; },
                    [this] {
                      keyStep(
                          "ctrl+a", "all",
                          [this] {
                            return lineSelection_ == std::pair{0, 11};
                          },
                          [this] { password(); });
                    });
              });
        });
  }

  // Presses key, then writes the state down as step name once done holds.
  void keyStep(const char* key, const char* name, std::function<bool()> done,
               std::function<void()> then) {
    keyBuild_ = -1;
    play({{"key", key}}, std::move(done), [this, name, then = std::move(then)] {
      step(name);
      then();
    });
  }

  void step(const char* name) {
    log_ << fmt::format("step={} line={} selection={},{} secret={} area={} composing={}\n", name,
                        base::HexLower(line_), lineSelection_.first, lineSelection_.second,
                        base::HexLower(secret_), base::HexLower(area_), int(composing_));
  }

  void password() {
    play(
        {{"mousemove", "--sync", secret_box_.screenX(), secret_box_.screenY()},
         {"click", "1"},
         {"type", "--delay", "30", "secret"}},
        [this] { return secret_ == "secret"; },
        [this] {
          step("secret");
          compose();
        });
  }

  // The stand-in's input method: the first key marks "ni" with the caret
  // at its end, the second commits "你".
  void compose() {
    keys_ = 0;
    standin::appkit::SetInputMethod([this](darwin::Id view, darwin::Id) {
      view_ = view;
      if (++keys_ == 1) {
        darwin::sendTyped<void(darwin::Id, darwin::nsRange, darwin::nsRange)>(
            view, "setMarkedText:selectedRange:replacementRange:", darwin::nsString("ni"),
            darwin::nsRange{2, 0}, darwin::nsRange{kNoRange, 0});
      } else {
        darwin::sendTyped<void(darwin::Id, darwin::nsRange)>(
            view, "insertText:replacementRange:", darwin::nsString("\xe4\xbd\xa0"),
            darwin::nsRange{kNoRange, 0});
      }
    });
    play(
        {{"mousemove", "--sync", area_box_.screenX(), area_box_.screenY()},
         {"click", "1"},
         {"key", "n"}},
        [this] { return composing_; }, [this] { marked(); });
  }

  void marked() {
    if (!shoot("marked")) return;
    darwin::nsRange selected = darwin::sendTyped<darwin::nsRange()>(view_, "selectedRange");
    darwin::nsRange actual{};
    darwin::NSRect r = darwin::sendTyped<darwin::NSRect(darwin::nsRange, darwin::nsRange*)>(
        view_, "firstRectForCharacterRange:actualRange:", darwin::nsRange{selected.Location, 0},
        &actual);
    log_ << fmt::format("step=marked caret={} rect-x={} rect-y={} rect-w={} rect-h={}\n",
                        selected.Location, r.Origin.X, r.Origin.Y, r.Size.Width, r.Size.Height);
    step("marking");
    play(
        {{"key", "i"}}, [this] { return !composing_ && area_ == "\xe4\xbd\xa0"; },
        [this] {
          standin::appkit::SetInputMethod({});
          step("inserted");
          keyStep(
              "ctrl+z", "undone-composition", [this] { return area_.empty(); },
              [this] { leave(); });
        });
  }

  void leave() {
    play(
        {{"mousemove", "--sync", done_box_.screenX(), done_box_.screenY()}, {"click", "1"}},
        [this] { return doneFocused_; },
        [this] {
          step("left");
          if (shoot("final")) finish();
        });
  }

  void finishing() override { standin::appkit::SetInputMethod({}); }

  ui::Context ctx_;
  ui::Handle lineH_, secretH_, areaH_;
  std::string line_, secret_, area_;
  std::pair<int, int> lineSelection_;
  bool composing_ = false;
  bool doneFocused_ = false;
  box line_box_, secret_box_, area_box_, done_box_;
  darwin::Id view_ = 0;
  int keys_ = 0;
  int builds_ = 0;
  int keyBuild_ = -1;
};

// Puts é and ö on keys of their own, those of ; and ' on a US keyboard (as
// on a Hungarian or Swedish one), before the window reads the keyboard.
// xdotool types a character the keyboard lacks on a spare key code, which
// has no place on a Mac keyboard and so types nothing.
bool placeAccentedKeys() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  constexpr int kSemicolonKey = 47;
  int perKey = 0;
  XFree(XGetKeyboardMapping(d, kSemicolonKey, 1, &perKey));
  std::vector<KeySym> syms(std::size_t(2 * perKey), NoSymbol);
  if (perKey >= 2) {
    syms[0] = XK_eacute;
    syms[1] = XK_Eacute;
    syms[std::size_t(perKey)] = XK_odiaeresis;
    syms[std::size_t(perKey) + 1] = XK_Odiaeresis;
    XChangeKeyboardMapping(d, kSemicolonKey, perKey, syms.data(), 2);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return perKey >= 2;
}

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvo_text_demo OUT_DIR\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_text_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  if (!placeAccentedKeys()) {
    std::fprintf(stderr, "kuvo_text_demo: the keyboard's mapping cannot be changed\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Text");
  Demo demo(argv[1]);
  app.WhenReady([&demo] { demo.open("Text"); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_text_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
