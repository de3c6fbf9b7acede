/*
 * Checks parsing into shared SVG handles: the size they report, the ids they receive and how parse
 * errors surface. Most cases go through MustParseSVG, so an unexpected parse error would end the
 * test program.
 */
#include "orvo/ui/pictures/svg_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace orvo::ui {
namespace {

constexpr std::string_view kSquareImage =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12"><rect width="24" height="12"/></svg>)";

TEST(SVGParse, TakesSizeAndAFreshId) {
  SVG a = MustParseSVG(kSquareImage);
  SVG b = MustParseSVG(kSquareImage);
  // An assertion, because id() below dereferences the document.
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Size(), (std::pair<float, float>{24, 12}));
  EXPECT_EQ(a.imageSize(), a.Size());
  EXPECT_GT(a.id(), 0u);
  EXPECT_NE(a.id(), b.id());
  SVG none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.imageSize(), (std::pair<float, float>{0, 0}));
}

// A size past what a float holds would lay an image out infinitely tall or
// wide and place what follows at NaN: the document reads as one of no size.
TEST(SVGParse, ASizeNoFloatHoldsIsNone) {
  // The largest float is about 3.4e38, so 1e39 fails while 3e38 fits. One oversized side clears
  // both.
  const struct {
    std::string_view doc;
    std::pair<float, float> size;
  } cases[] = {
      {"<svg width='1' height='1e300'/>", {0, 0}},
      {"<svg width='1e39' height='5'/>", {0, 0}},
      {"<svg viewBox='0 0 1 1e300'/>", {0, 0}},
      {"<svg width='3e38' height='1e-20'/>", {3e38f, 1e-20f}},
  };
  for (const auto& c : cases) EXPECT_EQ(MustParseSVG(c.doc).Size(), c.size) << c.doc;
}

TEST(SVGParse, ReturnsTheParsersErrorUnchanged) {
  // No "ui: " prefix here, unlike the death test below.
  base::Result<SVG> s = ParseSVG("<html/>");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "svg: no svg element");
}

TEST(SVGParse, IdsStayUniqueAcrossThreads) {
  std::vector<std::vector<uint64_t>> ids(4);
  std::vector<std::thread> threads;
  // The outer vector never grows and each thread fills only its own list, so no lock is needed.
  for (auto& list : ids) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 50; ++i) list.push_back(MustParseSVG(kSquareImage).id());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<uint64_t> all;
  for (const auto& list : ids) all.insert(all.end(), list.begin(), list.end());
  // Sorting puts equal ids side by side, where adjacent_find can see them.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // 4 threads x 50 parses; the count keeps empty lists from passing as unique.
  EXPECT_EQ(all.size(), 200u);
}

TEST(SVGParseDeathTest, MustParseStopsWithTheParsersError) {
  // The statement runs in a child process, so the fatal exit does not end the test run.
  EXPECT_DEATH(MustParseSVG("<html/>"), "ui: svg: no svg element");
}

}  // namespace
}  // namespace orvo::ui
