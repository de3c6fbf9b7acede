// OrVoAccessibilityElement and the surface view's accessibility methods:
// frames, the attributes AppKit has no setter for, allowed selectors and
// actions, actions as surface events, and the text of text fields.

#include <algorithm>
#include <array>
#include <optional>

#include "base/utf8.h"
#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

using platform::AccessActionKind;
using platform::AccessNode;
using platform::AccessRole;

// Given to classDef and to each call to super. Both must name the same class, or super wouldn't
// start at NSAccessibilityElement.
constexpr std::string_view kElementClass = "OrVoAccessibilityElement";

// Ties an AppKit action name to the bit that offers it in a node's Actions and to the kind sent to
// the content when it is performed.
struct actionEntry {
  std::string_view name;
  std::uint8_t bit;
  AccessActionKind kind;
};

// Read both to list a node's actions and to perform them, so the two can't disagree. The order
// here is the order in which a client receives the names.
constexpr std::array<actionEntry, 4> kActions = {{
    {"AXPress", 0x1, AccessActionKind::Press},
    {"AXIncrement", 0x4, AccessActionKind::Increment},
    {"AXDecrement", 0x8, AccessActionKind::Decrement},
    {"AXScrollToVisible", 0x20, AccessActionKind::ScrollIntoView},
}};

// A menu has no action bit of its own: a node offers one when it has a popup and can be pressed,
// and showing the menu is sent as a press.
bool offersMenu(const AccessNode& n) { return n.HasPopup != 0 && (n.Actions & 0x1) != 0; }
// Roles whose value is text a client may edit. Setting the value, the selected text or the
// selection sends an event for these roles alone.
bool textRole(const AccessNode& n) { return n.Role == 9 || n.Role == 32; }
// Roles that carry a mark character, which shows their state in a menu.
bool menuItem(const AccessNode& n) { return n.Role == 40 || n.Role == 41 || n.Role == 42; }
// Roles that report the live region attributes, so that a client can speak changes inside them.
bool liveRole(const AccessNode& n) { return n.Role == 20 || n.Role == 45 || n.Role == 47; }
// Roles whose value text is also given as AXValueDescription, when it isn't empty.
bool rangedRole(const AccessNode& n) {
  return n.Role == 7 || n.Role == 8 || n.Role == 34 || n.Role == 35;
}

// Converts UTF-8 to UTF-16, the unit AppKit counts ranges in. A character that needs two units is
// split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D
// and whose lower ten bits 0x200 give 0xDE00.
std::u16string unitsOfValue(std::string_view text) {
  std::u16string out;
  for (const base::RuneAt& at : base::Runes(text)) {
    char32_t r = at.rune;
    if (base::UTF16Len(r) == 2) {
      r -= 0x10000;
      out.push_back(char16_t(0xD800 + (r >> 10)));
      out.push_back(char16_t(0xDC00 + (r & 0x3FF)));
    } else {
      out.push_back(char16_t(r));
    }
  }
  return out;
}

// The characters of UTF-16 units; a surrogate cut off from its partner is
// the replacement character.
std::u32string decodeUnits(std::u16string_view u) {
  std::u32string out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    // The length is tested before the next unit is read, so a high surrogate at the very end falls
    // through to the replacement case.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      // The reverse of unitsOfValue: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is
      // U+1F600.
      out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00));
      // Steps over the low half, which has been consumed with the high one.
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string utf8Of(std::u32string_view runes) {
  std::string out;
  for (char32_t r : runes) base::AppendRune(out, r);
  return out;
}

// A range of the value's units clamped to it: start and end.
std::pair<std::size_t, std::size_t> clampRange(nsRange r, std::size_t size) {
  // A location past the end becomes the end, so the result is empty and can go to substr without
  // throwing. For size 5, the range {9, 1} gives {5, 5}.
  std::size_t start = std::min<std::size_t>(r.Location, size);
  // Compares against the room left instead of adding first, since start + Length could overflow
  // for a huge length. For size 5, {3, huge} gives {3, 5}.
  std::size_t end = r.Length > size - start ? size : start + r.Length;
  return {start, end};
}

Id axElementNumber(double v) {
  return sendTyped<Id(double)>(classNamed("NSNumber"), "numberWithDouble:", v);
}

