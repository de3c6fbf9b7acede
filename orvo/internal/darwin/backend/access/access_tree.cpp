// The accessibility tree of a drawn surface: elements kept per node ID across
// trees, property changes sent one by one, parents, children, tables, rows
// and cells kept in step, and the notifications and announcements of each
// update.

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

using platform::AccessNode;
using platform::AccessRole;

constexpr std::string_view kAppKitPath = "/System/Library/Frameworks/AppKit.framework/AppKit";

// AppKit's C functions, called through pointers that are null until axFns binds them by name.
struct accessFns {
  void (*post)(Id, Id) = nullptr;
  void (*postWithInfo)(Id, Id, Id) = nullptr;
  Id (*describe)(Id) = nullptr;
};

const accessFns& axFns() {
  // A function-local static is initialized once, on the first call, even if several threads arrive
  // together. Later calls just return the bound pointers.
  static const accessFns f = [] {
    accessFns r;
    void* appKit = mustDlopen(kAppKitPath);
    bindSymbol(r.post, appKit, "NSAccessibilityPostNotification");
    bindSymbol(r.postWithInfo, appKit, "NSAccessibilityPostNotificationWithUserInfo");
    bindSymbol(r.describe, appKit, "NSAccessibilityActionDescription");
    return r;
  }();
  return f;
}

struct roleEntry {
  std::string_view role;
  std::string_view subrole;
};

// Indexed by the number of the AccessRole, so the order is part of the contract: entry 6, for
// example, is a check box with the switch subrole. The role lists further down use the same
// numbers. A new role needs its entry at its own position and a larger array size; with too few
// entries the tail would be filled with empty names without a compile error.
constexpr std::array<roleEntry, 53> kRoles = {{
    {"AXGroup", ""},
    {"AXStaticText", ""},
    {"AXButton", ""},
    {"AXLink", ""},
    {"AXCheckBox", ""},
    {"AXRadioButton", ""},
    {"AXCheckBox", "AXSwitch"},
    {"AXSlider", ""},
    {"AXProgressIndicator", ""},
    {"AXTextField", ""},
    {"AXImage", ""},
    {"AXTable", ""},
    {"AXScrollArea", ""},
    {"AXGroup", "AXDialog"},
    {"AXPopover", ""},
    {"AXHelpTag", ""},
    {"AXPopUpButton", ""},
    {"AXTabGroup", ""},
    {"AXRadioButton", "AXTabButton"},
    {"AXSplitter", ""},
    {"AXGroup", "AXApplicationStatus"},
    {"AXTable", ""},
    {"AXRow", "AXTableRow"},
    {"AXCell", ""},
    {"AXCell", ""},
    {"AXOutline", ""},
    {"AXRow", "AXOutlineRow"},
    {"AXRow", "AXTableRow"},
    {"AXMenuButton", ""},
    {"AXToolbar", ""},
    {"AXRadioGroup", ""},
    {"AXCheckBox", "AXToggle"},
    {"AXComboBox", ""},
    {"AXDisclosureTriangle", ""},
    {"AXLevelIndicator", ""},
    {"AXIncrementor", ""},
    {"AXColorWell", ""},
    {"AXGroup", "AXApplicationAlertDialog"},
    {"AXMenu", ""},
    {"AXMenuBar", ""},
    {"AXMenuItem", ""},
    {"AXMenuItem", ""},
    {"AXMenuItem", ""},
    {"AXHeading", ""},
    {"AXGroup", "AXLandmarkRegion"},
    {"AXGroup", "AXApplicationLog"},
    {"AXGroup", "AXApplicationTimer"},
    {"AXGroup", "AXApplicationAlert"},
    {"AXSplitter", ""},
    {"AXCell", ""},
    {"AXGroup", "AXLandmarkSearch"},
    {"AXGroup", "AXDocumentArticle"},
    {"AXGroup", "AXLandmarkNavigation"},
}};

// The header cell's sort states. The first two carry a direction; the third makes a header a sort
// button without giving one, so its direction is sent as 0.
constexpr std::uint32_t kSortBits = 0x8000 | 0x10000 | 0x100000;

bool roleIn(AccessRole r, std::initializer_list<std::uint8_t> roles) {
  return std::find(roles.begin(), roles.end(), std::uint8_t(r)) != roles.end();
}

