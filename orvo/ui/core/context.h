#pragma once

// context is the build context of one engine: the arena that hands out node
// records for a build pass, the stack of the current parent while children
// are built, and the creator of every element (its id and state lookup).
//
//   c.reset(now, w, h);             // start of a pass: root in slot 0
//   node* box = c.newElement(Kind::kBox);
//   box->Children([&] { c.newElement(Kind::kText); });
//   c.finish();                     // once per frame, after its last step
//
// Records live in chunks of 32 that never move while the chunk exists, so a
// node pointer stays valid for the whole pass (and no longer). A short-lived
// element handle {owner, slot, generation} resolves only while its owner's
// generation matches and the slot is below `used`.
//
// Thread contract: main (UI) thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "base/function_ref.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/record_memory.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

class Router;
class engine;
struct Theme;

inline constexpr int kChunkSize = 32;
// How far ahead in build order walks over a pass's records prefetch the
// records (kPrefetchRecords) and, nearer, the states they point at, whose
// pointers the records' prefetch has brought in by then (see ahead below).
inline constexpr int kPrefetchRecords = 8;
inline constexpr int kPrefetchStates = 4;
// The overlay root's fixed id.
inline constexpr uint64_t kOverlayId = 0x56D6D2F80FBDE250ull;

// A run of the arena's records, in the records' memory (record_memory.h).
struct chunk : std::array<node, kChunkSize> {
  static void* operator new(std::size_t size) { return takeRecordMemory(size); }
  static void operator delete(void* block, std::size_t size) { giveRecordMemory(block, size); }
};

// The owner of element handles: replaced when the 32-bit generation wraps,
// so a handle from before the wrap never resolves again.
//
// Owners live as long as the process (newElementOwner): a handle is copied
// by every setter of a chain, and holding the owner by plain pointer spares
// each copy the atomic count a shared owner would take. A detached owner
// (rt null) answers every handle that still names it with nothing.
struct elementOwner {
  engine* rt = nullptr;  // none once detached
  uint32_t generation = 0;
};
// A new owner for rt's handles, at generation 0; never freed, and never
// given to another engine.
elementOwner* newElementOwner(engine* rt);

class context {
 public:
  explicit context(engine& rt) : rt(&rt) {}
  context(const context&) = delete;
  context& operator=(const context&) = delete;

  // Starts a build pass at frame time now with a window of w by h points.
  void reset(base::TimePoint now, float w, float h);
  // The next cleared record of this pass.
  node* alloc();
  // A new element of kind under `parent`; stops the program outside a view
  // function or for a non-text element inside a text.
  node* newElement(Kind kind);
  // The overlay root of this pass, created on first use.
  node* overlayRoot();
  // Builds fn's elements as n's children; returns n.
  node* Children(node* n, base::FunctionRef<void()> fn);
  // Appends child to parent. Every element built comes through here: defined
  // here, so that the build inlines it.
  void add(node* to, node* child) {
    // A new child invalidates the cached intrinsic sizes up the tree; the
    // walk stops where the cache was already invalid.
    for (node* up = to; up != nullptr && up->intrOK != 0; up = up->parent) up->intrOK = 0;
    child->parent = to;
    child->depth = to->depth + 1;
    if (child->extra().zIndex != 0) to->zOrder = true;
    if (to->last != nullptr) {
      to->last->next = child;
    } else {
      to->first = child;
    }
    to->last = child;
    to->nchild++;
  }
  // Gives an existing node a key; stops when a widget already made its state.
  node* Key(node* n, const ui::Key& key);
  // Sets the key of the next created element.
  void setNextKey(ui::Key key);
  // Changes n's id to the keyed id and moves it to that state.
  void rekey(node* n, const ui::Key& key);
  // Ends the frame's use of the arena, trimming it to the need plus a chunk.
  // exitsBuilt keeps room in the spare arena for the ghosts of exit motions.
  void finish(bool exitsBuilt);
  // Keeps the previous frame's records for one more frame in `spare`.
  void swapArenas();
  // The node of an element handle, or null when the handle is stale.
  node* resolve(const elementOwner* owner, int32_t slot, uint32_t generation) const;
  // The record at slot (below used). Split unsigned: a signed slot's
  // division and remainder each take a sign correction, on every walk.
  node* at(int32_t slot) const {
    auto s = static_cast<uint32_t>(slot);
    return &(*chunks[s / kChunkSize])[s % kChunkSize];
  }
  // The record `by` slots after n in this pass's arena; null past the end.
  // The tree is built depth first, so a walk in tree order meets the
  // records in arena order: on a large page its cost is the latency of
  // cache misses rather than the work, and it prefetches what lies ahead.
  const node* ahead(const node& n, int by) const {
    int slot = n.serial - 1 + by;
    if (slot < 0 || slot >= used) return nullptr;
    // Most records ahead lie in n's own chunk, a step from n rather than a
    // lookup of the chunk.
    if (static_cast<uint32_t>(n.serial - 1) % kChunkSize + static_cast<uint32_t>(by) < kChunkSize) {
      return &n + by;
    }
    return at(slot);
  }

  engine* rt;
  node* parent = nullptr;  // none outside a view function
  node* root = nullptr;
  std::vector<std::unique_ptr<chunk>> chunks;
  int used = 0;
  int dirty = 0;
  base::TimePoint now;
  float w = 0, h = 0;
  node* overlay = nullptr;
  // The slots of the root's and the overlay root's states, for their lookups.
  uint32_t rootSlot = UINT32_MAX, overlaySlot = UINT32_MAX;
  // The newest element of the pass: the state whose link led to it (its
  // previous sibling's, or its parent's when first) and the slot the link
  // named before this build.
  struct {
    const node* n = nullptr;
    const state* from = nullptr;
    uint32_t fromSlot = UINT32_MAX;
    bool sibling = false;
    uint32_t hint = UINT32_MAX;
  } last;
  ui::Key nextKey;
  bool keySet = false;
  std::vector<std::unique_ptr<chunk>> spare;
  int spareDirty = 0;
  struct divider {
    node* n = nullptr;
    float width = 0;
    Color color;
  };
  std::vector<divider> dividers;
  // This pass's scroll-into-view requests, served by the layout pass.
  struct nodeReveal {
    node* e = nullptr;
    ScrollIntoViewOptions o;
  };
  std::vector<nodeReveal> reveal;
  bool inert = false;
  Router* router = nullptr;  // whose live page is being built
  int routers = 0;           // router views built in this pass
  TitleBar titleBar;         // the window's title bar, read each frame
  bool vibrancy = false;     // the window background is translucent
};

// Asks for the cache lines of [p, p + bytes) ahead of their use; only a hint.
inline void prefetchBytes(const void* p, size_t bytes) {
  const char* at = static_cast<const char*>(p);
  // A record's length is known where it is asked for: unrolled, the hint
  // costs one instruction a line rather than a loop's four.
#pragma GCC unroll 16
  for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(at + off);
}

// Gives the root the theme's background, text colour and font (api_engine.cpp).
void applyRootTheme(node& root, const Theme& t);

}  // namespace orvo::ui
