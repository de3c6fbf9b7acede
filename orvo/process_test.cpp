#include "orvo/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace orvo {
namespace {

using Args = std::vector<std::string>;

TEST(TakeLoginArg, RemovesTheFirstMarkerAfterTheProgramPath) {
  struct Case {
    Args in;
    Args out;
    bool found;
  };
  const std::string m(kLoginArg);
  const Case cases[] = {
      {{"/app", m, "/tmp/file"}, {"/app", "/tmp/file"}, true},
      {{m, "/tmp/file"}, {m, "/tmp/file"}, false},    // position 0 is the program
      {{"/app", m, "x", m}, {"/app", "x", m}, true},  // only the first one
      {{"/app", m + "=1", "-" + m}, {"/app", m + "=1", "-" + m}, false},  // whole arguments only
      {{"/app"}, {"/app"}, false},
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    LoginArgs got = takeLoginArg(c.in);
    EXPECT_EQ(got.args, c.out);
    EXPECT_EQ(got.found, c.found);
  }
  EXPECT_EQ(kLoginArg.size(), 22u);
}

TEST(DevMarker, OnlyExactlyOneOutsideProductionAndAlwaysRemoved) {
  struct Case {
    const char* value;
    const char* production;
    bool development;
  };
  const Case cases[] = {
      {"1", "", true},   {"1", "1", false}, {"true", "", false},
      {"01", "", false}, {"", "", false},   {nullptr, "", false},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      setenv("ORVO_DEV", c.value, /*overwrite=*/1);
    } else {
      unsetenv("ORVO_DEV");
    }
    EXPECT_EQ(devMarker(c.production), c.development) << (c.value ? c.value : "unset");
    EXPECT_EQ(std::getenv("ORVO_DEV"), nullptr);
  }
}

TEST(NameFromExecutable, UsesTheLastElementOfTheAbsolutePath) {
  struct Case {
    const char* executable;
    const char* workingDir;
    const char* name;
  };
  const Case cases[] = {
      {"/Applications/Kuvo.app/Contents/MacOS/Kuvo", "", "Kuvo"},
      {"./bin/kuvo.exe", "/home/u", "kuvo"},  // joined as /home/u/bin/kuvo.exe
      {"kuvo", "/opt", "kuvo"},
      {"kuvo", "", "OrVo"},  // relative and no directory
      {"", "/opt", "OrVo"},
      {"/opt/tool.exe.exe", "", "tool.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameFromExecutable(c.executable, c.workingDir), c.name) << c.executable;
  }
  EXPECT_EQ(absoluteFromStart("./bin/kuvo", "/home/u"), "/home/u/bin/kuvo");
  EXPECT_EQ(absoluteFromStart("/abs", "/home/u"), "/abs");
}

// A program whose background threads are never joined ends without the exit
// handlers, which would tear down what those threads use; what it wrote
// through the C streams still comes out.
TEST(EndProcess, FlushesTheStreamsAndRunsNoExitHandler) {
  EXPECT_EXIT(
      {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::atexit([] { std::fputs(" and the exit handler", stderr); });
        std::fputs("written", stderr);
        EndProcess(7);
      },
      ::testing::ExitedWithCode(7), "^written$");
}

}  // namespace
}  // namespace orvo
