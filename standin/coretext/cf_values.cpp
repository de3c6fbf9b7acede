// Core Foundation's values as Core Text uses them: strings with UTF-16
// access, dictionaries, arrays, sets, numbers, data and attributed strings.
// Strings, dictionaries, arrays, numbers and data are Foundation's objects
// (toll-free bridged, as on macOS).

#include "standin/coretext/cf_values.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::coretext {

using darwin::ArrayObject;
using darwin::DataObject;
using darwin::DictionaryObject;
using darwin::IsInstanceOf;
using darwin::NumberObject;
using darwin::ObjectAs;
using darwin::Send;
using darwin::StringObject;

namespace {

// ASCII, most of most text, is one unit per byte either way; ICU converts the
// rest. Eight bytes or four units are looked at a step.
template <class Unit>
bool allASCII(std::basic_string_view<Unit> text) {
  // The high bits of every unit in a word of eight bytes.
  constexpr uint64_t kHigh = sizeof(Unit) == 1 ? 0x8080808080808080ull : 0xFF80FF80FF80FF80ull;
  // Eight for bytes, four for UTF-16 units: the number of units one eight-byte load covers. What
  // is left after the last full step goes through the single-unit loop below.
  constexpr size_t kStep = sizeof(uint64_t) / sizeof(Unit);
  size_t i = 0;
  uint64_t any = 0;
  for (; i + kStep <= text.size(); i += kStep) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    // The words are gathered with OR and tested once at the end, so one high bit anywhere survives
    // to the result. The unit 0x00E9, for example, leaves 0x0080 under the 0xFF80 mask. Empty text
    // gathers nothing and counts as ASCII.
    any |= word;
  }
  for (; i < text.size(); i++) any |= static_cast<std::make_unsigned_t<Unit>>(text[i]);
  return (any & kHigh) == 0;
}

}  // namespace

