/*
 * Assembles delta files and patches in memory from the inside out. The entry makers fill in a
 * DeltaEntry with its size, digest and block; MakeDelta turns a list of them into index JSON plus
 * joined blocks, and MakeRawDelta puts the magic line and the index length in front. Nothing is
 * validated on the way, so a test can change a field of an entry, or pass its own index text, to
 * get a damaged file.
 */
#include "orvo/internal/update/delta_test_support.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/json.h"
#include "orvo/internal/update/delta.h"
#include "orvo/internal/update/inflate.h"
#include "orvo/internal/update/signature.h"

namespace orvo::update::testing {

// Writes seven bits per byte, lowest first, with the top bit set on each byte but the last. 1000
// becomes 0xE8 0x07: the low bits 104 with the top bit added, then 7. Zero still takes one byte.
void AppendUvarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

DeltaEntry FolderEntry(std::string path) {
  DeltaEntry e;
  e.path = std::move(path);
  e.dir = true;
  return e;
}

// The text is taken as it is, absolute or not. An empty text would drop the "link" member from the
// index.
DeltaEntry LinkEntry(std::string path, std::string text) {
  DeltaEntry e;
  e.path = std::move(path);
  e.link = std::move(text);
  return e;
}

namespace {
// Size and digest are those of the finished file, also when the entry's block is compressed or a
// patch.
DeltaEntry fileEntry(std::string path, std::string_view content, uint32_t mode) {
  DeltaEntry e;
  e.path = std::move(path);
  e.mode = mode;
  e.size = static_cast<int64_t>(content.size());
  e.sha256 = base::HexLower(Sha256Of(content));
  return e;
}
}  // namespace

DeltaEntry NewFileEntry(std::string path, std::string_view content, uint32_t mode) {
  DeltaEntry e = fileEntry(std::move(path), content, mode);
  e.block = Deflate(content);
  return e;
}

// Carries no block. The content is what the old file is expected to hold; passing something else
// gives an entry that must fail its check.
DeltaEntry CopiedEntry(std::string path, std::string from, std::string_view content,
                       uint32_t mode) {
  DeltaEntry e = fileEntry(std::move(path), content, mode);
  e.from = std::move(from);
  return e;
}

DeltaEntry PatchedEntry(std::string path, std::string from, std::string_view old_content,
                        std::string_view content, uint32_t mode) {
  DeltaEntry e = fileEntry(std::move(path), content, mode);
  e.from = std::move(from);
  e.block = DiffPatch(old_content, content);
  return e;
}

std::string DeltaIndexJSON(std::string_view from, std::string_view version,
                           const std::vector<DeltaEntry>& entries) {
  base::Json list = base::Json::array();
  for (const DeltaEntry& e : entries) {
    base::Json item = base::Json::object();
    item["path"] = e.path;
    if (e.dir) item["dir"] = true;
    if (!e.link.empty()) item["link"] = e.link;
    if (e.mode) item["mode"] = *e.mode;
    if (e.size) item["size"] = *e.size;
    if (!e.sha256.empty()) item["sha256"] = e.sha256;
    if (!e.from.empty()) item["from"] = e.from;
    // A set value replaces the block's real length, which lets a test misstate it. Zero, set or
    // computed, is left out of the index.
    int64_t data = e.data.value_or(static_cast<int64_t>(e.block.size()));
    if (data != 0) item["data"] = data;
    list.push_back(std::move(item));
  }
  base::Json index = base::Json::object();
  index["from"] = std::string(from);
  index["version"] = std::string(version);
  index["entries"] = std::move(list);
  return *base::EncodeJSON(index);
}

std::string MakeRawDelta(std::string_view index_json, std::string_view blocks) {
  std::string compressed = Deflate(index_json);
  std::string out(kDeltaMagic);
  // The length counts the compressed bytes, not the JSON text.
  AppendUvarint(out, compressed.size());
  out += compressed;
  out += blocks;
  return out;
}

std::string MakeDelta(std::string_view from, std::string_view version,
                      const std::vector<DeltaEntry>& entries) {
  std::string blocks;
  // The index gives lengths but no offsets, so the blocks must be joined in the order of the
  // entries.
  for (const DeltaEntry& e : entries) blocks += e.block;
  return MakeRawDelta(DeltaIndexJSON(from, version, entries), blocks);
}

std::string MakePatch(const std::vector<PatchRecord>& records, std::string_view diff,
                      std::string_view extra, std::optional<uint64_t> count) {
  std::string control;
  for (const PatchRecord& r : records) {
    AppendUvarint(control, r.add);
    AppendUvarint(control, r.copy);
    // Zigzag coding folds the sign into the lowest bit so that small seeks in either direction
    // stay short: 0, -1, 1 and -3 become 0, 1, 2 and 5.
    AppendUvarint(control,
                  (static_cast<uint64_t>(r.seek) << 1) ^ static_cast<uint64_t>(r.seek >> 63));
  }
  std::string ctrl_z = Deflate(control);
  std::string diff_z = Deflate(diff);
  std::string out;
  // Header: record count, then the compressed lengths of the control and diff streams. The extra
  // stream has no length and runs to the end of the block. A given count may disagree with the
  // records.
  AppendUvarint(out, count.value_or(records.size()));
  AppendUvarint(out, ctrl_z.size());
  AppendUvarint(out, diff_z.size());
  return out + ctrl_z + diff_z + Deflate(extra);
}

std::string DiffPatch(std::string_view old_content, std::string_view new_content) {
  size_t common = std::min(old_content.size(), new_content.size());
  std::string diff(common, '\0');
  // The subtraction wraps at one byte: from "o" (111) to "n" (110) the stored difference is 0xFF,
  // and adding it to the old byte gives the new one.
  for (size_t i = 0; i < common; ++i) diff[i] = static_cast<char>(new_content[i] - old_content[i]);
  // A single record covers the whole file. From 17 old bytes to 25 new ones it says add 17, copy
  // 8, seek 0; when the new content is shorter, copy is 0.
  return MakePatch({{common, new_content.size() - common, 0}}, diff, new_content.substr(common));
}

}  // namespace orvo::update::testing
