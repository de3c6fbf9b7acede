/*
 * Settles a drop's operation by intersecting what source and target allow.
 */
#include "orvo/transfer/drag.h"

namespace orvo::transfer {

Operation Operation::Allowed() const {
  if (Bits == 0) return OperationCopy;
  return *this & (OperationCopy | OperationMove);
}

Operation Negotiate(const Offer& offer, Operation allowed) {
  Operation usable = offer.Operations & allowed.Allowed();
  // Whole values are compared, so a suggestion of both bits (1|2 = 3) is passed over and copy is
  // tried first.
  if ((offer.Suggested == OperationCopy || offer.Suggested == OperationMove) &&
      usable.Has(offer.Suggested)) {
    return offer.Suggested;
  }
  if (usable.Has(OperationCopy)) return OperationCopy;
  if (usable.Has(OperationMove)) return OperationMove;
  return Operation{};
}

}  // namespace orvo::transfer
