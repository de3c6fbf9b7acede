#include "orvo/internal/raster/golden/golden.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "orvo/internal/raster/image.h"

namespace orvo::raster::golden {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::string(v) : fallback;
}

std::string goldenFolder(const std::string& package) {
  std::string root = envOr("KUVO_SOURCE_DIR", "");
  return root.empty() ? "testdata" : root + "/" + package + "/testdata";
}

std::string failureFolder(const std::string& package) {
  std::error_code err;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", err);
  std::string fallback =
      err ? std::filesystem::temp_directory_path().string() : exe.parent_path().string();
  std::string dir = envOr("KUVO_BUILD_DIR", fallback) + "/" +
                    std::filesystem::path(package).filename().string() + "_golden";
  std::filesystem::create_directories(dir, err);
  return dir;
}

// Red where bytes differ, brighter for larger differences, over a faint
// grey copy of the golden.
std::vector<uint8_t> differenceImage(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& want) {
  std::vector<uint8_t> diff(actual.size());
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    if (d > 0) {
      diff[i] = static_cast<uint8_t>(std::min(255, 64 + d * 4));
      diff[i + 1] = diff[i + 2] = 0;
    } else {
      diff[i] = diff[i + 1] = diff[i + 2] = static_cast<uint8_t>(want[i + 1] / 4);
    }
    diff[i + 3] = 255;
  }
  return diff;
}

}  // namespace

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

std::string Match(const std::string& package, const std::string& name, const Image& img,
                  Tolerance tolerance) {
  std::vector<uint8_t> actual = img.RGBA();
  std::string golden = goldenFolder(package) + "/" + name + ".png";
  if (envOr("KUVO_UPDATE_GOLDENS", "") == "1") {
    return WritePNG(golden, img.W(), img.H(), actual) ? "" : "cannot write " + golden;
  }
  int w = 0;
  int h = 0;
  std::vector<uint8_t> want;
  bool read = ReadPNG(golden, &w, &h, &want);
  if (read && w == img.W() && h == img.H() && want == actual) return "";
  std::string out = failureFolder(package) + "/" + name;
  if (!read || w != img.W() || h != img.H()) {
    WritePNG(out + ".actual.png", img.W(), img.H(), actual);
    if (!read) return "no golden " + golden + "; actual written to " + out + ".actual.png";
    return "golden " + golden + " is " + std::to_string(w) + "x" + std::to_string(h) + ", actual " +
           std::to_string(img.W()) + "x" + std::to_string(img.H()) + " written to " + out +
           ".actual.png";
  }
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    differing += d != 0 ? 1 : 0;
    worst = std::max(worst, d);
  }
  double share =
      static_cast<double>(differing) / static_cast<double>(std::max<size_t>(1, actual.size() / 4));
  if (worst <= tolerance.maxDifference && share <= tolerance.maxShare) return "";
  WritePNG(out + ".actual.png", img.W(), img.H(), actual);
  WritePNG(out + ".diff.png", img.W(), img.H(), differenceImage(actual, want));
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) +
         ") from " + golden + "; see " + out + ".actual.png and " + out + ".diff.png";
}

}  // namespace orvo::raster::golden
