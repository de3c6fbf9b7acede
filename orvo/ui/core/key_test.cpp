/*
 * Checks the ids and hashes that give elements their identity. Integer keys and unkeyed children
 * use fixed constants, so their ids can be compared with literals; strings, floats, enums and
 * other integer widths involve the process's seed, so those tests compare hashes made within one
 * run. The byte hash gets its own sweep over lengths that reach its block, word and tail steps.
 */
#include "orvo/ui/core/key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace orvo::ui {
namespace {

TEST(Key, SplitMixGoldenValues) {
  // The first outputs of SplitMix64 seeded with 0.
  EXPECT_EQ(mix(kIdG), 0xE220A8397B1DCDAFull);
  // SplitMix64 adds kIdG to its state before each output, so from 0 the second output is the mix
  // of 2 * kIdG.
  EXPECT_EQ(mix(2 * kIdG), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(childId(kRootId, 0, Kind::kBox), 0x68EF3324A381E9BAull);
  EXPECT_EQ(childId(kRootId, 1, Kind::kBox), 0x287EF68CF8EE5559ull);
  EXPECT_EQ(childId(kRootId, 0, Kind::kText), 0x4362444FE7A32838ull);
  // The three sevens differ just in the tag's term: the hashes are 7 * kIdG plus 1, 2 and 3.
  EXPECT_EQ(keyedId(kRootId, Key(7)), 0x082744AD65A22553ull);
  EXPECT_EQ(keyedId(kRootId, Key(int64_t{7})), 0x10BAAFC3A61A2405ull);
  EXPECT_EQ(keyedId(kRootId, Key(uint64_t{7})), 0x74B85EC0ECCBC2F7ull);
}

TEST(Key, SiblingsAndKindsGetDistinctIds) {
  std::set<uint64_t> ids;
  for (uint64_t index = 0; index < 4; index++) {
    for (Kind kind : {Kind::kBox, Kind::kText, Kind::kImage, Kind::kTextInput, Kind::kIcon}) {
      ids.insert(childId(kRootId, index, kind));
    }
  }
  // Four indexes times five kinds. The kind sits in the top byte, above the index, so the two
  // cannot overlap at these sizes.
  EXPECT_EQ(ids.size(), 20u);
  EXPECT_NE(childId(2, 0, Kind::kBox), childId(kRootId, 0, Kind::kBox));
}

// The int16_t and uint32_t keys have the same bits, mix(7 ^ seed), and the same text; the hash of
// the type's name alone separates them.
TEST(Key, TypeTagsSeparateEqualLookingKeys) {
  std::set<uint64_t> ids = {keyedId(kRootId, Key(7)),           keyedId(kRootId, Key(int64_t{7})),
                            keyedId(kRootId, Key(uint64_t{7})), keyedId(kRootId, Key(int16_t{7})),
                            keyedId(kRootId, Key(uint32_t{7})), keyedId(kRootId, Key("7")),
                            keyedId(kRootId, Key(7.0))};
  EXPECT_EQ(ids.size(), 7u);
}

TEST(Key, EqualKeysHashEquallyWithinARun) {
  EXPECT_EQ(Key(std::string("row-12")).hash(), Key("row-12").hash());
  EXPECT_NE(Key("row-12").hash(), Key("row-13").hash());
  EXPECT_EQ(Key(2.5).hash(), Key(2.5).hash());
  EXPECT_EQ(Key(0.0).hash(), Key(-0.0).hash());
  enum class Tab : uint8_t { kOne, kTwo };
  EXPECT_EQ(Key(Tab::kTwo).hash(), Key(Tab::kTwo).hash());
  EXPECT_NE(Key(Tab::kTwo).hash(), Key(uint8_t{1}).hash());
  EXPECT_NE(keySeed(), 0u);
  // Long strings hash every byte.
  EXPECT_NE(Key(std::string(40, 'a') + "b").hash(), Key(std::string(40, 'a') + "c").hash());
}

TEST(Key, EveryByteAndItsPlaceChangeTheHash) {
  // Lengths around the tail loads and the four-word blocks: any one byte
  // changed, and two words of one block swapped, give another hash; so does
  // a trailing zero byte.
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 31u, 32u, 33u, 39u, 40u, 63u, 64u, 71u, 150u}) {
    // Length 39, for example, is one 32-byte block and a tail of 7, read as bytes 32 to 35 and 35
    // to 38, with byte 35 in both loads.
    SCOPED_TRACE(n);
    std::string text(n, 'x');
    // The pattern repeats after 23 letters, so the first two words differ, abcdefgh and ijklmnop,
    // and swapping them really changes the text.
    for (size_t i = 0; i < n; i++) text[i] = static_cast<char>('a' + i % 23);
    const uint64_t base = hashBytes(text);
    for (size_t i = 0; i < n; i++) {
      std::string changed = text;
      changed[i] ^= 0x20;
      EXPECT_NE(hashBytes(changed), base) << "byte " << i;
    }
    if (n >= 16) {
      std::string swapped = text;
      // At length 31 both words go through the single chain; from 32 on they start two separate
      // lanes.
      std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
      EXPECT_NE(hashBytes(swapped), base);
    }
    // For 8 bytes the added zero gives a tail of 0, the same as no tail, so only the length terms
    // tell the texts apart.
    EXPECT_NE(hashBytes(text + '\0'), base);
    EXPECT_EQ(hashBytes(std::string(text)), base);
  }
  EXPECT_NE(hashBytes(""), hashBytes(std::string_view("\0", 1)));
}

TEST(Key, UncomparableKeysGoByTheirPrintedForm) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  Key a(nan);
  Key b(nan);
  EXPECT_EQ(a.tag, Key::Tag::kPrinted);
  EXPECT_EQ(a.hash(), b.hash());
  // The type name and the printed value are joined by a colon and hashed as a string would be.
  EXPECT_EQ(a.hash(), hashBytes("double:nan"));
  Key list = Key::Printed("[]int", "[1 2]");
  EXPECT_EQ(list.hash(), Key::Printed("[]int", "[1 2]").hash());
  EXPECT_NE(list.hash(), Key::Printed("[]int", "[1 3]").hash());
  EXPECT_EQ(keyedId(5, list), keyedId(5, Key::Printed("[]int", "[1 2]")));
}

TEST(Key, SourceForm) {
  EXPECT_EQ(Key(7).source(), "7");
  EXPECT_EQ(Key(int64_t{-7}).source(), "int64(-7)");
  EXPECT_EQ(Key(uint64_t{255}).source(), "0xff");
  EXPECT_EQ(Key("a\"b").source(), "\"a\\\"b\"");
}

}  // namespace
}  // namespace orvo::ui
