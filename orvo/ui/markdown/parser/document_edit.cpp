// Truncation, incremental edits, reference tracking and the lazy inline cache.

#include <algorithm>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/source_buffer.h"

namespace orvo::markdown::parser {

void Document::keepInline(int j) {
  if (isRecord(j)) {
    if (!isRow(j)) keepCellInline(j);
    return;
  }
  parser::Block& b = blk(j);
  if (!b.parse.inlOK) return;
  if (j == grow.block) {
    // The growing result stays where it is, for the block parsed again to
    // go on from.
    grow.block = -1;
    b.parse.inlOK = false;
    return;
  }
  std::span<const detail::seg> lines = blockLines(b);
  if (lines.empty()) return;
  detail::oldInline saved;
  saved.at = lines.front().start;
  saved.rev = b.rev;
  saved.text = std::string(contentOf(j).first);
  saved.segs.assign(lines.begin(), lines.end());
  saved.inl = std::move(b.inl);
  if (b.extra) {
    saved.labels = std::move(b.extra->labels);
    b.extra->labels = {};
  }
  b.parse.inlOK = false;
  saved.healed = b.parse.healed;
  oldInlAt.try_emplace(saved.at, oldInl.size());
  oldInl.push_back(std::move(saved));
}

void Document::keepCellInline(int j) {
  detail::cellRecord& c = cell(j);
  if (!c.inlOK) return;
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(j, one);
  if (lines.empty()) return;
  detail::oldInline saved;
  saved.at = lines.front().start;
  saved.rev = c.rev;
  saved.healed = c.healed;
  saved.text = std::string(contentOf(j).first);
  saved.segs.assign(lines.begin(), lines.end());
  // A row's results go with it: the kept one is a copy of its own.
  saved.inl = detail::copyInlines(cellInlines(j));
  cell(j).inlOK = false;
  if (std::vector<std::string>* labels = labelsOf(j)) {
    saved.labels = std::move(*labels);
    setLabels(j, {});
  }
  oldInlAt.try_emplace(saved.at, oldInl.size());
  oldInl.push_back(std::move(saved));
}

detail::removedDefs Document::truncate(int first, int from, bool keep) {
  oldInl.clear();
  oldInlAt.clear();
  if (keep) {
    for (int j = first; j < Len(); j++) keepInline(j);
  }
  blk(0).Next = first;
  if (first < Len()) {
    blk(0).parse.lastChild = blk(first).parse.prev;
    segs.resize(static_cast<size_t>(blk(first).segMark));
    resizeBlocks(first);
    int last = blk(0).parse.lastChild;
    blk(0).End = last >= 0 ? blk(last).End : 0;
  }
  return dropDefinitions(first, from);
}

detail::removedDefs Document::dropDefinitions(int first, int from) {
  std::erase_if(defs, [&](const detail::definition& d) { return d.ref.at >= from; });
  detail::removedDefs removed;
  refs.keepIf([&](detail::labelTable<detail::linkRef>::entry& e) {
    if (e.value.at < from) return true;
    removed.refs.emplace(std::move(e.key), std::move(e.value));
    return false;
  });
  notes.keepIf([&](detail::labelTable<int>::entry& e) {
    if (e.value < first) return true;
    removed.notes.insert(std::move(e.key));
    return false;
  });
  return removed;
}

void Document::refsChanged(const detail::removedDefs& removed, int first, int from) {
  // Calls take with each label whose definition changed (footnote labels
  // with a leading "^", as blocks record them) until it answers false.
  auto eachChanged = [&](auto&& take) {
    for (const std::string& label : removed.notes) {
      if (notes.find(label) == nullptr && !take("^" + label)) return;
    }
    for (const auto& [label, ref] : removed.refs) {
      const detail::linkRef* now = refs.find(label);
      if ((now == nullptr || now->dest != ref.dest || now->title != ref.title) && !take(label))
        return;
    }
    for (const auto& e : refs) {
      if (e.value.at < from) continue;
      auto was = removed.refs.find(e.key);
      if ((was == removed.refs.end() || was->second.dest != e.value.dest ||
           was->second.title != e.value.title) &&
          !take(e.key)) {
        return;
      }
    }
    for (const auto& e : notes) {
      if (e.value < first) continue;
      if (removed.notes.find(e.key) == removed.notes.end() && !take("^" + e.key)) return;
    }
  };
  bool any = false;
  eachChanged([&](std::string_view) {
    any = true;
    return false;
  });
  if (!any) return;
  // Only a kept inline result that asked for labels can depend on a
  // definition: a first parse keeps none, and the many labels it defines
  // need no table of their own.
  auto asksLabels = [](const parser::Block& b) {
    return b.parse.inlOK && b.extra && !b.extra->labels.empty();
  };
  bool anyAsks = std::any_of(oldInl.begin(), oldInl.end(), [](const detail::oldInline& o) {
    return !o.text.empty() && !o.labels.empty();
  });
  anyAsks = anyAsks || !grow.tailLabels.empty() || !grow.settledLabels.empty();
  anyAsks = anyAsks || std::any_of(blocks.begin(), blocks.end(), asksLabels);
  if (!anyAsks && !cellLabels.empty()) {
    anyAsks = std::any_of(cells.begin(), cells.end(),
                          [&](const detail::cellRecord& c) { return c.inlOK; });
  }
  if (!anyAsks) return;
  detail::labelTable<std::monostate> changed;
  eachChanged([&](std::string_view label) {
    changed.tryEmplace(label, {});
    return true;
  });
  // Each label a block asked for is looked up once, however many changed:
  // an edit can change every definition of a long document at once.
  std::uint64_t before = changed.probes();
  auto asksChanged = [&](const auto& labels) {
    return std::any_of(labels.begin(), labels.end(),
                       [&](const std::string& l) { return changed.find(l) != nullptr; });
  };
  if (asksChanged(grow.tailLabels) || asksChanged(grow.settledLabels)) {
    if (grow.block >= 0) dropInline(grow.block);
    grow.reset();
  }
  for (detail::oldInline& o : oldInl) {
    if (asksChanged(o.labels)) o.text.clear();
  }
  for (int j = 0; j < Len(); j++) {
    if (isRow(j)) continue;
    if (isCell(j)) {
      if (cellLabels.empty() || !cell(j).inlOK) continue;
      std::vector<std::string>* labels = labelsOf(j);
      if (labels != nullptr && asksChanged(*labels)) dropInline(j);
      continue;
    }
    parser::Block& b = blk(j);
    if (asksLabels(b) && asksChanged(b.extra->labels)) dropInline(j);
  }
  work.labelProbes += changed.probes() - before;
}

void Document::dropInline(int i) {
  // What the growing result settled stays good: a label that changed drops
  // it in refsChanged.
  if (i == grow.block) grow.block = -1;
  changes.touch(i);
  setCache(i, false, false);
  // A cell's slot stays in its row's results until the row is made again.
  if (!isCell(i)) blk(i).inl = {};
  setLabels(i, {});
  bumpRev(i);
}

void Document::unheal() {
  // A block can become the tail again with a result parsed while it was not
  // (an append whose last line is held back shows less than the parse
  // before it): that result was made without heal.
  if (streaming && tail > 0 && tail < Len() && inlOK(tail) && !healedOf(tail)) dropInline(tail);
  if (healedAt < 0) return;
  if (healedAt >= Len() || (streaming && healedAt == tail)) return;
  // The reparse may have put a table row where the healed block stood (its
  // line now continues a table): a row holds no inlines of its own, so there
  // is no result made with heal to drop.
  if (!isRow(healedAt) && healedOf(healedAt)) dropInline(healedAt);
  healedAt = -1;
}

namespace {

// Answers, at quiet line starts of the reparse after an edit, whether the new
// parse stands where a kept old top-level block began.
struct resync final {
  const std::vector<Block>* kept;
  int editEnd;  // end of the replaced range, old offsets
  int newEnd;   // end of the inserted text, new offsets
  int delta;
  size_t cursor = 0;
  int match = -1;
};

}  // namespace

void Document::edit(int start, int end, std::string_view text) {
  edits++;
  dropResumePoint();
  // The bytes a growing result settled on may change: its block keeps it as
  // an ordinary result, which the reparse reuses or drops like any other.
  releaseGrowing();
  grow.reset();
  retiredGrow.clear();
  contig = {};
  if (!cellBlocks.empty()) cellBlocks.clear();
  retiredRows.clear();
  cellTextAt = -1;
  int delta = static_cast<int>(text.size()) - (end - start);
  // The reparse starts at the top-level block before the one the edit begins
  // in (b), so that a changed first line of b can still join the block above
  // it; the lines before a's first are unchanged, and they closed whatever was
  // open before a. A table whose delimiter row took the last line of the
  // paragraph before it begins on that paragraph's first line: the two are
  // one place to start from, or the paragraph would be a, its first line
  // the edited one, and what it had closed above it would stay closed.
  int a = -1;
  int b = -1;
  for (int c = 1; c < blk(0).Next && blk(c).parse.firstLine <= start; c = blk(c).Next) {
    if (blk(c).joinedTo() > 0) continue;
    a = b;
    b = c;
  }
  int rb = 1;
  int roff = 0;
  if (a >= 0) {
    rb = a;
    roff = blk(rb).parse.firstLine;
  }
  std::vector<parser::Block> kept;
  kept.reserve(static_cast<size_t>(std::max(0, Len() - rb)));
  for (int j = rb; j < Len(); j++) {
    if (!isRecord(j)) {
      kept.push_back(blk(j));
      continue;
    }
    if (isRow(j)) {
      kept.push_back(rowBlock(j));
      continue;
    }
    parser::Block& c = kept.emplace_back(cellBlock(j));
    if (cell(j).inlOK) c.inl = detail::copyInlines(cellInlines(j));
    if (std::vector<std::string>* labels = labelsOf(j)) c.more().labels = *labels;
  }
  std::vector<detail::seg> keptSegs = segs;
  std::vector<detail::definition> keptDefs = defs;
  int keptRestart = restart;
  int keptRestartAt = restartAt;
  int keptTail = tail;
  int keptHealed = healedAt;

  // Emptying the text leaves no block to take a kept result back: a long
  // document cleared would otherwise copy every block's content to keep it.
  bool emptied = src.size() - static_cast<size_t>(end - start) + text.size() == 0;
  auto removed = truncate(rb, roff, /*keep=*/!emptied);
  buf->replace(src.substr(0, static_cast<size_t>(start)), text,
               src.substr(static_cast<size_t>(end)));
  src = buf->view();
  restart = roff;
  restartAt = rb;

  struct predicate final : stopper {
    resync state;
    bool operator()(int line) override {
      resync& r = state;
      if (line < r.newEnd) return false;
      while (r.cursor < r.kept->size()) {
        const parser::Block& k = (*r.kept)[r.cursor];
        if (k.Parent == 0 && k.parse.firstLine + r.delta >= line) break;
        r.cursor++;
      }
      if (r.cursor >= r.kept->size()) return false;
      const parser::Block& k = (*r.kept)[r.cursor];
      // A line at the very start is read with a leading byte-order mark
      // skipped, and one elsewhere is not: a block never moves to or from it.
      if (k.parse.quiet && k.joinedTo() == 0 && k.parse.firstLine >= r.editEnd &&
          k.parse.firstLine + r.delta == line && line > 0 && k.parse.firstLine > 0) {
        r.match = static_cast<int>(r.cursor);
        return true;
      }
      return false;
    }
  } stop;
  stop.state.kept = &kept;
  stop.state.editEnd = end;
  stop.state.newEnd = start + static_cast<int>(text.size());
  stop.state.delta = delta;

  healedAt = -1;
  if (parseShown(&stop, /*resume=*/false)) {
    int s = stop.state.match;
    int oldS = rb + s;
    int shift = Len() - oldS;
    int oldFirst = kept[static_cast<size_t>(s)].parse.firstLine;
    // A row's cells' results are stored together once its last cell is in.
    int rowAt = -1;
    std::vector<std::optional<detail::inlineResult>> rowFresh;
    auto storeKeptRow = [&] {
      if (rowAt >= 0) storeRow(rowAt, rowFresh);
      rowAt = -1;
    };
    for (size_t j = static_cast<size_t>(s); j < kept.size(); j++) {
      parser::Block nb = std::move(kept[j]);
      int index = Len();
      if (nb.Parent > 0) nb.Parent += shift;
      nb.Next += shift;
      if (nb.joinedTo() > 0) nb.parse.joined() += shift;
      nb.parse.firstLine += delta;
      nb.Start += delta;
      nb.End += delta;
      int segStart = static_cast<int>(segs.size());
      for (int r = nb.segA; r < nb.segB; r++) {
        detail::seg moved = keptSegs[static_cast<size_t>(r)];
        moved.start += delta;
        moved.end += delta;
        segs.push_back(moved);
      }
      nb.segA = nb.segMark = segStart;
      nb.segB = static_cast<int>(segs.size());
      if (nb.parse.inlOK) {
        for (Inline& in : nb.inl.list()) {
          in.Start += delta;
          in.End += delta;
        }
      }
      int parent = nb.Parent;
      // A table keeps no track of its rows, nor a row of its cells.
      if (nb.Kind == KindTableRow) {
        storeKeptRow();
        addBlock(std::move(nb));
        rowAt = index;
        rowFresh.assign(columnsOf(index), std::nullopt);
        continue;
      }
      if (nb.Kind == KindTableCell) {
        size_t k = static_cast<size_t>(index - rowAt - 1);
        if (nb.parse.inlOK && k < rowFresh.size()) rowFresh[k] = std::move(nb.inl);
        addBlock(std::move(nb));
        continue;
      }
      storeKeptRow();
      nb.parse.lastChild = -1;
      nb.parse.prev = blk(parent).parse.lastChild;
      if (nb.Kind == KindFootnoteDefinition) notes.add(detail::normalizeLabel(nb.info()), index);
      addBlock(std::move(nb));
      blk(parent).parse.lastChild = index;
      if (parent == 0) blk(0).End = std::max(blk(0).End, blk(index).End);
    }
    storeKeptRow();
    blk(0).Next = Len();
    for (const detail::definition& d : keptDefs) {
      if (d.ref.at < oldFirst) continue;
      detail::linkRef ref = d.ref;
      ref.at += delta;
      defineReference(d.key, std::move(ref));
    }
    if (keptRestart >= oldFirst) {
      restart = keptRestart + delta;
      restartAt = keptRestartAt + shift;
    }
    if (keptTail >= oldS) tail = keptTail + shift;
    if (keptHealed >= oldS) healedAt = keptHealed + shift;
  }
  refsChanged(removed, rb, roff);
  unheal();
}

std::span<const Inline> Document::Inlines(int i) {
  if (i < 0 || i >= Len()) base::Fatal("markdown: block index out of range");
  if (isRecord(i)) {
    if (isRow(i)) return {};
    if (cell(i).inlOK) return cellInlines(i);
    return cellInlinesParsed(i);
  }
  parser::Block& b = blk(i);
  if (b.parse.inlOK) return i == grow.block ? grow.current() : b.inl.list();
  if (b.Kind != KindParagraph && b.Kind != KindHeading) return {};
  return blockInlines(i);
}

int Document::StableInlines(int i) const {
  if (i < 0 || i >= Len()) base::Fatal("markdown: block index out of range");
  return i == grow.block ? static_cast<int>(grow.stayed) : 0;
}

std::span<Inline> Document::cellInlines(int i) {
  auto [r, at] = rowOfCell(i);
  size_t columns = columnsOf(r);
  return rows[at].inl.slot(static_cast<size_t>(i - r - 1), columns);
}

std::span<const Inline> Document::cellInlinesParsed(int i) {
  auto [r, at] = rowOfCell(i);
  size_t columns = columnsOf(r);
  size_t k = static_cast<size_t>(i - r - 1);
  // The row's cells from this one on that have no result are parsed
  // together, so that a view asking for a row's cells in order makes the
  // row's results once rather than once per cell.
  std::vector<std::optional<detail::inlineResult>>& fresh = freshScratch;
  fresh.clear();
  fresh.resize(columns);
  for (size_t c = k; c < columns; c++) {
    int j = r + 1 + static_cast<int>(c);
    if (!cell(j).inlOK) fresh[c] = parseCell(j);
  }
  storeRow(r, fresh);
  fresh.clear();
  return cellInlines(i);
}

void Document::storeRow(int r, std::span<std::optional<detail::inlineResult>> fresh) {
  size_t columns = fresh.size();
  std::vector<std::span<const Inline>>& slots = slotScratch;
  slots.assign(columns, {});
  const detail::rowInlines& now = row(r).inl;
  for (size_t c = 0; c < columns; c++) {
    if (fresh[c]) {
      slots[c] = fresh[c]->list();
    } else if (cell(r + 1 + static_cast<int>(c)).inlOK) {
      slots[c] = now.slot(c, columns);
    }
  }
  detail::rowInlines made(slots);
  if (row(r).inl) retiredRows.push_back(std::move(row(r).inl));
  row(r).inl = std::move(made);
  for (size_t c = 0; c < columns; c++) {
    if (fresh[c]) showCell(r + 1 + static_cast<int>(c));
  }
}

detail::inlineResult Document::parseCell(int i) {
  detail::cellRecord& c = cell(i);
  c.inlOK = true;
  std::string_view text = contentOf(i).first;
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(i, one);
  if (!lines.empty() && i != tail) {
    // Found by where the cell begins, like a block's.
    auto found = oldInlAt.find(lines.front().start);
    if (found != oldInlAt.end()) {
      work.reuseProbes++;
      detail::oldInline& o = oldInl[found->second];
      if (!o.healed && !o.text.empty() && o.text == text &&
          std::equal(o.segs.begin(), o.segs.end(), lines.begin(), lines.end())) {
        setLabels(i, std::move(o.labels));
        o.text.clear();
        detail::cellRecord& back = cell(i);
        back.rev = o.rev;
        back.healed = false;
        return std::move(o.inl);
      }
    }
  }
  work.inlineParses++;
  bool healing = streaming && i == tail;
  cell(i).healed = healing;
  if (healing) healedAt = i;
  auto [result, labels] = inp->parse(*this, i, healing);
  work.inlineItems += result.list().size();
  setLabels(i, std::move(labels));
  cell(i).rev = ++revs;
  return std::move(result);
}

std::span<const Inline> Document::blockInlines(int i) {
  parser::Block& r = blk(i);
  r.parse.inlOK = true;
  std::string_view text = contentOf(i).first;
  std::span<const detail::seg> lines = blockLines(blk(i));
  if (!lines.empty() && i != tail) {
    // Found by where the block begins, so that reuse costs the same however
    // many blocks the last truncation kept.
    auto found = oldInlAt.find(lines.front().start);
    if (found != oldInlAt.end()) {
      work.reuseProbes++;
      detail::oldInline& o = oldInl[found->second];
      if (!o.healed && !o.text.empty() && o.text == text &&
          std::equal(o.segs.begin(), o.segs.end(), lines.begin(), lines.end())) {
        // Taken rather than copied: a block asked again parses afresh.
        parser::Block& b = blk(i);
        b.inl = std::move(o.inl);
        if (!o.labels.empty() || b.extra) setLabels(i, std::move(o.labels));
        o.text.clear();
        b.rev = o.rev;
        b.parse.healed = false;
        return b.inl.list();
      }
    }
  }
  if (!lines.empty() && (i == tail || lines.front().start == grow.at)) return growInlines(i);
  work.inlineParses++;
  bool healing = streaming && i == tail;
  blk(i).parse.healed = healing;
  if (healing) healedAt = i;
  auto [result, labels] = inp->parse(*this, i, healing);
  work.inlineItems += result.list().size();
  parser::Block& after = blk(i);
  after.inl = std::move(result);
  if (!labels.empty() || after.extra) setLabels(i, std::move(labels));
  after.rev = ++revs;
  return after.inl.list();
}

void Document::releaseGrowing() {
  if (grow.block < 0) return;
  int i = grow.block;
  grow.block = -1;
  parser::Block& b = blk(i);
  if (grow.inWhole) {
    b.inl = std::move(grow.whole);
    grow.inWhole = false;
  } else {
    b.inl = detail::copyInlines(grow.list);
  }
  std::vector<std::string> labels(grow.settledLabels.begin(), grow.settledLabels.end());
  labels.insert(labels.end(), grow.tailLabels.begin(), grow.tailLabels.end());
  if (!labels.empty() || b.extra) setLabels(i, std::move(labels));
  retiredGrow.push_back(std::move(grow));
  grow = {};
}

std::span<const Inline> Document::growInlines(int i) {
  detail::growingInlines& g = grow;
  if (g.block != i) releaseGrowing();
  std::span<const detail::seg> lines = blockLines(blk(i));
  const bool healing = streaming && i == tail;
  // A block asked again with nothing new (one that only closed, or whose
  // result a later append put aside) keeps its list and revision.
  if (g.block < 0 && g.at == lines.front().start && g.kind == blk(i).Kind &&
      g.parsedLines == static_cast<int>(lines.size()) && g.parsedEnd == lines.back().end &&
      g.parsedHealing == healing) {
    blk(i).parse.healed = healing;
    blk(i).rev = g.parsedRev;
    if (healing) healedAt = i;
    g.block = i;
    g.stayed = g.current().size();
    return g.current();
  }
  // The lines of an open block before its last never change while text is
  // appended: the same first line and the same line at the settle point
  // mean the same content up to it.
  bool resume = g.at == lines.front().start && g.kind == blk(i).Kind && g.settle.at > 0 &&
                static_cast<int>(lines.size()) > g.lines &&
                lines[static_cast<size_t>(g.lines)].start == g.lineStart;
  if (resume) {
    if (g.inWhole) {
      // The texts of the inlines kept stay in the whole result.
      std::span<const Inline> was = g.whole.list();
      g.list.assign(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(g.settle.count));
      g.inWhole = false;
    } else {
      g.list.resize(g.settle.count);
    }
    g.texts.cut(g.settledText);
  } else {
    g.reset();
    g.at = lines.front().start;
    g.kind = blk(i).Kind;
  }
  g.tailLabels.clear();
  work.inlineParses++;
  blk(i).parse.healed = healing;
  if (healing) healedAt = i;
  detail::InlineParser::parsed made =
      inp->parseFrom(*this, i, healing, resume ? g.settle : detail::settlePoint{},
                     /*wantSettle=*/true);
  std::span<const Inline> fresh = made.list.list();
  work.inlineItems += fresh.size();
  size_t kept = g.list.size();
  g.stayed = kept;
  g.stayedSinceHTML = std::min(g.stayedSinceHTML, kept);
  detail::textChunks::mark settledText = g.texts.now();
  if (!resume) {
    g.whole = std::move(made.list);
    g.inWhole = true;
    fresh = g.whole.list();
  }
  auto copy = [&](std::string_view v) {
    if (v.empty()) return std::string_view();
    char* to = g.texts.take(v.size());
    std::memcpy(to, v.data(), v.size());
    return std::string_view(to, v.size());
  };
  for (size_t k = 0; k < fresh.size() && !g.inWhole; k++) {
    if (k == made.settle.count) settledText = g.texts.now();
    Inline in = fresh[k];
    in.Text = copy(in.Text);
    in.Dest = copy(in.Dest);
    in.Title = copy(in.Title);
    in.Next += static_cast<int>(kept);
    g.list.push_back(in);
  }
  // A parse of the whole list counts all its labels as settled: a list that
  // asks for many is not copied again at every append.
  if (resume)
    g.tailLabels = std::move(made.labels);
  else
    g.settledLabels = std::move(made.labels);
  if (made.settle.at > 0) {
    // The settle point moves on: where it lies among the lines, found from
    // the source map the parse left for this block.
    int at = source(made.settle.at);
    auto after = std::upper_bound(lines.begin(), lines.end(), at,
                                  [](int v, const detail::seg& r) { return v < r.start; });
    int line = static_cast<int>(after - lines.begin()) - 1;
    if (line >= 1) {
      g.settle = made.settle;
      g.settle.count += kept;
      g.settledText = settledText;
      g.lines = line;
      g.lineStart = lines[static_cast<size_t>(line)].start;
      // The labels of the whole parse: those of the inlines before the
      // point are among them.
      g.settledLabels.insert(g.settledLabels.end(), g.tailLabels.begin(), g.tailLabels.end());
    }
  }
  g.block = i;
  g.parsedLines = static_cast<int>(lines.size());
  g.parsedEnd = lines.back().end;
  g.parsedHealing = healing;
  parser::Block& after = blk(i);
  after.rev = ++revs;
  g.parsedRev = after.rev;
  return g.current();
}

}  // namespace orvo::markdown::parser