Id axEmptyArray() { return send(classNamed("NSArray"), "array"); }

Id rangeValue(Word location, Word length) {
  return sendTyped<Id(nsRange)>(classNamed("NSValue"),
                                "valueWithRange:", nsRange{location, length});
}

// AppKit's font weight of a weight on the hundreds scale.
double fontWeight(int weight) {
  // Zero or less stands for no weight given and is treated as regular. Above that, each step
  // covers a band of a hundred: 400 to 499 gives 0, and 700 to 799 gives 0.4.
  if (weight <= 0) return 0;
  if (weight < 200) return -0.8;
  if (weight < 300) return -0.6;
  if (weight < 400) return -0.4;
  if (weight < 500) return 0;
  if (weight < 600) return 0.23;
  if (weight < 700) return 0.3;
  if (weight < 800) return 0.4;
  if (weight < 900) return 0.56;
  return 0.62;
}

// AppKit's font trait masks, which can be combined with a bitwise or.
constexpr Word kItalicFontTrait = 1;
constexpr Word kBoldFontTrait = 2;

// Builds the AXFont dictionary of a run. A null run gives the default for text no run covers: the
// system font at size 14 in regular weight.
Id accessFont(const platform::AccessTextRun* run) {
  double size = run != nullptr && run->Size > 0 ? double(run->Size) : 14;
  double weight = fontWeight(run != nullptr ? run->Weight : 0);
  std::string family = run != nullptr ? run->Family : "";
  bool italic = run != nullptr && run->Italic;
  Id font = 0;
  if (family == "monospace") {
    font = sendTyped<Id(double, double)>(classNamed("NSFont"),
                                         "monospacedSystemFontOfSize:weight:", size, weight);
  } else if (!family.empty() && family != "system-ui") {
    // run can be read without a test here, because a family that isn't empty came from it. The
    // weight argument below is always 5, so a heavy run is told apart by the bold trait, from 600
    // up.
    Word traits = (italic ? kItalicFontTrait : 0) | (run->Weight > 599 ? kBoldFontTrait : 0);
    Id manager = send(classNamed("NSFontManager"), "sharedFontManager");
    font = sendTyped<Id(Id, Word, std::int64_t, double)>(
        manager, "fontWithFamily:traits:weight:size:", nsString(family), traits, std::int64_t{5},
        size);
  }
  // The system font stands in only where no other family was asked for. A named family that isn't
  // found leaves font null, so the dictionary carries the size without any names rather than the
  // names of a different font.
  if (font == 0 && (family.empty() || family == "system-ui")) {
    font = sendTyped<Id(double, double)>(classNamed("NSFont"), "systemFontOfSize:weight:", size,
                                         weight);
    if (font != 0 && italic) {
      Id manager = send(classNamed("NSFontManager"), "sharedFontManager");
      // The system font call takes no italic option, so the slant is added by converting the
      // finished font.
      font = send(manager, "convertFont:toHaveTrait:", font, kItalicFontTrait);
    }
  }
  // new returns an owned object; autorelease hands it to the pool, so callers must not release it.
  Id dict = send(send(classNamed("NSMutableDictionary"), "new"), "autorelease");
  if (font != 0) {
    send(dict, "setObject:forKey:", send(font, "fontName"), nsString("AXFontName"));
    send(dict, "setObject:forKey:", send(font, "familyName"), nsString("AXFontFamily"));
    send(dict, "setObject:forKey:", send(font, "displayName"), nsString("AXVisibleName"));
  }
  // Set even without a font, so the size is the one key a client can count on.
  send(dict, "setObject:forKey:", axElementNumber(size), nsString("AXFontSize"));
  return dict;
}

// Scales byte components to AppKit's range of 0 to 1, dividing by 255.0 to avoid integer division.
// Text attributes for accessibility carry a CGColor, not an NSColor.
Id accessColor(platform::Color c) {
  Id color = sendTyped<Id(double, double, double, double)>(
      classNamed("NSColor"), "colorWithSRGBRed:green:blue:alpha:", c.R / 255.0, c.G / 255.0,
      c.B / 255.0, c.A / 255.0);
  return send(color, "CGColor");
}

