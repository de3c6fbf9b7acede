// The GitHub picks page: the engine's daily text read line by line into
// sections of repositories (heading, repository, link and description
// lines; anything else is left out), the figure tiles over them, the day
// buttons, and the drafts that turn a repository or a day into a new task.

#include "apps/mac/review/github.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/review/review.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/patterns.h"
#include "apps/mac/views/shared_values.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/i18n/date.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Splits at each newline and keeps empty lines: "a\n" gives "a" and "", and empty text gives one
// empty line. The views point into the caller's buffer, which must outlive them.
std::vector<std::string_view> githubLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Drops newlines only; spaces in front of the first line stay. Text made of nothing but newlines
// gives an empty view.
std::string_view withoutLeadingFeeds(std::string_view text) {
  size_t n = text.find_first_not_of('\n');
  return n == std::string_view::npos ? std::string_view() : text.substr(n);
}

// Strips stars from the two ends and leaves inner ones: "** a*b **" becomes " a*b ", with the
// spaces left for the caller to trim.
std::string_view trimStars(std::string_view text) {
  size_t a = text.find_first_not_of('*');
  // Text of stars alone has to leave here, since substr throws when its start is npos.
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of('*');
  return text.substr(a, b - a + 1);
}

// The calendar date of "YYYY-MM-DD"; none for any other text.
std::optional<std::chrono::year_month_day> githubDate(std::string_view date) {
  // The exact length puts the three spans below inside the text, so cutting them cannot run past
  // its end.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; i++) {
    std::string_view digits = date.substr(spans[i].first, spans[i].second);
    // Digits are checked one by one because from_chars would take a leading minus and would stop
    // quietly at the first other character. After this check, at most four digits are left to
    // read, so its result needs no look.
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
  }
  std::chrono::year_month_day ymd{std::chrono::year(parts[0]),
                                  std::chrono::month(static_cast<unsigned>(parts[1])),
                                  std::chrono::day(static_cast<unsigned>(parts[2]))};
  // Well-formed text can still name no real day: 2026-02-30 passes the digit checks and is turned
  // away here.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// The number of the first star count in stars; none without one, or when it
