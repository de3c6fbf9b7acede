// The GitHub picks text read into sections and picks, the figure tiles, the
// day labels, the title line and the markdown fallback, on fixture texts in
// the engine's format.

#include "apps/mac/review/github.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"

namespace kuvo::mac {
namespace {

class GitHubPicks : public ::testing::Test {
 protected:
  locales::ScopedLocale english{"en"};
};

// A day as the engine writes it: its own title line, a lead-in, a bold
// section and a markdown heading, picks with and without links.
constexpr const char* kDay = R"(
**GitHub 精选 2026-03-07**

Today's picks, grouped.

**为你挑选**
- **acme/rocket** (Kappa, ★ 120)
Fast **launch** `tool`
continued here
https://github.com/acme/rocket
A line after the link ends the pick
and so does this one

## Trending
beta/tool（Kappa，⭐ 980，stars today）
- <https://example.com/beta>
gamma/lib (Delta, +56★ today)
)";

TEST_F(GitHubPicks, ADayBecomesSectionsOfPicks) {
  githubDigest d = parseGitHub(githubText("2026-03-07", kDay));
  ASSERT_EQ(d.sections.size(), 2u);
  EXPECT_EQ(d.picks(), 3u);
  EXPECT_EQ(d.sections[0].Title, "为你挑选");
  EXPECT_EQ(d.sections[1].Title, "Trending");
  struct {
    const githubPick& got;
    githubPick want;
  } cases[] = {
      {d.sections[0].Picks[0],
       {"acme/rocket", "Kappa", "★ 120", "Fast launch tool continued here",
        "https://github.com/acme/rocket"}},
      {d.sections[1].Picks[0],
       {"beta/tool", "Kappa", "⭐ 980 stars today", "", "https://example.com/beta"}},
      {d.sections[1].Picks[1],
       {"gamma/lib", "Delta", "+56★ today", "", "https://github.com/gamma/lib"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.Repo, c.want.Repo);
    EXPECT_EQ(c.got.Lang, c.want.Lang) << c.want.Repo;
    EXPECT_EQ(c.got.Stars, c.want.Stars) << c.want.Repo;
    EXPECT_EQ(c.got.About, c.want.About) << c.want.Repo;
    EXPECT_EQ(c.got.URL, c.want.URL) << c.want.Repo;
  }
}

// The page's rows: the tiles, then each section's heading and picks, the
// gaps of the columns they replace carried as space above a row, and the
// section's box opened and closed by its first and last pick.
TEST_F(GitHubPicks, ADayBecomesTheRowsOfItsList) {
  githubPage page = readGitHubDay("2026-03-07", kDay);
  using Kind = githubRow::Kind;
  struct {
    Kind kind;
    size_t section, pick;
    bool top, bottom;
    float above;
  } want[] = {
      {Kind::kStats, 0, 0, false, false, 0}, {Kind::kHeading, 0, 0, false, false, 18},
      {Kind::kPick, 0, 0, true, true, 8},    {Kind::kHeading, 1, 0, false, false, 18},
      {Kind::kPick, 1, 0, true, false, 8},   {Kind::kPick, 1, 1, false, true, 0},
  };
  ASSERT_EQ(page.rows.size(), std::size(want));
  for (size_t i = 0; i < page.rows.size(); i++) {
    const githubRow& got = page.rows[i];
    EXPECT_EQ(got.kind, want[i].kind) << i;
    EXPECT_EQ(got.section, want[i].section) << i;
    EXPECT_EQ(got.pick, want[i].pick) << i;
    EXPECT_EQ(got.top, want[i].top) << i;
    EXPECT_EQ(got.bottom, want[i].bottom) << i;
    EXPECT_EQ(got.above, want[i].above) << i;
  }
  EXPECT_EQ(page.stats.size(), githubStats(page.digest.sections).size());
  EXPECT_TRUE(page.body.empty());

  // Picks before any heading open the list with a section gap and no
  // heading row; a day without picks has no rows, only its markdown body.
  page = readGitHubDay("2026-03-07", "a/b\nc/d\n");
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[1].kind, Kind::kPick);
  EXPECT_EQ(page.rows[1].above, 18);
  page = readGitHubDay("2026-03-07", "Nothing today.");
  EXPECT_TRUE(page.rows.empty());
  EXPECT_EQ(page.body, githubBody("2026-03-07", "Nothing today."));
}

// A description is its lines joined by a space, trimmed, its marks gone;
// one of many lines (a day of 12 MB) is read in one pass, where each line
// copied the description before it and the page's frame took half an hour.
TEST_F(GitHubPicks, APickDescribedOverManyLines) {
  std::string many = "a/b\n";
  std::string want;
  for (int i = 0; i < 3'000'000; i++) {
    many += "`a`\n";
    want += i == 0 ? "a" : " a";
  }
  struct {
    std::string text;
    std::string about;
  } cases[] = {
      {"a/b\n** x\n** y\n", "x  y"},  // the space a mark left inside stays
      {"a/b\n**\n`x`  \n``\ny\n", "x y"},
      {"a/b\n**\n", ""},
      {many, want},
  };
  for (const auto& c : cases) {
    githubDigest d = parseGitHub(c.text);
    ASSERT_EQ(d.picks(), 1u) << c.text.substr(0, 20);
    EXPECT_EQ(d.sections[0].Picks[0].About, c.about) << c.text.substr(0, 20);
  }
}

TEST_F(GitHubPicks, WhichLinesAreHeadingsAndWhichArePicks) {
  struct {
    const char* text;
    std::vector<std::string> titles;  // a section per title, "" before any heading
    std::vector<size_t> picks;        // picks per section
  } cases[] = {
      // Bold and holding owner/name: a repository, not a heading.
      {"**acme/rocket** (Kappa, ★ 120)", {""}, {1}},
      {"# **Bold heading**\nacme/rocket", {"Bold heading"}, {1}},
      {"**Plain bold**\n### Deep heading\nx/y", {"Plain bold", "Deep heading"}, {0, 1}},
      {"a/b\n## Later\nc/d", {"", "Later"}, {1, 1}},
      {"* owner/name", {""}, {1}},
      {"Just prose with a/b inside it", {}, {}},
      {"#NoSpace", {}, {}},
  };
  for (const auto& c : cases) {
    githubDigest d = parseGitHub(c.text);
    std::vector<std::string> titles;
    std::vector<size_t> picks;
    for (const githubSection& s : d.sections) {
      titles.push_back(s.Title);
      picks.push_back(s.Picks.size());
    }
    EXPECT_EQ(titles, c.titles) << c.text;
    EXPECT_EQ(picks, c.picks) << c.text;
  }
}

TEST_F(GitHubPicks, TheNoteGivesTheLanguageAndTheStars) {
  struct {
    const char* note;
    const char* lang;
    const char* stars;
  } cases[] = {
      {"Kappa, ★ 120", "Kappa", "★ 120"},
      {"Kappa，⭐ 980，stars today", "Kappa", "⭐ 980 stars today"},
      {"Go, Rust, 12 stars", "Go", "12 stars"},
      {" , ，", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto [lang, stars] = githubMeta(c.note);
    EXPECT_EQ(lang, c.lang) << c.note;
    EXPECT_EQ(stars, c.stars) << c.note;
  }
}

githubSection daySection(std::string title, std::vector<githubPick> picks) {
  return {.Title = std::move(title), .Picks = std::move(picks)};
}

githubPick dayPick(std::string repo, std::string lang, std::string stars) {
  return {.Repo = std::move(repo), .Lang = std::move(lang), .Stars = std::move(stars)};
}

TEST_F(GitHubPicks, TheFigureTiles) {
  using tiles = std::vector<std::vector<std::string>>;
  auto shown = [](const std::vector<githubSection>& sections) {
    tiles out;
    for (const githubStat& s : githubStats(sections)) out.push_back({s.value, s.label, s.detail});
    return out;
  };
  struct {
    const char* name;
    std::vector<githubSection> sections;
    tiles want;
  } cases[] = {
      {"ties go to the first gainer and the language first in byte order",
       {daySection("为你",
                   {dayPick("a/one", "Kappa", "+56★ today"), dayPick("b/two", "Kappa", "56 stars"),
                    dayPick("c/three", "Delta", "")}),
        daySection("More",
                   {dayPick("d/four", "Delta", ""), dayPick("e/five", "Sigma", "1,200 stars x")})},
       {{"5", "Repositories", "3 for you"},
        {"+1200★", "Top gainer", "five"},
        {"Delta", "Most common", "2 of 5"}}},
      {"a count of 0 still makes a tile",
       {daySection("", {dayPick("a/zero", "", "★ 0")})},
       {{"1", "Repositories", ""}, {"+0★", "Top gainer", "zero"}}},
      {"without numbers or languages only the count",
       {daySection("Trending", {dayPick("a/b", "", "stars")})},
       {{"1", "Repositories", ""}}},
      {"a number too large to read is skipped",
       {daySection("", {dayPick("a/huge", "", "99999999999999999999 stars"),
                        dayPick("b/small", "", "★ 3")})},
       {{"2", "Repositories", ""}, {"+3★", "Top gainer", "small"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.sections), c.want) << c.name;
}

TEST_F(GitHubPicks, TheTitleLineAndTheMarkdownFallback) {
  struct {
    const char* text;
    const char* want;
  } titles[] = {
      {"\n\n** GitHub 精选 2026-03-07 **\n\nbody", "body"},
      {"GitHub 精选 2026-03-07", ""},
      {"GitHub 精选 2026-03-06\nbody", "GitHub 精选 2026-03-06\nbody"},
      {"Other title\nbody", "Other title\nbody"},
  };
  for (const auto& c : titles) EXPECT_EQ(githubText("2026-03-07", c.text), c.want) << c.text;
  EXPECT_EQ(
      githubBody("2026-03-07", "**GitHub 精选 2026-03-07**\nNo picks today   \nsee you\n\nbye"),
      "No picks today  \nsee you\n\nbye");
  EXPECT_EQ(parseGitHub(githubText("2026-03-07", "No picks today\nsee you")).picks(), 0u);
}

TEST_F(GitHubPicks, DayLabelsAndTheShownDay) {
  EXPECT_EQ(githubDayLabel("2026-03-07"), (std::pair<std::string, std::string>{"03-07", "Sat"}));
  for (const char* bad : {"2026-3-7", "yesterday", "2026-02-30", ""}) {
    EXPECT_EQ(githubDayLabel(bad), (std::pair<std::string, std::string>{bad, ""})) << bad;
  }
  std::vector<zibapi::GitHubDay> days = {{.Date = "2026-03-07"}, {.Date = "2026-03-06"}};
  EXPECT_EQ(githubIndex(days, "2026-03-06"), 1);
  EXPECT_EQ(githubIndex(days, "2026-02-01"), 0) << "a day no longer listed shows the first";
  EXPECT_EQ(githubIndex(days, ""), 0);
  EXPECT_EQ(githubIndex({}, "2026-03-07"), -1);
}

TEST_F(GitHubPicks, TheDrafts) {
  githubPick bare = dayPick("acme/rocket", "Kappa", "★ 1");
  bare.URL = "https://github.com/acme/rocket";
  EXPECT_EQ(githubPickPrompt(bare),
            "acme/rocket from GitHub picks (https://github.com/acme/rocket)\n\n");
  githubPick about = bare;
  about.About = "Fast";
  EXPECT_EQ(githubPickPrompt(about),
            "acme/rocket from GitHub picks (https://github.com/acme/rocket): Fast\n\n");
  EXPECT_EQ(githubDayPrompt("2026-03-07", "GitHub 精选 2026-03-07\n\na/b"),
            "GitHub picks for 2026-03-07 (the original text from Kuvo below is for reference "
            "only):\n\na/b\n\n");
}

}  // namespace
}  // namespace kuvo::mac
