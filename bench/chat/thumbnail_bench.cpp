// The time to make the 440 x 320 thumbnail of a 12-megapixel camera JPEG
// (4000 x 3000, turned a quarter by its EXIF orientation) against a plain
// full decode of the same file with libjpeg into RGB rows: what the sizing,
// the halvings, the final step and the turn add to the decode every
// thumbnail must do. The ratio is printed at the end.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/mac/chat/thumbnails.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/ui/pictures/picture_files_test_support.h"

namespace {

const std::string& cameraJPEG() {
  static const std::string* jpeg = [] {
    namespace pics = orvo::ui::testing;
    const int w = 4000, h = 3000;
    pics::rgbaPixels pix(static_cast<size_t>(w) * h * 4);
    // A smooth gradient with some texture compresses like a photograph,
    // not like flat blocks.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &pix[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xff);
        p[3] = 255;
      }
    }
    return new std::string(
        pics::encodeTestJPEG(w, h, pix, {pics::exifSegment(/*bigEndian=*/true, 6)}));
  }();
  return *jpeg;
}

void BM_Thumbnail440x320(benchmark::State& state) {
  const std::string& jpeg = cameraJPEG();
  for (auto _ : state) {
    base::Result<orvo::ui::Bitmap> b = kuvo::mac::thumbnailIn(jpeg, 440, 320);
    if (!b) state.SkipWithError(b.error().Message().c_str());
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_Thumbnail440x320)->Unit(benchmark::kMillisecond);

void BM_LibjpegFullDecode(benchmark::State& state) {
  const std::string& jpeg = cameraJPEG();
  std::vector<uint8_t> row;
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> pixels(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW at =
          pixels.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &at, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("thumbnail 440x320 / libjpeg full decode", "BM_Thumbnail440x320",
                    "BM_LibjpegFullDecode");
  return bench::RunBenchmarks(argc, argv, reporter);
}
