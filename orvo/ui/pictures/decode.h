#pragma once

// Decoding pictures from outside bytes (attachments, the clipboard, images in
// agent output): PNG, JPEG, GIF, WebP and BMP, recognised by their leading
// bytes. DecodePicture is the raw step: bytes to straight-alpha RGBA pixels as
// stored, no orientation applied. decodeImage (bitmap.h) turns its result into
// a display-list image upright; the attachment thumbnail turns its own small
// result itself and so calls this step directly.
//
//   base::Result<scene::Picture> pic = ui::DecodePicture(bytes);
//   if (!pic) return pic.error();  // "ui: ..." naming the format and the fault
//
// Every decoder reads the picture's size from its header first and refuses
// more than kMaxPicturePixels before any pixel memory is taken, so a small
// file declaring an enormous picture fails like any corrupt file. Nothing
// here ends the process on bad input.
//
// Thread contract: pure functions, safe on any thread.

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/scene/image.h"

namespace orvo::ui {

// The most pixels a decoded picture may have: 2^28, 1 GiB of RGBA. It admits
// full-resolution 200-megapixel camera pictures.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

// The bytes are none of the five formats.
BASE_DEFINE_ERROR(ErrUnknownImageFormat, "ui: unknown image format");
// The header declares more than kMaxPicturePixels pixels (wrapped with the
// format and the declared size).
BASE_DEFINE_ERROR(ErrPictureTooLarge, "ui: picture has more than 268435456 pixels");

// Decodes the bytes into W x H pixels of straight-alpha RGBA (Model kNRGBA,
// Stride 4 x W), exactly as stored: a JPEG's camera orientation is not
// applied. An error for unknown, corrupt or oversized pictures.
[[nodiscard]] base::Result<scene::Picture> DecodePicture(std::string_view bytes);

// The EXIF orientation of a JPEG (1 to 8), or 0 when the bytes are no JPEG,
// carry no EXIF block, or the block is malformed. Malformed data never fails.
int exifOrientation(std::string_view bytes);
// The orientation entry of a TIFF block ("II" or "MM" byte order): 1 to 8,
// else 0. Offsets are checked in 64-bit arithmetic so that none can wrap
// past the block's end.
int tiffOrientation(std::string_view tiff);

namespace detail {
// Width and height checked before any pixel memory is taken: both positive
// and their product, computed without overflow, at most kMaxPicturePixels.
// format names the decoder in the error.
[[nodiscard]] base::Result<void> checkPictureSize(std::string_view format, uint64_t width,
                                                  uint64_t height);
// One decoder per format; each expects bytes that carry its signature.
[[nodiscard]] base::Result<scene::Picture> decodePNG(std::string_view bytes);
[[nodiscard]] base::Result<scene::Picture> decodeJPEG(std::string_view bytes);
[[nodiscard]] base::Result<scene::Picture> decodeGIF(std::string_view bytes);
[[nodiscard]] base::Result<scene::Picture> decodeWebP(std::string_view bytes);
[[nodiscard]] base::Result<scene::Picture> decodeBMP(std::string_view bytes);
}  // namespace detail

}  // namespace orvo::ui
