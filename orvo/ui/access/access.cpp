/*
 * Turns the committed elements into the flat node list that assistive technology reads.
 * accessibilityOn and accessFrame both end in handOver, which builds the tree, scales it and
 * passes it to the host. The build walks elements depth first, so a parent stands before its
 * children and a subtree is one unbroken run; the later steps for selection and live regions rely
 * on that order. What was live in the build before is kept in the engine's live state, and the
 * difference decides what is announced.
 */
#include "orvo/ui/access/access.h"

#include <algorithm>
#include <utility>

#include "base/std_log.h"
#include "orvo/i18n/l10n/messages.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/inline_text.h"

namespace orvo::ui {

using platform::AccessNode;
using platform::AccessRole;
using platform::AccessTree;

namespace {

// The identity of the node of a web view hosted by an element: the
// element's id mixed with the golden ratio, so that both stay distinct.
constexpr uint64_t kWebViewNodeMix = 0x9e3779b97f4a7c15ull;

// Platform roles whose descendants are exposed as their children.
bool containerRole(AccessRole r) {
  // A role off this list makes a leaf: the children are not walked, so a button holding an icon
  // and a text is one node, named through innerText.
  switch (r) {
    case AccessRole::Group:
    case AccessRole::List:
    case AccessRole::ScrollArea:
    case AccessRole::Dialog:
    case AccessRole::Popover:
    case AccessRole::TabList:
    case AccessRole::Status:
    case AccessRole::Table:
    case AccessRole::TableRow:
    case AccessRole::Cell:
    case AccessRole::HeaderCell:
    case AccessRole::Tree:
    case AccessRole::ListItem:
    case AccessRole::Toolbar:
    case AccessRole::RadioGroup:
    case AccessRole::AlertDialog:
    case AccessRole::Menu:
    case AccessRole::MenuBar:
    case AccessRole::Heading:
    case AccessRole::RegionLandmark:
    case AccessRole::Log:
    case AccessRole::Timer:
    case AccessRole::Alert:
    case AccessRole::SortHeaderCell:
    case AccessRole::SearchLandmark:
    case AccessRole::Article:
    case AccessRole::NavigationLandmark:
      return true;
    default:
      return false;
  }
}

// Platform roles that are not named by the text inside them: a container
// of many things would read out everything it holds.
bool namedByContent(AccessRole r) {
  // Listed roles answer false. TableRow, ListItem, Heading and the header cells are containers too
  // but are missing here on purpose of naming: they are walked and also named by their text.
  switch (r) {
    case AccessRole::Group:
    case AccessRole::List:
    case AccessRole::ScrollArea:
    case AccessRole::Dialog:
    case AccessRole::Popover:
    case AccessRole::TabList:
    case AccessRole::Table:
    case AccessRole::Cell:
    case AccessRole::Tree:
    case AccessRole::Toolbar:
    case AccessRole::RadioGroup:
    case AccessRole::AlertDialog:
    case AccessRole::Menu:
    case AccessRole::MenuBar:
    case AccessRole::RegionLandmark:
    case AccessRole::Log:
    case AccessRole::Timer:
    case AccessRole::Alert:
    case AccessRole::SearchLandmark:
    case AccessRole::Article:
    case AccessRole::NavigationLandmark:
      return false;
    default:
      return true;
  }
}

// Roles whose selection buildAccessTree passes up to the nearest ancestor that tableRole accepts.
bool cellRole(AccessRole r) {
  return r == AccessRole::Cell || r == AccessRole::HeaderCell || r == AccessRole::SortHeaderCell;
}

bool tableRole(AccessRole r) {
  return r == AccessRole::Table || r == AccessRole::List || r == AccessRole::Tree;
}

// The text a text element speaks: its text without what inline children
// hidden from accessibility put in, else the text of its runs.
std::string spokenText(const node& n) {
  if (n.first != nullptr) return accessText(n);
  // Runs count only when the element has no text of its own, and are joined without spaces because
  // they are pieces of one text.
  if (!n.text.empty() || n.spans.empty()) return n.text;
  std::string out;
  for (const Span& s : n.spans) out += s.Text;
  return out;
}

// Decides whether a text element is exposed, without building the string; one non-empty run is
// enough.
bool speaks(const node& n) {
  if (!n.text.empty()) return true;
  return std::any_of(n.spans.begin(), n.spans.end(), [](const Span& s) { return !s.Text.empty(); });
}

// Skipped with its subtree: not shown, or kept from assistive technology.
bool leftOut(const node& n) {
  // The null test also protects the rest of the walk: details and webViewNode use n.st unchecked.
  return n.st == nullptr || n.hidden || n.ghostCopy || n.st->invisible || n.st->accessHidden;
}

// Empty pieces add no space, so "a", "" and "b" give "a b".
void appendWord(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  if (!out.empty()) out += ' ';
  out += piece;
}

// The list build frame of a rows container, while its ListState lasts: the
// first request of an assistive client is answered from the last frame's
// elements, after the application may have dropped the state they point at.
// The state's link, which the state cuts as it goes, tells.
const listFrame* listFrameOf(const node& container) {
  const listFrame* frame = container.extra().list;
  if (frame == nullptr || container.st == nullptr) return nullptr;
  const ListState* s = listOf(*container.st);
  // Only addresses are compared here; the frame is not read until the match shows that its state
  // still exists.
  return s != nullptr && &s->frame == frame ? frame : nullptr;
}

// The list build frame of the rows container above a row element.
const listFrame* rowList(const node& row) {
  for (const node* up = row.parent; up != nullptr; up = up->parent) {
    // Stops at the nearest rows container even if its state is gone, so a nested row does not take
    // its numbers from an outer list.
    if (up->extra().list != nullptr) return listFrameOf(*up);
  }
  return nullptr;
}

// The element of the row a focused rows container stands for: the selected
// row, or the lead of a multiple selection; null when none is built.
const node* cursorRow(const node& container) {
  const listFrame* f = listFrameOf(container);
  if (f == nullptr || f->s == nullptr || !f->s->hasCursor()) return nullptr;
  int row = f->s->cursor();
  if (row < 0) return nullptr;
  // A cursor on a row without an element matches nothing, and the caller keeps the focus on the
  // container.
  for (const listRow& r : f->rows) {
    if (r.i == row && r.e != nullptr) return r.e;
  }
  return nullptr;
}

// One tree build over the committed elements of the last pass.
class treeBuilder {
 public:
  treeBuilder(engine& rt, AccessTree& tree) : rt_(rt), tree_(tree) {}

