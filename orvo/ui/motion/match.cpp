/*
 * Keeps one record per match key, holding the id, box and look of the element that last carried
 * it, and animates a new carrier from that state towards its own layout. claim runs first in a
 * frame: it compares fresh elements with records from the frame before, stores copies of old
 * elements in those records and raises a flag for move. move then discards stale records, starts
 * and steps flights, and writes this frame's boxes back for the next frame to compare with.
 * Flights are stored by element id, so one can continue on the copy inside an exit ghost once its
 * element is no longer built. The list of lifted elements that move leaves behind is what paint
 * draws, so paint has to come after it.
 */
#include "orvo/ui/motion/match.h"

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/motion/exit.h"
#include "orvo/ui/motion/text_morph.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// A box channel's value is near its target within this many points.
constexpr double kNearEnough = 0.25;

// A stamp of 0 means that no instant frame was requested; any other stamp counts solely in the
// frame with the same number.
bool instantFrameNow(const engine& rt) {
  return rt.instantFrame != 0 && rt.instantFrame == rt.frame;
}

bool hasKey(const ElementTransition& t) { return t.Match.tag != Key::Tag::kNone; }

matchBox boxOfNode(const node& n) { return {n.x, n.y, n.w, n.h}; }

float boxField(const matchBox& b, size_t i) {
  switch (i) {
    case 0:
      return b.x;
    case 1:
      return b.y;
    case 2:
      return b.w;
    default:
      return b.h;
  }
}

// A text element without children whose content transition morphs, while
// morphing is installed.
bool morphsText(const node& n) {
  return n.kind == Kind::kText && n.first == nullptr && n.contentSet && n.rare().content.Morph &&
         contentMorphing() != nullptr;
}

bool laidOutText(const node& n) {
  return n.kind == Kind::kText && n.first == nullptr && n.tl != nullptr;
}

// The walk starts at the parent, so a node that is itself marked does not count as being under a
// copy.
bool underGhostCopy(const node& n) {
  for (const node* a = n.parent; a != nullptr; a = a->parent)
    if (a->ghostCopy) return true;
  return false;
}

std::shared_ptr<const Theme> nearestTheme(const node& n) {
  for (const node* a = &n; a != nullptr; a = a->parent)
    if (a->extra().themed != nullptr) return a->extra().themed;
  return nullptr;
}

// The layer of a lifted element: its ancestor-or-self directly under the
// overlay root; none outside the overlay.
node* layerOf(node& n) {
  const node* overlay = n.c != nullptr ? n.c->overlay : nullptr;
  if (overlay == nullptr) return nullptr;
  for (node* a = &n; a != nullptr; a = a->parent)
    if (a->parent == overlay) return a;
  return nullptr;
}

// Lifted elements are painted from a list and not through their parents, so a hidden ancestor has
// to be looked for here. The element's own flags are not examined.
bool shownUp(const node& e) {
  for (const node* a = e.parent; a != nullptr; a = a->parent)
    if (a->hidden || (a->flags & kFlagInvisible) != 0) return false;
  return true;
}

}  // namespace

matchRec::matchRec() = default;
matchRec::~matchRec() = default;

// The empty key matters as much as the rest: a transition may still point at this record, and
// record() notices the reuse because the keys no longer agree.
void matchRec::clear() {
  key = Key{};
  frame = id = 0;
  box = {};
  node = nullptr;
  kept = lookSet = false;
  look = {};
  world = {};
  gone.reset();
  goneAlpha = 1;
  goneColors = {};
  taker = nullptr;
  takenAt = 0;
}

flight::flight() = default;
flight::~flight() = default;

matches::matches(engine& rt) : rt(rt) {}
matches::~matches() = default;

// The hook holds a plain pointer to the engine and looks the manager up again at each call, so it
// does nothing while there is no manager.
matcher& matcherOf(engine& rt) {
  if (rt.matches == nullptr) {
    rt.matches = std::make_unique<matches>(rt);
    engine* owner = &rt;
    rt.hooks.moveMatches = [owner] {
      if (owner->matches != nullptr) owner->matches->move();
    };
  }
  return *rt.matches;
}

