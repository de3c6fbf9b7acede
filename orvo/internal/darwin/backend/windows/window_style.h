#pragma once

// What a window's options make of its native style: the style mask, the
// collection behaviour and whether it has full-size content. Pure functions,
// so the rules are testable without AppKit.

#include <cstdint>

#include "orvo/internal/platform/window_options.h"

namespace orvo::darwin::backend {

inline constexpr std::uint64_t kStyleTitled = 1;
inline constexpr std::uint64_t kStyleClosable = 2;
inline constexpr std::uint64_t kStyleMiniaturizable = 4;
inline constexpr std::uint64_t kStyleResizable = 8;
inline constexpr std::uint64_t kStyleNonactivatingPanel = 1 << 7;
inline constexpr std::uint64_t kStyleFullScreen = 1 << 14;
inline constexpr std::uint64_t kStyleFullSizeContent = 1 << 15;

inline constexpr std::uint64_t kCanJoinAllSpaces = 1;
inline constexpr std::uint64_t kTransient = 8;
inline constexpr std::uint64_t kIgnoresCycle = 64;
inline constexpr std::uint64_t kFullScreenPrimary = 128;
inline constexpr std::uint64_t kFullScreenAuxiliary = 256;
inline constexpr std::uint64_t kFullScreenNone = 512;

inline constexpr std::int64_t kNormalLevel = 0;
inline constexpr std::int64_t kFloatingLevel = 3;

// "hidden" or "hiddenInset"; anything else is the standard title bar.
bool hiddenTitleBar(const platform::WindowOptions& o);
// Frameless, or a hidden title bar.
bool fullSizeContent(const platform::WindowOptions& o);
// Titled always; closable, miniaturizable, resizable and full-size content
// from the options; a panel adds the non-activating-panel bit.
std::uint64_t styleMaskFor(const platform::WindowOptions& o);
// A panel: 329; a modal window over a flyout: 264; otherwise full-screen
// primary when full-screen capable, else full-screen none.
std::uint64_t collectionBehaviourFor(const platform::WindowOptions& o, bool parentIsFlyout);
// Floating for a window kept on top, else normal.
std::int64_t levelFor(bool onTop);

}  // namespace orvo::darwin::backend
