// Loading the compiled-in CLDR blobs and filling locale records from them.

#include <zlib.h>

#include <algorithm>

#include "base/error.h"
#include "orvo/i18n/cldr.h"
#include "orvo/i18n/cldr_blobs.h"

namespace orvo::i18n::detail {

namespace {

// The position in this list is part of the data format: skeleton n has its pattern in slot 214 +
// n, so "E" reads slot 214 and "yMd", the last, slot 275. Inserting or reordering a name would
// pair every later skeleton with the wrong pattern.
constexpr std::string_view kSkeletons[] = {
    "E",       "EEEEd",      "EHm",    "EHms",   "Ed",        "Eh",     "Ehm",      "Ehms",
    "H",       "HHmm",       "HHmmss", "Hm",     "Hms",       "Hmsv",   "Hmsvvvv",  "Hmv",
    "Hmvvvv",  "Hv",         "M",      "MEEEEd", "MEd",       "MMM",    "MMMEEEEd", "MMMEd",
    "MMMM",    "MMMMEEEEd",  "MMMMEd", "MMMMd",  "MMMMdd",    "MMMd",   "MMMdd",    "MMd",
    "MMdd",    "Md",         "Mdd",    "d",      "h",         "hm",     "hms",      "hmsv",
    "hmsvvvv", "hmv",        "hmvvvv", "hv",     "mmss",      "ms",     "y",        "yM",
    "yMEEEEd", "yMEd",       "yMM",    "yMMM",   "yMMMEEEEd", "yMMMEd", "yMMMM",    "yMMMMEEEEd",
    "yMMMMEd", "yMMMMccccd", "yMMMMd", "yMMMd",  "yMMdd",     "yMd",
};
// 276 - 214 = 62, so the list fills the tail of the record exactly.
static_assert(std::size(kSkeletons) == kSlots - kAvailableFormats);

std::atomic<int> g_inflations{0};

[[noreturn]] void badData(std::string_view why) {
  base::Fatal(std::string("i18n: the formatting data does not inflate: ") + std::string(why));
}

// The items are views into `text`, which has to outlive them. Empty text gives an empty list, and
// a trailing space adds no empty item.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t space = text.find(' ');
    out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

// Each byte of `lengths` is the length of one string, so a pooled string has at most 255 bytes.
// The running sum turns lengths 3, 0, 2 into starts 0, 3, 3, 5; the extra last start lets
// SlotPool::string find the end of the final string.
SlotPool makePool(std::string_view entries, std::string_view lengths, std::string_view strings,
                  std::span<const uint16_t> recordStarts) {
  SlotPool pool;
  pool.entries = entries;
  pool.strings = strings;
  pool.recordStarts = recordStarts;
  pool.starts.reserve(lengths.size() + 1);
  uint32_t offset = 0;
  pool.starts.push_back(0);
  for (unsigned char length : lengths) {
    offset += length;
    pool.starts.push_back(offset);
  }
  if (offset != strings.size()) badData("string lengths do not match the pool");
  // One start more than there are records, so that the last record has an end too; that end must
  // be the number of 3-byte entries.
  if (recordStarts.size() != kRecords + 1 || recordStarts.back() != pool.entryCount()) {
    badData("record starts do not match the slot entries");
  }
  return pool;
}

// Big-endian. The bytes are read as unsigned because a plain char above 0x7F could sign-extend and
// spoil the higher bits. The caller guarantees four bytes from `at`.
uint32_t readU32(std::string_view bytes, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Seven bits per byte, lowest group first, with the high bit set while more bytes follow: 0x96
// 0x01 is 22 + (1 << 7) = 150. `at` is left behind the last byte read; reading also ends at the
// end of the data or after ten bytes.
uint64_t readVarint(std::string_view data, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0; at < data.size() && shift < 64; shift += 7) {
    auto byte = static_cast<unsigned char>(data[at++]);
    value |= uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  return value;
}

}  // namespace

// The three bytes form a big-endian 24-bit word. For example 01 80 05 is 0x018005: the top nine
// bits give slot 3, the low fifteen give string 5.
std::pair<int, uint32_t> SlotPool::entry(size_t i) const {
  const auto* p = reinterpret_cast<const unsigned char*>(entries.data()) + 3 * i;
  uint32_t word = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return {int(word >> 15), word & 0x7FFF};
}

// The part lengths are summed first so that `storage` gets its final size before inflation. The
// returned views point into it, so the caller must not resize, move or destroy it while they are
// in use.
std::vector<std::string_view> unpack(const Blob& blob, std::string& storage) {
  size_t total = 0;
  for (uint32_t length : blob.parts) total += length;
  storage.assign(total, '\0');
  z_stream stream{};
  // Negative window bits tell zlib that the stream is raw deflate, with no zlib header or
  // checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) badData("zlib does not start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blob.data.data()));
  stream.avail_in = uInt(blob.data.size());
  stream.next_out = reinterpret_cast<Bytef*>(storage.data());
  stream.avail_out = uInt(storage.size());
  // One call is enough because the whole input and the whole output buffer are present; any status
  // but Z_STREAM_END means the stream did not finish within them.
  int status = inflate(&stream, Z_FINISH);
  std::string message = stream.msg ? stream.msg : "";
  size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END)
    badData(message.empty() ? "the stream is cut short or too long" : message);
  // A stream can end properly and still be shorter than the parts, which would leave the tail of
  // `storage` as zero bytes.
  if (produced != total) badData("the parts do not add up to the inflated text");
  // Counted after both checks, so a blob that fails is not included.
  g_inflations.fetch_add(1);
  std::vector<std::string_view> parts;
  size_t offset = 0;
  for (uint32_t length : blob.parts) {
    parts.push_back(std::string_view(storage).substr(offset, length));
    offset += length;
  }
  return parts;
}

int inflations() { return g_inflations.load(); }

std::span<const std::string_view> availableSkeletons() { return kSkeletons; }

// The static's initializer runs once while other first callers wait for it. The tables are never
// freed, so views into them stay valid even during static destruction.
const NumberTables& loadTables() {
  static const NumberTables* tables = [] {
    auto* t = new NumberTables();
    Blob blob = numbersBlob();
    t->parts = unpack(blob, t->inflated);
    if (t->parts.size() != 5) badData("the numbers blob has the wrong number of parts");
    // The blob lists 429 tags without the root. Putting "" in front gives the root record 0 and
    // makes each tag's index its record number.
    t->locales.push_back("");
    for (std::string_view tag : split(t->parts[0])) t->locales.push_back(tag);
    if (t->locales.size() != size_t(kRecords))
      badData("the locale list does not hold every record");
    std::string_view parents = t->parts[1];
    if (parents.size() != 2 * size_t(kRecords))
      badData("the parent table does not hold every record");
    for (size_t i = 0; i < parents.size(); i += 2) {
      uint16_t parent = uint16_t(uint16_t(static_cast<unsigned char>(parents[i])) << 8 |
                                 static_cast<unsigned char>(parents[i + 1]));
      // The range check here lets fillSlots and fillRecords index with a parent unchecked.
      if (parent >= kRecords) badData("a parent is out of range");
      t->parents.push_back(parent);
    }
    t->pool = makePool(t->parts[2], t->parts[3], t->parts[4], blob.starts);
    t->hourKeys = split(preferredHourKeys());
    t->hourLetters = preferredHourLetters();
    t->weekKeys = split(weekDataKeys());
    t->weekValues = weekDataValues();
    return t;
  }();
  return *tables;
}

const DateTables& loadDates() {
  // Filling from this pool needs the parent table, so the numbers are loaded first, outside this
  // function's own guard.
  loadTables();
  static const DateTables* tables = [] {
    auto* t = new DateTables();
    Blob blob = datesBlob();
    t->parts = unpack(blob, t->inflated);
    if (t->parts.size() != 5) badData("the dates blob has the wrong number of parts");
    t->pool = makePool(t->parts[0], t->parts[1], t->parts[2], blob.starts);
    t->autonymTags = split(t->parts[3]);
    t->autonymIndex = t->parts[4];
    if (t->autonymIndex.size() != 2 * t->autonymTags.size())
      badData("the autonym index does not match its tags");
    t->skeletons.assign(std::begin(kSkeletons), std::end(kSkeletons));
    t->periodLanguages = split(dayPeriodRuleLanguages());
    return t;
  }();
  return *tables;
}

const CurrencyTables& loadCurrencies() {
  loadTables();
  static const CurrencyTables* tables = [] {
    auto* t = new CurrencyTables();
    Blob blob = currenciesBlob();
    t->parts = unpack(blob, t->inflated);
    if (t->parts.size() != 9) badData("the currencies blob has the wrong number of parts");
    t->pool = makePool(t->parts[0], t->parts[1], t->parts[2], blob.starts);
    t->recordOffsets = t->parts[3];
    t->recordData = t->parts[4];
    // 431 offsets of four bytes: record r spans offsets r to r + 1, and the last one must equal
    // the size of the data.
    if (t->recordOffsets.size() != 4 * size_t(kRecords + 1) ||
        readU32(t->recordOffsets, 4 * size_t(kRecords)) != t->recordData.size()) {
      badData("the currency record offsets do not match their data");
    }
    t->specials = split(t->parts[5]);
    t->regionPairs = split(t->parts[6]);
    t->codes = split(t->parts[7]);
    t->fractionDigits = t->parts[8];
    if (t->fractionDigits.size() != t->codes.size())
      badData("the fraction digits do not match the codes");
    return t;
  }();
  return *tables;
}

// The walk goes from the record itself towards the root, so a value of en-GB hides the one it
// would inherit.
void fillSlots(int record, const SlotPool& pool, std::span<std::string_view> out,
               std::span<bool> filled) {
  const std::vector<uint16_t>& parents = loadTables().parents;
  for (int r = record;; r = parents[size_t(r)]) {
    for (size_t i = pool.recordStarts[size_t(r)]; i < pool.recordStarts[size_t(r) + 1]; ++i) {
      auto [slot, string] = pool.entry(i);
      // The flag, not the text, marks a slot as taken: an empty string in a child record still
      // hides the parent's value.
      if (size_t(slot) >= out.size() || filled[size_t(slot)]) continue;
      filled[size_t(slot)] = true;
      out[size_t(slot)] = pool.string(string);
    }
    // Tested after the root's entries are read. The root is its own parent, so without this exit
    // the loop would not end.
    if (r == 0) break;
  }
}

// A record is a series of runs: a gap, a count, then that many zero-terminated strings with
// consecutive numbers. The gap counts from the end of the previous run, so gap 4, count 2, gap 3,
// count 1 holds strings 4, 5 and 9.
void fillRecords(int record, const CurrencyTables& tables, int first,
                 std::span<std::string_view> out) {
  const std::vector<uint16_t>& parents = loadTables().parents;
  // Up to 32 outputs keep their flags on the stack; initCurrency asks for two.
  constexpr size_t kInline = 32;
  std::array<bool, kInline> inlineFlags{};
  std::vector<bool> heapFlags(out.size() > kInline ? out.size() : 0);
  auto flag = [&](size_t k) -> bool {
    return out.size() > kInline ? bool(heapFlags[k]) : inlineFlags[k];
  };
  auto setFlag = [&](size_t k) {
    if (out.size() > kInline) {
      heapFlags[k] = true;
    } else {
      inlineFlags[k] = true;
    }
  };
  for (int r = record;; r = parents[size_t(r)]) {
    size_t at = readU32(tables.recordOffsets, 4 * size_t(r));
    const size_t end = readU32(tables.recordOffsets, 4 * size_t(r) + 4);
    // Cutting at the record's end keeps offsets relative to the whole data while stopping the
    // varint reads and the search for a zero from running into the next record.
    std::string_view data = tables.recordData.substr(0, end);
    uint64_t number = 0;
    while (at < end) {
      number += readVarint(data, at);
      uint64_t count = readVarint(data, at);
      for (uint64_t c = 0; c < count && at < end; ++c, ++number) {
        size_t zero = data.find('\0', at);
        if (zero == std::string_view::npos) zero = end;
        std::string_view text = data.substr(at, zero - at);
        // Moved on before the filters below, because a string that is not wanted must still be
        // stepped over.
        at = zero + 1;
        // The lower bound is tested first so that the unsigned subtraction cannot wrap.
        if (number < uint64_t(first) || number - uint64_t(first) >= out.size()) continue;
        size_t k = size_t(number - uint64_t(first));
        if (flag(k)) continue;
        setFlag(k);
        out[k] = text;
      }
    }
    if (r == 0) break;
  }
}

// Takes no lock. Threads that meet an empty slot together may each build a record, but one
// exchange wins; the others free their copy and return the winner, so a record number keeps one
// address for the life of the process.
LocaleData& dataAt(int record) {
  if (record < 0 || record >= kRecords) base::Fatal("i18n: a locale record number is out of range");
  static std::array<std::atomic<LocaleData*>, kRecords>* records =
      new std::array<std::atomic<LocaleData*>, kRecords>();
  std::atomic<LocaleData*>& slot = (*records)[size_t(record)];
  if (LocaleData* data = slot.load(std::memory_order_acquire)) return *data;
  const NumberTables& tables = loadTables();
  auto fresh = std::make_unique<LocaleData>();
  fresh->index = record;
  fresh->tag = tables.locales[size_t(record)];
  std::array<bool, kSlots> filled{};
  fillSlots(record, tables.pool, fresh->v, filled);
  LocaleData* expected = nullptr;
  // Release order publishes the filled record to the acquire load above. On failure `expected`
  // receives the winner's pointer.
  if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
    return *fresh.release();
  return *expected;
}

LocaleData& withDates(LocaleData& data) {
  std::call_once(data.datesOnce, [&data] {
    const DateTables& tables = loadDates();
    std::array<std::string_view, kSlots> values;
    std::array<bool, kSlots> filled{};
    fillSlots(data.index, tables.pool, values, filled);
    // Slots that the dates pool does not fill keep the number values dataAt stored.
    for (size_t slot = 0; slot < size_t(kSlots); ++slot) {
      if (filled[slot]) data.v[slot] = values[slot];
    }
  });
  return data;
}

LocaleData& dates(const LocaleKey& key) { return withDates(dataAt(key.data)); }

}  // namespace orvo::i18n::detail
