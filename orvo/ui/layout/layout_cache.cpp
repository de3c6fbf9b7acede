// The layout memo. The tree is rebuilt every frame, but most of it is the
// same as in the last frame: each element's layout inputs are compared with
// the record its state kept, and a subtree whose inputs are all unchanged
// and that is offered the same size replays its stored boxes instead of
// being laid out again. Text shaping, the dominant cost, is avoided as well.
// The memo's own walk makes the replay below a reused element while the
// records are in cache, so that a steady frame walks its tree once for
// layout before placement; the layout takes that replay back when the
// element is offered another size after all.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::ui {
namespace {

// The memo's hash of layout inputs, mixed in four independent lanes so that
// consecutive words do not wait on each other. Each step is a bijection of
// the lane for a given word, so a difference confined to one lane always
// survives; the lanes are rotated apart, folded and finalised once. Inputs
// of varying length (strings, track lists) are folded into one word first.
// A word always enters the first lane and the lanes then turn by one, so
// that no lane is chosen by a running count: an indexed lane lives in memory
// and every word would wait on a store and a load of it.
class inputHash {
 public:
  void add(uint64_t w) {
    uint64_t mixed = step(a_, w);
    a_ = b_;
    b_ = c_;
    c_ = d_;
    d_ = mixed;
    n_++;
  }
  void add(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    add(static_cast<uint64_t>(bits));
  }
  void add(float a, float b) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    add((static_cast<uint64_t>(x) << 32) | y);
  }
  void add(const std::array<float, 4>& v) {
    add(v[0], v[1]);
    add(v[2], v[3]);
  }
  // Bytes that may come from outside (a message, a file name) go in through
  // the process's seeded hash: the lanes' steps are linear, and a text built
  // to collide under them would keep a stale layout on screen. Most
  // elements have no ellipsis and no spans: empty bytes, which no text can
  // be built to imitate, take a fixed word rather than a call.
  void add(std::string_view bytes) { add(bytes.empty() ? kNoBytes : hashBytes(bytes)); }
  void add(const styleName& name) {
    add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&name.str())));
  }
  uint64_t done() const {
    return mix(a_ ^ std::rotl(b_, 16) ^ std::rotl(c_, 32) ^ std::rotl(d_, 48) ^ (n_ * kStep));
  }

 private:
  static constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull;
  static constexpr uint64_t kNoBytes = 0xD6E8FEB86659FD93ull;
  static uint64_t step(uint64_t h, uint64_t w) { return (h + w) * kStep; }

  size_t n_ = 0;
  uint64_t a_ = 1, b_ = 2, c_ = 3, d_ = 4;
};

// Packs up to eight bytes into one word.
constexpr uint64_t bytes8(uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0, uint8_t e = 0,
                          uint8_t f = 0, uint8_t g = 0, uint8_t h = 0) {
  return static_cast<uint64_t>(a) | static_cast<uint64_t>(b) << 8 | static_cast<uint64_t>(c) << 16 |
         static_cast<uint64_t>(d) << 24 | static_cast<uint64_t>(e) << 32 |
         static_cast<uint64_t>(f) << 40 | static_cast<uint64_t>(g) << 48 |
         static_cast<uint64_t>(h) << 56;
}

// Up to eight one-byte fields that the record keeps side by side (node.h),
// read as one word rather than packed a byte at a time.
template <size_t N>
uint64_t byteRun(const void* first) {
  static_assert(N <= sizeof(uint64_t));
  uint64_t word = 0;
  std::memcpy(&word, first, N);
  return word;
}

