/*
 * Gives the raster tests small scenes to draw and a way to compare the result with stored PNG
 * images. A test makes a scene, adds fills or text to it, and draws it in one stateless pass. It
 * then reads single pixels or passes the image to MatchGolden, which reports a match as an empty
 * string and leaves pictures of a mismatch in the build directory. The glyph atlases are painted
 * by code here, so text needs no font.
 */
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster::testing {
namespace {

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::string(v) : fallback;
}

std::string goldenDir() {
  return envOr("KUVO_SOURCE_DIR", ".") + "/orvo/internal/raster/testdata";
}

std::string outputDir() {
  std::string dir = envOr("KUVO_BUILD_DIR", ".") + "/raster_golden";
  std::filesystem::create_directories(dir);
  return dir;
}

// A letter-like 8 x 12 coverage mask: a few strokes picked by n, with
// anti-aliased (partial) texels at their ends.
void letter(int n, std::vector<uint8_t>* out) {
  // Clears the strokes of the previous letter, since the caller reuses one vector.
  out->assign(GlyphAtlases::kGlyphW * GlyphAtlases::kGlyphH, 0);
  auto put = [&](int x, int y, uint8_t v) {
    if (x < 0 || y < 0 || x >= GlyphAtlases::kGlyphW || y >= GlyphAtlases::kGlyphH) return;
    uint8_t& t = (*out)[static_cast<size_t>(y * GlyphAtlases::kGlyphW + x)];
    t = std::max(t, v);
  };
  // For n = 0 the left stem spans rows 1 to 10, the right one rows 5 to 10, and both bars are
  // drawn. For n = 1 the left stem starts at row 4 and only the bottom bar joins it.
  int top = (n % 3 == 0) ? 1 : 4;  // ascenders on every third letter
  for (int y = top; y < 11; y++) put(1, y, 255);
  if (n % 2 == 0) {
    for (int y = 5; y < 11; y++) put(6, y, 255);
  }
  if (n % 4 != 1) {
    for (int x = 2; x < 6; x++) put(x, 4, 220);
  }
  if (n % 5 != 2) {
    for (int x = 2; x < 6; x++) put(x, 10, 255);
  }
  put(6, 4, 128);
  put(1, top - 1, 90);
  put(7, 10, 40);
}

}  // namespace

scene::Scene NewScene(int w, int h, scene::Color clear) {
  scene::Scene s;
  s.Reset(w, h, clear);
  return s;
}

// The op is already in the scene when it is returned. Set further fields through the reference
// before adding another op, which may move the list's storage.
scene::Op& AddFill(scene::Scene& s, scene::Rect r, scene::Color c, scene::Radii radii) {
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kFill;
  op.Rect = r;
  op.Color = c;
  op.Radii = radii;
  return op;
}