void addTextAttribute(Id text, std::string_view key, Id value, Word location, Word length) {
  // Adding a nil attribute value raises an exception in Foundation, so a value that couldn't be
  // made is left out.
  if (value == 0) return;
  sendTyped<void(Id, Id, nsRange)>(text, "addAttribute:value:range:", nsString(key), value,
                                   nsRange{location, length});
}

// Three ways of counting meet here: the value is UTF-8, the range asked for is in UTF-16 units,
// and text runs are in characters. Runs are converted to units, cut to the range, and then shifted
// to start at the returned substring.
Id attributedAccessString(const AccessNode& n, nsRange range) {
  std::u16string units = unitsOfValue(n.Value);
  auto [start, end] = clampRange(range, units.size());
  // A surrogate cut off at either edge becomes U+FFFD, which is one unit again. The substring
  // therefore stays end - start units long, and the attribute ranges below can't pass its end.
  std::string sub = utf8Of(decodeUnits(std::u16string_view(units).substr(start, end - start)));
  Id text = send(send(send(classNamed("NSMutableAttributedString"), "alloc"),
                      "initWithString:", nsString(sub)),
                 "autorelease");
  if (sub.empty()) return text;
  // Covers the whole text first, so stretches between runs have a font too; the runs replace it
  // where they apply.
  addTextAttribute(text, "AXFont", accessFont(nullptr), 0, end - start);
  // Rune offsets of the value to UTF-16 offsets.
  std::vector<std::size_t> offset{0};
  // Holds one entry more than there are characters, so that an end offset can be looked up as
  // well. For "a", U+1F600, "b" the table is 0, 1, 3, 4, and a run over characters 1 to 2 covers
  // units 1 to 3.
  for (const base::RuneAt& at : base::Runes(n.Value)) {
    offset.push_back(offset.back() + std::size_t(base::UTF16Len(at.rune)));
  }
  int runes = int(offset.size()) - 1;
  for (const platform::AccessTextRun& run : n.TextRuns) {
    // Run offsets are clamped to the table, so a run reaching past the value ends with it instead
    // of reading out of bounds.
    std::size_t rs = offset[std::size_t(std::clamp(run.Start, 0, runes))];
    std::size_t re = offset[std::size_t(std::clamp(run.End, 0, runes))];
    std::size_t from = std::max(rs, start), to = std::min(re, end);
    // Drops runs outside the range as well as empty and reversed ones; without it the unsigned
    // length below would wrap around.
    if (from >= to) continue;
    // Relative to the substring: with start 1, a run over units 3 to 4 is placed at 2 with length
    // 1.
    Word at = from - start, length = to - from;
    addTextAttribute(text, "AXFont", accessFont(&run), at, length);
    // Zero alpha counts as no colour, so the attribute is left out rather than reported as
    // transparent.
    if (run.Color.A != 0)
      addTextAttribute(text, "AXForegroundColor", accessColor(run.Color), at, length);
    if (run.Background.A != 0) {
      addTextAttribute(text, "AXBackgroundColor", accessColor(run.Background), at, length);
    }
    if (run.Underline) addTextAttribute(text, "AXUnderline", nsNumberInt(1), at, length);
    if (run.Strikethrough) addTextAttribute(text, "AXStrikethrough", nsBool(true), at, length);
    if (!run.Link.empty()) addTextAttribute(text, "AXLink", nsURL(run.Link), at, length);
  }
  return text;
}

// The action bits that allow a selector of the permission table; none for
// any other selector.
std::optional<std::uint8_t> permissionBits(Sel s) {
  // An AppKit setter or action and the bits of a node's Actions that permit it.
  struct permission {
    std::string_view selector;
    std::uint8_t bits;
  };
  static constexpr permission kPermissions[] = {
      {"accessibilityPerformPress", 0x1},      {"accessibilityPerformIncrement", 0x4},
      {"accessibilityPerformDecrement", 0x8},  {"setAccessibilityValue:", 0x10},
      {"setAccessibilitySelectedText:", 0x10}, {"setAccessibilityFocused:", 0x2},
      {"setAccessibilityDisclosed:", 0x40}};
  for (const permission& p : kPermissions) {
    // Selectors are unique for each name at run time, so comparing them is enough and no strings
    // are compared.
    if (sel(p.selector) == s) return p.bits;
  }
  // No entry is not the same as no permission: the caller passes an unlisted selector on to super,
  // but refuses a listed one whose bit is missing.
  return std::nullopt;
}

