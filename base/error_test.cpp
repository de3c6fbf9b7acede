/*
 * Tests the error chain from its public side: null handling, composed texts, identity through
 * wraps, typed payloads, Result and the abort in Fatal. The fixtures are two fixed errors and one
 * payload struct.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// Both errors carry the same text on purpose, so that a comparison by text would be caught.
BASE_DEFINE_ERROR(ErrTestFixed, "test: fixed failure");
BASE_DEFINE_ERROR(ErrTestOther, "test: fixed failure");

struct StatusPayload {
  int status = 0;
  std::string code;
};

TEST(Error, NullMeansNoError) {
  Error err;
  EXPECT_FALSE(err);
  EXPECT_EQ(err.Message(), "");
  EXPECT_FALSE(err.Cause());
  // Wrapping success has to stay success, or a plain `return Wrap(step(), "x")` would turn into a
  // failure.
  EXPECT_FALSE(Wrap(err, "prefix"));
  EXPECT_FALSE(WithDetail(err, "detail"));
  EXPECT_TRUE(Is(err, Error()));
  EXPECT_FALSE(Is(ErrTestFixed(), Error()));
}

TEST(Error, WrapAndDetailTexts) {
  Error wrapped = Wrap(WithDetail(ErrTestFixed(), "disk full"), "save");
  // The detail goes behind the fixed text first, then the prefix goes in front of the result.
  EXPECT_EQ(wrapped.Message(), "save: test: fixed failure: disk full");
  EXPECT_EQ(fmt::format("[{}]", wrapped), "[save: test: fixed failure: disk full]");
  EXPECT_EQ(Errorf("zibapi: status {}", 503).Message(), "zibapi: status 503");
}

TEST(Error, IsComparesIdentityThroughTwoWraps) {
  Error err = Wrap(Wrap(ErrTestFixed(), "inner"), "outer");
  EXPECT_TRUE(Is(err, ErrTestFixed()));
  // Same text, other identity.
  EXPECT_FALSE(Is(err, ErrTestOther()));
  // A fresh error with equal text has its own representation, so it is not the fixed one.
  EXPECT_FALSE(Is(Error::New("test: fixed failure"), ErrTestFixed()));
}

TEST(Error, AsFindsPayloadThroughTwoWraps) {
  Error typed = Error::WithPayload(StatusPayload{409, "conflict"}, "zibapi: 409 conflict");
  Error err = Wrap(Wrap(typed, "approve"), "card");
  const StatusPayload* found = As<StatusPayload>(err);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->status, 409);
  EXPECT_EQ(found->code, "conflict");
  // No link holds an int, so each tag comparison fails and the walk reaches the null end.
  EXPECT_EQ(As<int>(err), nullptr);
  EXPECT_EQ(As<StatusPayload>(ErrTestFixed()), nullptr);
}

TEST(Error, PayloadWithCauseKeepsChain) {
  Error err = Error::WithPayload(StatusPayload{500, ""}, "wrapper", ErrTestFixed());
  // The payload sits on the outer link and the fixed error below it; both must be reachable.
  EXPECT_TRUE(Is(err, ErrTestFixed()));
  EXPECT_NE(As<StatusPayload>(err), nullptr);
}

TEST(Error, ResultCarriesValueOrError) {
  auto half = [](int v) -> Result<int> {
    if (v % 2) return Fail(Errorf("odd {}", v));
    return v / 2;
  };
  EXPECT_EQ(half(4).value(), 2);
  EXPECT_EQ(half(3).error().Message(), "odd 3");
  Result<void> ok = Ok();
  EXPECT_TRUE(ok.has_value());
}

TEST(ErrorDeathTest, FatalPrintsExactMessage) {
  // The threadsafe style runs the test binary anew for the death test instead of continuing in a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Fatal("ui: Element used after its frame"), "^ui: Element used after its frame\n$");
}

}  // namespace
}  // namespace base
