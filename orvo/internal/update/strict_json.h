#pragma once

// Strict reading of the updater's own JSON documents (the manifest, the
// delta index, release pages): members are found by their exact names, a
// repeated member is an error, and numbers keep their literal form so that a
// size written 1.0 is refused. Package-private.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json_raw.h"

namespace orvo::update::detail {

// The members of the object in text. Fails on malformed JSON, content after
// the value, invalid UTF-8, a value that is not an object, or a repeated name.
[[nodiscard]] base::Result<std::vector<base::RawMember>> StrictMembers(std::string_view text);
// The elements of a JSON array; null reads as no elements.
[[nodiscard]] base::Result<std::vector<std::string_view>> StrictElements(std::string_view text);

// The member named exactly name (letter case included), or null.
const base::RawMember* FindExact(const std::vector<base::RawMember>& members,
                                 std::string_view name);

// Values; a null literal leaves the target as it is (the zero value).
[[nodiscard]] base::Result<void> ReadString(std::string_view value, std::string& out);
[[nodiscard]] base::Result<void> ReadBool(std::string_view value, bool& out);
[[nodiscard]] base::Result<void> ReadInt64(std::string_view value, int64_t& out);
[[nodiscard]] base::Result<void> ReadUint32(std::string_view value, uint32_t& out);

// Reads a member that is present into out; an absent member leaves out alone.
template <class T, class Reader>
base::Result<void> ReadMember(const std::vector<base::RawMember>& members, std::string_view name,
                              T& out, Reader read) {
  const base::RawMember* member = FindExact(members, name);
  if (member == nullptr) return base::Ok();
  base::Result<void> result = read(member->value, out);
  if (!result) return base::Fail(base::Wrap(result.error(), "json: member " + std::string(name)));
  return base::Ok();
}

}  // namespace orvo::update::detail
