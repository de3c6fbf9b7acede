/*
 * Checks rendered pixels against a stored PNG and reports the outcome as text, where an empty
 * string means success. Match converts an image to RGBA and hands it to MatchPixels, which either
 * rewrites the golden or reads it and compares in stages: exact equality, then size, then
 * tolerance. The cheap stages come first, and the per-pixel scan relies on the size check before
 * it. The failure folder is resolved only once exact equality has failed.
 */
#include "orvo/internal/raster/golden/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/atomic_write.h"
#include "base/files.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/raster/image.h"

namespace orvo::raster::golden {
namespace {

// An empty variable counts as unset, so both give the fallback.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::string(v) : fallback;
}

std::string goldenFolder(const std::string& package) {
  return base::testing::SourcePath(package + "/testdata");
}

// The folder is named after the last part of the package: "orvo/ui" gives "ui_golden". The base is
// the running binary's folder, or the system's temporary folder when the /proc link cannot be
// read; KUVO_BUILD_DIR overrides both.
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

// Writes pixels as they are; false on failure.
bool writeFile(const std::string& path, int w, int h, int channels,
               const std::vector<uint8_t>& pixels) {
  base::Result<std::string> bytes = png::EncodeRaw(w, h, channels, pixels);
  return bytes && base::WriteFileAtomic(path, *bytes).has_value();
}

base::Result<png::Picture> readFile(const std::string& path, int channels) {
  base::Result<std::string> bytes = base::ReadFileCapped(path, int64_t{1} << 28);
  if (!bytes) return base::Fail(bytes.error());
  return png::DecodeRaw(*bytes, channels);
}

// Red where bytes differ, brighter for larger differences, over a faint
// grey copy of the golden. Always RGBA.
std::vector<uint8_t> differenceImage(int channels, const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& want) {
  size_t step = static_cast<size_t>(channels);
  std::vector<uint8_t> diff(actual.size() / step * 4);
  for (size_t i = 0, o = 0; i < actual.size(); i += step, o += 4) {
    int d = 0;
    for (size_t c = 0; c < step; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    if (d > 0) {
      // The offset of 64 keeps a difference of 1 visible (68), and the scale reaches full red at
      // 48 (64 + 192 = 256, capped to 255).
      diff[o] = static_cast<uint8_t>(std::min(255, 64 + d * 4));
      diff[o + 1] = diff[o + 2] = 0;
    } else {
      // Grey takes its only channel and RGBA takes green. Dividing by 4 keeps it at 63 or less,
      // below the faintest red.
      diff[o] = diff[o + 1] = diff[o + 2] = static_cast<uint8_t>(want[i + (step > 1 ? 1 : 0)] / 4);
    }
    diff[o + 3] = 255;
  }
  return diff;
}

}  // namespace

std::string Match(const std::string& package, const std::string& name, const Image& img,
                  Tolerance tolerance) {
  return MatchPixels(package, name, img.W(), img.H(), 4, img.RGBA(), tolerance);
}

// The caller passes w x h x channels bytes, because the comparison walks both buffers by the same
// offsets.
std::string MatchPixels(const std::string& package, const std::string& name, int w, int h,
                        int channels, const std::vector<uint8_t>& actual, Tolerance tolerance) {
  std::string golden = goldenFolder(package) + "/" + name + ".png";
  // Update mode returns before the old golden is read, so a missing or damaged one can be
  // replaced. Only the exact value "1" turns it on.
  if (envOr("KUVO_UPDATE_GOLDENS", "") == "1") {
    return writeFile(golden, w, h, channels, actual) ? "" : "cannot write " + golden;
  }
  base::Result<png::Picture> want = readFile(golden, channels);
  if (want && want->Width == w && want->Height == h && want->Pixels == actual) return "";
  std::string out = failureFolder(package) + "/" + name;
  if (!want || want->Width != w || want->Height != h) {
    writeFile(out + ".actual.png", w, h, channels, actual);
    if (!want) {
      return "no golden " + golden + " (" + want.error().Message() + "); actual written to " + out +
             ".actual.png";
    }
    return "golden " + golden + " is " + std::to_string(want->Width) + "x" +
           std::to_string(want->Height) + ", actual " + std::to_string(w) + "x" +
           std::to_string(h) + " written to " + out + ".actual.png";
  }
  size_t step = static_cast<size_t>(channels);
  size_t differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += step) {
    int d = 0;
    for (size_t c = 0; c < step; c++)
      d = std::max(d, std::abs(actual[i + c] - want->Pixels[i + c]));
    // A pixel counts once however many of its channels differ, while worst tracks single bytes.
    differing += d != 0 ? 1 : 0;
    worst = std::max(worst, d);
  }
  // The floor of 1 avoids dividing by zero for an empty frame. With 400 pixels, 3 differing ones
  // give a share of 0.0075.
  double share = static_cast<double>(differing) /
                 static_cast<double>(std::max<size_t>(1, actual.size() / step));
  if (worst <= tolerance.maxDifference && share <= tolerance.maxShare) return "";
  writeFile(out + ".actual.png", w, h, channels, actual);
  writeFile(out + ".diff.png", w, h, 4, differenceImage(channels, actual, want->Pixels));
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) +
         ") from " + golden + "; see " + out + ".actual.png and " + out + ".diff.png";
}

}  // namespace orvo::raster::golden
