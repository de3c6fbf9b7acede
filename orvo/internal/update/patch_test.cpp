/*
 * Runs small patches against the old text abcd and compares both the verdict and the bytes
 * written, since a refused patch may already have written some. The run helper also expects every
 * failure to be ErrDamagedPatch. A separate test covers the budget of LimitWriter.
 */
#include "orvo/internal/update/patch.h"

#include <gtest/gtest.h>

#include "orvo/internal/update/delta_test_support.h"

namespace orvo::update {
namespace {

using testing::MakePatch;
using testing::PatchRecord;

class StringWriter final : public Writer {
 public:
  base::Result<void> Write(std::string_view bytes) override {
    text += bytes;
    return base::Ok();
  }
  std::string text;
};

struct Outcome {
  bool ok;
  std::string bytes;
};

Outcome run(std::string_view old, const std::string& patch, int64_t new_size) {
  StringWriter out;
  BytesReaderAt old_reader(old);
  BytesReaderAt patch_reader(patch);
  base::Result<void> r = Patch(out, new_size, old_reader, static_cast<int64_t>(old.size()),
                               patch_reader, static_cast<int64_t>(patch.size()));
  if (!r) {
    EXPECT_TRUE(base::Is(r.error(), ErrDamagedPatch())) << r.error().Message();
  }
  return {r.has_value(), out.text};
}

TEST(Patch, AppliesOrRefusesAsDamaged) {
  const int64_t kFar = int64_t{1} << 40;
  struct Case {
    const char* name;
    std::string patch;
    int64_t new_size;
    Outcome want;
  };
  std::string diff_abcd("\x01\x01\x01\x01", 4);
  // In the case that reads zeros, the first record turns ab into bc and leaves the position at 2 -
  // 10 = -8, so the next two diff bytes are added to zeros. The two 2^40 cases differ only in a
  // last seek of 1 or 0; that check follows the copy, so xy is out even on refusal. Where a stream
  // ends early, nothing comes out, because a chunk is inflated whole before it is written.
  const Case cases[] = {
      {"diff and extra", testing::DiffPatch("abcd", "bcdexyz"), 7, {true, "bcdexyz"}},
      {"count 0 to nothing", MakePatch({}, "", ""), 0, {true, ""}},
      {"count 0 to one byte", MakePatch({}, "", ""), 1, {false, ""}},
      {"seek before 0 reads zeros",
       MakePatch({{2, 0, -10}, {2, 0, 0}}, diff_abcd, ""),
       4,
       {true, "bc\x01\x01"}},
      {"position past 2^40", MakePatch({{0, 1, kFar}, {0, 1, 1}}, "", "xy"), 2, {false, "xy"}},
      {"position at 2^40", MakePatch({{0, 1, kFar}, {0, 1, 0}}, "", "xy"), 2, {true, "xy"}},
      {"one byte too long", testing::DiffPatch("abcd", "abcde"), 4, {false, ""}},
      {"count beyond size + 1", MakePatch({}, "", "", 3), 1, {false, ""}},
      {"extra ends early", MakePatch({{0, 3, 0}}, "", "xy"), 3, {false, ""}},
      {"diff ends early", MakePatch({{3, 0, 0}}, "\x01", ""), 3, {false, ""}},
      {"header cut", std::string("\x80\x80", 2), 0, {false, ""}},
      {"control past the end", std::string("\x01\x7f\x00", 3), 1, {false, ""}},
  };
  for (const Case& c : cases) {
    Outcome got = run("abcd", c.patch, c.new_size);
    EXPECT_EQ(got.ok, c.want.ok) << c.name;
    EXPECT_EQ(got.bytes, c.want.bytes) << c.name;
  }
}

TEST(Patch, LimitWriterRefusesAWriteThatDoesNotFit) {
  StringWriter out;
  LimitWriter limited(out, 3);
  EXPECT_TRUE(limited.Write("ab"));
  base::Result<void> over = limited.Write("cd");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().Message(), "too long");
  EXPECT_EQ(out.text, "ab");
  // The refused write did not touch the budget, so one byte is still left for this one.
  EXPECT_TRUE(limited.Write("c"));
  EXPECT_EQ(limited.left(), 0);
}

}  // namespace
}  // namespace orvo::update
