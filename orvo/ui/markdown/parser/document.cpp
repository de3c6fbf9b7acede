#include "orvo/ui/markdown/parser/document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <type_traits>

#include "orvo/ui/markdown/parser/block_parser.h"
#include "orvo/ui/markdown/parser/html.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/source_buffer.h"

namespace orvo::markdown::parser {

namespace detail {

static_assert(std::is_trivially_copyable_v<Inline> && std::is_trivially_destructible_v<Inline>);
static_assert(alignof(Inline) <= alignof(std::max_align_t));
// A long list makes a Block per item: a field added here costs every item.
static_assert(sizeof(Block) <= 96);
// A long table's cost per cell is mostly these, its share of its row's
// inline results and its text.
static_assert(sizeof(cellRecord) <= 12);
static_assert(sizeof(rowRecord) <= 24);

inlineResult::inlineResult(std::size_t count, std::size_t chars) {
  if (count == 0 && chars == 0) return;
  void* raw = ::operator new(count * sizeof(Inline) + sizeof(std::uint32_t) + chars);
  std::uninitialized_default_construct_n(static_cast<Inline*>(raw), count);
  static_assert(sizeof(Inline) % alignof(std::uint32_t) == 0);
  p_ = new (static_cast<Inline*>(raw) + count) std::uint32_t(static_cast<std::uint32_t>(count));
}

inlineResult::inlineResult(const inlineResult& o) {
  if (!o.p_) return;
  // Every view points into the storage, so the texts end where the last
  // one does; copies are rare (undo copies of blocks) and need no stored size.
  const char* from = o.text();
  std::span<const Inline> src = o.list();
  std::size_t chars = 0;
  for (const Inline& in : src) {
    for (std::string_view v : {in.Text, in.Dest, in.Title}) {
      if (!v.empty()) chars = std::max(chars, static_cast<std::size_t>(v.data() - from) + v.size());
    }
  }
  inlineResult made(src.size(), chars);
  std::memcpy(made.text(), from, chars);
  char* to = made.text();
  auto rebase = [&](std::string_view v) {
    return v.empty() ? std::string_view() : std::string_view(to + (v.data() - from), v.size());
  };
  std::span<Inline> dst = made.list();
  for (std::size_t k = 0; k < src.size(); k++) {
    dst[k] = src[k];
    dst[k].Text = rebase(src[k].Text);
    dst[k].Dest = rebase(src[k].Dest);
    dst[k].Title = rebase(src[k].Title);
  }
  p_ = std::exchange(made.p_, nullptr);
}

inlineResult& inlineResult::operator=(const inlineResult& o) {
  if (this != &o) *this = inlineResult(o);
  return *this;
}

inlineResult& inlineResult::operator=(inlineResult&& o) noexcept {
  inlineResult gone(std::move(*this));
  p_ = std::exchange(o.p_, nullptr);
  return *this;
}

inlineResult::~inlineResult() {
  if (p_) ::operator delete(base());
}

std::size_t inlineResult::count() const { return p_ ? *p_ : 0; }

void* inlineResult::base() const {
  return reinterpret_cast<char*>(p_) - std::size_t{*p_} * sizeof(Inline);
}

std::span<Inline> inlineResult::list() const {
  if (!p_) return {};
  return {static_cast<Inline*>(base()), count()};
}

char* inlineResult::text() const {
  if (!p_) return nullptr;
  return reinterpret_cast<char*>(p_ + 1);
}

namespace {

// The bytes of text an Inline views.
std::size_t inlineChars(const Inline& in) {
  return in.Text.size() + in.Dest.size() + in.Title.size();
}

// Copies in to out, its texts to the storage at chars, which it advances.
void copyInline(const Inline& in, Inline& out, char*& chars) {
  out = in;
  auto copy = [&](std::string_view v) {
    if (v.empty()) return std::string_view();
    std::memcpy(chars, v.data(), v.size());
    std::string_view moved(chars, v.size());
    chars += v.size();
    return moved;
  };
  out.Text = copy(in.Text);
  out.Dest = copy(in.Dest);
  out.Title = copy(in.Title);
}

}  // namespace

inlineResult copyInlines(std::span<const Inline> list) {
  std::size_t chars = 0;
  for (const Inline& in : list) chars += inlineChars(in);
  inlineResult made(list.size(), chars);
  char* to = made.text();
  std::span<Inline> dst = made.list();
  for (std::size_t k = 0; k < list.size(); k++) copyInline(list[k], dst[k], to);
  return made;
}

rowInlines::rowInlines(std::span<const std::span<const Inline>> slots) {
  std::size_t total = 0;
  std::size_t chars = 0;
  for (std::span<const Inline> list : slots) {
    total += list.size();
    for (const Inline& in : list) chars += inlineChars(in);
  }
  if (total == 0 || slots.empty()) return;
  std::size_t header = sizeof(std::uint32_t) * slots.size();
  void* raw = ::operator new(total * sizeof(Inline) + header + chars);
  Inline* list = static_cast<Inline*>(raw);
  std::uninitialized_default_construct_n(list, total);
  p_ = new (list + total) std::uint32_t(static_cast<std::uint32_t>(total));
  char* to = reinterpret_cast<char*>(p_ + slots.size());
  std::size_t at = 0;
  for (std::size_t k = 0; k < slots.size(); k++) {
    if (k > 0) p_[k] = static_cast<std::uint32_t>(at);
    for (const Inline& in : slots[k]) copyInline(in, list[at++], to);
  }
}

rowInlines& rowInlines::operator=(rowInlines&& o) noexcept {
  rowInlines gone(std::move(*this));
  p_ = std::exchange(o.p_, nullptr);
  return *this;
}

rowInlines::~rowInlines() {
  if (p_) ::operator delete (reinterpret_cast<char*>(p_) - std::size_t{*p_} * sizeof(Inline));
}

std::span<Inline> rowInlines::slot(std::size_t k, std::size_t columns) const {
  if (!p_ || k >= columns) return {};
  Inline* list =
      reinterpret_cast<Inline*>(reinterpret_cast<char*>(p_) - std::size_t{*p_} * sizeof(Inline));
  std::size_t from = k == 0 ? 0 : p_[k];
  std::size_t to = k + 1 == columns ? *p_ : p_[k + 1];
  return {list + from, to - from};
}

char* textChunks::take(std::size_t n) {
  if (chunks_.empty() || chunks_.back().size - chunks_.back().used < n) {
    std::size_t size = std::max<std::size_t>(
        {n, 4096, chunks_.empty() ? 0 : std::min<std::size_t>(2 * chunks_.back().size, 1 << 20)});
    chunks_.push_back(chunk{std::unique_ptr<char[]>(new char[size]), size, 0});
  }
  chunk& c = chunks_.back();
  char* at = c.bytes.get() + c.used;
  c.used += n;
  return at;
}

void changeLog::noteTouch(int i) {
  lowest = std::min(lowest, i);
  if (overflow) return;
  if (touched.size() >= kMaxListed) {
    overflow = true;
    touched.clear();
    return;
  }
  touched.push_back(i);
}

void textChunks::cut(mark m) {
  if (m.chunks < chunks_.size()) chunks_.resize(m.chunks);
  if (!chunks_.empty()) chunks_.back().used = m.used;
}

}  // namespace detail

namespace {

constexpr std::size_t kMaxSource = 0x7FFFFFFF;  // offsets are signed 32-bit

}  // namespace

Document::Document(parser::Extensions extensions)
    : buf(std::make_unique<detail::sourceBuffer>()),
      ext(extensions),
      inp(std::make_unique<detail::InlineParser>()) {
  parser::Block root;
  root.Kind = KindRoot;
  root.Parent = -1;
  root.Next = 1;
  root.parse.open = true;
  addBlock(std::move(root));
}

Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::string_view Document::Source() const { return src; }

const parser::Block& Document::Block(int i) const {
  if (i < 0 || i >= Len()) base::Fatal("markdown: block index out of range");
  if (isRecord(i)) return isRow(i) ? rowBlock(i) : cellBlock(i);
  return blk(i);
}

size_t Document::mapped(int i) const {
  std::int32_t w = where[static_cast<size_t>(i)];
  if (w < 0) base::Fatal("markdown: a table row or cell read as a block");
  return static_cast<size_t>(w);
}

void Document::addBlock(parser::Block&& b) {
  if (b.Kind == KindTableRow) {
    addRow(b.Parent, b.Start, b.End);
    return;
  }
  if (b.Kind == KindTableCell) {
    // The result is the caller's to store in the row (see storeRow).
    int i = addCell(b.Start, b.End);
    detail::cellRecord& c = cell(i);
    c.rev = b.rev;
    c.inlOK = b.parse.inlOK;
    c.healed = b.parse.healed;
    if (b.extra && !b.extra->labels.empty()) setLabels(i, std::move(b.extra->labels));
    return;
  }
  if (!rows.empty()) where.push_back(static_cast<std::int32_t>(blocks.size()));
  blocks.emplace_back(std::move(b));
}

int Document::addRow(int table, int start, int end) {
  int i = Len();
  if (rows.empty()) {
    where.resize(blocks.size());
    std::iota(where.begin(), where.end(), 0);
    firstRecord = i;
  }
  // Past this many, a row's tag would run into the cells' numbers; no text
  // under 2^31 bytes that fits in memory comes near it.
  if (rows.size() >= static_cast<size_t>(kRowTag) || cells.size() >= static_cast<size_t>(kRowTag))
    base::Fatal("markdown: too many table rows or cells");
  where.push_back(-1 - kRowTag - static_cast<std::int32_t>(rows.size()));
  detail::rowRecord& r = rows.emplace_back();
  records++;
  r.start = start;
  r.end = end;
  r.table = table;
  r.firstCell = static_cast<std::uint32_t>(cells.size());
  return i;
}

int Document::addCell(int start, int end) {
  int i = Len();
  where.push_back(-1 - static_cast<std::int32_t>(cells.size()));
  detail::cellRecord& c = cells.emplace_back();
  records++;
  c.start = start;
  c.end = end;
  return i;
}

std::pair<int, size_t> Document::rowOfCell(int i) const {
  std::uint32_t c = static_cast<std::uint32_t>(cellAt(i));
  // Rows are in order of their first cells; the last one is the one a
  // streamed table asks for.
  auto it = rows.end() - 1;
  if (it->firstCell > c) {
    it = std::upper_bound(
             rows.begin(), rows.end(), c,
             [](std::uint32_t v, const detail::rowRecord& r) { return v < r.firstCell; }) -
         1;
  }
  return {i - 1 - static_cast<int>(c - it->firstCell), static_cast<size_t>(it - rows.begin())};
}

void Document::resizeWithCells(int n) {
  if (!cellBlocks.empty()) cellBlocks.clear();
  cellTextAt = -1;
  if (n >= Len()) {
    while (Len() < n) addBlock();
    return;
  }
  if (rows.empty()) {
    blocks.resize(static_cast<size_t>(n));
    return;
  }
  // The three stores are in block order: each is cut at its first entry
  // from n on.
  size_t keepBlocks = blocks.size();
  size_t keepRows = rows.size();
  size_t keepCells = cells.size();
  bool blockFound = false;
  bool rowFound = false;
  bool cellFound = false;
  for (size_t j = static_cast<size_t>(n);
       j < where.size() && !(blockFound && rowFound && cellFound); j++) {
    std::int32_t w = where[j];
    if (w >= 0) {
      if (!blockFound) keepBlocks = static_cast<size_t>(w);
      blockFound = true;
    } else if (w < -kRowTag) {
      if (!rowFound) keepRows = static_cast<size_t>(-1 - kRowTag - w);
      rowFound = true;
    } else {
      if (!cellFound) keepCells = static_cast<size_t>(-1 - w);
      cellFound = true;
    }
  }
  // With no row left, block indices are again indices in blocks.
  where.resize(keepRows == 0 ? 0 : static_cast<size_t>(n));
  if (keepRows == 0) firstRecord = INT_MAX;
  blocks.resize(keepBlocks);
  rows.resize(keepRows);
  cells.resize(keepCells);
  records = static_cast<int>(keepRows + keepCells);
  if (!cellLabels.empty()) {
    std::erase_if(cellLabels,
                  [&](const auto& e) { return static_cast<size_t>(e.first) >= keepCells; });
  }
}

void Document::setCache(int i, bool ok, bool healed) {
  if (isCell(i)) {
    cell(i).inlOK = ok;
    cell(i).healed = healed;
    return;
  }
  blk(i).parse.inlOK = ok;
  blk(i).parse.healed = healed;
}

std::vector<std::string>* Document::labelsOf(int i) {
  if (isCell(i)) {
    auto found = cellLabels.find(static_cast<int>(cellAt(i)));
    return found == cellLabels.end() ? nullptr : &found->second;
  }
  parser::Block& b = blk(i);
  return b.extra ? &b.extra->labels : nullptr;
}

void Document::setLabels(int i, std::vector<std::string>&& labels) {
  if (isCell(i)) {
    int k = static_cast<int>(cellAt(i));
    if (labels.empty())
      cellLabels.erase(k);
    else
      cellLabels[k] = std::move(labels);
    return;
  }
  parser::Block& b = blk(i);
  if (!labels.empty() || b.extra) b.more().labels = std::move(labels);
}

const parser::Block& Document::cellBlock(int i) const {
  const detail::cellRecord& c = cell(i);
  parser::Block& b = cellBlocks[i];
  b.Kind = KindTableCell;
  b.Parent = rowOfCell(i).first;
  b.Next = i + 1;
  b.Start = c.start;
  b.End = c.end;
  b.rev = c.rev;
  b.parse.inlOK = c.inlOK;
  b.parse.healed = c.healed;
  return b;
}

const parser::Block& Document::rowBlock(int i) const {
  const detail::rowRecord& r = row(i);
  parser::Block& b = cellBlocks[i];
  b.Kind = KindTableRow;
  b.Parent = r.table;
  b.Next = rowNext(i);
  b.Start = r.start;
  b.End = r.end;
  b.Header = i == r.table + 1;
  return b;
}

ChildRange Document::Children(int i) const {
  if (i < 0 || i >= Len()) base::Fatal("markdown: block index out of range");
  return ChildRange(this, i + 1, nextOf(i));
}

std::optional<int> Document::Footnote(std::string_view label) const {
  const int* found = notes.find(detail::normalizeLabel(label));
  if (found == nullptr) return std::nullopt;
  return *found;
}

base::Result<void> Document::checkSize(std::size_t newLength) const {
  if (newLength >= kMaxSource) {
    return base::Fail(base::WithDetail(
        ErrSourceTooLarge(), fmt::format("{} bytes, the limit is {}", newLength, kMaxSource - 1)));
  }
  return base::Ok();
}

base::Result<void> Document::Set(std::string_view text) {
  if (text == src) return base::Ok();
  if (auto ok = checkSize(text.size()); !ok) return ok;
  size_t oldLen = src.size();
  if (text.size() > oldLen && text.substr(0, oldLen) == src) return Append(text.substr(oldLen));
  size_t p = 0;
  size_t limit = std::min(oldLen, text.size());
  while (p < limit && src[p] == text[p]) p++;
  size_t sfx = 0;
  while (sfx < oldLen - p && sfx < text.size() - p &&
         src[oldLen - 1 - sfx] == text[text.size() - 1 - sfx]) {
    sfx++;
  }
  return Edit(static_cast<int>(p), static_cast<int>(oldLen - sfx),
              text.substr(p, text.size() - sfx - p));
}

base::Result<void> Document::Append(std::string_view text) {
  if (text.empty()) return base::Ok();
  if (auto ok = checkSize(src.size() + text.size()); !ok) return ok;
  appendText(text);
  return base::Ok();
}

base::Result<void> Document::Edit(int start, int end, std::string_view text) {
  int n = static_cast<int>(src.size());
  if (start < 0 || start > end || end > n) base::Fatal("markdown: edit range out of bounds");
  if (start == end && text.empty()) return base::Ok();
  if (start == n) return Append(text);
  if (auto ok = checkSize(src.size() - static_cast<size_t>(end - start) + text.size()); !ok)
    return ok;
  edit(start, end, text);
  return base::Ok();
}

void Document::SetStreaming(bool on) {
  if (on == streaming) return;
  streaming = on;
  parseTail();
}

void Document::appendText(std::string_view text) {
  if (text.size() >= 4096) {
    // A table line is a row record and a cell per pipe, give or take the
    // outer pipes, and no block or line record; any other line is at most a
    // block or so and one line record. Reserving for them spares a long
    // text growing the tables several times over (each time holding the old
    // and the new at once).
    size_t lines = 0;
    size_t pipeLines = 0;
    size_t pipes = 0;
    const char* end = text.data() + text.size();
    for (const char* at = text.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at))));
         at++) {
      lines++;
    }
    if (ext & ExtTables) {
      // Pipes are rare outside tables: the search jumps from one to the
      // next and looks for a line's end only at the first pipe of a line.
      const char* lineEnd = text.data();
      for (const char* at = text.data();
           (at = static_cast<const char*>(std::memchr(at, '|', static_cast<size_t>(end - at))));
           at++) {
        pipes++;
        if (at < lineEnd) continue;
        pipeLines++;
        lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (lineEnd == nullptr) lineEnd = end;
      }
    }
    size_t other = lines - std::min(lines, pipeLines);
    size_t want = blocks.size() + other + other / 4 + 8;
    if (blocks.capacity() < want) blocks.reserve(want);
    if (pipeLines > 0) {
      size_t rowsWanted = rows.size() + pipeLines + pipeLines / 16 + 8;
      if (rows.capacity() < rowsWanted) rows.reserve(rowsWanted);
      // A row with outer pipes has one cell fewer than pipes.
      size_t cellsWanted = cells.size() + pipes - std::min(pipes, pipeLines) + pipeLines / 8 + 8;
      if (cells.capacity() < cellsWanted) cells.reserve(cellsWanted);
      size_t all = static_cast<size_t>(Len()) + (want - blocks.size()) +
                   (rowsWanted - rows.size()) + (cellsWanted - cells.size());
      if (where.capacity() < all) where.reserve(all);
    }
    // Growing the line records by doubling would hold the old and the new
    // array at once.
    if (segs.capacity() < segs.size() + other + 8) segs.reserve(segs.size() + other + 8);
  }
  buf->append(text);
  src = buf->view();
  parseTail();
}