// Everything the memo compares besides the parent, index and child count:
// the text, the layout style (as the fold of its writes, see layoutStyle),
// the masked flags, the kind, hidden and sticky, the media size, what the
// extra block holds for layout (grid tracks, minimum and maximum sizes,
// insets and the ellipsis) and the span string. The text goes in by hash rather
// than as a copy, so that the comparison reads the element's text alone and
// not a second heap block kept in the state.
uint64_t layoutInputs(const node& e, const nodeExtra& extra, uint32_t flags,
                      const std::array<float, 2>& media, std::string_view spans) {
  inputHash h;
  h.add(std::string_view(e.text));
  h.add(e.styleWrites);
  h.add(static_cast<uint64_t>(flags) | static_cast<uint64_t>(static_cast<uint8_t>(e.kind)) << 32 |
        static_cast<uint64_t>(e.hidden) << 40 | static_cast<uint64_t>(e.sticky) << 48);
  h.add(media[0], media[1]);
  // Lists go in as one word each (see inputHash). An element that wrote no
  // extra block has two empty lists of tracks and the defaults of the rest.
  if (!e.extraSet) {
    h.add(uint64_t{0});
    h.add(uint64_t{0});
  } else {
    for (const std::vector<Track>* tracks : {&extra.cols, &extra.rows}) {
      h.add(static_cast<uint64_t>(tracks->size()));
      if (tracks->empty()) continue;
      inputHash list;
      for (const Track& t : *tracks) {
        list.add(bytes8(static_cast<uint8_t>(t.kind), t.minContent));
        list.add(t.v, t.min);
      }
      h.add(list.done());
    }
    // Most blocks are a key's or a label's and hold none of the sizes,
    // insets and ellipsis, whose defaults then need no words of their own:
    // a bound without set bits and an inset without a unit count for
    // nothing in the layout.
    const std::array<length, 4>& in = extra.inset;
    if ((extra.minW.set | extra.minH.set | extra.maxW.set | extra.maxH.set | in[0].u | in[1].u |
         in[2].u | in[3].u) != 0 ||
        !extra.ellipsis.empty()) {
      for (const bound* b : {&extra.minW, &extra.minH, &extra.maxW, &extra.maxH}) {
        h.add(b->px, b->pct);
        h.add(uint64_t{b->set});
      }
      for (const length& side : in)
        h.add(static_cast<uint64_t>(std::bit_cast<uint32_t>(side.v)) | uint64_t{side.u} << 32);
      h.add(std::string_view(extra.ellipsis));
    }
  }
  h.add(spans);
  return h.done();
}

// The layout-relevant part of a text style; fields whose bit is clear do
// not count.
uint64_t textInputs(const textBase& s) {
  uint32_t set = s.set & kTextLayoutBits;
  if (set == 0) return 0;
  inputHash h;
  h.add(static_cast<uint64_t>(set));
  if ((set & 0x1) != 0) h.add(s.family);
  if ((set & 0x2) != 0) h.add(s.size);
  if ((set & 0x4) != 0) h.add(static_cast<uint64_t>(static_cast<uint32_t>(s.weight)));
  if ((set & 0x8) != 0) h.add(bytes8(s.italic));
  if ((set & 0x20) != 0) {
    h.add(s.lineHeight);
    h.add(bytes8(s.fixedLine));
  }
  if ((set & 0x40) != 0) h.add(bytes8(s.align));
  if ((set & 0x200) != 0) h.add(s.spacing);
  if ((set & 0x400) != 0) h.add(s.features);
  if ((set & 0x8000) != 0) h.add(s.lang);
  if ((set & 0x80000) != 0) h.add(s.tabSize);
  // 0 stays the hash of a style that sets nothing.
  return h.done() | 1;
}

// What the commit takes by value from a plain rare block: the menu marks
// it copies into the state, and the ring offset the ink makes room for.
uint64_t rareCommitInputs(const nodeRare& r) {
  inputHash h;
  h.add(bytes8(r.hasContextMenu, r.opensMenu));
  h.add(r.ringOffset);
  return h.done();
}