// does not fit.
std::optional<int64_t> starCount(const std::string& stars) {
  std::string digits;
  if (!RE2::PartialMatch(stars, countPattern(), &digits)) return std::nullopt;
  // from_chars stops at a comma, so "1,200" would otherwise be read as 1; without its commas it
  // gives 1200.
  std::erase(digits, ',');
  int64_t n = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Both an error and leftover characters mean no count. 99999999999999999999 is beyond int64_t
  // and ends here, so the pick is passed over for the top tile rather than given a wrong number.
  if (err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// Adds a line of a pick's description after a space, as if the whole were
// trimmed again, in place: a copy of the description for each of its lines
// made a day of many lines quadratic in its length.
void appendAbout(std::string& about, std::string_view line) {
  std::string_view trimmed = base::TrimSpace(line);
  // A blank line adds nothing, not even the joining space, so about never ends in a space.
  if (trimmed.empty()) return;
  if (about.empty()) {
    about = trimmed;
    return;
  }
  about += ' ';
  // Keeps the line's leading spaces and cuts its trailing ones: the pointer difference is the
  // number of leading bytes, to which the trimmed length is added. With about "x" and line " y "
  // the result is "x  y", just as trimming the joined text would give.
  about += line.substr(0, static_cast<size_t>(trimmed.data() - line.data()) + trimmed.size());
}

}  // namespace

size_t githubDigest::picks() const {
  size_t n = 0;
  for (const githubSection& s : sections) n += s.Picks.size();
  return n;
}

int githubIndex(const std::vector<zibapi::GitHubDay>& days, const std::string& chosen) {
  if (days.empty()) return -1;
  for (size_t i = 0; i < days.size(); i++) {
    // The choice is held as a date, so it stays on the same day when other days join or leave the
    // list. Of two days with one date, the first is taken.
    if (days[i].Date == chosen) return static_cast<int>(i);
  }
  return 0;
}

std::pair<std::string, std::string> githubDayLabel(const std::string& date) {
  std::optional<std::chrono::year_month_day> ymd = githubDate(date);
  if (!ymd) return {date, ""};
  orvo::i18n::ZonedTime noon;
  // Noon at a zero offset lies twelve hours from either midnight, and the machine's own time zone
  // does not enter into the weekday.
  noon.Time = std::chrono::sys_seconds(std::chrono::sys_days(*ymd)) + std::chrono::hours(12);
  noon.OffsetSeconds = 0;
  orvo::i18n::DateOptions options;
  options.Skeleton = "EEE";
  // The cuts are in range because githubDate has accepted the text as exactly ten characters:
  // "2026-03-07" gives "03-07".
  return {date.substr(5, 2) + "-" + date.substr(8, 2),
          orvo::i18n::FormatDate(formatLanguage(), noon, options)};
}

std::string githubText(const std::string& date, const std::string& text) {
  std::string_view body = withoutLeadingFeeds(text);
  size_t cut = body.find('\n');
  std::string_view first = body.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : body.substr(cut + 1);
  // The order matters: outer spaces go first so that the stars stand at the ends, then the stars,
  // then the spaces that were inside them. "** GitHub 精选 2026-03-07 **" matches only after all
  // three.
  first = base::TrimSpace(trimStars(base::TrimSpace(first)));
  // The title must carry this very date. A title line with another date counts as content and
  // stays.
  if (first == "GitHub 精选 " + date) return std::string(withoutLeadingFeeds(rest));
  // Without a title the text goes back unchanged, its leading newlines included.
  return text;
}

std::string githubBody(const std::string& date, const std::string& text) {
  // The lines below are views into this string, so it needs a name and must live to the end of the
  // function.
  const std::string body = githubText(date, text);
  std::vector<std::string_view> lines = githubLines(body);
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) out += '\n';
    std::string_view line = lines[i];
    const bool blank = base::TrimSpace(line).empty();
    // The end of the text counts as a blank line, so the last line gets no hard break.
    const bool nextBlank = i + 1 >= lines.size() || base::TrimSpace(lines[i + 1]).empty();
    // A blank line already ends the paragraph, so the line before it needs no break and is copied
    // as it stands, trailing spaces included.
    if (blank || nextBlank) {
      out += line;
      continue;
    }
    // Trailing spaces are cut before two are added, so the break is two spaces wide whatever the
    // line had: "No picks today   " leaves with two, not five.
    size_t end = line.find_last_not_of(' ');
    out += line.substr(0, end == std::string_view::npos ? 0 : end + 1);
    out += "  ";
  }
  return out;
}

std::pair<std::string, std::string> githubMeta(const std::string& note) {
  std::string lang;
  std::string stars;
  std::string_view rest = note;
  while (!rest.empty()) {
    size_t ascii = rest.find(',');
    size_t wide = rest.find("，");
    // npos is the largest size_t, so the smaller value is the nearer comma of either kind, or npos
    // when neither is left.
    size_t cut = std::min(ascii, wide);
    std::string_view piece = rest.substr(0, cut);
    if (cut == std::string_view::npos) {
      rest = {};
    } else {
      // Steps over the whole separator: one byte for the ASCII comma, three for the wide one in
      // UTF-8. Stepping one byte past a wide comma would leave its tail at the front of the next
      // piece.
      rest = rest.substr(cut + (cut == ascii ? 1 : std::string_view("，").size()));
    }
    piece = base::TrimSpace(piece);
    if (piece.empty()) continue;
    // One mark is enough, so a piece such as "stars today" joins the stars although it holds no
    // number.
    const bool star = piece.find("★") != std::string_view::npos ||
                      piece.find("⭐") != std::string_view::npos ||
                      piece.find("star") != std::string_view::npos;
    if (star) {
      // The trim removes the space put before the first piece; later ones are joined by one: "⭐
      // 980" and "stars today" give "⭐ 980 stars today".
      stars = std::string(base::TrimSpace(stars + " " + std::string(piece)));
    } else if (lang.empty()) {
      // The first piece that is not about stars is the language and later ones are dropped: "Go,
      // Rust, 12 stars" gives "Go".
      lang = piece;
    }
  }
  return {lang, stars};
}