void Document::parseTail() {
  if (!cellBlocks.empty()) cellBlocks.clear();
  retiredRows.clear();
  retiredGrow.clear();
  cellTextAt = -1;
  if (resumeAt.valid && resumeAt.pos <= displayCut()) {
    int first = resumeAt.noteFirst;
    int from = resumeAt.defFrom;
    auto removed = rewind();
    parseShown(nullptr, /*resume=*/true);
    refsChanged(removed, first, from);
    unheal();
    return;
  }
  dropResumePoint();
  int first = restartAt;
  int from = restart;
  auto removed = truncate(first, from);
  parseShown(nullptr, /*resume=*/false);
  refsChanged(removed, first, from);
  unheal();
}

bool Document::parseShown(stopper* stop, bool resume) {
  int cut = displayCut();
  if (parse(resume ? resumeAt.pos : restart, cut, stop, resume)) return true;
  if (streaming && (ext & ExtTables)) {
    int held = heldTableRow(cut);
    if (held < cut && held >= restart) {
      dropResumePoint();
      // The blocks just parsed have no inline results yet: keep those that
      // the first truncation saved for reuse.
      std::vector<detail::oldInline> saved = std::move(oldInl);
      std::unordered_map<int, size_t> savedAt = std::move(oldInlAt);
      truncate(restartAt, restart);
      oldInl = std::move(saved);
      oldInlAt = std::move(savedAt);
      parse(restart, held, nullptr, /*resume=*/false);
    }
  }
  return false;
}

