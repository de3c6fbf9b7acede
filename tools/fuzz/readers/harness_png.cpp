// Pictures in the PNG format, read and written back.

#include "orvo/internal/png/png.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string pngCodec(std::string_view input) {
  base::Result<std::pair<int, int>> size = orvo::png::Size(input);
  (void)orvo::png::DecodeRaw(input, 1);
  base::Result<orvo::png::Picture> picture = orvo::png::Decode(input);
  if (!picture) return "";
  if (!size || size->first != picture->Width || size->second != picture->Height)
    return "the decoded size is not the declared one";
  // Premultiplied pixels survive a write and a read unchanged.
  base::Result<std::string> written =
      orvo::png::Encode(picture->Width, picture->Height, picture->Pixels);
  if (!written) return "decoded pixels do not encode: " + written.error().Message();
  base::Result<orvo::png::Picture> back = orvo::png::Decode(*written);
  if (!back || back->Pixels != picture->Pixels) return "pixels change through a write and a read";
  return "";
}

}  // namespace kuvo::fuzz::detail