// The numbers here and in the next helpers are positions in kRoles: check box, radio button,
// switch, tab and toggle. These roles take their value from state bits, not from Value.
bool isChecked(AccessRole r) { return roleIn(r, {4, 5, 6, 18, 31}); }
bool isRanged(AccessRole r) { return roleIn(r, {7, 8, 34, 35}); }
bool isTextField(AccessRole r) { return r == 9 || r == 32; }
// Roles whose label is sent as the title; the others get it as the accessibility label.
bool isTitled(AccessRole r) { return roleIn(r, {2, 3, 4, 5, 6, 16, 18, 28, 31, 40, 41, 42}); }
bool isRow(AccessRole r) { return roleIn(r, {22, 26, 27}); }
bool isTable(AccessRole r) { return roleIn(r, {11, 21, 25}); }
// Either the role can expand by nature or a state bit says so. With 0x20000 alone a node counts as
// expandable but collapsed, since 0x20 is the bit that means expanded.
bool hasExpansion(const AccessNode& n) {
  return roleIn(n.Role, {16, 28, 32, 33}) || (n.States & (0x20 | 0x20000)) != 0;
}
bool bitsChanged(std::uint32_t a, std::uint32_t b, std::uint32_t bits) {
  // XOR leaves the bits that differ: 0x6 against 0x2 gives 0x4, a change for a mask of 0x4 but not
  // for 0x2.
  return ((a ^ b) & bits) != 0;
}

Id axNumber(double v) {
  return sendTyped<Id(double)>(classNamed("NSNumber"), "numberWithDouble:", v);
}
// Nil clears the property, where an empty string would still be a value.
Id textOrNil(const std::string& s) { return s.empty() ? Id{0} : nsString(s); }

std::u32string runesOfText(std::string_view text) {
  std::u32string out;
  for (const base::RuneAt& at : base::Runes(text)) out.push_back(at.rune);
  return out;
}

// A rune above U+FFFF counts as two units, the others as one.
Word unitsOf(std::u32string_view runes) {
  Word n = 0;
  for (char32_t r : runes) n += Word(base::UTF16Len(r));
  return n;
}

// The UTF-16 range of the selection of a text field's value.
nsRange selectionRange(const AccessNode& n) {
  // SelStart and SelEnd count runes while AppKit wants UTF-16 units. For U+1D44B followed by ab, a
  // selection from 1 to 2 becomes location 2, length 1.
  std::u32string runes = runesOfText(n.Value);
  int size = int(runes.size());
  // Offsets outside the text are pulled to its ends, which keeps the substr calls below within
  // range.
  int start = std::clamp(n.SelStart, 0, size);
  int end = std::clamp(n.SelEnd, 0, size);
  std::u32string_view all(runes);
  Word location = unitsOf(all.substr(0, std::size_t(start)));
  // An end at or before the start gives a caret at the start, not a reversed range.
  Word length =
      end <= start ? 0 : unitsOf(all.substr(std::size_t(start), std::size_t(end - start)));
  return {location, length};
}

void sendRange(Id obj, std::string_view selector, Word location, Word length) {
  sendTyped<void(nsRange)>(obj, selector, nsRange{location, length});
}

// Whether two nodes hold the same values in every field.
bool sameAccessNode(const AccessNode& a, const AccessNode& b) {
  // Decides whether apply does any work at all, so a new AccessNode field must be added here;
  // otherwise a change in that field alone would not reach the element. Numbers come before
  // strings, so most differences there are found cheaply.
  return a.ID == b.ID && a.Parent == b.Parent && a.Role == b.Role && a.States == b.States &&
         a.Bounds.X == b.Bounds.X && a.Bounds.Y == b.Bounds.Y && a.Bounds.W == b.Bounds.W &&
         a.Bounds.H == b.Bounds.H && a.Min == b.Min && a.Max == b.Max && a.Now == b.Now &&
         a.Step == b.Step && a.SelStart == b.SelStart && a.SelEnd == b.SelEnd &&
         a.Level == b.Level && a.Current == b.Current && a.AutoComplete == b.AutoComplete &&
         a.PosInSet == b.PosInSet && a.SetSize == b.SetSize && a.Actions == b.Actions &&
         a.HasPopup == b.HasPopup && a.WebView == b.WebView && a.Label == b.Label &&
         a.Value == b.Value && a.Placeholder == b.Placeholder && a.Description == b.Description &&
         a.KeyShortcuts == b.KeyShortcuts && a.RoleDescription == b.RoleDescription &&
         a.Controls == b.Controls && a.TextRuns == b.TextRuns;
}

}  // namespace

bool isRowOrCell(AccessRole r) { return roleIn(r, {22, 23, 24, 26, 27, 49}); }
bool isCell(AccessRole r) { return roleIn(r, {23, 24, 49}); }
// Bit 0x4 also means checked on check boxes and their kin. For rows and cells it counts as
// selected only together with 0x200.
bool selectableRowOrCell(const AccessNode& n) { return isRowOrCell(n.Role) && (n.States & 0x200); }
bool selectedRowOrCell(const AccessNode& n) { return selectableRowOrCell(n) && (n.States & 0x4); }