void Document::markResumePoint(int pos, int tip, int lineNumber) {
  detail::resumePoint& r = resumeAt;
  r.valid = true;
  r.pos = pos;
  r.blocks = Len();
  r.tip = tip;
  r.lineNumber = lineNumber;
  r.restart = restart;
  r.restartAt = restartAt;
  // An open paragraph is the one earlier block whose lines the rest of a
  // parse changes in place (link definitions, a table header, a setext
  // underline), and the one that can be dropped and its index taken again.
  // Definitions at its start may already have been taken out of it (a line
  // that was no setext underline); those stay.
  int para = -1;
  for (int j = 0;;) {
    int last = blk(j).parse.lastChild;
    if (last < 0 || !blk(last).parse.open) break;
    j = last;
    if (blk(j).Kind == KindParagraph) para = j;
  }
  r.noteFirst = Len();
  r.defFrom = pos;
  if (para >= 0) {
    const parser::Block& b = blk(para);
    r.noteFirst = para;
    if (b.segB > b.segA) r.defFrom = std::min(pos, segs[static_cast<size_t>(b.segA)].start);
  }
  r.segCount = static_cast<int>(segs.size());
  r.segUndo.clear();
  undo.clear();
  undoFloor = Len();
  undoSegs = r.segCount;
}