// Extends the base class's list with what this node can answer. The conditions here go together
// with those in computedAttribute, so a new attribute usually needs a line in both.
Id attributeNames(Id self, Sel cmd) {
  Id base = sendSuperTyped<Id()>(self, kElementClass, cmd);
  accessElement* e = accessOf(self);
  // An object that is no longer live still gets the base class's answer.
  if (e == nullptr) return base;
  const AccessNode& n = e->node;
  std::vector<std::string> names;
  for (Id name : arrayItems(base)) names.push_back(goString(name));
  auto add = [&](std::string_view name) { names.emplace_back(name); };
  // For names the base class may already list, which a client would otherwise see twice.
  auto addOnce = [&](std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  };
  if (n.States & 0x4000) add("AXInvalid");
  if (menuItem(n)) add("AXMenuItemMarkChar");
  if (n.HasPopup != 0) add("AXPopupValue");
  add("AXElementBusy");
  add("AXEnabled");
  if (n.Role == AccessRole::Table) {
    addOnce("AXSelectedRows");
    addOnce("AXSelectedCells");
    if (!e->headers.empty()) addOnce("AXColumnHeaderUIElements");
  }
  if (isCell(n.Role)) {
    addOnce("AXRowIndexRange");
    addOnce("AXColumnIndexRange");
    if (selectableRowOrCell(n)) addOnce("AXSelected");
    // A cell names its one header, while a table names all of its headers, under the same
    // attribute.
    if (e->header != 0) addOnce("AXColumnHeaderUIElements");
    if (n.Role != AccessRole::Cell) addOnce("AXSortDirection");
  }
  if (!n.RoleDescription.empty()) addOnce("AXRoleDescription");
  if (n.Current != 0) add("AXARIACurrent");
  if (n.AutoComplete != 0) add("AXAutocompleteValue");
  if (liveRole(n)) {
    add("AXARIALive");
    add("AXARIAAtomic");
    add("AXARIARelevant");
  }
  if (rangedRole(n) && !n.Value.empty()) add("AXValueDescription");
  if (!n.KeyShortcuts.empty()) add("AXKeyShortcutsValue");
  std::vector<Id> objects;
  // Every name is made into a new string, the base class's included, because the list was
  // collected as C++ strings to be searched.
  for (const std::string& name : names) objects.push_back(nsString(name));
  return nsArray(objects);
}

// The elements of IDs that still exist, in order.
Id elementsOf(surface& s, const std::vector<std::uint64_t>& ids) {
  std::vector<Id> objects;
  for (std::uint64_t id : ids) {
    // An ID can outlast its element, so the array may be shorter than the list of IDs; it is never
    // null-padded.
    auto it = s.elements.find(id);
    if (it != s.elements.end()) objects.push_back(it->second->obj.get());
  }
  return nsArray(objects);
}

