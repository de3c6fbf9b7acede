#pragma once

// One text element's share of a selection that spans several texts of a
// selectable container: the text's element id, its whole text and the rune
// range of it that is selected.
//
// Thread contract: a plain value.

#include <cstdint>
#include <string>

namespace orvo::ui {

struct SelectedText {
  uint64_t ID = 0;
  std::string Text;
  int Start = 0, End = 0;
  bool operator==(const SelectedText&) const = default;
};

}  // namespace orvo::ui
