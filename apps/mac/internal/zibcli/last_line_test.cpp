/*
 * Feeds a LastLine with chunks of error output and compares its summary with the text expected
 * after the last chunk.
 */
#include "apps/mac/internal/zibcli/last_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuvo::zibcli {
namespace {

TEST(LastLine, Summaries) {
  // The text is 2952 + 2047 + 1 = 5000 bytes. The last 2048 of them are the 2047 b's and the
  // space, and trimming takes the space away, so 2047 b's are left.
  const std::string longLine = std::string(2952, 'a') + std::string(2047, 'b') + " ";
  const struct {
    const char* what;
    std::vector<std::string> writes;
    std::string want;
  } cases[] = {
      {"nothing", {}, ""},
      {"the last complete line, trimmed", {"first\n", "  second  \n"}, "second"},
      {"the line being received wins", {"done\n", "partial"}, "partial"},
      {"white space only falls back", {"done\n", "   "}, "done"},
      {"a pairing line being received hides everything", {"done\n", "code zib", "app:1:abc"}, ""},
      {"a completed pairing line is forgotten", {"zibapp:1:abc\n"}, ""},
      {"a later line is remembered again", {"zibapp:1:abc\n", "boom\n"}, "boom"},
      {"only the last 2048 bytes of a long line, trimmed", {longLine}, std::string(2047, 'b')},
      {"invalid UTF-8 removed", {"bad \xff\xfe byte\n"}, "bad  byte"},
      // Cleaning would join these into a marker: they hide the line like one.
      {"an invalid byte inside the marker", {"done\n", "code zib\xff", "app:1:abc"}, ""},
      {"a cut sequence inside the marker",
       {"zi\xe2\x82"
        "b\xc3"
        "app:1:abc\n"},
       ""},
  };
  for (const auto& c : cases) {
    LastLine line;
    // Each chunk is a Write of its own, so a marker split between two chunks is found only if the
    // unfinished line carries over.
    for (const std::string& bytes : c.writes) line.Write(bytes);
    EXPECT_EQ(line.Summary(), c.want) << c.what;
  }
}

}  // namespace
}  // namespace kuvo::zibcli
