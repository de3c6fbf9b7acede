// The PDF object reader: tokens, values, cross-reference sections, objects
// and stream data.

#include "orvo/window/pdf.h"

#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <set>
#include <utility>

namespace orvo {
namespace {

// value() calls itself for nested arrays and dictionaries, so this limit keeps a deeply nested
// file from using up the stack. Depth counts from 0 and 64 itself still passes.
constexpr int kPDFMaxDepth = 64;
constexpr int64_t kPDFMaxGeneration = 65535;

// The common refusal for input outside the supported subset. Running out of data is reported
// separately, by token().
std::unexpected<base::Error> unsupportedPDF() { return base::Fail(ErrUnsupportedPDF()); }

bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a byte that isHexDigit accepted; anything else would fall through to the upper-case
// branch and give a meaningless number.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A decimal integer with an optional sign that fits 64 bits.
std::optional<int64_t> decimalInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  // Covers both the empty text and a sign with no digits after it.
  if (i == text.size()) return std::nullopt;
  // Accumulate negatively so that the smallest value fits too.
  int64_t v = 0;
  for (; i < text.size(); i++) {
    unsigned char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. The division rounds toward zero,
    // which is the bound needed for negative numbers. With v at -922337203685477580, a next digit
    // 8 passes and lands exactly on the smallest value, while a 9 is refused.
    if (v < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (!negative) {
    // The smallest value has no positive counterpart, so "9223372036854775808" without a minus
    // sign does not fit.
    if (v == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return -v;
  }
  return v;
}

// A real number as PDF writes one: a sign, digits and at most one point.
bool isPDFReal(std::string_view text) {
  size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); i++) {
    unsigned char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is needed: "4." and ".5" are numbers, "." and "-" are not.
  return digits;
}

std::string_view trimPDFSpace(std::string_view s) {
  while (!s.empty() && pdfSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && pdfSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Inflates zlib data, refusing output above kPDFMaxInflated bytes.
base::Result<std::string> inflatePDF(std::string_view in) {
  // Zeroed fields make zlib use its own allocator and start without input.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return unsupportedPDF();
  std::string out;
  // zlib's input pointer is not const in its default declaration, but inflate does not write
  // through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char chunk[64 * 1024];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    size_t produced = sizeof chunk - z.avail_out;
    // Checked before appending, so a small input that expands enormously cannot grow the output
    // past the limit.
    if (static_cast<int64_t>(out.size() + produced) > kPDFMaxInflated) {
      // The code serves just to leave the loop with something other than Z_STREAM_END, which
      // becomes a failure below.
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(chunk, produced);
    // No progress and no input left: the data is cut short.
    if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  // Every way out of the loop passes here, so zlib's state is freed on failure too.
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return unsupportedPDF();
  return out;
}

}  // namespace

bool pdfSpace(unsigned char c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// White space counts as a delimiter here, so one test is enough to find the end of a number,
// keyword or name.
bool pdfDelimiter(unsigned char c) {
  return pdfSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
         c == '{' || c == '}' || c == '/' || c == '%';
}

// Skips white space and comments, then takes one token and moves pos behind it. The text is a view
// into data and keeps the bytes as written, brackets and escapes included. No delimiter is needed
// before a new token: "/Type/Font" gives "/Type" and then "/Font".
base::Result<pdfToken> pdfParser::token() {
  const int64_t size = static_cast<int64_t>(data.size());
  // The cast keeps bytes of 0x80 and above positive for the comparisons.
  auto at = [&](int64_t i) { return static_cast<unsigned char>(data[static_cast<size_t>(i)]); };
  while (pos < size) {
    if (pdfSpace(at(pos))) {
      pos++;
    } else if (at(pos) == '%') {
      while (pos < size && at(pos) != '\r' && at(pos) != '\n') pos++;
    } else {
      break;
    }
  }
  // Has its own error, so a caller can tell an ended input from a malformed one.
  if (pos >= size) return base::Fail(ErrPDFEndOfData());
  const int64_t start = pos;
  unsigned char c = at(pos);
  int64_t end = start + 1;
  switch (c) {
    case '(': {
      // Parentheses may nest inside a string, so "(a(b)c)" is one token that ends when the depth
      // is back at 0.
      int depth = 1;
      while (end < size && depth > 0) {
        unsigned char b = at(end);
        if (b == '\\') {
          // Steps over the escaped byte too, so that "\)" does not close the string. A backslash
          // as the very last byte moves by one, which keeps end within the data; the string is
          // then still open and refused below.
          end += end + 1 < size ? 2 : 1;
          continue;
        }
        if (b == '(') depth++;
        if (b == ')') depth--;
        end++;
      }
      if (depth > 0) return unsupportedPDF();
      break;
    }
    case '<':
      // "<<" opens a dictionary; a single "<" starts a hex string that runs to the next ">". Its
      // digits are checked later, by pdfHex.
      if (end < size && at(end) == '<') {
        end++;
        break;
      }
      while (end < size && at(end) != '>') end++;
      if (end >= size) return unsupportedPDF();
      end++;
      break;
    case '>':
      if (end < size && at(end) == '>') {
        end++;
        break;
      }
      // A closing ">" belongs to the hex string read above, so one standing alone is an error.
      return unsupportedPDF();
    case '[':
    case ']':
    case '{':
    case '}':
      break;
    case ')':
      return unsupportedPDF();
    default:
      // A name's "/" is a delimiter itself; what follows it runs like a regular token.
      while (end < size && !pdfDelimiter(at(end))) end++;
      break;
  }
  pos = end;
  return pdfToken{data.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), start,
                  end};
}

base::Result<int64_t> pdfParser::integer() {
  base::Result<pdfToken> t = token();
  if (!t) return base::Fail(t.error());
  std::optional<int64_t> v = decimalInteger(t->text);
  if (!v) return unsupportedPDF();
  return *v;
}

// Compares the whole token, so "endobjx" is no match for "endobj".
base::Result<void> pdfParser::expect(std::string_view keyword) {
  base::Result<pdfToken> t = token();
  if (!t) return base::Fail(t.error());
  if (t->text != keyword) return unsupportedPDF();
  return {};
}

// Reads one value of any kind, recursing for the members of arrays and dictionaries. Besides the
// parsed form, raw keeps the exact source text, so a value can be written out again unchanged. Raw
// texts are views: the data must outlive the value.
base::Result<pdfValue> pdfParser::value(int depth) {
  if (depth > kPDFMaxDepth) return unsupportedPDF();
  base::Result<pdfToken> first = token();
  if (!first) return base::Fail(first.error());
  std::string_view t = first->text;
  pdfValue v;
  if (t == "<<") {
    v.kind = pdfKind::kDictionary;
    for (;;) {
      base::Result<pdfToken> k = token();
      if (!k) return base::Fail(k.error());
      if (k->text == ">>") break;
      // front() is valid because a token has at least one byte.
      if (k->text.front() != '/') return unsupportedPDF();
      base::Result<std::string> key = pdfNameText(k->text);
      if (!key) return base::Fail(key.error());
      // A repeated key is refused, since get() would silently pick the first. Keys are compared
      // decoded, so "/AB" and "/A#42" clash.
      if (v.get(*key) != nullptr) return unsupportedPDF();
      base::Result<pdfValue> entry = value(depth + 1);
      if (!entry) return base::Fail(entry.error());
      v.entries.push_back(pdfEntry{std::move(*key), k->text, std::move(*entry)});
    }
  } else if (t == "[") {
    v.kind = pdfKind::kArray;
    for (;;) {
      // An element can start with any token, so the one read to look for "]" is given back before
      // value() reads the element from its start.
      int64_t mark = pos;
      base::Result<pdfToken> e = token();
      if (!e) return base::Fail(e.error());
      if (e->text == "]") break;
      pos = mark;
      base::Result<pdfValue> element = value(depth + 1);
      if (!element) return base::Fail(element.error());
      v.list.push_back(std::move(*element));
    }
  } else if (t.front() == '/') {
    // The decoded text is thrown away; this just makes sure that the name can be decoded.
    if (!pdfNameText(t)) return unsupportedPDF();
    v.kind = pdfKind::kName;
  } else if (t.front() == '(') {
    v.kind = pdfKind::kString;
  } else if (t.front() == '<') {
    if (!pdfHex(t)) return unsupportedPDF();
    v.kind = pdfKind::kHexString;
  } else if (std::optional<int64_t> n = decimalInteger(t)) {
    v.kind = pdfKind::kInteger;
    v.n = *n;
    // An integer may be the start of a reference, which takes two more tokens to know: "12 0 R" is
    // object 12, while in "[12 0 5]" the 12 stands alone. In that case pos returns to just behind
    // the 12 and the others are read as elements of their own.
    int64_t mark = pos;
    bool reference = false;
    // A failed read in this lookahead is no error, because the integer before it is already
    // complete.
    if (base::Result<pdfToken> g = token(); g) {
      std::optional<int64_t> gen = decimalInteger(g->text);
      if (base::Result<pdfToken> r = gen ? token() : g; gen && r && r->text == "R") {
        // For a reference, n holds the object number and gen the generation, so neither may be
        // negative.
        if (*n < 0 || *gen < 0 || *gen > kPDFMaxGeneration) return unsupportedPDF();
        v.kind = pdfKind::kReference;
        v.gen = *gen;
        reference = true;
      }
    }
    if (!reference) pos = mark;
  } else if (t == "true" || t == "false" || t == "null") {
    v.kind = pdfKind::kOther;
  } else {
    if (t.find_first_of("eENaInf") != std::string_view::npos) return unsupportedPDF();
    if (!isPDFReal(t)) return unsupportedPDF();
    // Real numbers, booleans and null are not turned into values; raw is all that is kept of them.
    v.kind = pdfKind::kOther;
  }
  // Has to come after the lookahead was undone: the text of a plain integer then ends at its last
  // digit, and that of a reference includes the "R".
  v.raw = data.substr(static_cast<size_t>(first->start), static_cast<size_t>(pos - first->start));
  return v;
}

// Gives the name without its slash and with "#xx" escapes decoded, so "/A#42" becomes "AB".
base::Result<std::string> pdfNameText(std::string_view token) {
  if (token.empty() || token.front() != '/') return unsupportedPDF();
  std::string out;
  out.reserve(token.size() - 1);
  for (size_t i = 1; i < token.size(); i++) {
    unsigned char c = token[i];
    if (c != '#') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Both digits must lie inside the token: "/A#4" has 4 bytes with "#" at index 2, and 2 + 2 >=
    // 4 refuses it.
    if (i + 2 >= token.size()) return unsupportedPDF();
    unsigned char hi = token[i + 1];
    unsigned char lo = token[i + 2];
    if (!isHexDigit(hi) || !isHexDigit(lo)) return unsupportedPDF();
    out.push_back(static_cast<char>(hexValue(hi) * 16 + hexValue(lo)));
    // Skips the two digits; the loop's own step passes the "#".
    i += 2;
  }
  return out;
}

// Returns the digits themselves in upper case, not the bytes they encode: "<00 4e>" becomes
// "004E". White space between digits is dropped, and a string without digits is refused.
base::Result<std::string> pdfHex(std::string_view token) {
  // The test of the second byte keeps a dictionary's "<<" out.
  if (token.size() < 2 || token.front() != '<' || token[1] == '<' || token.back() != '>')
    return unsupportedPDF();
  std::string out;
  for (unsigned char c : token.substr(1, token.size() - 2)) {
    if (pdfSpace(c)) continue;
    if (!isHexDigit(c)) return unsupportedPDF();
    out.push_back(static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c));
  }
  if (out.empty()) return unsupportedPDF();
  return out;
}

// Null when the key is missing, and also for values that are not dictionaries, as those have no
// entries. The pointer leads into this value and is good as long as its entries stay in place.
const pdfValue* pdfValue::get(std::string_view key) const {
  for (const pdfEntry& e : entries) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

bool pdfValue::named(std::string_view name) const {
  if (kind != pdfKind::kName) return false;
  // Decoding first makes "/F#6Fnt" match "Font".
  base::Result<std::string> text = pdfNameText(raw);
  return text && *text == name;
}

// The closing ">>" is left off so that a caller can add entries before ending the dictionary.
// Without Length, "<< /Length 5 /Type /X >>" gives "<< /Type /X". Names and values are copied as
// they were written.
std::string pdfValue::dictionaryWithout(std::initializer_list<std::string_view> keys) const {
  std::string out = "<<";
  for (const pdfEntry& e : entries) {
    if (std::find(keys.begin(), keys.end(), e.key) != keys.end()) continue;
    out.push_back(' ');
    out.append(e.raw);
    out.push_back(' ');
    out.append(e.value.raw);
  }
  return out;
}

// Follows the cross-reference tables from the newest to the oldest and collects where each object
// lies. Objects themselves are not read here, but on demand by object(). The result keeps a view
// of data, which must outlive it.
base::Result<pdfFile> readPDF(std::string_view data) {
  if (!data.starts_with("%PDF-")) return unsupportedPDF();
  // The data begins with "%PDF-", so trimming takes bytes from the end alone and positions in both
  // views agree.
  std::string_view trimmed = trimPDFSpace(data);
  if (!trimmed.ends_with("%%EOF")) return unsupportedPDF();
  // An update appended to a file brings its own startxref, so the last one is the current one.
  size_t at = trimmed.rfind("startxref");
  if (at == std::string_view::npos) return unsupportedPDF();
  // 9 is the length of "startxref"; reading goes on right behind it.
  pdfParser p{trimmed, static_cast<int64_t>(at + 9)};
  base::Result<int64_t> start = p.integer();
  if (!start) return base::Fail(start.error());
  // Compared as plain text because token() would skip "%%EOF" as a comment.
  if (trimPDFSpace(trimmed.substr(static_cast<size_t>(p.pos))) != "%%EOF") return unsupportedPDF();

  pdfFile f;
  f.data = data;
  f.start = *start;
  const int64_t size = static_cast<int64_t>(data.size());
  std::set<int64_t> visited;
  std::optional<int64_t> section = *start;
  bool newest = true;
  while (section) {
    int64_t offset = *section;
    section.reset();
    // A section seen before means that the Prev entries form a circle, which would keep this loop
    // running forever.
    if (offset < 0 || offset >= size || !visited.insert(offset).second) return unsupportedPDF();
    // Looks at the exact offset, as token() would skip white space and accept an offset that is
    // slightly off. A cross-reference stream starts with an object number instead and is refused
    // here.
    if (data.substr(static_cast<size_t>(offset), 4) != "xref") return unsupportedPDF();
    pdfParser s{data, offset};
    if (base::Result<void> x = s.expect("xref"); !x) return base::Fail(x.error());
    for (;;) {
      base::Result<pdfToken> t = s.token();
      if (!t) return base::Fail(t.error());
      if (t->text == "trailer") break;
      std::optional<int64_t> first = decimalInteger(t->text);
      if (!first || *first < 0) return unsupportedPDF();
      base::Result<int64_t> count = s.integer();
      if (!count) return base::Fail(count.error());
      // A table entry takes 20 bytes, so a larger count cannot be true for this file and would
      // only waste work. The last test keeps first + i from overflowing.
      if (*count < 0 || *count > size / 20 || *first > std::numeric_limits<int64_t>::max() - *count)
        return unsupportedPDF();
      for (int64_t i = 0; i < *count; i++) {
        base::Result<int64_t> off = s.integer();
        if (!off) return base::Fail(off.error());
        base::Result<int64_t> gen = s.integer();
        if (!gen) return base::Fail(gen.error());
        base::Result<pdfToken> kind = s.token();
        if (!kind) return base::Fail(kind.error());
        if (*off < 0 || *gen < 0 || *gen > kPDFMaxGeneration) return unsupportedPDF();
        if (kind->text != "n" && kind->text != "f") return unsupportedPDF();
        bool used = kind->text == "n";
        if (used && *off >= size) return unsupportedPDF();
        // Does nothing when the number is already known, so the newest entry wins. A newer free
        // entry thus hides an older one in use.
        f.xref.try_emplace(*first + i, pdfXref{*off, *gen, used});
      }
    }
    base::Result<pdfValue> trailer = s.value(0);
    if (!trailer) return base::Fail(trailer.error());
    if (trailer->kind != pdfKind::kDictionary) return unsupportedPDF();
    // Must be read before the trailer is moved from below, as prev points into it.
    if (const pdfValue* prev = trailer->get("Prev")) {
      if (prev->kind != pdfKind::kInteger || prev->n < 0) return unsupportedPDF();
      section = prev->n;
    }
    // Only the newest trailer is kept; the older ones served to find the section before them.
    if (newest) f.trailer = std::move(*trailer);
    newest = false;
  }

  const pdfValue* sizeEntry = f.trailer.get("Size");
  if (sizeEntry == nullptr || sizeEntry->kind != pdfKind::kInteger || sizeEntry->n < 1)
    return unsupportedPDF();
  // Size is one more than the highest object number, and the map is sorted, so looking at its last
  // key is enough.
  if (!f.xref.empty() && f.xref.rbegin()->first >= sizeEntry->n) return unsupportedPDF();
  // In an encrypted file strings and streams are not stored as plain bytes, so the reader gives
  // up.
  if (f.trailer.get("Encrypt") != nullptr) return unsupportedPDF();
  return f;
}

// Finds the object through the table and reads its value. A free entry, offset 0 or another
// generation counts as missing.
base::Result<pdfObject> pdfFile::object(int64_t number, int64_t generation) const {
  auto it = xref.find(number);
  if (it == xref.end() || !it->second.used || it->second.offset == 0 ||
      it->second.gen != generation)
    return unsupportedPDF();
  pdfParser p{data, it->second.offset};
  base::Result<int64_t> n = p.integer();
  if (!n) return base::Fail(n.error());
  base::Result<int64_t> g = p.integer();
  if (!g) return base::Fail(g.error());
  // An entry that leads to another object is a broken table.
  if (*n != number || *g != generation) return unsupportedPDF();
  if (base::Result<void> obj = p.expect("obj"); !obj) return base::Fail(obj.error());
  base::Result<pdfValue> v = p.value(0);
  if (!v) return base::Fail(v.error());
  // Taken before the next token is read, so for a stream object this is the position that stream()
  // needs, just ahead of its keyword.
  int64_t end = p.pos;
  base::Result<pdfToken> after = p.token();
  if (!after) return base::Fail(after.error());
  if (after->text != "endobj" && !(after->text == "stream" && v->kind == pdfKind::kDictionary))
    return unsupportedPDF();
  return pdfObject{std::move(*v), end};
}

// Returns the data of a stream, inflated when it has a Filter. The position is the end that
// object() returned along with the dictionary.
base::Result<std::string> pdfFile::stream(const pdfValue& dictionary, int64_t position) const {
  const pdfValue* lengthEntry = dictionary.get("Length");
  if (lengthEntry == nullptr) return unsupportedPDF();
  int64_t length = 0;
  // The length may stand in an object of its own. That object must be a plain integer, so the
  // lookup goes one step and cannot loop.
  if (lengthEntry->kind == pdfKind::kReference) {
    base::Result<pdfObject> target = object(lengthEntry->n, lengthEntry->gen);
    if (!target) return base::Fail(target.error());
    if (target->value.kind != pdfKind::kInteger) return unsupportedPDF();
    length = target->value.n;
  } else if (lengthEntry->kind == pdfKind::kInteger) {
    length = lengthEntry->n;
  } else {
    return unsupportedPDF();
  }
  if (length < 0) return unsupportedPDF();
  pdfParser p{data, position};
  base::Result<pdfToken> keyword = p.token();
  if (!keyword) return base::Fail(keyword.error());
  if (keyword->text != "stream") return unsupportedPDF();
  const int64_t size = static_cast<int64_t>(data.size());
  int64_t begin = keyword->end;
  // The data starts right after the line end, which is CR LF or LF. A lone CR is refused, since a
  // following LF could not be told from the first data byte.
  if (begin + 1 < size && data[static_cast<size_t>(begin)] == '\r' &&
      data[static_cast<size_t>(begin + 1)] == '\n') {
    begin += 2;
  } else if (begin < size && data[static_cast<size_t>(begin)] == '\n') {
    begin += 1;
  } else {
    return unsupportedPDF();
  }
  // Written as a subtraction because begin + length could overflow for a huge Length.
  if (length > size - begin) return unsupportedPDF();
  std::string_view bytes = data.substr(static_cast<size_t>(begin), static_cast<size_t>(length));
  p.pos = begin + length;
  // Confirms the length: a wrong one lands inside the data or behind the keyword, and "endstream"
  // is not the next token. A line end before it is skipped as white space.
  if (base::Result<void> e = p.expect("endstream"); !e) return base::Fail(e.error());
  if (base::Result<void> e = p.expect("endobj"); !e) return base::Fail(e.error());
  if (dictionary.get("Filter") == nullptr) return std::string(bytes);
  // The filter's name is not looked at here; the bytes are read as zlib data, and anything else
  // fails to inflate.
  return inflatePDF(bytes);
}

}  // namespace orvo