void paintLifted(Painter& p, node* layer) {
  if (p.rt != nullptr && p.rt->matches != nullptr) p.rt->matches->paint(p, layer);
}

// The pointer cached in the transition is used only while its key still matches, since a record
// can be cleared and handed to another key. Otherwise the table decides, and a missing key takes a
// spare record before a new one is made. The pool owns the records, so their addresses survive
// growth of the table.
matchRec& matches::record(transition& r, const Key& key) {
  if (r.match != nullptr && r.match->key == key) return *r.match;
  auto found = matched.find(key);
  matchRec* rec = nullptr;
  if (found != matched.end()) {
    rec = found->second;
  } else {
    if (!spare.empty()) {
      rec = spare.back();
      spare.pop_back();
    } else {
      pool_.push_back(std::make_unique<matchRec>());
      rec = pool_.back().get();
    }
    rec->key = key;
    matched.emplace(key, rec);
  }
  r.match = rec;
  return *rec;
}

// The index from id to element is built at the first call in a frame and reused for the rest of
// it. It holds keyed elements that have a current transition; any other id gives null.
node* matches::builtWith(const std::vector<transitionUse>& uses, uint64_t id) {
  if (byIDFrame != rt.frame) {
    byID.clear();
    for (const transitionUse& u : uses)
      if (hasKey(u.t) && currentTransition(rt, *u.e) != nullptr) byID[u.e->id] = u.e;
    byIDFrame = rt.frame;
  }
  auto found = byID.find(id);
  return found == byID.end() ? nullptr : found->second;
}

// The counter goes up once per record and frame, however often the record is noted, because the
// next move compares it with the size of the table.
void matches::note(matchRec& rec, node& n, const matchBox& box) {
  if (rec.frame != rt.frame) noted++;
  rec.frame = rt.frame;
  rec.id = n.id;
  rec.box = box;
  rec.node = &n;
  rec.kept = rt.exitsBuilt;
  rec.lookSet = false;
}

void matches::claim() {
  if (rt.preferences().ReduceMotion || instantFrameNow(rt)) return;
  transitionSet& set = passTransitions(rt);
  uint64_t frame = rt.frame;
  for (const transitionUse& u : set.uses) {
    if (!hasKey(u.t)) continue;
    transition* r = currentTransition(rt, *u.e);
    if (r == nullptr || !r->fresh) continue;
    auto found = matched.find(u.t.Match);
    if (found == matched.end()) continue;
    matchRec& rec = *found->second;
    // The key must have changed hands between two consecutive frames. In frame 42 a record from
    // frame 41 held by another id qualifies; one from frame 40 is too old.
    if (rec.id == u.e->id || rec.frame + 1 != frame) continue;
    // Set even when no copy gets made below: it makes move run moveAll although no flight exists
    // yet, and box-only flights need that too.
    fresh = true;
    auto oldAt = set.trans.find(rec.id);
    if (oldAt == set.trans.end()) continue;
    transition& old = *oldAt->second;
    rec.goneColors = old.colorFrame + 1 == frame ? old.colorShown : std::array<Color, 2>{};
    if (!u.t.Fly || !old.t.Fly) continue;
    // A copy is made only of an element that was laid out in the frame before, is not built now
    // and has no exit ghost already. An old element that is still built is used directly as the
    // source later, through srcID.
    if (old.built == frame || old.ghost != nullptr || old.elem == nullptr || old.laid + 1 != frame)
      continue;
    // Read before dropTransition, which ends the record that old refers to.
    node* oldElem = old.elem;
    // The old element's record ends here: it gets no exit of its own.
    dropTransition(rt, rec.id);
    if (morphsText(*u.e) && laidOutText(*oldElem)) continue;
    auto g = std::make_unique<ghostCopy>();
    node* copy = ghostOf(*g, *oldElem);
    g->root = copy;
    float alpha = copy->opacitySet ? copy->opacity : 1;
    copy->leaving = 2;
    copy->flags |= kFlagAbsolute;
    // The copy leaves its ancestors behind: it keeps their font and colour.
    textStyle resolved = resolvedText(*oldElem);
    copy->ts = resolved;
    copy->more().decor = resolved;
    // With every bit set, the resolved values count as the copy's own and are not replaced by
    // inherited ones.
    copy->ts.set = ~0u;
    if (copy->extra().themed == nullptr) copy->moreExtra().themed = nearestTheme(*oldElem);
    rec.gone = std::move(g);
    rec.goneAlpha = alpha;
  }
}

