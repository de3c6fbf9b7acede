// The shared wording of times, durations, cards and model names, in English
// and Chinese, in a fixed time zone.

#include "apps/mac/views/formatting.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/palette.h"
#include "base/testing/time_zone.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/style/theme.h"

namespace kuvo::mac {
namespace {

using namespace std::chrono_literals;

// 2026-03-20T12:00:00Z.
constexpr int64_t kFormatNowMs = 1774008000000;
// These spans count milliseconds, as kFormatNowMs does, so they can be added to it or taken from
// it directly.
constexpr int64_t kFormatSecond = 1000;
constexpr int64_t kFormatMinute = 60 * kFormatSecond;
constexpr int64_t kFormatHour = 60 * kFormatMinute;
constexpr int64_t kFormatDay = 24 * kFormatHour;

// For instants near kFormatNowMs only: the milliseconds are scaled up to the clock's nanoseconds
// with no range check. Times far outside go through instantOfUnixMs instead.
base::TimePoint instantAt(int64_t ms) { return base::TimePoint(std::chrono::milliseconds(ms)); }

// English, in UTC; both restored afterwards.
class Formatting : public ::testing::Test {
 protected:
  // The zone is a POSIX string, whose sign counts hours behind UTC: "EST5" is five hours behind,
  // "JST-9" nine hours ahead.
  void SetUp() override { zone.emplace("UTC0"); }
  void TearDown() override { zone.reset(); }

