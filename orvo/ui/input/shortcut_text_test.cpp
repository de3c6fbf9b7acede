/*
 * Checks both conversions against one table: mods and key must give the accelerator, and that
 * accelerator must give the symbols.
 */
#include "orvo/ui/input/shortcut_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::ui {
namespace {

TEST(ShortcutText, AcceleratorAndSymbolForms) {
  struct chord {
    platform::Modifiers mods;
    platform::Key key;
    std::string accelerator, symbols;
  };
  const chord cases[] = {
      {platform::Modifiers(platform::ModSuper | platform::ModShift), platform::KeyZ,
       "Super+Shift+z", "⇧⌘Z"},
      {platform::ModCtrl, platform::KeyArrowUp, "Ctrl+Up", "⌃↑"},
      {platform::ModNone, platform::KeyF5, "F5", "F5"},
      {platform::Modifiers(platform::ModAlt | platform::ModCtrl | platform::ModSuper |
                           platform::ModShift),
       platform::KeyBackspace, "Super+Ctrl+Alt+Shift+Backspace", "⌃⌥⇧⌘⌫"},
      {platform::ModSuper, platform::KeyComma, "Super+,", "⌘,"},
      {platform::ModSuper, platform::Key7, "Super+7", "⌘7"},
      {platform::ModNone, platform::KeyPageDown, "PageDown", "PageDown"},
      {platform::ModSuper, platform::KeyMenu, "", ""},  // no name, no shortcut
      {platform::ModSuper, platform::KeyBack, "", ""},
  };
  for (const chord& k : cases) {
    // The second check starts from the expected accelerator, not from the result of the first, so
    // a failure in one conversion does not cause a failure in the other.
    EXPECT_EQ(accelerator(k.mods, k.key), k.accelerator) << k.accelerator;
    EXPECT_EQ(shortcutText(k.accelerator), k.symbols) << k.accelerator;
  }
  // accelerator writes Super before Shift, so this reversed order can only be tested with a string
  // written by hand.
  EXPECT_EQ(shortcutText("Shift+Super+Tab"), "⇧⌘⇥") << "modifiers in symbol order, any order given";
}

}  // namespace
}  // namespace orvo::ui