std::pair<std::string_view, std::string_view> roleOf(const AccessNode& n) {
  // A role number beyond the table falls back to a plain group. The checks that follow run from
  // general to specific: the segment subrole may still be replaced by the sort button or by a text
  // field's subrole.
  roleEntry e = n.Role < kRoles.size() ? kRoles[n.Role] : kRoles[0];
  if (n.States & 0x1000) e.subrole = "AXSegment";
  if (n.Role == AccessRole::HeaderCell && ((n.States & kSortBits) || (n.Actions & 0x1))) {
    return {"AXButton", "AXSortButton"};
  }
  if (n.Role == AccessRole::TextField) {
    // The first match wins: a search field that is also secure is reported as a search field, and
    // a secure field with 0x40 set does not become a text area.
    if (n.States & 0x2000) {
      e.subrole = "AXSearchField";
    } else if (n.States & 0x80) {
      e.subrole = "AXSecureTextField";
    } else if (n.States & 0x40) {
      e.role = "AXTextArea";
    }
  }
  return {e.role, e.subrole};
}

Id valueOf(const AccessNode& n) {
  if (isChecked(n.Role)) {
    // The mixed bit outranks the checked one: 0x8 gives 2 even when 0x4 is set, 0x4 alone gives 1.
    return nsNumberInt((n.States & 0x8) ? 2 : (n.States & 0x4) ? 1 : 0);
  }
  if (n.Role == AccessRole::Disclosure) return nsNumberInt((n.States & 0x20) ? 1 : 0);
  // A current value below the minimum means there is none to report: with Min 0 and Now -1 the
  // answer is nil.
  if (isRanged(n.Role)) return n.Min > n.Now ? Id{0} : axNumber(n.Now);
  if (n.Role == AccessRole::StaticText) return nsString(n.Label);
  if (n.Role == AccessRole::Heading && n.Level > 0) return nsNumberInt(n.Level);
  // Text fields answer their text even when it is empty, so a client reads an empty field and not
  // a missing value. Other roles without a value end in nil.
  if (!n.Value.empty() || isTextField(n.Role)) return nsString(n.Value);
  return 0;
}

// Binds the AppKit functions before any element is touched; repeated calls cost nothing more.
void loadAccess() { axFns(); }

void postNote(Id obj, std::string_view name) {
  if (obj == 0) return;
  // The pool releases the temporary name string, so a caller needs none of its own.
  withPool([&] { axFns().post(obj, nsString(name)); });
}

void announce(Id app, const std::string& text, bool high) {
  withPool([&] {
    // new returns an owned object, and autorelease hands it to the pool around this block.
    Id info = send(send(classNamed("NSMutableDictionary"), "new"), "autorelease");
    send(info, "setObject:forKey:", nsString(text), nsString("AXAnnouncementKey"));
    send(info, "setObject:forKey:", nsNumberInt(high ? 90 : 50), nsString("AXPriorityKey"));
    axFns().postWithInfo(app, nsString("AXAnnouncementRequested"), info);
  });
}

Id actionDescription(Id action) { return axFns().describe(action); }

