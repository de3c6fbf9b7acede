// Tests of the framework's file watchers over the test backend's file watch.

#include "orvo/system/file_watcher.h"

#include <gtest/gtest.h>

#include <thread>

#include "orvo/app_test_support.h"
#include "orvo/internal/platform/file_watch.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

TEST(FileWatcher, NoticesBecomeEventsUnderTheFolder) {
  FrameworkApp t;
  // The folder has to exist, because watch fails when it cannot read the file information.
  std::string folder = testing::TempHome::active() ? std::getenv("HOME") : "/tmp";
  base::Result<std::vector<FileEvent>> batch;
  t.runWith([&] {
    base::Result<std::shared_ptr<FileWatcher>> w = t.app().WatchFiles(folder, {.Recursive = true});
    ASSERT_TRUE(w.has_value());
    ASSERT_EQ(t.backend().fileWatches().size(), 1u);
    platform::testbackend::TestFileWatch& native = *t.backend().fileWatches()[0];
    ASSERT_EQ(native.targets().size(), 1u);
    EXPECT_EQ(native.targets()[0].Path, folder);
    EXPECT_TRUE(native.targets()[0].Subtree);
    // Both notices arrive while nobody waits in Next, so they gather in one batch and a single
    // call returns the two.
    native.Send({.Target = 1, .Kind = 1, .Name = "notes.txt"});
    native.Send({.Target = 1, .Kind = 0, .Name = ""});
    batch = (*w)->Next();
    (*w)->Close();
    // Close waits for the watcher's task, which closes the native watch, so this can be checked at
    // once.
    EXPECT_TRUE(native.closed());
    EXPECT_TRUE(base::Is((*w)->Next().error(), ErrEndOfStream()));
  });
  ASSERT_TRUE(batch.has_value());
  ASSERT_EQ(batch->size(), 2u);
  EXPECT_EQ((*batch)[0].Op, "write");
  EXPECT_EQ((*batch)[0].Path, folder + "/notes.txt");
  EXPECT_FALSE((*batch)[0].IsDir);
  EXPECT_EQ((*batch)[1].Op, "change");
  EXPECT_EQ((*batch)[1].Path, folder);
  EXPECT_TRUE((*batch)[1].IsDir);
}

TEST(FileWatcher, QuitStopsEveryWatcherAndReleasesWaitingReaders) {
  FrameworkApp t;
  std::string home = std::getenv("HOME");
  std::vector<std::thread> readers;
  // Sized beforehand, so the readers write to separate elements that never move.
  std::vector<base::Result<std::vector<FileEvent>>> answers(2);
  t.runWith([&] {
    for (size_t i = 0; i < answers.size(); ++i) {
      base::Result<std::shared_ptr<FileWatcher>> w = t.app().WatchFiles(home, {});
      ASSERT_TRUE(w.has_value());
      // Each reader holds its own share of the watcher. Whether it is already waiting when quit
      // comes or calls Next only later, the answer is end-of-stream, because the stopped state
      // stays.
      readers.emplace_back([&answers, i, w = *w] { answers[i] = w->Next(); });
    }
  });
  // These joins return only if the quit released both readers.
  for (std::thread& r : readers) r.join();
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(base::Is(answer.error(), ErrEndOfStream()));
  }
  for (const auto& native : t.backend().fileWatches()) EXPECT_TRUE(native->closed());
}

TEST(FileWatcher, WithoutWatchersTheQuitGoesThrough) {
  FrameworkApp t;
  // Stopping an empty registry has nothing to wait for and must not hang.
  t.runWith([] {});
  EXPECT_TRUE(t.backend().fileWatches().empty());
  // The folder exists, so the failure comes from the stopped loop.
  EXPECT_FALSE(t.app().WatchFiles(std::getenv("HOME"), {}).has_value());
}

}  // namespace
}  // namespace orvo
