#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// CTest sets the source folder; run by hand from the package's folder, the
// goldens are found relative to it.
std::string goldenDir() {
  const char* root = std::getenv("KUVO_SOURCE_DIR");
  if (root == nullptr || *root == 0) return "testdata";
  return std::string(root) + "/orvo/internal/text/testdata";
}

std::string outputDir() {
  std::error_code err;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", err);
  std::filesystem::path dir =
      (err ? std::filesystem::temp_directory_path() : exe.parent_path()) / "text_golden";
  std::filesystem::create_directories(dir, err);
  return dir.string();
}

bool writeGrey(const std::string& path, int w, int h, const std::vector<uint8_t>& pix) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&image, path.c_str(), 0, pix.data(), w, nullptr) != 0;
}

bool readGrey(const std::string& path, int* w, int* h, std::vector<uint8_t>* pix) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_GRAY;
  pix->assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, pix->data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return true;
}

}  // namespace

std::string matchGreyGolden(const std::string& name, int w, int h,
                            const std::vector<uint8_t>& pix) {
  return matchGreyGoldenWithin(name, w, h, pix, goldenTolerance{});
}

std::string matchGreyGoldenWithin(const std::string& name, int w, int h,
                                  const std::vector<uint8_t>& pix, goldenTolerance tolerance) {
  std::string golden = goldenDir() + "/" + name + ".png";
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    return writeGrey(golden, w, h, pix) ? "" : "cannot write " + golden;
  }
  int gw = 0;
  int gh = 0;
  std::vector<uint8_t> want;
  bool read = readGrey(golden, &gw, &gh, &want);
  if (read && gw == w && gh == h && want == pix) return "";
  std::string actual = outputDir() + "/" + name + ".actual.png";
  if (!read || gw != w || gh != h) {
    writeGrey(actual, w, h, pix);
    if (!read) return "no golden " + golden + "; actual written to " + actual;
    return "golden " + golden + " is " + std::to_string(gw) + "x" + std::to_string(gh) +
           ", actual " + std::to_string(w) + "x" + std::to_string(h) + " written to " + actual;
  }
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < pix.size(); i++) {
    int d = std::abs(pix[i] - want[i]);
    differing += d != 0;
    worst = std::max(worst, d);
  }
  double share = pix.empty() ? 0 : static_cast<double>(differing) / static_cast<double>(pix.size());
  if (worst <= tolerance.maxDifference && share <= tolerance.maxShare) return "";
  writeGrey(actual, w, h, pix);
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) +
         ") from " + golden + "; actual written to " + actual;
}

}  // namespace orvo::text
