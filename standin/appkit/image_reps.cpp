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
using darwin::Id;
using darwin::Word;

// NSBitmapImageRep's file type for PNG, the one type representationUsingType encodes; asking for
// another answers nil.
constexpr Word kPNGFileType = 4;

// Holds one decoded or blank picture. Once a rep has been handed out, rgba.size() equals width *
// height * 4, and drawing and PNG writing index on that without checking again.
class BitmapObject : public darwin::Object {
 public:
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Pixel (x, y) starts at (y * width + x) * 4, with no padding between rows: in a bitmap 10 wide,
  // (3, 2) starts at byte 92.
  std::vector<std::uint8_t> rgba;  // rows top to bottom, straight alpha
};

// TIFF data read from or written to memory through libtiff's client calls.
struct memoryFile {
  // Grows as memWrite needs; when reading it is a copy of the whole input.
  std::string bytes;
  // The shared read and write position. memSeek may leave it beyond the end of bytes.
  std::size_t at = 0;
};

// Gives what is left when less than size remains, and 0 at or past the end, which libtiff takes as
// a short read. With 100 bytes, at 90 and size 20 it copies 10.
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
  // Writing inside the existing bytes overwrites them and keeps the length, which libtiff relies
  // on when it goes back to patch offsets. Writing past the end grows the string and zero-fills
  // any gap: 8 bytes, at 10 and size 4 give 14 bytes, with 8 and 9 zero.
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
  // toff_t is unsigned, so a backward step arrives as a huge number; the signed cast makes it
  // negative again. From 50, a step of -20 gives 30.
  std::int64_t to = base + std::int64_t(off);
  if (to < 0) return toff_t(-1);
  f->at = std::size_t(to);
  return toff_t(to);
}

// Nothing to close: the bytes belong to the memoryFile, and TiffOf still reads them after
// TIFFClose.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<memoryFile*>(h)->bytes.size(); }
// Answering 0 says that mapping is unavailable, so libtiff goes through memRead instead.
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

// The handle keeps a pointer to f, so f must stay in place and outlive it, until TIFFClose has
// returned.
TIFF* openMemory(memoryFile& f, const char* mode) {
  return TIFFClientOpen("memory", mode, &f, memRead, memWrite, memSeek, memClose, memSize, memMap,
                        memUnmap);
}

// Swallows libtiff's messages, which it would otherwise print to the standard error.
void quietTIFF(const char*, const char*, va_list) {}

bool decodePNG(const std::vector<std::uint8_t>& bytes, BitmapObject& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads just the header, filling in the size; anything that is not a PNG stops here.
  if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    png_image_free(&image);
    return false;
  }
  // Has to be set between the two read calls: it makes libpng convert whatever the file holds,
  // such as grey or palette pixels, to four 8-bit channels, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // A stride of 0 means rows packed without padding. The size is stored only after success, so a
  // PNG broken halfway leaves width and height 0 for decodeTIFF to fill in.
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) return false;
  out.width = image.width;
  out.height = image.height;
  return true;
}

