#include "orvo/ui/core/context.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "base/error.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/text/inline_text.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {

elementOwner* newElementOwner(engine* rt) {
  // A window's engine is made on its UI thread; several windows, or tests,
  // may make theirs on threads of their own. The deque keeps each owner
  // where it was made.
  static std::mutex mu;
  static std::deque<elementOwner> owners;
  std::lock_guard lock(mu);
  return &owners.emplace_back(elementOwner{rt, 0});
}

void context::reset(base::TimePoint frameTime, float width, float height) {
  rt->epoch++;
  for (state* st : rt->notices) {
    if (st->typing) rt->typedInputs.push_back(st);
    st->changed = false;
    st->submitted = false;
    st->noticeQueued = false;
    st->changeDelivered = false;
    st->submitDelivered = false;
  }
  rt->notices.clear();
  resetInputs(*rt);
  // Callbacks left by a build that did not run its pass to the end point at
  // nodes this reset recycles.
  rt->afterBuild.clear();
  rt->building = 0;
  auto generation = static_cast<uint32_t>(rt->epoch);
  if (generation == 0) {
    // Handles made with the old owner must never resolve again, even though
    // generations will repeat.
    rt->owner->rt = nullptr;
    rt->owner = newElementOwner(rt);
  }
  rt->owner->generation = generation;
  keySet = false;
  nextKey = ui::Key();
  last = {};
  dirty = std::max(dirty, used);
  used = 0;
  now = frameTime;
  w = width;
  h = height;
  dividers.clear();
  reveal.clear();
  inert = false;
  router = nullptr;
  routers = 0;
  // The routers built in this pass name the pages they keep again.
  rt->kept.clear();

  node* r = alloc();
  r->c = this;
  r->kind = Kind::kBox;
  r->id = kRootId;
  r->width = {width, 1};
  r->height = {height, 1};
  r->st = rt->lookState(kRootId, rootSlot).first;
  rootSlot = r->slot = rt->slotOf(r->st, rootSlot);
  r->dir = windowRightToLeft(*rt) ? kDirRTL : 0;
  r->noteStyle(r->width, r->height, r->dir);
  // An engine without a window (a layout or paint harness) has no theme to
  // draw with; the text system's defaults apply.
  if (rt->host != nullptr) {
    rt->startPassTheme();
    applyRootTheme(*r, rt->passTheme);
    std::string language = rt->host->locale();
    if (!language.empty()) r->Lang(language);
  }
  parent = r;
  root = r;
  overlay = nullptr;
}

node* context::alloc() {
  auto slot = static_cast<size_t>(used);
  size_t room = chunks.size() * kChunkSize;
  if (slot == room) {
    chunks.push_back(std::make_unique<chunk>());
    room += kChunkSize;
  }
  // The record a few allocations ahead, which resetNode will rewrite whole,
  // and for a nearer one, whose record has come in by then, the blocks its
  // reset lets go of: its text's heap block, which freeing it writes, and
  // its layout, beside which make_shared keeps the count.
  if (size_t ahead = slot + kPrefetchRecords; ahead < room)
    prefetchBytes(at(static_cast<int32_t>(ahead)), sizeof(node));
  if (size_t near = slot + kPrefetchRecords / 2; near < room) {
    const node* n = at(static_cast<int32_t>(near));
    __builtin_prefetch(n->text.data(), 1);
    if (const text::Layout* l = n->tl.get()) __builtin_prefetch(l, 1);
  }
  node* n = at(used);
  used++;
  resetNode(*n);
  n->serial = used;
  n->epoch = rt->epoch;
  return n;
}

node* context::newElement(Kind kind) {
  if (parent == nullptr) base::Fatal("ui: element created outside of a view function");
  if (parent->kind == Kind::kText && kind != Kind::kText) {
    base::Fatal("ui: only text elements (Text, Link, RichText) go inside a text");
  }
  node* prev = parent->last;
  node* n = alloc();
  n->c = this;
  n->kind = kind;
  n->id = childId(parent->id, static_cast<uint64_t>(parent->nchild), kind);
  n->dir = parent->dir & ~kDirExplicit;
  n->noteStyle(n->dir);
  bool keyed = keySet;
  if (keyed) {
    n->id = keyedId(parent->id, nextKey);
    n->moreExtra().key = std::move(nextKey);
    nextKey = ui::Key();
    keySet = false;
  }
  add(parent, n);
  // The last build's element at this place usually has this id: its slot
  // finds the state without hashing.
  const node* before = prev != nullptr ? prev : parent;
  uint32_t hint = rt->slotHint(before->st, before->slot, prev != nullptr);
  auto [st, duplicate] = rt->lookState(n->id, hint);
  n->st = st;
  n->slot = rt->slotOf(st, hint);
  rt->linkSlot(before->st, before->slot, prev != nullptr, n->slot);
  // An element keyed right after it was made (Element.Key) finds its keyed
  // state through the same link.
  last = {n, before->st, before->slot, prev != nullptr, hint};
  if (keyed && duplicate) rt->duplicateKey(n->id, n->extra().key);
  return n;
}