void matches::move() {
  uint64_t frame = rt.frame;
  // noted still holds the count from the previous move. With 5 keys in the table and 3 noted, at
  // least two records were not renewed and the table is swept; with equal counts the sweep is
  // skipped.
  if (static_cast<int>(matched.size()) > noted) {
    for (auto at = matched.begin(); at != matched.end();) {
      matchRec* rec = at->second;
      if (rec->frame + 1 < frame) {
        rec->clear();
        spare.push_back(rec);
        at = matched.erase(at);
      } else {
        ++at;
      }
    }
  }
  noted = 0;
  lifted.clear();
  pixelScale_ = rt.size().scale;
  // Through passTransitions: a pass without registrations leaves none of an
  // earlier pass behind.
  const std::vector<transitionUse>* uses = &passTransitions(rt).uses;
  if (!flights.empty() || fresh) {
    bool motion = !rt.preferences().ReduceMotion && !instantFrameNow(rt);
    uses = &moveAll(motion);
  }
  fresh = false;
  for (const transitionUse& u : *uses) {
    if (!hasKey(u.t)) continue;
    node& n = *u.e;
    transition* r = currentTransition(rt, n);
    if (r == nullptr) continue;
    matchRec& rec = record(*r, u.t.Match);
    node* taker = nullptr;
    // Decides who holds the key in this frame: the element whose flight step took it, this element
    // itself, or another one that is still built. If ids 7 and 9 share a key and the record names
    // 7, then 9 leaves the record alone as long as 7 is built and no step took the key.
    if (rec.takenAt == frame) {
      taker = rec.taker;
    } else if (rec.id == n.id) {
      taker = &n;
    } else if (rec.id != 0 && rec.frame + 1 >= frame) {
      taker = builtWith(*uses, rec.id);
    }
    // A record taken by a step already contains the animated box. Noting the laid-out box over it
    // would make an interrupted flight restart from the wrong place.
    if ((taker == nullptr || taker == &n) && rec.takenAt != frame) {
      note(rec, n, boxOfNode(n));
      continue;
    }
    // The copy of an element inside an exit ghost disappears while the
    // element itself flies elsewhere.
    if (u.t.Fly && !n.lift && underGhostCopy(n)) n.flags |= kFlagInvisible;
  }
}

const std::vector<transitionUse>& matches::moveAll(bool motion) {
  transitionSet& set = *rt.transitions;
  uint64_t frame = rt.frame;
  base::TimePoint now = rt.c.now;
  // A flying element reads the shift that its nearest flying ancestor stored during this frame's
  // step, so the order by depth is significant.
  std::vector<transitionUse>& uses = byDepth(set);
  to.clear();
  // The laid-out boxes are saved before any step, because steps move elements and the targets must
  // not include those movements.
  for (const transitionUse& u : uses) to.push_back(boxOfNode(*u.e));
  gone.clear();
  for (size_t i = 0; i < uses.size(); i++) {
    const transitionUse& u = uses[i];
    if (!hasKey(u.t)) continue;
    transition* r = currentTransition(rt, *u.e);
    if (r == nullptr) continue;
    // Without motion the flight is dropped at once and the element stays at its laid-out box.
    if (!motion) {
      r->matching = false;
      flights.erase(u.e->id);
      continue;
    }
    if (r->fresh) {
      auto found = matched.find(u.t.Match);
      if (found != matched.end()) {
        matchRec& rec = *found->second;
        if (rec.id != u.e->id && rec.frame + 1 == frame) start(*r, rec, now, u);
      }
    }
    // A flight started just above is stepped in the same frame, so the element is never left at
    // its final box for one frame before it departs.
    if (r->matching) step(*r, record(*r, u.t.Match), uses, now, to[i], u);
  }
  // Old elements that now appear through a flight are hidden inside exit ghosts and inside the
  // sources of other flights, so that they are not seen twice.
  if (!gone.empty()) {
    for (auto& [id, R] : set.trans)
      if (R->ghost != nullptr && R->built != frame) hideCopies(*R->ghost->root, gone);
    for (auto& [id, f] : flights)
      if (f->src != nullptr) hideCopies(*f->src->root, gone);
  }
  // Flights of elements built in this frame were stepped above and are merely kept or erased here.
  // The others try to go on with a copy in an exit ghost and end when flyOn returns false.
  for (auto at = flights.begin(); at != flights.end();) {
    auto R = set.trans.find(at->first);
    transition* r = R != set.trans.end() ? R->second.get() : nullptr;
    if (r != nullptr && r->built == frame) {
      if (r->matching) {
        ++at;
      } else {
        at = flights.erase(at);
      }
      continue;
    }
    if (!flyOn(*at->second, at->first, uses, now)) {
      if (r != nullptr) r->matching = false;
      at = flights.erase(at);
      continue;
    }
    ++at;
  }
  return uses;
}

