// The little of a GPU the shader program (shader_program_test_support.cpp)
// needs around it: vertex corners, pixel centres inside the quad, textures,
// function constants and blending, and the passes and frames built on them.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "orvo/internal/gpu/shader_model.h"
#include "orvo/internal/gpu/shader_program_test_support.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::gpu::model {
namespace {

// The rasteriser speaks the program's types.
using namespace shader;

// The rasteriser's part: whether the pixel centre s lies in the instance's
// quad (the strip's two triangles, each edge pixel in one of them), and the
// fragment's inputs there. The interpolated local point of a projective quad
// is the local point that maps to s, so it is computed directly.
float cross2(float2 a, float2 b) { return a.x * b.y - a.y * b.x; }

// The sign of the area makes the test work for either winding, and a triangle without area holds
// no point. A point exactly on an edge counts for one direction of that edge. In the quad (0, 0),
// (1, 0), (0, 1), (1, 1) the two triangles walk the diagonal in opposite directions, so (0.5, 0.5)
// falls in the first and not the second, and no pixel there is blended twice.
bool inTriangle(float2 a, float2 b, float2 c, float2 p) {
  float area = cross2(b - a, c - a);
  if (area == 0) return false;
  float sg = area > 0 ? 1.0f : -1.0f;
  auto edge = [&](float2 u, float2 v) {
    float e = cross2(v - u, p - u) * sg;
    if (e != 0) return e > 0;
    float2 d = (v - u) * sg;
    return d.y > 0 || (d.y == 0 && d.x < 0);
  };
  return edge(a, b) && edge(b, c) && edge(c, a);
}

// The values a fragment gets by interpolation: the local point, the homogeneous frame point
// (divide by its z to get the pixel centre back) and the texture coordinate.
struct Inputs {
  float2 p;
  float3 world;
  float2 tex;
};

Inputs inputsAt(const Program& pr, const Inst& i, bool transformed, float2 s) {
  Inputs in;
  in.p = transformed ? pr.localOf(i, s) : s;
  // This is the projective divisor at the local point. Scaling s by it gives the world value
  // before division, so that world.xy / world.z is s again.
  float w = transformed ? i.transform2.x * in.p.x + i.transform2.y * in.p.y + 1 : 1.0f;
  in.world = {s.x * w, s.y * w, w};
  // The local point's place in the rect is carried over to the uv box: with x = 10, a width of 20
  // and uv from 0 to 1, a local x of 15 gives 0.25.
  in.tex = i.uv.xy() + (in.p - i.rect.xy()) / i.rect.zw() * (i.uv.zw() - i.uv.xy());
  return in;
}

// Coverage is tested in local space, against the p of the four vertices. An instance counts as
// transformed only if the pipeline has that path as well; otherwise s itself is taken as the local
// point. On false, out is left untouched.
bool fragmentAt(const Program& pr, const Inst& i, const VSOut (&v)[4], float2 s, VSOut& out) {
  bool transformed = pr.kTransformed() && i.transform0.w > 0.5f;
  Inputs at = inputsAt(pr, i, transformed, s);
  if (at.world.z <= 0) return false;
  if (!inTriangle(v[0].p, v[1].p, v[2].p, at.p) && !inTriangle(v[2].p, v[1].p, v[3].p, at.p)) {
    return false;
  }
  // Derivatives are the differences to the next pixel centre on the right and below. Those
  // neighbours need not lie in the quad, so fragments at its edge get derivatives too.
  Inputs right = inputsAt(pr, i, transformed, s + float2{1, 0});
  Inputs below = inputsAt(pr, i, transformed, s + float2{0, 1});
  out.position = {s.x, s.y, 0, 1};
  out.p = at.p;
  out.world = at.world;
  out.tex = at.tex;
  out.dpdx = right.p - at.p;
  out.dpdy = below.p - at.p;
  out.dtexdx = right.tex - at.tex;
  out.dtexdy = below.tex - at.tex;
  return true;
}

uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(clamp(v, 0.0f, 1.0f) * 255)); }

