/*
 * Stores an editor's text and converts between rune, byte and UTF-16 offsets. The text is either a
 * flat string with a table of paragraph starts or, when `indexed` is set, a rope that answers the
 * lookups itself. In the flat form a lookup finds the paragraph by binary search and then walks
 * its runes with stepAt, or just subtracts when each rune is one byte. set and setSnapshot choose
 * the form, and replace edits within it, keeping one table entry per paragraph. Every change
 * raises `version`.
 */
#include "orvo/ui/textbuf/editor_buffer.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "orvo/internal/rope/rope.h"

namespace orvo::ui {
namespace {

// Empties list and gives it count zeroed entries, keeping its storage unless
// that is more than four times the need.
void resetParagraphs(std::vector<paragraph>& list, size_t count) {
  // For 10 paragraphs, storage for 40 is kept and storage for 50 is given up.
  if (list.capacity() < count || list.capacity() > 4 * count) {
    list = std::vector<paragraph>(count);
    return;
  }
  // Clearing first matters: resize alone would leave old offsets and caches in the surviving
  // entries.
  list.clear();
  list.resize(count);
}

// Zeroes the caches of entry, keeping its offsets.
void forget(paragraph& entry) {
  entry.layout.reset();
  entry.compose.clear();
  entry.spans.clear();
  entry.h = 0;
}

}  // namespace

int countUnits(std::string_view text) { return rope::Summarize(text).Units; }

// Gives the length in bytes and UTF-16 units of the rune at i, which must be inside text. Bytes
// that form no valid rune count singly as {1, 1}, so a walk always advances. C3 A9 gives {2, 1},
// F0 9F 98 80 gives {4, 2} because it needs a surrogate pair, and a lone 80 gives {1, 1}.
runeStep stepAt(std::string_view text, size_t i) {
  auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char lead = byteAt(0);
  if (lead < 0x80) return {1, 1};
  size_t left = text.size() - i;
  // The bound is tested before the byte is read, so a sequence cut off at the end of the text is
  // simply invalid.
  auto continues = [&](size_t k) { return k < left && (byteAt(k) & 0xC0) == 0x80; };
  // The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
  // and values above U+10FFFF (F4).
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? runeStep{2, 1} : runeStep{1, 1};
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continues(1) || !continues(2)) return {1, 1};
    if ((lead == 0xE0 && byteAt(1) < 0xA0) || (lead == 0xED && byteAt(1) >= 0xA0)) return {1, 1};
    return {3, 1};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continues(1) || !continues(2) || !continues(3)) return {1, 1};
    if ((lead == 0xF0 && byteAt(1) < 0x90) || (lead == 0xF4 && byteAt(1) >= 0x90)) return {1, 1};
    return {4, 2};
  }
  return {1, 1};
}

void buffer::set(std::string_view text) {
  root.reset();
  indexed = false;
  s.assign(text);
  // One paragraph more than there are newlines, so empty text still has one and the table is never
  // empty.
  size_t count = static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
  resetParagraphs(paras, count);
  rope::Summary total;
  size_t at = 0;
  // Paragraph k starts just after the k-th newline. For "ab\ncé" the second entry is rune 3, byte
  // 3, unit 3, and the totals become 5 runes and 5 units in 6 bytes.
  for (size_t k = 1; k < count; ++k) {
    size_t feed = s.find('\n', at);
    total = total + rope::Summarize(std::string_view(s).substr(at, feed + 1 - at));
    at = feed + 1;
    paras[k].rune = total.Runes;
    paras[k].byte = total.Bytes;
    paras[k].units = total.Units;
  }
  total = total + rope::Summarize(std::string_view(s).substr(at));
  n = total.Runes;
  units = total.Units;
  ++version;
}

void buffer::setSnapshot(const TextSnapshot& snapshot) {
  root = snapshot.root;
  indexed = true;
  s.clear();
  rope::Summary sum = rope::SummaryOf(root);
  n = sum.Runes;
  units = sum.Units;
  // These entries only hold caches. Their offsets stay zero, so in this form positions must come
  // from the rope.
  resetParagraphs(paras, static_cast<size_t>(sum.Lines) + 1);
  ++version;
}

std::string buffer::string() const { return indexed ? snap().String() : s; }

int buffer::para(int r) const {
  if (indexed) return snap().LineAt(r);
  // Finds the first paragraph that starts after r and steps back one. With starts 0, 3 and 7, rune
  // 2 is in paragraph 0 and rune 3 in paragraph 1; a negative r gives 0.
  auto after = std::upper_bound(paras.begin(), paras.end(), r,
                                [](int at, const paragraph& p) { return at < p.rune; });
  return std::max(0, static_cast<int>(after - paras.begin()) - 1);
}

