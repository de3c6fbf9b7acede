/*
 * Reads Blocks and Memory from JSON and judges whether the result can be used. The readers check
 * only the JSON's shape; Usable and Valid then check that the parts agree with one another and,
 * for Memory, with the English and Chinese texts. Malformed Blocks collapse to an empty value,
 * while decodeMemory returns its error to the caller. JSON null gives an empty value in both
 * cases, and neither check accepts an empty value.
 */
#include "apps/mac/internal/features/english/attachments.h"

#include <map>

#include "base/json_read.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace {

base::Result<BlockAxis> readAxis(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("blocks: axis is not an object"));
  BlockAxis axis;
  if (auto r = base::Read(v, "label", axis.Label); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "options", axis.Options); !r) return base::Fail(r.error());
  return axis;
}

base::Result<BlockRow> readRow(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("blocks: row is not an object"));
  BlockRow row;
  if (auto r = base::Read(v, "pick", row.Pick); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "en", row.En); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "zh", row.Zh); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "why", row.Why); !r) return base::Fail(r.error());
  return row;
}

// The first bad entry fails the whole value, so no partly read Blocks is returned. A missing or
// null list simply stays empty.
base::Result<Blocks> readBlocks(const base::Json& v) {
  Blocks b;
  if (v.is_null()) return b;
  if (!v.is_object()) return base::Fail(base::Errorf("blocks: not an object"));
  if (auto r = base::Read(v, "base", b.Base); !r) return base::Fail(r.error());
  for (const char* name : {"axes", "rows"}) {
    const base::Json* list = base::Member(v, name);
    if (list == nullptr || list->is_null()) continue;
    if (!list->is_array()) return base::Fail(base::Errorf("blocks: {} is not a list", name));
    for (const base::Json& entry : *list) {
      // The first letter tells the two names apart: 'a' for axes, otherwise rows. A further name
      // in the loop would need its own case here.
      if (name[0] == 'a') {
        base::Result<BlockAxis> axis = readAxis(entry);
        if (!axis) return base::Fail(axis.error());
        b.Axes.push_back(std::move(*axis));
      } else {
        base::Result<BlockRow> row = readRow(entry);
        if (!row) return base::Fail(row.error());
        b.Rows.push_back(std::move(*row));
      }
    }
  }
  return b;
}

// Runs of white space become one space and the ends go.
std::string foldSpaces(std::string_view s) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < s.size();) {
    base::DecodedRune r = base::DecodeRune(s.substr(i));
    if (base::IsSpace(r.rune)) {
      // A run is only remembered here and written before the next visible character, so leading
      // and trailing runs vanish: "  a   b " becomes "a b".
      space = !out.empty();
    } else {
      if (space) out.push_back(' ');
      space = false;
      out.append(s.substr(i, r.width));
    }
    i += r.width;
  }
  return out;
}

}  // namespace

// Nothing is returned to signal failure; a malformed value replaces whatever this object held with
// empty Blocks.
void Blocks::UnmarshalJSON(const base::Json& value) {
  base::Result<Blocks> read = readBlocks(value);
  *this = read ? std::move(*read) : Blocks{};
}

// Matches the whole selection in length and order: [0, 1] does not find a row picked by [1, 0].
// The first match wins. The pointer leads into Rows, so it is good only until Rows changes.
const BlockRow* Blocks::Row(const std::vector<int64_t>& selection) const {
  for (const BlockRow& row : Rows) {
    if (row.Pick == selection) return &row;
  }
  return nullptr;
}

bool Usable(const std::optional<Blocks>& blocks) {
  if (!blocks || blocks->Axes.empty()) return false;
  // Base needs one entry for each axis and a row of its own. With two axes, [0] fails here, and
  // [0, 0] passes only if some row has that Pick.
  if (blocks->Base.size() != blocks->Axes.size()) return false;
  return blocks->Row(blocks->Base) != nullptr;
}

