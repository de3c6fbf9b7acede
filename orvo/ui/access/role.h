#pragma once

// The accessibility role of an element: 0 lets the toolkit choose from what
// the element is, 1 keeps it out of the accessibility tree, and 2 to 54 are
// the platform's roles in their order (platform role = value - 2). The two
// after them are exposed as a list and a list item. Every widget sets its
// role with these names.
//
// Thread contract: plain constants.

#include <cstdint>

namespace orvo::ui {

using Role = uint16_t;

inline constexpr Role RoleAuto = 0;
inline constexpr Role RoleNone = 1;
inline constexpr Role RoleGroup = 2;
inline constexpr Role RoleText = 3;
inline constexpr Role RoleButton = 4;
inline constexpr Role RoleLink = 5;
inline constexpr Role RoleCheckbox = 6;
inline constexpr Role RoleRadio = 7;
inline constexpr Role RoleSwitch = 8;
inline constexpr Role RoleSlider = 9;
inline constexpr Role RoleProgress = 10;
inline constexpr Role RoleTextField = 11;
inline constexpr Role RoleImage = 12;
inline constexpr Role RoleList = 13;
inline constexpr Role RoleScrollArea = 14;
inline constexpr Role RoleDialog = 15;
inline constexpr Role RolePopover = 16;
inline constexpr Role RoleTooltip = 17;
inline constexpr Role RolePopUpButton = 18;
inline constexpr Role RoleTabList = 19;
inline constexpr Role RoleTab = 20;
inline constexpr Role RoleSplitter = 21;
inline constexpr Role RoleStatus = 22;
inline constexpr Role RoleTable = 23;
inline constexpr Role RoleRow = 24;
inline constexpr Role RoleCell = 25;
inline constexpr Role RoleColumnHeader = 26;
inline constexpr Role RoleTree = 27;
inline constexpr Role RoleTreeItem = 28;
inline constexpr Role RoleListItem = 29;
inline constexpr Role RoleMenuButton = 30;
inline constexpr Role RoleToolbar = 31;
inline constexpr Role RoleRadioGroup = 32;
inline constexpr Role RoleToggleButton = 33;
inline constexpr Role RoleComboBox = 34;
inline constexpr Role RoleDisclosure = 35;
inline constexpr Role RoleMeter = 36;
inline constexpr Role RoleSpinButton = 37;
inline constexpr Role RoleColorWell = 38;
inline constexpr Role RoleAlertDialog = 39;
inline constexpr Role RoleMenu = 40;
inline constexpr Role RoleMenuBar = 41;
inline constexpr Role RoleMenuItem = 42;
inline constexpr Role RoleMenuItemCheckbox = 43;
inline constexpr Role RoleMenuItemRadio = 44;
inline constexpr Role RoleHeading = 45;
inline constexpr Role RoleRegion = 46;
inline constexpr Role RoleLog = 47;
inline constexpr Role RoleTimer = 48;
inline constexpr Role RoleAlert = 49;
inline constexpr Role RoleSeparator = 50;
inline constexpr Role RoleRowHeader = 51;
inline constexpr Role RoleSearch = 52;
inline constexpr Role RoleArticle = 53;
inline constexpr Role RoleNavigation = 54;
inline constexpr Role RoleListBox = 55;  // exposed as a list
inline constexpr Role RoleOption = 56;   // exposed as a list item

}  // namespace orvo::ui
