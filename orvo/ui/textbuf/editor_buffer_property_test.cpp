// The buffers against a plain model: every offset question of the editor's
// buffer in plain and snapshot mode, its replacement reports, the height tree
// against prefix sums, and TextBuffer with its snapshots, over random texts
// with astral characters, line feeds and invalid bytes.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/ui/text/editor_model_test_support.h"
#include "orvo/ui/textbuf/editor_buffer.h"
#include "orvo/ui/textbuf/editor_heights.h"
#include "orvo/ui/textbuf/editor_words.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::ui {
namespace {

using editortest::modelText;

// Asks buf every offset question and compares with the model.
void expectMatches(const buffer& buf, const modelText& m) {
  // The EXPECT lines below name only a rune, unit or paragraph, so the trace adds the whole text,
  // escaped, to each failure.
  SCOPED_TRACE(::testing::Message() << "text " << ::testing::PrintToString(m.utf8()));
  int n = m.n();
  ASSERT_EQ(buf.n, n);
  ASSERT_EQ(buf.units, m.units());
  ASSERT_EQ(buf.units, editortest::icuUnits(m, n));
  ASSERT_EQ(buf.string(), m.utf8());
  ASSERT_EQ(buf.byteLen(), m.byteOf(n));
  // Fatal like the checks above it: the loops below index paragraphs by the model's counts, which
  // mean nothing for a buffer of another size.
  ASSERT_EQ(static_cast<int>(buf.paras.size()), m.lines());
  // One position beyond each end tests the clamping of byteOf and utf16At. para and runeAt promise
  // no clamping, so they are asked only inside their ranges: para up to n, runeAt up to n - 1.
  for (int r = -1; r <= n + 1; ++r) {
    SCOPED_TRACE(::testing::Message() << "rune " << r);
    int clamped = std::clamp(r, 0, n);
    EXPECT_EQ(buf.byteOf(r), m.byteOf(clamped));
    EXPECT_EQ(buf.utf16At(r), editortest::icuUnits(m, clamped));
    if (r >= 0 && r <= n) {
      EXPECT_EQ(buf.para(r), m.feedsBefore(r));
    }
    if (r >= 0 && r < n) {
      EXPECT_EQ(buf.runeAt(r), m.runes[static_cast<size_t>(r)]);
    }
  }
  // Each unit offset is asked, so the second half of every surrogate pair is met too: in "a😀b"
  // offsets 1 and 2 both give rune 1, and offsets beyond 4 give rune 3.
  for (int u = -1; u <= m.units() + 2; ++u) {
    EXPECT_EQ(buf.runeAtUTF16(u), m.runeAtUnit(std::clamp(u, 0, m.units()))) << "unit " << u;
  }
  for (int p = 0; p < m.lines(); ++p) {
    SCOPED_TRACE(::testing::Message() << "paragraph " << p);
    int start = m.lineStart(p);
    // For the last paragraph this must come out as n, since next promises (n, byteLen) there.
    int following = m.lineStart(p + 1);
    EXPECT_EQ(buf.start(p), start);
    EXPECT_EQ(buf.next(p), std::make_pair(following, m.byteOf(following)));
    // Only the last paragraph has no line feed to leave out. In "ab\n" paragraph 0 ends at 2, one
    // before the next start, and the empty paragraph 1 ends at n = 3.
    int end = p + 1 < m.lines() ? following - 1 : n;
    EXPECT_EQ(buf.end(p), end);
    EXPECT_EQ(buf.text(p), m.slice(start, end));
  }
  // Seeding with the length gives the plain and the viewed buffer the same slices for one text,
  // and a failure repeats on the next run. Drawing b from a upward keeps slice's precondition a <=
  // b.
  std::mt19937 rng(static_cast<unsigned>(n));
  for (int k = 0; k < 20; ++k) {
    int a = std::uniform_int_distribution<int>(0, n)(rng);
    int b = std::uniform_int_distribution<int>(a, n)(rng);
    EXPECT_EQ(buf.slice(a, b), m.slice(a, b)) << a << ".." << b;
  }
}

// Marks every paragraph's cache with its index + 1 as height, so that a
// report's removed entries and the zeroed ones can be told apart.
void markCaches(buffer& buf) {
  // Counting from 1 matters: 0 is what a replacement writes into touched entries, so an unmarked
  // first paragraph would look touched.
  for (size_t i = 0; i < buf.paras.size(); ++i) buf.paras[i].h = static_cast<float>(i + 1);
}

// Checks one replacement report. It needs markCaches to have run just before the replacement, and
// a model that still holds the old text, because paragraph numbers of removed entries are counted
// there.
void expectReport(const replaced& got, const buffer& after, const modelText& before, int a, int b,
                  const modelText& with) {
  int first = before.feedsBefore(a);
  // The paragraphs holding a and b are both touched, even when a equals b, so at least one entry
  // is removed. For "a\nb\nc" with 2..3 replaced, first and last are both 1.
  int last = before.feedsBefore(b);
  EXPECT_EQ(got.first, first);
  ASSERT_EQ(static_cast<int>(got.removed.size()), last - first + 1);
  for (int k = 0; k <= last - first; ++k) {
    EXPECT_EQ(got.removed[static_cast<size_t>(k)].h, static_cast<float>(first + k + 1));
  }
  // Each line feed of the insert adds a paragraph to the one that joins the remains of the old
  // ones: "x\ny" has two lines, so added is 1 and count 2.
  int added = with.lines() - 1;
  EXPECT_EQ(got.count, added + 1);
  for (int k = first; k <= first + added; ++k) {
    EXPECT_EQ(after.paras[static_cast<size_t>(k)].h, 0) << "new or touched paragraph " << k;
  }
  // Paragraphs behind the change keep their caches but move by added - (last - first). With "x\ny"
  // put over 2..3 of "a\nb\nc", paragraph 3 was paragraph 2 and must still carry the mark 3 - 1 +
  // 0 + 1 = 3.
  for (size_t k = static_cast<size_t>(first + added + 1); k < after.paras.size(); ++k) {
    EXPECT_EQ(after.paras[k].h, static_cast<float>(k - static_cast<size_t>(added) +
                                                   static_cast<size_t>(last - first) + 1))
        << "kept paragraph " << k;
  }
}

// Drives a plain buffer, a snapshot buffer and the model through the same replacements, so a
// difference between the two modes shows as a mismatch with the model.
TEST(EditorBufferProperty, BothModesMatchTheModelThroughReplacements) {
  std::mt19937 rng(42);
  for (int round = 0; round < 60; ++round) {
    modelText m = editortest::randomText(rng, 40);
    buffer plain;
    plain.set(m.utf8());
    TextBuffer doc;
    doc.Set(m.utf8());
    buffer viewed;
    viewed.setSnapshot(doc.Snapshot());
    expectMatches(plain, m);
    expectMatches(viewed, m);
    // An ASSERT inside a helper leaves only that helper, so the loop itself has to stop before
    // later steps build on a broken state.
    for (int step = 0; step < 6 && !HasFatalFailure(); ++step) {
      int a = std::uniform_int_distribution<int>(0, m.n())(rng);
      int b = std::uniform_int_distribution<int>(a, m.n())(rng);
      modelText with = editortest::randomText(rng, 8);
      SCOPED_TRACE(::testing::Message() << "replace " << a << ".." << b << " with "
                                        << ::testing::PrintToString(with.utf8()));
      markCaches(plain);
      markCaches(viewed);
      uint64_t plainVersion = plain.version;
      uint64_t viewedVersion = viewed.version;
      replaced plainReport = plain.replace(a, b, with.utf8());
      replaced viewedReport = viewed.replace(a, b, with.utf8());
      expectReport(plainReport, plain, m, a, b, with);
      expectReport(viewedReport, viewed, m, a, b, with);
      EXPECT_GT(plain.version, plainVersion);
      EXPECT_GT(viewed.version, viewedVersion);
      // The model changes last: expectReport above still reads the old text from it, and
      // expectMatches below needs the new one.
      m.replace(a, b, with);
      expectMatches(plain, m);
      expectMatches(viewed, m);
    }
  }
}

// Compares the offsets replace keeps up to date with those of a buffer set to the resulting bytes.
// Counting the pieces alone is not enough: "\xE2\x82" is two invalid runes, but with "\xAC" put
// behind it all three bytes are one rune, so n falls from 2 to 1.
TEST(EditorBufferProperty, PlainReplacementsCountAsTheTextReadAfresh) {
  // Bytes that join into runes or stay invalid by what stands beside them.
  static constexpr std::string_view kBytes[] = {"a",    "\n",   "\xE2", "\x82", "\xAC", "\xF0",
                                                "\x9F", "\x98", "\xC3", "\xA9", "\xFF"};
  std::mt19937 rng(7);
  auto bytes = [&](int most) {
    std::string out;
    int length = std::uniform_int_distribution<int>(0, most)(rng);
    for (int i = 0; i < length; ++i)
      out += kBytes[std::uniform_int_distribution<size_t>(0, std::size(kBytes) - 1)(rng)];
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    buffer plain;
    plain.set(bytes(24));
    for (int step = 0; step < 8 && !HasFatalFailure(); ++step) {
      // The range is drawn from the buffer's present n, as joined or split bytes can change the
      // count by more than the pieces suggest.
      int a = std::uniform_int_distribution<int>(0, plain.n)(rng);
      int b = std::uniform_int_distribution<int>(a, plain.n)(rng);
      std::string with = bytes(6);
      plain.replace(a, b, with);
      buffer fresh;
      fresh.set(plain.string());
      SCOPED_TRACE(::testing::PrintToString(plain.string()));
      ASSERT_EQ(plain.n, fresh.n);
      ASSERT_EQ(plain.units, fresh.units);
      // The sizes must agree before the loop indexes both lists with one p.
      ASSERT_EQ(plain.paras.size(), fresh.paras.size());
      for (size_t p = 0; p < fresh.paras.size(); ++p) {
        ASSERT_EQ(plain.paras[p].rune, fresh.paras[p].rune) << p;
        ASSERT_EQ(plain.paras[p].byte, fresh.paras[p].byte) << p;
        ASSERT_EQ(plain.paras[p].units, fresh.paras[p].units) << p;
      }
    }
  }
}

// The word steps read over the model's runes, without the buffer.
int modelNextWord(const modelText& m, int r) {
  // Stays false until a word rune is passed, so boundaries among leading spaces don't end the
  // step. In "foo  bar" a step from 3 crosses both spaces and stops at 8. It also keeps the
  // initial 0 in before from reaching WordBoundary.
  bool passedWord = false;
  char32_t before = 0;
  for (; r < m.n(); ++r) {
    char32_t at = m.runes[static_cast<size_t>(r)];
    if (passedWord && text::WordBoundary(before, at)) return r;
    passedWord = passedWord || text::IsWordRune(at);
    before = at;
  }
  return m.n();
}

// Mirror of modelNextWord: it looks at the rune before r, and after holds the one stepped over
// last. In "foo  bar" from 8 it passes "bar", meets the space at 4 and returns 5.
int modelPrevWord(const modelText& m, int r) {
  bool passedWord = false;
  char32_t after = 0;
  for (; r > 0; --r) {
    char32_t at = m.runes[static_cast<size_t>(r - 1)];
    if (passedWord && text::WordBoundary(at, after)) return r;
    passedWord = passedWord || text::IsWordRune(at);
    after = at;
  }
  return 0;
}

std::pair<int, int> modelWordAt(const modelText& m, int r) {
  // An empty text must return here, since the clamp below would get an upper bound of -1.
  if (m.n() == 0) return {0, 0};
  auto at = [&](int i) { return m.runes[static_cast<size_t>(i)]; };
  // Position n and those beyond it read the last rune's word: in "foo, bar\nbaz" position 40 gives
  // 9..12.
  int from = std::clamp(r, 0, m.n() - 1);
  int start = from;
  while (start > 0 && at(start - 1) != U'\n' && !text::WordBoundary(at(start - 1), at(start)))
    --start;
  int end = from;
  for (; end < m.n() && at(end) != U'\n'; ++end) {
    // The rune at from belongs to the range whatever stands before it, and at from = 0 there is no
    // rune before it to compare with.
    if (end > from && text::WordBoundary(at(end - 1), at(end))) break;
  }
  return {start, end};
}

TEST(EditorBufferProperty, WordStepsMatchTheModel) {
  std::mt19937 rng(11);
  for (int round = 0; round < 80; ++round) {
    modelText m = editortest::randomText(rng, 40);
    buffer plain;
    plain.set(m.utf8());
    TextBuffer doc;
    doc.Set(m.utf8());
    buffer viewed;
    viewed.setSnapshot(doc.Snapshot());
    SCOPED_TRACE(::testing::Message() << "text " << ::testing::PrintToString(m.utf8()));
    for (const buffer* buf : {&plain, &viewed}) {
      for (int r = 0; r <= m.n(); ++r) {
        ASSERT_EQ(nextWord(*buf, r), modelNextWord(m, r)) << "next from " << r;
        ASSERT_EQ(prevWord(*buf, r), modelPrevWord(m, r)) << "previous from " << r;
        ASSERT_EQ(wordAt(*buf, r), modelWordAt(m, r)) << "word at " << r;
      }
    }
  }
}

// Checks the tree against plain running sums, both after reset and after heights are forgotten
// through add.
TEST(EditorBufferProperty, HeightTreeMatchesPrefixSums) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    int count = std::uniform_int_distribution<int>(1, 70)(rng);
    std::vector<paragraph> paras(static_cast<size_t>(count));
    // Whole heights keep the sums exact, so the tree and the model agree to the bit.
    std::vector<double> model(static_cast<size_t>(count));
    heights tree;
    tree.est = std::uniform_int_distribution<int>(0, 30)(rng);
    for (size_t i = 0; i < paras.size(); ++i) {
      // About a fifth of the draws are zero or below and become 0, which marks a paragraph as
      // unmeasured and makes it count with est.
      paras[i].h = static_cast<float>(std::uniform_int_distribution<int>(-10, 40)(rng));
      if (paras[i].h < 0) paras[i].h = 0;
    }
    tree.reset(paras);
    for (size_t i = 0; i < paras.size(); ++i) model[i] = paras[i].h > 0 ? paras[i].h : tree.est;
    for (int edit = 0; edit < 3; ++edit) {
      size_t p = static_cast<size_t>(std::uniform_int_distribution<int>(0, count - 1)(rng));
      // Forgetting a measurement: the text area's step after an edit.
      if (paras[p].h > 0) {
        // The tree needs the old height, so this comes before the entry is zeroed. With h 12 and
        // est 20 the total grows by 8. Zeroing then keeps a second draw of the same p from
        // subtracting it again.
        tree.add(static_cast<int>(p), -paras[p].h, 1);
        paras[p].h = 0;
        model[p] = tree.est;
      }
    }
    std::vector<double> tops(static_cast<size_t>(count) + 1);
    for (size_t i = 0; i < model.size(); ++i) tops[i + 1] = tops[i] + model[i];
    for (int p = 0; p <= count + 1; ++p) {
      EXPECT_EQ(tree.top(p), tops[static_cast<size_t>(std::min(p, count))]) << "top " << p;
    }
    // Heights and est are whole, so half steps land exactly on every top as well as between them,
    // and the range runs past both ends.
    for (double y = -5; y <= tops.back() + 5; y += 0.5) {
      int want = 0;
      for (int p = 0; p < count; ++p) {
        // The last paragraph whose top is at most y wins. When est is 0, several paragraphs can
        // share a top, and the tree must pick the last of them too.
        if (tops[static_cast<size_t>(p)] <= y) want = p;
      }
      EXPECT_EQ(tree.at(y), want) << "at " << y;
    }
  }
}

