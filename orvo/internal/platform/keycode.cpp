#include "orvo/internal/platform/keycode.h"

#include <array>

namespace orvo::platform {
namespace {

// USB HID usages by macOS virtual key code, 0 to 126. Zero marks codes that
// name no key (63 is Fn, which the keyboard page has no usage for).
constexpr std::array<uint8_t, 127> kMacToUsage = {
    4,   22,  7,   9,   11,  10,  29,
    27,  6,   25,  // 0-9: A S D F H G Z X C V
    100, 5,   20,  26,  8,   21,  28,
    23,  30,  31,  // 10-19: section B Q W E R Y T 1 2
    32,  33,  35,  34,  46,  38,  36,
    45,  37,  39,  // 20-29: 3 4 6 5 = 9 7 - 8 0
    48,  18,  24,  47,  12,  19,  40,
    15,  13,  52,  // 30-39: ] O U [ I P Return L J '
    14,  51,  49,  54,  56,  17,  16,
    55,  43,  44,  // 40-49: K ; \ , / N M . Tab Space
    53,  42,  0,   41,  231, 227, 225,
    57,  226, 224,  // 50-59: ` Backspace - Esc RCmd Cmd Shift Caps Opt Ctrl
    229, 230, 228, 0,   108, 99,  0,
    85,  0,   87,  // 60-69: RShift ROpt RCtrl Fn F17 kp. - kp* - kp+
    0,   83,  128, 129, 127, 84,  88,
    0,   86,  109,  // 70-79: - Clear VolUp VolDown Mute kp/ kpEnter - kp- F18
    110, 103, 98,  89,  90,  91,  92,
    93,  94,  95,  // 80-89: F19 kp= kp0 kp1 kp2 kp3 kp4 kp5 kp6 kp7
    111, 96,  97,  137, 135, 133, 62,
    63,  64,  60,  // 90-99: F20 kp8 kp9 Yen Underscore kp, F5 F6 F7 F3
    65,  66,  145, 68,  144, 104, 107,
    105, 0,   67,  // 100-109: F8 F9 Eisu F11 Kana F13 F16 F14 - F10
    101, 69,  0,   106, 73,  74,  75,
    76,  61,  77,                      // 110-119: Menu F12 - F15 Help Home PgUp FwdDel F4 End
    59,  78,  58,  80,  79,  81,  82,  // 120-126: F2 PgDown F1 Left Right Down Up
};

constexpr KeyCode kCapsLock = 57;

// The flags of one modifier key: its own device bit, the device bit of the
// same modifier on the other side, and the side-independent bit.
struct ModifierFlags {
  KeyCode usage;
  uint64_t own;
  uint64_t partner;
  uint64_t generic;
};

constexpr std::array<ModifierFlags, 8> kModifierFlags = {{
    {224, 0x1, 0x2000, 0x40000},  // left Control
    {225, 0x2, 0x4, 0x20000},     // left Shift
    {226, 0x20, 0x40, 0x80000},   // left Option
    {227, 0x8, 0x10, 0x100000},   // left Command
    {228, 0x2000, 0x1, 0x40000},  // right Control
    {229, 0x4, 0x2, 0x20000},     // right Shift
    {230, 0x40, 0x20, 0x80000},   // right Option
    {231, 0x10, 0x8, 0x100000},   // right Command
}};

}  // namespace

KeyCode KeyCodeForMac(uint16_t macKeyCode) {
  if (macKeyCode >= kMacToUsage.size()) return 0;
  return kMacToUsage[macKeyCode];
}

Key KeyForRune(char32_t rune) {
  if (rune >= 'a' && rune <= 'z') return Key(KeyA + (rune - 'a'));
  if (rune >= 'A' && rune <= 'Z') return Key(KeyA + (rune - 'A'));
  if (rune >= '0' && rune <= '9') return Key(Key0 + (rune - '0'));
  switch (rune) {
    case ' ':
      return KeySpace;
    case '\'':
      return KeyQuote;
    case ',':
      return KeyComma;
    case '-':
      return KeyMinus;
    case '.':
      return KeyPeriod;
    case '/':
      return KeySlash;
    case ';':
      return KeySemicolon;
    case '=':
      return KeyEqual;
    case '[':
      return KeyLeftBracket;
    case '\\':
      return KeyBackslash;
    case ']':
      return KeyRightBracket;
    case '`':
      return KeyBackquote;
    default:
      return KeyNone;
  }
}

FlagsChange MacFlagsChanged(uint16_t macKeyCode, uint64_t modifierFlags) {
  KeyCode code = KeyCodeForMac(macKeyCode);
  if (code == kCapsLock) return {kCapsLock, true};
  for (const ModifierFlags& flags : kModifierFlags) {
    if (flags.usage != code) continue;
    // The side-independent bit alone says the modifier is held somewhere; it
    // means this key only when the other side's own bit is clear.
    bool down = (modifierFlags & flags.own) != 0 ||
                ((modifierFlags & flags.partner) == 0 && (modifierFlags & flags.generic) != 0);
    return {code, down};
  }
  return {0, false};
}

}  // namespace orvo::platform
