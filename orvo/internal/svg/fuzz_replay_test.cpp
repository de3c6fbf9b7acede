#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/source_dir.h"
#include "orvo/internal/svg/fuzz_one.h"

namespace orvo::svg {
namespace {

// Replays the committed fuzz corpus (found by tools/fuzz/svg.sh); built with
// the default compiler, and under the sanitizers in a sanitizer build.
TEST(FuzzCorpus, EveryInputKeepsItsProperties) {
  std::filesystem::path dir = base::testing::SourcePath("orvo/internal/svg/testdata/fuzz_corpus");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 20u) << dir;
  size_t parsed = 0;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzzOutcome out = fuzzOne(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_EQ(out.violation, "") << file.filename();
    parsed += out.parsed;
  }
  // The corpus reaches the renderer, not only the parser's errors.
  EXPECT_GT(parsed, files.size() / 4);
}

}  // namespace
}  // namespace orvo::svg
