// The markdown view's flow of top-level blocks in runs: where the window shows
// the column, which runs are built and which stand as one box of their kept
// or estimated height, the calibration of those estimates, and the height a
// built run measures.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/scroll/scroll.h"

namespace orvo::markdown {

bool viewState::locate(const ui::Context& ctx, ui::Element col) {
  const auto [winW, winH] = ctx.Size();
  const ui::Rect box = col.Bounds();
  const ui::Rect laid = col.LayoutBounds();
  const bool was = placed;
  const float wasY = placedY;
  placed = box.W > 0 || box.H > 0;
  placedY = placed ? box.Y : 0;
  width = laid.W > 0 ? laid.W : winW;
  // Window points to the column's own, under a zoom or scale between them.
  scale = placed && laid.H > 0 && box.H > 0 ? box.H / laid.H : 1;
  const float top = -placedY / scale;
  const float screen = winH / scale;
  // The frame builds before it scrolls, from where the column lay in the
  // last one. At rest, a screen above and below what showed, so that a jump
  // of a page finds its blocks built. While scrolling, an eighth of a screen
  // around what showed and, ahead, as far as the last frame went (up to a
  // screen): a scroll that keeps its pace finds its blocks built, and the
  // blocks it leaves behind are let go.
  const float moved = was && placed ? (placedY - wasY) / scale : 0;
  if (moved == 0) {
    viewTop = top - screen;
    viewBottom = top + 2 * screen;
  } else {
    const float ahead = std::min(std::abs(moved), screen);
    viewTop = top - 0.125f * screen - (moved > 0 ? ahead : 0);
    viewBottom = top + 1.125f * screen + (moved < 0 ? ahead : 0);
  }
  // Before its first commit the column is taken to start at the window's
  // top; one more frame, once, finds out where it lies. A column that is
  // never laid out (hidden, of no size) asks for no frames.
  const bool unplacedFirst = !placed && !askedUnplaced;
  askedUnplaced = !placed;
  return unplacedFirst || placed != was || placedY != wasY;
}

int viewState::chunkOf(int i) const {
  if (i <= 0 || i >= doc->Len()) return -1;
  while (doc->Block(i).Parent > 0) i = doc->Block(i).Parent;
  auto it = std::lower_bound(tops.begin(), tops.end(), i);
  if (it == tops.end() || *it != i) return -1;
  const auto k = static_cast<size_t>(it - tops.begin());
  return static_cast<int>(std::upper_bound(runStart.begin(), runStart.end(), k) -
                          runStart.begin()) -
         1;
}

int64_t viewState::orderKey(int i) const {
  int top = i;
  while (top > 0 && doc->Block(top).Parent > 0) top = doc->Block(top).Parent;
  const bool inNote = top > 0 && doc->Block(top).Kind == parser::KindFootnoteDefinition;
  return (inNote ? int64_t{1} << 32 : 0) + i;
}

void viewState::pinSelection(const ui::Context& ctx) {
  pinFrom = pinTo = -1;
  selFrom = selTo = -1;
  for (auto& [list, lr] : lists) lr.pinFrom = lr.pinTo = -1;
  for (auto& [start, cs] : codes) cs.pinFrom = cs.pinTo = -1;
  // The window's selection across texts, owned by this view's column or
  // shared with an enclosing scope: its two ends, and the texts of the last
  // frame in document order.
  const ui::engine* rt = ctx.alive();
  if (rt == nullptr || rt->textSel.scope == 0 || elems.empty()) return;
  const std::unordered_map<uint64_t, int>& order = rt->selTexts.index;
  auto orderOf = [&order](uint64_t id) {
    auto it = order.find(id);
    return it == order.end() ? -1 : it->second;
  };
  int a = orderOf(rt->textSel.anchor.id);
  int b = orderOf(rt->textSel.caret.id);
  if (a < 0 || b < 0) return;
  if (a > b) std::swap(a, b);
  // The runs of this view's texts from the first at or after one end to the
  // last at or before the other; an end beyond the view pins its end.
  for (const elemInfo& e : elems) {
    const int at = orderOf(e.id);
    if (at < a || at > b) continue;
    const int64_t key = orderKey(e.block);
    selFrom = selFrom < 0 ? key : std::min(selFrom, key);
    selTo = std::max(selTo, key);
    if (const int c = chunkOf(e.block); c >= 0) widenPins(pinFrom, pinTo, c);
    // A code block keeps built the chunks from the first to the last the
    // selection reaches.
    if (const parser::Block& b = doc->Block(e.block); b.Kind == parser::KindCodeBlock) {
      if (auto found = codes.find(b.Start); found != codes.end()) {
        widenPins(found->second.pinFrom, found->second.pinTo, e.line / kCodeChunkLines);
      }
    }
    // Every long list holding the text (the footnotes section holding a
    // note's) keeps built the item runs from the first to the last the
    // selection reaches.
    for (int x = e.block; x > 0; x = doc->Block(x).Parent) {
      auto found = lists.find(doc->Block(x).Parent);
      if (found == lists.end()) continue;
      listRuns& lr = found->second;
      auto it = std::lower_bound(lr.items.begin(), lr.items.end(), x);
      if (it == lr.items.end() || *it != x) continue;
      widenPins(lr.pinFrom, lr.pinTo, static_cast<int>(it - lr.items.begin()) / kChunkBlocks);
    }
  }
}

void viewState::unmeasureRuns() {
  for (chunkExtent& ce : chunks) ce.measured = false;
  for (auto& [list, lr] : lists) lr.unmeasure();
}

void viewState::staleRuns() {
  for (chunkExtent& ce : chunks) ce.stale = ce.measured;
  for (auto& [list, lr] : lists) {
    for (chunkExtent& ce : lr.runs) ce.stale = ce.measured;
  }
}

std::pair<size_t, size_t> viewState::runRange(size_t c) const {
  return {runStart[c], c + 1 < runStart.size() ? runStart[c + 1] : tops.size()};
}

float viewState::estimatedOffset(int from, int to) const {
  if (from <= 0 || to <= from) return 0;
  const float spacing = th.BlockSpacing * th.FontSize;
  const int level = doc->Block(from).Parent;
  float y = 0;
  // The blocks before `to` in each block that holds it, up to from's level,
  // then from's siblings before the one that holds it.
  int x = to;
  while (x > 0 && doc->Block(x).Parent != level) {
    const int parent = doc->Block(x).Parent;
    for (int s = parent + 1; s < x; s = doc->Block(s).Next) y += estimate(s, spacing, width);
    x = parent;
  }
  if (x > 0) {
    for (int s = from; s < x; s = doc->Block(s).Next) y += estimate(s, spacing, width);
  }
  return y * calibration();
}

bool viewState::longList(int i) const {
  const parser::Kind kind = doc->Block(i).Kind;
  if (kind != parser::KindList && kind != parser::KindQuote && kind != parser::KindTable)
    return false;
  int items = 0;
  for ([[maybe_unused]] int item : doc->Children(i)) {
    if (++items > kLongList) return true;
  }
  return false;
}

uint64_t viewState::chunkVersion(size_t c) const {
  const auto [from, to] = runRange(c);
  uint64_t h = 0xcbf29ce484222325ull;
  auto mixIn = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  for (size_t k = from; k < to; k++) {
    const parser::Block& b = doc->Block(tops[k]);
    mixIn(static_cast<uint64_t>(b.Start));
    mixIn(static_cast<uint64_t>(b.End));
    mixIn(static_cast<uint64_t>(b.Next - tops[k]));
    mixIn((static_cast<uint64_t>(b.Kind) << 40) | (static_cast<uint64_t>(b.Open) << 32) |
          b.Revision());
  }
  return h;
}

float viewState::estimate(int i, float margin, float w) const {
  const float em = th.FontSize;
  const parser::Block& b = doc->Block(i);
  switch (b.Kind) {
    case parser::KindFootnoteDefinition:
      return 0;
    case parser::KindThematicBreak:
      return margin + 1 + 0.75f * em;
    default:
      break;
  }
  float size = em;
  float line = th.LineHeight;
  float extra = 0;
  float rowPad = 0;
  bool wraps = true;
  if (b.Kind == parser::KindHeading) {
    size = th.Headings[static_cast<size_t>(std::clamp(b.Level, 1, 6) - 1)].Size * em;
  } else if (b.Kind == parser::KindCodeBlock) {
    size = th.CodeSize * em;
    line = th.CodeLineHeight;
    extra = 2 * th.CodeBlockPadding * size;
    wraps = o != nullptr && o->WrapCode;
  } else if (b.Kind == parser::KindTable) {
    rowPad = 2 * th.TableCellPadding[1] * em;
  }
  // Half an em per character: a fair mean for text in proportional fonts.
  const float perLine = std::max(1.0f, std::floor(w / (0.5f * size)));
  const std::string_view text = doc->Source().substr(
      static_cast<size_t>(b.Start), static_cast<size_t>(std::max(b.End - b.Start, 0)));
  float lines = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    const auto n = static_cast<float>(nl - at);
    lines += wraps ? std::max(1.0f, std::ceil(n / perLine)) : 1.0f;
    at = nl + 1;
  }
  return margin + lines * (line * size + rowPad) + extra;
}

