#pragma once

// The Metal renderer's state and the functions its files share. Private to
// the package (and its tests).

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/gpu/metal/damage.h"
#include "orvo/internal/gpu/metal/platform.h"
#include "orvo/internal/gpu/metal/precompile.h"
#include "orvo/internal/scene/damage.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::gpu::metal::detail {

// Metal pixel formats.
inline constexpr Word kFormatBGRA8 = 80;
inline constexpr Word kFormatRGBA16Float = 115;
inline constexpr Word kFormatRGBA8 = 70;

// Texture usage: sampled only, or also drawn into.
inline constexpr Word kUsageShaderRead = 1;
inline constexpr Word kUsageRenderTarget = 5;

enum class blendMode : uint8_t { normal = 0, hole = 1, opaque = 2 };

// A specialised pipeline: target format, the instance classes it draws (bit
// j for class j), whether continuous corners occur, and its blending.
struct pipeKey {
  Word format = 0;
  uint32_t classes = 0;
  bool cont = false;
  blendMode mode = blendMode::normal;

  auto operator<=>(const pipeKey&) const = default;
};

// A failed build in pipeState::ready.
inline constexpr Id kFailedPipeline = ~Id{0};
// Most keys waiting for the worker.
inline constexpr size_t kWorkCapacity = 128;

// The specialised pipelines of one renderer and its worker. Lock order: mu
// before the process-wide table of pipelines.
struct pipeState {
  std::mutex mu;
  std::condition_variable wake;  // work arrived or the state closed
  std::condition_variable idle;  // the worker finished a build or ended
  std::map<pipeKey, Id> ready;   // borrowed from the process-wide table, or kFailedPipeline
  std::set<pipeKey> queued;
  std::deque<pipeKey> work;
  bool started = false;
  bool running = false;  // the worker task has not ended
  bool closed = false;
  std::array<bool, 2> warmed{};  // per format state
  int nbuilt = 0;
  int nfailed = 0;
  int fallbacks = 0;
};

// An effect's pipeline; none when it could not be made (err says why).
struct effectPipe {
  Id pipe = 0;
  base::Error err;
};

// What one target format draws with.
struct formatState {
  Word format = 0;
  Id pipeline = 0;
  Id holePipe = 0;
  Id opaquePipe = 0;
  Id downPipe = 0;
  Id blurPipe = 0;
  std::array<Id, 2> backdrop{};
  Id clear = 0;
  std::map<const scene::Effect*, effectPipe> effects;
};

// A GPU texture and what it mirrors.
struct texture {
  Id tex = 0;
  int w = 0;
  int h = 0;
  uint64_t gen = 0;
  uint64_t ver = 0;        // the atlas or image version it holds
  uint64_t lastFrame = 0;  // the renderer's frame when last used
};

// Frames in flight.
inline constexpr int kSlots = 2;

// What one target's drawing keeps between frames.
struct drawState {
  gpu::Builder b;
  std::array<Id, kSlots> instBufs{};
  std::array<size_t, kSlots> instCaps{};  // in instances
  std::array<Id, kSlots> stops{};
  std::vector<Id> pipes;        // per batch of the last build; 0 for a batch not drawn
  std::vector<float> stopRows;  // the stops padded to whole rows
};

// A canvas image's texture and the drawing state of its own scene.
struct canvasTexture {
  texture tex;
  std::unique_ptr<drawState> draw = std::make_unique<drawState>();
  std::weak_ptr<scene::Image> canvas;
};

// A frame prepared while no drawable was ready: its command buffer
// (retained), a scene header with its Width, Height and Clear, and whether
// it must be redrawn whole (its scene had effects).
struct pendingFrame {
  Id cb = 0;
  scene::Scene size;
  bool whole = false;
};

// Fetches the next drawable off the UI thread. Shared with its task, which
// touches nothing else of the renderer.
struct presenter {
  std::mutex mu;
  std::condition_variable done;     // a fetch ended, or the task ended
  std::condition_variable request;  // a request arrived or the queue closed
  Id layer = 0;
  Id drawable = 0;  // fetched and retained, or 0
  bool fetching = false;
  bool requested = false;  // the queue's one request
  bool closed = false;
  bool started = false;
  bool running = false;
  std::function<void()> wake;
  int (*setQoS)(unsigned, int) = nullptr;
};

