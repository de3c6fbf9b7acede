#include "base/http_status.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(HttpStatus, LinesWithTheRegisteredPhrases) {
  const std::pair<int, const char*> cases[] = {
      {404, "404 Not Found"},
      {413, "413 Content Too Large"},
      {416, "416 Range Not Satisfiable"},
      {422, "422 Unprocessable Content"},
      {505, "505 HTTP Version Not Supported"},
      {599, "599"},
  };
  for (const auto& [code, line] : cases) EXPECT_EQ(StatusLine(code), line) << code;
}

}  // namespace
}  // namespace base
