#pragma once

// An Atlas is a texture image in main memory into which small bitmaps (glyph
// masks, colour glyphs, path masks) are shelf-packed, plus a change log from
// which renderers upload only what changed. The text system owns the
// process's two atlases (a one-byte coverage atlas and a four-byte
// premultiplied RGBA atlas), allocates and fills their slots, and grows,
// repacks or resets them when they fill up; every Scene points at both.
//
//   auto [x, y, ok] = atlas.Alloc(w, h);  if (ok) atlas.Put(x, y, w, h, pix, w);
//   ...
//   bool all = atlas.Changes(seenGen, seenVersion, &rects);  // upload rects or all
//
// Every slot is followed by a one-texel clear gutter to its right and below,
// so filtered sampling never picks up a neighbour. Permanent shelves grow down
// from row 0, transient ones (slots that live until ResetTransient) grow up
// from the bottom row. Generation() changes whenever slots may have moved or
// vanished (Grow, Repack, Reset); Version() with every change of pixels or
// layout. An atlas has no lock: its owner and the renderers use it from the
// thread that paints and renders the frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {

class Atlas {
 public:
  static constexpr int kMaxSide = 4096;
  static constexpr size_t kLogLimit = 512;  // trimmed to kLogKeep past this
  static constexpr size_t kLogKeep = 256;
  static constexpr size_t kMaxChanges = 32;  // more come back as their union

  // A horizontal band of height H from row Y, filled from the left to column X.
  struct Shelf {
    int Y = 0;
    int H = 0;
    int X = 0;
    bool operator==(const Shelf&) const = default;
  };
  struct Change {
    uint64_t Version = 0;
    IRect R;
  };
  struct Slot {
    int X = 0;
    int Y = 0;
    bool OK = false;
  };

  // A w x h atlas of bpp (1 or 4) bytes a texel, zeroed, generation 1,
  // version 0. Sides must be 1 to kMaxSide.
  Atlas(int bpp, int w, int h);

  int BPP = 1;
  int W = 0;
  int H = 0;
  // W x H x BPP bytes, rows of W x BPP bytes, top row first.
  std::vector<uint8_t> Pix;

  uint64_t Generation() const { return gen_; }
  uint64_t Version() const { return version_; }
  // The change log, oldest first.
  std::span<const Change> Log() const { return log_; }
  std::span<const Shelf> Shelves() const { return shelves_; }
  std::span<const Shelf> TransientShelves() const { return transient_; }
  // First row not used by permanent shelves.
  int Bottom() const { return bottom_; }
  // First row used by transient shelves (H when there are none).
  int Top() const { return top_; }

  // A permanent slot of w x h texels; fails when there is no room.
  Slot Alloc(int w, int h);
  // A slot in the transient region, gone at the next ResetTransient.
  Slot AllocTransient(int w, int h);
  // Forgets the transient shelves; generation, version and pixels stay.
  void ResetTransient();
  // Copies a w x h block (rows `stride` bytes apart in src) to (x, y), clears
  // the slot's gutter, bumps the version and logs the rectangle. The block
  // must lie inside the atlas and src must hold it: anything else is a
  // programming error and stops the program.
  void Put(int x, int y, int w, int h, std::span<const uint8_t> src, int stride);
  // Doubles each side (capped at kMaxSide) keeping the permanent shelves in
  // place and dropping the transient ones; false when already at the cap.
  bool Grow();
  // Re-places the live rectangles (texels), tallest first, in an empty layout
  // of the same size and moves their pixels there; returns their new top-left
  // corners in input order, or nullopt (atlas untouched) when they do not fit.
  std::optional<std::vector<IPoint>> Repack(std::span<const IRect> live);
  // Clears all pixels and shelves.
  void Reset();
  // What changed since the caller saw (gen, version): returns true when the
  // caller must take everything, else fills *rects with the changed
  // rectangles (their union when there are more than kMaxChanges).
  bool Changes(uint64_t gen, uint64_t version, std::vector<IRect>* rects) const;

 private:
  void bumpLayout();

  uint64_t gen_ = 1;
  uint64_t version_ = 0;
  std::vector<Change> log_;
  std::vector<Shelf> shelves_;
  std::vector<Shelf> transient_;
  int bottom_ = 0;
  int top_ = 0;
};

// A shared size x size atlas of bpp bytes a texel.
std::shared_ptr<Atlas> NewAtlas(int bpp, int size);
// A shared w x h atlas of bpp bytes a texel.
std::shared_ptr<Atlas> NewAtlas(int bpp, int w, int h);

}  // namespace orvo::scene