struct State {
  const Platform* platform = nullptr;
  Precompiled precompiled;
  Id device = 0;
  Id queue = 0;
  Id sampler = 0;
  Id lib = 0;
  // Shared with the worker, which touches it after it last touches the rest.
  std::shared_ptr<pipeState> pipes = std::make_shared<pipeState>();
  std::array<formatState, 2> formats;
  formatState* cur = nullptr;
  Id layer = 0;
  Id superlayer = 0;
  bool synced = false;
  Id empty = 0;
  scene::Differ diff;
  Ages ages;
  drawState drawing;                           // the window's
  std::map<uint64_t, texture> images;          // by image id
  std::map<uint64_t, canvasTexture> canvases;  // by image id
  texture maskAtlas;
  texture colorAtlas;
  std::vector<texture> blurred;  // the frame's blurred images, reused frame after frame
  size_t blurUsed = 0;
  std::array<texture, 2> scratch;  // blurred images' intermediate passes
  bool cbChecked = false;          // the command buffer answers what frames send it
  bool encChecked = false;         // and so does the render encoder
  uint64_t frame = 0;
  std::array<Id, kSlots> inflight{};  // the command buffer last committed with each slot
  int slot = 0;                       // the slot the next frame uses
  int inUse = 0;                      // the slot of the frame being built
  Id stopsTex = 0;  // the frame's stops texture, borrowed from a draw state; 0 for none
  base::Error err;  // the first error of a failed frame

  // Presentation (present.cpp).
  int w = 0;  // the fitted drawable size, contents scale and superlayer bounds
  int h = 0;
  double scale = 0;
  darwin::NSRect bounds{};
  bool holes = false;  // the last frame had a hole op
  std::optional<pendingFrame> pending;
  std::function<void(std::function<void()>)> post;
  std::shared_ptr<presenter> pre = std::make_shared<presenter>();
  std::function<void()> wake;  // the host's, called when the pending frame goes
  bool wide = false;
  bool layerWide = false;
  bool wideAsked = false;
  base::Error wideErr;  // why wide colour cannot be drawn
  Id extendedSRGB = 0;
  double lastRender = 0;
  Id trimTimer = 0;
  uint64_t trimHandle = 0;
  bool trimArmed = false;
  bool trimmed = false;
  int redrew = 0;  // 0 whole, 1 partial, 2 unchanged
  Part part;
  Pipelines pipelines;
  bool partial = true;  // the process's partial-redraw switch
  // Owned by the state alone: work posted to the UI thread finds it expired
  // once the renderer is gone.
  std::shared_ptr<char> alive = std::make_shared<char>();
};

// Pipelines (pipelines.cpp).
base::Error makeLibrary(State& s);
base::Error makePipelines(State& s, formatState& fs);
base::Result<Id> newClassPipeline(Id lib, std::string_view fragment, Word format, blendMode mode,
                                  uint32_t classes, bool cont);
std::pair<Id, Id> specialized(Id lib, std::string_view name, uint32_t classes, bool cont);
base::Result<Id> passPipeline(Id lib, std::string_view fragment, Word format);
std::vector<pipeKey> warmSet(Word format);
void startPipelines(State& s, formatState& fs);
Id pipeFor(State& s, const formatState& fs, uint32_t classes, bool cont, blendMode mode);
void stopPipelines(State& s);
void releaseFormat(formatState& fs);
// The effect's pipeline for the format, made once; 0 when it cannot be.
Id effectPipeline(State& s, formatState& fs, const scene::Effect& effect);
// A library from precompiled bytes; 0 when the process or the device cannot
// load one.
Id libraryFromData(State& s, std::span<const uint8_t> bytes);

// Frames (frame.cpp).
// Makes the command queue, the sampler and the empty texture, once.
base::Error initGPU(State& s);
// Waits for the slot's last command buffer; a failed one sets s.err.
void waitSlot(State& s, int slot);
// Keeps the committed command buffer with the frame's slot and moves on.
void storeInSlot(State& s, Id commandBuffer);