// Sends AppKit the properties that differ from the stored node, or the full set when first is
// true. The result says whether an element that already existed got a new value; for a new element
// it is false, so no value notification is posted for it.
bool accessElement::apply(bool first, const AccessNode& n) {
  // An unchanged node costs this one comparison.
  if (!first && sameAccessNode(n, node)) return false;
  // A reference, not a copy: every comparison below must come before node is overwritten at the
  // end.
  const AccessNode& old = node;
  Id o = obj.get();
  auto role = roleOf(n);
  // Compares the derived pair because state bits can change it under the same role number, as when
  // a text field gains the secure bit.
  bool roleChanged = first || role != roleOf(old);
  if (roleChanged) {
    send(o, "setAccessibilityRole:", nsString(role.first));
    send(o, "setAccessibilitySubrole:", role.second.empty() ? Id{0} : nsString(role.second));
  }
  if (first || n.Label != old.Label || n.Role != old.Role) {
    // The property not in use is set to nil, so a node that moves between titled and untitled
    // roles does not keep its old text in the other one.
    if (isTitled(n.Role)) {
      send(o, "setAccessibilityTitle:", nsString(n.Label));
      send(o, "setAccessibilityLabel:", Id{0});
    } else {
      send(o, "setAccessibilityTitle:", Id{0});
      send(o, "setAccessibilityLabel:", nsString(n.Label));
    }
  }
  if (first || bitsChanged(n.States, old.States, 0x2)) {
    send(o, "setAccessibilityEnabled:", boolArg((n.States & 0x2) == 0));
  }
  // When a button loses bit 0x20 it may no longer count as expandable at all. Looking at the old
  // node as well still gets the false sent, so the element does not stay expanded.
  bool hadExpansion = !first && hasExpansion(old);
  if (hasExpansion(n) || hadExpansion) {
    if (!hadExpansion || bitsChanged(n.States, old.States, 0x20)) {
      send(o, "setAccessibilityExpanded:", boolArg((n.States & 0x20) != 0));
    }
  }
  if ((n.Role == 7 || n.Role == 48) &&
      (first || n.Role != old.Role || bitsChanged(n.States, old.States, 0x40000))) {
    // AppKit's orientation values: 1 is vertical, 2 is horizontal.
    send(o, "setAccessibilityOrientation:", std::int64_t((n.States & 0x40000) ? 1 : 2));
  }
  if (isRanged(n.Role) && (first || n.Min != old.Min || n.Max != old.Max)) {
    send(o, "setAccessibilityMinValue:", axNumber(n.Min));
    send(o, "setAccessibilityMaxValue:", axNumber(n.Max));
  }
  bool same = !first && n.Value == old.Value && n.Now == old.Now &&
              (!isChecked(n.Role) || !bitsChanged(n.States, old.States, 0x4 | 0x8)) &&
              (n.Role != AccessRole::Disclosure || !bitsChanged(n.States, old.States, 0x20)) &&
              (n.Role != AccessRole::StaticText || n.Label == old.Label) &&
              (n.Role != AccessRole::Heading || n.Level == old.Level);
  bool valueChanged = false;
  if (!same) {
    send(o, "setAccessibilityValue:", valueOf(n));
    valueChanged = !first;
  }
  // AppKit counts disclosure levels from zero, so level 1 is sent as 0. A heading's level is its
  // value instead and is left out here.
  if (n.Level > 0 && n.Role != AccessRole::Heading && (first || n.Level != old.Level)) {
    send(o, "setAccessibilityDisclosureLevel:", std::int64_t(n.Level - 1));
  }
  if (n.Role == AccessRole::TreeItem && (first || bitsChanged(n.States, old.States, 0x20))) {
    send(o, "setAccessibilityDisclosed:", boolArg((n.States & 0x20) != 0));
  }
  // Positions start at 1 and indexes at 0; 0 means no position is known. Table rows without one
  // get their index from updateAccess.
  if (n.PosInSet > 0 && (first || n.PosInSet != old.PosInSet)) {
    send(o, "setAccessibilityIndex:", std::int64_t(n.PosInSet - 1));
  }
  if (selectableRowOrCell(n) &&
      (first || !selectableRowOrCell(old) || bitsChanged(n.States, old.States, 0x4))) {
    send(o, "setAccessibilitySelected:", boolArg((n.States & 0x4) != 0));
  }
  if (first || n.Placeholder != old.Placeholder) {
    send(o, "setAccessibilityPlaceholderValue:", textOrNil(n.Placeholder));
  }
  if ((n.Role == 24 || n.Role == 49) && (first || bitsChanged(n.States, old.States, kSortBits))) {
    // AppKit's sort directions: 1 is ascending, 2 descending and 0 unknown.
    std::int64_t direction = (n.States & 0x8000) ? 1 : (n.States & 0x10000) ? 2 : 0;
    send(o, "setAccessibilitySortDirection:", direction);
  }
  if (first || n.Description != old.Description) {
    send(o, "setAccessibilityHelp:", textOrNil(n.Description));
  }
  if (isTextField(n.Role) &&
      (first || n.Value != old.Value || n.SelStart != old.SelStart || n.SelEnd != old.SelEnd)) {
    // Counted in UTF-16 units, as the selection is. Both follow the value sent above, so the range
    // refers to the new text.
    send(o, "setAccessibilityNumberOfCharacters:", std::int64_t(base::UTF16Count(n.Value)));
    nsRange r = selectionRange(n);
    sendRange(o, "setAccessibilitySelectedTextRange:", r.Location, r.Length);
  }
  node = n;
  return valueChanged;
}

// ---- The surface's side ----

void surface::accessRequested() {
  if (accessOn) return;
  // Set before the event goes out, so a request made while the event is handled returns at once
  // and the content hears of it a single time.
  accessOn = true;
  if (w.closed) return;
  platform::SurfaceEvent e;
  e.Kind = platform::EventAccessibilityOn;
  sendEvent(e);
}