node* context::overlayRoot() {
  if (overlay != nullptr) return overlay;
  node* n = alloc();
  n->c = this;
  n->kind = Kind::kBox;
  n->id = kOverlayId;
  n->flags = kFlagAbsolute | kFlagPassThrough;
  n->dir = root->dir;
  for (length& side : n->moreExtra().inset) side = {0, 1};
  n->noteStyle(n->dir);
  n->depth = 1;
  n->st = rt->lookState(kOverlayId, overlaySlot).first;
  overlaySlot = n->slot = rt->slotOf(n->st, overlaySlot);
  overlay = n;
  return n;
}

node* context::Children(node* n, base::FunctionRef<void()> fn) {
  node* saved = parent;
  parent = n;
  if (n->extra().themed != nullptr && rt != nullptr) {
    // A SetTheme inside the subtree changes the window's theme; when the
    // window's theme was in force before, the new one is afterwards.
    bool followsWindow = rt->passTheme == rt->windowTheme;
    Theme before = rt->passTheme;
    rt->setPassTheme(*n->extra().themed);
    fn();
    rt->setPassTheme(followsWindow ? rt->windowTheme : before);
  } else {
    fn();
  }
  parent = saved;
  if (n->kind == Kind::kText && n->first != nullptr) inlineText(*n);
  return n;
}

void context::setNextKey(ui::Key key) {
  nextKey = std::move(key);
  keySet = true;
}

node* context::Key(node* n, const ui::Key& key) {
  if (!n->extra().widget.empty()) {
    base::Fatal("ui: Key on a " + n->extra().widget +
                ", whose state was initialized: use Context.Key before construction");
  }
  rekey(n, key);
  return n;
}

void context::rekey(node* n, const ui::Key& key) {
  uint64_t id = keyedId(n->parent != nullptr ? n->parent->id : 0, key);
  bool changed = id != n->id;
  // The link that led to n is moved to the keyed state, so that the next
  // build's n finds it; that is known only while n is the newest element.
  bool newest = last.n == n && last.from != n->st;
  if (changed && n->st != nullptr) {
    state* old = n->st;
    if (const stateSlot* s = rt->slotEntry(*old); s != nullptr && s->lookedSeen != 0) {
      // It existed before this pass: leave it to pruning unless built again.
      rt->noteBuilt(*old, s->lookedSeen, s->lookedPass);
    } else {
      rt->dropState(old);
    }
  }
  uint32_t hint = kNoSlot;
  if (!changed && n->st != nullptr) {
    hint = n->st->slot;
  } else if (newest) {
    hint = last.hint;
  }
  auto [st, duplicate] = rt->lookState(id, hint);
  n->slot = rt->slotOf(st, hint);
  if (newest) rt->linkSlot(last.from, last.fromSlot, last.sibling, n->slot);
  if (duplicate && changed) rt->duplicateKey(id, key);
  n->id = id;
  n->st = st;
  n->moreExtra().key = key;
}

void context::finish(bool exitsBuilt) {
  int need = (used + kChunkSize - 1) / kChunkSize + 1;
  int limit = std::min(std::max(dirty, used), need * kChunkSize);
  limit = std::min(limit, static_cast<int>(chunks.size()) * kChunkSize);
  for (int slot = used; slot < limit; slot++) resetNode(*at(slot));
  if (static_cast<int>(chunks.size()) > need) chunks.resize(need);

  int spareNeed = exitsBuilt ? need : 1;
  int spareLimit =
      std::min(spareDirty, std::min(spareNeed, static_cast<int>(spare.size())) * kChunkSize);
  for (int slot = 0; slot < spareLimit; slot++)
    resetNode((*spare[slot / kChunkSize])[slot % kChunkSize]);
  if (static_cast<int>(spare.size()) > spareNeed) spare.resize(spareNeed);
  dirty = used;
  spareDirty = 0;
}

void context::swapArenas() {
  std::swap(chunks, spare);
  spareDirty = dirty;
  used = 0;
  dirty = 0;
}

node* context::resolve(const elementOwner* owner, int32_t slot, uint32_t generation) const {
  if (owner == nullptr || owner->rt != rt || owner->generation != generation) return nullptr;
  if (slot < 0 || slot >= used) return nullptr;
  return at(slot);
}

}  // namespace orvo::ui