// Replaces any flight already stored under this id. The box channels rest at the recorded box,
// which is the animated one if the old element was itself in flight, so the new flight takes over
// without a jump.
void matches::start(transition& r, matchRec& rec, base::TimePoint now, const transitionUse& use) {
  node& n = *use.e;
  uint64_t frame = rt.frame;
  std::unique_ptr<flight>& slot = flights[n.id];
  slot = std::make_unique<flight>();
  flight& f = *slot;
  f.fly = use.t.Fly;
  f.anim = r.animation();
  f.scaled = r.t.ScaleContent;
  for (size_t i = 0; i < f.box.size(); i++) f.box[i] = restingChannel(boxField(rec.box, i), now);
  r.matching = true;
  if (rec.goneColors != std::array<Color, 2>{}) {
    // The new element's colour fade starts from what the old one showed.
    r.colorSet = true;
    r.colorTarget = r.colorShown = rec.goneColors;
    // Dated one frame back, as if this element itself had shown those colours in the previous
    // frame.
    r.colorFrame = frame - 1;
  }
  // Taken out of the record before the early return, so that a flight without Fly frees the copy
  // instead of leaving it in the record.
  std::unique_ptr<ghostCopy> g = std::move(rec.gone);
  rec.goneColors = {};
  if (!f.fly) return;
  // A recorded look comes from a flight in progress and is preferred to the node's own, which
  // would be the look at the end of that flight.
  if (rec.lookSet) {
    f.lookFrom = rec.look;
    f.worldFrom = rec.world;
  } else if (rec.kept && rec.node != nullptr) {
    f.lookFrom = lookOf(*rec.node);
    f.worldFrom = rec.node->parent != nullptr ? rec.node->parent->world : scene::Affine{};
  } else {
    // Nothing of the old element is readable: only the box travels.
    f.lookFrom = lookOf(n);
    f.worldFrom = worldAround(n);
  }
  // This channel is the progress of the look, from 0 at the old element to 1 at the new one.
  f.look = restingChannel(0, now);
  headFor(f.look, f.anim, now, 1);
  // The source is either the copy from claim, owned by the flight, or the id of an old element
  // that is still built, which is looked up anew in each frame because nodes do not last.
  if (g != nullptr) {
    f.srcAlpha = rec.goneAlpha;
    f.srcTurn = g->root->rare().transform;
    f.src = std::move(g);
  } else if (auto old = rt.transitions->trans.find(rec.id); old != rt.transitions->trans.end() &&
                                                            old->second->built == frame &&
                                                            old->second->t.Fly) {
    f.srcID = rec.id;
  }
  if (rec.kept && rec.node != nullptr && morphsText(n) && laidOutText(*rec.node)) {
    f.morph = true;
    morphFrom(r, n, rec, now, f.lookFrom.text);
  }
  if (f.src != nullptr || f.srcID != 0 || f.morph) gone.push_back(rec.id);
}

