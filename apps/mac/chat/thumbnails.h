#pragma once

// Small upright thumbnails of attachments, pasted pictures and pictures of
// agent sessions, and PNG bytes of any picture for the clipboard.
//
//   base::Result<orvo::ui::Bitmap> t = queuedThumbnailIn(bytes, 440, 320);
//
// The picture is decoded as stored (the toolkit's raw decode step, which also
// refuses pictures declaring more than 2^28 pixels), sized by its upright
// width and height, scaled down by halvings and one final step, and only the
// small result is turned by the JPEG's EXIF orientation. A decoder that had
// already turned the picture would make the sizing wrong and turn it twice.
//
// Thread contract: pure functions, any thread. The queued forms hold the
// process-wide decode slot (thumbnailGate) so that background loaders decode
// one picture at a time; the plain forms never take it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/ui/pictures/bitmap.h"

namespace kuvo::mac {

// The scale factor (at most 1) for a picture of that upright size.
using scaleRule = std::function<double(int width, int height)>;

// Fits the upright picture into maxWidth x maxHeight, never enlarging it.
[[nodiscard]] base::Result<orvo::ui::Bitmap> thumbnailIn(std::string_view bytes, int maxWidth,
                                                         int maxHeight);
// Scales so that the shorter side becomes short, and further down so that
// the picture holds at most maxPixels; never enlarging it.
[[nodiscard]] base::Result<orvo::ui::Bitmap> thumbnailShort(std::string_view bytes, int shortSide,
                                                            int64_t maxPixels);
// The same while holding the decode slot, released on every way out.
[[nodiscard]] base::Result<orvo::ui::Bitmap> queuedThumbnailIn(std::string_view bytes, int maxWidth,
                                                               int maxHeight);
[[nodiscard]] base::Result<orvo::ui::Bitmap> queuedThumbnailShort(std::string_view bytes,
                                                                  int shortSide, int64_t maxPixels);
// The common work: decode, size by rule, scale, turn upright. Fails with the
// decoder's error or "empty picture".
[[nodiscard]] base::Result<orvo::ui::Bitmap> decodeThumb(std::string_view bytes,
                                                         const scaleRule& rule);

// The stored sizes a picture of w x h passes through on its way to tw x th:
// each halving while both halves stay at least the target, then the target.
std::vector<std::pair<int, int>> thumbSteps(int w, int h, int tw, int th);

// The EXIF orientation (1 to 8) of JPEG bytes; 1 for anything else,
// including truncated or malformed EXIF data.
int jpegOrientation(std::string_view bytes);

// bytes unchanged when they are a PNG; otherwise the picture decoded, turned
// upright and encoded as PNG.
[[nodiscard]] base::Result<std::string> pngData(std::string_view bytes);

}  // namespace kuvo::mac
