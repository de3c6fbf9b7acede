#pragma once

// The state of the full-window image viewer that App keeps for the preview
// drawn over the main window, and the clipboard write of a copied picture.
// showImages, stepImage and loadFullImage of App (image_viewer.cpp) fill it;
// the preview reads it and clears imageOpen when it closes.
//
// Thread contract: plain values of the UI thread; writeClipboardPNG runs on
// any thread (the clipboard module waits for the main thread).

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/scroll/scroll.h"

namespace kuvo::mac {

// The viewer's zoom; the zero value shows the picture fitted.
struct imageZoom {
  float scale = 0;               // 0: fitted to the window
  orvo::ui::ScrollState scroll;  // the picture area's offsets
  float dragged = 0;
};

// The full picture is being loaded, or loading it failed.
inline constexpr uint8_t kFullLoading = 1;
inline constexpr uint8_t kFullFailed = 2;

// PNG bytes onto the system clipboard as a picture.
base::Result<void> writeClipboardPNG(std::string_view png);

}  // namespace kuvo::mac
