#include "apps/mac/internal/zibapi/json_reader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/json_raw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kuvo::zibapi::detail {

namespace {

constexpr size_t kNone = std::string_view::npos;
// What a failed literal or name reads as: the callers strip two quotes.
constexpr std::string_view kEmptyLiteral = "\"\"";

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHigh = 0x8080808080808080u;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// 0x80 in each byte of x that is zero, nothing elsewhere (no carries between
// bytes, so the first marked byte is the first zero byte).
constexpr uint64_t zeroBytes(uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

// 0x80 in each of the eight bytes that a string scan must stop at: a quote, a
// backslash, a control byte (invalid) or a non-ASCII byte (not plain). Most
// bytes of a reply are none of these, so a scan passes eight at a time.
constexpr uint64_t stopBytes(uint64_t word) {
  const uint64_t outside = (~((word & kLow7) + kOnes * 0x60) | word) & kHigh;
  return zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\')) | outside;
}

// The index of the first marked byte of a non-zero stopBytes mask.
size_t firstMarked(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(mask)) / 8;
  }
}

// From p[i], the first byte a string scan stops at (see stopBytes), looking
// at whole blocks only: when none of them holds one, the start of what is
// left, which the caller reads byte by byte.
size_t skipPlainBytes(const char* p, size_t i, size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (i + 16 <= n) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Signed bytes: from 0x80 up they are negative, so below a space as well.
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                     _mm_cmplt_epi8(block, space));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t stops = stopBytes(word);
    if (stops != 0) return i + firstMarked(stops);
    i += 8;
  }
  return i;
}

constexpr size_t kBlock = 64;

// Bit i stands for byte i of a 64-byte block.
struct BlockMasks {
  uint64_t quote = 0;
  uint64_t backslash = 0;
  uint64_t open = 0;   // { [
  uint64_t close = 0;  // } ]
  uint64_t comma = 0;
};

BlockMasks classifyBlock(const char* block) {
  BlockMasks masks;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i comma = _mm_set1_epi8(',');
  // With bit 5 set, '[' and ']' read as '{' and '}', and no other byte does.
  const __m128i bit5 = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  for (size_t k = 0; k < kBlock / 16; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const __m128i folded = _mm_or_si128(bytes, bit5);
    const auto shift = static_cast<int>(16 * k);
    const auto bits = [shift](__m128i matches) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(matches))) << shift;
    };
    masks.quote |= bits(_mm_cmpeq_epi8(bytes, quote));
    masks.backslash |= bits(_mm_cmpeq_epi8(bytes, backslash));
    masks.open |= bits(_mm_cmpeq_epi8(folded, open));
    masks.close |= bits(_mm_cmpeq_epi8(folded, close));
    masks.comma |= bits(_mm_cmpeq_epi8(bytes, comma));
  }
#else
  for (size_t k = 0; k < kBlock; ++k) {
    const uint64_t bit = uint64_t{1} << k;
    switch (block[k]) {
      case '"':
        masks.quote |= bit;
        break;
      case '\\':
        masks.backslash |= bit;
        break;
      case '{':
      case '[':
        masks.open |= bit;
        break;
      case '}':
      case ']':
        masks.close |= bit;
        break;
      case ',':
        masks.comma |= bit;
        break;
      default:
        break;
    }
  }
#endif
  return masks;
}

// The bytes a backslash escapes. A backslash that is itself escaped escapes
// nothing; one that ends the block escapes the first byte of the next, which
// `carried` passes on.
uint64_t escapedBytes(uint64_t backslashes, uint64_t& carried) {
  uint64_t escaped = carried;
  uint64_t escapers = backslashes & ~carried;
  carried = 0;
  // Backslashes are rare, so one step per escape costs little.
  while (escapers != 0) {
    const int bit = std::countr_zero(escapers);
    if (bit == 63) {
      carried = 1;
      break;
    }
    const uint64_t next = uint64_t{1} << (bit + 1);
    escaped |= next;
    escapers &= ~(next | (next >> 1));
  }
  return escaped;
}

