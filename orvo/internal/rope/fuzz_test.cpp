// Differential test: random edits applied to a rope and to a plain string must
// always agree on the text, every offset conversion and every cached summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "orvo/internal/rope/rope.h"

namespace orvo::rope {
namespace {

constexpr int kEdits = 100000;
constexpr int kEditsPerBatch = 100;
// This is a threshold, not a cap. Once the model is longer, Edit draws wider ranges and half the
// time inserts nothing, which pulls the size back down.
constexpr size_t kTargetBytes = 8 * 1024;

// Checks every node's cached summary and height against its children or its
// text, and returns the subtree's text.
std::string checkNode(const Rope& at) {
  if (!at) return "";
  if (at->IsLeaf()) {
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void and
    // this one returns the text.
    EXPECT_FALSE(at->text.empty());
    EXPECT_EQ(at->right, nullptr);
    EXPECT_EQ(at->height, 1);
    EXPECT_EQ(at->sum, Summarize(at->text));
    return at->text;
  }
  EXPECT_NE(at->right, nullptr);
  EXPECT_TRUE(at->text.empty());
  EXPECT_EQ(at->height, std::max(at->left->height, at->right->height) + 1);
  EXPECT_EQ(at->sum, at->left->sum + at->right->sum);
  return checkNode(at->left) + checkNode(at->right);
}

// The fuzzer only ever writes valid UTF-8, in which every rune starts at the
// one byte of it that is not a continuation byte; counting those keeps the
// model's own edits cheap. The checks use the general helpers of base.
size_t validByteOfRune(std::string_view text, size_t rune) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The && lets the count drop at rune starts alone. Take "a", a two-byte rune and "b", with
    // rune 2: the count falls to 1 at byte 0 and to 0 at byte 1, byte 2 is passed over, and byte 3
    // is returned. A rune at or past the count falls through to the text's size.
    if (base::RuneStart(static_cast<unsigned char>(text[i])) && rune-- == 0) return i;
  }
  return text.size();
}

size_t validRuneCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return base::RuneStart(static_cast<unsigned char>(c));
  }));
}