  // Set when the walk reaches the focused element, even if that gets no node of its own; null if
  // it is skipped or outside the walked layers.
  const node* focusedNode = nullptr;

  // Appends the element's node and then its subtree. parent is an index into tree_.Nodes, -1 at
  // the top. An element that is not exposed hands its own parent down: a button in a plain box
  // inside node 3 gets Parent 3.
  void element(const node& n, int parent, bool inScroller) {
    if (leftOut(n)) return;
    if (n.id == rt_.focused) focusedNode = &n;
    accessRoleOf role = accessRole(n);
    int self = -1;
    bool walk = true;
    if (role.exposed) {
      self = static_cast<int>(tree_.Nodes.size());
      // The reference holds only until the next node is appended, so the node is filled completely
      // before any child is visited.
      AccessNode& a = tree_.Nodes.emplace_back();
      a.ID = n.id;
      a.Parent = parent;
      a.Role = role.role;
      a.Label = n.extra().label;
      scene::Rect b = n.world.Bounds({n.x, n.y, n.w, n.h});
      a.Bounds = {b.X, b.Y, b.W, b.H};
      if (inScroller) a.Actions |= platform::AccessScrollTo;
      details(n, a);
      // Read from the node, not from role, because details may have changed the role.
      walk = containerRole(a.Role) && n.kind != Kind::kText;
    }
    if (n.kind == Kind::kText) {
      // Inline links and other interactive inline children get nodes of
      // their own; the rest of the text is the text element's.
      if (n.first != nullptr) inlineNodes(n, self >= 0 ? self : parent, inScroller);
      walk = false;
    }
    // Comes before the walk test, so that a web view inside a leaf role still gets its node.
    webViewNode(n, self >= 0 ? self : parent);
    if (!walk) return;
    int under = self >= 0 ? self : parent;
    // Passed to the children only: being a scroller does not make an element itself scrollable
    // into view.
    bool scrolls = inScroller || (n.flags & (kFlagScrollX | kFlagScrollY)) != 0;
    // Children in the normal flow come first and absolute ones after them, which puts floating
    // parts last in reading order.
    for (const node* child = n.first; child != nullptr; child = child->next) {
      if ((child->flags & kFlagAbsolute) == 0) element(*child, under, scrolls);
    }
    for (const node* child = n.first; child != nullptr; child = child->next) {
      if ((child->flags & kFlagAbsolute) != 0) element(*child, under, scrolls);
    }
  }

