#pragma once

// Recorded paint parts: a Draw or DrawOver callback that asks for another
// frame while it runs (a spinner, a progress sweep) is recorded by the paint
// pass with the painter it ran with and the range of ops it produced. A
// repaint-only frame then re-runs just those callbacks and splices their new
// ops into the last display list in place of the old ones, instead of
// painting the whole tree. A replay refuses, and the whole tree is painted,
// when a frame was asked for outside a recorded callback, when nothing was
// recorded, when a glyph atlas was rebuilt since the full paint, when the
// scene's appended lists have grown past twice their size at the full paint
// plus kPartsSlack entries, while a value drag is in progress, or when the
// full paint placed masks in the text system's transient atlas area outside
// the recorded callbacks (those slots are reused by the next frame, so the
// kept ops would point at stale texels).
//
// Thread contract: main (UI) thread only; the records belong to one engine
// and hold the nodes of its last full frame, which repaint-only frames keep.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

class engine;
struct node;

// Growth of the scene's appended lists that a run of replays may reach
// beyond twice their size at the full paint.
inline constexpr size_t kPartsSlack = 4096;

// One recorded callback, in paint order.
struct paintPart {
  node* e = nullptr;
  bool after = false;  // the DrawOver callback
  scene::Rect box;
  size_t start = 0, end = 0;  // its ops in the current op list
  Painter painter;            // as the callback started, with its opaque boxes and holes
  size_t from = 0, to = 0;    // during a replay: the re-run's new ops
};

// The engine's bookkeeping of recorded parts.
struct paintParts {
  std::vector<paintPart> drawn;
  size_t partsBase = 0;                    // appended-list entries at the full paint
  uint64_t maskAtlas = 0, colorAtlas = 0;  // atlas generations at the full paint
  std::vector<scene::Op> partOps;          // the spare op list of splicing
  std::vector<scene::OpEdit> edits;        // the runs a replay replaced, for the scene
  uint64_t partPaints = 0;                 // replays run
  bool noParts = false;                    // replays switched off
  // Transient mask uses of the text system: its count when the full paint
  // began, those made inside recorded callbacks, and whether the rest of
  // the paint made any.
  uint64_t usesAtStart = 0, partTransient = 0;
  bool transient = false;
};

// Entries of the scene's glyph, stop, effect, wide-colour and word lists.
size_t appendedEntries(const scene::Scene& s);
// The full paint: forgets the recorded parts before it paints the tree and
// notes the scene's sizes and atlas generations after.
void beginParts(engine& rt);
void endParts(engine& rt);
// The repaint-only frame step: replays the recorded parts into the last
// display list; false when it refuses (nothing is changed then).
bool repaintParts(engine& rt, float w, float h, float scale);

}  // namespace orvo::ui
