// The terminal client against the stand-in Orca: its command line and its
// runtime socket server.

#include "apps/mac/internal/orcacli/client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/orcacli/standin_orca_test_support.h"
#include "base/files.h"

namespace kuvo::orcacli {
namespace {

std::string screenOf(int lines) {
  std::string out = "[";
  for (int i = 1; i <= lines; ++i)
    out += (i > 1 ? ",\"line " : "\"line ") + std::to_string(i) + "\"";
  return out + "]";
}

// The expected side of screenOf. Both ends are included, so numbered(16, 35) holds 20 entries, and
// a `from` above `to` gives none.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

// A client over the stand-in that counts its command-line runs and keeps the
// last arguments.
struct Counted {
  // The wrapper put into the client holds `this`, so the client has to be used inside its Counted.
  // The atomic member already keeps the struct from being copied or moved.
  explicit Counted(const StandinOrca& orca, bool socket = true) : client(orca.MakeClient(socket)) {
    // Taken out before Run is replaced: a wrapper that called client.Run would call itself without
    // end.
    Runner inner = client.Run;
    client.Run = [this, inner](const base::Context& ctx, const std::string& path,
                               const std::vector<std::string>& args) {
      ++runs;
      lastArgs = args;
      return inner(ctx, path, args);
    };
  }
  Client client;
  std::atomic<int> runs{0};
  std::vector<std::string> lastArgs;
};

TEST(OrcaClient, RefusesBadHandlesAndKeysBeforeRunningAnything) {
  // 5 bytes of prefix and 59 letters make 64, the longest handle accepted. One more "a" in the
  // list below makes 65, which is refused.
  const std::string longest = "term_" + std::string(59, 'a');
  StandinOrca orca(R"({")" + longest + R"(":{"screen":"plain"},"term_k":{"screen":"plain"}})");
  Counted counted(orca, /*socket=*/false);
  const base::Context ctx;

  base::Result<std::vector<std::string>> read = counted.client.Read(ctx, longest);
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  // The accepted read sets the baseline: the count must still be 1 after all the refusals below.
  EXPECT_EQ(counted.runs, 1);

  // One handle for each rule: too long, a space inside, nothing after the prefix, another prefix,
  // a character outside the allowed set.
  for (const std::string& bad : {longest + "a", std::string("term_a b"), std::string("term_"),
                                 std::string("tty_abc"), std::string("term_a/b")}) {
    SCOPED_TRACE(bad);
    base::Result<std::vector<std::string>> refused = counted.client.Read(ctx, bad);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(base::Is(refused.error(), ErrUnavailable()));
    EXPECT_TRUE(base::Is(counted.client.Send(ctx, bad, "hi").error(), ErrUnavailable()));
  }
  // A key is one digit from 1 to 9, so these are below the range, two characters long, not a digit
  // and empty.
  for (const char* key : {"0", "10", "a", ""}) {
    SCOPED_TRACE(key);
    base::Result<void> pressed = counted.client.Key(ctx, "term_k", key);
    ASSERT_FALSE(pressed.has_value());
    EXPECT_TRUE(base::Is(pressed.error(), ErrUnavailable()));
  }
  // Checked before the valid keys below, which do run the program and would raise the count.
  EXPECT_EQ(counted.runs, 1);

  ASSERT_TRUE(counted.client.Key(ctx, "term_k", "1").has_value());
  ASSERT_TRUE(counted.client.Key(ctx, "term_k", "9").has_value());
  // A key press goes in without Enter, hence the false in both entries.
  EXPECT_EQ(orca.TypedInto("term_k"), (std::vector<Typed>{{"1", false}, {"9", false}}));
}

TEST(OrcaClient, ReadsThroughTheSocketAndFallsBackOnlyWhenItIsUnusable) {
  StandinOrca orca(R"({"term_long":{"screen":)" + screenOf(35) + R"(},
                      "term_keep":{"screen":)" +
                   screenOf(3) + R"(,"runtime":"keepalive"},
                      "term_refuse":{"screen":"plain","runtime":"refuse"},
                      "term_other":{"screen":)" +
                   screenOf(25) + R"(,"runtime":"other-runtime"},
                      "term_scroll":{"screen":"plain","runtime":"scrollback"},
                      "term_hangup":{"screen":"plain","runtime":"hangup"}})");
  const base::Context ctx;

  // No metadata file yet: straight to the command line, which asks for 20
  // lines and keeps the last 20 of the 35 it gets.
  {
    Counted counted(orca);
    base::Result<std::vector<std::string>> lines = counted.client.Read(ctx, "term_long");
    ASSERT_TRUE(lines.has_value()) << lines.error().Message();
    // Of 35 lines the last 20 start at 35 - 20 + 1 = 16.
    EXPECT_EQ(*lines, numbered(16, 35));
    EXPECT_EQ(counted.runs, 1);
    EXPECT_EQ(counted.lastArgs,
              (std::vector<std::string>{"terminal", "read", "--terminal", "term_long", "--screen",
                                        "--limit", "20", "--json"}));
  }

