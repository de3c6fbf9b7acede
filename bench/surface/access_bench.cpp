// Handing an unchanged accessibility tree of 10,000 nodes (no tables) to a
// drawn window's surface, as the toolkit does each frame once an assistive
// client asked: each node is compared with what its element last applied
// and nothing is sent. Beside it, measured in the same run, a plain loop
// comparing the same nodes field by field with a copy, the floor such an
// update is judged by. Needs no display.
//
//   build/bench/surface/surface_bench --benchmark_filter=Access

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/platform/access.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "standin/appkit/appkit.h"

namespace {

using orvo::platform::AccessNode;
using orvo::platform::AccessRole;
using orvo::platform::AccessTree;

constexpr int kNodes = 10000;

// A window's worth of controls: 100 groups of 99 labelled controls of mixed
// roles under one root.
AccessTree sampleTree() {
  AccessTree t;
  t.Nodes.reserve(kNodes);
  AccessNode root;
  root.ID = 1;
  root.Role = AccessRole::Group;
  root.Bounds = {0, 0, 1200, 800};
  t.Nodes.push_back(root);
  const std::uint8_t roles[] = {AccessRole::Button,   AccessRole::StaticText, AccessRole::TextField,
                                AccessRole::CheckBox, AccessRole::Slider,     AccessRole::Link};
  std::uint64_t id = 2;
  for (int g = 0; g < 100 && int(t.Nodes.size()) < kNodes; ++g) {
    int group = int(t.Nodes.size());
    AccessNode n;
    n.ID = id++;
    n.Parent = 0;
    n.Role = AccessRole::Group;
    n.Label = "Section " + std::to_string(g);
    n.Bounds = {0, double(g) * 8, 1200, 8};
    t.Nodes.push_back(n);
    for (int c = 0; c < 99 && int(t.Nodes.size()) < kNodes; ++c) {
      AccessNode leaf;
      leaf.ID = id++;
      leaf.Parent = group;
      leaf.Role = roles[c % 6];
      leaf.Label = "Control " + std::to_string(c);
      if (leaf.Role == AccessRole::TextField) leaf.Value = "some text";
      if (leaf.Role == AccessRole::Slider) leaf.Max = 100, leaf.Now = c;
      leaf.Actions = 0x3;
      leaf.Bounds = {double(c) * 12, double(g) * 8, 10, 8};
      t.Nodes.push_back(leaf);
    }
  }
  t.Focus = 5;
  return t;
}

struct AccessWindow {
  AccessWindow() {
    standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Bench"}});
    static std::unique_ptr<orvo::platform::Backend> backend = orvo::darwin::backend::newBackend();
    orvo::darwin::backend::registerClasses();
    orvo::platform::WindowOptions o;
    o.Width = 1200;
    o.Height = 800;
    o.Surface = true;
    o.Opacity = 1;
    window = *backend->NewWindow(o, handler);
    surface = window->Surface();
    tree = sampleTree();
    surface->UpdateAccessibility(tree);  // makes the elements
  }
  ~AccessWindow() { window->Close(); }

  orvo::platform::testbackend::QuietWindowHandler handler;
  std::shared_ptr<orvo::platform::Window> window;
  orvo::platform::Surface* surface = nullptr;
  AccessTree tree;
};

void BM_AccessUpdateUnchanged(benchmark::State& state) {
  AccessWindow d;
  for (auto _ : state) d.surface->UpdateAccessibility(d.tree);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_AccessUpdateUnchanged)->Unit(benchmark::kMicrosecond);

bool sameNode(const AccessNode& a, const AccessNode& b) {
  return a.ID == b.ID && a.Parent == b.Parent && a.Role == b.Role && a.Label == b.Label &&
         a.Value == b.Value && a.Bounds.X == b.Bounds.X && a.Bounds.Y == b.Bounds.Y &&
         a.Bounds.W == b.Bounds.W && a.Bounds.H == b.Bounds.H && a.States == b.States &&
         a.Min == b.Min && a.Max == b.Max && a.Now == b.Now && a.Step == b.Step &&
         a.SelStart == b.SelStart && a.SelEnd == b.SelEnd && a.Placeholder == b.Placeholder &&
         a.Description == b.Description && a.KeyShortcuts == b.KeyShortcuts && a.Level == b.Level &&
         a.Current == b.Current && a.AutoComplete == b.AutoComplete && a.PosInSet == b.PosInSet &&
         a.SetSize == b.SetSize && a.Actions == b.Actions &&
         a.RoleDescription == b.RoleDescription && a.Controls == b.Controls &&
         a.HasPopup == b.HasPopup && a.WebView == b.WebView && a.TextRuns == b.TextRuns;
}

void BM_AccessCompareNodes(benchmark::State& state) {
  AccessTree tree = sampleTree();
  AccessTree copy = tree;
  for (auto _ : state) {
    int same = 0;
    for (std::size_t i = 0; i < tree.Nodes.size(); ++i)
      same += sameNode(tree.Nodes[i], copy.Nodes[i]);
    benchmark::DoNotOptimize(same);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_AccessCompareNodes)->Unit(benchmark::kMicrosecond);

}  // namespace
