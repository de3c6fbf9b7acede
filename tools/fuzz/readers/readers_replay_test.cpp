/*
 * Runs the Corpus replay test once for each reader harness, naming each case after its harness.
 */
#include "tools/fuzz/harness.h"
#include "tools/fuzz/readers/replay_test_support.h"

namespace kuvo::fuzz {
namespace {

INSTANTIATE_TEST_SUITE_P(Harnesses, Corpus, ::testing::ValuesIn(ReaderHarnesses()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kuvo::fuzz
