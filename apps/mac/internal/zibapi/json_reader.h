#pragma once

// Package-private: the cursor the record binder (json_binder.h) reads JSON
// text with. It never builds a tree and never copies the text: views it
// returns point into the text given to it and live as long as that does
// (except key(), which may point into the reader).
//
// Thread contract: one reader belongs to one thread.

#include <string>
#include <string_view>

namespace kuvo::zibapi::detail {

// A cursor over JSON text already known to be one valid value. Each call reads
// what the text holds next; the caller asks peek first to choose the call.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The first byte of the next value or delimiter, after white space; '\0' at
  // the end.
  char peek();
  // Consumes a null if one is next; true when it did.
  bool skipNull();
  // Consumes a literal or number and returns its text.
  std::string_view token();
  // Consumes a string literal and returns it, quotes included. Plain is set
  // when it holds only printable ASCII without escapes, so its bytes between
  // the quotes are its value.
  std::string_view stringLiteral(bool& plain);
  // Consumes one whole value and returns its exact text.
  std::string_view skipValue();
  // The number of elements of the array that peek showed, read ahead without
  // moving the cursor, so that a list can be made at its final size.
  size_t countElements() const;
  // Consumes the '{' or '[' that peek showed.
  void enter() { ++at_; }
  // Before each member or element: true when one follows (its comma consumed),
  // false at the closing bracket (consumed).
  bool more();
  // Consumes a member's name and colon; returns the name, decoded. The view is
  // valid until the next call.
  std::string_view key();

 private:
  void skipSpace();

  std::string_view text_;
  size_t at_ = 0;
  std::string keyScratch_;  // an escaped or non-ASCII name, decoded
};

}  // namespace kuvo::zibapi::detail
