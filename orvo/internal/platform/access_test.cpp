/*
 * Pins the numbers and answers that toolkit and backend share. Many expectations use raw numbers
 * instead of enumerator names, so renumbering a role or an action kind fails here even where the
 * code still compiles. Each lookup is also tried with a value past its last known one.
 */
#include "orvo/internal/platform/access.h"

#include <gtest/gtest.h>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::platform {
namespace {

TEST(Access, RangedRolesAreTheFourWithAValue) {
  // 52 is NavigationLandmark, the highest role; a role added after it is not visited until this
  // bound is raised.
  for (int role = 0; role <= 52; ++role) {
    bool ranged = role == 7 || role == 8 || role == 34 || role == 35;
    EXPECT_EQ(AccessRole(uint8_t(role)).Ranged(), ranged) << role;
  }
}

TEST(Access, LiveRegionsOfStatusLogAndAlert) {
  EXPECT_EQ(AccessRole(AccessRole::Status).Live(),
            std::make_pair(std::string_view("polite"), true));
  EXPECT_EQ(AccessRole(AccessRole::Log).Live(), std::make_pair(std::string_view("polite"), false));
  EXPECT_EQ(AccessRole(AccessRole::Alert).Live(),
            std::make_pair(std::string_view("assertive"), true));
  EXPECT_EQ(AccessRole(AccessRole::Timer).Live(), std::make_pair(std::string_view(""), false));
  // No role has number 200, so this takes the default branch, as Timer does.
  EXPECT_EQ(AccessRole(200).Live(), std::make_pair(std::string_view(""), false));
}

TEST(Access, NamesOfPopupCurrentAndAutoComplete) {
  EXPECT_EQ(AccessPopup(0).String(), "");
  EXPECT_EQ(AccessPopup(1).String(), "menu");
  EXPECT_EQ(AccessPopup(5).String(), "dialog");
  // The popup table has six entries, so 6 is the first index past its end; 7 and 4 below play the
  // same part for the other two tables.
  EXPECT_EQ(AccessPopup(6).String(), "");
  EXPECT_EQ(AccessCurrent(0).String(), "");
  EXPECT_EQ(AccessCurrent(2).String(), "page");
  EXPECT_EQ(AccessCurrent(6).String(), "time");
  EXPECT_EQ(AccessCurrent(7).String(), "");
  EXPECT_EQ(AccessAutoComplete(3).String(), "both");
  EXPECT_EQ(AccessAutoComplete(4).String(), "");
}

TEST(Access, DisabledElementsTakeOnlyFocusScrollAndSelection) {
  EXPECT_FALSE(AccessActionApplies(AccessActionKind::SetValue, /*disabled=*/true));
  EXPECT_TRUE(AccessActionApplies(AccessActionKind::SetSelection, /*disabled=*/true));
  EXPECT_TRUE(AccessActionApplies(AccessActionKind::Focus, /*disabled=*/true));
  EXPECT_TRUE(AccessActionApplies(AccessActionKind::ScrollIntoView, /*disabled=*/true));
  EXPECT_FALSE(AccessActionApplies(AccessActionKind::Press, /*disabled=*/true));
  EXPECT_TRUE(AccessActionApplies(AccessActionKind::SetValue, /*disabled=*/false));
  // 10 follows InsertText, and with disabled false only the range check can refuse it.
  EXPECT_FALSE(AccessActionApplies(AccessActionKind(10), /*disabled=*/false));
  // 0x7f sets all seven action bits and the mask leaves 0x22. The next line passes 0x11, which
  // that mask would reduce to 0, to show that enabled nodes skip it.
  EXPECT_EQ(AccessAvailableActions(0x7f, /*disabled=*/true), AccessFocus | AccessScrollTo);
  EXPECT_EQ(AccessAvailableActions(0x11, /*disabled=*/false), 0x11);
}

TEST(Access, SurfaceEventsCarryTheActionKind) {
  SurfaceEvent event{.Kind = EventAccessAction};
  event.ID = 42;
  event.Action = AccessActionKind::SetSelection;
  event.From = 1;
  event.To = 3;
  EXPECT_EQ(static_cast<uint8_t>(event.Action), 8);
  AccessTree tree;
  // Members not named here keep their defaults, which is why Parent is -1 and the node counts as a
  // root.
  tree.Nodes.push_back(
      AccessNode{.ID = 42, .Role = AccessRole::TextField, .SelStart = 1, .SelEnd = 3});
  EXPECT_EQ(tree.Nodes[0].Parent, -1);
  EXPECT_EQ(uint8_t(tree.Nodes[0].Role), 9);
}

}  // namespace
}  // namespace orvo::platform