  // Through the zone setting, so that local times kept between frames are
  // read again.
  std::optional<base::testing::ScopedTimeZone> zone;
  // Each test gets a fresh fixture, so a test may switch the language halfway without switching it
  // back.
  locales::ScopedLocale locale{"en"};
};

TEST_F(Formatting, RelativeTextStepsFromNowToADate) {
  struct Case {
    int64_t ago;
    std::string_view want;
  };
  // Units are cut, not rounded: 59 min 59 sec is still "59m ago", and 6 days 23 hours "6d ago". An
  // instant ahead of the clock reads "now". After the days comes a date, with its year when that
  // is not the current one: 400 days before 20 March 2026 is 13 February 2025.
  const Case cases[] = {
      {59 * kFormatSecond, "now"},
      {-kFormatHour, "now"},
      {61 * kFormatSecond, "1m ago"},
      {59 * kFormatMinute + 59 * kFormatSecond, "59m ago"},
      {23 * kFormatHour + 59 * kFormatMinute, "23h ago"},
      {6 * kFormatDay + 23 * kFormatHour, "6d ago"},
      {8 * kFormatDay, "Mar 12"},
      {400 * kFormatDay, "Feb 13, 2025"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relativeText(kFormatNowMs - c.ago, instantAt(kFormatNowMs)), c.want) << c.ago;
  }
  // Zero and negative counts mean that no time is known, so they give no text, neither "now" nor a
  // date in 1970.
  EXPECT_EQ(relativeText(0, instantAt(kFormatNowMs)), "");
  EXPECT_EQ(relativeText(-1, instantAt(kFormatNowMs)), "");
  locale.Set("zh-Hans");
  EXPECT_EQ(relativeText(kFormatNowMs - 8 * kFormatDay, instantAt(kFormatNowMs)), "3月12日");
  EXPECT_EQ(relativeText(kFormatNowMs - 400 * kFormatDay, instantAt(kFormatNowMs)),
            "2025年2月13日");
}

// Ties relativeTextTurn to relativeText: the turn has to be the first instant at which the wording
// differs, since a view that waits for it would otherwise show an old text or wake for nothing.
TEST_F(Formatting, RelativeTextTurnsExactlyWhenItsTextChanges) {
  const base::TimePoint now = instantAt(kFormatNowMs);
  // The ages sit close to a step or just past one. At 5 hours and 1 ms, the next step is 1 ms less
  // than an hour away, so a turn taken as now plus one hour would come too late. The instant an
  // hour ahead keeps "now" until about a minute after it has passed.
  const int64_t agos[] = {
      0,
      -kFormatHour,
      59 * kFormatSecond,
      61 * kFormatSecond,
      59 * kFormatMinute + 59 * kFormatSecond,
      5 * kFormatHour + 1,
      23 * kFormatHour + 59 * kFormatMinute,
      6 * kFormatDay + 23 * kFormatHour,
  };
  for (int64_t ago : agos) {
    const int64_t ms = kFormatNowMs - ago;
    std::optional<base::TimePoint> turn = relativeTextTurn(ms, now);
    // Stops the test here when there is no turn, because the lines below dereference it.
    ASSERT_TRUE(turn) << ago;
    EXPECT_GT(*turn, now) << ago;
    const std::string shown = relativeText(ms, now);
    // One millisecond before the turn the old text still stands, and at the turn itself it is
    // gone. Together the two checks fix the turn to the millisecond.
    EXPECT_EQ(relativeText(ms, *turn - std::chrono::milliseconds(1)), shown) << ago;
    EXPECT_NE(relativeText(ms, *turn), shown) << ago;
  }
  // A date stays as it is; nothing is shown for no instant.
  EXPECT_FALSE(relativeTextTurn(kFormatNowMs - 8 * kFormatDay, now));
  EXPECT_FALSE(relativeTextTurn(0, now));
}

TEST_F(Formatting, ADateIsTakenInTheLocalZone) {
  // 8 days ago at 02:00 UTC is still the day before in New York.
  zone.emplace("EST5");
  // Noon on 20 March less 8 days and 10 hours is 02:00 UTC on 12 March, which is 21:00 on 11 March
  // five hours behind.
  int64_t ms = kFormatNowMs - 8 * kFormatDay - 10 * kFormatHour;
  EXPECT_EQ(relativeText(ms, instantAt(kFormatNowMs)), "Mar 11");
}

TEST_F(Formatting, AnExpiryTurnsToExpiredAtItsInstant) {
  const base::TimePoint now = instantAt(kFormatNowMs);
  const int64_t ms = kFormatNowMs + 5 * kFormatMinute;
  std::optional<base::TimePoint> turn = expiryTextTurn(ms, now);
  ASSERT_TRUE(turn);
  // Up to the turn the text names the clock time of the expiry, here 12:05 PM, and does not count
  // down, so one turn is enough.
  EXPECT_EQ(expiryText(ms, *turn - 1ms), expiryText(ms, now));
  EXPECT_EQ(expiryText(ms, *turn), locales::FormatExpired());
  // Asking again at the turn gives nothing, which ends the waiting for a view that asks after each
  // turn.
  EXPECT_FALSE(expiryTextTurn(ms, *turn)) << "expired stays";
  EXPECT_FALSE(expiryTextTurn(0, now));
}

// An engine's time beyond the years a nanosecond clock names (1677 to 2262),
// such as one in microseconds where milliseconds belong, is written as the
// instant it names; the text that says "now" of it has no turn to wait for.
TEST_F(Formatting, ATimeBeyondTheClocksYearsIsWrittenAsItsOwn) {
  using namespace std::chrono;
  const base::TimePoint now = instantAt(kFormatNowMs);
  // The sum is held in minutes and then cast to milliseconds. It never passes through nanoseconds,
  // where the year 3000 would not fit in 64 bits.
  const int64_t year3000 =
      duration_cast<milliseconds>((sys_days{year{3000} / 1 / 2} + 15h + 4min).time_since_epoch())
          .count();
  // A negative count, as it lies before 1970. std::chrono carries the Gregorian calendar back past
  // 1582, so 4 March is a Gregorian date; a formatter that changed to the Julian calendar for old
  // years would print an earlier day.
  const int64_t year1500 =
      duration_cast<milliseconds>((sys_days{year{1500} / 3 / 4} + 9h + 5min).time_since_epoch())
          .count();
  EXPECT_EQ(skeletonDate(year3000, "yMMMd"), "Jan 2, 3000");
  EXPECT_EQ(skeletonDate(year1500, "yMMMd"), "Mar 4, 1500");
  EXPECT_EQ(clockText(year3000), "3:04 PM");
  EXPECT_EQ(relativeText(year3000, now), "now");
  EXPECT_FALSE(relativeTextTurn(year3000, now));
  // Nothing can be added to the largest count without overflow, so the turn cannot come from plain
  // addition to it.
  EXPECT_FALSE(relativeTextTurn(std::numeric_limits<int64_t>::max(), now));
  // Order against the present must survive the conversion. Wrapped to 64 bits, the year 3000 would
  // come out near -4.4e18 ns, before now, and the year 1500 near 3.6e18 ns, after now.
  EXPECT_GT(instantOfUnixMs(year3000), now);
  EXPECT_LT(instantOfUnixMs(year1500), now);
  EXPECT_EQ(expiryText(year3000, now), locales::FormatExpiresAt("3:04 PM"));
}

TEST_F(Formatting, TheNextLocalDayFollowsTheZonesCalendar) {
  // New York moves its clocks on 8 March 2026: that day lasts 23 hours.
  zone.emplace("EST5EDT,M3.2.0,M11.1.0");
  // The zone's rule starts summer time on the second Sunday of March. Midnight is therefore 05:00Z
  // on the 8th, five hours behind UTC, but 04:00Z on the 9th, four hours behind.
  const int64_t mar8Start = kFormatNowMs - 12 * kFormatDay - 7 * kFormatHour;  // 05:00Z
  const int64_t mar9Start = kFormatNowMs - 11 * kFormatDay - 8 * kFormatHour;  // 04:00Z
  // The argument is 17:00Z on 7 March, noon in New York.
  EXPECT_EQ(nextLocalDay(instantAt(kFormatNowMs - 12 * kFormatDay - 19 * kFormatHour)),
            instantAt(mar8Start));
  // The start of a day leads to the next day's start, not to itself. Adding a fixed 24 hours would
  // land at 01:00 on 9 March.
  EXPECT_EQ(nextLocalDay(instantAt(mar8Start)), instantAt(mar9Start));
  // The last nanosecond before midnight still belongs to the 8th.
  EXPECT_EQ(nextLocalDay(instantAt(mar9Start) - 1ns), instantAt(mar9Start));
}

// The day separator over an event from past the clock's years asks for the
// start of the day after the clock's last.
TEST_F(Formatting, TheDayAfterTheClocksLastIsHeldToItsLastInstant) {
  const base::TimePoint last = base::TimePoint::max();
  // The next midnight cannot be named by the clock, so the result equals the argument. At this
  // end, a caller cannot count on getting a later instant.
  EXPECT_EQ(nextLocalDay(last), last);
  EXPECT_EQ(nextLocalDay(instantOfUnixMs(std::numeric_limits<int64_t>::max())), last);
  // Nine hours ahead, the clock's end already falls on 12 April local time, so the offset must not
  // push the sum past the clock's range.
  zone.emplace("JST-9");
  EXPECT_EQ(nextLocalDay(last), last);
  // 2262-04-11T00:00:00Z, the start of the clock's last day in UTC.
  const base::TimePoint lastDay = base::TimePoint(std::chrono::seconds(9223286400));
  zone.emplace("UTC0");
  // The clock ends at about 23:47 UTC on this day, which makes its start the last UTC midnight
  // that can be returned. It is returned exactly, not held to the end.
  EXPECT_EQ(nextLocalDay(lastDay - 1s), lastDay);
}

TEST_F(Formatting, Durations) {
  struct Case {
    int64_t ms;
    std::string_view elapsed;
    std::string_view took;
  };
  // Both texts cut to whole seconds, leave out parts that are zero and treat a negative span as
  // zero. They differ between a minute and an hour: 90'000 ms is "1 min" elapsed, while the
  // finished time keeps its seconds as "1 min 30 sec".
  const Case cases[] = {
      {7'260'000, "2 hr 1 min", "2 hr 1 min"},
      {7'200'000, "2 hr", "2 hr"},
      {59'999, "59 sec", "59 sec"},
      {-5'000, "0 sec", "0 sec"},
      {90'000, "1 min", "1 min 30 sec"},
      {120'000, "2 min", "2 min"},
      {3'600'000, "1 hr", "1 hr"},
      {3'599'999, "59 min", "59 min 59 sec"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elapsedText(c.ms), c.elapsed) << c.ms;
    EXPECT_EQ(tookText(c.ms), c.took) << c.ms;
  }
}

TEST_F(Formatting, ClockLayoutsFollowTheLanguage) {
  // Calendar fields with no zone attached, so the fixture's zone plays no part in clockOf and
  // stampOf.
  const base::LocalTime t{.year = 2026, .month = 3, .day = 7, .hour = 15, .minute = 4};
  EXPECT_EQ(clockOf(t), "3:04 PM");
  EXPECT_EQ(stampOf(t, "2006-01-02 15:04"), "2026-03-07 3:04 PM");
  // Only the first clock in the layout takes the language's form; the second reads 15:04 even in
  // English. The layout's "1/2" gives month and day unpadded, where "01-02" pads them.
  EXPECT_EQ(stampOf(t, "1/2 15:04, not 15:04"), "3/7 3:04 PM, not 15:04");
  EXPECT_EQ(clockText(kFormatNowMs + 30 * kFormatMinute), "12:30 PM");
  EXPECT_EQ(clockText(0), "");
  EXPECT_EQ(expiryText(kFormatNowMs + 30 * kFormatMinute, instantAt(kFormatNowMs)),
            "Valid until 12:30 PM");
  // The expiry instant itself already counts as expired.
  EXPECT_EQ(expiryText(kFormatNowMs, instantAt(kFormatNowMs)), "Expired");
  EXPECT_EQ(expiryText(0, instantAt(kFormatNowMs)), "");
  // The hour is ignored, but the year is not: the same month and day of 2025 is another day.
  EXPECT_TRUE(sameDay(t, {.year = 2026, .month = 3, .day = 7, .hour = 23}));
  EXPECT_FALSE(sameDay(t, {.year = 2025, .month = 3, .day = 7}));
  locale.Set("zh-Hans");
  EXPECT_EQ(clockOf(t), "15:04");
  EXPECT_EQ(stampOf(t, "01-02 15:04"), "03-07 15:04");
  // Words kept for a time are those of its language, and of that time
  // alone: 16:08 is kept where 15:04 was.
  locale.Set("en");
  EXPECT_EQ(clockOf(t), "3:04 PM");
  EXPECT_EQ(clockOf({.year = 2026, .month = 3, .day = 7, .hour = 16, .minute = 8}), "4:08 PM");
}

// The local time of an instant is kept between frames: a new zone, set
// through the zone setting, reaches times already shown.
TEST_F(Formatting, AClockTimeFollowsTheZone) {
  EXPECT_EQ(clockText(kFormatNowMs), "12:00 PM");
  zone.emplace("CST-8");
  EXPECT_EQ(clockText(kFormatNowMs), "8:00 PM");
  // One second later falls in the same minute, and it must follow the new zone as well.
  EXPECT_EQ(clockText(kFormatNowMs + kFormatSecond), "8:00 PM");
  zone.emplace("UTC0");
  EXPECT_EQ(clockText(kFormatNowMs), "12:00 PM");
}

TEST_F(Formatting, ModelNames) {
  struct Case {
    std::optional<std::string> id;
    std::string_view want;
  };
  // The "claude-" prefix may be absent, case and outer spaces do not matter, and an eight-digit
  // date at the end is dropped, so 4-1-20250805 leaves 4.1. A tail such as "123" is neither date
  // nor version and gives the fallback. In GPT names each part is capitalised by itself, "4o"
  // stays as it is, and the empty part in "5--x" keeps both hyphens.
  const Case cases[] = {
      {"claude-opus-4-1-20250805", "Opus 4.1"},
      {" Sonnet ", "Sonnet"},
      {"claude-haiku-4-5", "Haiku 4.5"},
      {"CLAUDE-SONNET-4", "Sonnet 4"},
      {"fable-3-20250101", "Fable 3"},
      {"gpt-5-codex", "GPT-5-Codex"},
      {"gpt-4o-mini", "GPT-4o-Mini"},
      {"gpt-5--x", "GPT-5--X"},
      {"gpt-", "fallback"},
      {"o3", "fallback"},
      {"claude-opus-4-123", "fallback"},
      {"", "fallback"},
      {std::nullopt, "fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modelName(c.id, "fallback"), c.want) << c.id.value_or("<absent>");
  }
  EXPECT_EQ(modelEffort("claude-opus-4", "high", "x"), "Opus 4 · high");
  // An empty or absent effort drops the separator along with it.
  EXPECT_EQ(modelEffort("claude-opus-4", "", "x"), "Opus 4");
  EXPECT_EQ(modelEffort(std::nullopt, std::nullopt, "x"), "x");

  zibapi::Seat seat;
  seat.Name = "main";
  // A label of spaces counts as empty, so the seat's name stands in.
  seat.Label = "  ";
  seat.Effort = "high";
  EXPECT_EQ(seatLabelEffort(seat), "main · high");
  seat.Label = "Claude · Opus";
  seat.Effort = std::nullopt;
  EXPECT_EQ(seatLabelEffort(seat), "Claude · Opus");
  // Without a short name, the label is cut at its " · ", so "Claude · Opus" gives "Claude". A
  // short name, once set, wins over the label.
  EXPECT_EQ(seatShortEffort(seat), "Claude");
  seat.Short = "C";
  seat.Effort = "low";
  EXPECT_EQ(seatShortEffort(seat), "C · low");
}

TEST_F(Formatting, ApprovalTitlesMatchTheToolExactly) {
  struct Case {
    std::string_view tool;
    std::string_view want;
  };
  // Case counts: "Bash" has its own wording, while "bash" is treated as an unknown tool and quoted
  // by name. The four editing tools share one question.
  const Case cases[] = {
      {"", "Allow this step?"},
      {"Read", "Allow reading this file?"},
      {"Bash", "Allow this command?"},
      {"bash", "Allow bash?"},
      {"Edit", "Allow changes to this file?"},
      {"Write", "Allow changes to this file?"},
      {"MultiEdit", "Allow changes to this file?"},
      {"NotebookEdit", "Allow changes to this file?"},
      {"WebFetch", "Allow opening this webpage?"},
      {"mcp__x", "Allow mcp__x?"},
  };
  for (const Case& c : cases) EXPECT_EQ(approvalTitle(c.tool), c.want) << c.tool;
}

TEST_F(Formatting, OutcomeWordsAndLeadingSymbols) {
  EXPECT_EQ(outcomeText("approved", "✓ Approved by the rule", true), "Approved by the rule");
  // A text made up of symbols and spaces is empty once stripped, and the outcome's own word takes
  // over.
  EXPECT_EQ(outcomeText("rejected", " ✓ • ", true), "Rejected");
  struct Case {
    std::string_view outcome;
    bool approval;
    std::string_view want;
  };
  // In these cases the approval flag changes the wording for "voided" and "expired", where it adds
  // that the command was not run. "used" reads the same as "approved", and an empty outcome still
  // gets a word.
  const Case cases[] = {
      {"used", true, "Approved"},
      {"approved", false, "Approved"},
      {"answered", false, "Answered"},
      {"voided", true, "Not answered. The command was not run."},
      {"voided", false, "Voided"},
      {"expired", true, "Approval expired. The command was not run."},
      {"expired", false, "Expired without an answer"},
      {"ended", false, "This turn has ended. Your answer will be sent to Kuvo as a new message."},
      {"", false, "Handled"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcomeText(c.outcome, "", c.approval), c.want) << c.outcome;
  }
  EXPECT_EQ(stripLeadingSymbols("  → 12 files  "), "12 files");
  // Symbols are removed from the front only, so the closing bracket stays.
  EXPECT_EQ(stripLeadingSymbols("「好」"), "好」");
  // Letters and digits outside ASCII also end the stripping: the accented letter here and the
  // Arabic-Indic digit below are text, not symbols.
  EXPECT_EQ(stripLeadingSymbols("** éclair"), "éclair");
  EXPECT_EQ(stripLeadingSymbols("٣ items"), "٣ items");
  // The byte 0xFF never occurs in UTF-8. It is skipped like a symbol and does not stop the scan.
  EXPECT_EQ(stripLeadingSymbols("\xff ok"), "ok");
}

// Leaves the task number unset, so cardSource gives "Kuvo" until a test fills it in.
appstate::Card approvalCard(std::string label, std::string summary, std::string tool) {
  appstate::Card card;
  card.Item.Target = "approval";
  zibapi::Approval a;
  a.Label = std::move(label);
  a.Summary = std::move(summary);
  a.Tool = std::move(tool);
  card.Item.Approval = a;
  return card;
}

TEST_F(Formatting, CardLines) {
  appstate::Card plain = approvalCard("", " Run the tests ", "Bash");
  EXPECT_EQ(cardSource(plain), "Kuvo");
  // Without a label the summary moves up to be the heading, and cardSummary is then empty so that
  // the same words do not appear twice.
  EXPECT_EQ(cardHeading(plain), "Run the tests");
  EXPECT_EQ(cardSummary(plain), "");
  appstate::Card labelled = approvalCard(" Tests ", "Run the tests", "Bash");
  labelled.Item.Approval->Task = 7;
  EXPECT_EQ(cardSource(labelled), "Task #7");
  EXPECT_EQ(cardHeading(labelled), "Tests");
  EXPECT_EQ(cardSummary(labelled), "Run the tests");
  // With neither label nor summary, the heading falls back to the approval question for the tool.
  EXPECT_EQ(cardHeading(approvalCard("", " ", "Read")), "Allow reading this file?");

  appstate::Card question;
  question.Item.Target = "question";
  question.Item.Question = zibapi::Question{};
  question.Item.Question->Item.Question = "Which branch?";
  question.Item.Question->Item.Header = " Deploy ";
  EXPECT_EQ(cardSource(question), "Kuvo · Deploy");
  EXPECT_EQ(cardHeading(question), "Which branch?");
  // A plan leaves its header out of the source line, though the header is still set.
  question.Item.Question->Kind = "plan";
  EXPECT_EQ(cardSource(question), "Kuvo");
  EXPECT_EQ(cardHeading(appstate::Card{}), "Needs you");
}

TEST_F(Formatting, EventLines) {
  zibapi::Event approval;
  approval.Type = "approval";
  approval.Approval = zibapi::Approval{};
  approval.Approval->Task = 12;
  // Runs of line breaks, tabs and spaces become one space, which keeps the event on a single line.
  approval.Approval->Summary = "Run\n  the \t tests";
  EXPECT_EQ(settledLine(approval), "#12 Run the tests");
  // The summary already names #12, so the task number is not put in front again.
  approval.Approval->Summary = "Fix #12 now";
  EXPECT_EQ(settledLine(approval), "Fix #12 now");
  // The fallback sentence stands alone, without the task number.
  approval.Approval->Summary = "";
  EXPECT_EQ(settledLine(approval), "Kuvo needs your approval");

  zibapi::Event question;
  question.Type = "question";
  question.Question = zibapi::Question{};
  question.Question->Item.Question = " What\nnext? ";
  EXPECT_EQ(settledLine(question), "What next?");
  question.Question->Item.Question = " ";
  EXPECT_EQ(settledLine(question), "Kuvo has a question");
  question.Question->Kind = "plan";
  EXPECT_EQ(cardLine(question), "Kuvo needs you to confirm a plan");
  EXPECT_EQ(cardLine(zibapi::Event{}), "Kuvo needs your attention");

  zibapi::Event session;
  session.Reason = "context";
  EXPECT_EQ(sessionLine(session),
            "The conversation grew too long. Kuvo started a new session (previous work has been "
            "saved).");
  session.Reason = "other";
  EXPECT_EQ(sessionLine(session), "Kuvo started a new session");
  EXPECT_EQ(timelineLabel("zib"), "Kuvo");
  EXPECT_EQ(timelineLabel("review"), "Kuvo on the report");
  // An unknown name gets a neutral label and is not shown itself.
  EXPECT_EQ(timelineLabel("someone"), "Note");
}

TEST_F(Formatting, MarkdownThemeTakesThePaletteOfTheCurrentTheme) {
  const orvo::ui::Theme light = orvo::ui::LightTheme();
  orvo::markdown::Theme md = markdownTheme(light);
  // Relies on the first theme being current, as it is at start, because markdownTheme takes the
  // index from the shared slot and only the light or dark mode from its argument.
  const palette& warm = themes()[0].light;
  EXPECT_EQ(md.FontSize, 14);
  EXPECT_EQ(md.LineHeight, 1.5f);
  EXPECT_EQ(md.Text, warm.ink);
  EXPECT_EQ(md.Strong, warm.inkStrong);
  EXPECT_EQ(md.QuoteBar, warm.buttonLine);
  EXPECT_EQ(md.TableHeader, warm.card2);
  // The code font is not part of the palette and stays the toolkit's own.
  EXPECT_EQ(md.CodeFont, orvo::markdown::DefaultTheme(light).CodeFont);

  setCurrentTheme(1);
  md = markdownTheme(orvo::ui::DarkTheme());
  // The slot is shared by the whole process, so it is put back before the checks; md already holds
  // its colours.
  setCurrentTheme(0);
  EXPECT_EQ(md.Link, themes()[1].dark.accent);
  EXPECT_EQ(md.CodeBlockBorder, themes()[1].dark.line);
}

}  // namespace
}  // namespace kuvo::mac