// Reads the text in one pass, with current as the only state: it is the pick that link and
// description lines belong to, or null between picks. The branches are tried in order, and the
// first that fits takes the line.
githubDigest parseGitHub(const std::string& text) {
  githubDigest digest;
  std::vector<githubSection>& sections = digest.sections;
  // Points into the Picks of the last section, so growing either vector may leave it dangling.
  // Each branch that adds a section or a pick therefore sets it again.
  githubPick* current = nullptr;
  for (std::string_view raw : githubLines(text)) {
    const std::string line(base::TrimSpace(raw));
    if (line.empty()) continue;
    std::string bold;
    std::string heading;
    std::string repo;
    std::string note;
    std::string link;
    // A repository line may be bold too. The test for a slash keeps "**acme/rocket** (Kappa, ★
    // 120)" from being taken as a heading before the repository pattern sees it.
    if (line.find('/') == std::string::npos &&
        RE2::PartialMatch(line, headingLinePattern(), &bold, &heading)) {
      // A capture that stays empty adds nothing to the title. The section is added even if no pick
      // follows; githubRows passes over such sections.
      sections.push_back({.Title = std::string(base::TrimSpace(bold + heading))});
      current = nullptr;
    } else if (RE2::PartialMatch(line, repoLinePattern(), &repo, &note)) {
      // Picks before any heading need a section to go into, so they get one with an empty title.
      if (sections.empty()) sections.emplace_back();
      auto [lang, stars] = githubMeta(note);
      sections.back().Picks.push_back({.Repo = repo, .Lang = lang, .Stars = stars});
      current = &sections.back().Picks.back();
    } else if (current != nullptr && current->URL.empty() &&
               RE2::PartialMatch(line, linkLinePattern(), &link)) {
      // Setting the link also closes the pick: the two conditions on an empty URL fail from now
      // on, so the next line that is no heading or repository ends in the last branch.
      current->URL = link;
    } else if (current != nullptr && current->URL.empty()) {
      // Until its link comes, a pick takes each other line as description, so the text between
      // repository and link may run over many lines.
      appendAbout(current->About, stripMarkdownMarks(line));
    } else {
      // Lines before the first pick, under a heading or after a link belong to no pick and are
      // left out.
      current = nullptr;
    }
  }
  for (githubSection& s : sections) {
    for (githubPick& pick : s.Picks) {
      // The fallback address waits until the whole text is read, because an empty URL is what
      // marks a pick as open above. Filled in earlier, it would shut out the description and the
      // real link.
      if (pick.URL.empty()) pick.URL = std::string(kGitHubBase) + pick.Repo;
    }
  }
  return digest;
}

std::vector<githubStat> githubStats(const std::vector<githubSection>& sections) {
  size_t total = 0;
  size_t forYou = 0;
  for (const githubSection& s : sections) {
    total += s.Picks.size();
    // Matches the character in the engine's own heading, such as 为你挑选, so the count does not
    // depend on the language of the interface.
    if (s.Title.find("你") != std::string::npos) forYou += s.Picks.size();
  }
  std::vector<githubStat> stats;
  // This tile is there even for a total of 0; the other two appear only when there is a star count
  // or a language to show.
  stats.push_back(
      {.value = std::to_string(total),
       .label = locales::GithubRepositories(),
       .detail = forYou > 0 ? locales::GithubForYou(static_cast<int64_t>(forYou)) : ""});
  const githubPick* top = nullptr;
  int64_t most = 0;
  std::map<std::string, int64_t> langs;
  for (const githubSection& s : sections) {
    for (const githubPick& pick : s.Picks) {
      if (!pick.Lang.empty()) langs[pick.Lang]++;
      std::optional<int64_t> n = starCount(pick.Stars);
      // Only a larger count replaces the leader, so a tie stays with the first pick. The null test
      // lets a count of 0 lead as well, which comparing with the initial 0 would not.
      if (n && (top == nullptr || *n > most)) {
        top = &pick;
        most = *n;
      }
    }
  }
  if (top != nullptr) {
    // The tile shows the name without its owner: "e/five" gives "five", and a name without a slash
    // is shown whole.
    size_t slash = top->Repo.find('/');
    stats.push_back({.value = fmt::format("+{}★", most),
                     .label = locales::GithubTopGainer(),
                     .detail = top->Repo.substr(slash == std::string::npos ? 0 : slash + 1)});
  }
  if (!langs.empty()) {
    // The map runs in byte order, so the first of equal counts stays.
    auto best = langs.begin();
    for (auto it = langs.begin(); it != langs.end(); ++it) {
      if (it->second > best->second) best = it;
    }
    // The total takes in picks without a language too: two Delta picks among five repositories
    // read "2 of 5" even if one of the five names none.
    stats.push_back({.value = best->first,
                     .label = locales::GithubMostCommon(),
                     .detail = locales::GithubOfTotal(best->second, static_cast<int64_t>(total))});
  }
  return stats;
}

