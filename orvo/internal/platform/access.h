#pragma once

// The accessibility tree that drawn content hands to its surface. Once the
// system asked a surface for accessibility (EventAccessibilityOn), the
// toolkit sends one AccessTree per frame in which something changed to
// `UpdateAccessibility` of the surface; the backend turns it into native
// accessibility elements and reports what assistive technologies do as
// EventAccessAction events naming a node's ID. The numbers here (roles,
// states, actions, popups) are shared by toolkit and backend and never change.
//
// Thread contract: plain values; the methods are pure.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo::platform {

// The role of a node; the comment names the macOS role (and subrole).
struct AccessRole {
  enum : uint8_t {
    Group = 0,                // AXGroup
    StaticText = 1,           // AXStaticText
    Button = 2,               // AXButton
    Link = 3,                 // AXLink
    CheckBox = 4,             // AXCheckBox
    RadioButton = 5,          // AXRadioButton
    Switch = 6,               // AXCheckBox, AXSwitch
    Slider = 7,               // AXSlider
    ProgressBar = 8,          // AXProgressIndicator
    TextField = 9,            // AXTextField (search, secure and text-area by state)
    Image = 10,               // AXImage
    List = 11,                // AXTable
    ScrollArea = 12,          // AXScrollArea
    Dialog = 13,              // AXGroup, AXDialog
    Popover = 14,             // AXPopover
    Tooltip = 15,             // AXHelpTag
    PopUpButton = 16,         // AXPopUpButton
    TabList = 17,             // AXTabGroup
    Tab = 18,                 // AXRadioButton, AXTabButton
    Splitter = 19,            // AXSplitter
    Status = 20,              // AXGroup, AXApplicationStatus
    Table = 21,               // AXTable
    TableRow = 22,            // AXRow, AXTableRow
    Cell = 23,                // AXCell
    HeaderCell = 24,          // AXCell (sortable)
    Tree = 25,                // AXOutline
    TreeItem = 26,            // AXRow, AXOutlineRow
    ListItem = 27,            // AXRow, AXTableRow (an option)
    MenuButton = 28,          // AXMenuButton
    Toolbar = 29,             // AXToolbar
    RadioGroup = 30,          // AXRadioGroup
    ToggleButton = 31,        // AXCheckBox, AXToggle
    ComboBox = 32,            // AXComboBox (editable)
    Disclosure = 33,          // AXDisclosureTriangle
    Meter = 34,               // AXLevelIndicator
    Stepper = 35,             // AXIncrementor
    ColorWell = 36,           // AXColorWell
    AlertDialog = 37,         // AXGroup, AXApplicationAlertDialog
    Menu = 38,                // AXMenu
    MenuBar = 39,             // AXMenuBar
    MenuItem = 40,            // AXMenuItem
    CheckMenuItem = 41,       // AXMenuItem
    RadioMenuItem = 42,       // AXMenuItem
    Heading = 43,             // AXHeading
    RegionLandmark = 44,      // AXGroup, AXLandmarkRegion
    Log = 45,                 // AXGroup, AXApplicationLog
    Timer = 46,               // AXGroup, AXApplicationTimer
    Alert = 47,               // AXGroup, AXApplicationAlert
    Separator = 48,           // AXSplitter
    SortHeaderCell = 49,      // AXCell (the second sortable kind)
    SearchLandmark = 50,      // AXGroup, AXLandmarkSearch
    Article = 51,             // AXGroup, AXDocumentArticle
    NavigationLandmark = 52,  // AXGroup, AXLandmarkNavigation
  };

  constexpr AccessRole() = default;
  constexpr AccessRole(uint8_t v) : value(v) {}  // NOLINT: a role is its number
  constexpr operator uint8_t() const { return value; }

  // Whether Min, Max, Now and Step mean something: slider, progress bar,
  // meter and stepper.
  bool Ranged() const;
  // The live-region settings the backend publishes: politeness ("polite",
  // "assertive" or "") and whether the region is read out as a whole.
  std::pair<std::string_view, bool> Live() const;

  uint8_t value = Group;
};

// State bits of a node. Bit 0x10 is not used.
enum AccessStates : uint32_t {
  AccessFocusable = 0x1,
  AccessDisabled = 0x2,
  AccessChecked = 0x4,
  AccessMixed = 0x8,  // partly checked
  AccessExpanded = 0x20,
  AccessMultiline = 0x40,
  AccessProtected = 0x80,  // a password
  AccessReadOnly = 0x100,
  AccessSelected = 0x200,
  AccessOffscreen = 0x400,  // has a size but no visible area
  AccessMultiSelectable = 0x800,
  AccessSegment = 0x1000,  // an item of a segmented control
  AccessSearch = 0x2000,
  AccessInvalid = 0x4000,
  AccessSortAscending = 0x8000,
  AccessSortDescending = 0x10000,
  AccessExpandable = 0x20000,
  AccessVertical = 0x40000,
  AccessBusy = 0x80000,
  AccessSortOther = 0x100000,
};

