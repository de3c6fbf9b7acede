/*
 * Checks Read, Chunks and WriteTo against a text long enough to fill three leaves, so that range
 * ends and write failures land beyond the first piece. RecordingWriter takes the place of a real
 * sink: it keeps the bytes it took and counts its calls, which lets a test compare the returned
 * count and prove that nothing follows a failed write. The expected sizes rest on Build cutting
 * this text at bytes 4096 and 8192.
 */
#include "orvo/internal/rope/read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/rope/node.h"

namespace orvo::rope {
namespace {

BASE_DEFINE_ERROR(ErrDiskFull, "disk full");

// Faults strike on the second call only, so the first leaf goes through whole and the total must
// add up both calls.
class RecordingWriter final : public Writer {
 public:
  enum class Fault { kNone, kErrorOnSecond, kShortOnSecond };
  explicit RecordingWriter(Fault fault) : fault_(fault) {}

  WriteResult Write(std::string_view bytes) override {
    ++calls_;
    // These three bytes are reported but not appended to written_, so the error test looks at the
    // count and not at the text.
    if (calls_ == 2 && fault_ == Fault::kErrorOnSecond) return {3, ErrDiskFull()};
    // The short write carries a null error: WriteTo itself has to notice that 10 is less than 4096
    // and supply ErrShortWrite.
    int64_t taken =
        calls_ == 2 && fault_ == Fault::kShortOnSecond ? 10 : static_cast<int64_t>(bytes.size());
    written_.append(bytes.substr(0, static_cast<size_t>(taken)));
    return {taken, {}};
  }

  int calls() const { return calls_; }
  const std::string& written() const { return written_; }

 private:
  Fault fault_;
  int calls_ = 0;
  std::string written_;
};

// Each leaf has its own letter, so a result shows where it came from: a fills [0, 4096), b [4096,
// 8192) and c [8192, 8292).
std::string threeLeaves() {
  return std::string(4096, 'a') + std::string(4096, 'b') + std::string(100, 'c');
}

TEST(Read, AppendsClampedRange) {
  Rope root = Build(threeLeaves());
  std::string buffer = ">";
  Read(root, 4090, 4100, buffer);
  EXPECT_EQ(buffer, ">aaaaaabbbb");
  // The end is clamped to 8292, which leaves two bytes, added after what the buffer already held.
  Read(root, 8290, 99999, buffer);
  EXPECT_EQ(buffer, ">aaaaaabbbbcc");
  Read(root, 50, 10, buffer);
  Read(nullptr, 0, 10, buffer);
  EXPECT_EQ(buffer, ">aaaaaabbbbcc");
}

TEST(Chunks, OnePiecePerLeafAndStopsEarly) {
  Rope root = Build(threeLeaves());
  std::vector<std::string> pieces;
  // The range takes 4096 - 4000 = 96 bytes of the first leaf, all of the second and 8200 - 8192 =
  // 8 of the third.
  Chunks(root, 4000, 8200, [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  EXPECT_EQ(pieces, (std::vector<std::string>{std::string(96, 'a'), std::string(4096, 'b'),
                                              std::string(8, 'c')}));

  int visits = 0;
  // The callback returns true on visit 1 and false on visit 2, so the third leaf must not be
  // reached.
  Chunks(root, -5, 1 << 20, [&](std::string_view) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
}

TEST(WriteTo, WritesEveryLeaf) {
  RecordingWriter writer(RecordingWriter::Fault::kNone);
  WriteResult result = WriteTo(Build(threeLeaves()), writer);
  EXPECT_FALSE(result.err);
  EXPECT_EQ(result.count, 8292);
  EXPECT_EQ(writer.written(), threeLeaves());
  EXPECT_EQ(WriteTo(nullptr, writer).count, 0);
}

TEST(WriteTo, StopsAtTheFirstError) {
  RecordingWriter writer(RecordingWriter::Fault::kErrorOnSecond);
  WriteResult result = WriteTo(Build(threeLeaves()), writer);
  EXPECT_TRUE(base::Is(result.err, ErrDiskFull()));
  EXPECT_EQ(result.count, 4096 + 3);
  EXPECT_EQ(writer.calls(), 2);
}

TEST(WriteTo, ShortWriteIsAnError) {
  RecordingWriter writer(RecordingWriter::Fault::kShortOnSecond);
  WriteResult result = WriteTo(Build(threeLeaves()), writer);
  EXPECT_TRUE(base::Is(result.err, ErrShortWrite()));
  EXPECT_EQ(result.count, 4096 + 10);
  EXPECT_EQ(writer.calls(), 2);
}

}  // namespace
}  // namespace orvo::rope