void matches::morphFrom(transition& r, node& n, matchRec& rec, base::TimePoint now, Color colour) {
  if (n.st == nullptr) return;
  const node& old = *rec.node;
  auto P = std::make_shared<morphPairs>();
  P->boxOf = old.tl;
  P->boxX = rec.box.x;
  P->boxY = rec.box.y;
  const contentRec* K = old.st != nullptr ? old.st->crec.get() : nullptr;
  if (K != nullptr && K->morph != nullptr) P->spans = K->morph->spans;
  auto C = std::make_unique<contentRec>();
  // Stepped as if painted already, so that the next paint does not take the
  // new text for a change of its own.
  C->frame = rt.paints + 1;
  C->text = n.text;
  C->tl = n.tl;
  C->oldText = old.text;
  C->oldTL = old.tl;
  // The old text begins inside border and padding: a box at x = 10 with a left border of 1 and
  // padding of 4 gives 15.
  C->oldX = rec.box.x + old.border[3] + old.pad[3];
  C->oldY = rec.box.y + old.pad[0] + old.border[0];
  C->oldColor = colour;
  C->morph = P;
  C->k = restingChannel(0, now);
  if (rec.lookSet && K != nullptr && K->morph != nullptr && K->k.value > 0 && K->k.value < 1) {
    // If A was turning into B and had reached 0.3 when A returned, the new morph starts at 0.7 and
    // looks the same at that moment.
    if (K->oldText == n.text) {
      // Changed back: the morph runs backwards from where it stood.
      C->k = restingChannel(1 - K->k.value, now);
      C->oldColor = resolvedTextField(old, kTextColor, &textStyle::color);
    } else {
      snapMorphFrom(*K, *C, rec.box.x, rec.box.y, C->oldX, C->oldY,
                    resolvedTextField(old, kTextColor, &textStyle::color));
    }
  }
  headFor(C->k, r.animation(), now, 1);
  n.st->crec = std::move(C);
}

// Advances the flight of an element built in this frame. The flight's copies of animation, colours
// and target look are refreshed here, since flyOn has no other source for them later.
void matches::step(transition& r, matchRec& rec, const std::vector<transitionUse>& uses,
                   base::TimePoint now, const matchBox& target, const transitionUse& use) {
  node& n = *use.e;
  auto found = flights.find(n.id);
  if (found == flights.end()) {
    r.matching = false;
    return;
  }
  flight& f = *found->second;
  f.stepped = true;
  f.anim = r.animation();
  f.scaled = r.t.ScaleContent;
  f.colors = {r.colorTarget, r.colorFrom, r.colorK, r.colorMoving, r.colorSet};
  advanced a = advance(f, now, target);
  if (!a.moving) {
    // Painted normally at its laid-out box from here on.
    r.matching = false;
    flights.erase(found);
    return;
  }
  // Tells the second loop of move that the key is taken in this frame, so that the animated box
  // noted below stays.
  rec.taker = &n;
  rec.takenAt = rt.frame;
  matchBox at{a.x, a.y, a.w, a.h};
  if (f.fly) {
    f.lookTo = lookOf(n);
    auto [world, look] = fly(f, n, uses, at, target, 1);
    note(rec, n, at);
    rec.lookSet = true;
    rec.look = look;
    rec.world = world.flat();
  } else {
    show(n, f.scaled, at);
    note(rec, n, at);
  }
}

// Retargets the box on every call, so a flight follows a layout that changes under way. The result
// is what decides whether the flight continues.
matches::advanced matches::advance(flight& f, base::TimePoint now, const matchBox& target) {
  bool moving = false, near = true;
  for (size_t i = 0; i < f.box.size(); i++) {
    channel& c = f.box[i];
    headFor(c, f.anim, now, boxField(target, i));
    ui::advance(c, now);
    if (running(c)) moving = true;
    // One channel can keep the flight going: 99.8 against a target of 100 is near, 99.7 is not,
    // and a pending channel never is.
    if (c.pending || std::abs(c.value - c.target) >= kNearEnough) near = false;
  }
  if (f.fly) {
    ui::advance(f.look, now);
    // A lifted flight ends once its box is within a quarter point and its
    // look has settled, even while a spring still creeps.
    moving = !near || running(f.look);
  }
  if (moving) rt.animating = true;
  return {moving, static_cast<float>(f.box[0].value), static_cast<float>(f.box[1].value),
          std::max(static_cast<float>(f.box[2].value), 0.0f),
          std::max(static_cast<float>(f.box[3].value), 0.0f)};
}