void Document::dropResumePoint() {
  for (const auto& [i, copy] : undo) {
    if (i < Len() && !isRecord(i)) blk(i).parse.saved = false;
  }
  undo.clear();
  undoFloor = 0;
  undoSegs = 0;
  resumeAt.valid = false;
  resumeAt.segUndo.clear();
}

void Document::keepCopy(int i) {
  parser::Block& b = blk(i);
  // The copy holds no inline result: what the block shows is kept for reuse
  // when the copy is put back.
  detail::inlineResult inl = std::move(b.inl);
  undo.emplace_back(i, b);
  b.inl = std::move(inl);
  parser::Block& copy = undo.back().second;
  copy.parse.inlOK = false;
  copy.parse.healed = false;
  if (copy.extra) copy.extra->labels.clear();
  b.parse.saved = true;
}

detail::removedDefs Document::rewind() {
  const detail::resumePoint& r = resumeAt;
  oldInl.clear();
  oldInlAt.clear();
  for (const auto& [i, copy] : undo) {
    if (i < Len()) keepInline(i);
  }
  for (int j = r.blocks, n = Len(); j < n; j++) keepInline(j);
  // A dropped paragraph may leave the table shorter than at the resume
  // point, and a block made after it copied at the same index; the first
  // copy of an index is the one from the resume point.
  resizeBlocks(r.blocks);
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    changes.touch(it->first);
    blk(it->first) = std::move(it->second);
  }
  undo.clear();
  undoFloor = 0;
  undoSegs = 0;
  // The first entry logged for a record holds what it was at the resume point.
  segs.resize(static_cast<size_t>(r.segCount));
  for (auto it = r.segUndo.rbegin(); it != r.segUndo.rend(); ++it)
    segs[static_cast<size_t>(it->first)] = it->second;
  resumeAt.segUndo.clear();
  return dropDefinitions(r.noteFirst, r.defFrom);
}

