#pragma once

// The GitHub daily picks: the engine's markdown text of a day read into
// sections of repositories, the figures shown above them, the day labels and
// the new-task drafts. App::githubPane draws the page from these.
//
//   githubDigest digest = parseGitHub(githubText(day.Date, day.Text));
//   for (const githubStat& s : githubStats(digest.sections)) ...
//   githubPage page = readGitHubDay(day.Date, day.Text);  // what the page lists
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "base/versioned_text.h"

namespace kuvo::mac {

// Where a pick without a link line points: this and its owner/name.
inline constexpr std::string_view kGitHubBase = "https://github.com/";

struct githubPick {
  std::string Repo;   // owner/name
  std::string Lang;   // may be empty
  std::string Stars;  // the star pieces of the note, joined by spaces
  std::string About;  // may be empty
  std::string URL;
};

struct githubSection {
  std::string Title;  // empty for picks before any heading
  std::vector<githubPick> Picks;
};

struct githubDigest {
  std::vector<githubSection> sections;
  // All picks of all sections.
  size_t picks() const;
};

// One figure tile.
struct githubStat {
  std::string value;
  std::string label;
  std::string detail;
};

// The position of the day whose date is chosen, else 0; -1 without days.
int githubIndex(const std::vector<zibapi::GitHubDay>& days, const std::string& chosen);
// (short date "03-07", abbreviated weekday); (date, "") when it is no date.
std::pair<std::string, std::string> githubDayLabel(const std::string& date);
// The day's text without its own title line ("GitHub 精选 <date>").
std::string githubText(const std::string& date, const std::string& text);
// githubText with a markdown hard break after every line that a non-blank
// line follows.
std::string githubBody(const std::string& date, const std::string& text);
githubDigest parseGitHub(const std::string& text);
// (language, stars) of the text inside a repository line's parentheses.
std::pair<std::string, std::string> githubMeta(const std::string& note);
// At most three tiles: repositories, the top gainer, the most common language.
std::vector<githubStat> githubStats(const std::vector<githubSection>& sections);
std::string githubPickPrompt(const githubPick& pick);
std::string githubDayPrompt(const std::string& date, const std::string& text);

// One row of a day's picks as the virtualised list draws it: the figure
// tiles, a section's heading, or a pick in its section's box.
struct githubRow {
  enum class Kind { kStats, kHeading, kPick };
  Kind kind = Kind::kPick;
  size_t section = 0;   // kHeading, kPick: the section in the digest
  size_t pick = 0;      // kPick: its place in the section
  bool top = false;     // kPick: it opens the section's box
  bool bottom = false;  // kPick: it closes the section's box
  float above = 0;      // the space between the row and the one before it
  std::string key;
};

// A day read for the page: its digest, tiles and rows, or, when it holds no
// picks, the markdown body shown instead (rows then empty).
struct githubPage {
  githubDigest digest;
  std::vector<githubStat> stats;
  std::vector<githubRow> rows;
  base::VersionedText body;
};
// The tiles, then each section with picks: its heading when it has a title,
// then its picks; the section gaps become the rows' space above.
std::vector<githubRow> githubRows(const githubDigest& digest);
// The page of a day's text (as githubText, parseGitHub, githubStats and
// githubRows give it).
githubPage readGitHubDay(const std::string& date, const std::string& text);

// The shown day's page as last read, kept until the day or its text changes.
struct githubPageMade {
  std::string date;
  base::VersionedText text;  // shares the day's buffer, so an unchanged day compares in no time
  std::shared_ptr<const githubPage> page;
  int64_t made = 0;  // how many times, for the tests that count work
};

}  // namespace kuvo::mac
