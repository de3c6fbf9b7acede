/*
 * Paints and commits the children of a parent that uses z-indexes. paintByZ asks paintOrder for
 * the sorted list and paints along it; commitByZ commits in tree order and afterwards rearranges
 * the hit regions the children added. Both can be entered again from within a child, so each works
 * above a base in the engine's shared stacks and cuts back to that base at the end.
 */
#include "orvo/ui/layout/zindex.h"

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

bool raised(const node& c) { return (c.flags & kFlagAbsolute) != 0 || c.sticky; }

// The root's overlay, which stays above every z-index; none for others.
const node* boundaryOf(const node& e) {
  if (e.c == nullptr || &e != e.c->root) return nullptr;
  return e.c->overlay;
}

// A stable insertion sort: child lists are short, and it never allocates.
template <class T, class Less>
void stableSort(T* first, T* last, Less less) {
  // Strict comparison stops an entry behind its equals, which keeps ties in order; an empty range
  // never enters the loop.
  for (T* i = first + (first != last ? 1 : 0); i < last; i++) {
    T v = *i;
    T* j = i;
    for (; j > first && less(v, *(j - 1)); j--) *j = *(j - 1);
    *j = v;
  }
}

void paintByZ(Painter& p, node& e) {
  std::vector<node*> local;
  std::vector<node*>& order = p.rt != nullptr ? p.rt->z.order : local;
  size_t base = order.size();
  paintOrder(e, order);
  bool dividers = (e.flags & kFlagDividers) != 0 && !e.grid;
  // The root paints the flights above its content, just below the overlay.
  node* overlay = e.c != nullptr ? e.c->overlay : nullptr;
  bool flights = e.c != nullptr && &e == e.c->root;
  // Indexes grow while a child paints a nested z-ordered container, which
  // appends above base and takes its entries back before returning.
  for (size_t i = base; i < order.size(); i++) {
    // Read by index each round, because a nested container may grow the vector and move its
    // storage.
    node* c = order[i];
    const int32_t z = c->extra().zIndex;
    // Dividers lie above negative indexes and in-flow children of index 0, and below whatever
    // comes after those.
    if (dividers && (z > 0 || (z == 0 && raised(*c) && c->leaving == 0))) {
      p.dividers(e);
      dividers = false;
    }
    if (flights && c == overlay) {
      paintLifted(p, nullptr);
      flights = false;
    }
    p.child(*c);
  }
  // No child came late enough to trigger the dividers, so they go on top of all of them.
  if (dividers) p.dividers(e);
  if (flights) paintLifted(p, nullptr);
  order.resize(base);
}

void commitByZ(engine& rt, node& e, bool invisible, Rect clip) {
  zScratch& z = rt.z;
  size_t segBase = z.segs.size();
  int hitBase = static_cast<int>(rt.hits.size());
  const node* boundary = boundaryOf(e);
  // In-flow children commit first, then absolute ones; index still records the tree position for
  // the final tie-break.
  for (int walk = 0; walk < 2; walk++) {
    bool absolute = walk == 1;
    bool after = false;
    int index = 0;
    for (node* c = e.first; c != nullptr; c = c->next, index++) {
      if (c == boundary) after = true;
      if (((c->flags & kFlagAbsolute) != 0) != absolute) continue;
      zSeg seg;
      seg.z = c->extra().zIndex;
      seg.index = index;
      seg.hit0 = static_cast<int>(rt.hits.size());
      if (c->leaving != 0) {
        seg.phase = 0;
      } else if (after) {
        seg.rank = 2;
        seg.z = 0;
      }
      if (raised(*c) && c->leaving == 0) seg.phase = 2;
      rt.commitElement(c, invisible, clip);
      seg.hit1 = static_cast<int>(rt.hits.size());
      // Pushed after the child's commit: nested calls have removed their own entries by then, so
      // this parent's segments stay contiguous from segBase.
      z.segs.push_back(seg);
    }
  }
  // sorted and hits are not stacks; they are filled only once no more children will commit, so
  // nested calls cannot overwrite them.
  z.sorted.clear();
  for (size_t i = segBase; i < z.segs.size(); i++) z.sorted.push_back(static_cast<int>(i));
  stableSort(z.sorted.data(), z.sorted.data() + z.sorted.size(), [&](int a, int b) {
    const zSeg& x = z.segs[a];
    const zSeg& y = z.segs[b];
    if (x.rank != y.rank) return x.rank < y.rank;
    if (x.z != y.z) return x.z < y.z;
    if (x.phase != y.phase) return x.phase < y.phase;
    return x.index < y.index;
  });
  z.hits.assign(rt.hits.begin() + hitBase, rt.hits.end());
  rt.hits.resize(hitBase);
  for (int i : z.sorted) {
    const zSeg& seg = z.segs[i];
    // Offsets into the copy are relative to hitBase: with a base of 10, regions 12 to 15 are found
    // at 2 to 5.
    rt.hits.insert(rt.hits.end(), z.hits.begin() + (seg.hit0 - hitBase),
                   z.hits.begin() + (seg.hit1 - hitBase));
  }
  z.hits.clear();
  z.sorted.clear();
  z.segs.resize(segBase);
}

}  // namespace

void paintOrder(node& e, std::vector<node*>& out) {
  size_t start = out.size();
  const node* boundary = boundaryOf(e);
  if (e.ghosts) {
    for (node* c = e.first; c != nullptr; c = c->next) {
      if (c->leaving != 0) out.push_back(c);
    }
  }
  node* from = nullptr;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (c == boundary) {
      from = c;
      break;
    }
    if (!raised(*c) && !(e.ghosts && c->leaving != 0)) out.push_back(c);
  }
  for (node* c = e.first; c != nullptr && c != boundary; c = c->next) {
    if (raised(*c) && c->leaving == 0) out.push_back(c);
  }
  // Ghosts, in-flow and raised children were appended in that order, and the stable sort keeps it
  // among equal indexes. Entries before start belong to the caller and are left alone.
  stableSort(out.data() + start, out.data() + out.size(),
             [](const node* a, const node* b) { return a->extra().zIndex < b->extra().zIndex; });
  // The overlay and its later siblings are appended after the sort, so no index can lift another
  // child above them.
  for (node* c = from; c != nullptr; c = c->next) {
    if (!raised(*c)) out.push_back(c);
  }
  for (node* c = from; c != nullptr; c = c->next) {
    if (raised(*c) && c->leaving == 0) out.push_back(c);
  }
}

void installZOrder() {
  paintStages& slots = stages();
  // A filled slot is kept, so repeated calls change nothing.
  if (!slots.paintByZ) slots.paintByZ = paintByZ;
  if (slots.commitByZ == nullptr) slots.commitByZ = commitByZ;
}

}  // namespace orvo::ui
