#pragma once

// Accelerator texts name a key combination the way menus and global hot keys
// spell it: modifier names and a key joined by "+", in any letter case, with
// white space around the parts ignored:
//
//   base::Result<accelerator::Accelerator> a = accelerator::Parse("Shift+CmdOrCtrl+Z", "darwin");
//   // a->Modifiers == kShift | kCommand, a->Key == "z"
//
// "CmdOrCtrl" (or "CommandOrControl") is Command on "darwin" and Control on
// every other platform. The last part is always the key, even when it reads
// like a modifier, so "Ctrl" alone fails as an unknown key. A plus key is
// written "Plus", or as a second "+" at the end ("Ctrl++"), or alone ("+").
//
// Thread contract: pure functions.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orvo::accelerator {

// Modifier bits of an accelerator. Not the bit order of surface events.
inline constexpr uint8_t kCommand = 1;  // Command (Super, Meta, Win)
inline constexpr uint8_t kControl = 2;
inline constexpr uint8_t kAlt = 4;  // Option, AltGr
inline constexpr uint8_t kShift = 8;

struct Accelerator {
  uint8_t Modifiers = 0;
  // The canonical key name: a single rune lower-cased ("z", "+"), a named key
  // ("Space", "PageUp", "Escape"), "F1" to "F24", or "Num0" to "Num9".
  std::string Key;

  bool operator==(const Accelerator&) const = default;
};

// Parses an accelerator text for a platform (the operating system's name as
// the run time reports it; the macOS backend passes "darwin"). Fails with
// "accelerator: empty accelerator", "accelerator: invalid accelerator %q",
// "accelerator: unknown modifier %q in %q" or "accelerator: unknown key %q in %q".
[[nodiscard]] base::Result<Accelerator> Parse(std::string_view text, std::string_view platform);

}  // namespace orvo::accelerator
