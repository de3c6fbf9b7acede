#include "tools/fuzz/harness.h"
#include "tools/fuzz/readers/replay_test_support.h"

namespace kuvo::fuzz {
namespace {

// The readers' corpora have a binary of their own (readers/readers_replay_test.cpp).
INSTANTIATE_TEST_SUITE_P(Harnesses, Corpus, ::testing::ValuesIn(OtherHarnesses()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kuvo::fuzz