// Whether the rare block of an element holds nothing a skipped commit would
// leave stale: no callable (hit test, input handler, observer, copy), which
// must be copied from the pass that built it as it may hold that pass's
// references, no web view or glass material, which the commit hands on,
// and no transform or pose. Its other fields are painting's, layout's and
// accessibility's, which read the node, or go in by value (rareCommitInputs).
// Most rare blocks are a rich text's span string, a context menu's mark or
// an accessible description.
bool plainRare(const nodeRare& r) {
  if (r.hitFn || r.inputFn || r.observeFn || r.copyData) return false;
  if (r.webView != nullptr || r.material != nullptr) return false;
  return r.transform.IsIdentity() && r.translatePct[0] == 0 && r.translatePct[1] == 0 &&
         !r.poseM.Set && !r.backface;
}

// An element the commit can skip with its unchanged subtree: it has none
// of what the commit hands elsewhere than its own state (focus order,
// scopes, groups, observers, web views, text clients, inline fragments),
// no transform or pose, no offsets of its own besides its box (scrolling,
// stickiness, attachment, exits) and nothing rarely set that the commit
// must copy afresh (plainRare). The inputs of a plain rare block go to
// rare, which stays 0 for an element without one.
bool plainForCommit(const node& e, const nodeExtra& extra, uint64_t& rare) {
  constexpr uint32_t kSpecial =
      kFlagFocusable | kFlagModal | kFlagRouterPage | kFlagScrollX | kFlagScrollY | kFlagTextField;
  // Nearly every element is plain: the links and switches that would make
  // it more are taken together, so that it is one test rather than a chain
  // of them.
  auto word = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  uintptr_t links = word(e.scrollWith) | word(extra.list) | word(extra.track) |
                    word(extra.popover) | word(extra.rowsOf) | word(extra.barsFrom) |
                    word(extra.focusTo) | word(extra.textClient.get());
  // The bytes from attach to ghostCopy: the anchor pair, z-ordering,
  // content transition, pose, lift, focus group, maximize button and ghosts.
  uint64_t switches = byteRun<8>(&e.attach) | e.ghostCopy | (e.flags & kSpecial) |
                      static_cast<uint32_t>(extra.zIndex) | e.leaving | e.sticky;
  if ((links | switches | static_cast<uint64_t>(e.rareSet)) != 0) [[unlikely]] {
    if ((links | switches) != 0 || !plainRare(*e.rareBlock)) return false;
    rare = rareCommitInputs(*e.rareBlock);
  }
  if (extra.clipSettings != nullptr && extra.clipSettings->active()) return false;
  return !(e.kind == Kind::kText && e.first != nullptr) &&
         !(e.parent != nullptr && e.parent->kind == Kind::kText);
}

// The commit inputs of a plain element besides its layout inputs and box:
// what the commit copies into its state and what its ink is made of.
uint64_t commitInputs(const node& e, const nodeExtra& extra) {
  const std::vector<shadow>& shadows = e.shadows();
  inputHash h;
  h.add((static_cast<uint64_t>(e.flags) << 32) | (static_cast<uint64_t>(e.role) << 16) |
        bytes8(e.hidden));
  // The bytes from cursor to undimmed: the cursor, the ring, the tooltip,
  // the input and accessibility marks, the caret's switches, the scroll
  // bars, the checked mark and the opacity and dimming switches.
  h.add(byteRun<8>(&e.cursor));
  h.add(byteRun<4>(&e.hideScrollbars) | static_cast<uint64_t>(shadows.size()) << 32);
  // The caret an element draws itself lies in its extra block.
  if (e.extraSet) {
    const Rect& caret = extra.caret;
    h.add(caret.X, caret.Y);
    h.add(caret.W, caret.H);
  }
  h.add(e.radius);
  h.add(extra.blur);
  // The list goes in as one word (see inputHash).
  if (!shadows.empty()) {
    inputHash list;
    for (const shadow& s : shadows) {
      list.add(s.x, s.y);
      list.add(s.blur, s.spread);
      list.add(bytes8(s.color.R, s.color.G, s.color.B, s.color.A, s.inset));
    }
    h.add(list.done());
  }
  // 0 stays the mark of an element that is not plain.
  return h.done() | 1;
}

