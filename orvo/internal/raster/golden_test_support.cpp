#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster::testing {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::string(v) : fallback;
}

// CTest sets the source folder; run by hand from the package's folder, the
// goldens are found relative to it.
std::string goldenDir() {
  const char* root = std::getenv("KUVO_SOURCE_DIR");
  if (root == nullptr || *root == 0) return "testdata";
  return std::string(root) + "/orvo/internal/raster/testdata";
}

// Failures are written into the build folder: KUVO_BUILD_DIR when set, else
// the folder of the test binary.
std::string outputDir() {
  std::error_code err;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", err);
  std::string fallback =
      err ? std::filesystem::temp_directory_path().string() : exe.parent_path().string();
  std::string dir = envOr("KUVO_BUILD_DIR", fallback) + "/raster_golden";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

Pixel At(const Image& img, int x, int y) {
  const uint8_t* p = img.Pix().data() + static_cast<size_t>(y) * static_cast<size_t>(img.Stride()) +
                     static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Image Draw(const scene::Scene& s) {
  Image img = NewImage(static_cast<int>(s.Width), static_cast<int>(s.Height));
  Render(&img, s);
  return img;
}

bool WritePNG(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
}

bool ReadPNG(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return true;
}

std::string MatchGolden(const std::string& name, const Image& img) {
  std::vector<uint8_t> actual = img.RGBA();
  std::string golden = goldenDir() + "/" + name + ".png";
  if (envOr("KUVO_UPDATE_GOLDENS", "") == "1") {
    if (!WritePNG(golden, img.W(), img.H(), actual)) return "cannot write " + golden;
    return "";
  }
  int w = 0;
  int h = 0;
  std::vector<uint8_t> want;
  bool read = ReadPNG(golden, &w, &h, &want);
  if (read && w == img.W() && h == img.H() && want == actual) return "";
  std::string out = outputDir() + "/" + name;
  WritePNG(out + ".actual.png", img.W(), img.H(), actual);
  if (!read) return "no golden " + golden + "; actual written to " + out + ".actual.png";
  if (w != img.W() || h != img.H()) {
    return "golden " + golden + " is " + std::to_string(w) + "x" + std::to_string(h) +
           "; actual written to " + out + ".actual.png";
  }
  // The difference: red where bytes differ, scaled by the largest channel
  // difference, over a faint grey copy of the golden.
  std::vector<uint8_t> diff(actual.size());
  int differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    uint8_t grey = static_cast<uint8_t>(want[i + 1] / 4);
    if (d > 0) {
      differing++;
      worst = std::max(worst, d);
      diff[i] = static_cast<uint8_t>(std::min(255, 64 + d * 4));
      diff[i + 1] = diff[i + 2] = 0;
    } else {
      diff[i] = diff[i + 1] = diff[i + 2] = grey;
    }
    diff[i + 3] = 255;
  }
  WritePNG(out + ".diff.png", img.W(), img.H(), diff);
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) +
         ") from " + golden + "; see " + out + ".actual.png and " + out + ".diff.png";
}

}  // namespace orvo::raster::testing
