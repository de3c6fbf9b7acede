#include "orvo/ui/golden_test_support.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "orvo/internal/raster/image.h"

namespace orvo::ui {
namespace {

// CTest sets the source folder; run by hand from the package's folder, the
// goldens are found relative to it.
std::string goldenFolder() {
  const char* root = std::getenv("KUVO_SOURCE_DIR");
  if (root == nullptr || *root == 0) return "testdata";
  return std::string(root) + "/orvo/ui/testdata";
}

std::string failureFolder() {
  std::error_code err;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", err);
  std::filesystem::path dir = (err ? std::filesystem::temp_directory_path() : exe.parent_path()) / "ui_golden";
  std::filesystem::create_directories(dir, err);
  return dir.string();
}

bool writeRGBA(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
}

bool readRGBA(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba) {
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

}  // namespace

std::string matchGolden(const std::string& name, const raster::Image& img, goldenTolerance tolerance) {
  std::vector<uint8_t> actual = img.RGBA();
  std::string golden = goldenFolder() + "/" + name + ".png";
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    return writeRGBA(golden, img.W(), img.H(), actual) ? "" : "cannot write " + golden;
  }
  int w = 0;
  int h = 0;
  std::vector<uint8_t> want;
  bool read = readRGBA(golden, &w, &h, &want);
  if (read && w == img.W() && h == img.H() && want == actual) return "";
  std::string out = failureFolder() + "/" + name + ".actual.png";
  if (!read || w != img.W() || h != img.H()) {
    writeRGBA(out, img.W(), img.H(), actual);
    if (!read) return "no golden " + golden + "; actual written to " + out;
    return "golden " + golden + " is " + std::to_string(w) + "x" + std::to_string(h) + ", actual " +
           std::to_string(img.W()) + "x" + std::to_string(img.H()) + " written to " + out;
  }
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    differing += d != 0;
    worst = std::max(worst, d);
  }
  double share = static_cast<double>(differing) / static_cast<double>(actual.size() / 4);
  if (worst <= tolerance.maxDifference && share <= tolerance.maxShare) return "";
  writeRGBA(out, img.W(), img.H(), actual);
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) + ") from " +
         golden + "; actual written to " + out;
}

}  // namespace orvo::ui