 private:
  // The order of steps matters. The name comes from the element's label, then from another
  // element, then from its content; numbers from a list frame replace those set by hand; accFill
  // has the last word before the actions are filtered.
  void details(const node& n, AccessNode& a) {
    const state& st = *n.st;
    bool disabled = (st.flags & kFlagDisabled) != 0;
    // Two kinds of disabled: the flag ends this method early below, while accessDisabled lets
    // everything be filled in and limits the actions at the end.
    if (disabled || st.accessDisabled) a.States |= platform::AccessDisabled;
    if (n.extra().segment) a.States |= platform::AccessSegment;
    // A separator needs no explicit mark: 1 wide and 20 high is vertical, a square one is not.
    if (n.extra().vertical || (a.Role == AccessRole::Separator && n.h > n.w)) {
      a.States |= platform::AccessVertical;
    }
    if (n.rare().invalid) a.States |= platform::AccessInvalid;
    if (n.rare().sort == 1) a.States |= platform::AccessSortAscending;
    if (n.rare().sort == 2) a.States |= platform::AccessSortDescending;
    if (n.rare().sort == 3) a.States |= platform::AccessSortOther;

    a.Description = n.rare().description;
    a.RoleDescription = n.rare().roleDescription;
    a.HasPopup = n.rare().hasPopup;
    for (const node* other : n.rare().controls) a.Controls.push_back(other->id);

    if (n.rare().nameFrom != nullptr) {
      const node& other = *n.rare().nameFrom;
      std::string name = other.extra().label;
      if (name.empty() && other.kind == Kind::kText) name = spokenText(other);
      if (!name.empty()) {
        // With the own label "Close" and the other name "Settings", labelledBy gives "Settings",
        // nameJoin gives "Settings Close", and neither leaves "Close". An empty other name changes
        // nothing.
        if (a.Label.empty() || n.rare().labelledBy) {
          a.Label = std::move(name);
        } else if (n.rare().nameJoin) {
          a.Label = name + " " + a.Label;
        }
      }
    }

    if (n.rare().setSize > 0) {
      a.PosInSet = n.rare().setPos;
      a.SetSize = n.rare().setSize;
    }
    // Set whether or not the option is checked; that is told by AccessChecked, which is set
    // separately below.
    if (n.role == RoleListBox || n.role == RoleOption) a.States |= platform::AccessSelected;

    if (a.Label.empty() && namedByContent(a.Role)) a.Label = innerText(n);
    // Reaches text elements with a role that is not named by content, such as a text used as a
    // cell.
    if (a.Label.empty() && n.kind == Kind::kText) a.Label = spokenText(n);
    // Has to follow all the naming steps above, since any of them may still supply the label that
    // keeps the landmark.
    if (a.Role == AccessRole::RegionLandmark && a.Label.empty()) a.Role = AccessRole::Group;

    if (n.checked == kChecked) a.States |= platform::AccessChecked;
    if (n.checked == 3) a.States |= platform::AccessMixed;
    if (n.checked != 0 && cellRole(a.Role)) a.States |= platform::AccessSelected;
    if (n.rare().expanded) a.States |= platform::AccessExpanded;
    if (n.extra().expandable) a.States |= platform::AccessExpandable;
    if (n.rare().busy) a.States |= platform::AccessBusy;
    a.Current = n.rare().current;
    a.AutoComplete = n.rare().autoComplete;
    a.Level = n.rare().level;
    a.Value = n.rare().valueText;
    a.KeyShortcuts = n.rare().keyShortcuts;
    if (n.rare().hasRange) {
      a.Min = n.rare().range.min;
      a.Max = n.rare().range.max;
      a.Now = n.rare().range.value;
      a.Step = n.rare().step;
    }

    if (n.listRow) {
      if (const listFrame* f = rowList(n); f != nullptr) {
        // rowIndex counts from 0 and positions from 1: index 4 reads as position 5. When the
        // list's state is gone, the values set above remain.
        a.PosInSet = n.rowIndex + 1;
        a.SetSize = f->n;
      }
    }
    if (const listFrame* f = listFrameOf(n); f != nullptr) {
      a.SetSize = f->n;
      const ListState* s = f->s;
      if (s != nullptr && (s->Selected != nullptr || s->Selection != nullptr)) {
        a.States |= platform::AccessSelected;
      }
      if (s != nullptr && s->Selection != nullptr) a.States |= platform::AccessMultiSelectable;
    }

    if ((st.vw <= 0 || st.vh <= 0) && st.w > 0 && st.h > 0) a.States |= platform::AccessOffscreen;

    // A disabled element keeps its name and states but gets no editor text, no accFill and no
    // action beyond the scrolling one given by element.
    if (disabled) return;

    bool textField = (n.flags & kFlagTextField) != 0;
    if (!st.ignoreInput) {
      if ((n.flags & kFlagFocusable) != 0 || textField || st.focusHighlights) {
        a.States |= platform::AccessFocusable;
        a.Actions |= platform::AccessFocus;
      }
      if (n.role == RoleSlider || n.role == RoleSpinButton) {
        a.Actions |= platform::AccessIncrement | platform::AccessDecrement;
      }
      if ((n.flags & kFlagPressTarget) != 0) a.Actions |= platform::AccessPress;
      if (n.extra().expandable) a.Actions |= platform::AccessExpandCollapse;
    }

    const editor* ed = st.editor.get();
    if (textField && ed != nullptr) {
      if (ed->readOnly) {
        a.States |= platform::AccessReadOnly;
      } else {
        a.Actions |= platform::AccessSetValue;
      }
      if (ed->multiline) a.States |= platform::AccessMultiline;
      a.Placeholder = ed->placeholder;
      // Neither the text nor the selection of a password field is copied into the node.
      if (ed->password) {
        a.States |= platform::AccessProtected;
      } else {
        a.Value = ed->String();
        const editorSelection& sel = ed->editorSelection;
        if (sel.visualSelection) {
          if (sel.selected.empty()) {
            a.SelStart = a.SelEnd = sel.caret;
          } else {
            // A visual selection may be several runs, and the node has room for one range: runs 2
            // to 4 and 7 to 9 are reported as 2 to 9.
            a.SelStart = sel.selected.front().start;
            a.SelEnd = sel.selected.back().end;
          }
        } else {
          // The caret lies before the anchor after selecting backwards; caret 3 and anchor 8 give
          // 3 to 8.
          a.SelStart = std::min(sel.caret, sel.anchor);
          a.SelEnd = std::max(sel.caret, sel.anchor);
        }
      }
    } else if (st.textClient != nullptr) {
      a.Actions |= platform::AccessSetValue;
    }

    // Runs before the filter below, so that actions it adds to a disabled element are limited too.
    if (n.rare().accFill) n.rare().accFill(&a);
    if (st.accessDisabled) {
      a.Actions = platform::AccessAvailableActions(a.Actions, /*disabled=*/true);
    }
  }