std::array<float, 2> mediaOf(node& e) {
  if (e.kind != Kind::kImage && e.kind != Kind::kIcon) return {0, 0};
  engine& rt = *e.c->rt;
  if (!rt.hooks.intrinsicSize) return {0, 0};
  auto [w, h] = rt.hooks.intrinsicSize(e);
  return {w, h};
}

void forgetResult(layoutRecord& r) {
  r.sized = false;
  r.boxed = false;
  r.measuredOK = false;
}

// Subtrees always laid out afresh: the text of a text element with inline
// children depends on them in ways the record does not hold.
bool opaque(const node& e) { return e.kind == Kind::kText && e.first != nullptr; }

// What the layout of an element at its recorded size writes of the element
// itself: its size, and its text's layout or its content size.
inline void replayOwn(node& e, const layoutRecord& r) {
  e.w = r.w;
  e.h = r.h;
  switch (e.kind) {
    case Kind::kText:
      e.tl = r.tl;
      if ((e.flags & kFlagSelectableText) != 0) [[unlikely]]
        tellSelectionLaidOut(e);
      return;
    case Kind::kImage:
    case Kind::kIcon:
      return;
    case Kind::kTextInput:
    case Kind::kBox:
      e.contentW = r.contentW;
      e.contentH = r.contentH;
      return;
  }
}

// Whether a reused child's replay can be made by the memo itself, while its
// record is still in cache, rather than by the layout's walk: one its
// parent's layout laid out must be reused at the size its parent gave it,
// with its own children replayed already. A selectable text tells its
// editor where it lies from what its build and its record hold, which the
// memo has as well as the layout: the build readies the texts for
// selection before either runs.
bool replaysWithParent(const node& c) {
  if ((c.lay & kLayReuse) == 0) return false;
  const layoutRecord& cr = c.st->lay;
  if (!cr.boxed) return true;
  if (!cr.sized || cr.w != cr.box.W || cr.h != cr.box.H) return false;
  return c.kind != Kind::kBox || (c.lay & kLayReady) != 0;
}

// The replay of a reused box's children (reuseBox), made by the memo when
// each of them replaysWithParent.
void replayChildren(node& e) {
  for (node* c = e.first; c != nullptr; c = c->next) {
    const layoutRecord& cr = c->st->lay;
    c->x = cr.box.X;
    c->y = cr.box.Y;
    if (cr.boxed) {
      c->lay |= kLayReplayed;
      replayOwn(*c, cr);
    } else {
      c->w = cr.box.W;
      c->h = cr.box.H;
    }
  }
  e.lay |= kLayReady;
}

}  // namespace

// Out of line: the replay that calls it is inlined into the memo's walk,
// and few texts are selectable.
[[gnu::noinline]] void tellSelectionLaidOut(node& e) {
  engine& rt = *e.c->rt;
  if (rt.hooks.selectableLaidOut) {
    rt.hooks.selectableLaidOut(e, e.border[3] + e.pad[3], e.border[0] + e.pad[0]);
  }
}

// Takes back what the memo replayed below e (kLayReady) when e is laid out
// after all: its children are as a fresh build left them, apart from what
// their own replay wrote below them, which their own layout keeps or takes
// back in turn.
void takeBackReplay(node& e) {
  e.lay &= static_cast<uint8_t>(~kLayReady);
  for (node* c = e.first; c != nullptr; c = c->next) {
    c->x = c->y = c->w = c->h = 0;
    if ((c->lay & kLayReplayed) != 0) {
      c->lay &= static_cast<uint8_t>(~kLayReplayed);
      c->tl = nullptr;
      c->contentW = c->contentH = 0;
    }
  }
}

void beginLayout(engine& rt, node& root) {
  rt.layouts++;
  bool dirty = !rt.layGenOK || rt.layGen != rt.gen;
  rt.layGen = rt.gen;
  rt.layGenOK = true;
  sameLayout(root, 0, 0, dirty);
}

