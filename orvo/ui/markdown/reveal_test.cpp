/*
 * Checks the paced reveal, its fade and its text-cutting helpers against fixed clock times, so the
 * tests need no real waiting. The stepping tests feed one revealState rising times, because the
 * shown count, carry and marks of a step feed the next. The fade test alternates stepAt, which
 * lengthens the shown text, with fadeAt, which reads the marks. The table tests call unitEnd and
 * snap directly with byte offsets.
 */
#include "orvo/ui/markdown/reveal.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::markdown {
namespace {

using std::chrono::milliseconds;

// An hour past the zero TimePoint, because a zero last stands for a state that has not stepped
// yet.
const base::TimePoint kT0 = base::TimePoint{} + std::chrono::hours(1);

std::string repeatWord(std::string_view w, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += w;
  return s;
}

// The first frame counts as 16 ms of the 250 ms catch-up: 2,400 * 16 / 250 = 153.6 bytes, which
// the word snap takes to 155. The next frame works on the 2,245 bytes left, about 144, so the
// steps shrink as the backlog does.
TEST(Reveal, PacesALargeArrivalToCatchUpIn250ms) {
  const std::string text = repeatWord("word ", 480);  // 2,400 bytes
  revealState r;
  auto [shown, more] = r.stepAt(kT0, text, /*streaming=*/true, nullptr);
  EXPECT_TRUE(more);
  EXPECT_GE(shown, 153);
  EXPECT_LE(shown, 160);
  EXPECT_EQ(shown % 5, 0) << "snapped to the end of a word and its space";
  const int first = shown;
  std::tie(shown, more) = r.stepAt(kT0 + milliseconds(16), text, true, nullptr);
  EXPECT_GE(shown - first, 140) << "the rate follows what is left";
  EXPECT_LE(shown - first, 150);
  // A long pause counts as one nominal frame.
  const int before = shown;
  std::tie(shown, more) = r.stepAt(kT0 + milliseconds(2000), text, true, nullptr);
  EXPECT_LE(shown - before, 150);
}

// The minimum rate gives 3.84 bytes per 16 ms. The second frame adds the carried 0.84 to reach
// 4.68: 4 bytes are spent, 0.68 is kept, and the end moves from 4 to 8 and on to 10, past the last
// word.
TEST(Reveal, SmallBurstsAdvanceAtTheMinimumRateWithCarry) {
  const std::string text = "a b c d e ";  // 10 bytes
  revealState r;
  auto [shown, more] = r.stepAt(kT0, text, true, nullptr);
  EXPECT_EQ(shown, 4) << "3 of 3.84 bytes, extended to the end of the word";
  EXPECT_NEAR(r.carry, 0.84, 1e-9);
  std::tie(shown, more) = r.stepAt(kT0 + milliseconds(16), text, true, nullptr);
  EXPECT_NEAR(r.carry, 0.68, 1e-9);
  EXPECT_EQ(shown, 10);
  EXPECT_FALSE(more);
}

TEST(Reveal, SentenceUnitHoldsBackAnUnfinishedSentence) {
  const Reveal sentences{RevealUnit::Sentence};
  revealState r;
  std::string text = "Pi is 3.14 here. Done.";
  int shown = r.stepAt(kT0, text, true, &sentences).first;
  for (int i = 1; i < 20; i++)
    shown = r.stepAt(kT0 + milliseconds(16 * i), text, true, &sentences).first;
  EXPECT_EQ(shown, 17) << "\"3.14\" ends no sentence and \"Done.\" waits for what follows";
  // The space after "Done." completes that sentence, so the end can move from 17 to 23 while
  // "More" is held back.
  text += " More";
  shown = r.stepAt(kT0 + milliseconds(16 * 20), text, true, &sentences).first;
  for (int i = 21; i < 40; i++)
    shown = r.stepAt(kT0 + milliseconds(16 * i), text, true, &sentences).first;
  EXPECT_EQ(shown, 23);
  // The stream ends: the rest is revealed at the same pace.
  for (int i = 40; i < 60; i++)
    shown = r.stepAt(kT0 + milliseconds(16 * i), text, false, &sentences).first;
  EXPECT_EQ(shown, static_cast<int>(text.size()));
}

TEST(Reveal, UnitEnds) {
  struct Case {
    std::string_view s;
    RevealUnit unit;
    int want;
  };
  // The wanted ends are byte offsets that include a closing quote and the space after it. The
  // ellipsis and the Chinese characters take 3 bytes apiece, and the Chinese full stop needs no
  // space after it.
  const Case cases[] = {
      {"He said \"stop.\" Then", RevealUnit::Sentence, 16},
      {"3.14 is pi", RevealUnit::Sentence, -1},
      {"Wait… ok", RevealUnit::Sentence, 8},
      {"好。然后", RevealUnit::Sentence, 6},
      {"Done.", RevealUnit::Sentence, -1},
      {"ab\ncd", RevealUnit::Line, 3},
      {"ab\ncd\n\nef", RevealUnit::Paragraph, 7},
      {"ab\ncd", RevealUnit::Paragraph, -1},
      {"ab cd", RevealUnit::Word, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitEnd(c.s, 0, static_cast<int>(c.s.size()), c.unit), c.want) << c.s;
  }
}

TEST(Reveal, SnapKeepsRunesWhole) {
  struct Case {
    std::string_view s;
    int p;
    RevealUnit unit;
    int want;
  };
  // An end already on a word boundary takes the next word, as in the step from 3 to 6. In "héllo"
  // offset 2 is inside the two-byte é, so the end moves to 3.
  const Case cases[] = {
      {"hello world", 2, RevealUnit::Word, 6},
      {"hello world", 2, RevealUnit::Character, 2},
      {"中文字", 1, RevealUnit::Word, 3},  // inside the first Han rune: it alone is taken
      {"中文字", 3, RevealUnit::Word, 6},
      {"ab中", 1, RevealUnit::Word, 2},  // the Han rune after the word ends it
      {"héllo", 2, RevealUnit::Character, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap(c.s, c.p, static_cast<int>(c.s.size()), c.unit), c.want) << c.s << " at " << c.p;
  }
}

TEST(Reveal, FadesNewTextInSteps) {
  revealState r;
  const std::string text = repeatWord("word ", 480);
  const int first = r.stepAt(kT0, text, true, nullptr).first;
  // Half of the default 300 ms has passed, yet 14/16 is expected rather than 8/16: the fade is
  // quicker at its start.
  fadeFn f = r.fadeAt(kT0 + milliseconds(150), /*reduceMotion=*/false, nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(f(0), 14.0f / 16);
  EXPECT_EQ(f(first - 1), 14.0f / 16);

  r.stepAt(kT0 + milliseconds(160), text, true, nullptr);
  f = r.fadeAt(kT0 + milliseconds(160), false, nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(f(first), 0.0f) << "a stretch is transparent when it appears";
  // The first mark is now 300 ms old and dropped; the second, 140 ms old, is the one left.
  f = r.fadeAt(kT0 + milliseconds(300), false, nullptr);
  EXPECT_EQ(f(0), 1.0f) << "older stretches are opaque once their mark is gone";
  EXPECT_EQ(r.marks.size(), 1u);

  EXPECT_FALSE(r.fadeAt(kT0 + milliseconds(300), /*reduceMotion=*/true, nullptr));
  EXPECT_TRUE(r.marks.empty());

  revealState neg;
  const Reveal noFade{RevealUnit::Word, {}, milliseconds(-1)};
  neg.stepAt(kT0, text, true, &noFade);
  EXPECT_FALSE(neg.fadeAt(kT0, false, &noFade));
}

TEST(Reveal, EditsAndUnitOffShowEverythingAtOnce) {
  const std::string text = repeatWord("word ", 100);
  revealState r;
  r.stepAt(kT0, text, true, nullptr);
  ASSERT_LT(r.shown, 500);
  std::string edited = text;
  // The length stays 500, so the edit shows in the content alone.
  edited[0] = 'W';
  EXPECT_EQ(r.stepAt(kT0 + milliseconds(16), edited, true, nullptr), std::make_pair(500, false));

  const Reveal off{RevealUnit::Off};
  revealState o;
  EXPECT_EQ(o.stepAt(kT0, text, true, &off), std::make_pair(500, false));

  revealState idle;
  EXPECT_EQ(idle.stepAt(kT0, text, false, nullptr), std::make_pair(500, false));
  EXPECT_FALSE(idle.revealing);
  EXPECT_TRUE(idle.marks.empty());
}

}  // namespace
}  // namespace orvo::markdown
