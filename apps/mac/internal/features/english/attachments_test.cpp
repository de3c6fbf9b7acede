/*
 * Checks how sentence blocks decode and when they count as usable, and when a memory aid fits its
 * sentence. Block cases run from JSON text through blocksFrom to Usable and Row. Memory cases copy
 * one good aid and change a single member, so a failing row points at one rule. Both tables print
 * the case with a failure.
 */
#include "apps/mac/internal/features/english/attachments.h"

#include <gtest/gtest.h>

namespace kuvo::features::english {
namespace {

Blocks blocksFrom(std::string_view text) {
  Blocks b;
  b.UnmarshalJSON(base::ParseJSON(text).value());
  return b;
}

TEST(BlocksTest, Usability) {
  const char* axes =
      R"("axes":[{"label":"who","options":["I","You"]},{"label":"do","options":["eat","see"]},{"label":"what","options":["it"]}])";
  struct Case {
    std::string json;
    bool usable;
  };
  // The base row may stand second; a base of two indices for three axes fails, as does a base
  // without a row. Zero axes fail even though the empty base has a matching empty row. The last
  // two decode to empty blocks, which are unusable.
  const Case cases[] = {
      {std::string("{") + axes +
           R"(,"base":[0,1,0],"rows":[{"pick":[1,1,0]},{"pick":[0,1,0],"en":"I see it"}]})",
       true},
      {std::string("{") + axes + R"(,"base":[0,1],"rows":[{"pick":[0,1]}]})", false},
      {std::string("{") + axes + R"(,"base":[0,1,0],"rows":[{"pick":[1,1,0]}]})", false},
      {R"({"axes":[],"base":[],"rows":[{"pick":[]}]})", false},
      {R"({"AXES":[{"label":"x","options":["a"]}],"Base":[0],"rows":[{"pick":[0]}]})", true},
      {R"("a string")", false},
      {R"({"axes":[{"label":3}],"base":[0],"rows":[{"pick":[0]}]})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Usable(blocksFrom(c.json)), c.usable) << c.json;
  EXPECT_FALSE(Usable(std::nullopt));

  Blocks b = blocksFrom(
      std::string("{") + axes +
      R"(,"base":[0,1,0],"rows":[{"pick":[0,1,0],"en":"first"},{"pick":[0,1,0],"en":"second"}]})");
  ASSERT_NE(b.Row({0, 1, 0}), nullptr);
  EXPECT_EQ(b.Row({0, 1, 0})->En, "first");
  // A shorter selection is no match, though it is a prefix of the stored pick.
  EXPECT_EQ(b.Row({0, 1}), nullptr);
  EXPECT_TRUE(blocksFrom("[1]").Rows.empty());
}

MemoryNote tip(int64_t block) { return {.Block = block, .Text = "tip"}; }

TEST(MemoryTest, Validation) {
  // The doubled space is deliberate: the good blocks join with one space and must still fit.
  const std::string en = "I would like  a coffee.";
  const std::string zh = "我想要一杯咖啡。";
  const Memory good{.Blocks = {"I would like", "a coffee."},
                    .Zh = {{"我想要", 0}, {"一杯咖啡", 1}, {"。", -1}},
                    .Notes = {tip(0)}};
  struct Case {
    const char* name;
    Memory m;
    bool valid;
  };
  auto change = [&](auto f) {
    Memory m = good;
    f(m);
    return m;
  };
  const Case cases[] = {
      {"good", good, true},
      {"three tips", change([](Memory& m) {
         m.Notes = {tip(0), tip(1), tip(1)};
       }),
       true},
      {"four tips", change([](Memory& m) {
         m.Notes = {tip(0), tip(1), tip(1), tip(0)};
       }),
       false},
      {"no tip", change([](Memory& m) { m.Notes.clear(); }), false},
      {"one block", change([](Memory& m) { m.Blocks = {"I would like a coffee."}; }), false},
      {"blank block", change([](Memory& m) { m.Blocks.push_back(" "); }), false},
      {"extra spaces in the English pass", change([](Memory& m) {
         m.Blocks = {" I  would like ", "a coffee."};
       }),
       true},
      {"English differs in case", change([](Memory& m) {
         m.Blocks = {"i would like", "a coffee."};
       }),
       false},
      {"one space more in the Chinese", change([](Memory& m) { m.Zh[0].Text = "我想要 "; }), false},
      {"two runs of a block", change([](Memory& m) {
         m.Zh = {{"我", 0}, {"想要", -1}, {"一杯咖啡", 1}, {"。", 0}};
       }),
       true},
      {"three runs of a block", change([](Memory& m) {
         // The joined Chinese is still exact, so only the third run of block 0 can fail this row.
         // Block 1 has two runs, which is allowed.
         m.Zh = {{"我", 0}, {"想", 1}, {"要", 0}, {"一杯咖啡", 1}, {"。", 0}};
       }),
       false},
      {"a block without Chinese", change([](Memory& m) {
         m.Zh = {{"我想要一杯咖啡。", 0}};
       }),
       false},
      {"segment past the blocks", change([](Memory& m) { m.Zh[2].Block = 2; }), false},
      {"empty segment", change([](Memory& m) {
         // An empty segment leaves the joined Chinese unchanged, so it is refused for being empty.
         m.Zh.push_back({"", -1});
       }),
       false},
      {"tip past the blocks", change([](Memory& m) { m.Notes = {tip(2)}; }), false},
      {"blank tip", change([](Memory& m) { m.Notes = {{.Block = 0, .Text = "  "}}; }), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Valid(c.m, en, zh), c.valid) << c.name;
  EXPECT_FALSE(Valid(std::nullopt, en, zh));

  Memory split = good;
  // Block 0 owns the first and last segments, hence the "…" between them; an index without
  // segments gives an empty string.
  split.Zh = {{"我", 0}, {"想要", -1}, {"一杯咖啡", 1}, {"。", 0}};
  EXPECT_EQ(split.BlockZh(0), "我…。");
  EXPECT_EQ(split.BlockZh(3), "");
}

}  // namespace
}  // namespace kuvo::features::english