int Document::displayCut() const {
  int n = static_cast<int>(src.size());
  if (!streaming) return n;
  int cut = n;
  for (int back = 1; back <= 3 && n - back >= 0; back++) {
    unsigned char c = static_cast<unsigned char>(src[static_cast<size_t>(n - back)]);
    if ((c & 0xC0) == 0x80) continue;
    int need = c < 0x80             ? 1
               : (c & 0xE0) == 0xC0 ? 2
               : (c & 0xF0) == 0xE0 ? 3
               : (c & 0xF8) == 0xF0 ? 4
                                    : 1;
    if (back < need) cut = n - back;
    break;
  }
  int lineStart = cut;
  while (lineStart > 0 && src[static_cast<size_t>(lineStart - 1)] != '\n' &&
         src[static_cast<size_t>(lineStart - 1)] != '\r') {
    lineStart--;
  }
  std::string_view line =
      src.substr(static_cast<size_t>(lineStart), static_cast<size_t>(cut - lineStart));
  size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos) return cut;
  size_t b = line.find_last_not_of(" \t");
  std::string_view frag = line.substr(a, b - a + 1);
  if (frag.size() <= 3 &&
      frag.find_first_not_of("-=*+#>|_~`:.)0123456789") == std::string_view::npos) {
    return lineStart;
  }
  return cut;
}