// Joins the block's segments in order with an ellipsis between them: "A" and "B" give "A…B". A
// block without segments gives an empty string.
std::string Memory::BlockZh(int64_t block) const {
  std::string out;
  bool first = true;
  for (const MemoryZh& seg : Zh) {
    if (seg.Block != block) continue;
    if (!first) out += "…";
    out += seg.Text;
    first = false;
  }
  return out;
}

bool Valid(const std::optional<Memory>& memory, std::string_view en, std::string_view zh) {
  if (!memory) return false;
  const Memory& m = *memory;
  const auto n = static_cast<int64_t>(m.Blocks.size());
  // At least two blocks and one to three notes are required.
  if (n < 2 || m.Zh.empty() || m.Notes.empty() || m.Notes.size() > 3) return false;
  std::string joined;
  for (const std::string& block : m.Blocks) {
    if (base::TrimSpace(block).empty()) return false;
    if (!joined.empty()) joined.push_back(' ');
    joined += block;
  }
  // White space is folded on both sides, so the blocks "take" and "it easy" match "take  it easy".
  // The Chinese below must match byte for byte.
  if (foldSpaces(joined) != foldSpaces(en)) return false;
  std::string chinese;
  for (const MemoryZh& seg : m.Zh) {
    // A Block of -1 is accepted as text tied to no block. This range check also keeps the index
    // into runs valid further down.
    if (seg.Block < -1 || seg.Block >= n || seg.Text.empty()) return false;
    chinese += seg.Text;
  }
  if (chinese != zh) return false;
  std::vector<int> runs(m.Blocks.size(), 0);
  // No accepted Block equals -2, so a first segment with a block always opens a run.
  int64_t previous = -2;
  for (const MemoryZh& seg : m.Zh) {
    // Counts runs, not segments: 0, 0, 1, 0 gives block 0 two runs and block 1 one. A -1 in
    // between also ends a run.
    if (seg.Block >= 0 && seg.Block != previous) ++runs[seg.Block];
    previous = seg.Block;
  }
  for (int count : runs) {
    // Every block must occur in the Chinese, split into two pieces at most.
    if (count < 1 || count > 2) return false;
  }
  for (const MemoryNote& note : m.Notes) {
    if (note.Block < 0 || note.Block >= n || base::TrimSpace(note.Text).empty()) return false;
  }
  return true;
}

// Index ranges and agreement with the texts are left to Valid, so a decoded Memory is not yet a
// usable one.
base::Result<Memory> decodeMemory(const base::Json& value) {
  Memory m;
  if (value.is_null()) return m;
  if (!value.is_object()) return base::Fail(base::Errorf("memory: not an object"));
  if (auto r = base::Read(value, "blocks", m.Blocks); !r) return base::Fail(r.error());
  if (const base::Json* zh = base::Member(value, "zh"); zh != nullptr && !zh->is_null()) {
    if (!zh->is_array()) return base::Fail(base::Errorf("memory: zh is not a list"));
    for (const base::Json& e : *zh) {
      if (!e.is_object()) return base::Fail(base::Errorf("memory: segment is not an object"));
      MemoryZh seg;
      if (auto r = base::Read(e, "text", seg.Text); !r) return base::Fail(r.error());
      if (auto r = base::Read(e, "block", seg.Block); !r) return base::Fail(r.error());
      m.Zh.push_back(std::move(seg));
    }
  }
  // A missing or null list is no error here; it stays empty, and Valid refuses a Memory without
  // notes.
  if (const base::Json* notes = base::Member(value, "notes");
      notes != nullptr && !notes->is_null()) {
    if (!notes->is_array()) return base::Fail(base::Errorf("memory: notes is not a list"));
    for (const base::Json& e : *notes) {
      if (!e.is_object()) return base::Fail(base::Errorf("memory: tip is not an object"));
      MemoryNote note;
      if (auto r = base::Read(e, "block", note.Block); !r) return base::Fail(r.error());
      if (auto r = base::Read(e, "text", note.Text); !r) return base::Fail(r.error());
      m.Notes.push_back(std::move(note));
    }
  }
  return m;
}

}  // namespace kuvo::features::english
