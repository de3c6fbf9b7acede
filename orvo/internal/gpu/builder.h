#pragma once

// Builder turns a frame's display list into what a GPU draws: one list of
// 224-byte instances, each a quad the shader program expands and shades, and
// one list of batches, each a run of consecutive instances drawn with one
// pipeline, one scissor, one clip-mask texture and at most one image. It
// knows nothing of Metal: the Metal renderer owns one Builder per drawing
// target, calls Build once per frame, uploads the lists and draws the batches
// in order.
//
//   gpu::Builder b;
//   b.Classes = true;
//   b.Opaque = true;
//   const scene::Scene& built = b.Build(scene, textureOf);
//   upload(b.Instances); for (const gpu::Batch& batch : b.Batches) draw(batch);
//
// On top of the plain conversion it splits large fills and shadows into
// scissored pieces (opaque cores, bands around hollow interiors, flat middles
// of continuous corners), drops ops hidden under later opaque fills, and
// turns clips the shader cannot compute into mask textures drawn by the
// software rasteriser and cached from frame to frame.
//
// A Builder is used by one thread at a time; the results stay valid until the
// next Build or Release, and point into the scene that Build returned.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/gpu/instance.h"
#include "orvo/internal/scene/clip_shape.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/fold.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::gpu {

class Builder {
 public:
  // Texture handle of an image, 0 when it has none; the host may restore and
  // upload its pixels here.
  using ImageTexture = std::function<uint64_t(scene::Image&)>;
  // The host's blurrer of blurred images.
  using BlurredImageFn = std::function<uint64_t(scene::Image&, const scene::Backdrop&)>;

  // Bytes of idle mask pixels kept across frames.
  static constexpr int64_t kMaskBudget = 33554432;
  // Most stops of one gradient that reach the GPU.
  static constexpr int kMaxStops = 32;
  // Width of the stops texture in texels.
  static constexpr int kStopsWidth = 1024;

  // Options, set by the host before Build.
  bool Wide = false;            // the target keeps wide colour
  bool Classes = false;         // classify instances for specialised pipelines
  bool NoClasses = false;       // overrides Classes
  uint32_t GeneralClasses = 0;  // class bits the host cannot draw specialised yet
  bool Opaque = false;          // look for opaque cores of fills
  bool ClipSkip = false;        // allow clip mode 3
  bool NoClipSkip = false;
  bool GeneralFill = false;  // force plain fills through the fill path
  bool NoCull = false;
  bool NoJoin = false;
  bool NoFold = false;
  bool NoShadowSplit = false;
  bool NoRingSplit = false;
  bool NoCornerSplit = false;
  BlurredImageFn BlurredImage;  // none draws blurred images unblurred

  // Results of the last Build.
  std::vector<Instance> Instances;
  std::vector<Batch> Batches;
  std::vector<scene::Backdrop> Backdrops;  // read by effect batches, in batch order
  std::vector<float> Stops;                // 8 floats a stop
  std::vector<int32_t> OpStart;            // first instance of each op, then the count
  int Culled = 0;
  int OpaqueCores = 0;

  Builder();
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Builds the frame and returns the scene actually built (the folded copy
  // unless NoFold); imageTexture is held only during the call.
  const scene::Scene& Build(const scene::Scene& scene, const ImageTexture& imageTexture);
  // Zeroes everything, options included, dropping all memory.
  void Release();
  // Installs the corner splitter.
  void SplitCorners();
  // Size in texels of the stops texture; (0, 0) when there are no stops.
  std::pair<int, int> StopsSize() const;
  // The largest down-sampled size over Backdrops.
  std::pair<int, int> BackdropSize() const;
  // One line for diagnostics.
  std::string Summary() const;

 private:
  struct clip;
  struct clipMaskSlot;
  struct cullInfo;
  struct band;
  struct rounded;

  // Conversion (builder.cpp).
  void convert(const scene::Scene& s, size_t index);
  void add(Instance inst, uint64_t image, const scene::Affine& t);
  std::pair<gpu::Class, bool> classOf(const Instance& inst) const;
  void joinLast();
  void markFill(Instance& inst, bool transformed, const clip& c) const;
  std::pair<float, float> addStops(const scene::Scene& s, const scene::Op& op);
  void addGlyphs(const scene::Scene& s, const scene::Op& op);
  void addImage(const scene::Scene& s, const scene::Op& op);
  void addEffect(const scene::Scene& s, const scene::Op& op);
  void addMaskedEffect(const scene::Scene& s, const scene::Op& op, const scene::EffectOp& eop);
  void addHole(const scene::Op& op);
  Float4 colorOf(const scene::Scene& s, const scene::Op& op, int which) const;
  void paintInto(Instance& inst, const scene::Scene& s, const scene::Op& op);

  // Splitting (split.cpp).
  void addFill(const scene::Scene& s, const scene::Op& op, const Instance& inst);
  void addShadow(const scene::Op& op, float sigma, const Instance& inst);
  void addCut(const Instance& inst, uint64_t image, const scene::Affine& t);
  void addOpaque(const Instance& inst, const Scissor& core, const scene::Affine& t);
  void addAround(const Instance& inst, Scissor core, const scene::Affine& t);
  void addBands(const Instance& inst, const scene::Affine& t);
  void addCorners(const Instance& inst, uint64_t image, const scene::Affine& t);
  bool planBands(const Scissor& s, const rounded* outer, const std::vector<rounded>& shapes);
  void scissorBatches(const Scissor& s);
  void endSplit();

  // Culling (cull.cpp).
  void planCull(const scene::Scene& s);
  Scissor occluderOf(const scene::Scene& s, const scene::Op& op, const clip& c) const;

  // Clips (clip_stack.cpp).
  void markEnclosing(const scene::Scene& s);
  clip pushed(const scene::Scene& s, const clip& parent, const scene::Op& op, bool encloses) const;
  bool prepare(Instance& inst, const scene::Affine& t, clip& c);
  uint64_t clipTexture(clip& c, std::span<const scene::ClipShape> shapes);
  void dropIdleMasks(int64_t budget);
  clip rootClip(const scene::Scene& s) const;

  // The corner splitter installed by SplitCorners.
  using CutCorners = void (Builder::*)(const Instance&, uint64_t, const scene::Affine&);
  CutCorners cutCorners_ = nullptr;

  scene::TranslationFolder fold_;
  bool opaque_ = false;
  bool split_ = false;
  Scissor splitScissor_;
  bool joinSmall_ = false;
  std::vector<bool> culled_;
  std::vector<cullInfo> plan_;
  std::vector<clip> planStack_;
  std::vector<clip> stack_;
  std::vector<bool> encloses_;
  std::vector<size_t> pushes_;
  std::vector<scene::ClipShape> clipShapes_;
  std::vector<std::unique_ptr<clipMaskSlot>> maskSlots_;
  int maskUsed_ = 0;
  uint64_t preparedMask_ = 0;
  std::vector<band> bands_;
  std::vector<band> bandsTry_;
  uint64_t frame_ = 0;
  const ImageTexture* imageTexture_ = nullptr;
};

// The SHA-256 of the text with every CR LF pair read as LF, as 64 lower-case
// hexadecimal digits.
std::string SourceSum(std::string_view text);

}  // namespace orvo::gpu
