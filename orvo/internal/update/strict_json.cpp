/*
 * Takes JSON objects and arrays apart into raw text pieces and converts single pieces into typed
 * values. StrictMembers checks a whole object text first; FindExact then picks a member, and a
 * Read function converts its value. Each Read function writes its target only once the conversion
 * has succeeded, so null and failures both leave it unchanged.
 */
#include "orvo/internal/update/strict_json.h"

#include <charconv>
#include <set>

#include "base/utf8.h"

namespace orvo::update::detail {
namespace {

std::string_view trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool isNull(std::string_view value) { return trimmed(value) == "null"; }

base::Error typeError(std::string_view value, std::string_view type) {
  // Only the first 16 bytes of the value are quoted, so a huge value cannot swell the message.
  return base::Errorf("json: cannot unmarshal {} into {}", trimmed(value).substr(0, 16), type);
}

template <class T>
base::Result<void> readInteger(std::string_view value, T& out, std::string_view type) {
  if (isNull(value)) return base::Ok();
  std::string_view text = trimmed(value);
  // Anything that does not begin like a number, such as a string or an object, is a type error
  // before its integer form is looked at.
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) ||
      !base::IsJSONIntegerText(text)) {
    return base::Fail(typeError(value, type));
  }
  T parsed{};
  // The range of T is enforced here. For uint32, 4294967296 overflows, and -1 is refused because
  // from_chars takes a minus sign only for signed types.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size())
    return base::Fail(typeError(value, type));
  out = parsed;
  return base::Ok();
}

}  // namespace

base::Result<std::vector<base::RawMember>> StrictMembers(std::string_view text) {
  if (!base::ValidUTF8(text)) return base::Fail(base::Error::New("json: invalid UTF-8"));
  // The whole text is checked before it is split, so RawMembers works on well-formed JSON.
  if (base::Error err = base::CheckJSON(text)) return base::Fail(err);
  if (!trimmed(text).starts_with('{')) return base::Fail(typeError(text, "object"));
  base::Result<std::vector<base::RawMember>> members = base::RawMembers(text);
  if (!members) return members;
  std::set<std::string_view> seen;
  for (const base::RawMember& member : *members) {
    // insert reports false for a key already seen; without this, FindExact would silently take the
    // first of two equal names.
    if (!seen.insert(member.key).second) {
      return base::Fail(base::Errorf("json: duplicate member {}", member.key));
    }
  }
  return members;
}

base::Result<std::vector<std::string_view>> StrictElements(std::string_view text) {
  // Null is accepted here but not in StrictMembers, where it fails as a value that is not an
  // object.
  if (isNull(text)) return std::vector<std::string_view>();
  if (!trimmed(text).starts_with('[')) return base::Fail(typeError(text, "array"));
  return base::RawElements(text);
}

const base::RawMember* FindExact(const std::vector<base::RawMember>& members,
                                 std::string_view name) {
  for (const base::RawMember& member : members) {
    // The pointer leads into the vector, so it holds only while the vector lives unchanged.
    if (member.key == name) return &member;
  }
  return nullptr;
}

base::Result<void> ReadString(std::string_view value, std::string& out) {
  if (isNull(value)) return base::Ok();
  if (!trimmed(value).starts_with('"')) return base::Fail(typeError(value, "string"));
  base::Result<std::string> text = base::UnquoteJSONString(trimmed(value));
  if (!text) return base::Fail(text.error());
  out = std::move(*text);
  return base::Ok();
}

base::Result<void> ReadBool(std::string_view value, bool& out) {
  std::string_view text = trimmed(value);
  if (text == "null") return base::Ok();
  if (text == "true" || text == "false") {
    out = text == "true";
    return base::Ok();
  }
  return base::Fail(typeError(value, "bool"));
}

base::Result<void> ReadInt64(std::string_view value, int64_t& out) {
  return readInteger(value, out, "int64");
}

base::Result<void> ReadUint32(std::string_view value, uint32_t& out) {
  return readInteger(value, out, "uint32");
}

}  // namespace orvo::update::detail
