// The Research page's filter and texts, and the note after a report came off
// the site.

#include "apps/mac/review/research.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/formatting.h"
#include "base/time_layout.h"

namespace kuvo::mac {
namespace {

// Checks the filter, the subtitle, the status line, the takedown note and the time reader with
// tables of inputs and expected results. The functions need no App, so records are built in place
// with just the fields that matter. Tests that compare wording fix the locale to English first,
// and deferred texts go through displayText before they are compared.
TEST(Research, MatchesNeedEveryWordWithinOneField) {
  std::vector<zibapi::ResearchReport> all = {
      {.Slug = "solar-panels", .Title = "Solar Panels", .Question = "Are they worth it?"},
      {.Slug = "heat-pumps", .Title = "Heat pumps", .Question = "Which is quietest?"},
      {.Slug = "x", .Title = "Ends with solar", .Question = "panels at start"},
  };
  // The rows cover blank queries, case, and words split by a line break. "SOLAR worth" finds its
  // words in two fields, and "solar pumps" finds nothing because no single report has both.
  struct {
    const char* query;
    std::vector<std::string> want;
  } cases[] = {
      {"", {"solar-panels", "heat-pumps", "x"}},
      {"  ", {"solar-panels", "heat-pumps", "x"}},
      {"SOLAR worth", {"solar-panels"}},
      {"solar panels", {"solar-panels", "x"}},
      {"pumps quiet", {"heat-pumps"}},
      {"solar\npanels", {"solar-panels", "x"}},
      {"solarpanels", {}},
      {"solar pumps", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // Comparing slugs in sequence also checks that the list's order is kept.
    for (const zibapi::ResearchReport* r : researchMatches(all, c.query)) got.push_back(r->Slug);
    EXPECT_EQ(got, c.want) << c.query;
  }
  // The line break between title and question joins no words.
  std::vector<zibapi::ResearchReport> one = {{.Slug = "s", .Title = "alpha", .Question = "beta"}};
  // Without the break the searched text would hold "alphabeta" and match.
  EXPECT_TRUE(researchMatches(one, "alphabeta").empty());
  EXPECT_TRUE(researchMatches(one, "alpha beta").size() == 1);
}

TEST(Research, SubtitleAndMeta) {
  locales::ScopedLocale english("en");
  std::vector<zibapi::ResearchReport> all = {{.Status = "published"}, {.Status = "draft"}};
  EXPECT_EQ(researchSubtitle(all, "", 2), "2 reports · 1 published");
  // The spaces around the query are trimmed before it is quoted.
  EXPECT_EQ(researchSubtitle(all, " solar ", 0), "0 of 2 reports match “solar”");
  // The rows leave out one date or both to show that no stray separator remains, and "working"
  // stands for a status that reads as a draft.
  struct {
    zibapi::ResearchReport report;
    const char* want;
  } metas[] = {
      {{.Slug = "s", .Status = "published", .Created = "May 1", .Published = "May 3"},
       "Published May 3 · begun May 1 · s"},
      {{.Slug = "s", .Status = "published"}, "Published · s"},
      {{.Slug = "s", .Status = "working", .Created = "May 1"}, "Draft · begun May 1 · s"},
  };
  for (const auto& c : metas) EXPECT_EQ(researchMeta(c.report), c.want) << c.want;
}

TEST(Research, TakedownNotes) {
  locales::ScopedLocale english("en");
  const std::string done = deferredText("researchUnpublished");
  const std::string at = "2026-05-04T10:30:00Z";
  std::optional<base::TimePoint> expires = parseRFC3339(at);
  ASSERT_TRUE(expires);
  // The expected time is formatted in the machine's own zone, as the note does it, so the test
  // holds in any time zone.
  const std::string local = stampOf(base::LocalTimeOf(*expires), "2006-01-02 15:04");
  // The first row has a cached site and a readable expiry but no deploy, which shows that Deployed
  // is tested first. The last has a Site value with no text of its own and gets the plain note.
  struct {
    const char* name;
    zibapi::ResearchTakedown reply;
    std::string want;
  } cases[] = {
      {"not deployed",
       {.OK = true, .Deployed = false, .Site = "cached", .Expires = at},
       "Taken off the site; it is a draft again"},
      {"cached until",
       {.OK = true, .Deployed = true, .Site = "cached", .Expires = at},
       "Taken off the site; it is a draft again, but the hosting network’s cache near your Mac "
       "may show the old page until " +
           local + "; that cache can’t be cleared"},
      {"cached, unreadable expiry",
       {.OK = true, .Deployed = true, .Site = "cached", .Expires = "next week"},
       "Taken off the site; it is a draft again, but the hosting network’s cache near your Mac "
       "may show the old page for up to a week; that cache can’t be cleared"},
      {"unknown",
       {.OK = true, .Deployed = true, .Site = "unknown"},
       "Taken off the site; it is a draft again; whether Cloudflare still has the old page could "
       "not be checked"},
      {"still up",
       {.OK = true, .Deployed = true, .Site = "still-up"},
       "Taken off the site; it is a draft again, but the site still showed it 90 seconds after "
       "the deploy; look again in a few minutes"},
      {"other",
       {.OK = true, .Deployed = true, .Site = "gone"},
       "Taken off the site; it is a draft again"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayText(researchTakedownNote(done, c.reply)), c.want) << c.name;
  }
}

TEST(Research, RFC3339Times) {
  // Gives milliseconds since 1970, or -1 for text that can't be read. A real time one millisecond
  // before 1970 would look the same, so the table must not use one.
  auto ms = [](std::string_view text) -> int64_t {
    std::optional<base::TimePoint> t = parseRFC3339(text);
    if (!t) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count();
  };
  // The offset is subtracted: 01:00 at +01:00 and 23:00 the evening before at -01:00 are both 0.
  // The lower-case "z" row passes through the upper-casing. A missing offset, a 30th of February,
  // hour 25 and trailing text are refused.
  struct {
    const char* text;
    int64_t want;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},      {"1970-01-01T01:00:00+01:00", 0},
      {"1970-01-01T00:00:01.5z", 1500}, {"1969-12-31T23:00:00-01:00", 0},
      {"2026-02-30T00:00:00Z", -1},     {"2026-01-01 00:00:00Z", -1},
      {"2026-01-01T00:00:00", -1},      {"2026-01-01T25:00:00Z", -1},
      {"2026-01-01T00:00:00Zjunk", -1}, {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ms(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace kuvo::mac
