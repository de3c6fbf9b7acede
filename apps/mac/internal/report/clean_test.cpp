// The crash-file cleaners: what survives of a system crash report and of a
// previous run's "crash.log".

#include "apps/mac/internal/report/clean.h"

#include <gtest/gtest.h>

#include <string>

namespace kuvo::report::detail {
namespace {

// Runs cleanIPS and cleanCrash on made-up reports and compares the entire output, so a member or
// line that slips through fails a test as surely as one that goes missing. cleanIPS takes a JSON
// header line and a JSON body and yields nothing when that shape is broken; cleanCrash works line
// by line and leaves a count where it dropped a run. The inputs set near misses beside what must
// stay.
TEST(CleanIPS, KeepsAllowedMembersWithExactNumbersInByteOrder) {
  const std::string header =
      R"j({"app_name":"Kuvo","app_version":"1.2.0","bug_type":"309","os_version":"macOS 15.1 (24B83)",)j"
      R"j("name":"Kuvo","incident_id":"X","timestamp":"2026-12-15 15:00:00.00 +0100","platform":1,)j"
      R"j("slice_uuid":"not-a-uuid"})j";
  // The numbers are ones a parser would spoil: 1e400 overflows a double, 18446744073709551615 is
  // the largest unsigned 64-bit value and would be rounded in a double, and -0 loses its sign as
  // an integer. The repeated "faultingThread" must come out once. Of the three symbols, the one of
  // 301 letters and the one with quotes must go while their frames stay.
  const std::string body = R"j({
    "uptime": 1e400,
    "procPath": "/Users/ann/Applications/Kuvo.app/Contents/MacOS/Kuvo",
    "exception": {"unknown": 1, "message": "x"},
    "faultingThread": 18446744073709551615,
    "threads": [{"id": -0, "triggered": true, "name": "main", "frames": [
      {"imageIndex": 0, "imageOffset": 4660, "symbol": "std::vector<int>::at(unsigned long) &",
       "symbolLocation": 12},
      {"imageIndex": 1, "imageOffset": 5, "symbol": ")j" +
                           std::string(301, 'a') + R"j(", "inline": false},
      {"imageIndex": 2, "imageOffset": 6, "symbol": "say \"hi\""}
    ]}],
    "usedImages": [{"arch": "arm64", "CFBundleIdentifier": "com.example.kuvo",
                    "path": "/Users/ann/x", "base": 4294967296}],
    "isCorpse": 1,
    "translated": "no",
    "faultingThread": 18446744073709551615,
    "procName": null,
    "cpuType": {"nested": "ARM-64"}
  })j";
  // Byte order puts capitals first, hence "CFBundleIdentifier" before "arch". The header stays on
  // one line and the body is indented by two spaces. An object whose members were all dropped
  // remains as {}, as "exception" shows, while a value of the wrong kind, such as the text in
  // "translated", takes its key with it.
  const std::string want =
      R"j({"app_name":"Kuvo","app_version":"1.2.0","bug_type":"309","name":"Kuvo",)j"
      R"j("os_version":"macOS 15.1 (24B83)","platform":1,"timestamp":"2026-12-15 15:00:00.00 +0100"})j"
      "\n"
      R"j({
  "exception": {},
  "faultingThread": 18446744073709551615,
  "isCorpse": 1,
  "threads": [
    {
      "frames": [
        {
          "imageIndex": 0,
          "imageOffset": 4660,
          "symbol": "std::vector<int>::at(unsigned long) &",
          "symbolLocation": 12
        },
        {
          "imageIndex": 1,
          "imageOffset": 5,
          "inline": false
        },
        {
          "imageIndex": 2,
          "imageOffset": 6
        }
      ],
      "id": -0,
      "triggered": true
    }
  ],
  "uptime": 1e400,
  "usedImages": [
    {
      "CFBundleIdentifier": "com.example.kuvo",
      "arch": "arm64",
      "base": 4294967296
    }
  ]
}
)j";
  std::optional<std::string> cleaned = cleanIPS(header + "\n" + body);
  // Stops here on failure, since reading an empty optional below would be undefined.
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, want);
}

