// kuvo_drop_demo: a framework window on the X display named by DISPLAY with
// a drop area whose element reads the files dropped on it, and another X
// program (kuvo_xdnd_source, given as the second argument) dragging a file
// onto that area through XDND, as a Linux file manager does. It writes
// log.txt into the folder it is given, one record a line:
//
//   box=area x=... y=... w=... h=...
//   source=done
//   dropped=/.../notes.txt
//
// The test beside it runs this under Xvfb.
//
//   DISPLAY=:5 kuvo_drop_demo OUT_DIR XDND_SOURCE

#include <cstdio>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/go.h"
#include "base/process.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/process.h"
#include "orvo/transfer/file_url.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/window/layer.h"
#include "standin/appkit/appkit.h"
#include "tools/xwindows/scripted_demo.h"

namespace {

namespace ui = orvo::ui;
namespace xw = kuvo::xwindows;

class Demo final : public xw::ScriptedDemo {
 public:
  Demo(std::string dir, std::string source)
      : ScriptedDemo("kuvo_drop_demo", dir),
        source_(std::move(source)),
        file_(dir + "/notes.txt") {}

 private:
  void view(ui::context& c) override {
    c.root->Background(ui::Color{250, 250, 252, 255})->Padding({20});
    ui::node* area = c.newElement(ui::Kind::kBox)->Width(300)->Height(160)->Radius({8});
    area->Background(ui::Color{214, 226, 240, 255});
    for (const std::string& path : ui::Element::of(area).DroppedFiles()) {
      dropped_.push_back(path);
      log_ << "dropped=" << path << "\n";
    }
    ui::Rect r = area->Bounds();
    box b{r.X, r.Y, r.W, r.H};
    if (!laidOut_ && b.known()) {
      laidOut_ = true;
      area_ = b;
      record("area", b);
      orvo::App().post([this] { start(); });
    }
    if (sourceDone_ && !dropped_.empty() && !finishing_) finish();
  }

  // The other program drags the file onto the area's centre.
  void begin() override {
    ++stepping_;
    std::vector<std::string> args = {orvo::transfer::FileURL(file_), area_.screenX(),
                                     area_.screenY()};
    base::Go([this, args] {
      auto ran = base::Run(base::Background(), base::Command{.Path = source_, .Args = args});
      bool ok = ran && !ran->Err();
      orvo::App().post([this, ok] {
        --stepping_;
        if (!ok) return fail("the XDND source failed");
        sourceDone_ = true;
        log_ << "source=done\n";
        if (!dropped_.empty()) return finish();
        window_->Invalidate();
      });
    });
  }

  std::string source_;
  std::string file_;
  box area_;
  bool sourceDone_ = false;
  std::vector<std::string> dropped_;
};

}  // namespace

int main(int argc, char** argv) {
  orvo::InitProcess(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: kuvo_drop_demo OUT_DIR XDND_SOURCE\n");
    return 2;
  }
  if (!standin::appkit::HasDisplay()) {
    std::fprintf(stderr, "kuvo_drop_demo: no X display (set DISPLAY)\n");
    return 2;
  }
  orvo::SetBackendMaker(orvo::darwin::backend::newBackend);
  static orvo::FrameworkWindows windows;
  orvo::Application& app = orvo::App();
  app.useWindowLayer(windows);
  app.SetName("Drop");
  Demo demo(argv[1], argv[2]);
  app.WhenReady([&demo] { demo.open("Drop"); });
  if (base::Result<void> ran = app.Run(); !ran) {
    std::fprintf(stderr, "kuvo_drop_demo: %s\n", ran.error().Message().c_str());
    return 1;
  }
  return demo.status;
}