float viewState::calibration() const {
  if (estimatedSum <= 0) return 1;
  return static_cast<float>(std::clamp(laidSum / estimatedSum, 0.25, 4.0));
}

int viewState::topLevel() {
  // The last top-level block of the last frame may have grown or been
  // parsed again, and the one before it may have lent its last line to a
  // table: the chain is followed again from the block before those two,
  // whose subtree an append leaves alone.
  size_t keep = tops.size() >= 2 ? tops.size() - 2 : 0;
  if (keep > 0 && (tops[keep - 1] >= doc->Len() || doc->Block(tops[keep - 1]).Parent != 0)) {
    keep = 0;
  }
  tops.resize(keep);
  const int tail = keep > 0 ? doc->Block(tops.back()).Next : 1;
  for (int i = tail; i < doc->Len(); i = doc->Block(i).Next) tops.push_back(i);
  // The runs before the one holding the first block followed again stay;
  // from that one on, runs are formed again: up to kChunkBlocks blocks, a
  // long list alone.
  const size_t r = static_cast<size_t>(std::upper_bound(runStart.begin(), runStart.end(), keep) -
                                       runStart.begin());
  dirty = r > 0 ? r - 1 : 0;
  size_t k = dirty < runStart.size() ? runStart[dirty] : 0;
  runStart.resize(dirty);
  runShows.resize(dirty);
  while (k < tops.size()) {
    const size_t from = k;
    runStart.push_back(k);
    if (longList(tops[k])) {
      k++;
    } else {
      const size_t end = std::min(tops.size(), k + kChunkBlocks);
      for (k++; k < end && !longList(tops[k]);) k++;
    }
    bool shows = false;
    for (size_t j = from; j < k && !shows; j++)
      shows = doc->Block(tops[j]).Kind != parser::KindFootnoteDefinition;
    runShows.push_back(shows);
  }
  return tail;
}

