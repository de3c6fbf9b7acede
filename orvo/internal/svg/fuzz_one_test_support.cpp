/*
 * Runs one input through Parse and, if it parses, through the draw operations twice, reporting a
 * broken property as text in the outcome instead of failing by itself. This lets different callers
 * decide how to react.
 */
#include <string_view>
#include <vector>

#include "orvo/internal/svg/doc.h"
#include "orvo/internal/svg/fuzz_one.h"

namespace orvo::svg {

namespace {

// Every draw operation at small sizes (so that each input stays quick),
// including a size change between draws.
std::vector<uint8_t> drawAll(const Doc& doc) {
  std::vector<uint8_t> pix(32 * 24 * 4);
  doc.Draw(Image{pix, 32 * 4, 0, 0, 32, 24}, Color{200, 40, 10, 255}, Stretch::kNo);
  std::vector<uint8_t> small(7 * 19 * 4);
  // The rectangle starts at (3, 5), away from the origin, and its size of 10 - 3 by 24 - 5 matches
  // the 7 by 19 buffer.
  doc.Draw(Image{small, 7 * 4, 3, 5, 10, 24}, Color{0, 0, 0, 128}, Stretch::kYes);
  pix.insert(pix.end(), small.begin(), small.end());
  std::vector<uint8_t> rotated(20 * 20 * 4);
  doc.DrawRotated(Image{rotated, 20 * 4, 0, 0, 20, 20}, Color{9, 90, 200, 255}, 14, 14, 33);
  pix.insert(pix.end(), rotated.begin(), rotated.end());
  return pix;
}

}  // namespace

fuzzOutcome fuzzOne(const uint8_t* data, size_t size) {
  fuzzOutcome out;
  base::Result<Doc> doc = Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) {
    if (!doc.error().Message().starts_with("svg: "))
      out.violation = "error without prefix: " + doc.error().Message();
    return out;
  }
  out.parsed = true;
  Extent e = doc->Size();
  // Written as a negated >= so that NaN, which fails every ordered comparison, is reported too.
  if (!(e.width >= 0) || !(e.height >= 0)) out.violation = "negative or unordered size";
  if (drawAll(*doc) != drawAll(*doc)) out.violation = "two draws differ";
  return out;
}

}  // namespace orvo::svg
