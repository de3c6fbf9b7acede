/*
 * Resolves a text position to the span holding it, and a span index to its colour, so that the
 * search's -1 ends in the fallback colour.
 */
#include "orvo/ui/textbuf/span.h"

#include <algorithm>

#include "orvo/internal/text/params.h"

namespace orvo::ui {

int spanPaint::spanAt(int64_t at) const {
  if (styles == nullptr || spans == nullptr) return -1;
  // The first span whose end lies after the position.
  auto found = std::ranges::upper_bound(*styles, at, {}, &text::Span::End);
  // Ends are exclusive: with ends 3 and 5, position 3 gives span 1 and position 5 gives none.
  if (found == styles->end()) return -1;
  auto i = static_cast<size_t>(found - styles->begin());
  return i < spans->size() ? static_cast<int>(i) : -1;
}

ui::Color spanPaint::color(int i, ui::Color fallback) const {
  if (i < 0 || spans == nullptr || static_cast<size_t>(i) >= spans->size()) return fallback;
  const Span& s = (*spans)[static_cast<size_t>(i)];
  return s.setsColor() ? s.Color : fallback;
}

}  // namespace orvo::ui
