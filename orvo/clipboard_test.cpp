// Tests of the clipboard module over the test backend's clipboard.

#include "orvo/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

// Wraps a text provider as a single lazy text item, so a test can see when, and how often, the
// clipboard asks for the text.
transfer::Data lazyText(std::function<base::Result<std::string>()> provider) {
  return transfer::New({transfer::NewItem({transfer::Lazy(transfer::kText, std::move(provider))})});
}

TEST(Clipboard, AProviderThatUsesTheClipboardIsRefusedWhileThePasteCompletes) {
  FrameworkApp t;
  base::Result<transfer::Data> inner;
  base::Result<std::string> pasted;
  int calls = 0;
  t.runWith([&] {
    // A failing ASSERT_TRUE returns only from this callback; the checks after runWith still run,
    // which is why the results live in locals outside it.
    ASSERT_TRUE(t.app()
                    .Clipboard()
                    .Write(lazyText([&]() -> base::Result<std::string> {
                      ++calls;
                      // This read is made from inside the provider, while the paste further down
                      // waits for its text; its result is kept to be checked after the run.
                      inner = t.app().Clipboard().Read();
                      return std::string("lazy");
                    }))
                    .has_value());
    EXPECT_EQ(calls, 0);
    // Reading the text makes the provider run, so calls goes from 0 to 1 here. The Read and the
    // Flush that follow must reuse that text, as the final count of 1 shows.
    pasted = t.app().Clipboard().Read({std::string(transfer::kText)})->Read(transfer::kText);
    (void)t.app().Clipboard().Read();
    EXPECT_TRUE(t.app().Clipboard().Flush().has_value());
  });
  EXPECT_EQ(pasted.value(), "lazy");
  ASSERT_FALSE(inner.has_value());
  EXPECT_TRUE(inner.error().SameAs(ErrClipboardInProvider()));
  EXPECT_EQ(calls, 1);
}

TEST(Clipboard, ReleasesRunOnceOnALaterTurnAndNeverForARefusedWrite) {
  FrameworkApp t;
  std::vector<std::string> log;
  // `what` is captured by value because the release callback runs after note has returned; `log`
  // is captured by reference and outlives the run.
  auto note = [&](std::string what) {
    return ClipboardOptions{[&log, what] { log.push_back(what); }};
  };
  std::vector<std::string> afterWrites;
  std::vector<std::string> nextTurn;
  base::Result<void> refused;
  t.runWith([&] {
    ClipboardModule& c = t.app().Clipboard();
    ASSERT_TRUE(c.Write(transfer::TextData("one"), note("first")).has_value());
    ASSERT_TRUE(c.Write(transfer::TextData("two"), note("second")).has_value());
    // No later write succeeds, yet "empty" is expected in the log as well: a write of empty Data
    // has its release due without being replaced.
    ASSERT_TRUE(c.Write(transfer::Data(), note("empty")).has_value());
    afterWrites = log;
    t.backend().clipboard().writeError = base::Error::New("pasteboard refused");
    refused = c.Write(transfer::TextData("three"), note("refused"));
    // Posted behind the writes, so it copies the log on a later turn, when the releases due by
    // then have run.
    t.app().post([&] { nextTurn = log; });
  });
  EXPECT_TRUE(afterWrites.empty());
  EXPECT_EQ(nextTurn, (std::vector<std::string>{"first", "second", "empty"}));
  EXPECT_EQ(refused.error().Message(), "pasteboard refused");
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "empty"}));
}

TEST(Clipboard, PicturesFilesAndDragSessions) {
  FrameworkApp t;
  base::Result<void> notPNG;
  base::Result<std::vector<std::string>> files;
  base::Result<void> drag;
  std::string stillThere;
  t.runWith([&] {
    ClipboardModule& c = t.app().Clipboard();
    c.WriteText("kept");
    // "GIF89a" opens a GIF, not a PNG. The write must fail before it replaces anything, so "kept"
    // can still be read.
    notPNG = c.WriteImage("GIF89a");
    stillThere = c.Read()->Read(transfer::kText).value_or("");
    files = c.ReadFiles();
    drag =
        c.Write(transfer::New({transfer::NewItem({transfer::Bytes(transfer::kDragSession, "")})}));
    EXPECT_TRUE(c.ReadImage().empty());
  });
  EXPECT_FALSE(notPNG.has_value());
  EXPECT_EQ(stillThere, "kept");
  ASSERT_FALSE(files.has_value());
  EXPECT_TRUE(base::Is(files.error(), transfer::ErrRepresentationUnavailable()));
  EXPECT_EQ(drag.error().Message(), "orvo: clipboard cannot contain a process-local drag session");
}

TEST(Clipboard, AfterTheApplicationFinishedNothingIsDone) {
  FrameworkApp t;
  int released = 0;
  t.runWith([&] {
    // Nothing replaces this write during the run; its one release comes from the application
    // finishing.
    ASSERT_TRUE(t.app()
                    .Clipboard()
                    .Write(lazyText([] { return std::string("x"); }), {[&] { ++released; }})
                    .has_value());
  });
  EXPECT_EQ(released, 1);
  base::Result<void> late = t.app().Clipboard().Write(transfer::TextData("late"));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().Message(), "orvo: the event loop has stopped");
  EXPECT_TRUE(t.app().Clipboard().ReadImage().empty());
}

TEST(ClipboardDeathTest, CallsBeforeRunStop) {
  FrameworkApp t;
  // A death test runs its statement in a child process, so the stop does not end this test and a
  // second call can be checked after it.
  EXPECT_DEATH((void)t.app().Clipboard().Read(),
               "orvo: Clipboard.Read called before App.Run; call it once the application is ready");
  EXPECT_DEATH(t.app().Clipboard().WriteText("x"),
               "orvo: Clipboard.WriteText called before App.Run");
}

}  // namespace
}  // namespace orvo