// The ASCII path widens each byte to a unit of the same value, which holds only because every byte
// is below 0x80. Otherwise ICU decodes, putting U+FFFD in place of malformed bytes, so the result
// need not convert back to the same bytes.
std::u16string ToUTF16(std::string_view utf8) {
  if (allASCII(utf8)) return std::u16string(utf8.begin(), utf8.end());
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // The length is passed explicitly so that text with a U+0000 inside is kept whole.
  return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The reverse of ToUTF16. An unpaired surrogate has no UTF-8 form, and ICU writes U+FFFD for it.
std::string ToUTF8(std::u16string_view units) {
  if (allASCII(units)) {
    std::string out(units.size(), '\0');
    std::transform(units.begin(), units.end(), out.begin(),
                   [](char16_t u) { return static_cast<char>(u); });
    return out;
  }
  icu::UnicodeString s(units.data(), static_cast<int32_t>(units.size()));
  std::string out;
  s.toUTF8String(out);
  return out;
}

Id NewCFString(std::string_view utf8) { return darwin::NewString(utf8); }

// Null and objects that are not strings both read as empty text, so callers cannot tell them from
// an empty string.
std::string StringText(Id s) {
  if (s == 0 || !IsInstanceOf<StringObject>(s)) return {};
  return ObjectAs<StringObject>(s).Text();
}

// A linear search comparing keys by their text, so a key matches whichever string object holds it.
// Keys that are not strings are passed over. The value comes back without a retain: a caller that
// keeps it must retain it.
Id DictionaryValue(Id dict, std::string_view key) {
  if (dict == 0 || !IsInstanceOf<DictionaryObject>(dict)) return 0;
  for (const auto& [k, v] : ObjectAs<DictionaryObject>(dict).Entries()) {
    if (IsInstanceOf<StringObject>(k) && ObjectAs<StringObject>(k).Text() == key) return v;
  }
  return 0;
}

// Every run owns one reference to each of its attribute values. Whatever puts a value into a run,
// or copies a run, has to retain it, or this release is one too many.
AttributedStringObject::~AttributedStringObject() {
  for (Run& r : runs) {
    for (auto& [name, value] : r.attrs) Send<void>(value, "release");
  }
}

// Gives the index of the run holding unit `at`, or runs.size() when none does. The runs must be
// sorted by start and must not overlap. With runs 0..4 and 5..7, unit 5 finds no later start,
// steps back to the second run and returns 1; unit 8 reaches the same run but lies past its end,
// so the result is 2, meaning none.
size_t AttributedStringObject::RunAt(CFIndex at) const {
  auto after = std::upper_bound(runs.begin(), runs.end(), at, [this](CFIndex unit, const Run& r) {
    looked.fetch_add(1, std::memory_order_relaxed);
    return unit < r.start;
  });
  // Either there are no runs or `at` lies before the first one, so there is no earlier run to step
  // back to.
  if (after == runs.begin()) return runs.size();
  const Run& r = *std::prev(after);
  if (at >= r.start + r.length) return runs.size();
  return static_cast<size_t>(std::prev(after) - runs.begin());
}

// The value is returned without a retain, and 0 stands for both a position outside the runs and a
// name that is not set there.
Id AttributedStringObject::AttributeAt(CFIndex at, std::string_view name) const {
  const size_t i = RunAt(at);
  if (i == runs.size()) return 0;
  for (const auto& [n, v] : runs[i].attrs) {
    if (n == name) return v;
  }
  return 0;
}

// The run vector is copied but the values are shared, hence one retain per copied entry. Runs
// already held here would be replaced without a release, so call this on a fresh object.
void AttributedStringObject::CopyFrom(const AttributedStringObject& other) {
  units = other.units;
  runs = other.runs;
  for (Run& r : runs) {
    for (auto& [name, value] : r.attrs) Send<Id>(value, "retain");
  }
}

// The range is clamped to the text: over 10 units, location 8 with length 5 becomes 8..10, and
// location -2 with length 5 becomes 0..3. A negative length ends up empty and changes nothing.
void AttributedStringObject::Set(CFRange range, std::string_view name, Id value) {
  CFIndex from = std::clamp<CFIndex>(range.location, 0, static_cast<CFIndex>(units.size()));
  CFIndex to =
      std::clamp<CFIndex>(range.location + range.length, from, static_cast<CFIndex>(units.size()));
  if (from == to) return;
  // Split the runs at both ends, then set the attribute on the runs between.
  // The runs are found by bisection, not by walking them all, so that a
  // paragraph styled span by span (a line of code of 100,000 tokens) is not
  // quadratic in its spans.
  auto split = [&](CFIndex at) {
    // A split at the very end of the text finds no run, and one at a run's start already has its
    // boundary; neither adds a run.
    const size_t i = RunAt(at);
    if (i == runs.size()) return;
    Run& r = runs[i];
    if (at == r.start) return;
    // The tail is copied before the run is shortened, since its length comes from the old one.
    // Splitting a run of 10 units from 0 at 4 leaves 0..4 and a tail at 4 of length 6.
    Run tail = r;
    tail.start = at;
    tail.length = r.start + r.length - at;
    r.length = at - r.start;
    // Both halves now hold the same values, so the tail needs its own references.
    for (auto& [n, v] : tail.attrs) Send<Id>(v, "retain");
    // Inserting may move the vector's storage and leave `r` dangling, so this has to stay the last
    // step.
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
  };
  split(from);
  split(to);
  // The index is looked up again because the splits may have shifted the runs. After them, each
  // run visited lies wholly inside from..to. Neighbours that end up with equal attributes are not
  // joined.
  for (size_t i = RunAt(from); i < runs.size() && runs[i].start < to; i++) {
    Run& r = runs[i];
    looked.fetch_add(1, std::memory_order_relaxed);
    // Retained before the old value is released: setting the same value again could otherwise free
    // it in between.
    Send<Id>(value, "retain");
    auto it = std::find_if(r.attrs.begin(), r.attrs.end(),
                           [&](const auto& a) { return a.first == name; });
    if (it == r.attrs.end()) {
      r.attrs.emplace_back(std::string(name), value);
      continue;
    }
    Send<void>(it->second, "release");
    it->second = value;
  }
}

namespace abi {

// The callback structures are only ever passed back; their contents do not matter here.
CFTypeCallBacks kCFTypeDictionaryKeyCallBacks;
CFTypeCallBacks kCFTypeDictionaryValueCallBacks;
CFTypeCallBacks kCFTypeSetCallBacks;
CFTypeCallBacks kCFTypeArrayCallBacks;

Id CFRetain(Id object) {
  if (object == 0) base::Fatal("standin: CFRetain(NULL)");
  return Send<Id>(object, "retain");
}

Word CFHash(Id object) { return Send<Word>(object, "hash"); }

// Two nulls are equal and a null never equals an object; isEqual: is sent only when both exist.
Boolean CFEqual(Id a, Id b) {
  if (a == b) return 1;
  if (a == 0 || b == 0) return 0;
  return Send<bool>(a, "isEqual:", b) ? 1 : 0;
}

Id CFStringCreateWithCharacters(Id, const char16_t* chars, CFIndex length) {
  // The converted text moves into the string rather than being copied: a
  // paragraph's is long.
  Id s = NewCFString({});
  ObjectAs<StringObject>(s).SetText(
      ToUTF8(std::u16string_view(chars, static_cast<size_t>(length))));
  return s;
}

Id CFStringCreateWithBytes(Id, const uint8_t* bytes, CFIndex length, uint32_t encoding, Boolean) {
  if (encoding != kCFStringEncodingUTF8) return 0;
  return NewCFString(
      std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

// Counts UTF-16 units, not bytes or characters: a four-byte emoji counts as 2. The text is
// converted on every call, so a loop should keep the result.
CFIndex CFStringGetLength(Id s) { return static_cast<CFIndex>(ToUTF16(StringText(s)).size()); }

void CFStringGetCharacters(Id s, CFRange range, char16_t* buffer) {
  std::u16string units = ToUTF16(StringText(s));
  if (range.location < 0 || range.length < 0 ||
      range.location + range.length > static_cast<CFIndex>(units.size())) {
    base::Fatal("standin: CFStringGetCharacters range out of bounds");
  }
  // Writes exactly range.length units and no terminator; the caller's buffer must have room for
  // them.
  std::memcpy(buffer, units.data() + range.location,
              static_cast<size_t>(range.length) * sizeof(char16_t));
}

Id CFDictionaryCreate(Id, const Id* keys, const Id* values, CFIndex n, const void*, const void*) {
  std::vector<std::pair<Id, Id>> entries;
  for (CFIndex i = 0; i < n; i++) entries.emplace_back(keys[i], values[i]);
  return darwin::NewDictionary(entries);
}

Id CFDictionaryGetValue(Id dict, Id key) {
  if (dict == 0 || key == 0) return 0;
  // String keys are matched by text, other keys by the dictionary's own lookup.
  if (IsInstanceOf<StringObject>(key))
    return DictionaryValue(dict, ObjectAs<StringObject>(key).Text());
  return ObjectAs<DictionaryObject>(dict).Find(key);
}

Id CFArrayCreate(Id, const Id* values, CFIndex n, const void*) {
  return darwin::NewArray(std::span<const Id>(values, static_cast<size_t>(n)));
}

CFIndex CFArrayGetCount(Id array) {
  return static_cast<CFIndex>(ObjectAs<ArrayObject>(array).Items().size());
}

Id CFArrayGetValueAtIndex(Id array, CFIndex i) {
  const std::vector<Id>& items = ObjectAs<ArrayObject>(array).Items();
  if (i < 0 || static_cast<size_t>(i) >= items.size())
    base::Fatal("standin: CFArrayGetValueAtIndex index out of bounds");
  return items[static_cast<size_t>(i)];
}

// A set of few members is an array here: Core Text only asks whether it holds a name.
Id CFSetCreate(Id, const Id* values, CFIndex n, const void*) {
  return darwin::NewArray(std::span<const Id>(values, static_cast<size_t>(n)));
}

// `type` decides how many bytes are read from `value` and in what form, so the two must agree.
// Integers are widened to int64_t and floats to double; an unhandled type gives 0 without reading.
Id CFNumberCreate(Id, CFIndex type, const void* value) {
  switch (type) {
    case 1:
      return darwin::NewNumber(static_cast<int64_t>(*static_cast<const int8_t*>(value)));
    case 2:
      return darwin::NewNumber(static_cast<int64_t>(*static_cast<const int16_t*>(value)));
    case 3:
    case 9:
      return darwin::NewNumber(static_cast<int64_t>(*static_cast<const int32_t*>(value)));
    case 4:
    case 10:
    case 11:
    case 14:
      return darwin::NewNumber(*static_cast<const int64_t*>(value));
    case 5:
    case 12:
      return darwin::NewNumber(static_cast<double>(*static_cast<const float*>(value)));
    case 6:
    case 13:
    case 16:
      return darwin::NewNumber(*static_cast<const double*>(value));
    default:
      return 0;
  }
}

// When the result is 0, `out` has not been written.
Boolean CFNumberGetValue(Id number, CFIndex type, void* out) {
  if (number == 0 || !IsInstanceOf<NumberObject>(number)) return 0;
  const auto& n = ObjectAs<NumberObject>(number);
  switch (type) {
    case 1:
      *static_cast<int8_t*>(out) = static_cast<int8_t>(n.Integer());
      return 1;
    case 2:
      *static_cast<int16_t*>(out) = static_cast<int16_t>(n.Integer());
      return 1;
    case 3:
    case 9:
      *static_cast<int32_t*>(out) = static_cast<int32_t>(n.Integer());
      return 1;
    case 4:
    case 10:
    case 11:
    case 14:
      *static_cast<int64_t*>(out) = n.Integer();
      return 1;
    case 5:
    case 12:
      *static_cast<float*>(out) = static_cast<float>(n.Double());
      return 1;
    case 6:
    case 13:
    case 16:
      *static_cast<double*>(out) = n.Double();
      return 1;
    default:
      return 0;
  }
}

Id CFDataCreate(Id, const uint8_t* bytes, CFIndex length) {
  return darwin::NewData(std::span<const uint8_t>(bytes, static_cast<size_t>(length)));
}

CFIndex CFDataGetLength(Id data) {
  return static_cast<CFIndex>(ObjectAs<DataObject>(data).Bytes().size());
}

const uint8_t* CFDataGetBytePtr(Id data) { return ObjectAs<DataObject>(data).Bytes().data(); }

Id CFAttributedStringCreate(Id, Id string, Id attributes) {
  auto& a = darwin::Make<AttributedStringObject>(ClassOf("CFAttributedString"));
  a.units = ToUTF16(string != 0 && IsInstanceOf<StringObject>(string)
                        ? std::string_view(ObjectAs<StringObject>(string).Text())
                        : std::string_view());
  // Empty text gets no run at all, and its attributes are dropped. Otherwise a single run spans
  // the whole text, which Set later splits.
  if (!a.units.empty()) {
    AttributedStringObject::Run run{0, static_cast<CFIndex>(a.units.size()), {}};
    if (attributes != 0) {
      for (const auto& [k, v] : ObjectAs<DictionaryObject>(attributes).Entries()) {
        run.attrs.emplace_back(StringText(k), Send<Id>(v, "retain"));
      }
    }
    a.runs.push_back(std::move(run));
  }
  return a.AsId();
}

// The capacity argument is ignored. Later changes to the copy's attributes leave the source's runs
// alone.
Id CFAttributedStringCreateMutableCopy(Id, CFIndex, Id source) {
  auto& a = darwin::Make<AttributedStringObject>(ClassOf("CFMutableAttributedString"));
  a.CopyFrom(ObjectAs<AttributedStringObject>(source));
  return a.AsId();
}

void CFAttributedStringSetAttribute(Id string, CFRange range, Id name, Id value) {
  // A null could not be told from a missing attribute, which AttributeAt reports as 0.
  if (value == 0) base::Fatal("standin: CFAttributedStringSetAttribute given no value");
  ObjectAs<AttributedStringObject>(string).Set(range, StringText(name), value);
}

CFIndex CFAttributedStringGetLength(Id string) {
  return static_cast<CFIndex>(ObjectAs<AttributedStringObject>(string).units.size());
}

}  // namespace abi
}  // namespace standin::coretext