// Releases the element's object but leaves the entry in elements for the caller to erase. The
// notification goes out while the object is still held, and the lookup entry goes before the
// release, so byAccess does not keep a key to an object given up here.
void surface::dropElement(accessElement& e) {
  if (!e.linked.empty()) --linkedElements;
  postNote(e.obj.get(), "AXUIElementDestroyed");
  w.b.byAccess.erase(e.obj.get());
  e.obj.reset();
}

void surface::destroyAccess() {
  // The web views hold bare references to element objects, so these are cleared before the objects
  // are released.
  for (const std::shared_ptr<window>& v : w.webViews) v->accessParent = 0;
  for (auto& [id, e] : elements) dropElement(*e);
  elements.clear();
  byPosition.clear();
  lastByPosition.clear();
  topLevel.reset();
}

// Gives each cell of one row its column, its row range and its column header, and answers whether
// a cell is selected. Needs childStart, childList and byPosition of the current update. rowNumber
// starts at 1; 0 stands for a row that is not counted, whose cells get a column but no row range.
// The second cell of row 3 gets row range {2, 1} and column range {1, 1}.
bool surface::placeCells(const platform::AccessTree& tree, int row, int rowNumber,
                         const std::vector<std::uint64_t>& headers) {
  bool anySelected = false;
  int column = 0;
  for (int c = childStart[std::size_t(row)]; c < childStart[std::size_t(row) + 1]; ++c) {
    int pos = childList[std::size_t(c)];
    const AccessNode& cell = tree.Nodes[std::size_t(pos)];
    // Children that are not cells take up no column.
    if (!isCell(cell.Role)) continue;
    accessElement& e = *byPosition[std::size_t(pos)];
    // Headers are matched by column. A cell beyond the last header, or a header cell itself, gets
    // 0 for none.
    e.header = std::size_t(column) < headers.size() && cell.Role != AccessRole::HeaderCell
                   ? headers[std::size_t(column)]
                   : 0;
    std::pair<int, int> at{rowNumber, column + 1};
    if (e.at != at) {
      if (rowNumber > 0 && rowNumber != e.at.first) {
        sendRange(e.obj.get(), "setAccessibilityRowIndexRange:", Word(rowNumber - 1), 1);
      }
      if (e.at.second != column + 1) {
        sendRange(e.obj.get(), "setAccessibilityColumnIndexRange:", Word(column), 1);
      }
      e.at = at;
    }
    if (selectedRowOrCell(cell)) anySelected = true;
    ++column;
  }
  return anySelected;
}

void surface::UpdateAccessibility(const platform::AccessTree& tree) {
  // Nothing is applied to a closed window.
  if (w.closed) return;
  loadAccess();
  withPool([&] { updateAccess(tree); });
}

