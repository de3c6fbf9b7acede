#pragma once

// A Differ finds the frame damage between two display lists: it remembers the
// last frame drawn and, given the next, returns a short list of pixel
// rectangles covering every difference, or says the whole frame must be
// redrawn. Renderers and cached canvases each own one. Per frame:
//
//   auto [damage, ok] = differ.Diff(scene);  // ok false: redraw everything
//   ... draw (damage or everything) ...
//   differ.Remember(scene);
//
// Ops are matched by their common prefix and suffix; between them changed ops
// add their old and new pixel bounds (grown by Reach, clipped by their clip
// stack). Glyphs whose atlas texels were rewritten count as changed. A scene
// that says it was made from the remembered one by replacing runs of ops
// (Scene::EditOf) has only those runs bounded and compared, the rest taken
// from the remembered frame, when no atlas texels changed, every run keeps
// its clips balanced and none changes whether it holds a reshaped op;
// otherwise it is diffed whole. A Differ is used on one thread; the spans it
// returns stay valid until its next Diff, Remember or Release.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::scene {

class Differ {
 public:
  // Most entries a damage list keeps before collapsing into their union.
  static constexpr size_t kMaxDamage = 8;
  // Entries closer than this many pixels merge.
  static constexpr int kMergeDistance = 8;

  struct DiffResult {
    std::span<const IRect> Damage;  // empty with Ok: nothing changed
    bool Ok = false;                // false: redraw everything
  };

  // Extra pixels around every op's bounds (anti-aliasing and filtering reach).
  float Reach = 0;
  // Compare wide colours too (the target shows wide colour).
  bool Wide = false;

  // The damage from the remembered frame to `scene`. Always computes the new
  // per-op bounds (Bounds), even when it answers false.
  DiffResult Diff(const Scene& scene);
  // Makes `scene` the remembered frame; follows a Diff of the same scene.
  void Remember(const Scene& scene);
  // Forgets the remembered frame; the next Diff answers false.
  void Invalidate() { valid_ = false; }
  // Drops all remembered state and storage, keeping Reach and Wide.
  void Release();
  // Per-op pixel bounds of the scene last given to Diff.
  std::span<const IRect> Bounds() const { return next_; }
  // Ops of the scene last given to Diff whose bounds it worked out, and
  // pairs of ops it compared: the work of that Diff.
  size_t Bounded() const { return bounded_; }
  size_t Compared() const { return compared_; }
  // The remembered op matching new op `index` of the last Diff: itself in the
  // unchanged prefix, shifted by the count difference in the unchanged suffix,
  // itself anywhere when the counts are equal; nullopt otherwise.
  std::optional<int> Match(int index) const;
  // Grows *damage so that every backdrop-reading effect it touches is redrawn
  // whole, with everything its blur reads. Uses the bounds of the last Diff,
  // which must have been given `scene`.
  void AddBackdrops(const Scene& scene, std::vector<IRect>* damage) const;

 private:
  struct AtlasMark {
    std::shared_ptr<Atlas> atlas;
    uint64_t gen = 0;
    uint64_t version = 0;
  };
  struct GlyphRange {
    int32_t first = 0;
    int32_t end = 0;
  };

  void opBounds(const Scene& scene);
  // The bounds of ops [from, to) of `scene` into next_ and its per-op lists,
  // starting in `clip` with no clip pushed; returns the clip after them.
  IRect boundRun(const Scene& scene, size_t from, size_t to, IRect clip);
  bool editedDiff(const Scene& scene);
  bool editsFit(const Scene& scene) const;
  void rememberEdited(const Scene& scene);
  void keepPass();
  // Notes each atlas's generation and version, which a later diff compares.
  void markAtlases(const Scene& scene);
  bool atlasChanges(const std::shared_ptr<Atlas>& atlas, const AtlasMark& mark,
                    std::vector<IRect>* changes) const;
  bool sameOp(size_t i, size_t j, const Scene& scene) const;
  bool sameWide(uint16_t a, uint16_t b, const Scene& scene) const;
  bool sameGlyphs(GlyphRange a, GlyphRange b, const Scene& scene) const;

  bool valid_ = false;
  int64_t w_ = 0;
  int64_t h_ = 0;
  Color clear_;
  TextParams text_;
  std::vector<Op> ops_;
  std::vector<Glyph> glyphs_;
  std::vector<Stop> stops_;
  std::vector<EffectOp> effects_;
  std::vector<WideColors> wide_;
  std::vector<IRect> bounds_;      // per remembered op
  std::vector<IRect> next_;        // per op of the scene last diffed
  std::vector<uint8_t> encloses_;  // per remembered push clip: holds a reshaped op
  std::vector<uint8_t> encloses2_;
  std::vector<int> pushes_;  // clip stack while computing bounds
  std::vector<IRect> clips_;
  std::vector<uint64_t> versions_;  // per remembered op: its image's version
  std::vector<IRect> clipsAt_;      // per remembered op: the clip it is drawn in
  std::vector<IRect> clipsAt2_;
  std::vector<uint8_t> reshaped_;  // per remembered op: Reshaped
  std::vector<uint8_t> reshaped2_;
  std::vector<int32_t> imaged_;  // remembered ops showing an image, in order
  IRect endClip_;                // the clip after the remembered ops
  IRect endClip2_;
  uint64_t serial_ = 0;  // the remembered scene's Serial
  bool rememberedWide_ = false;
  bool edited_ = false;        // the last Diff compared the edited runs only
  std::vector<OpEdit> edits_;  // its runs, for Match
  size_t bounded_ = 0;
  size_t compared_ = 0;
  AtlasMark mask_;
  AtlasMark color_;
  std::vector<IRect> maskChanges_;
  std::vector<IRect> colorChanges_;
  std::vector<IRect> damage_;
  size_t pre_ = 0;
  size_t suf_ = 0;
  size_t n_ = 0;
  size_t m_ = 0;
};

// Adds r to a damage list: an empty r is ignored; r joins the first entry
// that, grown by kMergeDistance on each side, overlaps it; otherwise it is
// appended, and past kMaxDamage entries all collapse into their union.
void AddDamage(std::vector<IRect>* damage, const IRect& r);

}  // namespace orvo::scene
