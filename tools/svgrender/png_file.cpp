/*
 * Stores pictures as PNG files and reads them back, leaving the pixel format to the codec and
 * adding the path to each error.
 */
#include "tools/svgrender/png_file.h"

#include "base/atomic_write.h"
#include "base/files.h"
#include "orvo/internal/png/png.h"

namespace kuvo::svgrender {

base::Result<void> WritePNG(const std::string& path, const Picture& picture) {
  // Encoding finishes before the path is touched, so a picture that cannot be encoded leaves an
  // existing file as it was.
  base::Result<std::string> bytes = orvo::png::Encode(picture.width, picture.height, picture.pix);
  if (!bytes) return base::Fail(base::Wrap(bytes.error(), "svgrender: write " + path));
  if (base::Result<void> written = base::WriteFileAtomic(path, *bytes); !written)
    return base::Fail(base::Wrap(written.error(), "svgrender: write " + path));
  return base::Ok();
}

base::Result<Picture> ReadPNG(const std::string& path) {
  // The cap is 2^28 bytes, or 256 MiB, and applies to the file, not to the decoded pixels.
  base::Result<std::string> bytes = base::ReadFileCapped(path, int64_t{1} << 28);
  if (!bytes) return base::Fail(base::Wrap(bytes.error(), "svgrender: read " + path));
  base::Result<orvo::png::Picture> decoded = orvo::png::Decode(*bytes);
  if (!decoded) return base::Fail(base::Wrap(decoded.error(), "svgrender: read " + path));
  return Picture{decoded->Width, decoded->Height, std::move(decoded->Pixels)};
}

}  // namespace kuvo::svgrender
