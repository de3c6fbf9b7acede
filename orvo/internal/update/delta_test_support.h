#pragma once

// A writer of delta files and binary patches for tests and benchmarks. The
// updater only reads these formats; whoever publishes releases writes them,
// so the tests build theirs here, including deliberately damaged ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::update::testing {

// One index entry. Fields left unset are left out of the index; `data`
// defaults to the block's length.
struct DeltaEntry {
  std::string path;
  bool dir = false;
  std::string link;
  std::optional<uint32_t> mode;
  std::optional<int64_t> size;
  std::string sha256;
  std::string from;
  std::optional<int64_t> data;
  std::string block;
};

// A folder, a link, a new file carried whole, a file copied from the old
// bundle, and a file patched from an old one (whole-file diff), each with its
// size and digest filled in.
DeltaEntry FolderEntry(std::string path);
DeltaEntry LinkEntry(std::string path, std::string text);
DeltaEntry NewFileEntry(std::string path, std::string_view content, uint32_t mode = 0644);
DeltaEntry CopiedEntry(std::string path, std::string from, std::string_view content,
                       uint32_t mode = 0644);
DeltaEntry PatchedEntry(std::string path, std::string from, std::string_view old_content,
                        std::string_view content, uint32_t mode = 0644);

// The index JSON of entries.
std::string DeltaIndexJSON(std::string_view from, std::string_view version,
                           const std::vector<DeltaEntry>& entries);
// A delta file: the magic, the compressed index and the blocks.
std::string MakeDelta(std::string_view from, std::string_view version,
                      const std::vector<DeltaEntry>& entries);
// A delta file around an index given as text, followed by blocks as given.
std::string MakeRawDelta(std::string_view index_json, std::string_view blocks);

// One control record of a patch.
struct PatchRecord {
  uint64_t add = 0;
  uint64_t copy = 0;
  int64_t seek = 0;
};
// A patch block from its parts; count defaults to the number of records.
std::string MakePatch(const std::vector<PatchRecord>& records, std::string_view diff,
                      std::string_view extra, std::optional<uint64_t> count = std::nullopt);
// A patch from old to new: a byte-wise difference over the common length,
// the rest of new carried as extra bytes.
std::string DiffPatch(std::string_view old_content, std::string_view new_content);

void AppendUvarint(std::string& out, uint64_t value);

}  // namespace orvo::update::testing
