#pragma once

// Small layout steps views attach to elements, run by the layout pass just
// before the element is measured or laid out: fitting a table column to its
// widest cell, collapsing a toolbar's items that do not fit into its overflow
// menu, giving a form's labels one width, and lining a row's children up on
// their first baselines. The records belong to the view that attaches them
// and must outlive the frame's layout.
//
// Thread contract: main (UI) thread only, inside the layout pass.

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::ui {

struct node;
struct TableLayout;

// A table's column-resize drag; fit names a column whose fit was asked for.
struct tableDrag {
  std::string id;
  float dx = 0;
  bool moving = false;
  std::string fit;
};

// A pending request to fit column id to its widest cell.
struct tableFit {
  std::string id;
  std::vector<node*> cells;
  TableLayout* layout = nullptr;
  tableDrag* drag = nullptr;
  bool done = false;

  // Gives every cell the widest cell's max-content width, fixed, and
  // records it under id in a fresh copy of the layout's Widths; once.
  void apply();
};

// One entry of a toolbar's overflow menu.
struct toolbarItem {
  uint64_t id = 0;
  std::string label;
  bool toggle = false, checked = false, menu = false, disabled = false, startsGroup = false;
};

// The labels of a form, given one width once per frame.
struct formLabels {
  std::vector<node*> labels;
  bool done = false;
};

// Invalidates the intrinsic-width memos of e's ancestors up to the first one
// already invalid, in the layout memo too.
void forgetIntrinsics(node& e);

// Shows the items of toolbar e that fit in width (the last child is the
// overflow button, shown only when something overflows) and rebuilds its
// overflow list from the items that do not.
void layoutToolbar(node& e, float width);
// The overflow entries of one toolbar item: a clickable element or menu
// opener is one entry, anything else gives those of its children.
void appendToolbarItems(std::vector<toolbarItem>& entries, const node& e);

// Gives every shown label of the form the width of the widest; once per
// frame.
void alignLabels(formLabels& form);
// Moves the in-flow children of a laid-out row down so that their line-up
// points (first baselines, or a synthetic middle) meet.
void alignBaselines(node& row);

}  // namespace orvo::ui
