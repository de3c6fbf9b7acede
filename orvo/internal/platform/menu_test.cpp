/*
 * Exercises separator tidying, item replacement, the one-line label and the icon cache on small
 * hand-built menus. Trees are compared as text through labels, and the tests that change nested
 * items also look at the original submenu, which must stay as it was.
 */
#include "orvo/internal/platform/menu.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

std::shared_ptr<const MenuItem> item(int id, std::string label,
                                     MenuItemType type = MenuItemType::kNormal,
                                     bool visible = true) {
  auto made = std::make_shared<MenuItem>();
  made->ID = id;
  made->Label = std::move(label);
  made->Type = type;
  made->Visible = visible;
  return made;
}

std::shared_ptr<const MenuItem> separator(int id, bool visible = true) {
  return item(id, "-", MenuItemType::kSeparator, visible);
}

// Writes a menu as one line: items separated by spaces, hidden ones in parentheses, a submenu in
// brackets after its parent, as in "P[new keep] new".
std::string labels(const Menu& menu) {
  std::string out;
  for (const std::shared_ptr<const MenuItem>& i : menu.Items) {
    if (!out.empty()) out += " ";
    out += i->Visible ? i->Label : "(" + i->Label + ")";
    if (i->Submenu) out += "[" + labels(*i->Submenu) + "]";
  }
  return out;
}

TEST(Menu, TidySeparatorsDropsLeadingRepeatedAndTrailingOnes) {
  // Separator 1 leads and 4 repeats 3, so neither is kept; 6 is kept at first and erased once
  // nothing visible follows.
  Menu menu{.Items = {separator(1), item(2, "A"), separator(3), separator(4), item(5, "B"),
                      separator(6)}};
  menu.TidySeparators();
  EXPECT_EQ(labels(menu), "A - B");
}

TEST(Menu, TidySeparatorsKeepsHiddenItemsWithoutCountingThem) {
  Menu between{.Items = {item(1, "A"), separator(2, /*visible=*/false), item(3, "B")}};
  between.TidySeparators();
  EXPECT_EQ(labels(between), "A (-) B");

  // The separator is the last visible item though not the last in the list; it must go while the
  // hidden item after it stays.
  Menu trailing{.Items = {item(1, "A"), separator(2), item(3, "H", MenuItemType::kNormal, false)}};
  trailing.TidySeparators();
  EXPECT_EQ(labels(trailing), "A (H)");

  // No visible item is met, so there is no trailing separator to erase and even the leading hidden
  // one remains.
  Menu hiddenOnly{.Items = {separator(1, false), item(2, "H", MenuItemType::kNormal, false)}};
  hiddenOnly.TidySeparators();
  EXPECT_EQ(labels(hiddenOnly), "(-) (H)");
}

TEST(Menu, TidySeparatorsReachesSubmenusWithoutTouchingTheSource) {
  auto inner =
      std::make_shared<const Menu>(Menu{.Items = {separator(11), item(12, "x"), separator(13)}});
  auto parent = std::make_shared<MenuItem>(*item(1, "P", MenuItemType::kSubmenu));
  parent->Submenu = inner;
  Menu menu{.Items = {parent}};
  menu.TidySeparators();
  EXPECT_EQ(labels(menu), "P[x]");
  // Tidying worked on a copy, so the shared submenu still holds both of its separators.
  EXPECT_EQ(inner->Items.size(), 3u);
}

TEST(Menu, ApplyReplacesMatchingItemsAtAnyDepth) {
  auto inner = std::make_shared<const Menu>(Menu{.Items = {item(7, "old"), item(8, "keep")}});
  auto parent = std::make_shared<MenuItem>(*item(1, "P", MenuItemType::kSubmenu));
  parent->Submenu = inner;
  Menu menu{.Items = {parent, item(7, "old too")}};
  MenuItem update = *item(7, "new");
  menu.Apply(update);
  // ID 7 occurs at two levels, and both occurrences are replaced.
  EXPECT_EQ(labels(menu), "P[new keep] new");
  EXPECT_EQ(inner->Items[0]->Label, "old");

  // A replaced item is not searched below.
  MenuItem replacement = *item(1, "Q");
  // The replacement has no submenu, so the old one disappears with the item it hung from.
  menu.Apply(replacement);
  EXPECT_EQ(labels(menu), "Q new");
}

TEST(Menu, LabelWithSubtitle) {
  MenuItem plain{.Label = "Open"};
  EXPECT_EQ(plain.LabelWithSubtitle(), "Open");
  MenuItem both{.Label = "Open", .Subtitle = "notes.md"};
  EXPECT_EQ(both.LabelWithSubtitle(), "Open \u2014 notes.md");
}

TEST(Menu, IconMakesItsNativeImageOnce) {
  MenuIcon icon{.PNG = {1, 2}, .Template = true};
  int made = 0;
  auto make = [&] {
    ++made;
    return std::make_shared<int>(made);
  };
  std::shared_ptr<void> first = icon.Native(make);
  // A second call to make would return a different object, so equal pointers show that the cache
  // answered.
  EXPECT_EQ(icon.Native(make), first);
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace orvo::platform
