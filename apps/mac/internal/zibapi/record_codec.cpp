#include "apps/mac/internal/zibapi/record_codec.h"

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

}  // namespace kuvo::zibapi