// Bit i of the result is the parity of bits 0..i: set for the bytes from an
// opening quote up to, not including, its closing one.
uint64_t prefixXor(uint64_t bits) {
  for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
  return bits;
}

// What countElements needs of a 64-byte block, a bit per byte: its
// brackets and commas outside strings.
struct BlockStructure {
  uint64_t open = 0;
  uint64_t close = 0;
  uint64_t comma = 0;
};

// What a block passes on to the next.
struct BlockCarry {
  uint64_t escape = 0;  // 1 when the block ended in an escaping backslash
  uint64_t string = 0;  // all ones when it ended inside a string
};

// Marks the quotes that are not escaped and, from them, the bytes inside
// strings, whose brackets and commas do not count.
BlockStructure outsideStrings(const BlockMasks& masks, uint64_t inString, BlockCarry& carry) {
  carry.string = static_cast<uint64_t>(static_cast<int64_t>(inString) >> 63);
  return {masks.open & ~inString, masks.close & ~inString, masks.comma & ~inString};
}

BlockStructure scanBlock(const char* block, BlockCarry& carry) {
  const BlockMasks masks = classifyBlock(block);
  const uint64_t quotes = masks.quote & ~escapedBytes(masks.backslash, carry.escape);
  return outsideStrings(masks, prefixXor(quotes) ^ carry.string, carry);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The bits of a block's two halves of byte matches.
__attribute__((target("avx2"))) uint64_t wideMask(__m256i low, __m256i high) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

// scanBlock with AVX2, two steps a block, and a carry-less multiply by all
// ones for the parity of the quotes, for processors that have them.
__attribute__((target("avx2,pclmul"))) BlockStructure scanBlockWide(const char* block,
                                                                    BlockCarry& carry) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  const __m256i bit5 = _mm256_set1_epi8(0x20);
  const __m256i lowFolded = _mm256_or_si256(low, bit5);
  const __m256i highFolded = _mm256_or_si256(high, bit5);
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i open = _mm256_set1_epi8('{');
  const __m256i close = _mm256_set1_epi8('}');
  const __m256i comma = _mm256_set1_epi8(',');
  BlockMasks masks;
  masks.quote = wideMask(_mm256_cmpeq_epi8(low, quote), _mm256_cmpeq_epi8(high, quote));
  masks.backslash = wideMask(_mm256_cmpeq_epi8(low, backslash), _mm256_cmpeq_epi8(high, backslash));
  masks.open = wideMask(_mm256_cmpeq_epi8(lowFolded, open), _mm256_cmpeq_epi8(highFolded, open));
  masks.close = wideMask(_mm256_cmpeq_epi8(lowFolded, close), _mm256_cmpeq_epi8(highFolded, close));
  masks.comma = wideMask(_mm256_cmpeq_epi8(low, comma), _mm256_cmpeq_epi8(high, comma));
  const uint64_t quotes = masks.quote & ~escapedBytes(masks.backslash, carry.escape);
  const __m128i parity =
      _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<int64_t>(quotes)), _mm_set1_epi8(-1), 0);
  return outsideStrings(masks, static_cast<uint64_t>(_mm_cvtsi128_si64(parity)) ^ carry.string,
                        carry);
}
#endif

using BlockScanner = BlockStructure (*)(const char* block, BlockCarry& carry);

std::atomic<bool> baselineScanForTesting{false};

BlockScanner blockScanner() {
  static const BlockScanner widest = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")) return &scanBlockWide;
#endif
    return &scanBlock;
  }();
  return baselineScanForTesting.load(std::memory_order_relaxed) ? &scanBlock : widest;
}

