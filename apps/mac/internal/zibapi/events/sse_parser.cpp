#include "apps/mac/internal/zibapi/events/sse_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kuvo::zibapi {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The name of an event that gave none.
constexpr std::string_view kDefaultEvent = "message";

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KUVO_SSE_LONG_LINES_AVX2 1
// The bytes of `bytes` that are carriage returns or line feeds, found with
// one shuffle and one compare instead of two compares and their union.
__attribute__((target("avx2"))) inline __m256i endsIn(__m256i ends, __m256i bytes) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, bytes), bytes);
}

// For the rest of a long line, with AVX2, which most x86 machines have but the
// build does not assume: from p[i], the first carriage return or line feed,
// or where fewer than 64 bytes are left.
__attribute__((target("avx2"))) size_t longLineEnd(const char* p, size_t i, size_t n) {
  // Each byte looks up the entry of its low four bits, which holds the end
  // with those bits ('\n' at 0x0A, '\r' at 0x0D) and elsewhere 0xFF, which no
  // byte that looks up equals; a byte with its top bit set looks up zero,
  // which it is not either.
  const __m256i ends =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1,  //
                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1);
  for (; i + 64 <= n; i += 64) {
    const __m256i first = endsIn(ends, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    const __m256i second =
        endsIn(ends, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    const __m256i both = _mm256_or_si256(first, second);
    // A long line's blocks hold no end: one test for all 64 bytes.
    if (_mm256_testz_si256(both, both)) continue;
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(first));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(second));
    return i + static_cast<size_t>(std::countr_zero(uint64_t{high} << 32 | low));
  }
  return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// The offset of the next carriage return or line feed at or after `from`, or
// the text's size. One pass looks for both, sixteen bytes at a time.
size_t nextLineEnd(std::string_view text, size_t from) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i carriage = _mm_set1_epi8('\r');
  const __m128i feed = _mm_set1_epi8('\n');
  const auto ends = [&](size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage), _mm_cmpeq_epi8(bytes, feed));
  };
  for (;;) {
    // Sixteen bytes hold a short line's end; a long data line goes by in
    // steps of 64 that test their four blocks together.
    if (i + 16 <= n) {
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends(i)));
      if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
      i += 16;
    }
    if (i + 64 > n) break;
#if defined(KUVO_SSE_LONG_LINES_AVX2)
    if (kHasAvx2) {
      i = longLineEnd(p, i, n);
      if (i + 64 <= n) return i;
      break;
    }
#endif
    const __m128i any =
        _mm_or_si128(_mm_or_si128(ends(i), ends(i + 16)), _mm_or_si128(ends(i + 32), ends(i + 48)));
    if (_mm_movemask_epi8(any) == 0) {
      i += 64;
      continue;
    }
    for (;; i += 16) {
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends(i)));
      if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
    }
  }
  for (; i + 16 <= n; i += 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends(i)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  return i;
}

// Whether `name` is the field `known`. The length is known here, so the
// compiler compares in one load where operator== would call memcmp.
template <size_t N>
bool isField(std::string_view name, const char (&known)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), known, N - 1) == 0;
}

std::string_view withoutLeadingSpace(std::string_view text) {
  if (text.starts_with(' ')) text.remove_prefix(1);
  return text;
}

// The fields an engine sends on nearly every line, and where a line that
// starts with one of them has its value.
enum class Known { kNone, kData, kEvent, kID };
struct KnownStart {
  Known field = Known::kNone;
  size_t value = 0;
};

// Tells the common fields apart by the line's first bytes, so that their
// lines need no search for a colon; any other line is kNone. At least eight
// bytes must follow `at`, so that each compare is one load.
KnownStart knownField(std::string_view chunk, size_t at) {
  const char* p = chunk.data() + at;
  const auto valueAt = [&](size_t name) { return at + name + (p[name] == ' ' ? 1 : 0); };
  if (std::memcmp(p, "data:", 5) == 0) return {Known::kData, valueAt(5)};
  if (std::memcmp(p, "id:", 3) == 0) return {Known::kID, valueAt(3)};
  if (std::memcmp(p, "event:", 6) == 0) return {Known::kEvent, valueAt(6)};
  return {};
}

}  // namespace

Parser NewParser() { return Parser(); }