// Returns the bytes in buffer order: blue, green, red, alpha. There is no bounds check, so x and y
// must lie inside the image.
Pixel At(const Image& img, int x, int y) {
  const uint8_t* p = img.Pix().data() + static_cast<size_t>(y) * static_cast<size_t>(img.Stride()) +
                     static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Image Draw(const scene::Scene& s) {
  Image img = NewImage(static_cast<int>(s.Width), static_cast<int>(s.Height));
  Render(&img, s);
  return img;
}

// Expects w * h * 4 bytes in rows without padding.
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
  // Set after the header is read, so that libpng converts whatever the file holds to 8-bit RGBA.
  // PNG_IMAGE_SIZE depends on this format, so it must come before the buffer is sized.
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

// The comparison is exact, with no tolerance: a single byte off by one fails.
std::string MatchGolden(const std::string& name, const Image& img) {
  std::vector<uint8_t> actual = img.RGBA();
  std::string golden = goldenDir() + "/" + name + ".png";
  // In update mode the actual image replaces the golden and counts as a match; nothing is
  // compared.
  if (envOr("KUVO_UPDATE_GOLDENS", "") == "1") {
    if (!WritePNG(golden, img.W(), img.H(), actual)) return "cannot write " + golden;
    return "";
  }
  int w = 0;
  int h = 0;
  std::vector<uint8_t> want;
  bool read = ReadPNG(golden, &w, &h, &want);
  if (read && w == img.W() && h == img.H() && want == actual) return "";
  std::string out = outputDir() + "/" + name;
  WritePNG(out + ".actual.png", img.W(), img.H(), actual);
  if (!read) return "no golden " + golden + "; actual written to " + out + ".actual.png";
  // Sizes must agree before the diff, because its loop uses one index for both buffers.
  if (w != img.W() || h != img.H()) {
    return "golden " + golden + " is " + std::to_string(w) + "x" + std::to_string(h) +
           "; actual written to " + out + ".actual.png";
  }
  // The difference: red where bytes differ, scaled by the largest channel
  // difference, over a faint grey copy of the golden.
  std::vector<uint8_t> diff(actual.size());
  int differing = 0;
  int worst = 0;
  for (size_t i = 0; i < actual.size(); i += 4) {
    int d = 0;
    // Alpha takes part too, so a pixel that differs only in alpha is marked.
    for (size_t c = 0; c < 4; c++) d = std::max(d, std::abs(actual[i + c] - want[i + c]));
    uint8_t grey = static_cast<uint8_t>(want[i + 1] / 4);
    if (d > 0) {
      differing++;
      worst = std::max(worst, d);
      // A difference of 1 gives red 68, above the brightest background grey of 63; from 48 on it
      // is capped at 255.
      diff[i] = static_cast<uint8_t>(std::min(255, 64 + d * 4));
      diff[i + 1] = diff[i + 2] = 0;
    } else {
      diff[i] = diff[i + 1] = diff[i + 2] = grey;
    }
    // Opaque, so that the diff stays visible where the golden is transparent.
    diff[i + 3] = 255;
  }
  WritePNG(out + ".diff.png", img.W(), img.H(), diff);
  return std::to_string(differing) + " pixels differ (by up to " + std::to_string(worst) +
         ") from " + golden + "; see " + out + ".actual.png and " + out + ".diff.png";
}

GlyphAtlases NewGlyphAtlases() {
  GlyphAtlases a;
  a.mask = scene::NewAtlas(1, 256);
  a.color = scene::NewAtlas(4, 64);
  std::vector<uint8_t> texels;
  for (int n = 0; n < 26; n++) {
    scene::Atlas::Slot slot = a.mask->Alloc(GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH);
    letter(n, &texels);
    a.mask->Put(slot.X, slot.Y, GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH, texels,
                GlyphAtlases::kGlyphW);
    // Pushed in alphabet order, because AddText looks a letter up by its distance from 'a'.
    a.maskAt.push_back({slot.X, slot.Y});
  }
  // A colour glyph: a round face with a gradient, premultiplied.
  std::vector<uint8_t> emoji(12 * 12 * 4, 0);
  for (int y = 0; y < 12; y++) {
    for (int x = 0; x < 12; x++) {
      float dx = static_cast<float>(x) + 0.5f - 6;
      float dy = static_cast<float>(y) + 0.5f - 6;
      // Measured from the texel's centre to the middle of the 12 x 12 square: full cover up to a
      // distance of 4.5, none from 5.5 on, and a linear edge between.
      float cover = std::clamp(5.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &emoji[static_cast<size_t>((y * 12 + x) * 4)];
      p[0] = static_cast<uint8_t>(cover * 250);
      // Green reaches at most 230 in the last row, so no colour exceeds alpha, as premultiplied
      // texels require.
      p[1] = static_cast<uint8_t>(cover * (120 + 10 * y));
      p[2] = static_cast<uint8_t>(cover * 30);
      p[3] = static_cast<uint8_t>(cover * 255);
    }
  }
  scene::Atlas::Slot e = a.color->Alloc(12, 12);
  a.color->Put(e.X, e.Y, 12, 12, emoji, 48);
  a.emojiAt = {e.X, e.Y};
  // A subpixel glyph: a letter whose three channels are shifted by a third.
  letter(0, &texels);
  std::vector<uint8_t> sub(GlyphAtlases::kGlyphW * GlyphAtlases::kGlyphH * 4, 0);
  for (int y = 0; y < GlyphAtlases::kGlyphH; y++) {
    for (int x = 0; x < GlyphAtlases::kGlyphW; x++) {
      auto tex = [&](int tx) -> int {
        // Neighbours beyond the row's ends count as empty, so a glyph does not pick up texels from
        // the next row.
        return tx < 0 || tx >= GlyphAtlases::kGlyphW ? 0 : texels[static_cast<size_t>(y * GlyphAtlases::kGlyphW + tx)];
      };
      uint8_t* p = &sub[static_cast<size_t>((y * GlyphAtlases::kGlyphW + x) * 4)];
      // The outer channels take a third of their value from the left or right neighbour. Right of
      // a 255 stem, an empty texel gets (2 * 0 + 255) / 3 = 85 in the first channel and 0 in the
      // other two.
      p[0] = static_cast<uint8_t>((2 * tex(x) + tex(x - 1)) / 3);
      p[1] = static_cast<uint8_t>(tex(x));
      p[2] = static_cast<uint8_t>((2 * tex(x) + tex(x + 1)) / 3);
      // The largest coverage, so alpha is above 0 wherever any channel is.
      p[3] = static_cast<uint8_t>(std::max({p[0], p[1], p[2]}));
    }
  }
  scene::Atlas::Slot sp = a.color->Alloc(GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH);
  a.color->Put(sp.X, sp.Y, GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH, sub,
               GlyphAtlases::kGlyphW * 4);
  a.subpixelAt = {sp.X, sp.Y};
  return a;
}

scene::Op& AddText(scene::Scene& s, const GlyphAtlases& a, float x, float y,
                   const std::string& text, scene::Color c) {
  // The scene holds one atlas of each sort, and glyphs store only positions in it. All text of a
  // scene must therefore come from the same GlyphAtlases.
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  int32_t start = static_cast<int32_t>(s.Glyphs.size());
  float pen = x;
  for (char ch : text) {
    if (ch >= 'a' && ch <= 'z') {
      scene::Glyph& g = s.Glyphs.emplace_back();
      g.X = pen;
      g.Y = y;
      g.W = GlyphAtlases::kGlyphW;
      g.H = GlyphAtlases::kGlyphH;
      const scene::IPoint& at = a.maskAt[static_cast<size_t>(ch - 'a')];
      g.U = static_cast<uint16_t>(at.X);
      g.V = static_cast<uint16_t>(at.Y);
      g.UW = GlyphAtlases::kGlyphW;
      g.VH = GlyphAtlases::kGlyphH;
      g.Color = c;
    }
    // Characters other than a to z add no glyph but still advance the pen, so a space leaves a
    // gap. The step is one less than the glyph width, so neighbouring cells overlap by a pixel:
    // "ab" at x = 10 puts glyphs at 10 and 17.
    pen += 7;
  }
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kGlyphs;
  // The range is half open and covers just the glyphs added by this call; text without letters
  // gives an empty one.
  op.Start = start;
  op.End = static_cast<int32_t>(s.Glyphs.size());
  return op;
}

}  // namespace orvo::raster::testing