viewState::flowStep viewState::flowBefore(size_t k) const {
  flowStep f;
  for (size_t j = k; j-- > 0;) {
    const parser::Block& b = doc->Block(tops[j]);
    if (b.Kind == parser::KindFootnoteDefinition) continue;
    f.first = false;
    f.prevHeading = b.Kind == parser::KindHeading ? b.Level : 0;
    break;
  }
  return f;
}

void viewState::runMargins(size_t c, std::array<float, kChunkBlocks>& margins) const {
  const auto [from, to] = runRange(c);
  // The flow before the run is looked for only when it holds a block that
  // shows: the runs of thousands of notes' definitions would each look back
  // over all the definitions before them.
  std::optional<flowStep> f;
  for (size_t k = from; k < to; k++) {
    margins[k - from] = 0;
    if (doc->Block(tops[k]).Kind == parser::KindFootnoteDefinition) continue;
    if (!f) f = flowBefore(k);
    margins[k - from] = marginBefore(tops[k], /*tight=*/false, *f);
  }
}

void viewState::flow(const ui::Context& ctx) {
  const size_t count = runStart.size();
  remeasured = std::numeric_limits<int>::max();
  itemsRemeasured = itemsLeft = itemsEstimated = false;
  estimatedBuilt = std::numeric_limits<int>::max();
  chunks.resize(count);
  frames++;
  // The layout of the runs built in the last frame, committed in their
  // element states, gives their heights.
  auto measure = [this, &ctx](chunkExtent& ce) { return measureRun(ctx, ce); };
  for (const size_t c : boundRuns) {
    if (c < count && measure(chunks[c])) remeasured = std::min(remeasured, static_cast<int>(c));
  }
  boundRuns.clear();
  for (const auto& [list, c] : boundItems) {
    auto found = lists.find(list);
    if (found == lists.end() || c >= found->second.runs.size()) continue;
    listRuns& lr = found->second;
    if (measure(lr.runs[c])) lr.remeasured.note(c, frames);
  }
  boundItems.clear();
  for (const auto& [start, c] : boundCode) {
    auto found = codes.find(start);
    if (found == codes.end() || c >= found->second.chunks.size()) continue;
    codeState& cs = found->second;
    if (measureCodeChunk(ctx, cs.chunks[c])) cs.remeasured.note(c, frames);
  }
  boundCode.clear();
  // The runs read above were laid out under the old numbers.
  if (std::exchange(notesRenumbered, false)) staleRuns();
  lastLeftOut = -1;
  const int target = scrollTo >= 0 ? chunkOf(scrollTo) : -1;
  const int last = static_cast<int>(count) - 1;
  std::array<float, kChunkBlocks> margins{};
  float y = 0;
  leftOutRuns gap;
  // Only the runs an append may have reached are looked at again; the
  // others keep their heights without a look at their blocks.
  auto estimateRun = [&](size_t c, uint64_t version) {
    runMargins(c, margins);
    const auto [from, to] = runRange(c);
    float h = 0;
    for (size_t k = from; k < to; k++) h += estimate(tops[k], margins[k - from], width);
    chunks[c].estimate(h, calibration(), version, width);
  };
  // A run that was built in the last frame keeps that height while its text
  // grows, as it is laid out again if it shows: the version it holds now is
  // returned for the frame to estimate it by if it is left out after all
  // (0: none to take). One unknown, or changed while left out, counts at the
  // estimate of its text until it is built.
  auto sizeRun = [&](size_t c) -> uint64_t {
    chunkExtent& ce = chunks[c];
    if (c < dirty && ce.known) return 0;
    const uint64_t version = chunkVersion(c);
    if (ce.known && ce.version == version) return 0;
    if (ce.known && ce.kept(frames)) return version;
    estimateRun(c, version);
    return 0;
  };
  // Before the column was first laid out, where the window shows it is not
  // known: a new answer shows its top when opened, and its end when it is
  // followed as it streams in, so both ends are built.
  tailTop = std::numeric_limits<float>::infinity();
  if (!placed) {
    float total = 0;
    for (size_t c = 0; c < count; c++) {
      sizeRun(c);
      total += chunks[c].height;
    }
    tailTop = total - (viewBottom - viewTop);
  }
  for (size_t c = 0; c < count; c++) {
    chunkExtent& ce = chunks[c];
    const uint64_t grown = sizeRun(c);
    const int ci = static_cast<int>(c);
    // A run of footnote definitions alone shows nothing here (the notes
    // section shows them): thousands of notes make thousands of such runs,
    // all of them near the window at once where the flow ends.
    if (!runShows[c]) continue;
    if (!buildsRun(y, ce.height, viewTop, viewBottom, tailTop, ci, pinFrom, pinTo, target, last)) {
      if (grown != 0) estimateRun(c, grown);
      gap.add(ci, ce.height);
      lastLeftOut = ci;
      y += ce.height;
      continue;
    }
    gap.close(ctx);
    runMargins(c, margins);
    const auto [from, to] = runRange(c);
    // Keyed by its place among the runs, which an append keeps, so that it
    // keeps its element state (and the layout memo its boxes) when runs
    // before it are left out or built again. The key goes on before the
    // element is made: keying a made element gives it a state of its own
    // for a moment, made and dropped again on every frame.
    ui::Context keyed = ctx;
    keyed.Key(ui::Key(ci));
    ui::Element run = ui::Column(keyed);
    ce.id = run.ID();
    // A long list in the run builds its items near the viewport only: it
    // finds its top from the run's.
    runBlock = tops[from];
    runTop = y + margins[0];
    run.Children([&] {
      for (size_t k = from; k < to; k++) {
        if (doc->Block(tops[k]).Kind == parser::KindFootnoteDefinition) continue;
        place(ctx, tops[k], margins[k - from], spanStyle{});
      }
    });
    runBlock = -1;
    // Building parses the inlines of blocks never shown before, which sets
    // their revisions: the version the layout belongs to is the one after.
    const uint64_t shown = chunkVersion(c);
    const auto n = static_cast<uint64_t>(to - from);
    if (ce.firstAtEstimate(frames)) estimatedBuilt = std::min(estimatedBuilt, ci);
    blocksBuilt += n;
    if (ce.builtFrame + 1 != frames || ce.builtVersion != shown || ce.builtWidth != width)
      blocksLaidOut += n;
    ce.builtFrame = frames;
    ce.builtVersion = shown;
    ce.builtWidth = width;
    boundRuns.push_back(c);
    // A run laid out for the first time takes its own height, not the one
    // it was left out at: the estimate as calibrated now predicts it best.
    y += ce.measured ? ce.height : ce.raw * calibration();
  }
  gap.close(ctx);
  flowBottom = y;
}

void leftOutRuns::close(const ui::Context& ctx) {
  if (first < 0) return;
  ui::Context keyed = ctx;
  keyed.Key(ui::Key(-1 - first));
  ui::Element box = ui::Box(keyed).Height(height);
  if (width > 0) box.Width(width);
  height = width = 0;
  first = -1;
}

bool viewState::measureRun(const ui::Context& ctx, chunkExtent& ce, bool calibrates) {
  const ui::engine* rt = ctx.alive();
  const uint64_t id = std::exchange(ce.id, 0);
  if (rt == nullptr || id == 0) return false;
  auto found = rt->states.find(id);
  if (found == rt->states.end() || (found->second->w <= 0 && found->second->h <= 0)) return false;
  const float h = found->second->h;
  const bool changed = std::abs(h - ce.height) > 0.5f;
  // Each run's first layout against the estimate of its text calibrates
  // the estimates of the runs not laid out yet.
  if (calibrates && !ce.measured && ce.raw > 0) {
    laidSum += h;
    estimatedSum += ce.raw;
  }
  ce.height = h;
  ce.version = ce.builtVersion;
  ce.width = ce.builtWidth;
  ce.known = ce.measured = true;
  ce.stale = false;
  return changed;
}

}  // namespace orvo::markdown
