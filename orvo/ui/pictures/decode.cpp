// The raw decode step: which decoder a picture's leading bytes call for, the
// size check every decoder makes before taking pixel memory, and PNG through
// the project's one PNG codec.

#include "orvo/ui/pictures/decode.h"

#include <utility>

#include "orvo/internal/png/png.h"

namespace orvo::ui {
namespace {

// substr shortens the slice to the bytes present, so input shorter than the prefix compares
// unequal and is never read past its end.
bool hasSignature(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// Bytes 4 to 7 hold the RIFF size and are skipped; other RIFF files differ in the tag at 8. The
// length test must come first, because substr throws when its start lies past the end.
bool isWebP(std::string_view bytes) {
  return bytes.size() >= 12 && hasSignature(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP";
}

}  // namespace

namespace detail {

base::Result<void> checkPictureSize(std::string_view format, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0)
    return base::Fail(base::Errorf("ui: the {} picture is {}x{} pixels", format, width, height));
  uint64_t pixels = 0;
  // The overflow test has to stand beside the limit: 2^32 x 2^32 wraps to 0, which the comparison
  // alone would let through.
  if (__builtin_mul_overflow(width, height, &pixels) ||
      pixels > static_cast<uint64_t>(kMaxPicturePixels)) {
    return base::Fail(
        base::Error::Wrapping(base::Errorf("ui: a {}x{} {} picture has more than {} pixels", width,
                                           height, format, kMaxPicturePixels)
                                  .Message(),
                              ErrPictureTooLarge()));
  }
  return base::Ok();
}

base::Result<scene::Picture> decodePNG(std::string_view bytes) {
  base::Result<std::pair<int, int>> size = png::Size(bytes);
  if (!size) return base::Fail(base::Wrap(size.error(), "ui: PNG"));
  // A negative int cast to uint64_t would turn into a huge number and be reported as an oversized
  // picture, so it is refused here; zero is left to checkPictureSize.
  if (size->first < 0 || size->second < 0)
    return base::Fail(
        base::Errorf("ui: the PNG picture is {}x{} pixels", size->first, size->second));
  base::Result<void> fits = checkPictureSize("PNG", static_cast<uint64_t>(size->first),
                                             static_cast<uint64_t>(size->second));
  if (!fits) return base::Fail(fits.error());
  base::Result<png::Picture> decoded = png::DecodeRaw(bytes, 4, kMaxPicturePixels);
  if (!decoded) return base::Fail(base::Wrap(decoded.error(), "ui: PNG"));
  return scene::Picture{.W = decoded->Width,
                        .H = decoded->Height,
                        .Stride = 4 * decoded->Width,
                        .Model = scene::PixelModel::kNRGBA,
                        .Pix = std::move(decoded->Pixels)};
}

}  // namespace detail

base::Result<scene::Picture> DecodePicture(std::string_view bytes) {
  if (hasSignature(bytes, "\x89PNG\r\n\x1a\n")) return detail::decodePNG(bytes);
  if (hasSignature(bytes, "\xff\xd8\xff")) return detail::decodeJPEG(bytes);
  if (hasSignature(bytes, "GIF87a") || hasSignature(bytes, "GIF89a"))
    return detail::decodeGIF(bytes);
  if (isWebP(bytes)) return detail::decodeWebP(bytes);
  // Two bytes decide here, so a text such as "BM25" goes to the BMP decoder and gets its error,
  // not ErrUnknownImageFormat.
  if (hasSignature(bytes, "BM")) return detail::decodeBMP(bytes);
  return base::Fail(ErrUnknownImageFormat());
}

}  // namespace orvo::ui