// Places the source and the travelling element at the same animated box, mixes their looks and
// queues both for painting. k is an extra opacity factor: 1 for a built element, the opacity of
// leaving ancestors for a copy. Returns the mixed surroundings and look, which step records for a
// possible successor.
std::pair<Transform, matchLook> matches::fly(flight& f, node& n,
                                             const std::vector<transitionUse>& uses,
                                             const matchBox& at, const matchBox& target, float k) {
  float p = std::clamp(static_cast<float>(f.look.value), 0.0f, 1.0f);
  node* layer = layerOf(n);
  scene::Affine Wn = worldAround(n);
  Transform Wm = mixTransform(Transform{f.worldFrom, nullptr}, Transform{Wn, nullptr}, p);
  scene::Affine wanted = Wm.flat();

  node* S = nullptr;
  bool ghostSource = false;
  if (f.src != nullptr) {
    S = f.src->root;
    ghostSource = true;
  } else if (f.srcID != 0) {
    S = builtWith(uses, f.srcID);
  }
  if (S != nullptr && f.morph) {
    // The morph draws the old glyphs itself.
    S->flags |= kFlagInvisible;
    S = nullptr;
  }
  if (S != nullptr) {
    float a = 1;
    scene::Affine Ws;
    if (ghostSource) {
      S->next = nullptr;
      rt.c.add(rt.c.root, S);
      // The copy lives through many frames while scaling and pinning append to its transform.
      // Starting again from the saved one keeps these additions from piling up.
      S->more().transform = f.srcTurn;
      if (f.scaled) {
        layoutBox(*S, S->w, S->h);
      } else {
        layoutBox(*S, at.w, at.h);
      }
      S->x = at.x;
      S->y = at.y;
      place(*S, 0, 0);
      if (f.scaled) scale(*S, at.w, at.h);
      a = f.srcAlpha;
    } else {
      a = S->opacitySet ? S->opacity : 1;
      Ws = worldAround(*S);
      show(*S, f.scaled, at);
    }
    pin(*S, target.x, target.y);
    under(*S, wanted, Ws);
    // The old copy stays fully visible until half way and is gone at 95 %.
    float q = std::clamp((p - 0.5f) / 0.45f, 0.0f, 1.0f);
    S->opacity = a * (1 - q) * k;
    S->opacitySet = true;
    S->lift = true;
    lifted.push_back({S, layer});
  }

  bool oklab = f.anim.Oklab;
  matchLook look = mixLook(oklab, f.lookFrom, f.lookTo, p);
  // Must come before show and pin, which append their own parts to this transform.
  n.more().transform = look.turn;
  if (f.morph) {
    // The glyphs are drawn by the morph; the text is not laid out again.
    n.x = at.x;
    n.y = at.y;
    n.w = at.w;
    n.h = at.h;
    contentRec* K = n.st != nullptr ? n.st->crec.get() : nullptr;
    if (K != nullptr && K->morph != nullptr) {
      K->morph->toX = target.x - at.x;
      K->morph->toY = target.y - at.y;
      K->morph->toFrame = rt.frame;
    }
    if (K != nullptr) {
      float t = std::clamp(static_cast<float>(K->k.value), 0.0f, 1.0f);
      look.text = mixPremultiplied(oklab, t, K->oldColor, f.lookTo.text);
    }
    // A morphing text skips pin, so the shift of its nearest flying ancestor is taken out here
    // instead.
    for (node* a = n.parent; a != nullptr; a = a->parent) {
      if (!a->lift) continue;
      auto up = flights.find(a->id);
      if (up == flights.end()) continue;
      if (up->second->shiftX != 0 || up->second->shiftY != 0)
        n.more().transform =
            n.more().transform.Then(Translation(-up->second->shiftX, -up->second->shiftY));
      break;
    }
    f.shiftX = f.shiftY = 0;
  } else {
    show(n, f.scaled, at);
    std::tie(f.shiftX, f.shiftY) = pin(n, target.x, target.y);
  }
  under(n, wanted, Wn);

  float v = look.opacity;
  if (S != nullptr) {
    // Fully opaque from half way on, while the copy still covers it.
    float u = std::min(2 * p, 1.0f) - 1;
    v *= std::sqrt(1 - u * u);
  }
  n.opacity = v * k;
  n.opacitySet = true;
  if (look.text != f.lookTo.text && !f.morph) {
    n.ts.color = look.text;
    n.ts.set |= kTextColor;
  }
  n.radius = look.radius;
  if (f.scaled && !f.morph && n.w > 0 && n.h > 0) {
    // The content is scaled: the corners keep their interpolated size.
    float m = 2 / (at.w / n.w + at.h / n.h);
    for (float& r : n.radius) r *= m;
  }
  n.lift = true;
  // Queued after its source, so it is painted on top of the fading copy.
  lifted.push_back({&n, layer});
  return {Wm, look};
}