// kNormal adds the source over the dimmed target, kHole only dims the target by the source alpha,
// and kOpaque replaces the target without reading its alpha.
enum class BlendMode { kNormal, kHole, kOpaque };

// The integer frame rectangle the instance's quad can reach.
Scissor quadBounds(const VSOut (&v)[4]) {
  float x0 = 1e30f;
  float y0 = 1e30f;
  float x1 = -1e30f;
  float y1 = -1e30f;
  for (const VSOut& o : v) {
    // A corner with a divisor of zero or less has no usable frame position, so the bounds become
    // practically unlimited and the caller's intersection with the frame cuts them down.
    if (o.world.z <= 0) return {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    float x = o.world.x / o.world.z;
    float y = o.world.y / o.world.z;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // One pixel of margin is added on each side; fragmentAt makes the exact decision. The conversion
  // saturates because casting a float beyond the int range is undefined in C++.
  return {scene::SaturatingInt(std::floor(x0)) - 1, scene::SaturatingInt(std::floor(y0)) - 1,
          scene::SaturatingInt(std::ceil(x1)) + 1, scene::SaturatingInt(std::ceil(y1)) + 1};
}

void drawInstance(const Program& pr, const Inst& i, const Scissor& scissor, BlendMode mode,
                  Frame& f) {
  VSOut v[4];
  for (unsigned vid = 0; vid < 4; vid++) v[vid] = pr.vs(vid, i);
  // Intersecting with the frame is what keeps the byte index below within rgba, whatever the
  // scissor and the quad bounds say.
  Scissor area = scissor.Intersect(quadBounds(v)).Intersect({0, 0, f.w, f.h});
  for (int y = area.Top; y < area.Bottom; y++) {
    for (int x = area.Left; x < area.Right; x++) {
      VSOut in;
      float2 s{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      if (!fragmentAt(pr, i, v, s, in)) continue;
      PSOut o = pr.ps(in, i);
      uint8_t* d =
          &f.rgba[(static_cast<size_t>(y) * static_cast<size_t>(f.w) + static_cast<size_t>(x)) * 4];
      const float src[4] = {o.color.x, o.color.y, o.color.z, o.color.w};
      const float a2[4] = {o.alpha.x, o.alpha.y, o.alpha.z, o.alpha.w};
      for (int c = 0; c < 4; c++) {
        // The target is read back from its bytes, so rounding builds up from instance to instance
        // as on an 8-bit target. Each channel has its own alpha, as subpixel text needs. Black at
        // alpha 0.5 over 255 gives 127.5, stored as 128.
        float dst = static_cast<float>(d[c]) / 255;
        switch (mode) {
          case BlendMode::kNormal:
            d[c] = byteOf(src[c] + dst * (1 - a2[c]));
            break;
          case BlendMode::kHole:
            d[c] = byteOf(dst * (1 - a2[c]));
            break;
          case BlendMode::kOpaque:
            d[c] = byteOf(src[c]);
            break;
        }
      }
    }
  }
}

}  // namespace

std::array<float, 4> Texture::read(int x, int y) const {
  size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
  return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
}

// Subtracting 0.5 puts whole numbers at texel centres: with w = 2, u = 0.5 gives x = 0.5, an even
// mix of both texels. Flooring also holds for negative values: u = 0.125 gives x = -0.25, whose
// neighbours -1 and 0 both clamp to texel 0.
std::array<float, 4> Texture::sample(float u, float v) const {
  float x = u * static_cast<float>(w) - 0.5f;
  float y = v * static_cast<float>(h) - 0.5f;
  float fx = std::floor(x);
  float fy = std::floor(y);
  float ax = x - fx;
  float ay = y - fy;
  auto at = [&](float tx, float ty) {
    int cx = std::clamp(static_cast<int>(tx), 0, w - 1);
    int cy = std::clamp(static_cast<int>(ty), 0, h - 1);
    return read(cx, cy);
  };
  std::array<float, 4> a = at(fx, fy);
  std::array<float, 4> b = at(fx + 1, fy);
  std::array<float, 4> c = at(fx, fy + 1);
  std::array<float, 4> d = at(fx + 1, fy + 1);
  std::array<float, 4> out{};
  for (size_t k = 0; k < 4; k++) {
    out[k] = mix(mix(a[k], b[k], ax), mix(c[k], d[k], ax), ay);
  }
  return out;
}

Texture TextureOf(const uint8_t* pixels, int w, int h, int bpp) {
  Texture t;
  t.w = w;
  t.h = h;
  t.texels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (size_t k = 0; k < static_cast<size_t>(w) * static_cast<size_t>(h); k++) {
    // One-byte texels set red and alpha, while green and blue keep the zeros from resize. A bpp
    // other than 1 is read as four bytes a texel.
    if (bpp == 1) {
      t.texels[k * 4] = static_cast<float>(pixels[k]) / 255;
      t.texels[k * 4 + 3] = 1;
      continue;
    }
    for (size_t c = 0; c < 4; c++)
      t.texels[k * 4 + c] = static_cast<float>(pixels[k * 4 + c]) / 255;
  }
  return t;
}

Constants Constants::Of(uint32_t classes, bool continuous) {
  // The general class returns the defaults, all true, so the continuous argument has no effect
  // there. In the other case transformed stays false, so a transformed instance needs a batch of
  // the general class.
  if ((classes & ClassBit(Class::kGeneral)) != 0) return {};
  Constants k{false, continuous, false, false, false, false, false, false};
  k.plain = (classes & ClassBit(Class::kPlain)) != 0;
  k.fill = (classes & ClassBit(Class::kFill)) != 0;
  k.shadow = (classes & ClassBit(Class::kShadow)) != 0;
  k.glyph = (classes & ClassBit(Class::kGlyph)) != 0;
  k.subpixel = (classes & ClassBit(Class::kSubpixel)) != 0;
  k.image = (classes & ClassBit(Class::kImage)) != 0;
  return k;
}

Texture Down(const Texture& src, const Pass& pass, int w, int h) {
  Texture out;
  out.w = w;
  out.h = h;
  out.texels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  for (int ty = 0; ty < h; ty++) {
    for (int tx = 0; tx < w; tx++) {
      int ox = pass.Origin[0] + tx * pass.Down;
      int oy = pass.Origin[1] + ty * pass.Down;
      std::array<float, 4> sum{};
      for (int y = 0; y < pass.Down; y++) {
        for (int x = 0; x < pass.Down; x++) {
          int qx = ox + x;
          int qy = oy + y;
          // Bit 0 of Mode drops samples past the inclusive Limit. Without it they repeat the last
          // column or row. Shift then turns pass coordinates into texels of src, and must come
          // after the clamp because Limit is in pass coordinates.
          if ((pass.Mode & 1) != 0 && (qx > pass.Limit[0] || qy > pass.Limit[1])) continue;
          qx = std::min(qx, pass.Limit[0]) - pass.Shift[0];
          qy = std::min(qy, pass.Limit[1]) - pass.Shift[1];
          std::array<float, 4> t = src.read(qx, qy);
          for (size_t c = 0; c < 4; c++) sum[c] += t[c];
        }
      }
      // The divisor is the full block even when samples were dropped, so they count as
      // transparent: one opaque sample of four gives 0.25.
      auto n = static_cast<float>(pass.Down * pass.Down);
      size_t at = (static_cast<size_t>(ty) * static_cast<size_t>(w) + static_cast<size_t>(tx)) * 4;
      for (size_t c = 0; c < 4; c++) out.texels[at + c] = sum[c] / n;
    }
  }
  return out;
}

// One pass blurs along Dir, so a full blur takes two calls. Weights follow a Gaussian of Sigma, or
// are all 1 when Sigma is not positive.
Texture Blur(const Texture& src, const Pass& pass, int w, int h) {
  Texture out;
  out.w = w;
  out.h = h;
  out.texels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
  for (int ty = 0; ty < h; ty++) {
    for (int tx = 0; tx < w; tx++) {
      std::array<float, 4> sum{};
      float weights = 0;
      for (int o = -pass.Radius; o <= pass.Radius; o++) {
        float wgt = pass.Sigma > 0
                        ? std::exp(-static_cast<float>(o * o) / (2 * pass.Sigma * pass.Sigma))
                        : 1.0f;
        // The weight is added before the edge test, so a dropped sample still counts in the
        // divisor and the picture fades at its border. With radius 1 and equal weights, the first
        // texel of an opaque row gets 2 / 3 when clearing and 1 when clamping.
        weights += wgt;
        int qx = tx + pass.Dir[0] * o;
        int qy = ty + pass.Dir[1] * o;
        if (qx < 0 || qy < 0 || qx > pass.Limit[0] || qy > pass.Limit[1]) {
          if ((pass.Mode & 1) != 0) continue;
          qx = std::clamp(qx, 0, pass.Limit[0]);
          qy = std::clamp(qy, 0, pass.Limit[1]);
        }
        std::array<float, 4> t = src.read(qx, qy);
        for (size_t c = 0; c < 4; c++) sum[c] += t[c] * wgt;
      }
      size_t at = (static_cast<size_t>(ty) * static_cast<size_t>(w) + static_cast<size_t>(tx)) * 4;
      for (size_t c = 0; c < 4; c++) out.texels[at + c] = sum[c] / weights;
    }
  }
  return out;
}

// There is no scissor, blending or rounding to bytes here. An uncovered pixel returns zeros with
// covered false, which tells it apart from a fragment that was shaded to nothing.
Fragment Shade(const Instance& inst, const Constants& k, const Bindings& b, int x, int y) {
  Program pr{k, &b};
  Inst i = instOf(inst);
  VSOut v[4];
  for (unsigned vid = 0; vid < 4; vid++) v[vid] = pr.vs(vid, i);
  VSOut in;
  Fragment f;
  if (!fragmentAt(pr, i, v, {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, in)) {
    return f;
  }
  PSOut o = pr.ps(in, i);
  f.color = arr(o.color);
  f.alpha = arr(o.alpha);
  f.covered = true;
  return f;
}

Frame Draw(Builder& builder, const scene::Scene& scene) {
  // References to map entries survive later insertions, so the pointers that the bindings take
  // into it stay valid while textures are added.
  std::map<uint64_t, Texture> textures;
  std::map<std::pair<uint64_t, uint64_t>, uint64_t> handles;  // (image id, version) -> handle
  auto imageTexture = [&](scene::Image& img) -> uint64_t {
    auto key = std::make_pair(img.ID(), img.Version());
    auto found = handles.find(key);
    if (found != handles.end()) return found->second;
    const std::vector<uint8_t>& pix = img.Pixels();
    // A buffer too short for its size would be read past its end, so the image gets handle 0,
    // meaning no texture.
    if (pix.size() < static_cast<size_t>(img.W) * static_cast<size_t>(img.H) * 4) return 0;
    // Nothing is erased from the map, so its size plus one is a fresh handle and 0 stays free.
    uint64_t handle = textures.size() + 1;
    textures[handle] = TextureOf(pix.data(), img.W, img.H, 4);
    handles[key] = handle;
    return handle;
  };
  builder.BlurredImage = [&](scene::Image& img, const scene::Backdrop& bd) -> uint64_t {
    uint64_t source = imageTexture(img);
    if (source == 0) return 0;
    scene::IPoint size = bd.Size();
    Pass down;
    down.Origin = {bd.Area.Min.X, bd.Area.Min.Y};
    // Limit is inclusive while the area's Max is exclusive, hence the minus one.
    down.Limit = {bd.Area.Max.X - 1, bd.Area.Max.Y - 1};
    down.Down = bd.Down;
    down.Mode = kPassClear;
    Texture t = Down(textures[source], down, size.X, size.Y);
    // A Gaussian separates into rows and columns, so the second pass must read the first one's
    // result. At radius 0 the reduced picture is used as it is.
    if (bd.Radius > 0) {
      t = Blur(t, ImageBlurPass(bd.Area, bd.Down, bd.Radius, bd.Sigma, 1, 0), size.X, size.Y);
      t = Blur(t, ImageBlurPass(bd.Area, bd.Down, bd.Radius, bd.Sigma, 0, 1), size.X, size.Y);
    }
    uint64_t handle = textures.size() + 1;
    textures[handle] = std::move(t);
    return handle;
  };
  const scene::Scene& built = builder.Build(scene, imageTexture);
  // The callback captures this call's local maps by reference, and the builder outlives them, so
  // it must not keep the callback.
  builder.BlurredImage = nullptr;

  Texture mask;
  Texture color;
  if (built.MaskAtlas != nullptr) {
    mask = TextureOf(built.MaskAtlas->Pix.data(), built.MaskAtlas->W, built.MaskAtlas->H, 1);
  }
  if (built.ColorAtlas != nullptr) {
    color = TextureOf(built.ColorAtlas->Pix.data(), built.ColorAtlas->W, built.ColorAtlas->H, 4);
  }
  Texture stops;
  auto [sw, sh] = builder.StopsSize();
  if (sw > 0) {
    stops.w = sw;
    stops.h = sh;
    // The texture is zeroed at full size first because the stops may fill only part of it; they
    // must not exceed it.
    stops.texels.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4, 0);
    std::copy(builder.Stops.begin(), builder.Stops.end(), stops.texels.begin());
  }

  Frame f;
  f.w = static_cast<int>(scene.Width);
  f.h = static_cast<int>(scene.Height);
  f.rgba.resize(static_cast<size_t>(f.w) * static_cast<size_t>(f.h) * 4);
  // The clear colour has straight alpha and the frame is premultiplied: white at alpha 128 is
  // stored as 128 in all four channels.
  float a = static_cast<float>(scene.Clear.A) / 255;
  const uint8_t clear[4] = {byteOf(static_cast<float>(scene.Clear.R) / 255 * a),
                            byteOf(static_cast<float>(scene.Clear.G) / 255 * a),
                            byteOf(static_cast<float>(scene.Clear.B) / 255 * a), scene.Clear.A};
  for (size_t k = 0; k < f.rgba.size(); k += 4) std::copy(clear, clear + 4, &f.rgba[k]);

  Bindings b;
  b.maskAtlas = &mask;
  b.colorAtlas = &color;
  b.stops = &stops;
  b.width = static_cast<float>(f.w);
  b.height = static_cast<float>(f.h);
  b.wide = builder.Wide;
  // Batches and their instances run in order, since each blends over what is already in the frame.
  // Effect batches draw nothing in the model.
  for (const Batch& batch : builder.Batches) {
    if (batch.Count == 0 || batch.Effect != nullptr) continue;
    // The bindings are shared by all batches, so both pointers are set anew each time; otherwise a
    // batch without an image or clip mask would see the previous one's.
    b.image = batch.Image != 0 ? &textures[batch.Image] : nullptr;
    b.clipMask = batch.ClipMask != 0 ? &textures[batch.ClipMask] : nullptr;
    Program pr{Constants::Of(batch.Classes(), batch.Continuous), &b};
    // Hole is tested first, so a batch with both flags set cuts a hole.
    BlendMode mode = batch.Hole     ? BlendMode::kHole
                     : batch.Opaque ? BlendMode::kOpaque
                                    : BlendMode::kNormal;
    for (int k = batch.Start; k < batch.Start + batch.Count; k++) {
      drawInstance(pr, instOf(builder.Instances[static_cast<size_t>(k)]), batch.Scissor, mode, f);
    }
  }
  return f;
}

}  // namespace orvo::gpu::model