  // Returns only once the server has said it is ready, so the cases below find the metadata file
  // that was missing above.
  orca.StartRuntime();
  struct Case {
    const char* handle;
    bool ok;
    int runs;  // command-line runs
    std::vector<std::string> lines;
  };
  // What decides the runs column is the error runtimeCall gives. ErrSocketUnavailable, as for a
  // reply naming another runtime, lets Read turn to the command line; ErrRuntimeRefused, as for
  // "ok" false, a wrong source or a hang-up, ends the read. In term_other the last 20 of 25 lines
  // are 6 to 25.
  const Case cases[] = {
      {"term_long", true, 0, numbered(16, 35)},
      {"term_keep", true, 0, numbered(1, 3)},
      {"term_other", true, 1, numbered(6, 25)},  // another runtime: the command line
      {"term_refuse", false, 0, {}},             // "ok" false: no fall back
      {"term_scroll", false, 0, {}},             // not the screen
      {"term_hangup", false, 0, {}},             // no reply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    // A new client for each case, so that the run count starts at zero.
    Counted counted(orca);
    base::Result<std::vector<std::string>> lines = counted.client.Read(ctx, c.handle);
    // Stands before the ASSERTs because a failing one leaves the test function, and the count
    // would go unreported.
    EXPECT_EQ(counted.runs, c.runs);
    if (c.ok) {
      ASSERT_TRUE(lines.has_value()) << lines.error().Message();
      EXPECT_EQ(*lines, c.lines);
    } else {
      ASSERT_FALSE(lines.has_value());
      // The caller sees a refusal by the runtime as ErrUnavailable, the same kind a bad handle
      // gives.
      EXPECT_TRUE(base::Is(lines.error(), ErrUnavailable())) << lines.error().Message();
    }
  }

  // A metadata file without a token is no usable socket.
  ASSERT_TRUE(
      base::WriteFile(orca.metadata(), R"({"runtimeId":"rt-standin","transports":[]})", 0600));
  // The server is still running; it is the file's content alone that makes readMetadata turn the
  // socket down, before any connection is tried. The read must then succeed with exactly one
  // command-line run.
  Counted counted(orca);
  ASSERT_TRUE(counted.client.Read(ctx, "term_long").has_value());
  EXPECT_EQ(counted.runs, 1);
}

// Without the socket each call has to go through the program. A failing run and a reply that is
// not ok are ErrUnavailable, while a closed terminal is ErrStaleHandle, so a caller can tell a
// lost terminal from a failed call.
TEST(OrcaClient, CommandLineFailures) {
  StandinOrca orca(R"({"term_fail":{"screen":"plain","cli":"fail"},
                      "term_notok":{"screen":"plain","cli":"not-ok"},
                      "term_gone":{"screen":"plain","closed":true}})");
  Client client = orca.MakeClient(/*socket=*/false);
  const base::Context ctx;
  EXPECT_TRUE(base::Is(client.Read(ctx, "term_fail").error(), ErrUnavailable()));
  EXPECT_TRUE(base::Is(client.Read(ctx, "term_notok").error(), ErrUnavailable()));
  EXPECT_TRUE(base::Is(client.Read(ctx, "term_gone").error(), ErrStaleHandle()));
  EXPECT_TRUE(base::Is(client.Send(ctx, "term_gone", "hi").error(), ErrStaleHandle()));

  // A program that cannot be found.
  client.Resolve = []() -> base::Result<std::string> { return base::Fail(base::Error::New("no")); };
  EXPECT_TRUE(base::Is(client.Read(ctx, "term_fail").error(), ErrUnavailable()));
}

// The steps share one world and build on each other: term_a must be switched to and interrupted
// before it is closed.
TEST(OrcaClient, ClosesSwitchesAndInterrupts) {
  StandinOrca orca(
      R"({"term_a":{"screen":"plain"},"term_stale":{"screen":"plain","closed":true}})");
  Client client = orca.MakeClient(/*socket=*/false);
  const base::Context ctx;
  ASSERT_TRUE(client.Switch(ctx, "term_a").has_value());
  // Member returns JSON text, so the number 1 is compared as "1" and the boolean further down as
  // "true".
  EXPECT_EQ(orca.Member("term_a", "switches"), "1");
  ASSERT_TRUE(client.Interrupt(ctx, "term_a").has_value());
  // An interrupt is the Escape byte alone, without Enter.
  EXPECT_EQ(orca.TypedInto("term_a"), (std::vector<Typed>{{"\x1b", false}}));
  ASSERT_TRUE(client.Close(ctx, "term_a").has_value());
  EXPECT_EQ(orca.Member("term_a", "closed"), "true");
  // Already gone: closing it again succeeds, as does one never known.
  EXPECT_TRUE(client.Close(ctx, "term_a").has_value());
  EXPECT_TRUE(client.Close(ctx, "term_stale").has_value());
  EXPECT_TRUE(client.Close(ctx, "term_never").has_value());
  // Close treats an unknown terminal as done, but Switch has nothing to switch to and must report
  // the handle as stale.
  EXPECT_TRUE(base::Is(client.Switch(ctx, "term_never").error(), ErrStaleHandle()));
}