std::span<const SSEItem> Parser::Feed(std::string_view chunk) {
  // The last Feed's items and copies are done with: their storage serves
  // this one.
  items_.clear();
  kept_.clear();
  if (chunk.empty()) return items_;
  // A pair split between chunks: its line ended with the last chunk.
  size_t at = afterCR_ && chunk.front() == '\n' ? 1 : 0;
  afterCR_ = false;
  // Steps past the line end at `end`, a pair taken whole; a carriage return
  // that ends the chunk may be the first half of one.
  const auto pastEnd = [&](size_t end) {
    if (chunk[end] != '\r') return end + 1;
    if (end + 1 == chunk.size()) {
      afterCR_ = true;
      return end + 1;
    }
    return chunk[end + 1] == '\n' ? end + 2 : end + 1;
  };
  while (at < chunk.size() && !failure_) {
    const char first = chunk[at];
    if (first == '\n' || first == '\r') {
      // An empty line ends the event; a line carried from the last chunk
      // ends here all the same.
      if (line_.empty()) {
        firstLine_ = false;
        dispatch();
      } else {
        endLine(line_, Lying::kCarried);
        line_.clear();
      }
      at = pastEnd(at);
      continue;
    }
    // The common fields are read straight off a line that lies whole in the
    // chunk; the first line may start with a byte-order mark, and a line
    // near the chunk's end goes the general way.
    KnownStart start;
    if (line_.empty() && !firstLine_ && at + 8 <= chunk.size()) start = knownField(chunk, at);
    const size_t end = nextLineEnd(chunk, start.field == Known::kNone ? at : start.value);
    if (end == chunk.size()) {
      line_.append(chunk.substr(at));
      overflowed();
      break;
    }
    const std::string_view value(chunk.data() + start.value, end - start.value);
    switch (start.field) {
      case Known::kData:
        addData(value, Lying::kInChunk);
        break;
      case Known::kEvent:
        hold(event_, value, Lying::kInChunk);
        break;
      case Known::kID:
        setID(value, Lying::kInChunk);
        break;
      case Known::kNone:
        // A line that lies whole in this chunk is read where it is.
        if (line_.empty()) {
          endLine(chunk.substr(at, end - at), Lying::kInChunk);
        } else {
          line_.append(chunk.substr(at, end - at));
          endLine(line_, Lying::kCarried);
          line_.clear();
        }
        break;
    }
    at = pastEnd(end);
  }
  settle();
  return items_;
}

void Parser::endLine(std::string_view line, Lying lying) {
  if (firstLine_) {
    firstLine_ = false;
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  }
  if (line.empty()) {
    dispatch();
    return;
  }
  if (line.front() == ':') {
    std::string_view comment = withoutLeadingSpace(line.substr(1));
    if (lying == Lying::kCarried) comment = kept_.emplace_back(comment);
    items_.push_back(SSEItem{.kind = SSEItem::Kind::kComment, .comment = comment});
    return;
  }
  // Field names are short: a loop finds the colon sooner than a call.
  size_t colon = 0;
  while (colon < line.size() && line[colon] != ':') ++colon;
  if (colon == line.size()) {
    field(line, "", lying);
    return;
  }
  field(line.substr(0, colon), withoutLeadingSpace(line.substr(colon + 1)), lying);
}

void Parser::hold(Field& field, std::string_view value, Lying lying) {
  if (lying == Lying::kInChunk) {
    field.text = value;
    field.copied = false;
    return;
  }
  field.copy.assign(value);
  field.copied = true;
}

void Parser::field(std::string_view name, std::string_view value, Lying lying) {
  if (isField(name, "data")) {
    addData(value, lying);
  } else if (isField(name, "event")) {
    hold(event_, value, lying);
  } else if (isField(name, "id")) {
    setID(value, lying);
  }
}

void Parser::addData(std::string_view value, Lying lying) {
  if (!sawData_) {
    hold(data_, value, lying);
    sawData_ = true;
  } else {
    // Lines after the first are joined in the event's own copy, made once
    // at the size of the first two.
    if (!data_.copied) {
      data_.copy.reserve(data_.text.size() + 1 + value.size());
      data_.copy.assign(data_.text);
      data_.copied = true;
    }
    data_.copy.push_back('\n');
    data_.copy.append(value);
  }
  overflowed();
}

void Parser::setID(std::string_view value, Lying lying) {
  // Ids are short: a loop finds a zero byte sooner than a call.
  if (std::find(value.begin(), value.end(), '\0') != value.end()) return;
  hold(id_, value, lying);
}

void Parser::dispatch() {
  if (sawData_) {
    SSEItem& item = items_.emplace_back();
    item.frame.Data = handOut(data_);
    if (!event_.value().empty()) item.frame.Event = handOut(event_);
    item.frame.ID = handOut(id_);
    item.frame.HasID = !item.frame.ID.empty();
  }
  reset();
}

std::string_view Parser::handOut(Field& field) {
  if (!field.copied) return field.text;
  // The copy moves whole, its storage with it; the field starts afresh.
  field.copied = false;
  return kept_.emplace_back(std::move(field.copy));
}

void Parser::settle() {
  for (Field* field : {&id_, &event_, &data_}) {
    if (field->copied) continue;
    // An empty field needs no copy, only to let go of the chunk.
    if (field->text.empty()) {
      field->text = {};
      continue;
    }
    field->copy.assign(field->text);
    field->copied = true;
  }
}

bool Parser::overflowed() {
  // The data counts as the event held it: each line with its line feed.
  const size_t data = sawData_ ? data_.value().size() + 1 : 0;
  if (line_.size() + data <= kMaxPendingBytes) [[likely]]
    return false;
  fail();
  return true;
}

void Parser::fail() {
  failure_ = base::Errorf("zibapi: event stream: an unfinished line or event passed {} bytes",
                          kMaxPendingBytes);
  line_ = std::string();
  reset();
  data_.copy = std::string();
}

void Parser::reset() {
  // A field's copy is read only while the field is copied: one that is not
  // keeps its storage for the next.
  for (Field* field : {&id_, &event_, &data_}) {
    field->text = {};
    field->copied = false;
  }
  sawData_ = false;
}

}  // namespace kuvo::zibapi
