/*
 * Rewrites message text so that untranslated or direction-blind output stands out. pseudoFor picks
 * the transformation from the tag; the caller then appends literals and placeholders in message
 * order and finishes with wrap. In the accent kind, appendText counts literal characters in
 * length_ and wrap sizes its filler from that count, so wrap has to come last and a Pseudo can't
 * be reused for a second message.
 */
#include "orvo/i18n/pseudo.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"

namespace orvo::i18n {

namespace {

// Indexed by the letter's distance from 'a', so the entries must stay in alphabetical order.
constexpr std::array<std::string_view, 26> kAccentedLower = {
    "å", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "î", "ĵ", "ķ", "ļ", "ɱ",
    "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž",
};
constexpr std::array<std::string_view, 26> kAccentedUpper = {
    "Å", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ļ", "Ṁ",
    "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž",
};
constexpr std::array<std::string_view, 20> kFillerWords = {
    "one",     "two",     "three",     "four",     "five",     "six",      "seven",
    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",
    "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty",
};
constexpr std::string_view kRightToLeftMark = "\u200F";
constexpr std::string_view kRightToLeftOverride = "\u202E";
constexpr std::string_view kPopDirectionalFormatting = "\u202C";

// Which pseudo-locale a tag is, if any.
std::optional<detail::Pseudo::Kind> pseudoKind(std::string_view tag) {
  std::string normal = Normalize(tag);
  std::string_view cut = detail::stripExtensions(normal);
  if (cut == "en-XA") return detail::Pseudo::Kind::kAccents;
  if (cut == "ar-XB") return detail::Pseudo::Kind::kBidi;
  return std::nullopt;
}

}  // namespace

bool IsPseudo(std::string_view tag) { return pseudoKind(tag).has_value(); }

namespace detail {

std::optional<Pseudo> pseudoFor(std::string_view tag) {
  std::optional<Pseudo::Kind> kind = pseudoKind(tag);
  if (!kind) return std::nullopt;
  return Pseudo(*kind);
}

void Pseudo::appendText(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t size = int32_t(text.size());
  switch (kind_) {
    case Kind::kAccents:
      for (int32_t i = 0; i < size;) {
        int32_t start = i;
        UChar32 c;
        // Moves `i` past one character. Ill-formed bytes give a negative `c`, which matches
        // neither letter range, so they are copied unchanged and still counted.
        U8_NEXT(bytes, i, size, c);
        ++length_;
        if (c >= 'a' && c <= 'z') {
          out += kAccentedLower[size_t(c - 'a')];
        } else if (c >= 'A' && c <= 'Z') {
          out += kAccentedUpper[size_t(c - 'A')];
        } else {
          out.append(text.substr(size_t(start), size_t(i - start)));
        }
      }
      return;
    case Kind::kBidi: {
      // Start of the open word, or -1 when none is open.
      int32_t runStart = -1;
      auto endRun = [&](int32_t end) {
        if (runStart < 0) return;
        out += kRightToLeftMark;
        out += kRightToLeftOverride;
        out.append(text.substr(size_t(runStart), size_t(end - runStart)));
        out += kPopDirectionalFormatting;
        out += kRightToLeftMark;
        runStart = -1;
      };
      for (int32_t i = 0; i < size;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, size, c);
        // The sign test keeps ill-formed bytes away from the ICU lookup; they count as part of a
        // word.
        if (c >= 0 && u_isUWhiteSpace(c)) {
          endRun(start);
          out.append(text.substr(size_t(start), size_t(i - start)));
        } else if (runStart < 0) {
          runStart = start;
        }
      }
      // Closes a word that reaches the end of the text. No run stays open between calls, so each
      // override has its closing mark.
      endRun(size);
      return;
    }
  }
}

void Pseudo::appendPlaceholder(std::string& out, std::string_view text) const {
  switch (kind_) {
    case Kind::kAccents:
      out += text;
      return;
    case Kind::kBidi:
      // Marks without an override, so the argument's own characters aren't forced right to left.
      out += kRightToLeftMark;
      out += text;
      out += kRightToLeftMark;
      return;
  }
}

std::string Pseudo::wrap(std::string text) const {
  switch (kind_) {
    case Kind::kAccents: {
      // Lengthen by 40 % of the literal text, rounded up, so clipped layouts show.
      const size_t want = size_t((2 * length_ + 4) / 5);
      std::string filler;
      for (size_t word = 0; filler.size() < want; ++word) {
        filler += ' ';
        filler += kFillerWords[word % kFillerWords.size()];
      }
      std::string out;
      out.reserve(text.size() + filler.size() + 2);
      out += '[';
      out += text;
      out += filler;
      out += ']';
      return out;
    }
    case Kind::kBidi:
      return text;
  }
  return text;
}

}  // namespace detail

}  // namespace orvo::i18n