int buffer::start(int p) const {
  p = std::clamp(p, 0, static_cast<int>(paras.size()) - 1);
  if (indexed) return rope::Prefix(root, rope::LineStart(root, p)).Runes;
  return paras[static_cast<size_t>(p)].rune;
}

// Returns the rune and byte where the paragraph after p starts, or the end of the text when p is
// the last.
std::pair<int, int> buffer::next(int p) const {
  if (indexed) {
    int at = rope::LineStart(root, p + 1);
    return {rope::Prefix(root, at).Runes, at};
  }
  size_t following = static_cast<size_t>(std::max(p + 1, 0));
  if (following >= paras.size()) return {n, static_cast<int>(s.size())};
  return {paras[following].rune, paras[following].byte};
}

int buffer::end(int p) const {
  if (p + 1 >= static_cast<int>(paras.size())) return n;
  // Steps back over the newline, which belongs to the paragraph it ends. The last paragraph has
  // none and was handled above.
  return next(p).first - 1;
}

int buffer::byteOf(int r) const {
  if (indexed) return rope::ByteOfRune(root, r);
  r = std::clamp(r, 0, n);
  int p = para(r);
  const paragraph& at = paras[static_cast<size_t>(p)];
  auto [nextRune, nextByte] = next(p);
  // As many runes as bytes means that each rune is one byte, so no walk is needed.
  if (nextRune - at.rune == nextByte - at.byte) return at.byte + (r - at.rune);
  size_t i = static_cast<size_t>(at.byte);
  std::string_view text = s;
  for (int k = at.rune; k < r && i < text.size(); ++k) {
    i += static_cast<size_t>(stepAt(text, i).bytes);
  }
  return static_cast<int>(i);
}

int buffer::byteLen() const {
  return indexed ? rope::SummaryOf(root).Bytes : static_cast<int>(s.size());
}