// Reads text from `from` on 64 bytes at a time, the last block padded with
// spaces, and hands each block's structure and first byte's place to visit
// until it answers true; false when the text ended first.
template <class Visit>
bool scanBlocks(std::string_view text, size_t from, Visit&& visit) {
  const BlockScanner scan = blockScanner();
  BlockCarry carry;
  char padded[kBlock];
  for (size_t i = from; i < text.size(); i += kBlock) {
    const char* block = text.data() + i;
    if (text.size() - i < kBlock) {
      std::memset(padded, ' ', kBlock);
      std::memcpy(padded, block, text.size() - i);
      block = padded;
    }
    if (visit(scan(block, carry), i)) return true;
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHex(char c) { return base::HexValue(c) >= 0; }

}  // namespace

void UseBaselineBlockScanForTesting(bool baseline) {
  baselineScanForTesting.store(baseline, std::memory_order_relaxed);
}

void JsonReader::fail() {
  failed_ = true;
  at_ = text_.size();
}

size_t JsonReader::stringEnd(size_t from, bool& plain) const {
  const char* p = text_.data();
  const size_t n = text_.size();
  plain = true;
  size_t i = from + 1;
  for (;;) {
    i = skipPlainBytes(p, i, n);
    if (i >= n) return kNone;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"') return i + 1;
    if (c >= 0x80) {
      plain = false;
      ++i;
      continue;
    }
    if (c < 0x20) return kNone;
    if (c != '\\') {
      ++i;
      continue;
    }
    plain = false;
    if (i + 1 >= n) return kNone;
    switch (p[i + 1]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        i += 2;
        break;
      case 'u':
        if (i + 6 > n || !isHex(p[i + 2]) || !isHex(p[i + 3]) || !isHex(p[i + 4]) ||
            !isHex(p[i + 5])) {
          return kNone;
        }
        i += 6;
        break;
      default:
        return kNone;
    }
  }
}

size_t JsonReader::scalarEnd(size_t from) const {
  const size_t n = text_.size();
  if (from >= n) return kNone;
  // The literal's size is a constant, so its bytes compare in a step or two.
  const auto wordEnd = [&]<size_t N>(const char(&word)[N]) {
    const bool whole = n - from >= N - 1 && std::memcmp(text_.data() + from, word, N - 1) == 0;
    return whole ? from + N - 1 : kNone;
  };
  switch (text_[from]) {
    case 't':
      return wordEnd("true");
    case 'f':
      return wordEnd("false");
    case 'n':
      return wordEnd("null");
    default:
      return numberEnd(from);
  }
}

size_t JsonReader::numberEnd(size_t from) const {
  const size_t n = text_.size();
  if (from >= n) return kNone;
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  size_t i = from;
  if (text_[i] == '-') ++i;
  if (i >= n || !isDigit(text_[i])) return kNone;
  if (text_[i++] != '0') {
    while (i < n && isDigit(text_[i])) ++i;
  }
  if (i < n && text_[i] == '.') {
    if (++i >= n || !isDigit(text_[i])) return kNone;
    while (i < n && isDigit(text_[i])) ++i;
  }
  if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
    ++i;
    if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
    if (i >= n || !isDigit(text_[i])) return kNone;
    while (i < n && isDigit(text_[i])) ++i;
  }
  return i;
}

std::string_view JsonReader::token() {
  const size_t end = scalarEnd(at_);
  if (end == kNone) {
    fail();
    return {};
  }
  const std::string_view scalar = slice(at_, end);
  at_ = end;
  return scalar;
}

std::string_view JsonReader::number(bool& small, int64_t& value) {
  // Most numbers in replies are such integers, which this pass reads;
  // numberEnd judges any other text.
  const char* p = text_.data();
  const size_t n = text_.size();
  const bool negative = at_ < n && p[at_] == '-';
  const size_t first = at_ + (negative ? 1 : 0);
  // A 19th digit is read only to be told apart from 18.
  const size_t last = std::min(n, first + 19);
  size_t i = first;
  uint64_t digits = 0;
  while (i < last && isDigit(p[i])) {
    digits = digits * 10 + static_cast<uint64_t>(p[i] - '0');
    ++i;
  }
  const size_t count = i - first;
  small = count > 0 && count <= 18 && (p[first] != '0' || count == 1) &&
          (i == n || (p[i] != '.' && p[i] != 'e' && p[i] != 'E'));
  if (small) {
    value = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
    const std::string_view scalar = slice(at_, i);
    at_ = i;
    return scalar;
  }
  const size_t end = numberEnd(at_);
  if (end == kNone) {
    fail();
    return {};
  }
  const std::string_view scalar = slice(at_, end);
  at_ = end;
  return scalar;
}

