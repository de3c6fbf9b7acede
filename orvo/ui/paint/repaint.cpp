/*
 * Replays just the draw callbacks that asked for another frame instead of painting the whole tree.
 * While the tree is painted, between beginParts and endParts, Painter::draw records each asking
 * callback with a copy of its painter and its range of ops. repaintParts then runs the recorded
 * callbacks again and splices their new ops over the old ranges. A request made outside a recorded
 * callback sets untracked, which rules this shortcut out.
 */
#include <algorithm>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_parts.h"

namespace orvo::ui {
namespace {

// A request made inside a recorded callback is honoured by replaying it;
// any other needs the whole tree painted.
void noteRequest(Painter& p) {
  if (p.drawing) {
    p.asked = true;
    return;
  }
  p.rt->untracked = true;
}

// Parts keep the node and this flag, not the function, so a replay runs whatever callback the node
// holds by then.
const drawFn& callbackOf(const node& e, bool after) {
  return after ? e.rare().paintAfterFn : e.rare().paintFn;
}

uint64_t transientUses(const engine& rt) {
  return rt.text != nullptr ? rt.text->TransientUses() : 0;
}

uint64_t generationOf(const std::shared_ptr<scene::Atlas>& atlas) {
  return atlas != nullptr ? atlas->Generation() : 0;
}

// Runs a part's callback again on a copy of its painter; its new ops are
// appended to the scene.
void rerun(engine& rt, paintPart& part) {
  // Working on a copy keeps the recorded painter unchanged for the next replay, whatever the
  // callback does to its state.
  Painter p = part.painter;
  part.from = rt.scene.Ops.size();
  p.drawing = true;
  p.asked = false;
  callbackOf(*part.e, part.after)(p, part.box);
  p.drawing = false;
  part.to = rt.scene.Ops.size();
}

}  // namespace

void Painter::AnimationFrame() {
  if (rt == nullptr) return;
  rt->repainting = true;
  rt->repaintFull = true;
  noteRequest(*this);
}

void Painter::AnimationFrameRate(float fps) {
  if (rt == nullptr) return;
  rt->repainting = true;
  if (fps > rt->repaintRate) rt->repaintRate = fps;
  noteRequest(*this);
}

void Painter::After(base::Duration d) {
  if (rt == nullptr) return;
  base::TimePoint at = Now() + d;
  // A default TimePoint means no timed frame is pending; otherwise the earlier time wins.
  if (rt->repaintAt == base::TimePoint{} || at < rt->repaintAt) rt->repaintAt = at;
  noteRequest(*this);
}

void Painter::draw(node& e, bool after, const Rect& box) {
  const drawFn& fn = callbackOf(e, after);
  node* outer = drawnFor;
  drawnFor = &e;
  // A nested callback is not recorded by itself: its request marks the outer one, whose replay
  // runs it again. Ops of another scene cannot be recorded, as ranges index rt->scene.
  if (drawing || rt == nullptr || s != &rt->scene) {
    fn(*this, box);
    drawnFor = outer;
    return;
  }
  size_t start = s->Ops.size();
  uint64_t uses = transientUses(*rt);
  // Copied after drawnFor is set but before drawing is, so a replay starts with the state this
  // callback saw.
  Painter before = *this;
  drawing = true;
  asked = false;
  fn(*this, box);
  drawing = false;
  drawnFor = outer;
  if (!asked) return;
  rt->parts.partTransient += transientUses(*rt) - uses;
  rt->parts.drawn.push_back({.e = &e,
                             .after = after,
                             .box = box,
                             .start = start,
                             .end = s->Ops.size(),
                             .painter = std::move(before)});
}

size_t appendedEntries(const scene::Scene& s) {
  return s.Glyphs.size() + s.Stops.size() + s.Effects.size() + s.Wide.size() + s.Words.size();
}

void beginParts(engine& rt) {
  rt.parts.drawn.clear();
  rt.parts.usesAtStart = transientUses(rt);
  rt.parts.partTransient = 0;
}

void endParts(engine& rt) {
  rt.parts.partsBase = appendedEntries(rt.scene);
  rt.parts.maskAtlas = generationOf(rt.scene.MaskAtlas);
  rt.parts.colorAtlas = generationOf(rt.scene.ColorAtlas);
  // True when something outside the recorded parts made transient uses: 3 of 5 uses in parts gives
  // true, 5 of 5 false.
  rt.parts.transient = rt.parts.partTransient < transientUses(rt) - rt.parts.usesAtStart;
}

// Each refusal comes before the scene is touched, so after false the display list is as it was.
bool repaintParts(engine& rt, float /*w*/, float /*h*/, float /*scale*/) {
  paintParts& parts = rt.parts;
  scene::Scene& s = rt.scene;
  if (rt.untracked || parts.drawn.empty() || parts.noParts) return false;
  if (valueDragInProgress(rt)) return false;
  // Replays append glyphs, stops and the like without removing the old ones, so growth is capped.
  if (appendedEntries(s) > 2 * parts.partsBase + kPartsSlack) return false;
  if (generationOf(s.MaskAtlas) != parts.maskAtlas ||
      generationOf(s.ColorAtlas) != parts.colorAtlas)
    return false;
  if (parts.transient) return false;

  parts.partPaints++;
  size_t n = s.Ops.size();
  s.Canvases.clear();
  for (paintPart& part : parts.drawn) rerun(rt, part);

  std::vector<scene::Op>& spliced = parts.partOps;
  spliced.clear();
  parts.edits.clear();
  // Parts are in paint order and never overlap. With 10 ops and a part at 3..5 that replays into 4
  // ops at 10..14, the result is 0..3, 10..14, 5..10: 12 ops, the part now at 3..7.
  size_t kept = 0;
  for (paintPart& part : parts.drawn) {
    spliced.insert(spliced.end(), s.Ops.begin() + static_cast<ptrdiff_t>(kept),
                   s.Ops.begin() + static_cast<ptrdiff_t>(part.start));
    scene::OpEdit edit{.OldStart = part.start, .OldEnd = part.end, .NewStart = spliced.size()};
    kept = part.end;
    part.start = spliced.size();
    spliced.insert(spliced.end(), s.Ops.begin() + static_cast<ptrdiff_t>(part.from),
                   s.Ops.begin() + static_cast<ptrdiff_t>(part.to));
    part.end = spliced.size();
    edit.NewEnd = part.end;
    parts.edits.push_back(edit);
  }
  spliced.insert(spliced.end(), s.Ops.begin() + static_cast<ptrdiff_t>(kept),
                 s.Ops.begin() + static_cast<ptrdiff_t>(n));
  std::swap(s.Ops, spliced);
  spliced.clear();
  // Only the replayed runs differ from the display list last presented, so
  // the renderer's damage pass compares just those.
  s.Edited(parts.edits);
  return true;
}

}  // namespace orvo::ui