// The attribute's value as this class computes it; unanswered (second
// false) leaves it to the base class.
std::pair<Id, bool> computedAttribute(accessElement& e, const std::string& name) {
  const AccessNode& n = e.node;
  surface& s = *e.s;
  // The flag is what marks an answer, not the value: a nil value with true is final and keeps the
  // base class from being asked.
  auto answer = [](Id v) { return std::pair<Id, bool>{v, true}; };
  const std::pair<Id, bool> none{0, false};
  if (name == "AXRole" || name == "AXSubrole") {
    auto [role, subrole] = roleOf(n);
    std::string_view v = name == "AXRole" ? role : subrole;
    // An empty role or subrole is answered as nil, not as an empty string.
    return answer(v.empty() ? Id{0} : nsString(v));
  }
  // The state bit means disabled, so the answer is its inverse.
  if (name == "AXEnabled") return answer(nsBool((n.States & 0x2) == 0));
  if (name == "AXInvalid") return (n.States & 0x4000) ? answer(nsString("true")) : none;
  if (name == "AXSelected") {
    // A selectable cell or row reports its real state, either way. An element marked cellRow is
    // always selected, and anything else is left to the base class.
    if (isCell(n.Role) && selectableRowOrCell(n)) return answer(nsBool((n.States & 0x4) != 0));
    return e.cellRow ? answer(nsBool(true)) : none;
  }
  if (liveRole(n)) {
    // Fixed by role: 47 is assertive and atomic, 20 is polite and atomic, and 45 is polite and not
    // atomic, so a client need not read all of it again when something is added.
    if (name == "AXARIALive") return answer(nsString(n.Role == 47 ? "assertive" : "polite"));
    if (name == "AXARIAAtomic") return answer(nsBool(n.Role != 45));
    if (name == "AXARIARelevant") return answer(nsString("additions text"));
  }
  if (name == "AXPopupValue" && n.HasPopup != 0) {
    return answer(nsString(platform::AccessPopup(n.HasPopup).String()));
  }
  if (name == "AXARIACurrent" && n.Current != 0) {
    return answer(nsString(platform::AccessCurrent(n.Current).String()));
  }
  if (name == "AXAutocompleteValue" && n.AutoComplete != 0) {
    return answer(nsString(platform::AccessAutoComplete(n.AutoComplete).String()));
  }
  if (name == "AXElementBusy") return answer(nsBool((n.States & 0x80000) != 0));
  if (n.Role == AccessRole::Table) {
    if (name == "AXSelectedRows") return answer(elementsOf(s, e.chosen));
    if (name == "AXSelectedCells") return answer(elementsOf(s, e.chosenCells));
    if (name == "AXColumnHeaderUIElements") return answer(elementsOf(s, e.headers));
  }
  if (isCell(n.Role)) {
    if (name == "AXColumnHeaderUIElements" && e.header != 0) {
      return answer(elementsOf(s, {e.header}));
    }
    // Positions count from 1 and AppKit's ranges from 0, so row 3 becomes {2, 1}. Zero means the
    // position isn't known, and the test also keeps the subtraction from wrapping.
    if (name == "AXRowIndexRange" && e.at.first > 0) {
      return answer(rangeValue(Word(e.at.first - 1), 1));
    }
    if (name == "AXColumnIndexRange" && e.at.second > 0) {
      return answer(rangeValue(Word(e.at.second - 1), 1));
    }
  }
  if (name == "AXSortDirection" && (n.Role == 24 || n.Role == 49)) {
    // Ascending is tested first and wins if both bits are set; with neither bit the direction is
    // reported as unknown, not left out.
    return answer(nsString((n.States & 0x8000)    ? "AXAscendingSortDirection"
                           : (n.States & 0x10000) ? "AXDescendingSortDirection"
                                                  : "AXUnknownSortDirection"));
  }
  if (name == "AXRoleDescription" && !n.RoleDescription.empty()) {
    return answer(nsString(n.RoleDescription));
  }
  if (name == "AXMenuItemMarkChar" && menuItem(n)) {
    // Tested before the selected bit, so an item with both bits shows the dash. An item with
    // neither answers nil, which means no mark.
    if (n.States & 0x8) return answer(nsString("-"));
    if (n.States & 0x4) return answer(nsString("✓"));
    return answer(0);
  }
  if (name == "AXValueDescription" && rangedRole(n) && !n.Value.empty()) {
    return answer(nsString(n.Value));
  }
  if (name == "AXKeyShortcutsValue" && !n.KeyShortcuts.empty()) {
    return answer(nsString(n.KeyShortcuts));
  }
  return none;
}

bool attributeSettable(const AccessNode& n, const std::string& name) {
  if (name == "AXValue") return !textRole(n) || (n.Actions & 0x10) != 0;
  if (name == "AXFocused") return true;
  if (name == "AXDisclosing") return n.Role == AccessRole::TreeItem;
  // Selected text can be replaced only in a text role that offers the editing bit 0x10, the bit
  // the setter checks too.
  if (name == "AXSelectedText") return textRole(n) && (n.Actions & 0x10) != 0;
  return false;
}

