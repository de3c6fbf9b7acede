#include "tools/xwindows/surface_demo_view.h"

#include "base/context.h"
#include "base/process.h"
#include <fmt/format.h>
#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/context.h"
#include "orvo/ui/node.h"

namespace kuvo::xwindows {
namespace {

using orvo::ui::Color;
using orvo::ui::Kind;
using orvo::ui::node;

node* label(orvo::ui::context& c, const char* text, float size, Color colour) {
  node* t = c.newElement(Kind::kText);
  t->text = text;
  t->FontSize(size)->TextColor(colour);
  return t;
}

bool xdotool(std::vector<std::string> args) {
  base::Command cmd{.Path = "xdotool", .Args = std::move(args)};
  auto ran = base::Run(base::Background(), std::move(cmd));
  return ran && !ran->Err();
}

}  // namespace

void DemoView(orvo::ui::context& c) {
  const Color ink{28, 30, 36, 255};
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
      c.Children(row, [&] { label(c, name, 14, ink); });
    }
  });
  node* main = c.newElement(Kind::kBox)->Grow(1)->Padding({20})->Gap(14);
  c.Children(main, [&] {
    label(c, "Agents at work", 22, ink)->Bold();
    label(c,
          "Each task runs in its own folder. Its plan, the messages it sent and the "
          "files it touched show here as the agent goes.",
          14, Color{70, 74, 84, 255});
    node* button = c.newElement(Kind::kBox)->PaddingX(16)->Height(32)->Radius({8});
    button->Row()->AlignItems(orvo::ui::kAlignCenter)->Background(Color{42, 104, 230, 255});
    c.Children(button, [&] { label(c, "Open task", 14, Color{255, 255, 255, 255}); });
  });
}

std::string DescribeEvent(const orvo::platform::SurfaceEvent& e) {
  return fmt::format("kind={} x={} y={} button={} clicks={} dx={} dy={} precise={} mods={} key={} "
                      "physical={} code={} text={}",
                      int(e.Kind), e.X, e.Y, e.Button, e.Clicks, e.DX, e.DY, int(e.Precise),
                      int(e.Mods), int(e.Key), int(e.PhysicalKey), int(e.Code), e.Text);
}

bool PlayInput() {
  std::string x = std::to_string(kDemoX + kClickX);
  std::string y = std::to_string(kDemoY + kTitleBar + kClickY);
  return xdotool({"mousemove", "--sync", x, y}) && xdotool({"click", "1"}) &&
         xdotool({"click", "5"}) && xdotool({"key", "a"}) && xdotool({"key", "ctrl+c"});
}

}  // namespace kuvo::xwindows