bool decodeTIFF(const std::vector<std::uint8_t>& bytes, BitmapObject& out) {
  // The handlers are global to libtiff. Any data that is not a PNG is tried here, so failing to
  // open is an ordinary outcome and not worth a message.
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
  // The TOPLEFT orientation makes libtiff put the top row first, as rgba expects, whatever
  // orientation the file declares. The final 0 asks it to carry on past read errors where it can.
  bool ok = w > 0 && h > 0 &&
            TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
  TIFFClose(tif);
  if (!ok) return false;
  out.width = w;
  out.height = h;
  out.rgba.resize(raster.size() * 4);
  // libtiff packs each pixel into one 32-bit word; its macros take the channels out in R, G, B, A
  // order whatever the machine's byte order.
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
  // PNG is tried first and TIFF only when that fails. If both fail, the new object is released
  // here, since no pool owns it yet.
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
  // This libpng macro takes image and size by name, not by pointer, and sets size to the bytes the
  // PNG needs. The real write below then stores the length it used back into size, hence the
  // resize.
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

// An empty bitmap to draw into; only the shape icons are drawn with (8-bit
// RGBA, not planar) is made.
Id initWithPlanes(BitmapObject& rep, Word planes, Word wide, Word high, Word bitsPerSample,
                  Word samplesPerPixel, bool hasAlpha, bool isPlanar, Id, Word, Word) {
  // Caller-supplied planes are refused because the object owns its pixels. The limit of 4096 a
  // side keeps the buffer to 64 MiB at most (4096 * 4096 * 4).
  if (planes != 0 || bitsPerSample != 8 || samplesPerPixel != 4 || !hasAlpha || isPlanar ||
      wide == 0 || high == 0 || wide > 4096 || high > 4096) {
    // A failed init gives up the receiver, as Cocoa initialisers do, since the caller gets nil and
    // has nothing left to release.
    darwin::Release(rep.AsId());
    return 0;
  }
  rep.width = std::uint32_t(wide);
  rep.height = std::uint32_t(high);
  // All zero is fully transparent, so the first image drawn keeps its own colours.
  rep.rgba.assign(std::size_t(wide) * high * 4, 0);
  return rep.AsId();
}

// Colour spaces are not told apart: the pixels are taken as sRGB.
Id retag(BitmapObject& rep, Id) { return rep.AsId(); }

// ---- NSGraphicsContext ----

class GraphicsContextObject : public darwin::Object {
 public:
  ~GraphicsContextObject() { darwin::Release(bitmap); }
  Id bitmap = 0;  // retained
};

// The graphics state is process-wide here, not per thread, and consists of the current context
// alone.
struct drawingState {
  Id current = 0;         // retained
  std::vector<Id> saved;  // retained, 0 for none
};

// Allocated once and never freed, so no destructor sends releases while the process exits.
drawingState& drawing() {
  static auto* d = new drawingState();
  return *d;
}

Id contextWithBitmap(ClassRec& cls, Id bitmap) {
  // The type check lets drawImageInRect treat any context's bitmap as a BitmapObject without
  // testing it.
  if (bitmap == 0 || !darwin::IsInstanceOf<BitmapObject>(bitmap)) return 0;
  auto& c = darwin::Make<GraphicsContextObject>(cls);
  c.bitmap = darwin::Retained(bitmap);
  darwin::Autorelease(c.AsId());
  return c.AsId();
}

void saveGraphicsState(ClassRec&) {
  // Pushes a second reference and leaves the current context as it is. With none current it pushes
  // 0, so that the matching restore goes back to none.
  drawing().saved.push_back(darwin::Retained(drawing().current));
}

void restoreGraphicsState(ClassRec&) {
  // A restore without a matching save changes nothing.
  if (drawing().saved.empty()) return;
  // The saved reference moves into current without another retain, which is why the entry is
  // popped and not released.
  darwin::Release(std::exchange(drawing().current, drawing().saved.back()));
  drawing().saved.pop_back();
}

void setCurrentContext(ClassRec&, Id context) {
  // The new context is retained before the old one is released, so setting the one already current
  // cannot free it.
  darwin::Release(std::exchange(drawing().current, darwin::Retained(context)));
}

Id currentContext(ClassRec&) { return drawing().current; }

// ---- Drawing an image ----

// Draws the image's pixels (its "pixels" data, RGBA rows) scaled into rect of
// the current context's bitmap, source over, with y growing upwards as in
// AppKit; the from-rectangle is taken as the whole image.
void drawImageInRect(darwin::Object& image, darwin::CGRect rect, darwin::CGRect, Word,
                     double fraction) {
  Id context = drawing().current;
  Id pixels = image.Get<Word>("pixels");
  darwin::CGSize size = image.Get<darwin::CGSize>("pixelSize");
  if (context == 0 || pixels == 0 || size.width <= 0 || size.height <= 0) return;
  auto& rep =
      darwin::ObjectAs<BitmapObject>(darwin::ObjectAs<GraphicsContextObject>(context).bitmap);
  const std::vector<std::uint8_t>& src = darwin::ObjectAs<darwin::DataObject>(pixels).Bytes();
  auto sw = std::size_t(size.width);
  auto sh = std::size_t(size.height);
  // Data too short for the stated size draws nothing, so the source index below stays inside src.
  if (src.size() < sw * sh * 4) return;
  for (std::uint32_t y = 0; y < rep.height; ++y) {
    // Row 0 is the top one, so in a bitmap 16 high its centre is at 15.5. A pixel is painted when
    // its centre lies in the half-open rect, so rects that share an edge never paint the same
    // pixel twice.
    double fy = rep.height - y - 0.5;  // AppKit's y of this row's centre
    if (fy < rect.origin.y || fy >= rect.origin.y + rect.size.height) continue;
    // Picks the nearest source row, counted from the rect's top. With a rect of height 16 at 0 and
    // 32 source rows, fy 15.5 gives 0.5 / 16 * 32 = row 1.
    auto sy = std::size_t((rect.origin.y + rect.size.height - fy) / rect.size.height * sh);
    for (std::uint32_t x = 0; x < rep.width; ++x) {
      double fx = x + 0.5;
      if (fx < rect.origin.x || fx >= rect.origin.x + rect.size.width) continue;
      auto sx = std::size_t((fx - rect.origin.x) / rect.size.width * sw);
      // The min calls keep a rounded-up quotient from stepping past the last row or column.
      const std::uint8_t* s = &src[(std::min(sy, sh - 1) * sw + std::min(sx, sw - 1)) * 4];
      std::uint8_t* d = &rep.rgba[(std::size_t(y) * rep.width + x) * 4];
      double a = s[3] / 255.0 * fraction;
      double keep = 1 - a;
      double outA = a + d[3] / 255.0 * keep;
      for (int c = 0; c < 3; ++c) {
        // Colours are weighted by alpha and divided by the resulting alpha, since they are stored
        // unmultiplied. An opaque 200 at fraction 0.5 over an opaque 100 gives 150; over a
        // transparent pixel it stays 200, with alpha 128. The zero test avoids 0 / 0.
        double v = outA == 0 ? 0 : (s[c] * a + d[c] * (d[3] / 255.0) * keep) / outA;
        d[c] = std::uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
      }
      // Written last because the colour loop still needs the old alpha.
      d[3] = std::uint8_t(std::lround(outA * 255));
    }
  }
}

Word pixelsWide(const BitmapObject& rep) { return rep.width; }
Word pixelsHigh(const BitmapObject& rep) { return rep.height; }

}  // namespace

