#include "tools/svgrender/png_file.h"

#include <png.h>

#include <cstring>

namespace kuvo::svgrender {

base::Result<void> WritePNG(const std::string& path, const Picture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> straight(picture.pix.size());
  for (size_t i = 0; i < picture.pix.size(); i += 4) {
    uint32_t a = picture.pix[i + 3];
    straight[i + 3] = static_cast<uint8_t>(a);
    for (int c = 0; c < 3; ++c) {
      straight[i + c] = a == 0 ? 0 : static_cast<uint8_t>((picture.pix[i + c] * 255u + a / 2) / a);
    }
  }
  if (!png_image_write_to_file(&image, path.c_str(), /*convert_to_8bit=*/0, straight.data(),
                               /*row_stride=*/0, /*colormap=*/nullptr)) {
    return base::Fail(base::Errorf("svgrender: write {}: {}", path, image.message));
  }
  return base::Ok();
}

base::Result<Picture> ReadPNG(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return base::Fail(base::Errorf("svgrender: read {}: {}", path, image.message));
  }
  image.format = PNG_FORMAT_RGBA;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pix.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, /*background=*/nullptr, picture.pix.data(), /*row_stride=*/0,
                             /*colormap=*/nullptr)) {
    png_image_free(&image);
    return base::Fail(base::Errorf("svgrender: read {}: {}", path, image.message));
  }
  for (size_t i = 0; i < picture.pix.size(); i += 4) {
    uint32_t a = picture.pix[i + 3];
    for (int c = 0; c < 3; ++c)
      picture.pix[i + c] = static_cast<uint8_t>((picture.pix[i + c] * a + 127) / 255);
  }
  return picture;
}

}  // namespace kuvo::svgrender
