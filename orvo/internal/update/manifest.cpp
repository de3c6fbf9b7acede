/*
 * Turns manifest JSON into a Manifest in layers: DecodeManifest reads a capped amount from a
 * stream, ParseManifest splits the top-level object into raw members, and readList hands each
 * array element to parseDelta or parseArchive. Each level goes through the same strict helpers, so
 * a nested object meets the same rules as the outer one. Any error fails the whole parse, with no
 * partial Manifest returned.
 */
#include "orvo/internal/update/manifest.h"

#include "orvo/internal/update/strict_json.h"

namespace orvo::update {
namespace {

using detail::ReadInt64;
using detail::ReadMember;
using detail::ReadString;

// Absent members keep their defaults, so success does not mean that a URL or signature was given.
base::Result<Delta> parseDelta(std::string_view text) {
  base::Result<std::vector<base::RawMember>> members = detail::StrictMembers(text);
  if (!members) return base::Fail(members.error());
  Delta delta;
  if (auto r = ReadMember(*members, "from", delta.From, ReadString); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "url", delta.URL, ReadString); !r) return base::Fail(r.error());
  if (auto r = ReadMember(*members, "size", delta.Size, ReadInt64); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "signature", delta.Signature, ReadString); !r)
    return base::Fail(r.error());
  return delta;
}

base::Result<Archive> parseArchive(std::string_view text) {
  base::Result<std::vector<base::RawMember>> members = detail::StrictMembers(text);
  if (!members) return base::Fail(members.error());
  Archive archive;
  if (auto r = ReadMember(*members, "version", archive.Version, ReadString); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "url", archive.URL, ReadString); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "size", archive.Size, ReadInt64); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "signature", archive.Signature, ReadString); !r)
    return base::Fail(r.error());
  return archive;
}

// Stops at the first bad element. Earlier ones stay in out, but ParseManifest drops them with the
// rest.
template <class T, class Parse>
base::Result<void> readList(std::string_view value, std::vector<T>& out, Parse parse) {
  base::Result<std::vector<std::string_view>> elements = detail::StrictElements(value);
  if (!elements) return base::Fail(elements.error());
  for (std::string_view element : *elements) {
    base::Result<T> item = parse(element);
    if (!item) return base::Fail(item.error());
    out.push_back(std::move(*item));
  }
  return base::Ok();
}

}  // namespace

// Inside Manifest the name Delta means this method, so the loop has to spell the type
// update::Delta. Scanning in manifest order lets the first of several matches win.
const Delta* Manifest::Delta(std::string_view from) const {
  for (const update::Delta& delta : Deltas) {
    if (delta.From == from) return &delta;
  }
  return nullptr;
}

base::Result<Manifest> ParseManifest(std::string_view json) {
  base::Result<std::vector<base::RawMember>> members = detail::StrictMembers(json);
  if (!members) return base::Fail(members.error());
  Manifest m;
  auto deltas = [](std::string_view v, std::vector<Delta>& out) {
    return readList(v, out, parseDelta);
  };
  auto previous = [](std::string_view v, std::vector<Archive>& out) {
    return readList(v, out, parseArchive);
  };
  // The braces run all eight reads in the order written, even after one fails; the loop below then
  // reports the earliest failure in this order, not in the order of the text.
  base::Result<void> steps[] = {
      ReadMember(*members, "version", m.Version, ReadString),
      ReadMember(*members, "notes", m.Notes, ReadString),
      ReadMember(*members, "date", m.Date, ReadString),
      ReadMember(*members, "url", m.URL, ReadString),
      ReadMember(*members, "size", m.Size, ReadInt64),
      ReadMember(*members, "signature", m.Signature, ReadString),
      ReadMember(*members, "deltas", m.Deltas, deltas),
      ReadMember(*members, "previous", m.Previous, previous),
  };
  for (const base::Result<void>& step : steps) {
    if (!step) return base::Fail(step.error());
  }
  return m;
}

base::Result<Manifest> DecodeManifest(Stream& stream) {
  base::Result<std::string> bytes = base::ReadUpTo(stream, kMaxManifestBytes);
  // Closed before the result is checked, so that a failed read closes the stream too.
  stream.Close();
  if (!bytes) return base::Fail(bytes.error());
  return ParseManifest(*bytes);
}

}  // namespace orvo::update
