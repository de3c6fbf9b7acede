#pragma once

// The records of data drags and drops, shared by the window layer, the
// backend and the toolkit: what a drag offers a target, how a drag is
// started and how it ended, what a drop target accepts and receives, and the
// negotiation of the operation a drop performs.
//
//   transfer::Operation op = transfer::Negotiate(offer, target.Operations);
//   if (op.IsNone()) refuse();
//
// Thread contract: plain values and pure functions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/geometry.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/forward.h"

namespace orvo::transfer {

// What a drag or drop does with the data, as a set of bits: 1 copy, 2 move;
// other bits are ignored. None (0) means no operation.
struct Operation {
  uint8_t Bits = 0;

  bool IsNone() const { return Bits == 0; }
  bool Has(Operation op) const { return op.Bits != 0 && (Bits & op.Bits) == op.Bits; }
  // Copy for 0; else the value with every bit but copy and move cleared.
  Operation Allowed() const;

  friend constexpr Operation operator|(Operation a, Operation b) {
    return {static_cast<uint8_t>(a.Bits | b.Bits)};
  }
  friend constexpr Operation operator&(Operation a, Operation b) {
    return {static_cast<uint8_t>(a.Bits & b.Bits)};
  }
  friend bool operator==(Operation, Operation) = default;
};

inline constexpr Operation OperationCopy{1};
inline constexpr Operation OperationMove{2};

// An integer point in window or surface points.
using Point = base::IntPoint;

// What a drag offers a target.
struct Offer {
  std::vector<Format> Formats;
  // The operations the source allows.
  Operation Operations;
  // The one the user's modifier keys ask for.
  Operation Suggested;

  // The first of formats, in the caller's order, that the offer has.
  std::optional<Format> Preferred(std::initializer_list<std::string_view> formats) const {
    return PreferredFormat(Formats, formats);
  }
};

// How a drag ended.
struct Result {
  // The operation performed, or none.
  transfer::Operation Operation;
  // Nothing was performed and there was no error.
  bool Canceled = false;
  // The user cancelled with Escape.
  bool Escaped = false;
  // Where the drag ended.
  transfer::Point Point;
  base::Error Err;
};

// Given when starting a drag.
struct DragOptions {
  // None means copy.
  transfer::Operation Operations;
  // A PNG picture drawn under the pointer; empty for the system's default.
  std::string Preview;
  // The point of the preview under the pointer.
  transfer::Point Hotspot;
  // Called once with how the drag ended; may be empty.
  std::function<void(const transfer::Result&)> Done;
};

// What a drop target accepts.
struct DropOptions {
  std::vector<Format> Formats;
  // None means copy.
  transfer::Operation Operations;
};

// What a drop target receives.
struct Drop {
  transfer::Data Data;
  transfer::Operation Operation;
};

// The operation a drop performs: the offer's suggestion when it is exactly
// copy or move and both sides allow it; else copy, else move, when both
// allow it; else none (the drop is refused).
Operation Negotiate(const Offer& offer, Operation allowed);

}  // namespace orvo::transfer
