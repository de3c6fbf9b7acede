#include "apps/mac/internal/relay/head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kuvo::relay {
namespace {

// A status past what an int holds is refused, not wrapped round to another
// status: 4294967496 is 2^32 + 200.
TEST(Head, AStatusBeyondAnIntIsRefusedNotWrapped) {
  struct Case {
    std::string json;
    std::optional<int> status;  // nullopt: refused
  };
  const Case cases[] = {
      {R"({"status": 200})", 200},
      {R"({"status": -1})", -1},
      {R"({"status": 2147483647})", 2147483647},
      {R"({"status": 4294967496})", std::nullopt},
      {R"({"status": 2147483648})", std::nullopt},
      {R"({"status": -4294967096})", std::nullopt},
      {R"({"status": 18446744073709551615})", std::nullopt},
  };
  for (const Case& c : cases) {
    base::Result<Head> head = DecodeHead(c.json);
    if (!c.status) {
      EXPECT_FALSE(head) << c.json << " read as " << head->status;
      continue;
    }
    ASSERT_TRUE(head) << c.json << ": " << head.error().Message();
    EXPECT_EQ(head->status, *c.status) << c.json;
  }
}

}  // namespace
}  // namespace kuvo::relay
