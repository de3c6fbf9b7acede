/*
 * Draws each corpus scene and holds the result to two standards: the committed golden, and byte
 * equality between the one-shot and retained renderers.
 */
#include <gtest/gtest.h>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster {
namespace {

class Golden : public ::testing::TestWithParam<testing::CorpusScene> {};

TEST_P(Golden, MatchesCommittedPNG) {
  scene::Scene s = GetParam().build();
  Image img = testing::Draw(s);
  std::string mismatch = testing::MatchGolden(GetParam().name, img);
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// The retained renderer gives the same bytes as the one-shot Render, with one
// worker and with seven.
TEST_P(Golden, RetainedRendererWithAnyWorkerCountAgrees) {
  scene::Scene s = GetParam().build();
  Image once = testing::Draw(s);
  // Each count gets a new Renderer, so nothing kept from the previous count can influence the
  // result.
  for (int workers : {1, 7}) {
    Renderer r;
    r.SetWorkers(workers);
    r.Render(s);
    ASSERT_EQ(r.Image().W(), once.W());
    // This form of std::equal takes its length from the first range alone.
    EXPECT_TRUE(std::equal(once.Pix().begin(), once.Pix().end(), r.Image().Pix().begin()))
        << workers << " workers";
  }
}

// The scene name becomes part of the test's name, so gtest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Corpus, Golden, ::testing::ValuesIn(testing::Corpus()),
                         [](const ::testing::TestParamInfo<testing::CorpusScene>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace orvo::raster
