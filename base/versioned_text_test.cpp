#include "base/versioned_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace base {
namespace {

// A copy is the same text in the same buffer; any change is a new buffer
// with a version no text had before, so a reader that keeps (buffer, size,
// version) never takes a changed text for the one it saw.
TEST(VersionedText, CopiesShareAndChangesTakeNewVersions) {
  VersionedText answer = "The answer";
  const VersionedText copy = answer;
  EXPECT_NE(answer.Version(), 0u);
  EXPECT_EQ(copy.Version(), answer.Version());
  EXPECT_EQ(copy.data(), answer.data()) << "a copy shares the buffer";
  EXPECT_EQ(copy, answer);

  const VersionedText same = std::string("The answer");
  EXPECT_NE(same.Version(), answer.Version()) << "equal bytes made apart are another version";
  EXPECT_EQ(same, answer);

  const uint64_t before = answer.Version();
  answer = answer.str() + " grows";
  EXPECT_GT(answer.Version(), before);
  EXPECT_EQ(answer, "The answer grows");
  EXPECT_EQ(copy, "The answer") << "a change leaves the copies as they were";
  EXPECT_EQ(copy.Version(), before);

  // A moved-from text is empty, not a text that keeps a version.
  VersionedText moved = std::move(answer);
  EXPECT_EQ(moved, "The answer grows");
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(answer.Version(), 0u);
  moved.clear();
  EXPECT_EQ(moved.Version(), 0u);
  EXPECT_EQ(VersionedText("").Version(), 0u) << "the empty text has no version";
}

}  // namespace
}  // namespace base
