/*
 * Checks the macOS key conversions one function at a time: virtual key codes to usages, characters
 * to keys, and modifier-change events to a key and its up or down state. Expected usages are
 * written as plain numbers, so a slip in the lookup table shows up here. The modifier tests pass
 * flag words built from the bit constants below.
 */
#include "orvo/internal/platform/keycode.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

TEST(KeyCodeForMac, MapsVirtualKeyCodesToUsages) {
  struct Case {
    uint16_t mac;
    KeyCode usage;
  };
  // The last two cases lie past the table's end: 127 is the first index outside its 127 entries,
  // so the range check must answer 0.
  const Case cases[] = {
      {0, 4},     {10, 100},  {36, 40},  {50, 53},  {54, 231}, {55, 227}, {56, 225}, {57, 57},
      {58, 226},  {59, 224},  {60, 229}, {61, 230}, {62, 228}, {93, 137}, {94, 135}, {102, 145},
      {104, 144}, {110, 101}, {114, 73}, {122, 58}, {126, 82}, {63, 0},   {127, 0},  {500, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCodeForMac(c.mac), c.usage) << "mac key code " << c.mac;
}

TEST(KeyCodeForMac, NoTwoKeysShareAUsage) {
  bool seen[256] = {};
  for (uint16_t mac = 0; mac <= 126; ++mac) {
    KeyCode usage = KeyCodeForMac(mac);
    // Several codes map to 0 because they name no key, so 0 may repeat.
    if (usage == 0) continue;
    EXPECT_FALSE(seen[usage]) << "usage " << usage << " again at mac key code " << mac;
    seen[usage] = true;
  }
}

TEST(KeyForRune, MapsPrintableAsciiOnly) {
  // Q is 16 letters after A, so 66 also pins KeyA to 50.
  EXPECT_EQ(KeyForRune(U'Q'), 66);
  EXPECT_EQ(KeyForRune(U'q'), 66);
  EXPECT_EQ(KeyForRune(U'a'), KeyA);
  EXPECT_EQ(KeyForRune(U'z'), KeyZ);
  EXPECT_EQ(KeyForRune(U'0'), Key0);
  EXPECT_EQ(KeyForRune(U'9'), Key9);
  EXPECT_EQ(KeyForRune(U' '), KeySpace);
  EXPECT_EQ(KeyForRune(U'`'), KeyBackquote);
  EXPECT_EQ(KeyForRune(U'\\'), KeyBackslash);
  EXPECT_EQ(KeyForRune(U'é'), KeyNone);
  EXPECT_EQ(KeyForRune(U'!'), KeyNone);
  EXPECT_EQ(KeyForRune(U'\n'), KeyNone);
}

// macOS key codes of the modifier keys.
constexpr uint16_t kMacShift = 56;
constexpr uint16_t kMacRightShift = 60;
constexpr uint16_t kMacCapsLock = 57;
constexpr uint16_t kMacCommand = 55;
// Modifier flags as the system reports them.
constexpr uint64_t kLeftShiftBit = 0x2;
constexpr uint64_t kRightShiftBit = 0x4;
constexpr uint64_t kShiftBit = 0x20000;

TEST(MacFlagsChanged, TellsTheSidesOfAModifierApart) {
  // Left Shift down.
  EXPECT_EQ(MacFlagsChanged(kMacShift, kShiftBit | kLeftShiftBit), (FlagsChange{225, true}));
  // Right Shift pressed while left Shift is held.
  EXPECT_EQ(MacFlagsChanged(kMacRightShift, kShiftBit | kLeftShiftBit | kRightShiftBit),
            (FlagsChange{229, true}));
  // Left Shift released while right Shift stays held: the generic bit is still set.
  EXPECT_EQ(MacFlagsChanged(kMacShift, kShiftBit | kRightShiftBit), (FlagsChange{225, false}));
  // A system that reports only the generic bit.
  EXPECT_EQ(MacFlagsChanged(kMacShift, kShiftBit), (FlagsChange{225, true}));
  // Neither Command's own bit nor the generic bit is set, so the key counts as released.
  EXPECT_EQ(MacFlagsChanged(kMacCommand, 0), (FlagsChange{227, false}));
}

TEST(MacFlagsChanged, CapsLockIsAlwaysDownAndOtherKeysAreNoModifier) {
  EXPECT_EQ(MacFlagsChanged(kMacCapsLock, 0), (FlagsChange{57, true}));
  EXPECT_EQ(MacFlagsChanged(kMacCapsLock, 0x10000), (FlagsChange{57, true}));
  // Code 0 is the A key, usage 4, which has no modifier entry, so the Shift bit is ignored.
  EXPECT_EQ(MacFlagsChanged(0, kShiftBit), (FlagsChange{0, false}));
  EXPECT_EQ(MacFlagsChanged(63, 0x800000), (FlagsChange{0, false}));
}

}  // namespace
}  // namespace orvo::platform
