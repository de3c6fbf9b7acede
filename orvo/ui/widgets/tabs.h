#pragma once

// The parts of a tab list made by TabsBase: the list element and the way to
// build its tabs. Valid for the pass that made them.
//
//   TabsParts tabs = TabsBase(ctx, &page, 3);
//   tabs.List.Children([&] {
//     for (int i = 0; i < 3; i++) tabs.Tab(i).Children([&] { Text(ctx, names[i]); });
//   });
//   if (tabs.List.Changed()) ...;  // after the tabs: they report the change
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <cstdint>
#include <vector>

#include "orvo/ui/core/element.h"

namespace orvo::ui {

class TabsParts {
 public:
  Element List;  // the tab-list element; the zero Element outside a pass

#include "orvo/ui/api_gen_tabs_parts.inc"

  // Held for Tab: the caller's selection, the tab count, and the list's
  // element-local follow flag and tab ids.
  int* selected = nullptr;
  int count = 0;
  bool* follow = nullptr;
  std::vector<uint64_t>* ids = nullptr;
};

}  // namespace orvo::ui
