#include "orvo/internal/rope/edit.h"

#include <algorithm>

#include "orvo/internal/rope/node.h"
#include "orvo/internal/rope/offsets.h"

namespace orvo::rope {

Rope ReplaceBytes(const Rope& root, int start, int end, std::string_view text) {
  int total = SummaryOf(root).Bytes;
  start = std::clamp(start, 0, total);
  end = std::clamp(end, 0, total);
  auto [head, rest] = Split(root, start);
  auto [removed, tail] = Split(rest, end - start);
  return Join(Join(head, Build(text)), tail);
}

Rope Replace(const Rope& root, int start, int end, std::string_view text) {
  int runes = SummaryOf(root).Runes;
  int lo = std::clamp(std::min(start, end), 0, runes);
  int hi = std::clamp(std::max(start, end), 0, runes);
  return ReplaceBytes(root, ByteOfRune(root, lo), ByteOfRune(root, hi), text);
}

}  // namespace orvo::rope
