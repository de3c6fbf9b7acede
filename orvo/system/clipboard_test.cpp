// Tests of the clipboard module over the test backend's clipboard.

#include "orvo/system/clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

// One item whose only representation is text that the provider makes on demand, so a test can see
// when and how often the provider runs.
transfer::Data lazyText(std::function<base::Result<std::string>()> provider) {
  return transfer::New({transfer::NewItem({transfer::Lazy(transfer::kText, std::move(provider))})});
}

// The provider calls Read while it is still producing the pasted text. That inner call must fail
// with ErrClipboardInProvider, while the paste that started it still gets "lazy".
TEST(Clipboard, AProviderThatUsesTheClipboardIsRefusedWhileThePasteCompletes) {
  FrameworkApp t;
  base::Result<transfer::Data> inner;
  base::Result<std::string> pasted;
  int calls = 0;
  t.runWith([&] {
    ASSERT_TRUE(t.app()
                    .Clipboard()
                    .Write(lazyText([&]() -> base::Result<std::string> {
                      ++calls;
                      inner = t.app().Clipboard().Read();
                      return std::string("lazy");
                    }))
                    .has_value());
    // Write only stores the provider. Had it run here, the count of 1 at the end could no longer
    // be put down to the paste.
    EXPECT_EQ(calls, 0);
    // This paste makes the provider run. The plain Read and the Flush after it must not run it
    // again, which the final count of 1 proves.
    pasted = t.app().Clipboard().Read({std::string(transfer::kText)})->Read(transfer::kText);
    (void)t.app().Clipboard().Read();
    EXPECT_TRUE(t.app().Clipboard().Flush().has_value());
  });
  EXPECT_EQ(pasted.value(), "lazy");
  ASSERT_FALSE(inner.has_value());
  EXPECT_TRUE(inner.error().SameAs(ErrClipboardInProvider()));
  EXPECT_EQ(calls, 1);
}

// Each release adds its name to log, and the log is looked at three times: in the turn of the
// writes, in a task posted from that turn, and after the run.
TEST(Clipboard, ReleasesRunOnceOnALaterTurnAndNeverForARefusedWrite) {
  FrameworkApp t;
  std::vector<std::string> log;
  // The name is captured by value because the callback runs long after note has returned; the log
  // is shared by reference.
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
    ASSERT_TRUE(c.Write(transfer::Data(), note("empty")).has_value());
    // By now "two" and then the empty data have replaced "one", yet no release may have run within
    // the same turn.
    afterWrites = log;
    // Set after the three good writes, so that only the fourth one fails.
    t.backend().clipboard().writeError = base::Error::New("pasteboard refused");
    refused = c.Write(transfer::TextData("three"), note("refused"));
    t.app().post([&] { nextTurn = log; });
  });
  EXPECT_TRUE(afterWrites.empty());
  EXPECT_EQ(nextTurn, (std::vector<std::string>{"first", "second", "empty"}));
  EXPECT_EQ(refused.error().Message(), "pasteboard refused");
  // The same three names as in nextTurn: finishing the application neither repeated a release nor
  // ran the one of the refused write.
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
    // These bytes are a GIF signature, not a PNG one. The refusal has to come before the clipboard
    // is changed, so the text written above can still be read.
    notPNG = c.WriteImage("GIF89a");
    stillThere = c.Read()->Read(transfer::kText).value_or("");
    // The clipboard holds only text, so asking for files is an error and not an empty list.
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
    ASSERT_TRUE(t.app()
                    .Clipboard()
                    .Write(lazyText([] { return std::string("x"); }), {[&] { ++released; }})
                    .has_value());
  });
  // No later write replaced the content, so the release must have come by the time the run was
  // over, and only once.
  EXPECT_EQ(released, 1);
  base::Result<void> late = t.app().Clipboard().Write(transfer::TextData("late"));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().Message(), "orvo: the event loop has stopped");
  EXPECT_TRUE(t.app().Clipboard().ReadImage().empty());
}

// Calls from other threads hop to the main thread, while the main thread
// uses the module too; once the loop has stopped a call from any thread
// answers at once.
TEST(Clipboard, CallsFromOtherThreadsHopToTheMainThreadAndAnswerAtOnceOnceItStopped) {
  FrameworkApp t;
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  // Starts at the full thread count and not at zero, so the main thread cannot take threads that
  // have yet to start for finished ones.
  std::atomic<int> running{kThreads};
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  int mainReads = 0;
  // A std::function, so the lambda can post itself again by name. It reads once per turn: looping
  // in place would keep the main thread from serving the calls that hop to it.
  std::function<void()> readOnMain = [&] {
    (void)t.app().Clipboard().Read();
    ++mainReads;
    if (running.load() > 0) {
      t.app().post(readOnMain);
      return;
    }
    t.app().Quit();
  };
  t.app().WhenReady([&] {
    for (int n = 0; n < kThreads; ++n) {
      threads.emplace_back([&, n] {
        ClipboardModule& c = t.app().Clipboard();
        for (int i = 0; i < kRounds; ++i) {
          std::string text = "t" + std::to_string(n) + "-" + std::to_string(i);
          answered += c.Write(transfer::TextData(text)).has_value();
          base::Result<transfer::Data> read = c.Read({std::string(transfer::kText)});
          // Eight threads write to one clipboard, so a read may return another thread's text; only
          // the leading "t" they share can be checked.
          answered += read.has_value() && read->Read(transfer::kText).value_or("").starts_with("t");
          answered += c.ReadImage().empty();
        }
        // Comes after the thread's last clipboard call. Counting down earlier could let the main
        // thread quit while calls are outstanding, and those would then fail.
        --running;
      });
    }
    readOnMain();
  });
  t.run();
  for (std::thread& thread : threads) thread.join();
  // Write, Read and ReadImage add one each per round: 8 * 40 * 3 = 960.
  EXPECT_EQ(answered.load(), kThreads * kRounds * 3);
  EXPECT_GT(mainReads, 0);

  base::Result<void> late;
  base::Result<transfer::Data> lateRead;
  // No loop is left to serve a hop, so a call that still waited for the main thread would hang
  // this join.
  std::thread([&] {
    late = t.app().Clipboard().Write(transfer::TextData("late"));
    lateRead = t.app().Clipboard().Read();
  }).join();
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().Message(), "orvo: the event loop has stopped");
  ASSERT_FALSE(lateRead.has_value());
  EXPECT_TRUE(lateRead.error().SameAs(late.error()));
}

TEST(ClipboardDeathTest, CallsBeforeRunStop) {
  FrameworkApp t;
  // Each statement dies in a child process, so the test goes on to the second call. The expected
  // text is matched as a regular expression against the child's error output.
  EXPECT_DEATH((void)t.app().Clipboard().Read(),
               "orvo: Clipboard.Read called before App.Run; call it once the application is ready");
  EXPECT_DEATH(t.app().Clipboard().WriteText("x"),
               "orvo: Clipboard.WriteText called before App.Run");
}

}  // namespace
}  // namespace orvo
