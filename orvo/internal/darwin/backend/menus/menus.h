#pragma once

// The native menus of the macOS backend: framework menu snapshots turned into
// NSMenu and NSMenuItem objects (buildMenu and buildItem of Backend, in
// menus.cpp), the key equivalent of an accelerator, and OrVoMenuTarget, which
// reports a chosen item's tag to the application handler. Every native item
// built is recorded under an owner (0: the main menu; the Dock menu, each
// tray and each pop-up take fresh owners) and released when its owner is
// dropped.
//
// Thread contract: main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::backend {

// AppKit's modifier-flag bits in key-equivalent masks.
inline constexpr Word kShiftMask = Word{1} << 17;
inline constexpr Word kControlMask = Word{1} << 18;
inline constexpr Word kOptionMask = Word{1} << 19;
inline constexpr Word kCommandMask = Word{1} << 20;

struct KeyEquivalent {
  std::string key;  // UTF-8; empty for none
  Word mask = 0;
  bool operator==(const KeyEquivalent&) const = default;
};

// The key equivalent of an accelerator text; none (empty, 0) for an empty or
// unparsable accelerator and for keys AppKit has no character for.
KeyEquivalent keyEquivalent(std::string_view accelerator);

// Defines OrVoMenuTarget; part of the one-time class registration.
void registerMenuTarget();

}  // namespace orvo::darwin::backend