std::string githubPickPrompt(const githubPick& pick) {
  if (!pick.About.empty()) return locales::GithubPickPromptAbout(pick.Repo, pick.URL, pick.About);
  return locales::GithubPickPrompt(pick.Repo, pick.URL);
}

std::string githubDayPrompt(const std::string& date, const std::string& text) {
  // The title line is taken off because the prompt already gives the date.
  return locales::GithubDayPrompt(date, githubText(date, text));
}

std::vector<githubRow> githubRows(const githubDigest& digest) {
  // The page's column put 18 points between the tiles and each section, and
  // a section's column 8 between its heading and its box; the rows carry
  // that space themselves.
  constexpr float kSectionGap = 18;
  constexpr float kHeadingGap = 8;
  std::vector<githubRow> rows;
  // Added whatever the digest holds. readGitHubDay leaves before this call when there are no
  // picks, which is why empty rows can stand for a page shown as markdown.
  rows.push_back({.kind = githubRow::Kind::kStats, .key = "github:stats"});
  for (size_t s = 0; s < digest.sections.size(); s++) {
    const githubSection& section = digest.sections[s];
    // A skipped section still uses up its number: s has to stay the position in the digest, since
    // githubRowView looks the section up by it.
    if (section.Picks.empty()) continue;
    float above = kSectionGap;
    if (!section.Title.empty()) {
      rows.push_back({.kind = githubRow::Kind::kHeading,
                      .section = s,
                      .above = above,
                      .key = "github:" + std::to_string(s)});
      // With a heading, the wide gap belongs to the heading and the first pick gets the small one;
      // without a title, the first pick keeps the 18 points.
      above = kHeadingGap;
    }
    for (size_t i = 0; i < section.Picks.size(); i++) {
      // The second number sets a pick's key apart from its heading's: "github:1" is the heading
      // and "github:1:0" its first pick. A section's only pick is both top and bottom.
      rows.push_back({.kind = githubRow::Kind::kPick,
                      .section = s,
                      .pick = i,
                      .top = i == 0,
                      .bottom = i + 1 == section.Picks.size(),
                      .above = i == 0 ? above : 0.f,
                      .key = "github:" + std::to_string(s) + ":" + std::to_string(i)});
    }
  }
  return rows;
}

githubPage readGitHubDay(const std::string& date, const std::string& text) {
  githubPage page;
  page.digest = parseGitHub(githubText(date, text));
  // Without a single pick the text is shown as prose; stats and rows stay empty, and githubPicks
  // chooses its view by the empty rows.
  if (page.digest.picks() == 0) {
    page.body = githubBody(date, text);
    return page;
  }
  page.stats = githubStats(page.digest.sections);
  page.rows = githubRows(page.digest);
  return page;
}

void App::githubNewTask(const std::string& text) {
  // Replaces whatever draft was there, and does so before newTask runs.
  newDraft = text;
  newTask();
}

void App::githubPane(const ui::Context& ctx, const appstate::ReviewView& view) {
  const palette& p = colors(ctx);
  // Being static, the empty list outlives the call, so days can be a plain reference whether or
  // not view.GitHub is set.
  static const std::vector<zibapi::GitHubDay> kNoDays;
  const std::vector<zibapi::GitHubDay>& days = view.GitHub ? *view.GitHub : kNoDays;
  // Worked out anew on each call from the stored date, so a day that has left the list gives way
  // to the first one.
  const int index = githubIndex(days, githubDay);
  const zibapi::GitHubDay* day = index < 0 ? nullptr : &days[static_cast<size_t>(index)];
  ui::Column(ctx).Grow(1).FillWidth().FillHeight().Padding({24, 24, 0, 24}).Gap(14).Children([&] {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Column(ctx).Grow(1).Children([&] {
        // The service's own name, the same in every language.
        reviewTitle(ctx, "GitHub",
                    day ? locales::GithubDailyPicksDate(day->Date) : locales::GithubDailyPicks());
      });
      // Leaves only this row's builder; the error and the empty message below are still built.
      if (day == nullptr) return;
      ui::Element button = outlineButton(ctx, locales::GithubNewTask());
      button.Tooltip(locales::GithubDayTaskTip());
      if (button.Clicked()) githubNewTask(githubDayPrompt(day->Date, day->Text));
    });
    if (!days.empty()) githubDays(ctx, days, index);
    // The error stands beside the days already held and does not replace them.
    if (!view.GitHubErr.empty()) {
      ui::Text(ctx, view.GitHubErr).FontSize(13).TextColor(p.danger);
    }
    // An empty list alone is not enough: until GitHubReady is set, the pane does not claim that
    // there are no picks.
    if (view.GitHubReady && days.empty()) {
      ui::Text(ctx, locales::GithubNoPicks()).FontSize(13).TextColor(p.ink2);
    }
    if (day != nullptr) {
      githubPicks(ctx, view.GitHub, *day);
    }
  });
}