// rgba must hold width * height * 4 bytes, rows top to bottom. The result is empty when libtiff
// cannot start the file.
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
  // Declares the fourth sample as alpha that is not multiplied into the colours; without it a
  // reader would not know what the extra sample means.
  TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
  for (int y = 0; y < height; ++y) {
    // TIFFWriteScanline takes a writable buffer, so each row is copied out of the const input.
    std::vector<std::uint8_t> row(rgba.begin() + std::ptrdiff_t(y) * width * 4,
                                  rgba.begin() + std::ptrdiff_t(y + 1) * width * 4);
    TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
  }
  // Closing writes out the pending strip and the directory, so f.bytes is a complete TIFF only
  // after this.
  TIFFClose(tif);
  return f.bytes;
}

// The selector strings are what callers send, and their argument order must match the function
// parameters. imageInterpolation is merely stored: drawImageInRect does not read it and always
// takes the nearest pixel.
void DefineImageReps(darwin::Runtime& rt) {
  ClassBuilder<BitmapObject>(rt, "NSBitmapImageRep", "NSObject")
      .Method<&representationUsingType>("representationUsingType:properties:")
      .Method<&initWithPlanes>(
          "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:hasAlpha:"
          "isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:")
      .Method<&retag>("bitmapImageRepByRetaggingWithColorSpace:")
      .Method<&pixelsWide>("pixelsWide")
      .Method<&pixelsHigh>("pixelsHigh")
      .ClassMethod<&imageRepWithData>("imageRepWithData:");
  ClassBuilder<GraphicsContextObject>(rt, "NSGraphicsContext", "NSObject")
      .Property<Word>({.name = "imageInterpolation"})
      .ClassMethod<&contextWithBitmap>("graphicsContextWithBitmapImageRep:")
      .ClassMethod<&saveGraphicsState>("saveGraphicsState")
      .ClassMethod<&restoreGraphicsState>("restoreGraphicsState")
      .ClassMethod<&setCurrentContext>("setCurrentContext:")
      .ClassMethod<&currentContext>("currentContext");
  ClassBuilder<darwin::Object>::Reopen(rt, "NSImage")
      .Method<&drawImageInRect>("drawInRect:fromRect:operation:fraction:");
}

}  // namespace standin::appkit