// What a node supports, with the macOS action names. A node with
// AccessPress and a popup also offers "AXShowMenu", performed as a press.
enum AccessActions : uint8_t {
  AccessPress = 0x1,  // "AXPress"
  AccessFocus = 0x2,
  AccessIncrement = 0x4,  // "AXIncrement"
  AccessDecrement = 0x8,  // "AXDecrement"
  AccessSetValue = 0x10,  // editable text
  AccessScrollTo = 0x20,  // "AXScrollToVisible"
  AccessExpandCollapse = 0x40,
};

// The Action of an EventAccessAction event; the comment names the event
// fields it reads besides ID.
enum class AccessActionKind : uint8_t {
  Press = 0,
  Focus = 1,
  Increment = 2,
  Decrement = 3,
  SetValue = 4,  // Text
  ScrollIntoView = 5,
  Expand = 6,
  Collapse = 7,
  SetSelection = 8,  // From, To (runes, clamped to the text)
  InsertText = 9,    // Text replaces the selection
};

// Whether an action of kind takes effect on an element; on a disabled one
// only focusing, scrolling into view and setting the selection do, and
// kinds above InsertText never do.
bool AccessActionApplies(AccessActionKind kind, bool disabled);

// The action bits a node keeps: a disabled node only focus and scroll into view.
uint8_t AccessAvailableActions(uint8_t actions, bool disabled);

// A small numbered value of the tree (popup, current item, completion),
// kept as its number and named by String of the kind.
struct AccessNumber {
  constexpr AccessNumber() = default;
  constexpr AccessNumber(uint8_t v) : value(v) {}  // NOLINT: the value is its number
  constexpr operator uint8_t() const { return value; }
  uint8_t value = 0;
};

// The kind of popup a node opens; String is the published name, "" for none
// and for unknown values.
struct AccessPopup : AccessNumber {
  using AccessNumber::AccessNumber;
  enum : uint8_t { None = 0, Menu = 1, Listbox = 2, Tree = 3, Grid = 4, Dialog = 5 };
  std::string_view String() const;
};

// Which item of a set is the current one.
struct AccessCurrent : AccessNumber {
  using AccessNumber::AccessNumber;
  enum : uint8_t { None = 0, True = 1, Page = 2, Step = 3, Location = 4, Date = 5, Time = 6 };
  std::string_view String() const;
};

// The completion behaviour of a text field.
struct AccessAutoComplete : AccessNumber {
  using AccessNumber::AccessNumber;
  enum : uint8_t { None = 0, Inline = 1, List = 2, Both = 3 };
  std::string_view String() const;
};

// A styled run of a node's Value, for rich text.
struct AccessTextRun {
  int Start = 0;  // rune range in Value
  int End = 0;
  std::string Family;
  float Size = 0;  // points
  int Weight = 0;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;
  platform::Color Color;  // red, green, blue, alpha
  platform::Color Background;
  std::string Link;  // URL of a link run
  int Heading = 0;   // heading level of the run
  friend bool operator==(const AccessTextRun&, const AccessTextRun&) = default;
};

struct AccessNode {
  uint64_t ID = 0;  // the element's stable identity; actions name it
  int Parent = -1;  // index in Nodes of the parent; -1 for a root
  AccessRole Role;
  std::string Label;
  std::string Value;                           // text of a text field, value text of a control
  RectF Bounds;                                // surface points
  uint32_t States = 0;                         // AccessStates bits
  double Min = 0, Max = 0, Now = 0, Step = 0;  // of a ranged role
  int SelStart = 0, SelEnd = 0;                // runes of a text field, SelStart <= SelEnd
  std::string Placeholder;
  std::string Description;
  std::string KeyShortcuts;  // accelerator texts separated by spaces
  int Level = 0;             // heading level or tree nesting; 0 for none
  AccessCurrent Current;
  AccessAutoComplete AutoComplete;
  int PosInSet = 0, SetSize = 0;  // from 1; 0 when unknown
  uint8_t Actions = 0;            // AccessActions bits
  std::string RoleDescription;
  std::vector<uint64_t> Controls;  // IDs of the nodes this one controls
  AccessPopup HasPopup;
  // The embedded web view this element shows; borrowed, valid for the frame.
  platform::WebView* WebView = nullptr;
  std::vector<AccessTextRun> TextRuns;
};

struct AccessTree {
  std::vector<AccessNode> Nodes;           // parents before their children
  uint64_t Focus = 0;                      // ID of the focused node; 0 for none
  std::vector<std::string> Announcements;  // read politely, in order
  std::vector<std::string> Alerts;         // read out at once
  // The word for a selected item in the current language, set when the tree
  // holds a selected cell; the backend appends it after ", " to its label.
  std::string Selected;
};

}  // namespace orvo::platform
