// NSBitmapImageRep: pictures decoded from PNG (libpng) or TIFF (libtiff)
// data, written out as PNG; and TiffOf, which makes the TIFF data a test
// copies as another application would.

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "standin/appkit/install.h"
#include "standin/appkit/pasteboard.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Word;

constexpr Word kPNGFileType = 4;

class BitmapObject : public darwin::Object {
 public:
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, straight alpha
};

// TIFF data read from or written to memory through libtiff's client calls.
struct memoryFile {
  std::string bytes;
  std::size_t at = 0;
};

tsize_t memRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* f = static_cast<memoryFile*>(h);
  std::size_t n =
      std::min<std::size_t>(size, f->at < f->bytes.size() ? f->bytes.size() - f->at : 0);
  std::memcpy(buf, f->bytes.data() + f->at, n);
  f->at += n;
  return tsize_t(n);
}

tsize_t memWrite(thandle_t h, tdata_t buf, tsize_t size) {
  auto* f = static_cast<memoryFile*>(h);
  if (f->at + size > f->bytes.size()) f->bytes.resize(f->at + size);
  std::memcpy(f->bytes.data() + f->at, buf, size);
  f->at += size;
  return size;
}

toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<memoryFile*>(h);
  std::int64_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? std::int64_t(f->at)
                                           : std::int64_t(f->bytes.size());
  std::int64_t to = base + std::int64_t(off);
  if (to < 0) return toff_t(-1);
  f->at = std::size_t(to);
  return toff_t(to);
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<memoryFile*>(h)->bytes.size(); }
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

TIFF* openMemory(memoryFile& f, const char* mode) {
  return TIFFClientOpen("memory", mode, &f, memRead, memWrite, memSeek, memClose, memSize, memMap,
                        memUnmap);
}

void quietTIFF(const char*, const char*, va_list) {}

bool decodePNG(const std::vector<std::uint8_t>& bytes, BitmapObject& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) return false;
  out.width = image.width;
  out.height = image.height;
  return true;
}

bool decodeTIFF(const std::vector<std::uint8_t>& bytes, BitmapObject& out) {
  TIFFSetErrorHandler(quietTIFF);
  TIFFSetWarningHandler(quietTIFF);
  memoryFile f{std::string(bytes.begin(), bytes.end())};
  TIFF* tif = openMemory(f, "rm");
  if (tif == nullptr) return false;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::vector<std::uint32_t> raster(std::size_t(w) * h);
  bool ok = w > 0 && h > 0 &&
            TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
  TIFFClose(tif);
  if (!ok) return false;
  out.width = w;
  out.height = h;
  out.rgba.resize(raster.size() * 4);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    out.rgba[i * 4] = TIFFGetR(raster[i]);
    out.rgba[i * 4 + 1] = TIFFGetG(raster[i]);
    out.rgba[i * 4 + 2] = TIFFGetB(raster[i]);
    out.rgba[i * 4 + 3] = TIFFGetA(raster[i]);
  }
  return true;
}

Id imageRepWithData(ClassRec& cls, Id data) {
  if (data == 0) return 0;
  const std::vector<std::uint8_t>& bytes = darwin::ObjectAs<darwin::DataObject>(data).Bytes();
  auto& rep = darwin::Make<BitmapObject>(cls);
  if (!decodePNG(bytes, rep) && !decodeTIFF(bytes, rep)) {
    darwin::Release(rep.AsId());
    return 0;
  }
  darwin::Autorelease(rep.AsId());
  return rep.AsId();
}

Id representationUsingType(BitmapObject& rep, Word type, Id) {
  if (type != kPNGFileType || rep.width == 0 || rep.height == 0) return 0;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = rep.width;
  image.height = rep.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rep.rgba.data(), 0, nullptr)) return 0;
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rep.rgba.data(), 0, nullptr)) {
    return 0;
  }
  png.resize(size);
  Id out = darwin::NewData(png);
  darwin::Autorelease(out);
  return out;
}

Word pixelsWide(const BitmapObject& rep) { return rep.width; }
Word pixelsHigh(const BitmapObject& rep) { return rep.height; }

}  // namespace

std::string TiffOf(int width, int height, const std::vector<std::uint8_t>& rgba) {
  memoryFile f;
  TIFF* tif = openMemory(f, "w");
  if (tif == nullptr) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(rgba.begin() + std::ptrdiff_t(y) * width * 4,
                                  rgba.begin() + std::ptrdiff_t(y + 1) * width * 4);
    TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
  }
  TIFFClose(tif);
  return f.bytes;
}

void DefineImageReps(darwin::Runtime& rt) {
  ClassBuilder<BitmapObject>(rt, "NSBitmapImageRep", "NSObject")
      .Method<&representationUsingType>("representationUsingType:properties:")
      .Method<&pixelsWide>("pixelsWide")
      .Method<&pixelsHigh>("pixelsHigh")
      .ClassMethod<&imageRepWithData>("imageRepWithData:");
}

}  // namespace standin::appkit