// Continues a flight whose element was not built in this frame, on that element's copy inside an
// exit ghost. It needs at least one earlier step, which filled in the target look and colours.
// False tells moveAll to erase the flight.
bool matches::flyOn(flight& f, uint64_t id, const std::vector<transitionUse>& uses,
                    base::TimePoint now) {
  if (!f.fly || !f.stepped) return false;
  transitionSet& set = *rt.transitions;
  uint64_t frame = rt.frame;
  if (f.copy == nullptr) {
    for (auto& [rid, R] : set.trans) {
      if (R->ghost == nullptr || R->built == frame) continue;
      if (node* c = copyIn(*R->ghost->root, id); c != nullptr) {
        f.copy = c;
        f.copyIn = rid;
        f.copyOwner = R->ghost.get();
        break;
      }
    }
  }
  if (f.copy == nullptr) return false;
  // The ghost is looked up again in each frame before the remembered copy is touched. If its
  // record is gone, holds a different ghost or was built again, the pointer may no longer be
  // valid.
  auto G = set.trans.find(f.copyIn);
  if (G == set.trans.end() || G->second->ghost == nullptr ||
      G->second->ghost.get() != f.copyOwner || G->second->built == frame)
    return false;
  node& copy = *f.copy;
  if ((copy.flags & kFlagInvisible) != 0) return false;
  matchBox target = boxOfNode(copy);
  advanced a = advance(f, now, target);
  bool oklab = f.anim.Oklab;
  if (a.moving) {
    flightColors& c = f.colors;
    if (c.moving) {
      ui::advance(c.k, now);
      float t = 1;
      if (running(c.k)) {
        t = std::clamp(static_cast<float>(c.k.value), 0.0f, 1.0f);
      } else {
        c.moving = false;
      }
      copy.bg = mixPremultiplied(oklab, t, c.from[0], c.target[0]);
      copy.borderC = mixPremultiplied(oklab, t, c.from[1], c.target[1]);
    }
    // The lifted copy is painted apart from its parents and would miss their fading. Leaving
    // ancestors at 0.5 and 0.8 give k = 0.4.
    float k = 1;
    for (const node* up = copy.parent; up != nullptr; up = up->parent)
      if (up->leaving != 0 && up->opacitySet) k *= up->opacity;
    fly(f, copy, uses, {a.x, a.y, a.w, a.h}, target, k);
    return true;
  }
  // The flight ends: the copy shows the destination's look.
  copy.more().transform = f.lookTo.turn;
  copy.radius = f.lookTo.radius;
  copy.opacity = f.lookTo.opacity;
  copy.opacitySet = true;
  copy.lift = false;
  if ((copy.ts.set & kTextColor) != 0) copy.ts.color = f.lookTo.text;
  if (f.colors.set) {
    copy.bg = f.colors.target[0];
    copy.borderC = f.colors.target[1];
  }
  return false;
}

