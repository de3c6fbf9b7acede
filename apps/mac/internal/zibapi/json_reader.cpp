#include "apps/mac/internal/zibapi/json_reader.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/json_raw.h"

namespace kuvo::zibapi::detail {

namespace {

bool endsToken(char c) {
  return c == ',' || c == '}' || c == ']' || c == ':' || base::IsJSONSpace(c);
}

}  // namespace

void JsonReader::skipSpace() {
  while (at_ < text_.size() && base::IsJSONSpace(text_[at_])) ++at_;
}

char JsonReader::peek() {
  skipSpace();
  return at_ < text_.size() ? text_[at_] : '\0';
}

bool JsonReader::skipNull() {
  if (peek() != 'n') return false;
  token();
  return true;
}

std::string_view JsonReader::token() {
  skipSpace();
  const size_t start = at_;
  while (at_ < text_.size() && !endsToken(text_[at_])) ++at_;
  return text_.substr(start, at_ - start);
}

std::string_view JsonReader::stringLiteral(bool& plain) {
  skipSpace();
  const size_t start = at_;
  plain = true;
  size_t i = at_ + 1;
  while (i < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '"') break;
    if (c == '\\') {
      plain = false;
      i += 2;
      continue;
    }
    if (c >= 0x80) plain = false;
    ++i;
  }
  at_ = std::min(i + 1, text_.size());
  return text_.substr(start, at_ - start);
}

std::string_view JsonReader::skipValue() {
  const char first = peek();
  const size_t start = at_;
  if (first == '"') {
    bool plain = false;
    stringLiteral(plain);
  } else if (first == '{' || first == '[') {
    // Valid text: brackets outside strings balance, so a count finds the end
    // without recursion, however deep the value.
    size_t depth = 0;
    do {
      const char c = text_[at_];
      if (c == '"') {
        bool plain = false;
        stringLiteral(plain);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++at_;
    } while (depth > 0 && at_ < text_.size());
  } else {
    token();
  }
  return text_.substr(start, at_ - start);
}

size_t JsonReader::countElements() const {
  size_t i = at_ + 1;
  size_t depth = 1;
  size_t commas = 0;
  bool empty = true;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == '"') {
      // To the closing quote: the first one after an even run of backslashes.
      for (;;) {
        const void* quote = std::memchr(text_.data() + i + 1, '"', text_.size() - i - 1);
        if (quote == nullptr) return commas + (empty ? 0 : 1);
        size_t end = static_cast<size_t>(static_cast<const char*>(quote) - text_.data());
        size_t slashes = 0;
        while (text_[end - 1 - slashes] == '\\') ++slashes;
        i = end;
        if (slashes % 2 == 0) break;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) break;
    } else if (c == ',' && depth == 1) {
      ++commas;
    }
    if (depth == 1 && !base::IsJSONSpace(c) && c != ',') empty = false;
    if (depth > 1) empty = false;
    ++i;
  }
  return commas + (empty ? 0 : 1);
}

bool JsonReader::more() {
  skipSpace();
  if (at_ >= text_.size()) return false;
  const char c = text_[at_];
  if (c == ',') {
    ++at_;
    return true;
  }
  if (c == '}' || c == ']') {
    ++at_;
    return false;
  }
  return true;
}

std::string_view JsonReader::key() {
  bool plain = false;
  const std::string_view literal = stringLiteral(plain);
  skipSpace();
  if (at_ < text_.size() && text_[at_] == ':') ++at_;
  const std::string_view inside = literal.substr(1, literal.size() >= 2 ? literal.size() - 2 : 0);
  if (plain) return inside;
  base::Result<std::string> name = base::UnquoteJSONString(literal);
  keyScratch_ = name ? std::move(*name) : std::string(inside);
  return keyScratch_;
}

}  // namespace kuvo::zibapi::detail
