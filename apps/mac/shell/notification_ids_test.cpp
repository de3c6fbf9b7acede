// Tests of the readers of clicked notification identifiers.

#include <gtest/gtest.h>

#include "apps/mac/shell/hooks.h"

namespace kuvo::mac {
namespace {

// Runs tables of identifiers through notifiedTask and notifiedSession: well-formed ones, ones of
// another kind and ones with a broken rest, printing the identifier of a row that fails.
TEST(NotifiedTask, ReadsAPositiveTaskNumberUpToTheNextColon) {
  struct {
    std::string_view id;
    std::optional<int64_t> task;
  } cases[] = {
      {"zib-task:12:done:report: with a colon", 12},
      {"zib-task:7", 7},
      {"zib-task:9223372036854775807:error:x", INT64_MAX},
      {"zib-task:0:done:r", std::nullopt},
      {"zib-task:-3:done:r", std::nullopt},
      {"zib-task:abc:done:r", std::nullopt},
      {"zib-task:12x:done", std::nullopt},
      {"zib-task:", std::nullopt},
      {"zib-task", std::nullopt},
      {"zib-session:12:1", std::nullopt},
  };
  // EXPECT_EQ does not end the test, so one bad row leaves the later ones still checked.
  for (const auto& c : cases) EXPECT_EQ(notifiedTask(c.id), c.task) << c.id;
}

// "zib-session:abc" yields nothing although a name follows the prefix: without a closing colon
// there is no telling where the session ends.
TEST(NotifiedSession, ReadsTheSessionBeforeTheLastColon) {
  struct {
    std::string_view id;
    std::optional<std::string> session;
  } cases[] = {
      {"zib-session:abc:1700", "abc"},     {"zib-session:a:b:1700", "a:b"},
      {"zib-session::1700", std::nullopt}, {"zib-session:abc", std::nullopt},
      {"zib-session:", std::nullopt},      {"zib-sessio", std::nullopt},
      {"zib-task:abc:1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(notifiedSession(c.id), c.session) << c.id;
}

}  // namespace
}  // namespace kuvo::mac