// Drawing (draw.cpp).
// A frame made ready up to its target: its command buffer (autoreleased)
// and the scene the builder built from.
struct prepared {
  Id cb = 0;
  const scene::Scene* built = nullptr;
};
// Everything of a frame up to the target texture.
base::Result<prepared> prepare(State& s, const scene::Scene& sc);
base::Result<const scene::Scene*> build(State& s, Id cb, const scene::Scene& sc, drawState& d);
// The pipeline of each batch of the builder's last build; none for a batch
// without instances or beyond the frame.
void pickPipelines(State& s, drawState& d, const Scissor& frame);
// Encodes the built frame into target, whole or, with partial, only over
// those rectangles.
base::Error drawBuilt(State& s, Id cb, const scene::Scene& built, Id target, drawState& d,
                      const std::vector<Scissor>* partial);
base::Error drawInto(State& s, Id cb, const scene::Scene& sc, Id target, drawState& d);
// Redraws the canvas into its texture when its version moved.
base::Error drawCanvas(State& s, Id cb, const std::shared_ptr<scene::Image>& canvas);
// The canvas's texture; 0 before it is drawn.
Id canvasTextureOf(State& s, const scene::Image& canvas);
base::Error syncAtlas(State& s, texture& t, const scene::Atlas* atlas, Word format);
base::Error fitBackdrop(State& s, drawState& d);
base::Result<Id> begin(State& s, Id cb, Id target, Word load, const scene::Scene& sc);
void bindInstances(Id enc, Id buffer);
void bindShader(State& s, Id enc, const Batch& batch);
void setScissor(Id enc, int x0, int y0, int x1, int y1);
base::Error clearTexel(State& s, Id cb, const scene::Scene& sc);
// Sets the rectangle to the clear colour, unblended.
void clearArea(State& s, Id enc, const Scissor& r);
void readBackdrop(State& s, Id cb, Id frame, const scene::Backdrop& bd);
// The builder's blurred-image hook; 0 when the image cannot be blurred.
Id blurImage(State& s, Id cb, scene::Image& image, const scene::Backdrop& bd);
void pass(Id cb, Id pipeline, Id source, Id destination, int width, int height, const Pass& p);
void releaseCanvases(State& s);
// The atlases, blurred images, scratch and backdrop textures.
void releaseFrameTextures(State& s);

// Presentation (present.cpp).
base::Error render(State& s, const scene::Scene& sc);
bool ready(State& s, std::function<void()> wake);
void setPost(State& s, std::function<void(std::function<void()>)> post);
bool setWide(State& s, bool on);
std::string frameInfo(State& s);
// Forgets every buffer's damage, so that the next frame is drawn whole.
void invalidate(State& s);
// Gives GPU memory back after two idle seconds; the timer's callout.
void trimIfIdle(State& s);
void trim(State& s);
// Every texture but the empty one, and the builders' memory.
void releaseTextures(State& s);
// Drops the pending frame, stops the presenter and the trim timer.
void stopPresenting(State& s);
// Whether ORVO_PARTIAL allows partial redraws ("0" turns them off).
bool partialFromEnvironment();

// Images (images.cpp).
// The texture (borrowed) of an image, uploaded when new or changed; 0 when
// it has neither a texture nor pixels, or is a canvas not drawn yet.
Id imageTexture(State& s, scene::Image& image);
void releaseImages(State& s);
// Releases the image textures no frame has used for more than 240 frames,
// and the canvases that are gone or transient and not drawn this frame;
// run every 120th frame, after presenting.
void sweep(State& s);

// Frame buffers (buffers.cpp).
// A new texture (+1), filled with pixels when given; 0 when refused.
Id newTexture(State& s, int width, int height, Word format, Word usage, const void* pixels,
              size_t bytesPerRow);
// Grows the slot's instance buffer to hold the builder's instances and copies them in.
base::Error fitInstances(State& s, drawState& d);
// Uploads the builder's gradient stops into the slot's stop texture.
base::Error syncStops(State& s, drawState& d);
void releaseDrawState(drawState& d);
// Index of a format state: 0 for the 8-bit target, 1 for the wide one.
inline size_t formatIndex(Word format) { return format == kFormatRGBA16Float ? 1 : 0; }

}  // namespace orvo::gpu::metal::detail
