/*
 * Compares an element's spans with what was stored last time and rebuilds only on a difference.
 * The joined text is checked by its bytes in join, the runs and their encoded string by layout
 * fields and run ends in update, so the two refresh independently. Run ends are running rune
 * totals, which lets update compare them without building a run.
 */
#include "orvo/ui/textbuf/span_cache.h"

#include <algorithm>

#include "base/utf8.h"
#include "orvo/internal/text/span_string.h"

namespace orvo::ui {

namespace {

// Whether the stored run t is what textSpanOf(s, end) would make, compared
// field by field so that nothing is built.
bool sameRun(const Span& s, int64_t end, const text::Span& t) {
  // Must cover the fields textSpanOf copies: one copied there but not compared here would leave a
  // stale key when it changes.
  return t.End == end && t.Family == s.Font && t.Size == s.Size && t.Weight == s.Weight &&
         t.Italic == s.Italic && t.LetterSpacing == s.LetterSpacing &&
         t.SpacingSet == s.NoLetterSpacing && t.Features == s.Features && t.Lang == s.Lang &&
         t.ObjectWidth == s.ObjectWidth && t.ObjectHeight == s.ObjectHeight &&
         t.ObjectDescent == s.ObjectDescent && t.BaselineShift == s.BaselineShift &&
         t.PaddingX == s.PaddingX;
}

int64_t runes(const Span& s) { return static_cast<int64_t>(base::RuneCount(s.Text)); }

}  // namespace

text::Span textSpanOf(const Span& s, int64_t end) {
  text::Span t;
  t.End = end;
  t.Family = s.Font;
  t.Size = s.Size;
  t.Weight = s.Weight;
  t.Italic = s.Italic;
  t.LetterSpacing = s.LetterSpacing;
  // A span that turns spacing off says so explicitly, with spacing 0.
  t.SpacingSet = s.NoLetterSpacing;
  t.Features = s.Features;
  t.Lang = s.Lang;
  t.ObjectWidth = s.ObjectWidth;
  t.ObjectHeight = s.ObjectHeight;
  t.ObjectDescent = s.ObjectDescent;
  t.BaselineShift = s.BaselineShift;
  t.PaddingX = s.PaddingX;
  return t;
}

std::vector<text::Span> textSpansOf(std::span<const Span> spans) {
  std::vector<text::Span> out;
  out.reserve(spans.size());
  int64_t end = 0;
  for (const Span& s : spans) {
    end += runes(s);
    out.push_back(textSpanOf(s, end));
  }
  return out;
}

std::string encodeSpans(std::span<const Span> spans) {
  if (spans.empty()) return {};
  return text::EncodeSpans(textSpansOf(spans));
}

bool spansPaint(std::span<const Span> spans) {
  return std::ranges::any_of(spans, [](const Span& s) {
    return s.setsColor() || s.Underline || s.WavyUnderline || s.DottedUnderline ||
           s.Strikethrough || s.Background.A > 0 || s.strokeSet || s.setsShadow();
  });
}

const std::string& spanCache::join(std::span<const Span> spans) {
  size_t at = 0;
  bool same = true;
  for (const Span& s : spans) {
    // at cannot pass the end of text here, since the pieces before it matched in full.
    if (text.compare(at, s.Text.size(), s.Text) != 0) {
      same = false;
      break;
    }
    at += s.Text.size();
  }
  // A matching prefix is not enough: with "abc" stored, the single piece "ab" matches but stops at
  // 2 of 3.
  if (same && at == text.size()) return text;
  text.clear();
  for (const Span& s : spans) text += s.Text;
  return text;
}

void spanCache::update(std::span<const Span> spans) {
  // Set before the early return, because sameRun does not look at colours or decorations.
  paints = spansPaint(spans);
  if (spans.size() == styles.size() && !key.empty()) {
    bool same = true;
    int64_t end = 0;
    for (size_t i = 0; i < spans.size() && same; i++) {
      // Moving a letter between spans changes an end: "ab", "c" end at 2 and 3, but "a", "bc" at 1
      // and 3.
      end += runes(spans[i]);
      same = sameRun(spans[i], end, styles[i]);
    }
    if (same) return;
  }
  styles = textSpansOf(spans);
  key = styles.empty() ? std::string() : text::EncodeSpans(styles);
}

}  // namespace orvo::ui
