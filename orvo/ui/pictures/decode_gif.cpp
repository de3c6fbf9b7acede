// GIF through giflib: the first frame, placed on the logical screen. The
// frame is read record by record rather than with DGifSlurp, which would
// allocate every frame's raster at its declared size before anyone could
// check it; here the screen and the frame are both checked first.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "orvo/ui/pictures/decode.h"

namespace orvo::ui::detail {
namespace {

struct gifInput {
  std::string_view bytes;
  size_t at = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int want) {
  auto* in = static_cast<gifInput*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(want, 0)), in->bytes.size() - in->at);
  std::memcpy(out, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

struct gifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using gifFile = std::unique_ptr<GifFileType, gifCloser>;

base::Error gifError(int code) {
  const char* text = GifErrorString(code);
  return base::Errorf("ui: corrupt GIF picture: {}", text != nullptr ? text : "unknown error");
}

// The transparent index of a graphic control extension, or -1; the record
// after the extension's blocks is left for the caller.
base::Result<int> readExtension(GifFileType* gif, int transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return base::Fail(gifError(gif->Error));
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock gcb{};
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return base::Fail(gifError(gif->Error));
  }
  return transparent;
}

// The frame's rows in file order: interlaced frames store rows 0, 8, 16...,
// then 4, 12..., then 2, 6..., then 1, 3....
std::vector<int> rowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

base::Result<scene::Picture> readFrame(GifFileType* gif, int transparent) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return base::Fail(gifError(gif->Error));
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0)
    return base::Fail(base::Errorf("ui: the GIF frame is {}x{} pixels", desc.Width, desc.Height));
  // A screen of no size takes the first frame's own size, the frame at its
  // origin: its offset alone must not make the picture larger.
  bool screen = gif->SWidth > 0 && gif->SHeight > 0;
  uint64_t w = static_cast<uint64_t>(screen ? gif->SWidth : desc.Width);
  uint64_t h = static_cast<uint64_t>(screen ? gif->SHeight : desc.Height);
  int64_t left = screen ? desc.Left : 0, top = screen ? desc.Top : 0;
  if (base::Result<void> ok = checkPictureSize("GIF", w, h); !ok) return base::Fail(ok.error());
  if (base::Result<void> ok = checkPictureSize("GIF", static_cast<uint64_t>(desc.Width),
                                               static_cast<uint64_t>(desc.Height));
      !ok) {
    return base::Fail(ok.error());
  }
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr)
    return base::Fail(base::Error::New("ui: corrupt GIF picture: no colour table"));

  scene::Picture picture{.W = static_cast<int>(w),
                         .H = static_cast<int>(h),
                         .Stride = static_cast<int>(4 * w),
                         .Model = scene::PixelModel::kNRGBA};
  picture.Pix.assign(4 * w * h, 0);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  for (int fy : rowOrder(desc.Height, desc.Interlace)) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
      return base::Fail(gifError(gif->Error));
    int64_t y = top + fy;
    if (y < 0 || y >= picture.H) continue;
    for (int fx = 0; fx < desc.Width; ++fx) {
      int64_t x = left + fx;
      int index = line[static_cast<size_t>(fx)];
      // Indices past the table show nothing, like the transparent one.
      if (x < 0 || x >= picture.W || index == transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      uint8_t* px = picture.Pix.data() + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
      px[0] = c.Red;
      px[1] = c.Green;
      px[2] = c.Blue;
      px[3] = 255;
    }
  }
  return picture;
}

}  // namespace

base::Result<scene::Picture> decodeGIF(std::string_view bytes) {
  gifInput in{bytes};
  int code = 0;
  gifFile gif(DGifOpen(&in, gifRead, &code));
  if (gif == nullptr) return base::Fail(gifError(code));
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return base::Fail(gifError(gif->Error));
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        return readFrame(gif.get(), transparent);
      case EXTENSION_RECORD_TYPE: {
        base::Result<int> t = readExtension(gif.get(), transparent);
        if (!t) return base::Fail(t.error());
        transparent = *t;
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return base::Fail(base::Error::New("ui: corrupt GIF picture: no frame"));
      case UNDEFINED_RECORD_TYPE:
      case SCREEN_DESC_RECORD_TYPE:
        return base::Fail(base::Error::New("ui: corrupt GIF picture: unknown record"));
    }
  }
}

}  // namespace orvo::ui::detail
