// Pictures from outside (attachments, the clipboard, agent output) through
// the toolkit's raw decode step, and the camera orientation read from them.

#include "orvo/ui/pictures/decode.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string pictureDecoders(std::string_view input) {
  int orientation = orvo::ui::exifOrientation(input);
  if (orientation < 0 || orientation > 8) return "an orientation outside 0 to 8";
  int tiff = orvo::ui::tiffOrientation(input);
  if (tiff < 0 || tiff > 8) return "a TIFF orientation outside 0 to 8";
  base::Result<orvo::scene::Picture> picture = orvo::ui::DecodePicture(input);
  if (!picture) {
    if (picture.error().Message().empty()) return "a failure without a message";
    return "";
  }
  int64_t pixels = int64_t{picture->W} * picture->H;
  if (picture->W <= 0 || picture->H <= 0 || pixels > orvo::ui::kMaxPicturePixels)
    return "a decoded picture of a size the decoder must refuse";
  if (picture->Model != orvo::scene::PixelModel::kNRGBA || picture->Stride != 4 * picture->W ||
      static_cast<int64_t>(picture->Pix.size()) != 4 * pixels) {
    return "decoded pixels that do not match the picture's size";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