// The head of a long text: the compare reads on from there in order, which
// the processor's own prefetcher follows.
constexpr size_t kPrefetchTextBytes = 256;

bool sameLayout(node& e, uint64_t parentId, int index, bool dirty) {
  engine& rt = *e.c->rt;
  // Records a few elements ahead, then for a nearer one (whose record was
  // asked for earlier) the lines of its memo that the comparison and the
  // replay read and write (the measurements' is read only when needed) and
  // the heap blocks the compare reads: the text and the shadows' list. For
  // the next element, whose memo was asked for well before, what that list
  // holds and, for a text, the layout its replay takes a reference to: the
  // count sits beside the layout (make_shared). No further ahead: the
  // layout's address lies in the memo, and reading it sooner waits on that
  // line, which on a busy memory bus held the walk up longer than the
  // reference's miss.
  if (const node* far = e.c->ahead(e, 2 * kPrefetchRecords)) {
    prefetchBytes(far, sizeof(nodeWalk));
    prefetchBytes(far->memoBegin(), static_cast<size_t>(far->memoEnd() - far->memoBegin()));
  }
  if (const node* near = e.c->ahead(e, 2 * kPrefetchStates);
      near != nullptr && near->st != nullptr) {
    const layoutRecord& lay = near->st->lay;
    __builtin_prefetch(&lay.box, 1);
    __builtin_prefetch(&lay.layout, 1);
    prefetchBytes(near->text.data(), std::min(near->text.size(), kPrefetchTextBytes));
    if (near->shadowsSet) __builtin_prefetch(near->shadowBlock.get());
  }
  if (const node* next = e.c->ahead(e, 1); next != nullptr) {
    if (next->kind == Kind::kText && next->st != nullptr) {
      if (const text::Layout* l = next->st->lay.tl.get()) __builtin_prefetch(l, 1);
    }
    if (next->shadowsSet) __builtin_prefetch(next->shadowBlock->data());
  }
  // A second layout of the pass starts from what the first measured.
  if ((e.lay & kLayMeasured) != 0) measuredToWrite(e);
  layoutRecord& r = e.st->lay;
  if (r.layout == rt.layouts) {
    // Two elements of this pass share the state: neither can trust it.
    r.ok = false;
    forgetResult(r);
    e.lay = 0;
    int i = 0;
    for (node* c = e.first; c != nullptr; c = c->next) sameLayout(*c, e.id, i++, /*dirty=*/true);
    return false;
  }
  e.lay = kLayRecord;
  std::array<float, 2> media = mediaOf(e);
  const uint32_t flags = e.flags & kMemoFlags;
  bool fresh = r.ok && r.layout + 1 == rt.layouts;
  uint64_t ts = textInputs(e.ts);
  bool textSame = fresh && ts == r.ts;
  r.ts = ts;
  // The span string of a rich text; a text with inline children is laid
  // out afresh anyway.
  std::string_view spans;
  if (e.kind == Kind::kText && e.first == nullptr) spans = textSpans(e);
  const nodeExtra& extra = e.extra();
  uint64_t inputs = layoutInputs(e, extra, flags, media, spans);
  bool same = fresh && inputs == r.inputs && parentId == r.parent && e.nchild == r.nchild;
  // A keyed element that only changed its place among its siblings keeps
  // its own subtree's layout, which nothing of its place enters; its parent
  // must place its children again.
  bool moved = same && index != r.index;
  bool unchanged = same && !moved;
  if (!unchanged) {
    r.inputs = inputs;
    r.parent = parentId;
    r.index = index;
    r.nchild = e.nchild;
    r.ok = true;
  }
  r.layout = rt.layouts;
  uint64_t rare = 0;
  // A rare block's part that cancels the rest to 0 only makes the element
  // be committed as one that is not plain.
  uint64_t commit = plainForCommit(e, extra, rare) ? commitInputs(e, extra) ^ rare : 0;
  bool commitSame = commit != 0 && fresh && commit == r.commit;
  r.commit = commit;
  bool result = same && textSame && !dirty;
  if (e.hidden) return result && !moved;
  bool cleared = opaque(e);
  bool replayable = e.kind == Kind::kBox;
  if (cleared) {
    for (node* c = e.first; c != nullptr; c = c->next) keepNoLayout(*c);
  } else {
    int i = 0;
    for (node* c = e.first; c != nullptr; c = c->next) {
      // A changed text style dirties the descendants that inherit it.
      bool childSame = sameLayout(*c, e.id, i++, dirty || !textSame);
      result = result && childSame;
      commitSame = commitSame && (c->lay & kLayCommit) != 0;
      replayable = replayable && replaysWithParent(*c);
    }
  }
  // A list lays its rows out from its ListState and scroll offset, which
  // the record does not hold.
  if (!result || e.kind == Kind::kTextInput || e.attach != 0 || cleared || extra.list != nullptr) {
    forgetResult(r);
    return false;
  }
  e.lay |= kLayReuse;
  if (commitSame) e.lay |= kLayCommit;
  // Most replayed elements are never measured again in this pass: their
  // measurements stay in the record, where measuredOf reads them.
  if (r.measuredOK) {
    e.lay |= kLayMeasured;
    e.intrOK = r.intrOK;
  }
  if (replayable && r.sized) replayChildren(e);
  return !moved;
}