std::string buffer::slice(int a, int b) const {
  if (indexed) return snap().Slice(a, b);
  int from = byteOf(a);
  // A reversed range gives an empty string instead of a negative length.
  int to = std::max(from, byteOf(b));
  return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

std::string buffer::text(int p) const {
  if (indexed) return snap().Line(p);
  p = std::clamp(p, 0, static_cast<int>(paras.size()) - 1);
  int from = paras[static_cast<size_t>(p)].byte;
  int to = next(p).second;
  if (p + 1 < static_cast<int>(paras.size())) --to;
  return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

int buffer::utf16At(int r) const {
  if (indexed) return snap().UTF16Offset(r);
  r = std::clamp(r, 0, n);
  int p = para(r);
  const paragraph& at = paras[static_cast<size_t>(p)];
  auto [nextRune, nextByte] = next(p);
  // One byte per rune also means one unit per rune, since only four-byte runes take two units.
  if (nextRune - at.rune == nextByte - at.byte) return at.units + (r - at.rune);
  // One walk counts the units on the way to r.
  std::string_view text = s;
  int total = at.units;
  size_t i = static_cast<size_t>(at.byte);
  for (int k = at.rune; k < r && i < text.size(); ++k) {
    runeStep step = stepAt(text, i);
    total += step.units;
    i += static_cast<size_t>(step.bytes);
  }
  return total;
}

// For the flat form only, as it searches the offsets in the table.
int buffer::paraOfUnit(int u) const {
  auto after = std::upper_bound(paras.begin(), paras.end(), u,
                                [](int at, const paragraph& p) { return at < p.units; });
  return std::max(0, static_cast<int>(after - paras.begin()) - 1);
}

// A unit in the middle of a surrogate pair maps to the rune that holds it. In "a😀b", unit 2 stops
// the walk at the emoji, whose units end at 3, and gives rune 1; unit 3 gives rune 2.
int buffer::runeAtUTF16(int u) const {
  if (indexed) return snap().RuneOffset(u);
  u = std::clamp(u, 0, units);
  int p = paraOfUnit(u);
  const paragraph& at = paras[static_cast<size_t>(p)];
  auto [nextRune, nextByte] = next(p);
  if (nextRune - at.rune == nextByte - at.byte) return at.rune + (u - at.units);
  std::string_view text = std::string_view(s).substr(0, static_cast<size_t>(nextByte));
  int total = at.units;
  int runes = at.rune;
  for (size_t i = static_cast<size_t>(at.byte); i < text.size();) {
    runeStep step = stepAt(text, i);
    total += step.units;
    if (total > u) break;
    ++runes;
    i += static_cast<size_t>(step.bytes);
  }
  return runes;
}

char32_t buffer::runeAt(int r) const {
  int at = byteOf(r);
  if (indexed) return rope::Text{root}.RuneAt(at).rune;
  return base::DecodeRune(std::string_view(s).substr(static_cast<size_t>(at))).rune;
}

// Replaces runes a to b and reports which paragraphs were replaced and by how many. Deleting runes
// 1 to 4 of "ab\ncd\nef" leaves "ad\nef": first is 0, removed holds two entries and count is 1.
// insert must not view this buffer's own string, because it is read again after the splice.
replaced buffer::replace(int a, int b, std::string_view insert) {
  a = std::clamp(a, 0, n);
  b = std::clamp(b, a, n);
  int first = para(a);
  int last = para(b);
  replaced report;
  report.first = first;
  // Copied before anything changes, so the report keeps the old offsets and caches.
  report.removed.assign(paras.begin() + first, paras.begin() + last + 1);
  rope::Summary added = rope::Summarize(insert);
  // Must be read before the splice, while the table still matches the text.
  int unitsA = utf16At(a);
  std::vector<paragraph> fresh;
  if (indexed) {
    fresh.resize(static_cast<size_t>(added.Lines));
    root = rope::Replace(root, a, b, insert);
    rope::Summary sum = rope::SummaryOf(root);
    n = sum.Runes;
    units = sum.Units;
  } else {
    int byteA = byteOf(a);
    int byteB = byteOf(b);
    // The runes are counted again over the splice's edges with the bytes
    // beside them: a stray lead byte before it and stray continuation bytes
    // after it may make one rune once joined, so the counts of the pieces
    // alone do not add up. A byte that is not a continuation byte always
    // starts a rune and a rune is at most four bytes, so the window reaches
    // at most three bytes out on each side.
    auto starts = [&](size_t i) { return base::RuneStart(static_cast<unsigned char>(s[i])); };
    size_t from = static_cast<size_t>(byteA);
    for (size_t k = 1; k < base::kUTFMax && k <= static_cast<size_t>(byteA); ++k) {
      if (starts(from - k)) {
        from -= k;
        break;
      }
    }
    size_t after = static_cast<size_t>(byteB);
    while (after < s.size() && after < static_cast<size_t>(byteB) + base::kUTFMax - 1 &&
           !starts(after))
      ++after;
    std::string_view old = s;
    rope::Summary before = rope::Summarize(old.substr(from, after - from));
    // The runs below are counted from `from`, not from the splice, so what lies between the two is
    // subtracted from each new start.
    rope::Summary lead = rope::Summarize(old.substr(from, static_cast<size_t>(byteA) - from));
    s.replace(static_cast<size_t>(byteA), static_cast<size_t>(byteB - byteA), insert);
    std::string_view now = s;
    int shiftBytes = added.Bytes - (byteB - byteA);
    rope::Summary run;
    size_t at = from;
    for (size_t feed = insert.find('\n'); feed != std::string_view::npos;
         feed = insert.find('\n', feed + 1)) {
      size_t end = static_cast<size_t>(byteA) + feed + 1;
      run = run + rope::Summarize(now.substr(at, end - at));
      at = end;
      paragraph entry;
      // Inserting "x\ny" at rune 1 of "ab" starts the window at 0: lead is 1 rune, the run "ax\n"
      // is 3, and the new paragraph starts at 1 - 1 + 3 = 3.
      entry.rune = a - lead.Runes + run.Runes;
      entry.byte = static_cast<int>(end);
      entry.units = unitsA - lead.Units + run.Units;
      fresh.push_back(std::move(entry));
    }
    size_t afterNow = static_cast<size_t>(static_cast<int>(after) + shiftBytes);
    rope::Summary later = rope::Summarize(now.substr(from, afterNow - from));
    // The same window is counted before and after the splice, so the difference includes runes
    // that were joined or split at its edges.
    int shiftRunes = later.Runes - before.Runes;
    int shiftUnits = later.Units - before.Units;
    n += shiftRunes;
    units += shiftUnits;
    // Paragraphs after the edit keep their text and caches and only move.
    for (size_t k = static_cast<size_t>(last) + 1; k < paras.size(); ++k) {
      paras[k].rune += shiftRunes;
      paras[k].byte += shiftBytes;
      paras[k].units += shiftUnits;
    }
  }
  // The edit begins inside this paragraph, so its start stays valid but its caches do not.
  forget(paras[static_cast<size_t>(first)]);
  report.count = static_cast<int>(fresh.size()) + 1;
  // The entries after the first one that the edit touched give way to one for each inserted
  // newline.
  paras.erase(paras.begin() + first + 1, paras.begin() + last + 1);
  paras.insert(paras.begin() + first + 1, std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
  ++version;
  return report;
}

}  // namespace orvo::ui
