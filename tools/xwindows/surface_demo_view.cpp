/*
 * Builds the demo window's node tree while collecting the box of each label, formats events and
 * boxes as one-line records, and drives the X server by running xdotool. DemoView passes its text
 * through the helper class, which fills the caller's vector as the tree is built and settles on
 * leaving scope whether the result counts. The input functions share one process runner and report
 * failure as false, so that a script can stop at the first step that fails.
 */
#include "tools/xwindows/surface_demo_view.h"

#include <fmt/format.h>

#include "base/context.h"
#include "base/process.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"

namespace kuvo::xwindows {
namespace {

using orvo::ui::Color;
using orvo::ui::Kind;
using orvo::ui::node;

// Makes labels and writes down where the last layout put them.
class labels {
 public:
  // Emptying the vector first keeps boxes from an earlier build from piling up under the new ones.
  labels(orvo::ui::context& c, std::vector<LabelBox>& laidOut) : c_(c), laidOut_(laidOut) {
    laidOut_.clear();
  }

  // Boxes are pushed even when empty, so the verdict waits until the view is built: one label
  // without a box discards the whole set, and a caller never sees a partial list.
  ~labels() {
    if (!complete_) laidOut_.clear();
  }

  node* add(const char* text, float size, Color colour, bool dark = true) {
    node* t = c_.newElement(Kind::kText);
    t->text = text;
    t->FontSize(size)->TextColor(colour);
    orvo::ui::Rect at = t->Bounds();
    // Once false this stays false, whatever later labels report.
    complete_ = complete_ && !at.Empty();
    laidOut_.push_back({.Dark = dark, .X = at.X, .Y = at.Y, .W = at.W, .H = at.H});
    return t;
  }

 private:
  orvo::ui::context& c_;
  std::vector<LabelBox>& laidOut_;
  bool complete_ = true;
};

}  // namespace

void DemoView(orvo::ui::context& c, std::vector<LabelBox>& laidOut) {
  const Color ink{28, 30, 36, 255};
  labels label(c, laidOut);
  c.root->Background(Color{250, 250, 252, 255})->Row();
  node* side = c.newElement(Kind::kBox)->Width(180)->FillHeight()->Padding({10})->Gap(4);
  side->Background(Color{232, 234, 240, 255});
  c.Children(side, [&] {
    bool first = true;
    for (const char* name : {"Inbox", "Needs you", "Running", "Finished"}) {
      node* row = c.newElement(Kind::kBox)->Row()->AlignItems(orvo::ui::kAlignCenter);
      row->PaddingX(10)->Height(30)->Radius({6});
      if (first) row->Background(Color{208, 214, 230, 255});
      first = false;
      c.Children(row, [&] { label.add(name, 14, ink); });
    }
  });
  node* main = c.newElement(Kind::kBox)->Grow(1)->Padding({20})->Gap(14);
  c.Children(main, [&] {
    label.add("Agents at work", 22, ink)->Bold();
    label.add(
        "Each task runs in its own folder. Its plan, the messages it sent and the "
        "files it touched show here as the agent goes.",
        14, Color{70, 74, 84, 255});
    node* button = c.newElement(Kind::kBox)->PaddingX(16)->Height(32)->Radius({8});
    button->Row()->AlignItems(orvo::ui::kAlignCenter)->Background(Color{42, 104, 230, 255});
    c.Children(button, [&] { label.add("Open task", 14, Color{255, 255, 255, 255}, false); });
  });
}

bool Xdotool(std::vector<std::string> args) {
  base::Command cmd{.Path = "xdotool", .Args = std::move(args)};
  // Success needs both that the run yielded a result and that this result carries no error.
  auto ran = base::Run(base::Background(), std::move(cmd));
  return ran && !ran->Err();
}

std::string DescribeEvent(const orvo::platform::SurfaceEvent& e) {
  // The text comes last because it may itself contain spaces; the fields before it are numbers.
  return fmt::format(
      "kind={} x={} y={} button={} clicks={} dx={} dy={} precise={} mods={} key={} "
      "physical={} code={} text={}",
      int(e.Kind), e.X, e.Y, e.Button, e.Clicks, e.DX, e.DY, int(e.Precise), int(e.Mods),
      int(e.Key), int(e.PhysicalKey), int(e.Code), e.Text);
}

std::string DescribeLabel(const LabelBox& box) {
  return fmt::format("dark={} x={} y={} w={} h={}", int(box.Dark), box.X, box.Y, box.W, box.H);
}

bool PlayInput() {
  // Content points become screen coordinates: x is 100 + 150 = 250, and y also skips the title
  // bar, 100 + 28 + 172 = 300.
  std::string x = std::to_string(kDemoX + kClickX);
  std::string y = std::to_string(kDemoY + kTitleBar + kClickY);
  // The order matters, as && stops at the first failure and the later steps act where the pointer
  // was put. X reports a wheel notch down as button 5.
  return Xdotool({"mousemove", "--sync", x, y}) && Xdotool({"click", "1"}) &&
         Xdotool({"click", "5"}) && Xdotool({"key", "a"}) && Xdotool({"key", "ctrl+k"});
}

bool MovePointerAway() { return Xdotool({"mousemove", "--sync", "0", "0"}); }

bool SetWindowMapped(const std::string& title, bool mapped) {
  // The search takes a pattern, so ^ and $ keep out windows whose names merely contain the title.
  base::Command search{.Path = "xdotool",
                       .Args = {"search", "--name", "^" + title + "$"},
                       .Stdout = base::Output::Capture()};
  auto found = base::Run(base::Background(), std::move(search));
  if (!found || found->Err()) return false;
  // Several matches come one id per line and the first is used; without a newline, find returns
  // npos and substr keeps the whole output.
  std::string id = found->Stdout.substr(0, found->Stdout.find('\n'));
  if (id.empty()) return false;
  return Xdotool({mapped ? "windowmap" : "windowunmap", "--sync", id});
}

}  // namespace kuvo::xwindows
