// The search's text functions: terms and matching, snippet windows,
// marked runs, the time text, merging, row titles and entries.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/search/find.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/testing/time_zone.h"
#include "base/utf8.h"

namespace kuvo::mac {
namespace {

using Terms = std::vector<std::string>;

// n runes "0".."9" in turn, with "X" at position at (when at >= 0).
std::string runesWithMark(int n, int at) {
  // Each rune here is one ASCII byte, so rune and byte positions agree: runesWithMark(12, 3) gives
  // "012X45678901".
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(i == at ? 'X' : static_cast<char>('0' + i % 10));
  return s;
}

// Cuts the runes from "from" up to but not including "to", turning both into byte offsets first
// because substr counts bytes. In "İ012" the first rune takes two bytes, so runeSlice(s, 1, 3)
// becomes substr(2, 2), which is "01".
std::string runeSlice(const std::string& s, size_t from, size_t to) {
  const size_t a = base::ByteOffsetOfRune(s, from);
  return s.substr(a, base::ByteOffsetOfRune(s, to) - a);
}

TEST(FindText, TermsAndMatching) {
  // The ideographic space U+3000 separates words just as ASCII whitespace does, and terms come
  // back in lower case.
  EXPECT_EQ(findTerms("  Fix\u3000LOGIN \n"), (Terms{"fix", "login"}));
  // The no-break space U+00A0 is whitespace too, so this query holds no term at all.
  EXPECT_TRUE(findTerms(" \t\u00a0 ").empty());
  struct {
    const char* text;
    Terms terms;
    bool want;
  } cases[] = {
      {"Login page: fix the button", {"fix", "login"}, true},
      {"only fix here", {"fix", "login"}, false},
      {"ÉCOLE fixée", {"école", "fixé"}, true},
      {"anything", {}, false},
      {"overlap", {"over", "verl", "lap"}, true},
      {"\xff\xfe broken bytes, Fix", {"fix"}, true},
  };
  // Every term has to occur, in any order, so one missing word fails the row. Terms may share
  // letters, as "over", "verl" and "lap" do in "overlap". An empty term list matches nothing
  // rather than everything, and invalid UTF-8 bytes don't stop a later word from matching.
  for (const auto& c : cases) EXPECT_EQ(findMatches(c.text, c.terms), c.want) << c.text;
}

TEST(FindText, Windows) {
  const std::string long500 = runesWithMark(500, 200);
  const std::string early = runesWithMark(500, 10);
  // The window starts "before" runes ahead of the match and runs for "length" runes, both clamped
  // to the text, with an ellipsis on each side that was cut. With X at 200, 30 and 140 give 170 to
  // 310. With 120 and 600 the start is 80 and the end, 680, is clamped to 500, so no closing
  // ellipsis follows. With X at 10 the start would be -20 and becomes 0.
  struct {
    std::string name;
    std::string text;
    int before;
    int length;
    std::string want;
  } cases[] = {
      {"mid", long500, 30, 140, "…" + runeSlice(long500, 170, 310) + "…"},
      {"early", early, 30, 140, runeSlice(early, 0, 140) + "…"},
      {"long", long500, 120, 600, "…" + runeSlice(long500, 80, 500)},
      {"no match", runesWithMark(50, -1), 30, 5, "01234…"},
      {"spaces", "  fix\n\n the   login\t", 30, 140, "fix the login"},
      {"short", "Fix it", 30, 140, "Fix it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findWindow(c.text, {"x"}, c.before, c.length), c.want) << c.name;
  }
  // The two wrappers differ in their sizes: the snippet gives the 30 and 140 window, the long form
  // the 120 and 600 one.
  EXPECT_EQ(findSnippet(long500, {"x"}), "…" + runeSlice(long500, 170, 310) + "…");
  EXPECT_EQ(findLong(long500, {"x"}), "…" + runeSlice(long500, 80, 500));
  // "İ" lowers to two runes, so the window is found case-sensitively: the
  // lowered term "x" no longer finds the capital X.
  const std::string turkish = "İ" + runesWithMark(300, 200);
  // With no match the window falls back to the start of the text: "İ" and the nine digits after
  // it.
  EXPECT_EQ(findWindow(turkish, {"x"}, 30, 10), runeSlice(turkish, 0, 10) + "…");
  // The leading "İ" moves X from rune 200 to 201, so the window starts at 171. It is 10 runes long
  // and ends at 181, before X itself: the length is not stretched to reach the match.
  EXPECT_EQ(findWindow(turkish, {"X"}, 30, 10), "…" + runeSlice(turkish, 171, 181) + "…");
}

// Snippets show the text as the page shows it, not its markdown source.
TEST(FindText, SnippetsReadAsTheTextIsShown) {
  struct {
    const char* name;
    const char* text;
    std::string want;
  } cases[] = {
      {"table", "| Run | Before | After |\n|---|---|---|\n| upload | 12 s | 3 s |",
       "Run Before After upload 12 s 3 s"},
      {"heading", "### Upload timings\nThe upload is faster.",
       "Upload timings The upload is faster."},
      {"emphasis and code", "The **upload** is _much_ faster with `retry` ~~off~~.",
       "The upload is much faster with retry off."},
      {"list and quote", "- first upload\n- second\n\n> quoted upload",
       "first upload second quoted upload"},
      {"link", "See [the upload log](https://example.com/log).", "See the upload log."},
      {"code block", "```\nupload --fast\n```", "upload --fast"},
      {"plain", "upload * 2 = twice", "upload * 2 = twice"},
  };
  // These texts all fit in one window, so no ellipsis appears and the results show just the markup
  // being dropped and line breaks turning into single spaces. The "plain" row checks that a lone
  // asterisk is kept as text.
  for (const auto& c : cases) {
    EXPECT_EQ(findSnippet(c.text, {"upload"}), c.want) << c.name;
  }
  EXPECT_EQ(findLong("## Upload\n\n| a | b |\n|---|---|\n| upload | x |", {"upload"}),
            "Upload a b upload x");
}

TEST(FindText, MarkedSpans) {
  // Each colour gets its own value, so a span painted with the wrong one fails the comparison.
  palette light;
  light.ink = {1, 1, 1, 255};
  light.inkStrong = {2, 2, 2, 255};
  light.accent = {0, 0, 200, 255};
  light.accentSoft = {3, 3, 3, 255};
  // The copy differs in the dark flag alone, so the other background expected of it below comes
  // from that flag and not from the colours.
  palette dark = light;
  dark.dark = true;
  // After "aa" at 0 the search goes on at 2, where "a " is no match and stays plain. The last four
  // letters are two matches that touch, and they come back as one run, "aaaa".
  std::vector<orvo::ui::Span> spans = findSpans("aaa Fix aaaa", {"aa", "fix"}, light);
  std::vector<std::string> runs;
  // A star stands for a marked run, so a single list checks both where the text is split and which
  // parts are marked.
  for (const orvo::ui::Span& s : spans) runs.push_back((s.Weight == 600 ? "*" : "") + s.Text);
  EXPECT_EQ(runs, (std::vector<std::string>{"*aa", "a ", "*Fix", " ", "*aaaa"}))
      << "non-overlapping, left to right";
  EXPECT_EQ(spans[0].Size, 13);
  EXPECT_EQ(spans[0].Color, light.inkStrong);
  EXPECT_EQ(spans[0].Background, light.accentSoft);
  EXPECT_EQ(spans[0].Radius, 3);
  EXPECT_EQ(spans[1].Color, light.ink);
  EXPECT_EQ(spans[1].Background.A, 0);
  EXPECT_EQ(findSpans("fix", {"fix"}, dark)[0].Background, dark.accent.Alpha(0.26f));
  // Lowering "İ" changes the rune count: no marks at all.
  spans = findSpans("İstanbul fix", {"fix"}, light);
  // Must stop the test on failure, since the next line reads spans[0].
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].Weight, 0);
  EXPECT_TRUE(findSpans("", {"fix"}, light).empty());
  // The two runs are the plain "\xff " and the marked "fix".
  EXPECT_EQ(findSpans("\xff fix", {"fix"}, light).size(), 2u) << "broken bytes are one rune each";
}

TEST(FindText, SpeakersAndMerging) {
  // The labels below are translated texts, so the language has to be fixed before they are
  // compared.
  locales::ScopedLocale english{"en"};
  struct {
    const char* kind;
    const char* want;
  } kinds[] = {{"zib", "Kuvo"},
               {"owner", "You"},
               {"report", "Report"},
               {"review", "Review"},
               {"plan", "plan"}};
  for (const auto& k : kinds) EXPECT_EQ(timelineWho(k.kind), k.want);
  // An agent's given name wins over the general word, while a command ignores the name. A kind
  // without a label, such as "tool", comes back unchanged.
  EXPECT_EQ(sessionWho("agent", "Codex"), "Codex");
  EXPECT_EQ(sessionWho("agent", ""), "Agent");
  EXPECT_EQ(sessionWho("command", "Codex"), "Command");
  EXPECT_EQ(sessionWho("note", ""), "Note");
  EXPECT_EQ(sessionWho("tool", ""), "tool");

  // Both lists hold the key "task:1:5:zib", and the local hit is the one that survives. Hits with
  // an empty key are not duplicates of each other, so both titles stay. The result is sorted
  // newest first (9, 9, 7, 5), with the local hit ahead on a tie.
  std::vector<findHit> local = {{.key = "task:1:5:zib", .who = "local", .at = 5},
                                {.key = "", .who = "title", .at = 9}};
  std::vector<findHit> remote = {{.key = "task:1:5:zib", .who = "remote", .at = 5},
                                 {.key = "", .who = "title2", .at = 9},
                                 {.key = "chat:3", .who = "chat", .at = 7}};
  std::vector<std::string> order;
  for (const findHit& h : mergeHits(local, remote)) order.push_back(h.who);
  EXPECT_EQ(order, (std::vector<std::string>{"title", "title2", "chat", "local"}));
}

TEST(FindText, RowTitlesAndEntries) {
  locales::ScopedLocale english{"en"};
  struct {
    std::string name;
    findHit hit;
    findTitle want;
  } cases[] = {
      {"other task's message",
       {.key = "task:7:1:zib", .place = "Fix login", .task = 7},
       {"#7", "Fix login", ""}},
      {"open task's message", {.key = "task:7:1:zib", .task = 7}, {"", "Task #7", ""}},
      {"folder-only title",
       {.place = "app", .snippet = "Fix login", .task = 7},
       {"#7", "Fix login", "Folder app"}},
      {"title", {.snippet = "Fix login", .task = 7}, {"#7", "Fix login", ""}},
      {"chat", {.key = "chat:1", .place = "Main chat", .who = "You"}, {"", "Main chat", ""}},
      {"session message", {.who = "Codex"}, {"", "Codex", ""}},
  };
  // Without a key, the hit is a title: its snippet is the heading and its place becomes the
  // folder. With a key, the place is the heading, and a task message that has none falls back to
  // "Task #7" with no prefix.
  for (const auto& c : cases) {
    const findTitle got = findRowTitle(c.hit);
    EXPECT_EQ(got.prefix, c.want.prefix) << c.name;
    EXPECT_EQ(got.title, c.want.title) << c.name;
    EXPECT_EQ(got.extra, c.want.extra) << c.name;
  }
  findHit title{.snippet = "Fix", .task = 7};
  const std::vector<findHit> others = {{.key = "task:7:1:zib", .who = "a", .at = 1},
                                       {.key = "task:7:3:zib", .who = "b", .at = 3},
                                       {.key = "task:7:3:owner", .who = "c", .at = 3},
                                       {.snippet = "Fix", .task = 7}};
  title.more = findMore(others);
  std::vector<std::string> who;
  for (const findHit* h : findEntries(title)) who.push_back(h->who);
  EXPECT_EQ(who, (std::vector<std::string>{"b", "c", "a"})) << "newest first, ties kept in order";
  EXPECT_EQ(findEntryCount(title), 3u) << "the title listed again is not a message";
  findHit chat{.key = "chat:1", .who = "You"};
  ASSERT_EQ(findEntries(chat).size(), 1u);
  // A message hit without further hits is its own entry, returned by address, so the hit has to
  // outlive the list.
  EXPECT_EQ(findEntries(chat)[0], &chat);
  EXPECT_EQ(findEntryCount(chat), 1u);

  // Made when first read, once, however often read; counted before.
  int made = 0;
  // The maker captures "others" and "made" by reference, so both have to live for as long as
  // title.more may still be read.
  title.more = findMore(
      findMembers(others),
      [&](size_t i) {
        ++made;
        return others[i];
      },
      nullptr);
  // The counts have to be checked before findEntries runs, because reading the entries is what
  // makes the hits.
  EXPECT_EQ(findEntryCount(title), 3u);
  EXPECT_EQ(title.more.size(), 4u);
  EXPECT_EQ(made, 0) << "counting makes none";
  who.clear();
  for (const findHit* h : findEntries(title)) who.push_back(h->who);
  EXPECT_EQ(who, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(findEntries(title).size(), 3u);
  // Four and not three: the repeated title is made as well before it is left out, and the second
  // findEntries call adds nothing.
  EXPECT_EQ(made, 4) << "each made once";
}

// 2026-03-07 15:04 in UTC+8.
constexpr int64_t kFindNow = 1772867040000;

// English in Shanghai's time zone, on a pinned clock; both restored.
class FindWhen : public testing::appFixture {
 protected:
  void SetUp() override {
    // The zone is set before the base fixture and make() run, so local times they read are already
    // in UTC+8. In the POSIX form the sign is reversed: "CST-8" is eight hours ahead of UTC.
    zone.emplace("CST-8");
    appFixture::SetUp();
    make();
  }
  void TearDown() override {
    appFixture::TearDown();
    // Undone in reverse order, so the base fixture is still torn down in the test's zone.
    zone.reset();
  }
  // Through the zone setting, so that local times kept between frames are
  // read again.
  std::optional<base::testing::ScopedTimeZone> zone;
  locales::ScopedLocale english{"en"};
};

TEST_F(FindWhen, TodayThisYearEarlierAndNone) {
  app->now = [] { return base::TimePoint(std::chrono::milliseconds(kFindNow)); };
  constexpr int64_t kHour = 3600 * 1000;
  struct {
    int64_t at;
    const char* want;
  } cases[] = {
      {kFindNow - 2 * kHour, "1:04 PM"},
      {kFindNow - 16 * kHour, "03-06 11:04 PM"},
      {kFindNow - 60 * 24 * kHour, "01-06 3:04 PM"},
      {kFindNow - 400 * 24 * kHour, "2025-01-31"},
      {32'503'820'640'000, "3000-01-02"},  // past the years a nanosecond clock holds
      {0, ""},
      {-5, ""},
  };
  // The calendar day decides, not the hours passed: 16 hours before 15:04 is 23:04 on the day
  // before, so the date is added. The row 400 days back falls in 2025 and shows a bare date with
  // its year. Zero and negative times mean no time and give empty text.
  for (const auto& c : cases) EXPECT_EQ(app->findWhen(c.at), c.want) << c.at;
}

}  // namespace
}  // namespace kuvo::mac
