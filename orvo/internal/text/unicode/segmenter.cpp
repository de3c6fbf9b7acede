/*
 * Turns runes into UTF-16, runs ICU's break iterators over the units and maps the boundaries back
 * to rune offsets. Both text methods go through State::load, which refills units and index and
 * points one iterator at them. They share these buffers, so what one load gives must be read
 * before the next.
 */
#include "orvo/internal/text/unicode/segmenter.h"

#include <unicode/ubrk.h>

#include "base/error.h"
#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text {

struct segmenter::State {
  UBreakIterator* chars = nullptr;
  UBreakIterator* lines = nullptr;
  std::vector<char16_t> units;
  std::vector<int> index;
  std::vector<int64_t> ends;

  ~State() {
    if (chars) ubrk_close(chars);
    if (lines) ubrk_close(lines);
  }

  // Points it (made on first use) at runes as UTF-16.
  UBreakIterator* load(UBreakIterator*& it, UBreakIteratorType type,
                       std::span<const char32_t> runes) {
    units.clear();
    index.clear();
    appendUTF16(units, index, runes);
    UErrorCode err = U_ZERO_ERROR;
    if (!it) {
      it = ubrk_open(type, "", nullptr, 0, &err);
      if (U_FAILURE(err)) base::Fatal("text: ICU has no break rules (its data is missing)");
    }
    // ICU reads the text in place rather than copying it, so units must not change while the
    // iterator is in use.
    ubrk_setText(it, reinterpret_cast<const UChar*>(units.data()),
                 static_cast<int32_t>(units.size()), &err);
    if (U_FAILURE(err)) base::Fatal("text: ICU refused a text to segment");
    return it;
  }
};

segmenter::segmenter() : s_(std::make_unique<State>()) {}
segmenter::~segmenter() = default;
segmenter::segmenter(segmenter&&) noexcept = default;
segmenter& segmenter::operator=(segmenter&&) noexcept = default;

void segmenter::graphemeStarts(std::span<const char32_t> runes, std::vector<int64_t>& out) {
  if (runes.empty()) return;
  UBreakIterator* it = s_->load(s_->chars, UBRK_CHARACTER, runes);
  int32_t units = static_cast<int32_t>(s_->units.size());
  // The boundary at the end of the text starts no cluster and is left out: for one rune of two
  // units the boundaries are 0 and 2, and only 0 is mapped.
  for (int32_t b = ubrk_first(it); b != UBRK_DONE && b < units; b = ubrk_next(it)) {
    out.push_back(s_->index[static_cast<size_t>(b)]);
  }
}

const std::vector<int64_t>& segmenter::lineEnds(std::span<const char32_t> runes) {
  s_->ends.clear();
  if (runes.empty()) return s_->ends;
  UBreakIterator* it = s_->load(s_->lines, UBRK_LINE, runes);
  // Steps past the boundary at 0, which ends no line.
  ubrk_first(it);
  for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it)) {
    s_->ends.push_back(s_->index[static_cast<size_t>(b)]);
  }
  return s_->ends;
}

}  // namespace orvo::text
