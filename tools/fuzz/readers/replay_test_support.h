#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/source_dir.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz {

// Replays each harness's committed corpus (found by tools/fuzz/fuzz.sh):
// every input keeps its properties, built with the default compiler, and
// under ASan and UBSan in CI's sanitizer stage. Each replay binary includes
// this once and instantiates it over its own harnesses, under one suite name,
// so a harness's test keeps its name whichever binary runs it. The corpus is found from the
// source folder the binary was built from, so the binary runs the same
// outside CTest.
class Corpus : public ::testing::TestWithParam<Harness> {};

TEST_P(Corpus, EveryInputKeepsItsProperties) {
  std::filesystem::path dir =
      base::testing::SourcePath("tools/fuzz/corpus/" + std::string(GetParam().name));
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 5u) << dir;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(GetParam().run(data), "") << file.filename();
  }
}

}  // namespace kuvo::fuzz