// Performs an action by name, but only if the node offers it; an unknown or refused name does
// nothing and returns false. AXShowMenu is handled apart from the table because it depends on the
// popup as well as on the press bit.
bool performNamedAction(accessElement& e, const std::string& name) {
  bool done = false;
  for (const actionEntry& a : kActions) {
    if (a.name == name && (e.node.Actions & a.bit)) done = e.act(a.kind);
  }
  if (name == "AXShowMenu" && offersMenu(e.node)) done = e.act(AccessActionKind::Press);
  return done;
}

// Yields a separate plain function for each kind, whose address can be registered as a method
// without a lambda that differs only in the kind.
template <AccessActionKind Kind>
bool performKind(Id self, Sel) {
  accessElement* e = accessOf(self);
  return e != nullptr && e->act(Kind);
}

}  // namespace

// Finds the live element behind an Objective-C object. A client may hold the object after its node
// is gone or its window has closed, so callers must treat null as normal and still give an answer.
accessElement* accessOf(Id obj) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  auto it = b->byAccess.find(obj);
  if (it == b->byAccess.end() || it->second->s->w.closed) return nullptr;
  return it->second;
}

bool accessElement::act(AccessActionKind kind, const std::string& text, int from, int to) {
  // While the surface's updating flag is set, nothing is sent. A setter called during that time
  // just stores its value and doesn't come back to the content as a client's action.
  if (s->updating) return false;
  platform::SurfaceEvent e;
  e.Kind = platform::EventAccessAction;
  e.ID = node.ID;
  e.Action = kind;
  e.Text = text;
  e.From = from;
  e.To = to;
  s->sendEvent(e);
  // True means the event was sent, not that the content acted on it; what changed shows in a later
  // tree.
  return true;
}

// Node bounds are in the view's coordinates and clients expect screen coordinates. A nil view in
// the first conversion means the window's base coordinates, which the window then turns into
// screen ones.
NSRect surface::screenRect(const platform::RectF& r) {
  NSRect inWindow = sendTyped<NSRect(NSRect, Id)>(
      view.get(), "convertRect:toView:", NSRect{{r.X, r.Y}, {r.W, r.H}}, Id{0});
  return sendTyped<NSRect(NSRect)>(w.win, "convertRectToScreen:", inWindow);
}