// The model's expectation of TextForRange.
std::pair<std::string, platform::TextRange> modelRange(const modelText& m, int u1, int u2) {
  // Orders and clamps the ends, then widens a start inside a surrogate pair to the pair's own
  // start. In "a😀b" units 2..3 give runes 1..2, reported as units 1..3.
  int a = m.runeAtUnit(std::clamp(std::min(u1, u2), 0, m.units()));
  int b = m.runeAtUnit(std::clamp(std::max(u1, u2), 0, m.units()));
  return {m.valid(a, b), platform::TextRange{m.unitsBefore(a), m.unitsBefore(b)}};
}

void expectSnapshotMatches(const TextSnapshot& snap, const modelText& m) {
  SCOPED_TRACE(::testing::Message() << "text " << ::testing::PrintToString(m.utf8()));
  int n = m.n();
  EXPECT_EQ(snap.Len(), n);
  EXPECT_EQ(snap.ByteLen(), m.byteOf(n));
  EXPECT_EQ(snap.UTF16Len(), editortest::icuUnits(m, n));
  EXPECT_EQ(snap.LineCount(), m.lines());
  EXPECT_EQ(snap.String(), m.utf8());
  for (int r = -2; r <= n + 2; ++r) {
    EXPECT_EQ(snap.UTF16Offset(r), editortest::icuUnits(m, std::clamp(r, 0, n))) << r;
    EXPECT_EQ(snap.LineAt(r), m.feedsBefore(r)) << r;
    // The ends cross as r grows and lie outside the text at first and last, so reversed and
    // overlong ranges are covered: for n = 4 the calls run from (-2, 6) to (6, -2).
    EXPECT_EQ(snap.Slice(r, n - r), m.slice(r, n - r)) << r;
  }
  for (int u = -2; u <= m.units() + 2; ++u) {
    EXPECT_EQ(snap.RuneOffset(u), m.runeAtUnit(std::clamp(u, 0, m.units()))) << u;
    EXPECT_EQ(snap.TextForRange({m.units() - u, u}), modelRange(m, m.units() - u, u)) << u;
  }
  // Line numbers outside the text are expected to read as the nearest line, hence the clamp for
  // the model only.
  for (int k = -1; k <= m.lines() + 1; ++k) {
    int line = std::clamp(k, 0, m.lines() - 1);
    int start = m.lineStart(line);
    int end = line + 1 < m.lines() ? m.lineStart(line + 1) - 1 : n;
    EXPECT_EQ(snap.LineRange(k), std::make_pair(start, end)) << "line " << k;
    EXPECT_EQ(snap.Line(k), m.slice(start, end)) << "line " << k;
  }
}