void surface::updateAccess(const platform::AccessTree& tree) {
  // While set, elements refuse client actions, since the update uses some of the same setters. The
  // guard below clears it on every way out, an exception included.
  updating = true;
  struct clearing {
    bool& flag;
    ~clearing() { flag = false; }
  } clear{updating};
  const std::vector<AccessNode>& nodes = tree.Nodes;
  const std::size_t n = nodes.size();
  // Stamped on each element found in this tree; an element still carrying an older number has lost
  // its node.
  const std::uint64_t pass = ++accessPass;
  bool layoutChanged = false;
  std::vector<Id> valueChanged, busyChanged, rowsChanged, cellsChanged;
  std::vector<std::string> cellAnnouncements;
  createdIDs.clear();
  // Last update's elements by position, all alive still: a node at the same
  // place as before finds its element without a lookup.
  std::swap(byPosition, lastByPosition);
  byPosition.assign(n, nullptr);
  std::size_t held = 0;  // elements whose nodes are in this tree

  // 1. and 2. Apply every node to its element, making the new ones.
  for (std::size_t i = 0; i < n; ++i) {
    const AccessNode* node = &nodes[i];
    AccessNode labelled;
    // A selected cell is given the selection text in its label: "Total" with Selected "selected"
    // reads "Total, selected". The tree is const, so a copy is changed, and the element stores
    // that copy, which lets the next update compare like with like.
    if (!tree.Selected.empty() && isCell(node->Role) && selectedRowOrCell(*node)) {
      labelled = *node;
      labelled.Label =
          labelled.Label.empty() ? tree.Selected : labelled.Label + ", " + tree.Selected;
      node = &labelled;
    }
    accessElement* e = i < lastByPosition.size() ? lastByPosition[i] : nullptr;
    // The position is just a guess, as inserted or removed nodes shift the rest. The ID confirms
    // it, and a miss falls back to the map.
    if (e == nullptr || e->node.ID != node->ID) {
      auto it = elements.find(node->ID);
      e = it == elements.end() ? nullptr : it->second.get();
    }
    if (e != nullptr) {
      // Copied now because apply overwrites the stored node.
      std::uint32_t oldStates = e->node.States;
      if (e->apply(false, *node)) valueChanged.push_back(e->obj.get());
      if (bitsChanged(oldStates, node->States, 0x80000)) busyChanged.push_back(e->obj.get());
    } else {
      auto made = std::make_unique<accessElement>();
      e = made.get();
      // alloc and init hand over ownership, so the object is adopted without another retain.
      e->obj = Owned::adopt(send(send(classNamed("OrVoAccessibilityElement"), "alloc"), "init"));
      e->s = this;
      elements.emplace(node->ID, std::move(made));
      w.b.byAccess[e->obj.get()] = e;
      e->apply(true, *node);
      createdIDs.push_back(node->ID);
      layoutChanged = true;
    }
    // Counted once even if two nodes share an ID, so held can be compared with the number of
    // elements in step 8.
    if (e->pass != pass) ++held;
    e->pass = pass;
    byPosition[i] = e;
  }

  // 3. Group the nodes under their parents (positions, in tree order).
  childStart.assign(n + 1, 0);
  // Nodes whose parent is not a valid position in the tree; they become the surface view's
  // children.
  std::vector<Id> roots;
  for (std::size_t i = 0; i < n; ++i) {
    int p = nodes[i].Parent;
    // Counts children one slot late so that the running sum turns counts into start offsets.
    // Parents -1, 0, 0, 1 give counts 0, 2, 1, 0, 0 and offsets 0, 2, 3, 3, 3; childList is then
    // 1, 2, 3, where node 0 owns the first two entries and node 1 the third.
    if (p >= 0 && std::size_t(p) < n) ++childStart[std::size_t(p) + 1];
  }
  for (std::size_t i = 0; i < n; ++i) childStart[i + 1] += childStart[i];
  childList.assign(std::size_t(childStart[n]), 0);
  {
    // A separate write position for each parent, so childStart keeps the offsets that later steps
    // read.
    std::vector<int> fill(childStart.begin(), childStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      int p = nodes[i].Parent;
      if (p >= 0 && std::size_t(p) < n) {
        childList[std::size_t(fill[std::size_t(p)]++)] = int(i);
      } else {
        roots.push_back(byPosition[i]->obj.get());
      }
    }
  }

  // 4. Parents, children and the embedded web views the nodes claim.
  std::vector<window*> claimed;
  for (std::size_t i = 0; i < n; ++i) {
    const AccessNode& node = nodes[i];
    accessElement& e = *byPosition[i];
    int p = node.Parent;
    Id parent = p >= 0 && std::size_t(p) < n ? byPosition[std::size_t(p)]->obj.get() : view.get();
    if (parent != e.parent) {
      e.parent = parent;
      send(e.obj.get(), "setAccessibilityParent:", parent);
    }
    window* web = nullptr;
    if (node.WebView != nullptr) {
      auto* v = dynamic_cast<window*>(node.WebView);
      // A web view is taken only if it belongs to this window, is open and has not been claimed by
      // an earlier node. With two claims the first node in tree order wins.
      if (v != nullptr && v->host.get() == &w && !v->closed &&
          std::find(claimed.begin(), claimed.end(), v) == claimed.end()) {
        web = v;
        claimed.push_back(v);
        v->accessParent = e.obj.get();
      }
    }
    const int* first = childList.data() + childStart[i];
    const int* last = childList.data() + childStart[i + 1];
    // Children are compared by ID and in order, so a mere reordering is sent too, while an
    // unchanged list costs no message.
    bool same = web == e.webView && std::size_t(last - first) == e.children.size() &&
                std::equal(first, last, e.children.begin(), [&](int pos, std::uint64_t id) {
                  return nodes[std::size_t(pos)].ID == id;
                });
    if (same) continue;
    e.webView = web;
    e.children.clear();
    std::vector<Id> objects;
    // The web view's own object comes before the child nodes.
    if (web != nullptr) objects.push_back(web->web.get());
    for (const int* c = first; c != last; ++c) {
      e.children.push_back(nodes[std::size_t(*c)].ID);
      objects.push_back(byPosition[std::size_t(*c)]->obj.get());
    }
    send(e.obj.get(), "setAccessibilityChildren:", nsArray(objects));
    layoutChanged = true;
  }

  // 5. Web views no node claimed answer their own parent again.
  for (const std::shared_ptr<window>& v : w.webViews) {
    if (std::find(claimed.begin(), claimed.end(), v.get()) == claimed.end()) v->accessParent = 0;
  }

  // 6. Tables: headers, rows, row count and the selected rows and cells.
  auto created = [&](std::uint64_t id) {
    return std::find(createdIDs.begin(), createdIDs.end(), id) != createdIDs.end();
  };
  for (std::size_t t = 0; t < n; ++t) {
    const AccessNode& table = nodes[t];
    if (!isTable(table.Role)) continue;
    accessElement& te = *byPosition[t];
    const int tableFirst = childStart[t], tableLast = childStart[t + 1];
    std::vector<std::uint64_t> headers;
    // Stops after the first child that holds header cells; header cells in later rows do not
    // become column headers.
    for (int c = tableFirst; c < tableLast && headers.empty(); ++c) {
      std::size_t child = std::size_t(childList[std::size_t(c)]);
      for (int g = childStart[child]; g < childStart[child + 1]; ++g) {
        const AccessNode& cell = nodes[std::size_t(childList[std::size_t(g)])];
        if (cell.Role == AccessRole::HeaderCell) headers.push_back(cell.ID);
      }
    }
    te.headers = headers;
    std::vector<Id> rows, visible, selectedRows;
    std::vector<std::uint64_t> selectedRowIDs;
    int counted = 0;
    for (int c = tableFirst; c < tableLast; ++c) {
      int pos = childList[std::size_t(c)];
      const AccessNode& row = nodes[std::size_t(pos)];
      accessElement& re = *byPosition[std::size_t(pos)];
      // In a table that states its size, a row without a position, such as a header row, is not
      // one of the counted rows.
      bool counts = isRow(row.Role) && !(table.SetSize >= 1 && row.PosInSet == 0);
      if (!counts) {
        // Cells of an uncounted row still get their columns, with row number 0 and no headers.
        if (row.Role == AccessRole::TableRow) placeCells(tree, pos, 0, {});
        continue;
      }
      // A stated position wins over counting: position 41 gives index 40 even if the row is the
      // first one present. apply has already sent the index of such a row, so the next line sends
      // the others.
      int index = row.PosInSet > 0 ? row.PosInSet - 1 : counted;
      if (row.PosInSet <= 0) send(re.obj.get(), "setAccessibilityIndex:", std::int64_t(index));
      ++counted;
      rows.push_back(re.obj.get());
      // Rows with bit 0x400 stay among the rows but are left out of the visible ones.
      if ((row.States & 0x400) == 0) visible.push_back(re.obj.get());
      bool cellSelected = false;
      if (row.Role == AccessRole::TableRow) {
        // A selected cell makes its row count as selected only where the row cannot be selected
        // itself.
        cellSelected = placeCells(tree, pos, index + 1, headers) && !selectableRowOrCell(row);
      }
      // apply knows just the row's own state, so the selection that comes from a cell is
      // remembered here. When it ends, the row falls back to its own state.
      if (cellSelected != re.cellRow) {
        re.cellRow = cellSelected;
        send(re.obj.get(),
             "setAccessibilitySelected:", boolArg(cellSelected || selectedRowOrCell(row)));
      }
      if (selectedRowOrCell(row) || cellSelected) {
        selectedRows.push_back(re.obj.get());
        selectedRowIDs.push_back(row.ID);
      }
    }
    // The stated size may exceed the rows present: 1000 with 20 rows in the tree is sent as 1000.
    std::int64_t count = table.SetSize != 0 ? table.SetSize : counted;
    if (count != te.count) {
      te.count = count;
      send(te.obj.get(), "setAccessibilityRowCount:", count);
    }
    send(te.obj.get(), "setAccessibilityRows:", nsArray(rows));
    send(te.obj.get(), "setAccessibilityVisibleRows:", nsArray(visible));
    send(te.obj.get(), "setAccessibilitySelectedRows:", nsArray(selectedRows));
    bool tableCreated = created(table.ID);
    if (selectedRowIDs != te.chosen) {
      te.chosen = selectedRowIDs;
      // A table made in this update posts no selection change, as its first selection is not a
      // change.
      if (!tableCreated) rowsChanged.push_back(te.obj.get());
    }
    std::vector<Id> cells;
    std::vector<std::uint64_t> cellIDs;
    for (int c = tableFirst; c < tableLast; ++c) {
      std::size_t child = std::size_t(childList[std::size_t(c)]);
      for (int g = childStart[child]; g < childStart[child + 1]; ++g) {
        int pos = childList[std::size_t(g)];
        const AccessNode& cell = nodes[std::size_t(pos)];
        // Goes over all the table's children again, so selected cells in uncounted rows are
        // included.
        if (!isCell(cell.Role) || !selectedRowOrCell(cell)) continue;
        cells.push_back(byPosition[std::size_t(pos)]->obj.get());
        cellIDs.push_back(cell.ID);
      }
    }
    if (cellIDs == te.chosenCells) continue;
    if (!tableCreated) {
      cellsChanged.push_back(te.obj.get());
      for (std::size_t k = 0; k < cellIDs.size(); ++k) {
        std::uint64_t id = cellIDs[k];
        // Cells that were selected before are neither notified nor announced again.
        if (std::find(te.chosenCells.begin(), te.chosenCells.end(), id) != te.chosenCells.end()) {
          continue;
        }
        cellsChanged.push_back(cells[k]);
        // Announced only if the cell existed before and does not have the focus. The text is the
        // label stored in step 1, with the selection text already added.
        if (id != tree.Focus && !created(id) && !tree.Selected.empty()) {
          cellAnnouncements.push_back(elements.at(id)->node.Label);
        }
      }
      for (std::uint64_t id : te.chosenCells) {
        if (std::find(cellIDs.begin(), cellIDs.end(), id) != cellIDs.end()) continue;
        auto it = elements.find(id);
        // Elements that left the tree are still in the map until step 8, so the pass number tells
        // them apart; those get no selection notification.
        if (it != elements.end() && it->second->pass == pass) {
          cellsChanged.push_back(it->second->obj.get());
        }
      }
    }
    te.chosenCells = cellIDs;
    send(te.obj.get(), "setAccessibilitySelectedCells:", nsArray(cells));
  }

  // 7. The roots are the surface view's children.
  topLevel = Owned::retained(nsArray(roots));

  // 8. Elements whose nodes left the tree go.
  for (auto it = elements.begin(); held != elements.size() && it != elements.end();) {
    // The loop is skipped when every element has a node, and it stops as soon as the last stale
    // one is erased, because held then equals the size. lastByPosition may still point at erased
    // elements; the next update replaces it before reading.
    if (it->second->pass == pass) {
      ++it;
      continue;
    }
    dropElement(*it->second);
    it = elements.erase(it);
    layoutChanged = true;
  }

  // 9. Linked elements.
  for (std::size_t i = 0; i < n; ++i) {
    const AccessNode& node = nodes[i];
    accessElement& e = *byPosition[i];
    // Without controls a node needs work only if its element still has links to clear. While
    // linkedElements is 0 that is known without looking at the element.
    if (node.Controls.empty() && (linkedElements == 0 || e.linked.empty())) continue;
    std::vector<Id> linked;
    for (std::uint64_t id : node.Controls) {
      auto it = elements.find(id);
      // IDs that are not in the tree are passed over. Running after step 8 keeps dropped elements
      // from being linked.
      if (it != elements.end()) linked.push_back(it->second->obj.get());
    }
    if (linked == e.linked) continue;
    // Counts elements with at least one link, so only a change between none and some moves it;
    // dropElement does its share.
    if (e.linked.empty() && !linked.empty()) ++linkedElements;
    if (!e.linked.empty() && linked.empty()) --linkedElements;
    e.linked = linked;
    send(e.obj.get(), "setAccessibilityLinkedUIElements:", nsArray(linked));
  }

  // 10. Notifications.
  if (layoutChanged) postNote(view.get(), "AXLayoutChanged");
  // Posted after all properties are set, so a client that reads back on a notification finds the
  // finished tree.
  for (Id o : valueChanged) postNote(o, "AXValueChanged");
  for (Id o : rowsChanged) postNote(o, "AXSelectedRowsChanged");
  for (Id o : cellsChanged) postNote(o, "AXSelectedCellsChanged");
  for (Id o : busyChanged) postNote(o, "AXElementBusyChanged");
  // access still holds the previous tree here, which is why it is stored last. A focus ID without
  // an element posts nothing.
  if (tree.Focus != access.Focus) {
    auto it = elements.find(tree.Focus);
    if (it != elements.end()) postNote(it->second->obj.get(), "AXFocusedUIElementChanged");
  }

  // 11. Announcements, then alerts.
  Id app = w.b.app.load();
  for (const std::string& text : cellAnnouncements) announce(app, text, false);
  for (const std::string& text : tree.Announcements) announce(app, text, false);
  // Alerts are sent with the high priority, after the ordinary announcements.
  for (const std::string& text : tree.Alerts) announce(app, text, true);

  // 12. The tree as applied, announced once; nodes that did not change are
  // not copied again.
  access.Nodes.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Stores the nodes as given, without the selection text that step 1 adds to the elements' own
    // copies.
    if (!sameAccessNode(access.Nodes[i], nodes[i])) access.Nodes[i] = nodes[i];
  }
  access.Focus = tree.Focus;
  access.Selected = tree.Selected;
  access.Announcements.clear();
  access.Alerts.clear();
}

}  // namespace orvo::darwin::backend
