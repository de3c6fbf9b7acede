// JPEG through libjpeg-turbo. libjpeg's default error manager prints and
// calls exit(); ours keeps the message and jumps back to the one function
// that set the jump point, which then reports the message as an error. That
// function holds no C++ object with a destructor of its own: everything that
// outlives a jump lives in the reader record owned by its caller.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "orvo/ui/pictures/decode.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// jerror.h needs jpeglib.h.
#include <jerror.h>

namespace orvo::ui::detail {
namespace {

struct jpegErrors {
  jpeg_error_mgr mgr{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool ranOut = false;       // the data ended before the picture's last row
  bool blocksEmpty = false;  // and then the decoder ran out of it: all later blocks empty
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<jpegErrors*>(info->err);
  errors->mgr.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings (a premature end, stray bytes) are not printed; libjpeg goes on
// with what it could read.
void jpegQuiet(j_common_ptr) {}

void jpegWarned(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<jpegErrors*>(info->err);
  if (level >= 0) return;
  errors->mgr.num_warnings++;
  if (errors->mgr.msg_code == JWRN_JPEG_EOF) errors->ranOut = true;
  if (errors->mgr.msg_code == JWRN_HIT_MARKER && errors->ranOut) errors->blocksEmpty = true;
}

// Whether the two rows before row y are equal and of one colour throughout:
// the copying starts only where libjpeg's own rows show that colour.
bool settled(const std::vector<uint8_t>& rows, size_t stride, size_t y) {
  const uint8_t* last = rows.data() + stride * (y - 1);
  if (std::memcmp(last, last - stride, stride) != 0) return false;
  for (size_t x = 4; x < stride; x += 4) {
    if (std::memcmp(last, last + x, 4) != 0) return false;
  }
  return true;
}

struct jpegReader {
  jpeg_decompress_struct info{};
  jpegErrors errors;
  bool created = false;
  bool sizeRefused = false;
  uint64_t width = 0, height = 0;
  int channels = 0;
  bool inverted = false;  // Adobe CMYK, stored inverted
  std::vector<uint8_t> rows;
  size_t copiesFrom = 0;  // when not 0, the rows from here on are copies of the one before

  ~jpegReader() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

// Reads the header, checks the size, then the scanlines into r.rows: 4
// channels, RGBA or CMYK; the rows from r.copiesFrom on are left to the
// caller. False when libjpeg failed (r.errors.message) or the size was
// refused (r.sizeRefused).
bool readJPEG(jpegReader& r, std::string_view bytes) {
  r.info.err = jpeg_std_error(&r.errors.mgr);
  r.errors.mgr.error_exit = jpegFail;
  r.errors.mgr.output_message = jpegQuiet;
  r.errors.mgr.emit_message = jpegWarned;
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
  // Past the end of a one-scan Huffman picture's data, libjpeg decodes every
  // remaining block as empty, all in one colour, yet at full cost: a few
  // hundred bytes declaring a quarter of a billion pixels kept it busy for
  // many seconds. The decoder runs at most two block rows ahead of the rows
  // given out, and upsampling reaches one more, so four block rows after it
  // ran out the rows are that colour throughout, and the rest can be copies.
  const bool copiesEnd = !jpeg_has_multiple_scans(&r.info) && !r.info.arith_code;
  const size_t settle = 4 * static_cast<size_t>(r.info.max_v_samp_factor) * DCTSIZE;
  size_t emptyAt = 0;
  const size_t height = r.info.output_height;
  while (r.info.output_scanline < height) {
    JSAMPROW row = r.rows.data() + stride * r.info.output_scanline;
    jpeg_read_scanlines(&r.info, &row, 1);
    if (!copiesEnd || !r.errors.blocksEmpty) continue;
    const size_t y = r.info.output_scanline;
    if (emptyAt == 0) emptyAt = y;
    if (y >= height || y < emptyAt + settle || !settled(r.rows, stride, y)) continue;
    // jpeg_finish_decompress would refuse the rows not read; the reader's
    // destructor releases the decoder.
    r.copiesFrom = y;
    return true;
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

// CMYK to RGB the way print files store it: colour = (255 - ink) x (255 -
// black), on values inverted first when the file says so.
void cmykToRGBA(std::span<uint8_t> pix, bool inverted) {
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
  int w = static_cast<int>(r->info.output_width);
  int h = static_cast<int>(r->info.output_height);
  // The copies are made after the conversion, which then runs over the
  // decoded rows alone.
  const size_t stride = 4 * static_cast<size_t>(w);
  const size_t decoded = r->copiesFrom != 0 ? r->copiesFrom : static_cast<size_t>(h);
  if (r->info.out_color_space == JCS_CMYK)
    cmykToRGBA(std::span(r->rows).first(stride * decoded), r->inverted);
  for (size_t y = decoded; y < static_cast<size_t>(h); y++)
    std::memcpy(r->rows.data() + stride * y, r->rows.data() + stride * (decoded - 1), stride);
  return scene::Picture{.W = w,
                        .H = h,
                        .Stride = 4 * w,
                        .Model = scene::PixelModel::kNRGBA,
                        .Pix = std::move(r->rows)};
}

}  // namespace orvo::ui::detail