void registerAccessClass() {
  using Self = Id;
  // The lambdas capture nothing, as a method implementation is a plain function; they find their
  // state again from self through accessOf.
  std::vector<objcMethod> methods = {
      method("accessibilityFrame",
             [](Self self, Sel) -> NSRect {
               accessElement* e = accessOf(self);
               // Worked out on each query, so moving the window needs no change to the element. An
               // object that isn't live gets an empty rectangle.
               return e == nullptr ? NSRect{} : e->s->screenRect(e->node.Bounds);
             }),
      method("accessibilityRoleDescription",
             [](Self self, Sel cmd) -> Id {
               accessElement* e = accessOf(self);
               if (e != nullptr && !e->node.RoleDescription.empty()) {
                 return nsString(e->node.RoleDescription);
               }
               return sendSuperTyped<Id()>(self, kElementClass, cmd);
             }),
      method("isAccessibilityFocused",
             [](Self self, Sel) -> bool {
               accessElement* e = accessOf(self);
               // Read from the tree's focus and not from a flag on the element, so two elements
               // can't both claim it.
               return e != nullptr && e->node.ID == e->s->access.Focus;
             }),
      method("accessibilityAttributeNames", &attributeNames),
      method("accessibilityAttributeValue:",
             [](Self self, Sel cmd, Id attribute) -> Id {
               if (accessElement* e = accessOf(self)) {
                 auto [value, answered] = computedAttribute(*e, detail::stringOf(attribute));
                 // Tests the flag and not the value, so a computed nil is returned as it is.
                 if (answered) return value;
               }
               return sendSuperTyped<Id(Id)>(self, kElementClass, cmd, attribute);
             }),
      method("accessibilityIsAttributeSettable:",
             [](Self self, Sel, Id attribute) -> bool {
               accessElement* e = accessOf(self);
               // The base class isn't asked: an attribute that attributeSettable doesn't name
               // can't be set.
               return e != nullptr && attributeSettable(e->node, detail::stringOf(attribute));
             }),
      method("isAccessibilitySelectorAllowed:",
             [](Self self, Sel cmd, Sel selector) -> bool {
               if (accessElement* e = accessOf(self)) {
                 // Asked before the permission table, since this needs a popup as well as the
                 // press bit and no single mask expresses that.
                 if (selector == sel("accessibilityPerformShowMenu")) return offersMenu(e->node);
                 if (std::optional<std::uint8_t> bits = permissionBits(selector)) {
                   return (e->node.Actions & *bits) != 0;
                 }
               }
               return sendSuperTyped<bool(Sel)>(self, kElementClass, cmd, selector);
             }),
      method("accessibilityActionNames",
             [](Self self, Sel) -> Id {
               accessElement* e = accessOf(self);
               if (e == nullptr) return axEmptyArray();
               std::vector<Id> names;
               for (const actionEntry& a : kActions) {
                 if (e->node.Actions & a.bit) names.push_back(nsString(a.name));
               }
               if (offersMenu(e->node)) names.push_back(nsString("AXShowMenu"));
               return nsArray(names);
             }),
      method("accessibilityActionDescription:",
             [](Self, Sel, Id action) -> Id { return actionDescription(action); }),
      method("accessibilityPerformAction:",
             [](Self self, Sel, Id action) {
               if (accessElement* e = accessOf(self))
                 performNamedAction(*e, detail::stringOf(action));
             }),
      method("accessibilityPerformPress", &performKind<AccessActionKind::Press>),
      method("accessibilityPerformShowMenu",
             [](Self self, Sel) -> bool {
               accessElement* e = accessOf(self);
               return e != nullptr && offersMenu(e->node) && e->act(AccessActionKind::Press);
             }),
      method("accessibilityPerformIncrement", &performKind<AccessActionKind::Increment>),
      method("accessibilityPerformDecrement", &performKind<AccessActionKind::Decrement>),
      method("setAccessibilityDisclosed:",
             [](Self self, Sel cmd, bool disclosed) {
               // Super stores the new state first; the content is then asked to expand or
               // collapse, provided the node offers bit 0x40.
               sendSuperTyped<void(bool)>(self, kElementClass, cmd, disclosed);
               accessElement* e = accessOf(self);
               if (e != nullptr && (e->node.Actions & 0x40)) {
                 e->act(disclosed ? AccessActionKind::Expand : AccessActionKind::Collapse);
               }
             }),
      method("setAccessibilityFocused:",
             [](Self self, Sel, bool focused) {
               accessElement* e = accessOf(self);
               // Taking focus away sends nothing: focus moves when another element asks for it.
               // Super isn't called either, as the focus getter reads the tree.
               if (e != nullptr && focused) e->act(AccessActionKind::Focus);
             }),
      method("setAccessibilityValue:",
             [](Self self, Sel cmd, Id value) {
               // The base class keeps the value even when no event follows, which is what happens
               // during an update, when act() refuses.
               sendSuperTyped<void(Id)>(self, kElementClass, cmd, value);
               accessElement* e = accessOf(self);
               if (e != nullptr && textRole(e->node)) {
                 e->act(AccessActionKind::SetValue, detail::stringOf(value));
               }
             }),
      method("setAccessibilitySelectedText:",
             [](Self self, Sel cmd, Id text) {
               sendSuperTyped<void(Id)>(self, kElementClass, cmd, text);
               accessElement* e = accessOf(self);
               if (e != nullptr && textRole(e->node) && (e->node.Actions & 0x10)) {
                 e->act(AccessActionKind::InsertText, detail::stringOf(text));
               }
             }),
      method("setAccessibilitySelectedTextRange:",
             [](Self self, Sel cmd, nsRange range) {
               sendSuperTyped<void(nsRange)>(self, kElementClass, cmd, range);
               accessElement* e = accessOf(self);
               // Also checks updating, although act() does, to save converting the value for an
               // event that would be dropped.
               if (e == nullptr || !textRole(e->node) || e->s->updating) return;
               std::u16string units = unitsOfValue(e->node.Value);
               auto [start, end] = clampRange(range, units.size());
               std::u16string_view all(units);
               // The content counts characters, not units, so both ends are converted by decoding
               // the text before them. In "a", U+1F600, "b" the range {1, 2} covers units 1 to 3
               // and is sent as characters 1 to 2.
               int from = int(decodeUnits(all.substr(0, start)).size());
               int to = from + int(decodeUnits(all.substr(start, end - start)).size());
               e->act(AccessActionKind::SetSelection, {}, from, to);
             }),
      method("accessibilityStringForRange:",
             [](Self self, Sel, nsRange range) -> Id {
               accessElement* e = accessOf(self);
               if (e == nullptr) return 0;
               std::u16string units = unitsOfValue(e->node.Value);
               // Clamped first, so a range from before the value got shorter yields less text or
               // none instead of failing.
               auto [start, end] = clampRange(range, units.size());
               return nsString(
                   utf8Of(decodeUnits(std::u16string_view(units).substr(start, end - start))));
             }),
      method("accessibilityAttributedStringForRange:",
             [](Self self, Sel, nsRange range) -> Id {
               accessElement* e = accessOf(self);
               return e == nullptr ? Id{0} : attributedAccessString(e->node, range);
             }),
      method(
          "accessibilityLineForIndex:", [](Self, Sel, std::int64_t) -> std::int64_t { return 0; }),
      method("accessibilityRangeForLine:",
             [](Self self, Sel, std::int64_t) -> nsRange {
               accessElement* e = accessOf(self);
               if (e == nullptr) return {};
               return {0, Word(base::UTF16Count(e->node.Value))};
             }),
      method("accessibilityFrameForRange:",
             [](Self self, Sel, nsRange) -> NSRect {
               accessElement* e = accessOf(self);
               // The range is ignored; any part of the text gets the frame of the whole node.
               return e == nullptr ? NSRect{} : e->s->screenRect(e->node.Bounds);
             }),
  };
  classDef(kElementClass, "NSAccessibilityElement", {}, methods);
}

