/*
 * Checks the negotiation of a drop's operation as a table of cases, then the clearing of unknown
 * bits and the choice of a format.
 */
#include "orvo/transfer/drag.h"

#include <gtest/gtest.h>

namespace orvo::transfer {
namespace {

TEST(Drag, NegotiateFollowsSuggestionThenCopyThenMove) {
  const Operation both = OperationCopy | OperationMove;
  struct Case {
    Operation offered;
    Operation suggested;
    Operation allowed;
    Operation want;
  };
  // An allowed value of 0 becomes copy, so a source that offers just move leaves nothing in common
  // and the drop is refused. Bit 4 is cleared even when both sides set it.
  const Case cases[] = {
      {both, OperationMove, Operation{}, OperationCopy},  // 0 allows copy only
      {both, OperationMove, both, OperationMove},
      {both, Operation{}, both, OperationCopy},
      {OperationMove, Operation{}, Operation{}, Operation{}},
      {OperationMove, OperationCopy, both, OperationMove},
      {both, both, OperationMove, OperationMove},  // a suggestion of both is no suggestion
      {Operation{4}, Operation{}, Operation{4}, Operation{}},
  };
  for (const Case& c : cases) {
    Offer offer{.Formats = {"text/plain"}, .Operations = c.offered, .Suggested = c.suggested};
    EXPECT_EQ(Negotiate(offer, c.allowed), c.want)
        << int(c.offered.Bits) << " " << int(c.suggested.Bits) << " " << int(c.allowed.Bits);
  }
}

TEST(Drag, AllowedClearsUnknownBits) {
  EXPECT_EQ(Operation{}.Allowed(), OperationCopy);
  // Copy stands in for an exact 0 only: 0xF0 has bits, but none that count, and ends as none.
  EXPECT_EQ(Operation{0xF0}.Allowed(), Operation{});
  EXPECT_EQ(Operation{0xF2}.Allowed(), OperationMove);
}

TEST(Drag, OfferPreferredUsesTheCallersOrder) {
  Offer offer{.Formats = {"text/plain", "image/png"}};
  EXPECT_EQ(offer.Preferred({"image/png", "text/plain"}), "image/png");
  EXPECT_EQ(offer.Preferred({"text/html"}), std::nullopt);
}

}  // namespace
}  // namespace orvo::transfer