std::string_view JsonReader::failedLiteral(bool& plain) {
  fail();
  plain = true;
  return kEmptyLiteral;
}

std::string_view JsonReader::skipValue() {
  // Iterative, so hostile nesting cannot exhaust the stack; the levels it
  // opens are checked against their closers as any other container.
  const size_t outer = depth_;
  skipSpace();
  const size_t start = at_;
  for (;;) {
    skipSpace();
    if (at_ >= text_.size()) {
      fail();
      return {};
    }
    const char c = text_[at_];
    if (c == '{' || c == '[') {
      if (!open(c)) return {};
      skipSpace();
      const char close = c == '{' ? '}' : ']';
      if (at_ < text_.size() && text_[at_] == close) {
        --depth_;
        ++at_;
      } else {
        if (c == '{') key();
        continue;
      }
    } else if (c == '"') {
      bool plain = false;
      stringLiteral(plain);
    } else {
      token();
    }
    if (failed_) return {};
    // Close finished containers; stop at the next value to read.
    bool next = false;
    while (depth_ > outer && !next) {
      skipSpace();
      if (at_ >= text_.size()) {
        fail();
        return {};
      }
      const bool object = inObject();
      const char d = text_[at_];
      if (d == (object ? '}' : ']')) {
        --depth_;
        ++at_;
      } else if (d == ',') {
        ++at_;
        if (object) key();
        next = true;
      } else {
        fail();
        return {};
      }
    }
    if (failed_) return {};
    if (!next) return slice(start, at_);
  }
}

size_t JsonReader::countElements() const {
  const char* p = text_.data();
  const size_t n = text_.size();
  size_t i = at_ + 1;
  while (i < n && base::IsJSONSpace(p[i])) ++i;
  if (i >= n || p[i] == ']') return 0;
  // The text is read 64 bytes at a time as bit masks, a bit per byte: the
  // quotes that are not escaped mark where strings start and end; the
  // brackets outside strings are visited one by one and the commas between
  // them counted together.
  size_t depth = 1;
  size_t commas = 0;
  size_t end = n;
  scanBlocks(text_, i, [&](const BlockStructure& masks, size_t block) {
    uint64_t pendingCommas = masks.comma;
    for (uint64_t brackets = masks.open | masks.close; brackets != 0; brackets &= brackets - 1) {
      const uint64_t bracket = brackets & (~brackets + 1);
      if (depth == 1) commas += static_cast<size_t>(std::popcount(pendingCommas & (bracket - 1)));
      pendingCommas &= ~(bracket - 1);
      if ((masks.open & bracket) != 0) {
        ++depth;
      } else if (--depth == 0) {
        end = block + static_cast<size_t>(std::countr_zero(bracket));
        return true;
      }
    }
    if (depth == 1) commas += static_cast<size_t>(std::popcount(pendingCommas));
    return false;
  });
  // Each element takes a byte and each but the last a comma.
  return std::min(commas + 1, (end - at_) / 2);
}

std::vector<std::string_view> JsonReader::elementTexts() {
  if (at_ >= text_.size() || text_[at_] != '[' || depth_ >= kMaxDepth) {
    fail();
    return {};
  }
  return elementsFrom(at_ + 1, /*first=*/true, nullptr, nullptr);
}

std::vector<std::string_view> JsonReader::elementTextsFrom(
    size_t from, bool first, base::FunctionRef<bool(size_t, size_t)> known, size_t* stoppedAt) {
  if (depth_ >= kMaxDepth) {
    fail();
    *stoppedAt = std::string_view::npos;
    return {};
  }
  return elementsFrom(from, first, &known, stoppedAt);
}