// Applies the same edits to a rope and to a string model. Edit and Check draw from one generator,
// so adding or removing a probe in Check changes the edits that come after it.
class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed) : random_(seed) {}

  void Edit() {
    size_t runes = runes_;
    bool shrink = model_.size() > kTargetBytes;
    // With 5 runes, pick(7) - 1 gives -1 to 5, so the offset can lie before the text or at its
    // end. b then lands from 3 below a to 4 above it, or up to 3999 above while shrinking.
    int a = pick(static_cast<int>(runes) + 2) - 1;
    int b = shrink ? a + pick(4000) : a + pick(8) - 3;
    if (pick(2) == 0) std::swap(a, b);
    std::string inserted = shrink && pick(2) == 0 ? "" : randomText();
    if (pick(3) == 0) {
      // a and b are clamped but not sorted here, so lo may exceed hi. ReplaceBytes then inserts at
      // start and removes nothing, which the model copies with a zero length and the rune count
      // with std::max.
      int lo = std::clamp(a, 0, static_cast<int>(runes));
      int hi = std::clamp(b, 0, static_cast<int>(runes));
      size_t start = validByteOfRune(model_, static_cast<size_t>(lo));
      size_t end = validByteOfRune(model_, static_cast<size_t>(hi));
      root_ = ReplaceBytes(root_, static_cast<int>(start), static_cast<int>(end), inserted);
      model_.replace(start, end > start ? end - start : 0, inserted);
      runes_ = runes_ - static_cast<size_t>(std::max(hi - lo, 0)) + validRuneCount(inserted);
      return;
    }
    // a and b go in raw, so that Replace has to sort and clamp them itself; the lines below repeat
    // both steps by hand for the model.
    root_ = Replace(root_, a, b, inserted);
    int lo = std::clamp(std::min(a, b), 0, static_cast<int>(runes));
    int hi = std::clamp(std::max(a, b), 0, static_cast<int>(runes));
    size_t start = validByteOfRune(model_, static_cast<size_t>(lo));
    size_t end = validByteOfRune(model_, static_cast<size_t>(hi));
    model_.replace(start, end - start, inserted);
    runes_ = runes_ - static_cast<size_t>(hi - lo) + validRuneCount(inserted);
  }

  void Check() {
    ASSERT_EQ(checkNode(root_), model_);
    Summary whole = Summarize(model_);
    ASSERT_EQ(static_cast<size_t>(whole.Runes), runes_);
    ASSERT_EQ(SummaryOf(root_), whole);
    // A loose bound: when sibling heights differ by at most one, a tree of height 25 needs at
    // least 121393 leaves.
    ASSERT_LE(HeightOf(root_), 24);
    Text text{root_};
    for (int probe = 0; probe < 8; ++probe) {
      // Runs from -1 to Runes + 1, one step outside the text on both sides, to exercise the
      // clamping. The unit and line probes below are drawn the same way.
      int r = pick(whole.Runes + 3) - 1;
      size_t byte = base::ByteOffsetOfRune(model_, static_cast<size_t>(std::max(r, 0)));
      ASSERT_EQ(ByteOfRune(root_, r), static_cast<int>(byte)) << "rune " << r;

      int u = pick(whole.Units + 3) - 1;
      size_t unitByte = base::ByteOffsetOfUTF16(model_, static_cast<size_t>(std::max(u, 0)));
      ASSERT_EQ(RuneOfUnit(root_, u), static_cast<int>(base::RuneOffsetOfByte(model_, unitByte)))
          << "unit " << u;

      ASSERT_EQ(Prefix(root_, static_cast<int>(byte)),
                Summarize(std::string_view(model_).substr(0, byte)));

      int k = pick(whole.Lines + 3) - 1;
      ASSERT_EQ(LineStart(root_, k), expectedLineStart(k)) << "line " << k;

      base::DecodedRune got = text.RuneAt(static_cast<int>(byte));
      base::DecodedRune want = byte < model_.size()
                                   ? base::DecodeRune(std::string_view(model_).substr(byte))
                                   : base::DecodedRune{0, 0};
      ASSERT_EQ(got.rune, want.rune);
      ASSERT_EQ(got.width, want.width);

      // Drawn independently of byte, so the range may be backwards; the slice expected for that is
      // empty.
      size_t end = base::ByteOffsetOfRune(model_, static_cast<size_t>(pick(whole.Runes + 1)));
      std::string pieces;
      Chunks(root_, static_cast<int>(byte), static_cast<int>(end), [&](std::string_view piece) {
        pieces.append(piece);
        return true;
      });
      std::string want_slice = byte < end ? model_.substr(byte, end - byte) : "";
      ASSERT_EQ(pieces, want_slice);
      ASSERT_EQ(text.Slice(static_cast<int>(byte), static_cast<int>(end)), want_slice);
    }
  }

  const Rope& root() const { return root_; }
  const std::string& model() const { return model_; }

 private:
  // Plain modulo keeps the sequence tied to the seed alone, since the results of the standard
  // distributions differ between library implementations. The max guards against a modulo by zero.
  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(std::max(n, 1))); }

  std::string randomText() {
    // Mostly ASCII, as typed text is, with two-, three- and four-byte runes.
    static constexpr std::string_view kPieces[] = {"a",
                                                   "b",
                                                   "z",
                                                   " ",
                                                   "\n",
                                                   "e",
                                                   "t",
                                                   "o",
                                                   "s",
                                                   "r",
                                                   "\xC3\xA9",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xE4\xB8\xAD"};
    // About one text in twenty may run to 2999 pieces, enough to span leaves; the others have at
    // most 11, and a length of 0 makes the edit a pure deletion.
    int length = pick(20) == 0 ? pick(3000) : pick(12);
    std::string out;
    bool asciiOnly = pick(3) == 0;
    // Relies on the order of kPieces: the first ten entries are ASCII, the last four are
    // multi-byte.
    for (int i = 0; i < length; ++i) out.append(kPieces[pick(asciiOnly ? 10 : 14)]);
    return out;
  }

  int expectedLineStart(int k) const {
    if (k <= 0) return 0;
    size_t at = 0;
    // Steps past one line feed per round. For "a\nb", k = 1 finds the feed at 1 and gives 2, while
    // k = 2 finds no second feed and gives the length, 3.
    for (; k > 0; --k) {
      size_t feed = model_.find('\n', at);
      if (feed == std::string::npos) return static_cast<int>(model_.size());
      at = feed + 1;
    }
    return static_cast<int>(at);
  }

  std::mt19937 random_;
  Rope root_;
  std::string model_;
  // Rune count of model_, carried along by Edit so that it need not rescan the text for it; Check
  // compares it with a fresh count.
  size_t runes_ = 0;
};

TEST(Fuzz, RandomEditsMatchAPlainString) {
  Fuzzer fuzzer(/*seed=*/20261214);
  struct Snapshot {
    Rope root;
    std::string text;
  };
  std::vector<Snapshot> snapshots;
  int tallest = 0;
  for (int edit = 1; edit <= kEdits; ++edit) {
    fuzzer.Edit();
    if (edit % kEditsPerBatch != 0) continue;
    fuzzer.Check();
    tallest = std::max(tallest, HeightOf(fuzzer.root()));
    // A failed ASSERT ends Check but not this function, so the loop has to look for it and stop.
    if (testing::Test::HasFatalFailure()) return;
    // Every 10000 edits, which makes ten snapshots. Keeping the root copies just a pointer, while
    // the model's text is copied in full.
    if (edit % (kEditsPerBatch * 100) == 0) snapshots.push_back({fuzzer.root(), fuzzer.model()});
  }
  // The edits must have grown real trees, not just single leaves.
  EXPECT_GE(tallest, 4);
  // Old roots are snapshots: later edits never changed them.
  for (const Snapshot& snapshot : snapshots)
    EXPECT_EQ(Text{snapshot.root}.Slice(0, 1 << 30), snapshot.text);
}

}  // namespace
}  // namespace orvo::rope
