// JPEG through libjpeg-turbo. libjpeg's default error manager prints and
// calls exit(); ours keeps the message and jumps back to the one function
// that set the jump point, which then reports the message as an error. That
// function holds no C++ object with a destructor of its own: everything that
// outlives a jump lives in the reader record owned by its caller.

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "orvo/ui/pictures/decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace orvo::ui::detail {
namespace {

struct jpegErrors {
  jpeg_error_mgr mgr{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<jpegErrors*>(info->err);
  errors->mgr.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a premature end, stray bytes) are not printed; libjpeg goes on
// with what it could read.
void jpegQuiet(j_common_ptr) {}

struct jpegReader {
  jpeg_decompress_struct info{};
  jpegErrors errors;
  bool created = false;
  bool sizeRefused = false;
  uint64_t width = 0, height = 0;
  int channels = 0;
  bool inverted = false;  // Adobe CMYK, stored inverted
  std::vector<uint8_t> rows;

  ~jpegReader() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Reads the header, checks the size, then the scanlines into r.rows: 4
// channels, RGBA or CMYK. False when libjpeg failed (r.errors.message) or the
// size was refused (r.sizeRefused).
bool readJPEG(jpegReader& r, std::string_view bytes) {
  r.info.err = jpeg_std_error(&r.errors.mgr);
  r.errors.mgr.error_exit = jpegFail;
  r.errors.mgr.output_message = jpegQuiet;
  if (setjmp(r.errors.jump) != 0) return false;
  jpeg_create_decompress(&r.info);
  r.created = true;
  jpeg_mem_src(&r.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&r.info, TRUE);
  r.width = r.info.image_width;
  r.height = r.info.image_height;
  if (!checkPictureSize("JPEG", r.width, r.height)) {
    r.sizeRefused = true;
    return false;
  }
  if (r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK) {
    r.info.out_color_space = JCS_CMYK;
    r.inverted = r.info.saw_Adobe_marker;
  } else {
    r.info.out_color_space = JCS_EXT_RGBA;
  }
  jpeg_start_decompress(&r.info);
  size_t stride = static_cast<size_t>(r.info.output_width) * 4;
  r.rows.assign(stride * r.info.output_height, 0);
  while (r.info.output_scanline < r.info.output_height) {
    JSAMPROW row = r.rows.data() + stride * r.info.output_scanline;
    jpeg_read_scanlines(&r.info, &row, 1);
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

// CMYK to RGB the way print files store it: colour = (255 - ink) x (255 -
// black), on values inverted first when the file says so.
void cmykToRGBA(std::vector<uint8_t>& pix, bool inverted) {
  for (size_t i = 0; i + 4 <= pix.size(); i += 4) {
    unsigned c = pix[i], m = pix[i + 1], y = pix[i + 2], k = pix[i + 3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    pix[i] = static_cast<uint8_t>((c * k + 127) / 255);
    pix[i + 1] = static_cast<uint8_t>((m * k + 127) / 255);
    pix[i + 2] = static_cast<uint8_t>((y * k + 127) / 255);
    pix[i + 3] = 255;
  }
}

}  // namespace

base::Result<scene::Picture> decodeJPEG(std::string_view bytes) {
  auto r = std::make_unique<jpegReader>();
  if (!readJPEG(*r, bytes)) {
    if (r->sizeRefused) return base::Fail(checkPictureSize("JPEG", r->width, r->height).error());
    return base::Fail(base::Errorf("ui: corrupt JPEG picture: {}", r->errors.message));
  }
  if (r->info.out_color_space == JCS_CMYK) cmykToRGBA(r->rows, r->inverted);
  int w = static_cast<int>(r->info.output_width);
  int h = static_cast<int>(r->info.output_height);
  return scene::Picture{.W = w,
                        .H = h,
                        .Stride = 4 * w,
                        .Model = scene::PixelModel::kNRGBA,
                        .Pix = std::move(r->rows)};
}

}  // namespace orvo::ui::detail