void matches::show(node& n, bool scaled, const matchBox& at) {
  if (scaled) {
    shift(n, at.x - n.x, at.y - n.y);
    scale(n, at.w, at.h);
    return;
  }
  showAt(n, at.x, at.y, at.w, at.h);
}

// Changes the transform but not the laid-out size. For a width of 100 shown as 150 about the
// centre, scaling alone moves the left edge 25 to the left, and dx = 100 * 0.5 * 0.5 = 25 brings
// it back. A zero side keeps scale 1.
void matches::scale(node& n, float w, float h) {
  float sx = n.w > 0 ? w / n.w : 1;
  float sy = n.h > 0 ? h / n.h : 1;
  float ox = n.rare().originSet ? n.rare().originX : 0.5f;
  float oy = n.rare().originSet ? n.rare().originY : 0.5f;
  Transform m;
  if (sx != 1 || sy != 1) m = Scaling(sx, sy);
  // The transform acts about the origin; this keeps the top-left corner.
  float dx = n.w * ox * (sx - 1), dy = n.h * oy * (sy - 1);
  if (dx != 0 || dy != 0) m = m.Then(Translation(dx, dy));
  if (!m.IsIdentity()) n.more().transform = n.more().transform.Then(m);
}

// Returns the total shift now carried by transforms, the ancestor's included, which is why
// stopping at the nearest flying ancestor is enough for elements further down.
std::pair<float, float> matches::pin(node& n, float tx, float ty) {
  float s = pixelScale_ > 0 ? pixelScale_ : 1;
  float ax = 0, ay = 0;
  for (node* a = n.parent; a != nullptr; a = a->parent) {
    if (!a->lift) continue;
    auto up = flights.find(a->id);
    if (up == flights.end()) continue;
    ax = up->second->shiftX;
    ay = up->second->shiftY;
    break;
  }
  // The laid-out place differs from the target by whole device pixels, so
  // the content sits on the grid it will have at the end; the fraction and a
  // flying ancestor's shift move into the transform.
  float ex = (n.x - ax) - tx;
  float ey = (n.y - ay) - ty;
  // With scale 2 and an offset of 3.3, 6.6 device pixels round to 7, so fx = -0.2. The layout
  // moves to 3.5, exactly 7 pixels, and the transform takes the -0.2 back.
  float fx = (s * ex - std::round(s * ex)) / s;
  float fy = (s * ey - std::round(s * ey)) / s;
  shift(n, -ax - fx, -ay - fy);
  if (fx != 0 || fy != 0) n.more().transform = n.more().transform.Then(Translation(fx, fy));
  return {ax + fx, ay + fy};
}

// Draws this layer's lifted elements in queue order with full opacity, the whole window as clip
// and their own theme, because the painter's current state belongs to another place in the tree.
// That state is restored at the end.
void matches::paint(Painter& p, node* layer) {
  if (lifted.empty()) return;
  float opacity = p.opacity;
  scene::Rect clip = p.clip;
  const Theme* theme = p.theme;
  node* lifting = p.lifting;
  surfaceSize size = rt.size();
  for (const flier& fl : lifted) {
    if (fl.layer != layer || !shownUp(*fl.e)) continue;
    p.opacity = 1;
    p.clip = {0, 0, size.w, size.h};
    // The shared pointer keeps the theme alive while the painter uses it through a plain pointer.
    std::shared_ptr<const Theme> own = nearestTheme(*fl.e);
    p.theme = own.get();
    p.lifting = fl.e;
    p.element(*fl.e);
  }
  p.opacity = opacity;
  p.clip = clip;
  p.theme = theme;
  p.lifting = lifting;
}

// The node e itself is not tested. Below a match the search stops, as hiding the match covers its
// descendants through the ancestor check in shownUp.
void hideCopies(node& e, const std::vector<uint64_t>& ids) {
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (std::find(ids.begin(), ids.end(), c->id) != ids.end()) {
      c->flags |= kFlagInvisible;
    } else {
      hideCopies(*c, ids);
    }
  }
}

node* copyIn(node& e, uint64_t id) {
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (c->id == id) return c;
    if (node* below = copyIn(*c, id); below != nullptr) return below;
  }
  return nullptr;
}

}  // namespace orvo::ui
