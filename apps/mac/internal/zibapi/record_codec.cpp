#include "apps/mac/internal/zibapi/record_codec.h"

#include "apps/mac/internal/zibapi/json_reader.h"

namespace kuvo::zibapi {

std::optional<std::vector<std::string_view>> ObjectListElements(std::string_view text,
                                                                std::string_view name) {
  detail::JsonReader reader(text);
  if (reader.peek() != '{') return std::nullopt;
  reader.enter();
  if (!reader.more()) return std::nullopt;
  // Read in place, as a name of such bytes is written exactly so.
  const std::string_view ahead = reader.nameAhead();
  if (ahead.size() <= name.size() || !ahead.starts_with(name) || ahead[name.size()] != '"') {
    return std::nullopt;
  }
  reader.skipName(name.size());
  if (reader.peek() != '[') return std::nullopt;
  // Found by their commas and brackets alone, not read: each element that
  // is not the same bytes as before is read by DecodeRecord, which reads
  // text only if it is one whole value, and text made of such values and
  // the separators found between them is a list of them.
  std::vector<std::string_view> elements = reader.elementTexts();
  if (reader.failed()) return std::nullopt;
  for (const std::string_view element : elements) {
    if (element.front() != '{') return std::nullopt;
  }
  // The list closed: nothing but the object's end may follow.
  if (reader.more() || !reader.finish()) return std::nullopt;
  return elements;
}

}  // namespace kuvo::zibapi