int Document::heldTableRow(int cut) {
  if (tail <= 0 || tail >= Len() || kindOf(tail) != KindParagraph) return cut;
  const parser::Block& b = blk(tail);
  for (int k = b.segB - 1; k >= b.segA; k--) {
    const detail::seg& r = segs[static_cast<size_t>(k)];
    std::string_view text =
        src.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string_view::npos || text[a] != '|') break;
    int lineStart = r.start;
    while (lineStart > 0 && src[static_cast<size_t>(lineStart - 1)] != '\n' &&
           src[static_cast<size_t>(lineStart - 1)] != '\r') {
      lineStart--;
    }
    cut = lineStart;
  }
  return cut;
}

bool Document::parse(int from, int to, stopper* stop, bool resume) {
  tail = -1;
  int tip0 = 0;
  int line0 = 0;
  if (resume) {
    restart = resumeAt.restart;
    restartAt = resumeAt.restartAt;
    tip0 = resumeAt.tip;
    line0 = resumeAt.lineNumber;
  } else {
    restart = from;
    restartAt = Len();
  }
  resumeAt.valid = false;
  bool marked = false;
  detail::BlockParser p(*this, to, tip0, line0);
  std::string_view text = src;
  int n = static_cast<int>(text.size());
  int nl = -1;
  int cr = -1;
  int pos = from;
  while (pos < to) {
    if (nl < pos) {
      size_t f = text.substr(0, static_cast<size_t>(to)).find('\n', static_cast<size_t>(pos));
      nl = f == std::string_view::npos ? to : static_cast<int>(f);
    }
    if (cr < pos) {
      size_t f = text.substr(0, static_cast<size_t>(to)).find('\r', static_cast<size_t>(pos));
      cr = f == std::string_view::npos ? to : static_cast<int>(f);
    }
    int end = std::min(nl, cr);
    int next = to;
    bool complete = false;
    if (end < to) {
      int term = (text[static_cast<size_t>(end)] == '\r' && end + 1 < to &&
                  text[static_cast<size_t>(end + 1)] == '\n')
                     ? 2
                     : 1;
      next = end + term;
      complete = !(term == 1 && text[static_cast<size_t>(end)] == '\r' && end == n - 1);
    }
    if (stop != nullptr && isQuiet() && (*stop)(pos)) {
      for (int j = p.tip(); j > 0;) j = p.finalize(j);
      blk(0).Next = Len();
      return true;
    }
    // The block parse of complete lines never looks past them, so the state
    // after the last one is where the next append resumes.
    if (!complete && stop == nullptr && !marked) {
      markResumePoint(pos, p.tip(), p.lineNumber());
      marked = true;
    }
    p.processLine(pos, end);
    work.blockLines++;
    if (complete) {
      int last = blk(0).parse.lastChild;
      if (last >= 0 && blk(last).parse.open) {
        int rb = last;
        if (blk(last).joinedTo() > 0) rb = blk(last).joinedTo();
        restart = blk(rb).parse.firstLine;
        restartAt = rb;
      } else {
        restart = next;
        restartAt = Len();
      }
    }
    pos = next;
  }
  if (stop == nullptr && !marked) markResumePoint(pos, p.tip(), p.lineNumber());
  int tip = p.tip();
  for (int j = tip; j > 0;) {
    parser::Block& b = writable(j);
    b.Open = !(b.Kind == KindMathBlock && b.parse.mathDone);
    j = p.finalize(j);
  }
  tail = -1;
  if (tip > 0 && tip < Len()) {
    Kind k = blk(tip).Kind;
    if (k == KindParagraph || k == KindHeading) {
      tail = tip;
    } else if ((k == KindTable || k == KindTableRow) && isCell(Len() - 1)) {
      tail = Len() - 1;
    }
  }
  writable(0).Next = Len();
  return false;
}

}  // namespace orvo::markdown::parser
