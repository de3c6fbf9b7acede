/*
 * Builds the renderer of one window layer in order, passes its calls on to the functions in detail
 * that draw, and takes everything down again. New checks the layer, loads the platform, fills a
 * State and hands it to a Renderer before it asks for the device and then the CAMetalLayer, which
 * needs that device. The State is what those functions share, and the destructor frees it through
 * releaseState. A failure halfway through New takes the same path, so teardown has to cope with
 * handles that are still 0.
 */
#include "orvo/internal/gpu/metal/metal.h"

#include "orvo/internal/gpu/metal/state.h"

namespace orvo::gpu::metal {

using detail::Id;
using detail::need;
using detail::pool;
using detail::release;
using detail::send;
using detail::Word;

namespace {

// Flexible width and height.
constexpr Word kAutoresizeToFill = 18;
constexpr Word kMaxDrawables = 3;

// A machine without a device ends here: need turns the 0 into "metal: no Metal device", and New
// returns before any layer is made.
base::Error init(detail::State& s) {
  s.device = s.platform->fn.MTLCreateSystemDefaultDevice();
  return need(s.device, "Metal device",
              {"newCommandQueue", "newLibraryWithSource:options:error:",
               "newRenderPipelineStateWithDescriptor:error:", "newSamplerStateWithDescriptor:",
               "newTextureWithDescriptor:", "newBufferWithLength:options:"});
}

// The layer joins the window's layer as the last step, once it is fully configured, so an error
// return above that point leaves the window's layer as it was.
base::Error setUpLayer(detail::State& s, Id superlayer) {
  if (!darwin::hasClass("CAMetalLayer")) return base::Error::New("metal: no CAMetalLayer");
  s.layer = send(darwin::classNamed("CAMetalLayer"), "new");
  if (base::Error err =
          need(s.layer, "CAMetalLayer",
               {"setDevice:", "setPixelFormat:", "setFramebufferOnly:",
                "setPresentsWithTransaction:", "setColorspace:", "setDrawableSize:",
                "setContentsScale:", "setFrame:", "setAutoresizingMask:", "nextDrawable"})) {
    return err;
  }
  send(s.layer, "setDevice:", s.device);
  send(s.layer, "setPixelFormat:", detail::kFormatBGRA8);
  send(s.layer, "setFramebufferOnly:", false);
  // This selector is not in the list that need requires, so a layer without it keeps its own limit
  // instead of failing the setup.
  if (detail::respondsTo(s.layer, "setMaximumDrawableCount:"))
    send(s.layer, "setMaximumDrawableCount:", kMaxDrawables);
  send(s.layer, "setPresentsWithTransaction:", true);
  // Mirrors the presentsWithTransaction value just set on the layer; the two have to change
  // together.
  s.synced = true;
  send(s.layer, "setColorspace:", s.platform->srgb);
  send(s.layer, "setOpaque:", false);
  send(s.layer, "setAutoresizingMask:", kAutoresizeToFill);
  send(superlayer, "addSublayer:", s.layer);
  s.superlayer = superlayer;
  return {};
}

// Frees everything the state holds; safe on a half-made state.
void releaseState(detail::State& s) {
  s.alive.reset();
  detail::stopPresenting(s);
  detail::stopPipelines(s);
  pool([&] {
    // Waits for both frame slots before any texture, buffer or queue below is released, since a
    // committed frame may still be using them.
    for (int slot = 0; slot < detail::kSlots; slot++) detail::waitSlot(s, slot);
    if (s.layer != 0) {
      Id transaction = darwin::classNamed("CATransaction");
      send(transaction, "begin");
      // Without this, Core Animation could animate the layer's removal instead of taking it away
      // at once.
      send(transaction, "setDisableActions:", true);
      send(s.layer, "removeFromSuperlayer");
      send(transaction, "commit");
    }
    release(&s.layer);
    s.superlayer = 0;
    s.ages.Reset();
    detail::releaseTextures(s);
    // The colour space is a Core Graphics object, freed with its own release function rather than
    // through release like the handles around it.
    if (s.extendedSRGB != 0) s.platform->fn.CGColorSpaceRelease(s.extendedSRGB);
    s.extendedSRGB = 0;
    release(&s.empty);
    release(&s.sampler);
    for (detail::formatState& fs : s.formats) detail::releaseFormat(fs);
    release(&s.lib);
    release(&s.queue);
    release(&s.device);
  });
}

}  // namespace

Renderer::Renderer(std::unique_ptr<detail::State> s) : s_(std::move(s)) {}

Renderer::~Renderer() { releaseState(*s_); }

base::Result<std::unique_ptr<Renderer>> Renderer::New(uintptr_t layer) {
  return New(layer, PrecompiledLibrary());
}

base::Result<std::unique_ptr<Renderer>> Renderer::New(uintptr_t layer, const Precompiled& library) {
  if (layer == 0) return base::Fail(base::Error::New("metal: no layer"));
  base::Result<const detail::Platform*> platform = detail::load();
  if (!platform) return base::Fail(platform.error());
  auto s = std::make_unique<detail::State>();
  s->platform = *platform;
  s->precompiled = library;
  s->diff.Reach = 2;
  s->partial = detail::partialFromEnvironment();
  // The ages track drawable textures, which the renderer retains.
  s->ages.Forget = [](uint64_t texture) {
    Id t = static_cast<Id>(texture);
    release(&t);
  };
  s->drawing.b.Classes = true;
  s->drawing.b.Opaque = true;
  s->formats[0].format = detail::kFormatBGRA8;
  s->formats[1].format = detail::kFormatRGBA16Float;
  // Points into the State itself. The State stays at its heap address when the unique_ptr moves
  // into the Renderer below, so the pointer stays valid.
  s->cur = &s->formats[0];
  // From here the Renderer owns the State, so a failing init or setUpLayer is cleaned up when r
  // goes out of scope. The constructor is private, hence new instead of make_unique.
  std::unique_ptr<Renderer> r(new Renderer(std::move(s)));
  base::Error err = pool([&] {
    if (base::Error e = init(r->state())) return e;
    return setUpLayer(r->state(), static_cast<Id>(layer));
  });
  if (err) return base::Fail(err);
  return r;
}

base::Error Renderer::Render(const scene::Scene& sc) {
  detail::State& s = *s_;
  // An empty scene or a missing layer counts as success and draws nothing.
  if (sc.Width <= 0 || sc.Height <= 0 || s.layer == 0) return {};
  return pool([&] { return detail::render(s, sc); });
}

bool Renderer::Ready(std::function<void()> wake) { return detail::ready(*s_, std::move(wake)); }

void Renderer::SetPost(std::function<void(std::function<void()>)> post) {
  detail::setPost(*s_, std::move(post));
}

bool Renderer::SetWide(bool on) { return detail::setWide(*s_, on); }

std::string Renderer::FrameInfo() { return detail::frameInfo(*s_); }

void Renderer::Invalidate() { detail::invalidate(*s_); }

}  // namespace orvo::gpu::metal
