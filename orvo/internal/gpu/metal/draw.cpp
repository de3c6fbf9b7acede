// Drawing one frame: the atlases, images and canvases the scene uses are
// brought up to date on the GPU, the builder turns the scene into instances
// and batches, and the batches are encoded into one render pass over the
// target, either whole or only over the damaged rectangles. Effects that read
// the frame behind them end the pass, read and blur that backdrop with small
// passes of their own, and start it again.

#include <algorithm>
#include <cstring>

#include "orvo/internal/gpu/metal/state.h"
#include "orvo/internal/scene/atlas.h"

namespace orvo::gpu::metal::detail {
namespace {

constexpr Word kFormatR8 = 10;
constexpr Word kLoadDontCare = 0;
constexpr Word kLoadKeep = 1;
constexpr Word kLoadClear = 2;
constexpr Word kStoreStore = 1;
constexpr Word kTriangleStrip = 4;
// Metal takes inline bytes up to 4 KB; bindShader puts larger uniforms in a buffer.
constexpr size_t kMaxFragmentBytes = 4096;

// Metal's MTLRegion, MTLScissorRect and MTLClearColor, passed by value or
// through a pointer.
struct atlasRegion {
  Word x, y, z;
  Word width, height, depth;
};
struct scissorRect {
  Word x, y, width, height;
};
struct clearColor {
  double red, green, blue, alpha;
};

// Scales colour by alpha, since a clear writes its value without blending: red 255 at alpha 128
// becomes 0.502, 0, 0, 0.502.
clearColor premultiplied(scene::Color c) {
  const double a = c.A / 255.0;
  return {c.R / 255.0 * a, c.G / 255.0 * a, c.B / 255.0 * a, a};
}

// The four floats every draw reads at index 1.
std::array<float, 4> frameConstants(const scene::Scene& sc, bool wide) {
  return {float(sc.Width), float(sc.Height), wide ? 1.f : 0.f, 0.f};
}

Id orEmpty(const State& s, Id tex) { return tex != 0 ? tex : s.empty; }

void setTexture(Id enc, Id tex, Word index) {
  send(enc, "setFragmentTexture:atIndex:", tex, index);
}

// Opens a pass on one target and stores its result. The clear colour counts only with kLoadClear.
// Metal allows one open encoder per command buffer, so the caller must end this one before
// starting another pass.
Id newPassEncoder(Id cb, Id target, Word load, clearColor clear) {
  Id desc = send(darwin::classNamed("MTLRenderPassDescriptor"), "renderPassDescriptor");
  Id attachment = send(send(desc, "colorAttachments"), "objectAtIndexedSubscript:", Word{0});
  send(attachment, "setTexture:", target);
  send(attachment, "setLoadAction:", load);
  send(attachment, "setStoreAction:", kStoreStore);
  darwin::sendTyped<void(clearColor)>(attachment, "setClearColor:", clear);
  return send(cb, "renderCommandEncoderWithDescriptor:", desc);
}

void drawStrip(Id enc, int first, int count) {
  send(enc, "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:", kTriangleStrip,
       Word{0}, Word{4}, Word(count), Word(first));
}

void drawQuad(Id enc) {
  send(enc, "drawPrimitives:vertexStart:vertexCount:instanceCount:", kTriangleStrip, Word{0},
       Word{4}, Word{1});
}

// The texel size of a texture; (0, 0) for none.
std::pair<int, int> sizeOf(Id tex) {
  if (tex == 0) return {0, 0};
  return {int(send(tex, "width")), int(send(tex, "height"))};
}

// Makes *t a render target of at least w x h, grown to the larger of old and
// new in each direction; false when refused.
bool fitScratch(State& s, texture& t, int w, int h, Word format) {
  if (t.tex != 0 && t.w >= w && t.h >= h) return true;
  // Keeps the larger side of both: a 100×40 texture asked for 60×80 becomes 100×80, so alternating
  // wide and tall images stop reallocating. Passes already encoded keep the old texture alive
  // through their command buffer.
  const int nw = std::max(t.w, w);
  const int nh = std::max(t.h, h);
  release(&t.tex);
  t.tex = newTexture(s, nw, nh, format, kUsageRenderTarget, nullptr, 0);
  t.w = t.tex != 0 ? nw : 0;
  t.h = t.tex != 0 ? nh : 0;
  return t.tex != 0;
}

// Per-encoder bindings, to skip repeating them.
struct bound {
  // The start values match no real binding, so the first batch sets everything. A pipe of 0
  // suffices because batches without a pipeline are skipped.
  Id pipe = 0;
  Id image = ~Id{0};
  Id clip = ~Id{0};
  Scissor scissor{-1, -1, -1, -1};
};

Scissor frameRect(const scene::Scene& sc) { return {0, 0, int32_t(sc.Width), int32_t(sc.Height)}; }

}  // namespace

// Draws one quad in an encoder of its own, so no other may be open on cb. The destination may be
// larger than width x height; the scissor confines the writes and the rest stays undefined, hence
// no load. Metal copies p while encoding, so the caller can change it for the next pass.
void pass(Id cb, Id pipeline, Id source, Id destination, int width, int height, const Pass& p) {
  Id enc = newPassEncoder(cb, destination, kLoadDontCare, {0, 0, 0, 0});
  send(enc, "setRenderPipelineState:", pipeline);
  setTexture(enc, source, 0);
  send(enc, "setFragmentBytes:length:atIndex:", &p, Word{sizeof p}, Word{0});
  setScissor(enc, 0, 0, width, height);
  drawQuad(enc);
  send(enc, "endEncoding");
}

// Takes edges and hands Metal an origin and size: 38, 28, 52, 42 becomes 14 x 14 at 38, 28.
// Metal's fields are unsigned, so edges must be in order and not negative.
void setScissor(Id enc, int x0, int y0, int x1, int y1) {
  const scissorRect r{Word(x0), Word(y0), Word(x1 - x0), Word(y1 - y0)};
  darwin::sendTyped<void(const scissorRect*, Word)>(enc, "setScissorRects:count:", &r, Word{1});
}

// Leaves the texture alone when the version matches, uploads the changed rectangles when only the
// version moved on, and otherwise builds a new texture from all pixels. A null atlas is no error
// and keeps what is there.
base::Error syncAtlas(State& s, texture& t, const scene::Atlas* atlas, Word format) {
  if (atlas == nullptr) return {};
  const size_t row = size_t(atlas->W) * size_t(atlas->BPP);
  if (t.tex != 0 && t.gen == atlas->Generation() && t.w == atlas->W && t.h == atlas->H) {
    if (t.ver == atlas->Version()) return {};
    std::vector<scene::IRect> rects;
    // When Changes returns true its list is not used and the whole atlas is uploaded.
    if (atlas->Changes(t.gen, t.ver, &rects)) {
      rects.assign(1, scene::IRect::FromXYWH(0, 0, atlas->W, atlas->H));
    }
    if (!rects.empty()) {
      // replaceRegion writes from the CPU at once, so frames still in flight that sample this
      // texture must finish first.
      for (int slot = 0; slot < kSlots; slot++) waitSlot(s, slot);
      for (const scene::IRect& r : rects) {
        const scene::IRect in = r.Intersect(scene::IRect::FromXYWH(0, 0, atlas->W, atlas->H));
        if (in.Empty()) continue;
        // The pointer starts at the rectangle's first pixel but the stride stays that of the whole
        // atlas. With 512 pixels of 4 bytes a row, (3, 2) is at 2 * 2048 + 12 = 4108.
        const uint8_t* from =
            atlas->Pix.data() + size_t(in.Min.Y) * row + size_t(in.Min.X) * size_t(atlas->BPP);
        darwin::sendTyped<void(atlasRegion, Word, const void*, Word)>(
            t.tex, "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
            atlasRegion{Word(in.Min.X), Word(in.Min.Y), 0, Word(in.Dx()), Word(in.Dy()), 1},
            Word{0}, from, Word(row));
      }
    }
    t.ver = atlas->Version();
    return {};
  }
  // No wait here: frames in flight keep the old texture through their command buffers and do not
  // see the new one.
  release(&t.tex);
  if (atlas->Pix.size() < row * size_t(atlas->H) || atlas->W <= 0 || atlas->H <= 0) {
    t = texture{};
    return base::Error::New("metal: cannot create an atlas texture");
  }
  t.tex = newTexture(s, atlas->W, atlas->H, format, kUsageShaderRead, atlas->Pix.data(), row);
  if (t.tex == 0) {
    t = texture{};
    return base::Error::New("metal: cannot create an atlas texture");
  }
  t.w = atlas->W;
  t.h = atlas->H;
  t.gen = atlas->Generation();
  t.ver = atlas->Version();
  return {};
}

base::Error fitBackdrop(State& s, drawState& d) {
  const auto [needW, needH] = d.b.BackdropSize();
  formatState& fs = *s.cur;
  const auto [curW, curH] = sizeOf(fs.backdrop[0]);
  if (needW <= curW && needH <= curH) return {};
  // A quarter more than needed, so 400 becomes 500 and a backdrop that grows slowly does not
  // reallocate each frame. Both textures get the same size, since the blur goes from one to the
  // other and back.
  const int w = std::max(curW, needW + needW / 4);
  const int h = std::max(curH, needH + needH / 4);
  for (Id& tex : fs.backdrop) {
    release(&tex);
    tex = newTexture(s, w, h, fs.format, kUsageRenderTarget, nullptr, 0);
    if (tex == 0) {
      // With one texture missing the first must go too, or its size would make the next call
      // return early.
      for (Id& other : fs.backdrop) release(&other);
      return base::Error::New("metal: cannot create a backdrop texture");
    }
  }
  return {};
}

// Averages the area behind an effect into the first backdrop texture and, with a radius, blurs
// rows into the second and columns back into the first. The result is thus in backdrop[0] either
// way. No encoder may be open, and fitBackdrop must have made both textures large enough.
void readBackdrop(State& s, Id cb, Id frame, const scene::Backdrop& bd) {
  const formatState& fs = *s.cur;
  const scene::IPoint size = bd.Size();
  Pass avg;
  avg.Origin = {bd.Area.Min.X, bd.Area.Min.Y};
  avg.Limit = {bd.Area.Max.X - 1, bd.Area.Max.Y - 1};
  avg.Down = bd.Down;
  pass(cb, fs.downPipe, frame, fs.backdrop[0], size.X, size.Y, avg);
  if (bd.Radius == 0) return;
  Pass blur;
  blur.Limit = {size.X - 1, size.Y - 1};
  blur.Radius = bd.Radius;
  blur.Sigma = bd.Sigma;
  blur.Dir = {1, 0};
  pass(cb, fs.blurPipe, fs.backdrop[0], fs.backdrop[1], size.X, size.Y, blur);
  blur.Dir = {0, 1};
  pass(cb, fs.blurPipe, fs.backdrop[1], fs.backdrop[0], size.X, size.Y, blur);
}

// Returns a texture owned by s.blurred, or 0 on failure. Entries are handed out in order of use
// within a frame and prepare starts again at the first, so a repeated frame reuses them. The
// passes go into cb, which must have no open encoder.
Id blurImage(State& s, Id cb, scene::Image& image, const scene::Backdrop& bd) {
  Id source = imageTexture(s, image);
  if (source == 0) return 0;
  const scene::IPoint size = bd.Size();
  if (size.X <= 0 || size.Y <= 0) return 0;
  formatState& fs = s.formats[formatIndex(kFormatBGRA8)];
  if (fs.downPipe == 0 && makePipelines(s, fs)) return 0;
  for (texture& t : s.scratch) {
    if (!fitScratch(s, t, size.X, size.Y, kFormatBGRA8)) return 0;
  }
  if (s.blurUsed == s.blurred.size()) s.blurred.emplace_back();
  texture& out = s.blurred[s.blurUsed];
  if (out.tex == 0 || out.w != size.X || out.h != size.Y) {
    release(&out.tex);
    out = texture{};
    out.tex = newTexture(s, size.X, size.Y, kFormatBGRA8, kUsageRenderTarget, nullptr, 0);
    if (out.tex == 0) return 0;
    out.w = size.X;
    out.h = size.Y;
  }
  // Counted only once the texture exists, so after a failure the entry goes to the next image.
  s.blurUsed++;
  Pass avg;
  avg.Origin = {bd.Area.Min.X, bd.Area.Min.Y};
  avg.Limit = {bd.Area.Max.X - 1, bd.Area.Max.Y - 1};
  avg.Down = bd.Down;
  avg.Mode = kPassClear;
  // Without a radius the average is already the result. Images share the scratch textures, as
  // passes in one command buffer run in order.
  pass(cb, fs.downPipe, source, bd.Radius > 0 ? s.scratch[0].tex : out.tex, size.X, size.Y, avg);
  if (bd.Radius > 0) {
    pass(cb, fs.blurPipe, s.scratch[0].tex, s.scratch[1].tex, size.X, size.Y,
         ImageBlurPass(bd.Area, bd.Down, bd.Radius, bd.Sigma, 1, 0));
    pass(cb, fs.blurPipe, s.scratch[1].tex, out.tex, size.X, size.Y,
         ImageBlurPass(bd.Area, bd.Down, bd.Radius, bd.Sigma, 0, 1));
  }
  return out.tex;
}

// Fills d.pipes in step with the batches. Zero marks one that drawBuilt must skip: empty, outside
// the frame or without a pipeline.
void pickPipelines(State& s, drawState& d, const Scissor& frame) {
  d.pipes.assign(d.b.Batches.size(), 0);
  for (size_t i = 0; i < d.b.Batches.size(); i++) {
    const Batch& batch = d.b.Batches[i];
    if (batch.Count == 0 || batch.Scissor.Intersect(frame).Empty()) continue;
    if (batch.Effect != nullptr) {
      d.pipes[i] = effectPipeline(s, *s.cur, *batch.Effect);
      continue;
    }
    const blendMode mode =
        batch.Hole ? blendMode::hole : (batch.Opaque ? blendMode::opaque : blendMode::normal);
    d.pipes[i] = pipeFor(s, *s.cur, batch.Classes(), batch.Continuous, mode);
  }
}

// Build calls back for blurred images and their passes are encoded into cb, so this must run
// before the frame's own pass opens. Stops, instances and the backdrop size are known only after
// Build, which fixes the order below.
base::Result<const scene::Scene*> build(State& s, Id cb, const scene::Scene& sc, drawState& d) {
  d.b.ClipSkip = true;
  d.b.SplitCorners();
  d.b.BlurredImage = [&s, cb](scene::Image& image, const scene::Backdrop& bd) -> uint64_t {
    return blurImage(s, cb, image, bd);
  };
  const scene::Scene& built =
      d.b.Build(sc, [&s](scene::Image& image) -> uint64_t { return imageTexture(s, image); });
  // The callback holds this frame's command buffer and must not outlive it.
  d.b.BlurredImage = nullptr;
  if (base::Error err = syncStops(s, d)) return base::Fail(err);
  if (base::Error err = fitInstances(s, d)) return base::Fail(err);
  if (base::Error err = fitBackdrop(s, d)) return base::Fail(err);
  pickPipelines(s, d, frameRect(built));
  return &built;
}

// Opens a pass with the bindings batches share, because a new encoder inherits none. Atlases go to
// slots 0 and 1, the image to 2, the backdrop to 3 and the stops to 9; slot 4 waits for the first
// batch's clip mask. The caller ends the encoder, except on failure, when it is ended here.
base::Result<Id> begin(State& s, Id cb, Id target, Word load, const scene::Scene& sc) {
  Id enc = newPassEncoder(cb, target, load, premultiplied(sc.Clear));
  if (!s.encChecked) {
    if (base::Error err =
            need(enc, "render encoder",
                 {"setRenderPipelineState:", "setVertexBytes:length:atIndex:",
                  "setVertexBuffer:offset:atIndex:", "setFragmentBuffer:offset:atIndex:",
                  "setFragmentBytes:length:atIndex:", "setFragmentTexture:atIndex:",
                  "setFragmentSamplerState:atIndex:", "setScissorRects:count:",
                  "drawPrimitives:vertexStart:vertexCount:instanceCount:",
                  "drawPrimitives:vertexStart:vertexCount:instanceCount:baseInstance:",
                  "endEncoding"})) {
      if (enc != 0) send(enc, "endEncoding");
      return base::Fail(err);
    }
    s.encChecked = true;
  }
  const formatState& fs = *s.cur;
  send(enc, "setRenderPipelineState:", fs.pipeline);
  const std::array<float, 4> consts = frameConstants(sc, fs.format == kFormatRGBA16Float);
  send(enc, "setVertexBytes:length:atIndex:", consts.data(), Word{sizeof consts}, Word{1});
  send(enc, "setFragmentBytes:length:atIndex:", consts.data(), Word{sizeof consts}, Word{1});
  send(enc, "setFragmentSamplerState:atIndex:", s.sampler, Word{0});
  setTexture(enc, orEmpty(s, s.maskAtlas.tex), 0);
  setTexture(enc, orEmpty(s, s.colorAtlas.tex), 1);
  setTexture(enc, s.empty, 2);
  setTexture(enc, s.empty, 3);
  setTexture(enc, orEmpty(s, s.stopsTex), 9);
  return enc;
}

void bindInstances(Id enc, Id buffer) {
  send(enc, "setVertexBuffer:offset:atIndex:", buffer, Word{0}, Word{0});
  send(enc, "setFragmentBuffer:offset:atIndex:", buffer, Word{0}, Word{0});
}

// Uniforms go to index 2 and textures to the slots from 5 on; slot 9 holds the stops, which leaves
// room for four. With a backdrop, the third texture is the blurred frame.
void bindShader(State& s, Id enc, const Batch& batch) {
  if (batch.Shader == nullptr || batch.Effect == nullptr) return;
  if (batch.Effect->Shader) {
    std::vector<uint8_t> bytes;
    batch.Effect->Shader->Pack(&bytes, batch.Uniforms);
    if (bytes.size() > kMaxFragmentBytes) {
      Id buf = send(s.device, "newBufferWithLength:options:", Word(bytes.size()), Word{0});
      if (buf != 0) {
        std::memcpy(reinterpret_cast<void*>(send(buf, "contents")), bytes.data(), bytes.size());
        send(enc, "setFragmentBuffer:offset:atIndex:", buf, Word{0}, Word{2});
        // The command buffer keeps the buffer alive until the GPU is done.
        release(&buf);
      }
    } else if (!bytes.empty()) {
      send(enc, "setFragmentBytes:length:atIndex:", bytes.data(), Word(bytes.size()), Word{2});
    }
  }
  for (size_t i = 0; i < batch.Textures.size(); i++) {
    Id tex = static_cast<Id>(batch.Textures[i]);
    if (i == 2 && batch.Backdrop > 0) tex = s.cur->backdrop[0];
    setTexture(enc, orEmpty(s, tex), Word(5 + i));
  }
}

// A load action clears a whole target, so a partial frame needs another way to clear. One texel
// gets the clear colour here, and clearArea spreads it over the damaged rectangles. It takes a
// pass of its own and so comes before the frame's.
base::Error clearTexel(State& s, Id cb, const scene::Scene& sc) {
  formatState& fs = *s.cur;
  if (fs.clear == 0) {
    fs.clear = newTexture(s, 1, 1, fs.format, kUsageRenderTarget, nullptr, 0);
    if (fs.clear == 0) return base::Error::New("metal: cannot create a texture");
  }
  Id enc = newPassEncoder(cb, fs.clear, kLoadClear, premultiplied(sc.Clear));
  send(enc, "endEncoding");
  return {};
}

// Leaves its own pipeline, scissor and fragment bytes at index 0 behind; only texture 0 is put
// back. drawBuilt rebinds the rest.
void clearArea(State& s, Id enc, const Scissor& r) {
  const formatState& fs = *s.cur;
  send(enc, "setRenderPipelineState:", fs.downPipe);
  setTexture(enc, fs.clear, 0);
  Pass one;
  one.Down = 1;
  send(enc, "setFragmentBytes:length:atIndex:", &one, Word{sizeof one}, Word{0});
  setScissor(enc, r.Left, r.Top, r.Right, r.Bottom);
  drawQuad(enc);
  setTexture(enc, orEmpty(s, s.maskAtlas.tex), 0);
}

// A null partial redraws the whole target after a clear; a list keeps the contents and redraws
// within its rectangles; an empty list draws nothing.
base::Error drawBuilt(State& s, Id cb, const scene::Scene& built, Id target, drawState& d,
                      const std::vector<Scissor>* partial) {
  if (partial != nullptr && !partial->empty()) {
    if (base::Error err = clearTexel(s, cb, built)) return err;
  }
  base::Result<Id> began = begin(s, cb, target, partial ? kLoadKeep : kLoadClear, built);
  if (!began) return began.error();
  Id enc = *began;
  const Id instances = d.instBufs[s.inUse];
  bindInstances(enc, instances);
  const Scissor frame = frameRect(built);
  std::vector<Scissor> areas;
  if (partial != nullptr) {
    for (const Scissor& r : *partial) clearArea(s, enc, r);
    // clearArea's bytes took the place of the instances at fragment index 0.
    send(enc, "setFragmentBuffer:offset:atIndex:", instances, Word{0}, Word{0});
    areas = *partial;
  } else {
    areas.push_back(frame);
  }
  // The clear areas left the general pipeline of begin unbound.
  bound last;
  if (partial == nullptr || partial->empty()) last.pipe = s.cur->pipeline;
  for (size_t i = 0; i < d.b.Batches.size(); i++) {
    const Batch& batch = d.b.Batches[i];
    const Scissor clip = batch.Scissor.Intersect(frame);
    const Id pipe = i < d.pipes.size() ? d.pipes[i] : 0;
    if (batch.Count == 0 || clip.Empty() || pipe == 0) continue;
    // Checked before the backdrop is read, so that an unseen effect does not break up the pass.
    if (std::none_of(areas.begin(), areas.end(),
                     [&](const Scissor& a) { return !a.Intersect(clip).Empty(); })) {
      continue;
    }
    // Backdrop counts from 1, with 0 for none. The pass ends because the target cannot be read
    // while it is drawn to, and it resumes with kLoadKeep so that what was drawn stays.
    if (batch.Backdrop > 0 && size_t(batch.Backdrop) <= d.b.Backdrops.size()) {
      send(enc, "endEncoding");
      readBackdrop(s, cb, target, d.b.Backdrops[batch.Backdrop - 1]);
      began = begin(s, cb, target, kLoadKeep, built);
      if (!began) return began.error();
      enc = *began;
      setTexture(enc, s.cur->backdrop[0], 3);
      bindInstances(enc, instances);
      // The new encoder has lost the image, clip mask and scissor set before. Keeping the old
      // record would skip those calls; only the pipeline bound by begin is known.
      last = bound{};
      last.pipe = s.cur->pipeline;
    }
    if (pipe != last.pipe) {
      send(enc, "setRenderPipelineState:", pipe);
      last.pipe = pipe;
    }
    const Id image = orEmpty(s, static_cast<Id>(batch.Image));
    if (image != last.image) {
      setTexture(enc, image, 2);
      last.image = image;
    }
    const Id mask = orEmpty(s, static_cast<Id>(batch.ClipMask));
    if (mask != last.clip) {
      setTexture(enc, mask, 4);
      last.clip = mask;
    }
    bindShader(s, enc, batch);
    // Every area draws the whole batch and the scissor cuts it down, so areas must not overlap or
    // translucent pixels would blend twice.
    for (const Scissor& area : areas) {
      const Scissor in = area.Intersect(clip);
      if (in.Empty()) continue;
      if (!(in == last.scissor)) {
        setScissor(enc, in.Left, in.Top, in.Right, in.Bottom);
        last.scissor = in;
      }
      drawStrip(enc, batch.Start, batch.Count);
    }
  }
  send(enc, "endEncoding");
  return {};
}

base::Error drawInto(State& s, Id cb, const scene::Scene& sc, Id target, drawState& d) {
  base::Result<const scene::Scene*> built = build(s, cb, sc, d);
  if (!built) return built.error();
  return drawBuilt(s, cb, **built, target, d, nullptr);
}

// Redraws the canvas when its version or size differs from its texture's. The version is stored
// only after success, so a failed canvas is tried again by the next frame.
base::Error drawCanvas(State& s, Id cb, const std::shared_ptr<scene::Image>& canvas) {
  if (!canvas || !canvas->Scene) return {};
  canvasTexture& c = s.canvases[canvas->ID()];
  if (c.canvas.expired()) c.canvas = canvas;
  c.tex.lastFrame = s.frame;
  const int w = canvas->W;
  const int h = canvas->H;
  if (c.tex.tex != 0 && c.tex.w == w && c.tex.h == h && c.tex.ver == canvas->Version()) return {};
  if (c.tex.tex == 0 || c.tex.w != w || c.tex.h != h) {
    release(&c.tex.tex);
    c.tex.w = c.tex.h = 0;
    c.tex.ver = 0;
    c.tex.tex =
        w > 0 && h > 0 ? newTexture(s, w, h, kFormatBGRA8, kUsageRenderTarget, nullptr, 0) : 0;
    if (c.tex.tex == 0) return base::Error::New("metal: cannot create a canvas's texture");
    c.tex.w = w;
    c.tex.h = h;
  }
  formatState* saved = s.cur;
  // build and begin read s.cur, so it points to the canvas format for now. Errors are kept in err
  // rather than returned, so that s.cur is restored first.
  s.cur = &s.formats[formatIndex(kFormatBGRA8)];
  base::Error err;
  if (s.cur->pipeline == 0) err = makePipelines(s, *s.cur);
  if (!err) {
    scene::Scene& own = *canvas->Scene;
    own.Width = w;
    own.Height = h;
    // The canvas has a draw state of its own: its instances and the window's are read by one
    // command buffer, and a shared buffer would be overwritten before the GPU runs.
    drawState& d = *c.draw;
    d.b.Classes = s.drawing.b.Classes;
    d.b.NoClasses = s.drawing.b.NoClasses;
    d.b.Opaque = s.drawing.b.Opaque;
    d.b.Wide = false;
    err = drawInto(s, cb, own, c.tex.tex, d);
  }
  s.cur = saved;
  if (err) return err;
  c.tex.ver = canvas->Version();
  return {};
}

Id canvasTextureOf(State& s, const scene::Image& canvas) {
  auto it = s.canvases.find(canvas.ID());
  if (it == s.canvases.end()) return 0;
  return it->second.tex.tex;
}

// Waits for the slot, updates the atlases, draws the canvases and then builds the scene, so that
// the scene finds finished canvas textures. The command buffer comes back uncommitted: the caller
// draws, commits and hands it to storeInSlot, which moves on to the next slot.
base::Result<prepared> prepare(State& s, const scene::Scene& sc) {
  if (base::Error err = initGPU(s)) return base::Fail(err);
  if (s.cur->pipeline == 0) {
    if (base::Error err = makePipelines(s, *s.cur)) return base::Fail(err);
  }
  s.inUse = s.slot;
  waitSlot(s, s.inUse);
  // s.err stays set, so one failed frame makes the later ones fail here too.
  if (s.err) return base::Fail(s.err);
  s.frame++;
  if (base::Error err = syncAtlas(s, s.maskAtlas, sc.MaskAtlas.get(), kFormatR8))
    return base::Fail(err);
  if (base::Error err = syncAtlas(s, s.colorAtlas, sc.ColorAtlas.get(), kFormatRGBA8))
    return base::Fail(err);
  {
    std::lock_guard lock(s.pipes->mu);
    s.pipes->fallbacks = 0;
  }
  s.blurUsed = 0;
  Id cb = send(s.queue, "commandBuffer");
  if (!s.cbChecked) {
    if (base::Error err = need(cb, "command buffer",
                               {"renderCommandEncoderWithDescriptor:", "commit",
                                "presentDrawable:", "waitUntilScheduled", "waitUntilCompleted",
                                "status", "blitCommandEncoder"})) {
      return base::Fail(err);
    }
    s.cbChecked = true;
  }
  base::Error err;
  sc.EachCanvas([&](const std::shared_ptr<scene::Image>& canvas) {
    if (!err) err = drawCanvas(s, cb, canvas);
  });
  if (err) return base::Fail(err);
  s.drawing.b.Wide = s.cur->format == kFormatRGBA16Float;
  base::Result<const scene::Scene*> built = build(s, cb, sc, s.drawing);
  if (!built) return base::Fail(built.error());
  return prepared{cb, *built};
}

void releaseCanvases(State& s) {
  for (auto& [id, c] : s.canvases) {
    release(&c.tex.tex);
    releaseDrawState(*c.draw);
  }
  s.canvases.clear();
}

void releaseFrameTextures(State& s) {
  release(&s.maskAtlas.tex);
  // With the entry reset, the next syncAtlas creates the texture again and uploads every pixel.
  s.maskAtlas = texture{};
  release(&s.colorAtlas.tex);
  s.colorAtlas = texture{};
  for (texture& t : s.blurred) release(&t.tex);
  s.blurred.clear();
  s.blurUsed = 0;
  for (texture& t : s.scratch) {
    release(&t.tex);
    t = texture{};
  }
  for (formatState& fs : s.formats) {
    for (Id& tex : fs.backdrop) release(&tex);
  }
}

}  // namespace orvo::gpu::metal::detail
