/*
 * Answers questions about roles, actions and numbered values from the number alone, by comparison,
 * switch or table lookup. Numbers without an enumerator get a neutral answer: false, an empty name
 * or no politeness. AccessActionApplies and AccessAvailableActions both restrict disabled elements
 * but use separate numberings, so a change to one rule has to be carried over to the other by
 * hand.
 */
#include "orvo/internal/platform/access.h"

namespace orvo::platform {

bool AccessRole::Ranged() const {
  return value == Slider || value == ProgressBar || value == Meter || value == Stepper;
}

std::pair<std::string_view, bool> AccessRole::Live() const {
  switch (value) {
    case Status:
      return {"polite", true};
    case Log:
      return {"polite", false};
    case Alert:
      return {"assertive", true};
    default:
      return {"", false};
  }
}

bool AccessActionApplies(AccessActionKind kind, bool disabled) {
  // Checked before disabled, so that 10 is refused on an enabled element too. A kind added after
  // InsertText stays refused until this bound moves.
  if (static_cast<uint8_t>(kind) > static_cast<uint8_t>(AccessActionKind::InsertText)) return false;
  if (!disabled) return true;
  return kind == AccessActionKind::Focus || kind == AccessActionKind::ScrollIntoView ||
         kind == AccessActionKind::SetSelection;
}

uint8_t AccessAvailableActions(uint8_t actions, bool disabled) {
  if (!disabled) return actions;
  return actions & (AccessFocus | AccessScrollTo);
}

namespace {

// N is deduced from the table, so the bound follows its length; entries must stand in enumerator
// order.
template <size_t N>
std::string_view nameOf(uint8_t value, const std::string_view (&names)[N]) {
  return value < N ? names[value] : "";
}

}  // namespace

std::string_view AccessPopup::String() const {
  static constexpr std::string_view kNames[] = {"", "menu", "listbox", "tree", "grid", "dialog"};
  return nameOf(value, kNames);
}

std::string_view AccessCurrent::String() const {
  static constexpr std::string_view kNames[] = {"",         "true", "page", "step",
                                                "location", "date", "time"};
  return nameOf(value, kNames);
}

std::string_view AccessAutoComplete::String() const {
  static constexpr std::string_view kNames[] = {"", "inline", "list", "both"};
  return nameOf(value, kNames);
}

}  // namespace orvo::platform
