#include "base/thread_stacks.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "base/files.h"
#include "base/testing/patience.h"

namespace base {

[[gnu::noinline]] void waitForStackTest(std::mutex& mu, std::condition_variable& wake, bool& parked,
                                        const bool& done) {
  std::unique_lock<std::mutex> lock(mu);
  parked = true;
  wake.notify_all();
  wake.wait(lock, [&] { return done; });
}

namespace {

// The scheduler state letter of one of this process's threads, 0 when unread.
char threadState(pid_t tid) {
  Result<std::string> stat = ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
  if (!stat) return 0;
  const size_t close = stat->rfind(") ");
  return close == std::string::npos || close + 2 >= stat->size() ? 0 : (*stat)[close + 2];
}

TEST(ThreadStacks, EveryThreadInTheCrashFileForms) {
  PrepareThreadStacks();
  std::mutex mu;
  std::condition_variable wake;
  bool parked = false;
  bool done = false;
  pid_t otherTid = 0;
  std::thread other([&] {
    pthread_setname_np(pthread_self(), "odd/name");
    otherTid = gettid();
    waitForStackTest(mu, wake, parked, done);
  });
  {
    std::unique_lock<std::mutex> lock(mu);
    wake.wait(lock, [&] { return parked; });
  }
  // Having said it parked, the thread still has to reach its wait; on a busy
  // machine it can be seen running a moment longer.
  (void)testing::Eventually([&] { return threadState(otherTid) == 'S'; });
  Result<std::string> dir = MkdirTemp("", "kuvo-stacks-*");
  ASSERT_TRUE(dir);
  Result<File> file = File::Create(*dir + "/stacks.txt", 0600);
  ASSERT_TRUE(file);
  EXPECT_TRUE(WriteThreadStacks(file->fd(), "running", /*fromPC=*/0));
  {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
  }
  wake.notify_all();
  other.join();
  const std::string text = *ReadFile(*dir + "/stacks.txt");
  (void)RemoveAll(*dir);

  EXPECT_TRUE(text.starts_with("thread ")) << text;
  EXPECT_NE(text.find(" [running, base_test]:\n"), std::string::npos) << text;
  const size_t parkedAt = text.find(" [sleeping, odd_name]:\n");
  ASSERT_NE(parkedAt, std::string::npos) << text;
  const std::string parkedStack = text.substr(parkedAt, text.find("\n\n", parkedAt) - parkedAt);
  EXPECT_NE(parkedStack.find("\n_ZN4base16waitForStackTest"), std::string::npos) << text;
  // Every line is a header, a call, a position, an elision or a separator.
  const std::regex form(
      R"(thread \d+ \[[a-z ]+(, [A-Za-z0-9._ -]+)?\]:|[\w./*()\[\],~%-]+\(0x[0-9a-f]+\)|\t\S+:\d+( \+0x[0-9a-f]+)?|\.\.\.additional frames elided\.\.\.|)");
  size_t start = 0;
  while (start < text.size()) {
    const size_t eol = text.find('\n', start);
    const std::string line = text.substr(start, eol - start);
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    start = eol + 1;
  }
}

}  // namespace
}  // namespace base