namespace {
// What an element has measured before its first measurement of the pass.
const measuredCache kNoMeasures;
}  // namespace

const measuredCache& measuredOf(const node& e) {
  if ((e.lay & kLayMeasured) != 0) return e.st->lay.measured;
  return e.measuredSet ? *e.measuredBlock : kNoMeasures;
}

measuredCache& measuredToWrite(node& e) {
  const bool kept = (e.lay & kLayMeasured) != 0;
  if (!kept && e.measuredSet) return *e.measuredBlock;
  if (e.measuredBlock == nullptr) e.measuredBlock = std::make_unique<measuredCache>();
  // The block still holds what the slot's element of an earlier pass
  // measured.
  *e.measuredBlock = kept ? e.st->lay.measured : kNoMeasures;
  e.measuredSet = true;
  e.lay &= static_cast<uint8_t>(~kLayMeasured);
  return *e.measuredBlock;
}

void keepNoLayout(node& e) {
  if ((e.lay & kLayMeasured) != 0) measuredToWrite(e);
  e.lay = 0;
  layoutRecord& r = e.st->lay;
  r.ok = false;
  forgetResult(r);
  for (node* c = e.first; c != nullptr; c = c->next) keepNoLayout(*c);
}

void keepBox(node& e, uint64_t seq, float w, float h) {
  layoutRecord& r = e.st->lay;
  r.sized = true;
  r.w = w;
  r.h = h;
  r.tl = e.tl;
  r.contentW = e.contentW;
  r.contentH = e.contentH;
  // Measurements still in the record are already there.
  if ((e.lay & kLayMeasured) == 0) r.measured = measuredOf(e);
  r.intrOK = e.intrOK;
  r.measuredOK = true;
  for (node* c = e.first; c != nullptr; c = c->next) {
    if ((c->lay & kLayRecord) == 0) continue;
    layoutRecord& cr = c->st->lay;
    cr.box = {c->x, c->y, c->w, c->h};
    cr.boxed = seq < c->laid;
  }
}

void reuseBox(node& e) {
  const layoutRecord& r = e.st->lay;
  replayOwn(e, r);
  if (e.kind != Kind::kBox && e.kind != Kind::kTextInput) return;
  if ((e.lay & kLayReady) != 0) return;
  for (node* c = e.first; c != nullptr; c = c->next) {
    const layoutRecord& cr = c->st->lay;
    c->x = cr.box.X;
    c->y = cr.box.Y;
    if (cr.boxed) {
      layoutBox(*c, cr.box.W, cr.box.H);
    } else {
      c->w = cr.box.W;
      c->h = cr.box.H;
    }
  }
}

}  // namespace orvo::ui
