#pragma once

// What a practice item may carry besides its stages: sentence blocks (the
// sentence cut into slots with interchangeable phrases, and precomputed
// variants) and a memory aid (blocks, the Chinese cut into segments tied to
// them, and one to three tips). Both decode forgivingly: bad blocks leave the
// item with none, and a memory aid is used only when Valid.
//
// Thread contract: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace kuvo::features::english {

struct BlockAxis {
  std::string Label;
  std::vector<std::string> Options;
};

struct BlockRow {
  std::vector<int64_t> Pick;
  std::string En;
  std::string Zh;
  std::string Why;
};

struct Blocks {
  std::vector<BlockAxis> Axes;
  std::vector<int64_t> Base;
  std::vector<BlockRow> Rows;

  // Reads the three members (names matched without regard to case); a value
  // that does not decode leaves the blocks empty and still succeeds, so that
  // the item around it decodes.
  void UnmarshalJSON(const base::Json& value);
  // The first row whose pick is exactly the selection, or null.
  const BlockRow* Row(const std::vector<int64_t>& selection) const;
};

// At least one axis, one base index per axis, and a row for the base.
bool Usable(const std::optional<Blocks>& blocks);

struct MemoryZh {
  std::string Text;
  int64_t Block = 0;  // -1 for connecting text that belongs to no block
};

struct MemoryNote {
  int64_t Block = 0;
  std::string Text;
};

struct Memory {
  std::vector<std::string> Blocks;
  std::vector<MemoryZh> Zh;
  std::vector<MemoryNote> Notes;

  // The Chinese of a block, its segments joined with "…".
  std::string BlockZh(int64_t block) const;
};

// Whether the aid fits the item's sentence and Chinese.
bool Valid(const std::optional<Memory>& memory, std::string_view en, std::string_view zh);

// Reads a memory aid; a member of the wrong type is an error.
[[nodiscard]] base::Result<Memory> decodeMemory(const base::Json& value);

}  // namespace kuvo::features::english