  // Gives nodes to the inline children that inlineOwnsNode accepts. They go through element like
  // any other child, so their own subtrees and the focus are handled the same way.
  void inlineNodes(const node& n, int parent, bool inScroller) {
    accessInline(
        n,
        [](const node& child) {
          accessRoleOf r = accessRole(child);
          return inlineOwnsNode(child, r.exposed, r.role == AccessRole::StaticText);
        },
        [&](const node& child) { element(child, parent, inScroller); });
  }

  void webViewNode(const node& n, int parent) {
    if (n.st->webView == nullptr || rt_.host == nullptr) return;
    platform::WebView* view = rt_.host->platformWebView(n.st->webView);
    if (view == nullptr) return;
    AccessNode& a = tree_.Nodes.emplace_back();
    // XOR with a fixed value keeps different elements' ids different from each other.
    a.ID = n.id ^ kWebViewNodeMix;
    a.Parent = parent;
    a.WebView = view;
    scene::Rect b = n.world.Bounds({n.st->cx, n.st->cy, n.st->cw, n.st->ch});
    a.Bounds = {b.X, b.Y, b.W, b.H};
  }

  engine& rt_;
  AccessTree& tree_;
};

// A linear scan, run at most twice a build, that keeps Focus from naming an element without a
// node.
bool inTree(const AccessTree& tree, uint64_t id) {
  return std::any_of(tree.Nodes.begin(), tree.Nodes.end(),
                     [id](const AccessNode& a) { return a.ID == id; });
}

// The word a selected cell adds to its name, in the window's language.
std::string selectedWord(engine& rt) {
  std::string locale = rt.host != nullptr ? rt.host->locale() : std::string();
  return l10n::Messages(locale).Selected();
}

// What a subtree says when it appears in a live region: text nodes and the
// labels of leaves, in order.
std::string liveText(const AccessTree& tree, int k) {
  std::string out;
  const auto& nodes = tree.Nodes;
  // The subtree is the run of nodes after k whose Parent is at least k. With k = 2 and parents 2,
  // 3, 2, 0 at indexes 3 to 6, it ends before 6.
  int end = k + 1;
  while (end < static_cast<int>(nodes.size()) && nodes[end].Parent >= k) end++;
  for (int i = k; i < end; i++) {
    const AccessNode& a = nodes[i];
    if (a.Role == AccessRole::StaticText) {
      appendWord(out, a.Label);
      // Nodes below a text are its inline children, whose words the text's own label has already
      // spoken.
      int skip = i + 1;
      while (skip < end && nodes[skip].Parent >= i) skip++;
      i = skip - 1;
      continue;
    }
    // A first child would stand directly at i + 1, so looking at that one node is enough.
    bool leaf = i + 1 >= end || nodes[i + 1].Parent != i;
    if (leaf) appendWord(out, a.Label);
  }
  return out;
}

void scaleBounds(AccessTree& tree, float zoom) {
  // A zoom of 0 counts as unset; multiplying by it would collapse every box to nothing.
  if (zoom == 0 || zoom == 1) return;
  for (AccessNode& a : tree.Nodes) {
    a.Bounds = {a.Bounds.X * zoom, a.Bounds.Y * zoom, a.Bounds.W * zoom, a.Bounds.H * zoom};
  }
}

// Needs a host, which both callers check. The bounds are scaled once per build, right after they
// are made afresh; scaling a tree twice would apply the zoom twice.
void handOver(engine& rt, bool announce) {
  buildAccessTree(rt, rt.accessTree, announce);
  scaleBounds(rt.accessTree, rt.contentZoom);
  rt.host->updateAccessibility(rt.accessTree);
  rt.accessBuilt = true;
}

}  // namespace

// [SECTION] Id sets

void idSet::clear() {
  // The storage is kept for reuse. With count_ at 0 the slots are already all zero and need no
  // fill.
  if (count_ > 0) std::fill(slots_.begin(), slots_.end(), 0);
  count_ = 0;
  zero_ = false;
}

// Finds the slot that holds id, or the free one where it belongs, stepping on by one and wrapping
// at the end. The mask needs a power-of-two size, and the loop needs a free slot to stop at; a
// table that is at most half full has one. Must not be called on an empty table.
size_t idSet::slot(uint64_t id) const {
  size_t mask = slots_.size() - 1;
  size_t at = static_cast<size_t>(mix(id)) & mask;
  while (slots_[at] != 0 && slots_[at] != id) at = (at + 1) & mask;
  return at;
}

bool idSet::contains(uint64_t id) const {
  // 0 marks a free slot, so the id 0 is kept in a flag instead.
  if (id == 0) return zero_;
  return !slots_.empty() && slots_[slot(id)] == id;
}

void idSet::insert(uint64_t id) {
  if (id == 0) {
    zero_ = true;
    return;
  }
  // At most half full, so that probes stay short.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  size_t at = slot(id);
  if (slots_[at] == id) return;
  slots_[at] = id;
  count_++;
}

void idSet::grow() {
  std::vector<uint64_t> old = std::move(slots_);
  // Sizes run 64, 128 and so on. With 64 slots 32 ids fit; the next insert finds 33 * 2 above 64
  // and grows.
  slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
  // insert counts the old ids again. It cannot come back here, as they fill at most a quarter of
  // the doubled table.
  count_ = 0;
  for (uint64_t id : old) {
    if (id != 0) insert(id);
  }
}

// [SECTION] Roles and names

accessRoleOf accessRole(const node& n) {
  // The first match wins, so a text field stays one even if it also scrolls or takes presses.
  if (n.role == RoleAuto) {
    if ((n.flags & kFlagTextField) != 0) return {AccessRole::TextField, true};
    if (n.kind == Kind::kText) return {AccessRole::StaticText, speaks(n)};
    if (n.kind == Kind::kImage || n.kind == Kind::kIcon)
      return {AccessRole::Image, !n.extra().label.empty()};
    uint32_t flags = n.flags;
    // A press target that cannot take focus is not a button and goes on to the tests below.
    if ((flags & kFlagPressTarget) != 0 && (flags & kFlagFocusable) != 0) {
      return {AccessRole::Button, true};
    }
    if ((flags & (kFlagScrollX | kFlagScrollY)) != 0) return {AccessRole::ScrollArea, true};
    // A box with none of these is mere layout: it gets no node and its children move up to the
    // next exposed element.
    bool group = !n.extra().label.empty() || (flags & kFlagFocusable) != 0 || n.rare().busy ||
                 n.rare().current != 0;
    return {AccessRole::Group, group};
  }
  if (n.role == RoleListBox) return {AccessRole::List, true};
  if (n.role == RoleOption) return {AccessRole::ListItem, true};
  if (n.role == RoleNone || n.role > RoleNavigation) return {};
  // Maps by position: the explicit roles run in the platform's order, two numbers higher, so 5
  // becomes 3. A role added to one list needs the same place in the other.
  return {static_cast<uint8_t>(n.role - 2), true};
}

std::string innerText(const node& n) {
  if (n.st == nullptr || n.hidden || n.st->invisible) return {};
  if (n.kind == Kind::kText) return spokenText(n);
  std::string out;
  for (const node* child = n.first; child != nullptr; child = child->next) {
    if (leftOut(*child)) continue;
    // A child's label replaces its content. A child labelled "Save" followed by the text "now"
    // gives "Save now".
    if (!child->extra().label.empty()) {
      appendWord(out, child->extra().label);
    } else if (child->kind == Kind::kText) {
      appendWord(out, spokenText(*child));
    } else {
      appendWord(out, innerText(*child));
    }
  }
  return out;
}

// [SECTION] The tree

void buildAccessTree(engine& rt, AccessTree& tree, bool announce) {
  tree.Nodes.clear();
  // The last build's node count is the estimate, which spares most regrowth while the interface
  // changes little.
  tree.Nodes.reserve(rt.accessNodes);
  tree.Focus = 0;
  tree.Announcements.clear();
  tree.Alerts.clear();
  tree.Selected.clear();

  treeBuilder build(rt, tree);
  node* root = rt.c.root;
  node* overlay = rt.c.overlay;
  if (rt.modal != 0 && rt.modalLayer != 0 && overlay != nullptr) {
    // Everything below an open modal layer is hidden: only that layer and
    // the ones opened after it are walked.
    bool from = false;
    for (const node* layer = overlay->first; layer != nullptr; layer = layer->next) {
      from = from || layer->id == rt.modalLayer;
      if (from) build.element(*layer, -1, false);
    }
  } else if (root != nullptr) {
    build.element(*root, -1, false);
  }

  for (size_t i = 0; i < tree.Nodes.size(); i++) {
    AccessNode& a = tree.Nodes[i];
    if (!cellRole(a.Role) || (a.States & platform::AccessSelected) == 0) continue;
    // Looked up only once a selected cell turns up, so other builds need no translation.
    if (tree.Selected.empty()) tree.Selected = selectedWord(rt);
    for (int up = a.Parent; up >= 0; up = tree.Nodes[up].Parent) {
      // Only the nearest table is marked; one around it is not.
      if (!tableRole(tree.Nodes[up].Role)) continue;
      tree.Nodes[up].States |= platform::AccessSelected;
      break;
    }
  }

  rt.focusRead = true;
  if (rt.windowFocused && rt.focused != 0) {
    // An active descendant goes before the cursor row, and that before the focused element itself.
    // If the choice has no node, the focused element is tried, and failing that Focus stays 0.
    uint64_t candidate = rt.focused;
    if (const node* f = build.focusedNode; f != nullptr) {
      if (const node* row = cursorRow(*f); row != nullptr) candidate = row->id;
      if (f->rare().activeDescendant != nullptr) candidate = f->rare().activeDescendant->id;
    }
    if (inTree(tree, candidate)) {
      tree.Focus = candidate;
    } else if (inTree(tree, rt.focused)) {
      tree.Focus = rt.focused;
    }
  }

  // Assigned before liveRegions runs, because that appends to the same list.
  tree.Announcements = rt.announcements;
  rt.accessNodes = tree.Nodes.size();
  liveRegions(tree, rt.liveState, announce);
}

// Announces what is new since the last build: in logs by node id, in alerts by text. With announce
// false nothing is spoken, but the present content is recorded, so the next build does not take it
// for new.
void liveRegions(AccessTree& tree, accessLive& live, bool announce) {
  const auto& nodes = tree.Nodes;
  bool any = std::any_of(nodes.begin(), nodes.end(), [](const AccessNode& a) {
    return a.Role == AccessRole::Log || a.Role == AccessRole::Alert;
  });
  if (!any) {
    // Forgetting makes a region that comes back count as new: a log then stays silent about its
    // first content, while an alert speaks again.
    live.seen.clear();
    live.alerts.clear();
    return;
  }

  // Maps a node to the index of the log around it, or -1. The parent's entry is ready because
  // parents come first. An alert inside a log stays at -1 with all below it, as alerts have their
  // own pass, and a nested log starts a region of its own.
  std::vector<int> region(nodes.size(), -1);
  std::vector<std::pair<int, std::string>> pending;  // region node, its text
  live.spareSeen.clear();
  for (size_t i = 0; i < nodes.size(); i++) {
    const AccessNode& a = nodes[i];
    if (a.Role == AccessRole::Log) {
      region[i] = static_cast<int>(i);
    } else if (a.Role != AccessRole::Alert && a.Parent >= 0) {
      region[i] = region[a.Parent];
    }
    int r = region[i];
    if (r < 0) continue;
    live.spareSeen.insert(a.ID);
    // Skips the log node itself, a log that was not there before, and nodes already seen.
    if (!announce || r == static_cast<int>(i) || !live.seen.contains(nodes[r].ID) ||
        live.seen.contains(a.ID)) {
      continue;
    }
    // Only the topmost new node speaks, since its liveText covers what is below. For a new row
    // with a new text inside, the text is passed over.
    if (a.Parent != r && !live.seen.contains(nodes[a.Parent].ID)) continue;
    std::string text = liveText(tree, static_cast<int>(i));
    if (text.empty()) continue;
    // News is gathered per log: new rows "a" and "b" become the one announcement "a b".
    auto at =
        std::find_if(pending.begin(), pending.end(), [r](const auto& p) { return p.first == r; });
    if (at == pending.end()) {
      pending.emplace_back(r, std::move(text));
    } else {
      appendWord(at->second, text);
    }
  }
  for (auto& [r, text] : pending) tree.Announcements.push_back(std::move(text));

  live.spareAlerts.clear();
  for (size_t i = 0; i < nodes.size(); i++) {
    if (nodes[i].Role != AccessRole::Alert) continue;
    std::string text = liveText(tree, static_cast<int>(i));
    if (text.empty()) text = nodes[i].Label;
    if (text.empty()) continue;
    // An alert that keeps its text stays silent, one whose text changes speaks again, and two with
    // equal text in one build speak once.
    if (announce && !live.alerts.contains(text) &&
        std::find(tree.Alerts.begin(), tree.Alerts.end(), text) == tree.Alerts.end()) {
      tree.Alerts.push_back(text);
    }
    live.spareAlerts.insert(std::move(text));
  }

  // The new sets are gathered aside and swapped in here. Filling live.seen during the loop would
  // make a new parent look old and its children speak twice.
  std::swap(live.seen, live.spareSeen);
  std::swap(live.alerts, live.spareAlerts);
  live.spareSeen.clear();
  live.spareAlerts.clear();
}

// [SECTION] Switching on and the frame step

void accessibilityOn(engine& rt) {
  rt.access = true;
  // Asked before handOver, which sets accessBuilt and would hide that this is the first build.
  if (!rt.accessBuilt || rt.held) rt.requestFrame();
  if (rt.host == nullptr || rt.closed) return;
  // Answers at once from the elements of the last pass. Nothing is announced, because content
  // already on screen is not news.
  handOver(rt, /*announce=*/false);
}

void accessFrame(engine& rt) {
  if (!rt.access || rt.host == nullptr) return;
  // Announces, since each frame is compared with the build before it.
  handOver(rt, /*announce=*/true);
}

}  // namespace orvo::ui
