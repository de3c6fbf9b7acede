// TextBuffer's publication under concurrent writers and readers, apart from
// the toolkit's other tests so that CI's ThreadSanitizer stage builds only this.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvo/internal/rope/rope.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::ui {
namespace {

// Each writer appends one letter per successful publish, so every state
// ever published has as many runes as its version; readers check that on
// the snapshots they hold while the writers move on.
TEST(TextBufferThreads, CompareRestoreUnderConcurrentWritersAndReaders) {
  constexpr int kWriters = 4;
  constexpr int kReaders = 4;
  constexpr int kPublishes = 300;
  TextBuffer doc;
  std::atomic<int> writersLeft{kWriters};
  std::atomic<int> staleFailures{0};
  std::atomic<int> badFailures{0};
  std::atomic<int> badReads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      std::string letter(1, static_cast<char>('a' + w));
      for (int done = 0; done < kPublishes;) {
        TextSnapshot seen = doc.Snapshot();
        rope::Rope next = rope::Replace(seen.root, seen.Len(), seen.Len(), letter);
        CompareRestoreResult got = doc.compareRestore(seen, next);
        if (got.ok) {
          ++done;
          continue;
        }
        ++staleFailures;
        if (got.current.version <= seen.version || got.current.root == seen.root) ++badFailures;
      }
      --writersLeft;
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      std::vector<TextSnapshot> held;
      while (writersLeft.load() > 0) {
        TextSnapshot snap = doc.Snapshot();
        if (snap.Len() != static_cast<int>(snap.version)) ++badReads;
        if (held.size() < 2000) held.push_back(snap);
      }
      // Snapshots kept across later publishes still read their own text.
      for (const TextSnapshot& snap : held) {
        if (static_cast<int>(snap.String().size()) != static_cast<int>(snap.version)) {
          ++badReads;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(doc.Version(), static_cast<uint64_t>(kWriters * kPublishes));
  EXPECT_EQ(doc.Len(), kWriters * kPublishes);
  EXPECT_EQ(badFailures.load(), 0);
  EXPECT_EQ(badReads.load(), 0);
  // Not asserted above zero: a scheduler may run the writers one after another.
  RecordProperty("staleFailures", staleFailures.load());
}

}  // namespace
}  // namespace orvo::ui
