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
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Size(), (std::pair<float, float>{24, 12}));
  EXPECT_EQ(a.imageSize(), a.Size());
  EXPECT_GT(a.id(), 0u);
  EXPECT_NE(a.id(), b.id());
  SVG none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.imageSize(), (std::pair<float, float>{0, 0}));
}

TEST(SVGParse, ReturnsTheParsersErrorUnchanged) {
  base::Result<SVG> s = ParseSVG("<html/>");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(), "svg: no svg element");
}

TEST(SVGParse, IdsStayUniqueAcrossThreads) {
  std::vector<std::vector<uint64_t>> ids(4);
  std::vector<std::thread> threads;
  for (auto& list : ids) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 50; ++i) list.push_back(MustParseSVG(kSquareImage).id());
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<uint64_t> all;
  for (const auto& list : ids) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), 200u);
}

TEST(SVGParseDeathTest, MustParseStopsWithTheParsersError) {
  EXPECT_DEATH(MustParseSVG("<html/>"), "ui: svg: no svg element");
}

}  // namespace
}  // namespace orvo::ui
