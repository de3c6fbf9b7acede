/*
 * Checks the manifest parser from both sides: one rich manifest must be read, and each of a table
 * of near misses must be refused. Further tests cover letter case in names and both sides of the
 * size limit.
 */
#include "orvo/internal/update/manifest.h"

#include <gtest/gtest.h>

namespace orvo::update {
namespace {

constexpr const char* kGood =
    R"({"version":"1.2.0","notes":"n","date":"2026-01-02T03:04:05Z","url":"https://x/a.tar.gz","size":123,)"
    R"("signature":"sig","deltas":[{"from":"1.1.0","url":"u1","size":9,"signature":"s1"},)"
    R"({"from":"1.1.0","url":"u2","size":8,"signature":"s2"}],"previous":[{"version":"1.0","url":"p","size":1,"signature":"ps"}],"extra":{"x":[1.5]}})";

TEST(Manifest, ReadsEveryMember) {
  base::Result<Manifest> m = ParseManifest(kGood);
  ASSERT_TRUE(m) << m.error().Message();
  EXPECT_EQ(m->Version, "1.2.0");
  EXPECT_EQ(m->Date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(m->Size, 123);
  ASSERT_EQ(m->Deltas.size(), 2u);
  ASSERT_EQ(m->Previous.size(), 1u);
  EXPECT_EQ(m->Previous[0].Version, "1.0");
  // Two deltas from one version: the first one counts.
  ASSERT_NE(m->Delta("1.1.0"), nullptr);
  EXPECT_EQ(m->Delta("1.1.0")->URL, "u1");
  EXPECT_EQ(m->Delta("1.1"), nullptr);
}

TEST(Manifest, RefusesWhatIsNotStrictlyOneManifest) {
  // 1.0 and 1e3 have whole values but are not integer literals, 9223372036854775808 is one more
  // than int64_t holds, and the repeated size sits inside a delta, so nested objects are covered
  // too.
  const std::string cases[] = {
      R"({"version":"1","version":"2"})",
      R"({"version":"1"} {})",
      R"({"version":"1"}x)",
      R"({"size":1.0})",
      R"({"size":1e3})",
      R"({"size":9223372036854775808})",
      R"({"deltas":[{"size":1,"size":2}]})",
      R"({"version":1})",
      "{\"notes\":\"\xff\"}",
      R"([])",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(ParseManifest(text)) << text;
  }
}

TEST(Manifest, MatchesNamesInTheirExactCase) {
  // Version comes first here, so a match that ignored case could pick up 9.9.
  base::Result<Manifest> m = ParseManifest(R"({"Version":"9.9","version":"1.0","SIZE":5})");
  ASSERT_TRUE(m) << m.error().Message();
  EXPECT_EQ(m->Version, "1.0");
  EXPECT_EQ(m->Size, 0);
}

TEST(Manifest, DecodeCutsAtOneMebibyte) {
  // The text before the notes takes 24 bytes, so the cut falls inside the string and leaves it
  // unclosed.
  std::string notes(kMaxManifestBytes, 'n');
  std::unique_ptr<Stream> stream = NewBytesStream(R"({"version":"1","notes":")" + notes + R"("})");
  EXPECT_FALSE(DecodeManifest(*stream));

  // Spaces pad this to exactly the limit, so nothing is cut.
  std::string padded = std::string(R"({"version":"1"})");
  padded.resize(kMaxManifestBytes, ' ');
  stream = NewBytesStream(padded);
  base::Result<Manifest> m = DecodeManifest(*stream);
  ASSERT_TRUE(m) << m.error().Message();
  EXPECT_EQ(m->Version, "1");
}

}  // namespace
}  // namespace orvo::update
