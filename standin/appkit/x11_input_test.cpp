// How X input maps to AppKit's keys and modifiers.

#include "standin/appkit/x11_input.h"

#include <gtest/gtest.h>

#include "standin/appkit/event.h"

namespace standin::appkit {
namespace {

// X's state bits (X.h's names clash with the test framework's).
constexpr unsigned kShift = 1, kLock = 2, kControl = 4, kMod1 = 8, kMod4 = 64, kButton1 = 256;

TEST(X11Input, KeyCodesKeepTheirPlaces) {
  struct Case {
    unsigned x;
    std::uint16_t mac;
  };
  // Letters, a digit, Return, Backspace, the arrows, F1, the ISO key, and the
  // modifier keys: left Control is Command (55), Super is Control (59), Alt
  // is Option (58).
  const Case cases[] = {{38, 0},    {54, 8},    {10, 18},   {36, 36},  {22, 51}, {113, 123},
                        {114, 124}, {111, 126}, {116, 125}, {67, 122}, {94, 10}, {37, 55},
                        {105, 54},  {133, 59},  {64, 58},   {50, 56},  {66, 57}, {49, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(MacKeyCodeForX(c.x), c.mac) << c.x;
  }
  EXPECT_FALSE(MacKeyCodeForX(255).has_value());
}

TEST(X11Input, ModifierStatesBecomeAppKitFlags) {
  EXPECT_EQ(MacFlagsForX(kControl), kFlagCommand);
  EXPECT_EQ(MacFlagsForX(kMod4), kFlagControl);
  EXPECT_EQ(MacFlagsForX(kMod1), kFlagOption);
  EXPECT_EQ(MacFlagsForX(kShift | kLock), kFlagShift | kFlagCapsLock);
  EXPECT_EQ(MacFlagsForX(kButton1), 0u);
  EXPECT_EQ(DeviceFlagFor(55), 0x8u);
  EXPECT_EQ(DeviceFlagFor(59), 0x1u);
  EXPECT_EQ(DeviceFlagFor(0), 0u);
}

}  // namespace
}  // namespace standin::appkit
