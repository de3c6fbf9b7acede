/*
 * Drives the layout cache through a TestSystem, then reads the cache's own state through data():
 * the recency list, the entry map and the byte total. Each test builds its own system, so counts
 * and ages start afresh. LayoutsMade tells the outcomes of a request apart: it rises when a text
 * is laid out and stays put on a hit or a re-aligned copy. Frames advance through EndFrame, which
 * makes ages exact.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// A request whose byte estimate is about mib MiB: the ellipsis mark is never
// shown, but it counts among the strings the cache owns.
Params heavy(const std::string& text, int64_t mib) {
  // Shifting by 20 turns MiB into bytes: 9 gives 9437184 characters, enough alone to pass the 8
  // MiB above which a new entry must find idle room.
  return Params{.Text = text, .Style = size20(), .Ellipsis = std::string(mib << 20, 'x')};
}

TEST(LayoutCache, EqualParamsGiveTheSameLayout) {
  TestSystem ts;
  Params p{.Text = "hello", .Style = size20()};
  auto a = ts.system->LayoutFrom(nullptr, p);
  ts.system->EndFrame();
  ts.system->EndFrame();
  auto b = ts.system->LayoutFrom(nullptr, p);
  EXPECT_EQ(a, b);
  EXPECT_EQ(ts.system->LayoutsMade(), 1u);
  // Two ended frames put the counter at 2, so this holds only if a hit restamps the entry.
  EXPECT_EQ(ts.data().newest->used, 2u);

  auto s1 = ts.system->Shape(p);
  auto s2 = ts.system->Shape(p);
  EXPECT_NE(s1, s2);
  EXPECT_NE(s1, a);
  // Shape lays out anew on each call and bypasses the cache, so the count goes from 1 to 3 while
  // one entry remains.
  EXPECT_EQ(ts.system->LayoutsMade(), 3u);
  EXPECT_EQ(ts.data().layouts.size(), 1u);
}

TEST(LayoutCache, WiderBoxRealignsWithoutShaping) {
  TestSystem ts;
  Params p{.Text = "abcde", .Style = size20(), .Width = 300, .Align = AlignCenter};
  auto first = ts.system->LayoutFrom(nullptr, p);
  int shapes = ts.engine->shapeCalls;
  first->CaretAt({.Index = 1});  // fills the caret caches

  p.Width = 400;
  auto wider = ts.system->LayoutFrom(first.get(), p);
  EXPECT_EQ(ts.engine->shapeCalls, shapes);
  EXPECT_EQ(ts.system->LayoutsMade(), 1u);
  EXPECT_EQ(wider->Params.Width, 400);
  // Centring places the line at 0.5 * (box - text width), so growing the box from 300 to 400 moves
  // it by 50 whatever the text measures.
  EXPECT_EQ(wider->Lines[0].X - first->Lines[0].X, 50);
  EXPECT_EQ(wider->Lines[0].Glyphs[0].X - first->Lines[0].Glyphs[0].X, 50);
  // Has to come before the next CaretAt, which may fill caches again. The copy inherits the filled
  // caches of first; unless realign clears them, carets stay 50 units behind the glyphs.
  EXPECT_TRUE(wider->Lines[0].carets.empty());
  EXPECT_EQ(wider->CaretAt({.Index = 1}).X, first->CaretAt({.Index = 1}).X + 50);
  // 448 for a copy, 160 for its one line and 56 for each of the five moved glyphs: 888.
  EXPECT_EQ(ts.data().newest->bytes, 448 + 160 + 56 * 5);

  // The same request again is a plain hit.
  EXPECT_EQ(ts.system->LayoutFrom(nullptr, p), wider);
  // Start alignment moves nothing: no bytes added.
  Params start{.Text = "abcde", .Style = size20(), .Width = 300};
  auto s = ts.system->Layout(start);
  start.Width = 350;
  ts.system->LayoutFrom(s.get(), start);
  // Both boxes put the line at 0, so realign skips it and the fixed charge for a copy is all that
  // is left.
  EXPECT_EQ(ts.data().newest->bytes, 448);
}

TEST(LayoutCache, NarrowerThanTheTextLaysOutAfresh) {
  TestSystem ts;
  Params p{.Text = "abcdefghijklmnopqrstuvwxy", .Style = size20(), .Width = 300};
  auto first = ts.system->Layout(p);
  ASSERT_EQ(first->Width, 250);
  p.Width = 200;
  // The 25 letters measure 10 each, so alike refuses a box of 200: 20 letters fill the first line
  // and five go to the second.
  auto narrow = ts.system->LayoutFrom(first.get(), p);
  EXPECT_EQ(ts.system->LayoutsMade(), 2u);
  EXPECT_EQ(narrow->Lines.size(), 2u);
}

TEST(LayoutCache, TruncatedOrWrappedLayoutsAreNotRewrapped) {
  TestSystem ts;
  Params p{.Text = "ab\ncd\nef", .Style = size20(), .Width = 300, .MaxLines = 2};
  auto capped = ts.system->Layout(p);
  p.Width = 400;
  // A set MaxLines is enough for alike to refuse the source, whatever the two widths are.
  ts.system->LayoutFrom(capped.get(), p);
  EXPECT_EQ(ts.system->LayoutsMade(), 2u);

  Params q{.Text = "aa bb", .Style = size20(), .Width = 30};
  auto wrapped = ts.system->Layout(q);
  ASSERT_EQ(wrapped->Lines.size(), 2u);
  q.Width = 500;
  // The first line ends at a soft wrap, neither at a newline nor at the end of the text, so moving
  // lines sideways could not join the words in the wider box.
  ts.system->LayoutFrom(wrapped.get(), q);
  EXPECT_EQ(ts.system->LayoutsMade(), 4u);
}

TEST(LayoutCache, JustifiedRequestRewrapsTheUnwrappedLayout) {
  TestSystem ts;
  ts.system->UseJustify();
  Params p{.Text = "aa bb", .Style = size20()};
  auto unwrapped = ts.system->Layout(p);
  p.Width = 500;
  p.Justify = true;
  // The caller names no earlier layout: the cache looks up the request with Width and Justify
  // cleared, finds the first entry and copies it.
  auto justified = ts.system->Layout(p);
  EXPECT_EQ(ts.system->LayoutsMade(), 1u);
  EXPECT_NE(justified, unwrapped);
  EXPECT_EQ(justified->Lines[0].Width, 45);  // the last line of a paragraph is never justified
  EXPECT_TRUE(justified->Params.Justify);
}

TEST(LayoutCache, NaNRequestsAreNeverCached) {
  TestSystem ts;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Params p : {Params{.Text = "ab", .Style = Style{.Size = nan}},
                   Params{.Text = "ab", .Style = size20(), .Width = nan},
                   Params{.Text = "ab", .Style = size20(), .Indent = nan}}) {
    uint64_t made = ts.system->LayoutsMade();
    auto a = ts.system->Layout(p);
    auto b = ts.system->LayoutFrom(a.get(), p);
    EXPECT_TRUE(ts.data().layouts.empty());
    EXPECT_EQ(ts.data().layoutBytes, 0);
    ASSERT_EQ(a->Lines.size(), 1u);
    EXPECT_EQ(a->Lines[0].Glyphs.size(), 2u);
    EXPECT_NE(a, b);
    // A lower bound, since the cases differ: a NaN size or indent compares unequal to itself, so b
    // is laid out anew, while alike does not compare widths for equality and lets b be a
    // re-aligned copy of a.
    EXPECT_GE(ts.system->LayoutsMade(), made + 1);
  }
  // An unwrapped entry is re-aligned for a NaN width, and still not kept.
  auto plain = ts.system->Layout(Params{.Text = "ab", .Style = size20()});
  // NaN > 0 is false, so alike skips its width test and realign falls back to the old layout's own
  // width, which leaves the glyphs in place.
  auto realigned =
      ts.system->LayoutFrom(plain.get(), Params{.Text = "ab", .Style = size20(), .Width = nan});
  EXPECT_EQ(ts.data().layouts.size(), 1u);
  EXPECT_EQ(realigned->Lines[0].Glyphs.size(), 2u);
}

TEST(LayoutCache, HugeLayoutsAreNotCached) {
  TestSystem ts;
  Params big = heavy("a", 33);
  auto first = ts.system->Layout(big);
  EXPECT_TRUE(ts.data().layouts.empty());
  EXPECT_EQ(ts.data().layoutBytes, 0);
  EXPECT_NE(ts.system->Layout(big), first);  // laid out again
  EXPECT_EQ(ts.system->LayoutsMade(), 2u);
}

TEST(LayoutCache, LargeLayoutsNeedIdleRoom) {
  // Room: three large entries used 7 frames ago stand in the way.
  TestSystem ts;
  for (const char* text : {"a", "b", "c"}) ts.system->Layout(heavy(text, 17));
  ASSERT_EQ(ts.data().layouts.size(), 3u);
  for (int i = 0; i < 7; i++) ts.system->EndFrame();
  // The three entries hold 51 MiB and leave too little room for 17 more. The oldest would have to
  // go, but at 7 frames it still counts as recent, so the newcomer is returned without being kept.
  auto d = ts.system->Layout(heavy("d", 17));
  EXPECT_EQ(d->Params.Text, "d");
  EXPECT_EQ(ts.data().layouts.size(), 3u);
  EXPECT_EQ(ts.data().newest->layout->Params.Text, "c");

  // Count: a full cache of small entries makes room only when they are idle.
  for (int idle : {7, 8}) {
    TestSystem full;
    for (int i = 0; i < 4096; i++) {
      full.system->Layout(Params{.Text = std::to_string(i), .Style = size20()});
    }
    for (int i = 0; i < idle; i++) full.system->EndFrame();
    ASSERT_EQ(full.data().layouts.size(), 4096u);
    // One idle entry is enough to bring the count down to 4095 and admit the layout. The oldest
    // decides: last used 7 frames ago it blocks, 8 frames ago it gives way.
    full.system->Layout(heavy("big", 9));
    if (idle == 7) {
      EXPECT_EQ(full.data().layouts.size(), 4096u);
      EXPECT_EQ(full.data().newest->layout->Params.Text, "4095");
    } else {
      // Admitted; the idle entries then leave, as the cache is over 8 MiB.
      EXPECT_EQ(full.data().layouts.size(), 1u);
      EXPECT_EQ(full.data().newest->layout->Params.Text, "big");
    }
  }
}

TEST(LayoutCache, IdleEntriesLeaveAfter240Frames) {
  TestSystem ts;
  ts.system->Layout(Params{.Text = "x", .Style = size20()});
  // An entry leaves once its age exceeds 240, so an age of exactly 240 survives and the next frame
  // removes it.
  for (int i = 0; i < 240; i++) ts.system->EndFrame();
  EXPECT_EQ(ts.data().layouts.size(), 1u);
  ts.system->EndFrame();
  EXPECT_TRUE(ts.data().layouts.empty());
  EXPECT_EQ(ts.data().oldest, nullptr);
  EXPECT_EQ(ts.data().layoutBytes, 0);
}

TEST(LayoutCache, EntryLimit) {
  TestSystem ts;
  for (int i = 0; i < 4096; i++)
    ts.system->Layout(Params{.Text = std::to_string(i), .Style = size20()});
  ASSERT_EQ(ts.data().layouts.size(), 4096u);
  // A small entry skips the idle check, so the oldest one, "0", is dropped although it was used in
  // this same frame.
  ts.system->Layout(Params{.Text = "new", .Style = size20()});
  EXPECT_EQ(ts.data().layouts.size(), 4096u);
  EXPECT_EQ(ts.data().oldest->layout->Params.Text, "1");
  EXPECT_EQ(ts.data().newest->layout->Params.Text, "new");
}

TEST(LayoutCache, RecencyList) {
  TestSystem ts;
  Params a{.Text = "a", .Style = size20()};
  Params b{.Text = "b", .Style = size20()};
  ts.system->Layout(a);
  ts.system->Layout(b);
  EXPECT_EQ(ts.data().oldest->layout->Params.Text, "a");
  ts.system->Layout(a);
  EXPECT_EQ(ts.data().oldest->layout->Params.Text, "b");
  EXPECT_EQ(ts.data().newest->layout->Params.Text, "a");
  EXPECT_EQ(ts.data().oldest->next, ts.data().newest);
  EXPECT_EQ(ts.data().newest->prev, ts.data().oldest);
}

TEST(LayoutCache, ByteEstimate) {
  TestSystem ts;
  auto l = ts.system->Layout(Params{.Text = "ab cd", .Style = size20(), .Width = 30});
  ASSERT_EQ(l->Lines.size(), 2u);
  // The 5 is the text's bytes, and 8 * 6 covers its five runes plus one. Capacities stand here
  // because the estimate charges for reserved room, not for what is filled.
  int64_t want = 5 + 4 * static_cast<int64_t>(l->Runes.capacity()) + 616 +
                 160 * static_cast<int64_t>(l->Lines.capacity()) + 8 * 6;
  for (const Line& line : l->Lines) {
    want += 56 * static_cast<int64_t>(line.Glyphs.capacity()) + 72 * (line.End - line.Start) + 72;
  }
  EXPECT_EQ(ts.data().layoutBytes, want);
}

}  // namespace
}  // namespace orvo::text
