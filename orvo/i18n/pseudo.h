#pragma once

// Pseudo-locales let a developer see untranslated, clipped or direction-blind
// text without a translation: "en-XA" shows every message accented,
// lengthened and bracketed ("[Ĥéļļö, Ann! one]"); "ar-XB" shows it as
// right-to-left text. They have no catalog files: catalogs format the source
// language and message formatting passes the result through the transform.
//
// Thread contract: IsPseudo from any thread; a Pseudo belongs to one
// formatting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::i18n {

// True when the tag, normalised and cut before its extensions, is "en-XA" or
// "ar-XB" (so en_XA and en-XA-u-nu-latn are pseudo-locales too).
bool IsPseudo(std::string_view tag);

namespace detail {

// The transformation of one formatting in a pseudo-locale.
class Pseudo {
 public:
  enum class Kind : uint8_t { kAccents, kBidi };

  explicit Pseudo(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  // Appends a run of literal message text, transformed.
  void appendText(std::string& out, std::string_view text);
  // Appends an argument's formatted text or a printed plural number.
  void appendPlaceholder(std::string& out, std::string_view text) const;
  // The finished message.
  std::string wrap(std::string text) const;

 private:
  Kind kind_;
  int64_t length_ = 0;  // characters of literal text seen (accents only)
};

// The transformation of a pseudo-locale, or nullopt for any other tag.
std::optional<Pseudo> pseudoFor(std::string_view tag);

}  // namespace detail

}  // namespace orvo::i18n
