#include "apps/mac/internal/zibapi/record_codec.h"

#include <algorithm>
#include <cstring>

#include "apps/mac/internal/zibapi/json_reader.h"
#include "base/json_raw.h"

namespace kuvo::zibapi {

std::optional<ListMember> ObjectListMember(std::string_view text, std::string_view name) {
  detail::JsonReader reader(text);
  if (reader.peek() != '{') return std::nullopt;
  reader.enter();
  std::optional<ListMember> found;
  while (reader.more()) {
    // Read in place, as a name of such bytes is written exactly so.
    const std::string_view ahead = reader.nameAhead();
    if (ahead.size() <= name.size() || !ahead.starts_with(name) || ahead[name.size()] != '"') {
      // Any other member that reads as the list's field would change the
      // list the whole reading makes.
      if (base::JSONNameMatches(reader.key(), name)) return std::nullopt;
      reader.skipValue();
      continue;
    }
    if (found) return std::nullopt;
    reader.skipName(name.size());
    if (reader.peek() != '[') return std::nullopt;
    const size_t at = reader.offset();
    // Found by their commas and brackets alone, not read: each element that
    // is not the same bytes as before is read by DecodeRecord, which reads
    // text only if it is one whole value, and text made of such values and
    // the separators found between them is a list of them.
    std::vector<std::string_view> elements = reader.elementTexts();
    if (reader.failed()) return std::nullopt;
    for (const std::string_view element : elements) {
      if (element.front() != '{') return std::nullopt;
    }
    found = ListMember{.elements = std::move(elements), .at = at, .size = reader.offset() - at};
  }
  if (!found || !reader.finish()) return std::nullopt;
  return found;
}

ListPlaces PlacesOf(const ListMember& member, std::string_view text) {
  ListPlaces places{.at = member.at, .size = member.size};
  places.elements.reserve(member.elements.size());
  for (const std::string_view element : member.elements) {
    places.elements.emplace_back(static_cast<size_t>(element.data() - text.data()), element.size());
  }
  return places;
}

namespace {

// The bytes a and b share at their start, compared a page at a time.
size_t sharedHead(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  constexpr size_t kPage = 4096;
  constexpr size_t kLine = 64;
  size_t i = 0;
  while (i + kPage <= n && std::memcmp(a.data() + i, b.data() + i, kPage) == 0) i += kPage;
  while (i + kLine <= n && std::memcmp(a.data() + i, b.data() + i, kLine) == 0) i += kLine;
  while (i < n && a[i] == b[i]) i++;
  return i;
}

// The bytes a and b share at their end, at most `most`.
size_t sharedTail(std::string_view a, std::string_view b, size_t most) {
  constexpr size_t kPage = 4096;
  constexpr size_t kLine = 64;
  const char* x = a.data() + a.size();
  const char* y = b.data() + b.size();
  size_t i = 0;
  while (i + kPage <= most && std::memcmp(x - i - kPage, y - i - kPage, kPage) == 0) i += kPage;
  while (i + kLine <= most && std::memcmp(x - i - kLine, y - i - kLine, kLine) == 0) i += kLine;
  while (i < most && x[-1 - static_cast<ptrdiff_t>(i)] == y[-1 - static_cast<ptrdiff_t>(i)]) i++;
  return i;
}

}  // namespace

std::optional<ListMember> ObjectListMemberAfter(std::string_view text, std::string_view name,
                                                std::string_view last, const ListPlaces& before) {
  const size_t count = before.elements.size();
  if (count == 0 || before.size < 2 || before.at + before.size > last.size()) {
    return ObjectListMember(text, name);
  }
  const size_t head = sharedHead(text, last);
  if (head == text.size() && head == last.size()) {
    // The same text: the same member.
    ListMember member{.at = before.at, .size = before.size};
    member.elements.reserve(count);
    for (const auto& [at, size] : before.elements) member.elements.push_back(text.substr(at, size));
    return member;
  }
  const size_t tail = sharedTail(text, last, std::min(text.size(), last.size()) - head);
  // The place in last of a place in text within the shared end.
  const auto delta = static_cast<ptrdiff_t>(text.size()) - static_cast<ptrdiff_t>(last.size());
  const size_t close = before.at + before.size - 1;  // last's ']'
  // What lies around the list must be the same bytes: the object's other
  // members, and the list's brackets, read as they read then.
  if (head <= before.at || close < last.size() - tail) return ObjectListMember(text, name);
  const std::vector<std::pair<size_t, size_t>>& places = before.elements;
  auto startOf = [&](size_t k) { return places[k].first; };
  constexpr auto kStart = &std::pair<size_t, size_t>::first;
  // The elements whose bytes, and the separator after them, lie in the
  // shared start: the scanner stands at the next one's start as it stood.
  // The last element's end has no separator known.
  const auto starting =
      static_cast<size_t>(std::ranges::upper_bound(places, head, {}, kStart) - places.begin());
  const size_t kept = starting == 0 ? 0 : starting - 1;
  if (startOf(kept) > head) return ObjectListMember(text, name);
  const size_t sharedFrom = text.size() - tail;
  size_t resumed = count;  // the element of last the scan went on to, if it did
  auto known = [&](size_t comma, size_t next) {
    // A comma of the list in the shared end, before an element's start
    // there in last: the scanner stood there as it stands now, and read on
    // through the same bytes.
    if (comma < sharedFrom) return false;
    const auto was = static_cast<size_t>(static_cast<ptrdiff_t>(next) - delta);
    const auto at = std::ranges::lower_bound(places.begin() + static_cast<ptrdiff_t>(kept) + 1,
                                             places.end(), was, {}, kStart);
    if (at == places.end() || at->first != was) return false;
    resumed = static_cast<size_t>(at - places.begin());
    return true;
  };
  detail::JsonReader reader(text);
  if (reader.peek() != '{') return ObjectListMember(text, name);
  reader.enter();
  size_t stoppedAt = 0;
  std::vector<std::string_view> middle =
      reader.elementTextsFrom(startOf(kept), /*first=*/kept == 0,
                              base::FunctionRef<bool(size_t, size_t)>(known), &stoppedAt);
  // A fault between the shared parts is the one the whole scan meets there.
  if (reader.failed()) return std::nullopt;
  for (const std::string_view element : middle) {
    if (element.front() != '{') return std::nullopt;
  }
  if (stoppedAt == std::string_view::npos) {
    // The list ended before the shared end: what follows must still be the
    // bytes that followed it then.
    const size_t ended = reader.offset() - 1;
    if (ended < sharedFrom ||
        static_cast<ptrdiff_t>(ended) - delta != static_cast<ptrdiff_t>(close)) {
      return ObjectListMember(text, name);
    }
    resumed = count;
  }
  ListMember member{.at = before.at,
                    .size = static_cast<size_t>(static_cast<ptrdiff_t>(before.size) + delta)};
  member.elements.reserve(kept + middle.size() + (count - resumed));
  for (size_t k = 0; k < kept; k++) {
    member.elements.push_back(text.substr(startOf(k), places[k].second));
  }
  member.elements.insert(member.elements.end(), middle.begin(), middle.end());
  for (size_t k = resumed; k < count; k++) {
    member.elements.push_back(text.substr(
        static_cast<size_t>(static_cast<ptrdiff_t>(startOf(k)) + delta), places[k].second));
  }
  return member;
}

}  // namespace kuvo::zibapi