std::vector<std::string_view> JsonReader::elementsFrom(
    size_t scan, bool first, const base::FunctionRef<bool(size_t, size_t)>* known,
    size_t* stoppedAt) {
  const char* p = text_.data();
  const size_t n = text_.size();
  std::vector<std::string_view> elements;
  auto skipSpaceFrom = [&](size_t i) {
    while (i < n && base::IsJSONSpace(p[i])) ++i;
    return i;
  };
  if (stoppedAt != nullptr) *stoppedAt = std::string_view::npos;
  size_t from = skipSpaceFrom(scan);
  // Before the first element, a bracket closes an empty array.
  if (first && from < n && p[from] == ']') {
    at_ = from + 1;
    return elements;
  }
  bool empty = false;  // an element of nothing but white space
  // An element runs from its first byte to the comma or bracket that ends
  // it, less the white space before that.
  auto endElement = [&](size_t end) {
    size_t last = end;
    while (last > from && base::IsJSONSpace(p[last - 1])) --last;
    empty = empty || last == from;
    elements.emplace_back(p + from, last - from);
    from = skipSpaceFrom(end + 1);
  };
  // Open containers, the array's included, beside those the reader holds.
  size_t depth = 1;
  bool fits = true;  // within the nesting limit
  size_t close = n;  // the array's closing bracket
  bool stopped = false;
  scanBlocks(text_, scan, [&](const BlockStructure& masks, size_t block) {
    // The brackets and the commas of the array itself, in order.
    for (uint64_t marks = masks.open | masks.close | masks.comma; marks != 0; marks &= marks - 1) {
      const uint64_t mark = marks & (~marks + 1);
      const size_t at = block + static_cast<size_t>(std::countr_zero(mark));
      if ((masks.open & mark) != 0) {
        // As the reader counts: opened inside the limit's number of others
        // is too deep.
        fits = depth_ + depth < kMaxDepth;
        if (!fits) return true;
        ++depth;
      } else if ((masks.close & mark) != 0) {
        if (--depth > 0) continue;
        endElement(at);
        close = at;
        return true;
      } else if (depth == 1) {
        endElement(at);
        if (known != nullptr && (*known)(at, from)) {
          stopped = true;
          return true;
        }
      }
    }
    return false;
  });
  if (stopped) {
    if (empty) fail();
    *stoppedAt = from;
    at_ = from;
    return elements;
  }
  if (!fits || close == n || p[close] != ']' || empty) {
    fail();
    return {};
  }
  at_ = close + 1;
  return elements;
}

bool JsonReader::closeOrFirst() {
  if (failed_ || depth_ == 0 || at_ >= text_.size()) {
    fail();
    return false;
  }
  const char c = text_[at_];
  if (c == (inObject() ? '}' : ']')) {
    --depth_;
    ++at_;
    fresh_ = false;
    return false;
  }
  if (fresh_) {
    fresh_ = false;
    if (c != ',') return true;
  }
  fail();
  return false;
}

std::string_view JsonReader::key() {
  skipSpace();
  bool plain = false;
  const std::string_view literal = stringLiteral(plain);
  skipSpace();
  if (at_ >= text_.size() || text_[at_] != ':') {
    fail();
    return {};
  }
  ++at_;
  const std::string_view inside(literal.data() + 1, literal.size() - 2);
  if (plain) return inside;
  // A literal the scan accepted always unquotes.
  base::Result<std::string> name = base::UnquoteJSONString(literal);
  keyScratch_ = name ? std::move(*name) : std::string(inside);
  return keyScratch_;
}

bool JsonReader::finish() {
  skipSpace();
  if (!failed_ && depth_ == 0 && at_ == text_.size()) return true;
  fail();
  return false;
}

}  // namespace kuvo::zibapi::detail