TEST(CleanIPS, FailsForAnythingButTwoObjects) {
  const std::string_view bad[] = {
      R"({"app_name":"Kuvo"})",                     // no line feed
      "{\"app_name\":\"Kuvo\"}\n{} {}",             // a second value after the body
      "{\"app_name\":\"Kuvo\"}\n[]",                // a body that is no object
      "[\"Kuvo\"]\n{}",                             // a header that is no object
      "{\"app_name\":\"Kuvo\"}\n{\"uptime\": 1.}",  // malformed
      "{\"app_name\":\"Kuvo\"}\n",                  // no body
  };
  for (std::string_view text : bad) EXPECT_FALSE(cleanIPS(text)) << text;
  // No member is required: two empty objects pass, and the output gains a final line feed the
  // input lacks.
  EXPECT_EQ(cleanIPS("{}\n{}"), "{}\n{}\n");
}

TEST(CleanCrash, KeepsTheReportsOwnLinesAndCountsTheRest) {
  // Several lines are good in one place and bad in another: the call and position pair is dropped
  // before the first "thread" line and kept after it, and the build header is kept as the first
  // line but dropped when it comes again.
  const std::string text =
      "Kuvo 1.2.0 (abc1234) darwin/arm64 gcc12.2.0, started 2026-12-15T15:00:00Z\n"
      "_ZN4kuvo3fooEv(0x1c)\n"  // calls and positions before the stacks are dropped
      "\t/work/apps/a.cpp:12 +0x1c\n"
      "fatal: invalid memory address or null dereference\n"
      "[signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x55d1c2a0]\n"
      "\n"
      "thread 4242 [crashed, main]:\n"
      "_ZN4kuvo3fooEv(0x1c)\n"
      "\t/work/apps/a.cpp:12 +0x1c\n"
      "std::vector<int>::at(unsigned long)(0x10)\n"  // a demangled name is no call line
      "password=hunter2\n"
      "\t/work/apps/" +
      std::string(300, 'p') +
      ".cpp:1\n"
      "created by _ZN4kuvo5startEv in thread 1\n"
      "...3 frames elided...\n"
      "Kuvo 1.2.0 (abc1234) darwin/arm64 gcc12.2.0, started 2026-12-15T15:00:00Z\n"
      "fatal: ui: element 12 drawn twice [recovered]\n"
      "\tuncaught exception: std::bad_variant_access: std::get: wrong index for variant\n"
      "fatal: index out of range [5] with length 3\n"
      "rax    0x0\n"
      "SIGSEGV: segmentation violation\n"
      "env HOME=/Users/ann\n"
      "one more\n\n\n";
  // The 3 stands for the demangled call, the password and the overlong path. An unknown "fatal:"
  // text is replaced but its "[recovered]" stays, and an exception keeps its type without its
  // message. The empty lines at the end are neither kept nor counted, so the last count is 2.
  const std::string want =
      "Kuvo 1.2.0 (abc1234) darwin/arm64 gcc12.2.0, started 2026-12-15T15:00:00Z\n"
      "（去掉 2 行）\n"
      "fatal: invalid memory address or null dereference\n"
      "[signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x55d1c2a0]\n"
      "\n"
      "thread 4242 [crashed, main]:\n"
      "_ZN4kuvo3fooEv(0x1c)\n"
      "\t/work/apps/a.cpp:12 +0x1c\n"
      "（去掉 3 行）\n"
      "created by _ZN4kuvo5startEv in thread 1\n"
      "...3 frames elided...\n"
      "（去掉 1 行）\n"
      "fatal: （内容去掉了） [recovered]\n"
      "\tuncaught exception: std::bad_variant_access: \u2026\n"
      "fatal: index out of range [5] with length 3\n"
      "rax    0x0\n"
      "SIGSEGV: segmentation violation\n"
      "（去掉 2 行）\n";
  EXPECT_EQ(cleanCrash(text), want);
}

TEST(CleanCrash, AFirstLineThatIsNoHeaderIsDroppedAndEmptyLinesEndARun) {
  // The first two lines make one run of 2. The empty line closes it and is itself kept, so "y"
  // starts a new count of 1.
  EXPECT_EQ(cleanCrash("not a header\nx\n\ny\nthread 1 [running]:\n"),
            "（去掉 2 行）\n\n（去掉 1 行）\nthread 1 [running]:\n");
  EXPECT_EQ(cleanCrash("secret\n"), "（去掉 1 行）\n");
}

}  // namespace
}  // namespace kuvo::report::detail
