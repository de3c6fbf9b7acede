#pragma once

// A small, strict reader of PDF files, just enough for the repair of printed
// files' text maps (pdf_text.h): a tokenizer, a value parser that keeps every
// value's source text, the classic cross-reference tables and trailers, and
// the fetching of objects and stream data. It reads classic cross-reference
// files only; everything else (cross-reference streams, encryption, keywords
// inside values, nesting deeper than 64 levels) is refused with the one error
// ErrUnsupportedPDF. Data that ends inside a construct reports
// ErrPDFEndOfData instead; callers treat both alike.
//
//   base::Result<pdfFile> file = readPDF(bytes);
//   base::Result<pdfObject> obj = file->object(12, 0);
//   base::Result<std::string> data = file->stream(obj->value, obj->end);
//
// Values and files keep views into the caller's bytes, which must outlive
// them. Thread contract: no shared state; a pdfFile is only read once built.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvo {

BASE_DEFINE_ERROR(ErrUnsupportedPDF, "orvo: unsupported PDF");
// The end of the data: the normal end of a token stream, and the error of
// data that ends inside a construct.
BASE_DEFINE_ERROR(ErrPDFEndOfData, "orvo: end of PDF data");

// Inflated streams are refused above this size.
inline constexpr int64_t kPDFMaxInflated = int64_t{64} << 20;

enum class pdfKind : uint8_t {
  kOther = 0,  // real number, true, false or null
  kInteger = 1,
  kReference = 2,
  kName = 3,
  kString = 4,
  kHexString = 5,
  kArray = 6,
  kDictionary = 7,
};

struct pdfEntry;

struct pdfValue {
  pdfKind kind = pdfKind::kOther;
  std::string_view raw;           // the whole value's source text
  int64_t n = 0;                  // an integer's value, a reference's object number
  int64_t gen = 0;                // a reference's generation
  std::vector<pdfEntry> entries;  // a dictionary's, in source order
  std::vector<pdfValue> list;     // an array's elements

  // The value of the dictionary entry with that decoded key, or null.
  const pdfValue* get(std::string_view key) const;
  // Whether this is a name whose decoded text is name.
  bool named(std::string_view name) const;
  // "<<" and, in source order, " key value" for every entry whose decoded key
  // is not among keys, both copied as written; no closing ">>".
  std::string dictionaryWithout(std::initializer_list<std::string_view> keys) const;
};

struct pdfEntry {
  std::string key;       // decoded, without "/"
  std::string_view raw;  // as written, with "/"
  pdfValue value;
};

struct pdfToken {
  std::string_view text;
  int64_t start = 0;
  int64_t end = 0;  // exclusive
};

// PDF white space and delimiters.
bool pdfSpace(unsigned char c);
bool pdfDelimiter(unsigned char c);

// A read position in a file's bytes; several may read the same bytes.
struct pdfParser {
  std::string_view data;
  int64_t pos = 0;

  // The next token; ErrPDFEndOfData at the end of the data.
  [[nodiscard]] base::Result<pdfToken> token();
  // The next token as a decimal integer with an optional sign.
  [[nodiscard]] base::Result<int64_t> integer();
  // The next token must be keyword.
  [[nodiscard]] base::Result<void> expect(std::string_view keyword);
  // One value; depth counts the levels above it (at most 64 below the top).
  [[nodiscard]] base::Result<pdfValue> value(int depth);
};

// The decoded text of a name token ("/A#20B" gives "A B").
[[nodiscard]] base::Result<std::string> pdfNameText(std::string_view token);
// The upper-case digits of a hexadecimal string token, white space dropped;
// an odd count is allowed.
[[nodiscard]] base::Result<std::string> pdfHex(std::string_view token);

struct pdfXref {
  int64_t offset = 0;
  int64_t gen = 0;
  bool used = false;
};

// An object and the position right after its value (before "endobj" or "stream").
struct pdfObject {
  pdfValue value;
  int64_t end = 0;
};

struct pdfFile {
  std::string_view data;
  std::map<int64_t, pdfXref> xref;
  pdfValue trailer;   // the newest trailer
  int64_t start = 0;  // the newest cross-reference section's offset

  // The object with that number and generation.
  [[nodiscard]] base::Result<pdfObject> object(int64_t number, int64_t generation) const;
  // The data of the stream with that dictionary whose value ends at position;
  // inflated as zlib data when the dictionary has any "Filter" (whether that
  // is FlateDecode is the caller's to decide), at most kPDFMaxInflated bytes.
  [[nodiscard]] base::Result<std::string> stream(const pdfValue& dictionary,
                                                 int64_t position) const;
};

[[nodiscard]] base::Result<pdfFile> readPDF(std::string_view data);

}  // namespace orvo