void App::githubDays(const ui::Context& ctx, const std::vector<zibapi::GitHubDay>& days,
                     int shown) {
  const palette& p = colors(ctx);
  ui::ScrollHorizontal(ctx).FillWidth().Children([&] {
    ui::Row(ctx).Gap(6).Padding({0, 0, 4, 0}).Children([&] {
      for (size_t i = 0; i < days.size(); i++) {
        const bool on = static_cast<int>(i) == shown;
        auto [date, weekday] = githubDayLabel(days[i].Date);
        ui::Element button = ui::ButtonBase(ctx)
                                 .Padding({5, 11})
                                 .Radius({6})
                                 .Border(1, on ? p.accent : p.line)
                                 .Label(days[i].Date);
        if (on) {
          button.Background(p.accent);
        } else if (button.Hovered()) {
          button.Background(p.card2);
        }
        button.Children([&] {
          ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
            ui::Text(ctx, date).FontSize(13).TextColor(on ? p.onAccent : p.ink);
            if (!weekday.empty()) {
              ui::Text(ctx, weekday).FontSize(11.5f).TextColor(on ? p.onAccent : p.ink3);
            }
          });
        });
        // githubPane has already picked its day for this pass, so the picks below are still those
        // of the old day; the new date counts from the next one.
        if (button.Clicked()) githubDay = days[i].Date;
      }
    });
  });
}

void App::githubPicks(const ui::Context& ctx, const appstate::SharedList<zibapi::GitHubDay>& days,
                      const zibapi::GitHubDay& day) {
  // The day is read when it or its text changes, not on every frame.
  if (!githubMade.page || githubMade.date != day.Date || githubMade.text != day.Text) {
    githubMade.date = day.Date;
    githubMade.text = day.Text;
    githubMade.page = std::make_shared<const githubPage>(readGitHubDay(day.Date, day.Text));
    githubMade.made++;
  }
  // This copy, and those in the closures below, keep the page alive when githubMade.page is
  // replaced by another day's.
  std::shared_ptr<const githubPage> page = githubMade.page;
  if (page->rows.empty()) {
    ui::Scroll(ctx).Grow(1).FillWidth().Children([&] {
      ui::Column(ctx).FillWidth().Padding({2, 0, 24, 0}).Children([&] {
        markdownView(ctx, page->body, /*shareSelection=*/false);
      });
    });
    return;
  }
  // However many picks the day holds, a frame builds the rows in view. The
  // rows point into the page they were read into and take the day from the
  // list it came in, both of which the row builder keeps.
  const std::string date = day.Date;
  // Set again on each call, so the keys come from the same page as the rows built below.
  githubList.Key = [page](int i) { return ui::Key(page->rows[static_cast<size_t>(i)].key); };
  ui::List(ctx, &githubList, static_cast<int>(page->rows.size()),
           {[this, page, days, date](const ui::ListRow& r) {
             const auto i = static_cast<size_t>(r.Index);
             // The index is checked against the captured page before it is used, and a null list
             // draws nothing.
             if (i >= page->rows.size() || !days) return;
             for (const zibapi::GitHubDay& d : *days) {
               // The day is found again by its date, so the closure holds a copied string and the
               // shared list, not the reference passed in.
               if (d.Date == date) {
                 githubRowView(*r.Context, *page, page->rows[i], d);
                 return;
               }
             }
           }})
      .Grow(1)
      .FillWidth()
      .Padding({2, 0, 24, 0});
}

