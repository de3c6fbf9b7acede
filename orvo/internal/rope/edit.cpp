#include "orvo/internal/rope/edit.h"

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "orvo/internal/rope/node.h"
#include "orvo/internal/rope/offsets.h"
#include "orvo/internal/rope/read.h"

namespace orvo::rope {
namespace {

// a followed by b, with a rune that the last bytes of a and the first of b
// make together (a stray lead byte meeting stray continuation bytes) moved
// into one leaf: the counts of a node are the sums of its leaves', so a rune
// split over two leaves would be counted as several.
Rope joinAtRune(const Rope& a, const Rope& b) {
  int aBytes = SummaryOf(a).Bytes;
  int bBytes = SummaryOf(b).Bytes;
  if (aBytes == 0 || bBytes == 0) return Join(a, b);
  // Only a rune starting in the last three bytes of a can reach into b.
  std::string seam;
  Read(a, std::max(0, aBytes - (base::kUTFMax - 1)), aBytes, seam);
  size_t start = seam.size();
  while (start > 0 && !base::RuneStart(static_cast<unsigned char>(seam[start - 1]))) --start;
  if (start == 0) return Join(a, b);
  seam.erase(0, start - 1);
  int own = static_cast<int>(seam.size());
  Read(b, 0, std::min(bBytes, base::kUTFMax - 1), seam);
  int width = base::DecodeRune(seam).width;
  if (width <= own) return Join(a, b);
  Rope before = Split(a, aBytes - own).first;
  Rope after = Split(b, width - own).second;
  return Join(Join(before, detail::leaf(std::string_view(seam).substr(0, width))), after);
}

}  // namespace

Rope ReplaceBytes(const Rope& root, int start, int end, std::string_view text) {
  int total = SummaryOf(root).Bytes;
  start = std::clamp(start, 0, total);
  end = std::clamp(end, 0, total);
  auto [head, rest] = Split(root, start);
  auto [removed, tail] = Split(rest, end - start);
  return joinAtRune(joinAtRune(head, Build(text)), tail);
}

Rope Replace(const Rope& root, int start, int end, std::string_view text) {
  int runes = SummaryOf(root).Runes;
  int lo = std::clamp(std::min(start, end), 0, runes);
  int hi = std::clamp(std::max(start, end), 0, runes);
  return ReplaceBytes(root, ByteOfRune(root, lo), ByteOfRune(root, hi), text);
}

}  // namespace orvo::rope
