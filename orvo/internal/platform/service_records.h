#pragma once

// The records that the platform contract's system services pass (services.h):
// displays, dialog options and answers, appearance preferences, font
// rendering, now-playing information and the media commands.
//
// Thread contract: plain values.

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo::platform {

// One connected display.
struct Display {
  // The system's screen number.
  int64_t ID = 0;
  // The screen's localized name; empty when the system has none.
  std::string Label;
  // The whole screen.
  Rect Bounds;
  // The screen less the menu bar and the Dock.
  Rect WorkArea;
  // Device pixels per point.
  double ScaleFactor = 0;
  // Degrees.
  int Rotation = 0;
  // A built-in screen.
  bool Internal = false;
  // The screen with the menu bar.
  bool Primary = false;
  friend bool operator==(const Display&, const Display&) = default;
};

struct MessageBoxOptions {
  // The kind of message; picks the icon.
  std::string Type;
  std::string Title;
  std::string Message;
  std::string Detail;
  // In order; the result answers an index into this list.
  std::vector<std::string> Buttons;
  // The button chosen by Return and by Escape.
  int DefaultID = 0;
  int CancelID = 0;
  // Buttons drawn as destructive.
  std::vector<int> DestructiveIDs;
  // Empty: no check box.
  std::string CheckboxLabel;
  bool CheckboxChecked = false;
};

struct MessageBoxResult {
  // The index of the chosen button.
  int Response = 0;
  bool CheckboxChecked = false;
};

struct FileFilter {
  std::string Name;
  // Without the dot.
  std::vector<std::string> Extensions;
  // A type may end in "/*".
  std::vector<std::string> MIMETypes;
};

struct OpenDialogOptions {
  std::string Title;
  std::string DefaultPath;
  std::string ButtonLabel;
  std::string Message;
  std::vector<FileFilter> Filters;
  bool OpenFiles = false;
  bool OpenDirectories = false;
  bool Multiple = false;
  bool ShowHiddenFiles = false;
  bool CreateDirectories = false;
  bool TreatPackagesAsDirectories = false;
};

struct SaveDialogOptions {
  std::string Title;
  std::string DefaultPath;
  std::string ButtonLabel;
  std::string Message;
  std::string NameFieldLabel;
  std::vector<FileFilter> Filters;
  bool ShowHiddenFiles = false;
  bool CreateDirectories = false;
  bool TreatPackagesAsDirectories = false;
};

// How precise a pointer is; 0 is a fine pointer, all the macOS backend reports.
enum class PointerAccuracy : uint8_t {
  kFine = 0,
  kCoarse = 1,
  kNone = 2,
};

// The system's accessibility and accent preferences.
struct Preferences {
  // Alpha 0: no accent colour.
  Color Accent;
  bool ReduceMotion = false;
  bool ReduceTransparency = false;
  bool HighContrast = false;
  // 1 is the normal size; 0 when the system gives none.
  double TextScale = 0;
  PointerAccuracy Pointer = PointerAccuracy::kFine;
  PointerAccuracy AnyPointer = PointerAccuracy::kFine;
  // False: hovering is possible.
  bool NoHover = false;
  bool NoAnyHover = false;
  friend bool operator==(const Preferences&, const Preferences&) = default;
};

// The desktop's font-rendering settings where a platform has them; the macOS
// backend answers empty texts.
struct FontRendering {
  std::string Antialias;
  std::string Hinting;
  std::string Subpixels;
};

// The remote commands a player offers, as a bit set.
enum class MediaCommand : uint32_t {
  kNone = 0,
  kPlay = 1,
  kPause = 2,
  kTogglePlayPause = 4,
  kStop = 8,
  kNext = 16,
  kPrevious = 32,
  kSeek = 64,
};

constexpr MediaCommand operator|(MediaCommand a, MediaCommand b) {
  return static_cast<MediaCommand>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// What the application plays, for the system's now-playing display.
struct NowPlayingInfo {
  std::string Title;
  std::string Artist;
  std::string Album;
  // A picture.
  Bytes Artwork;
  base::Duration Duration{};
  base::Duration Position{};
  // 0 when paused.
  double Rate = 0;
  std::string State;
  MediaCommand Commands = MediaCommand::kNone;
};

}  // namespace orvo::platform