TEST(OrcaClient, SendFallsBackOnlyWhenNoChoicePromptShows) {
  StandinOrca orca(R"({"term_plain":{"screen":"plain"},
                      "term_block":{"screen":"blocking"},
                      "term_perm":{"screen":"permission"},
                      "term_blind":{"screen":"blocking","runtime":"refuse"}})");
  // The term_blind case needs the server: its screen is refused over the socket, and a refusal is
  // not followed by a read through the command line.
  orca.StartRuntime();
  Client client = orca.MakeClient();
  const base::Context ctx;

  ASSERT_TRUE(client.Send(ctx, "term_plain", "run the tests").has_value());
  // With nothing holding it back, the text and its Enter arrive as one entry.
  EXPECT_EQ(orca.TypedInto("term_plain"), (std::vector<Typed>{{"run the tests", true}}));

  // Held back by something that is no choice prompt: the text as one line,
  // then a carriage return.
  ASSERT_TRUE(client.Send(ctx, "term_block", "first\nsecond\tthird\r\x01\x7f!").has_value());
  // The line feed and the tab each became a space, and the three control bytes before the
  // exclamation mark left only one. The carriage return is a second entry of its own, so the text
  // itself was typed without Enter.
  EXPECT_EQ(orca.TypedInto("term_block"),
            (std::vector<Typed>{{"first second third !", false}, {"\r", false}}));

  // A choice prompt on the fresh screen: nothing is typed, the refusal stays.
  // The text's digit and Enter would otherwise have picked an option.
  // So does a screen that cannot be read: what holds Enter back is unknown.
  for (const char* handle : {"term_perm", "term_blind"}) {
    SCOPED_TRACE(handle);
    base::Result<void> sent = client.Send(ctx, handle, "1");
    ASSERT_FALSE(sent.has_value());
    EXPECT_TRUE(base::Is(sent.error(), ErrPromptBlocked()));
    EXPECT_TRUE(orca.TypedInto(handle).empty());
    // Member gives "null" for a missing member as well as for a JSON null, so this holds as long
    // as no answer was recorded.
    EXPECT_EQ(orca.Member(handle, "answers"), "null");
  }
}

// Changes the environment of the whole test process, so the results are gathered first, the
// variables put back next and the checks made last.
TEST(OrcaClient, DefaultsFindTheCommandLineOnTheSearchPathAndTheHomeMetadata) {
  StandinOrca orca(R"({"term_a":{"screen":"plain"}})");
  base::Result<std::string> bin = base::MkdirTemp("", "orca-bin-*");
  ASSERT_TRUE(bin.has_value());
  ASSERT_EQ(::symlink(StandinOrca::Program().c_str(), (*bin + "/orca").c_str()), 0);
  // getenv gives null for an unset variable, from which no std::string may be built. The copy is
  // also needed because setenv may invalidate the pointer.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("PATH", (*bin + ":" + oldPath).c_str(), 1);
  ::setenv("KUVO_ORCA_WORLD", orca.world().c_str(), 1);
  ::setenv("HOME", orca.home().c_str(), 1);
  // MetadataPath follows HOME at the time of the call, so each value has to be taken between the
  // setenv calls.
  const std::string metadata = MetadataPath();
  ::setenv("HOME", "", 1);
  const std::string homeless = MetadataPath();

  base::Result<std::vector<std::string>> lines = Client{}.Read(base::Context(), "term_a");
  ::setenv("PATH", oldPath.c_str(), 1);
  ::setenv("HOME", oldHome.c_str(), 1);
  ::unsetenv("KUVO_ORCA_WORLD");
  (void)base::RemoveAll(*bin);  // a leftover temporary folder harms no test

  // From here on a failing ASSERT may leave the function: the environment is already restored and
  // later tests are not affected.
  EXPECT_EQ(metadata, orca.metadata());
  EXPECT_EQ(homeless, "");
  ASSERT_TRUE(lines.has_value()) << lines.error().Message();
  EXPECT_EQ(lines->front(), "⏺ The tests pass: 112 passed, 0 failed.");
}

TEST(OrcaClient, ACancelledCallEndsWithTheContextsError) {
  StandinOrca orca(R"({"term_a":{"screen":"plain"}})");
  orca.StartRuntime();
  auto [ctx, cancel] = base::WithCancel(base::Background());
  // Cancelled before the call, so the outcome does not depend on timing: runtimeCall reads valid
  // metadata and then sees the ended context before it dials.
  cancel();
  Counted counted(orca);
  base::Result<std::vector<std::string>> lines = counted.client.Read(ctx, "term_a");
  ASSERT_FALSE(lines.has_value());
  EXPECT_TRUE(base::Is(lines.error(), base::ErrCanceled()));
  // The end of the context is no reason to fall back; a command-line run here would carry on work
  // the caller has given up.
  EXPECT_EQ(counted.runs, 0);
}

}  // namespace
}  // namespace kuvo::orcacli