// Methods for the surface's own view, the entry point for clients. The queries for children, hit
// test and focus all call accessRequested() before answering, and each has a fallback for the time
// before a tree exists.
std::vector<objcMethod> accessViewMethods() {
  using Self = Id;
  return {
      method("isAccessibilityElement", [](Self, Sel) { return false; }),
      method("accessibilityChildren",
             [](Self self, Sel) -> Id {
               surface* s = surfaceOf(self);
               if (s == nullptr) return 0;
               s->accessRequested();
               // Before any tree has arrived the answer is an empty array, so the client sees a
               // view without children.
               return s->topLevel ? s->topLevel.get() : axEmptyArray();
             }),
      method("accessibilityHitTest:",
             [](Self self, Sel, NSPoint point) -> Id {
               surface* s = surfaceOf(self);
               if (s == nullptr) return self;
               loadAccess();
               s->accessRequested();
               // Goes the opposite way to screenRect: from screen to window, then from window to
               // view, where node bounds can be compared.
               NSPoint inWindow =
                   sendTyped<NSPoint(NSPoint)>(s->w.win, "convertPointFromScreen:", point);
               NSPoint at =
                   sendTyped<NSPoint(NSPoint, Id)>(self, "convertPoint:fromView:", inWindow, Id{0});
               Id hit = self;
               // The loop runs to the end and the last match wins, so a child listed after its
               // container is chosen over it.
               for (const AccessNode& n : s->access.Nodes) {
                 const platform::RectF& r = n.Bounds;
                 // Left and top edges belong to a node, right and bottom edges don't: with X 10
                 // and W 20, 10 is a hit and 30 isn't. Neighbours that touch therefore never both
                 // match.
                 if (at.X < r.X || at.Y < r.Y || at.X >= r.X + r.W || at.Y >= r.Y + r.H) continue;
                 auto it = s->elements.find(n.ID);
                 // A node without an element leaves the earlier match in place, so the closest
                 // container that has one is returned.
                 if (it != s->elements.end()) hit = it->second->obj.get();
               }
               return hit;
             }),
      method("accessibilityFocusedUIElement",
             [](Self self, Sel) -> Id {
               surface* s = surfaceOf(self);
               if (s == nullptr) return self;
               s->accessRequested();
               auto it = s->elements.find(s->access.Focus);
               // With no focused element the view itself is the answer, so the client still has
               // something to hold on to.
               return it == s->elements.end() ? self : it->second->obj.get();
             }),
  };
}

}  // namespace orvo::darwin::backend