void App::githubRowView(const ui::Context& ctx, const githubPage& page, const githubRow& row,
                        const zibapi::GitHubDay& day) {
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Padding({row.above, 0, 0, 0}).Children([&] {
    switch (row.kind) {
      case githubRow::Kind::kStats:
        ui::Row(ctx).FillWidth().Gap(10).Children([&] {
          for (const githubStat& s : page.stats) {
            // A zero basis with equal grow shares the row evenly, so a tile's width does not
            // follow the length of its text.
            ui::Column(ctx)
                .Grow(1)
                .Shrink(1)
                .Basis(0)
                .Gap(2)
                .Padding({12, 14})
                .Radius({8})
                .Background(p.card)
                .Border(1, p.line)
                .Children([&] {
                  ui::Text(ctx, s.label).FontSize(12).TextColor(p.ink3);
                  ui::Text(ctx, s.value).FontSize(20).Bold().TextColor(p.inkStrong).SingleLine();
                  if (!s.detail.empty()) {
                    ui::Text(ctx, s.detail).FontSize(12.5f).TextColor(p.ink2).SingleLine();
                  }
                });
          }
        });
        return;
      case githubRow::Kind::kHeading: {
        // The row holds positions, not pointers, so it must be drawn with the page it was made
        // from; another page's digest may have no such section.
        const githubSection& section = page.digest.sections[row.section];
        ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Padding({0, 2}).Children([&] {
          ui::Text(ctx, section.Title).FontSize(13).Bold().TextColor(p.ink2);
          ui::Text(ctx, std::to_string(section.Picks.size())).FontSize(12.5f).TextColor(p.ink3);
        });
        return;
      }
      case githubRow::Kind::kPick: {
        const githubPick& pick = page.digest.sections[row.section].Picks[row.pick];
        // Each pick is a list row of its own, so the section's box is drawn in slices: the first
        // opens it, the last closes it, and a rule stands above each pick but the first.
        navBoxSlice(ctx, row.top, row.bottom, /*rule=*/!row.top, [&] {
          // Intros are keyed by the full owner/name; a pick without one gets an empty string, and
          // githubPickRow then leaves the paragraph out.
          auto intro = day.Intros.find(pick.Repo);
          githubPickRow(ctx, pick, intro == day.Intros.end() ? "" : intro->second);
        });
        return;
      }
    }
  });
}

void App::githubPickRow(const ui::Context& ctx, const githubPick& pick, const std::string& intro) {
  const palette& p = colors(ctx);
  size_t slash = pick.Repo.find('/');
  const std::string owner = pick.Repo.substr(0, slash);
  // Without a slash the whole text has already gone to the owner, so the name is left empty.
  const std::string name = slash == std::string::npos ? "" : pick.Repo.substr(slash + 1);
  ui::Column(ctx).FillWidth().Gap(5).Padding({12, 14, 8, 14}).Children([&] {
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Row(ctx).Gap(4).Grow(1).Shrink(1).AlignItems(ui::kAlignBaseline).Children([&] {
        ui::Text(ctx, owner + " /").FontSize(14.5f).TextColor(p.ink3).SingleLine();
        ui::Text(ctx, name).FontSize(14.5f).Bold().TextColor(p.inkStrong).SingleLine().Shrink(1);
      });
      if (!pick.Lang.empty()) pill(ctx, pick.Lang, /*accent=*/false);
      if (!pick.Stars.empty()) ui::Text(ctx, pick.Stars).FontSize(12.5f).TextColor(p.accent);
    });
    if (!pick.About.empty()) {
      // The description is drawn in ink2 when it stands alone, but in ink when an intro follows in
      // ink2, so the two paragraphs differ in colour.
      ui::Text(ctx, pick.About)
          .FontSize(13.5f)
          .LineHeight(1.45f)
          .Selectable()
          .TextColor(intro.empty() ? p.ink2 : p.ink);
    }
    if (!intro.empty()) {
      ui::Text(ctx, intro)
          .FontSize(13.5f)
          .LineHeight(1.6f)
          .Selectable()
          .Padding({2, 0, 0, 0})
          .TextColor(p.ink2);
    }
    ui::Row(ctx).Gap(2).Padding({2, 0, 0, 0}).Children([&] {
      ui::Element open = accentTextButton(ctx, locales::GithubOpenGitHub());
      // The tooltip shows the address the click opens: the pick's own link, or the one parseGitHub
      // put together from its name.
      open.Tooltip(pick.URL);
      if (open.Clicked()) ctx.OpenURL(pick.URL);
      ui::Element task = quietButton(ctx, locales::GithubNewTask());
      task.Tooltip(locales::GithubRepoTaskTip());
      if (task.Clicked()) githubNewTask(githubPickPrompt(pick));
    });
  });
}

}  // namespace kuvo::mac