TEST(EditorBufferProperty, TextBufferAndSnapshotsMatchTheModel) {
  std::mt19937 rng(1234);
  TextBuffer doc;
  modelText m;
  // Old states with their texts, for Restore.
  std::vector<std::pair<TextSnapshot, modelText>> past;
  for (int step = 0; step < 120; ++step) {
    uint64_t before = doc.Version();
    int op = std::uniform_int_distribution<int>(0, 3)(rng);
    modelText with = editortest::randomText(rng, 6);
    if (op == 0) {
      // Ends may lie outside the text and in either order. The buffer gets them raw, while the
      // model gets them sorted and clamped.
      int a = std::uniform_int_distribution<int>(-3, m.n() + 3)(rng);
      int b = std::uniform_int_distribution<int>(-3, m.n() + 3)(rng);
      doc.Replace(a, b, with.utf8());
      m.replace(std::clamp(std::min(a, b), 0, m.n()), std::clamp(std::max(a, b), 0, m.n()), with);
    } else if (op == 1) {
      int u1 = std::uniform_int_distribution<int>(-2, m.units() + 2)(rng);
      int u2 = std::uniform_int_distribution<int>(-2, m.units() + 2)(rng);
      // Worked out on the old text, because ReplaceUTF16 reports the range it replaced in the
      // units from before the change.
      platform::TextRange want = modelRange(m, u1, u2).second;
      EXPECT_EQ(doc.ReplaceUTF16({u1, u2}, with.utf8()), want) << u1 << ".." << u2;
      m.replace(m.runeAtUnit(want.Start), m.runeAtUnit(want.End), with);
    } else if (op == 2 || past.empty()) {
      m = editortest::randomText(rng, 30);
      doc.Set(m.utf8());
    } else {
      // Reached only once a past state exists, so the draw's upper bound is at least 0.
      size_t k = static_cast<size_t>(
          std::uniform_int_distribution<int>(0, static_cast<int>(past.size()) - 1)(rng));
      doc.Restore(past[k].first);
      m = past[k].second;
    }
    TextSnapshot snap = doc.Snapshot();
    // Restore counts as a change too: the version goes on from the buffer's own number and does
    // not fall back to that of the restored snapshot.
    EXPECT_EQ(snap.version, before + 1) << "every change is a new version";
    expectSnapshotMatches(snap, m);
    // The snapshot is kept with its own copy of the model, so later changes to m can't alter what
    // the old state is compared with.
    past.emplace_back(snap, m);
  }
  // Old snapshots still read their own texts after all the changes.
  for (const auto& [snap, text] : past) EXPECT_EQ(snap.String(), text.utf8());
}

}  // namespace
}  // namespace orvo::ui
