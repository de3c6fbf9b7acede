// The reply body in transit between the tunnel's reader task and a reader
// that takes its time: what is held stays within the bound, and the writer
// waits for room rather than keeping the rest.

#include "apps/mac/internal/relay/body_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/context.h"
#include "base/testing/patience.h"

namespace kuvo::relay {
namespace {

using namespace std::chrono_literals;

constexpr size_t kBound = 64 << 10;
// Byte i of the written body, so that a piece lost, repeated or reordered shows.
char bodyByte(size_t i) { return static_cast<char>((i * 131 + i / 977) & 0xFF); }

// Writes `total` bytes in pieces of `piece` (the last one shorter), as the
// reader task does, and then ends the queue.
std::thread writer(std::shared_ptr<BodyQueue> queue, size_t total, size_t piece,
                   std::atomic<bool>& finished) {
  return std::thread([queue, total, piece, &finished] {
    std::string bytes;
    for (size_t at = 0; at < total; at += piece) {
      bytes.clear();
      for (size_t i = at; i < std::min(total, at + piece); ++i) bytes.push_back(bodyByte(i));
      queue->Write(bytes);
    }
    finished = true;
    queue->Finish({});
  });
}

TEST(BodyQueue, ASlowReaderOfALargeReplyHoldsTheWriterAtTheBound) {
  // Pieces that do not divide the bound, as large as the tunnel's frames.
  const struct {
    size_t total;
    size_t piece;
  } cases[] = {{4 << 20, 48 << 10}, {3 << 20, 1 << 20}, {1 << 20, 1000}};
  for (const auto& c : cases) {
    auto queue = std::make_shared<BodyQueue>(kBound);
    std::atomic<bool> finished = false;
    std::thread writing = writer(queue, c.total, c.piece, finished);
    // Before anything is read the writer fills the queue to the bound and
    // waits there.
    ASSERT_TRUE(base::testing::Eventually([&] { return queue->Buffered() == kBound; }))
        << "piece " << c.piece << ": holds " << queue->Buffered();
    EXPECT_FALSE(finished) << "piece " << c.piece;
    size_t read = 0;
    size_t most = 0;
    char buffer[700];
    for (;;) {
      base::Result<size_t> n = queue->Read(base::Background(), buffer);
      ASSERT_TRUE(n) << n.error().Message();
      if (*n == 0) break;
      for (size_t i = 0; i < *n; ++i) ASSERT_EQ(buffer[i], bodyByte(read + i)) << read + i;
      read += *n;
      most = std::max(most, queue->Buffered());
    }
    writing.join();
    EXPECT_EQ(read, c.total) << "piece " << c.piece;
    EXPECT_LE(most, kBound) << "piece " << c.piece;
  }
}

TEST(BodyQueue, EndingTheQueueReleasesAWriterWaitingForRoom) {
  auto queue = std::make_shared<BodyQueue>(kBound);
  std::atomic<bool> finished = false;
  std::thread writing = writer(queue, 16 << 20, 64 << 10, finished);
  ASSERT_TRUE(base::testing::Eventually([&] { return queue->Buffered() == kBound; }));
  // The reply body closed by its reader, or the tunnel failing under it.
  EXPECT_TRUE(queue->Finish(base::Errorf("closed")));
  ASSERT_TRUE(base::testing::Eventually([&] { return finished.load(); }));
  writing.join();
  EXPECT_LE(queue->Buffered(), kBound);
}

// The tunnel's pinger reads `held` as the reader task stuck behind a slow
// reader; a write that finds room must never show as held, not even for the
// moment between waking the reader and returning.
TEST(BodyQueue, OnlyAWriteThatWaitsForRoomShowsAsHeldAndOnlyUntilItReturns) {
  auto queue = std::make_shared<BodyQueue>(kBound);
  std::atomic<bool> held = false;
  std::atomic<bool> sawHeld = false;
  std::atomic<bool> stop = false;
  std::thread watching([&] {
    while (!stop) {
      if (held) sawHeld = true;
    }
  });
  // Writes that fit: the queue fills to its bound exactly, never waiting.
  const std::string piece(kBound / 4, 'x');
  for (int i = 0; i < 4; ++i) queue->Write(piece, &held);
  EXPECT_EQ(queue->Buffered(), kBound);
  stop = true;
  watching.join();
  EXPECT_FALSE(sawHeld);

  // The next write waits for room, and shows as held until it returns.
  std::atomic<bool> written = false;
  std::thread writing([&] {
    queue->Write(piece, &held);
    written = true;
  });
  ASSERT_TRUE(base::testing::Eventually([&] { return held.load(); }));
  EXPECT_FALSE(written);
  char buffer[kBound / 2];
  ASSERT_TRUE(queue->Read(base::Background(), buffer));
  ASSERT_TRUE(base::testing::Eventually([&] { return written.load(); }));
  writing.join();
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace kuvo::relay
