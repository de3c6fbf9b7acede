// WebP through libwebp: the header's features first (for an animation, the
// canvas size its extended header declares), then a still picture decoded
// straight into our own buffer. Animations are refused: a picture here is
// one still frame.

#include <webp/decode.h>

#include <vector>

#include "orvo/ui/pictures/decode.h"

namespace orvo::ui::detail {
namespace {

// The switch has no default case, so the last return is reached only for a status value outside
// the named ones.
const char* webpStatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK:
      return "no error";
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
      return "suspended";
    case VP8_STATUS_USER_ABORT:
      return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "truncated data";
  }
  return "unknown error";
}

}  // namespace

// Each check guards the steps after it: the features must be readable before the size means
// anything, and the size must pass before any pixel memory is allocated.
base::Result<scene::Picture> decodeWebP(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features{};
  VP8StatusCode status = WebPGetFeatures(data, bytes.size(), &features);
  if (status != VP8_STATUS_OK)
    return base::Fail(base::Errorf("ui: corrupt WebP picture: {}", webpStatusText(status)));
  // libwebp reports sizes as int. A negative one has to stop here, because the casts below would
  // turn -1 into 18446744073709551615.
  if (features.width < 0 || features.height < 0)
    return base::Fail(base::Error::New("ui: corrupt WebP picture: negative size"));
  base::Result<void> fits = checkPictureSize("WebP", static_cast<uint64_t>(features.width),
                                             static_cast<uint64_t>(features.height));
  if (!fits) return base::Fail(fits.error());
  // This comes after the size check, so an animation whose canvas fails that check gets the size
  // error instead.
  if (features.has_animation)
    return base::Fail(base::Error::New("ui: animated WebP pictures are not supported"));
  int w = features.width, h = features.height;
  scene::Picture picture{.W = w, .H = h, .Stride = 4 * w, .Model = scene::PixelModel::kNRGBA};
  // The factors are widened before multiplying: 20000 x 30000 x 4 is 2,400,000,000, more than a
  // 32-bit int holds.
  picture.Pix.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Reading the features covers only the headers, so damaged or cut-off pixel data shows up here
  // as a null result.
  if (WebPDecodeRGBAInto(data, bytes.size(), picture.Pix.data(), picture.Pix.size(), 4 * w) ==
      nullptr) {
    return base::Fail(base::Error::New("ui: corrupt WebP picture: cannot decode its pixels"));
  }
  return picture;
}

}  // namespace orvo::ui::detail
