/*
 * Compares the message accessors with literal English and Chinese text while a ScopedLocale
 * decides the current language. A test creates its ScopedLocale, switches with Set on that same
 * object, and the destructor removes the locale function again, so no language leaks into the next
 * test. Expected strings are spelled out in full where spacing, punctuation or plural forms
 * matter; long texts are checked by their beginning, end or a fragment.
 */
#include "apps/mac/locales/messages.h"

#include <gtest/gtest.h>

#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/locales/locale_test_support.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::locales {
namespace {

TEST(Accessors, FollowTheCurrentLanguage) {
  // Has to come before the ScopedLocale: its constructor installs the locale function, and this
  // line covers the state without one.
  EXPECT_EQ(LanguageTitle(), "语言") << "no locale function: the source language";
  ScopedLocale locale("en");
  EXPECT_EQ(LanguageTitle(), "Language");
  EXPECT_EQ(LanguageNoteSystem("English"), "Following macOS, currently English.");
  locale.Set("zh-Hans");
  EXPECT_EQ(LanguageTitle(), "语言");
  EXPECT_EQ(LanguageNoteSystem("简体中文"), "跟随 macOS，目前使用简体中文。");
  // A regional tag finds its base language: "en-GB" reads the English file, while "de" below has
  // no file and gets the Chinese source text.
  locale.Set("en-GB");
  EXPECT_EQ(LanguageTitle(), "Language");
  locale.Set("de");
  EXPECT_EQ(LanguageTitle(), "语言") << "a language without a file falls back to the source";
}

// A Messages object keeps the locale it was made with: with the current tag at "zh-Hans",
// Messages("en") still answers "Close", and Messages("zh-Hans") agrees with the free function.
TEST(Accessors, MessagesFormatInTheirOwnLocale) {
  ScopedLocale locale("zh-Hans");
  EXPECT_EQ(Messages("en").CommonClose(), "Close");
  EXPECT_EQ(Messages("zh-Hans").CommonClose(), CommonClose());
  EXPECT_EQ(Messages("en").ActionFolderLocal("/tmp/x"),
            "/tmp/x isn’t on the other Mac. This folder is only on this Mac.");
  // A key chosen at run time formats as its accessor does.
  EXPECT_EQ(AppCatalog()->Format(orvo::i18n::Locale(), "actionFolderLocal", {{"value", "/tmp/x"}}),
            ActionFolderLocal("/tmp/x"));
}

// The third argument is a flag passed as text, and just "true" shows the last count: "yes" drops
// it as "false" does. The English result ends in a space because CloudDevicesNote puts its next
// sentence straight after it; the Chinese one ends in a full-width stop and needs none.
TEST(Accessors, DeviceCountsLeaveOutOtherDevicesUnlessFlagged) {
  ScopedLocale locale("en");
  EXPECT_EQ(CloudDeviceCounts(1, 2, "true", 3), "1 iPhone, 2 Macs, 3 other devices. ");
  EXPECT_EQ(CloudDeviceCounts(1, 2, "false", 3), "1 iPhone, 2 Macs. ");
  EXPECT_EQ(CloudDeviceCounts(2, 1, "yes", 1), "2 iPhones, 1 Mac. ");
  EXPECT_EQ(CloudDeviceCounts(0, 1, "true", 1), "0 iPhones, 1 Mac, 1 other device. ");
  std::string note = CloudDevicesNote(CloudDeviceCounts(1, 2, "false", 0));
  EXPECT_TRUE(note.starts_with("1 iPhone, 2 Macs. To add a phone")) << note;
  locale.Set("zh-Hans");
  EXPECT_EQ(CloudDeviceCounts(1, 2, "true", 3), "1 台 iPhone、2 台 Mac、3 台其他设备。");
}

// The read time is passed in both cases; with the flag at "false" it must not appear in the text.
TEST(Accessors, UserSummaryAddsTheReadTimeWhenFlagged) {
  ScopedLocale locale("en");
  EXPECT_EQ(CloudUsersSummary(2, 1, 3, "false", "9:05 PM"),
            "2 accounts, 1 online today, 3 devices in use.");
  EXPECT_EQ(CloudUsersSummary(1, 0, 1, "true", "9:05 PM"),
            "1 account, 0 online today, 1 device in use. Read at 9:05 PM.");
  locale.Set("zh-Hans");
  EXPECT_EQ(CloudUsersSummary(1, 0, 1, "true", "21:05"),
            "1 个账号，今天 0 个在线，1 台设备在用。读取于 21:05。");
  EXPECT_EQ(CloudUsersSeparator(), "、");
  locale.Set("en");
  EXPECT_EQ(CloudUsersSeparator(), ", ");
  EXPECT_EQ(FirstrunListSeparator(), ", ");
}

// Each number picks its own plural form: (1, 5) gives "minute" with "seconds", and (2, 1) gives
// "hours" with "minute".
TEST(Accessors, DurationsJoinTheirPluralForms) {
  ScopedLocale locale("en");
  EXPECT_EQ(ChatProgressMinutesSeconds(1, 5), "1 minute 5 seconds");
  EXPECT_EQ(ChatProgressHoursMinutes(2, 1), "2 hours 1 minute");
  // Two independent flags, each followed by its text: the first adds the elapsed time in brackets,
  // the second the latest step after a dot. With both at "false" the bare sentence remains.
  EXPECT_EQ(ChatProgressWorking("true", "2 minutes", "false", ""),
            "Still working (2 minutes elapsed)");
  EXPECT_EQ(ChatProgressWorking("false", "", "false", ""), "Still working");
  EXPECT_EQ(ChatProgressWorking("true", "5 seconds", "true", "Reading logs"),
            "Still working (5 seconds elapsed) · Latest: Reading logs");
  EXPECT_EQ(ChatProgressDone("false", "1 minute"), "Done");
  locale.Set("zh-Hans");
  EXPECT_EQ(ChatProgressMinutesSeconds(1, 5), "1 分钟 5 秒");
}

// Callers pass year, month and day in that order whatever the language; the message places them,
// so 2025, 3, 7 reads "3/7/2025" or "2025年3月7日".
TEST(Accessors, DatesOrderTheirPartsByLanguage) {
  ScopedLocale locale("en");
  EXPECT_EQ(ChatDayDate("3", "7"), "3/7");
  EXPECT_EQ(ChatYearDate("2025", "3", "7"), "3/7/2025");
  locale.Set("zh-Hans");
  EXPECT_EQ(ChatDayDate("3", "7"), "3月7日");
  EXPECT_EQ(ChatYearDate("2025", "3", "7"), "2025年3月7日");
}

TEST(Accessors, PluralsPickTheirCaseByTheRightArgument) {
  ScopedLocale locale("en");
  EXPECT_EQ(AttachOverLimit(20, 3), "Up to 20 attachments: remove 3 to send");
  EXPECT_EQ(AisGroupCount(1, "Free to use"), "1 AI · Free to use");
  EXPECT_EQ(AisGroupCount(4, "Free to use"), "4 AIs · Free to use");
  EXPECT_EQ(GithubOfTotal(3, 10), "3 of 10");
  // English groups the digits of a number argument, 2,000, and Chinese below leaves 2000
  // ungrouped, so callers pass the number and not formatted text.
  EXPECT_EQ(CardsReasonLimit(2000), "Use up to 2,000 characters for the reason.");
  EXPECT_TRUE(FirstrunProviderKeyRefused("Kimi", 1, "(401)")
                  .starts_with("Kimi didn’t accept this key at any of the 1 endpoint tried."));
  locale.Set("zh-Hans");
  EXPECT_EQ(CardsReasonLimit(2000), "理由最多可写 2000 个字符。");
  EXPECT_EQ(AttachOverLimit(20, 3), "最多 20 个附件：请移除 3 个后再发送");
}

TEST(Accessors, AnyValueArgumentsShowAnErrorByItsText) {
  ScopedLocale locale("en");
  EXPECT_EQ(FirstrunMirrorVersionUnreadable(base::Error::New("unexpected end of JSON input")),
            "Couldn’t read the mirror’s version information: unexpected end of JSON input");
  // An error made from a message key shows that key's text, here "Unpaired", when another message
  // embeds it; the key itself must not reach the reader.
  base::Error inner = NewError("stateUnpaired");
  EXPECT_EQ(FirstrunMirrorUnpackFailed(inner), "Couldn’t unpack the download: Unpaired");
  EXPECT_EQ(CloudCLIExited("exit status 2"), "Kuvo exited: exit status 2");
}

TEST(Accessors, PluralFormsThatReadTheSameStillSelect) {
  ScopedLocale locale("en");
  EXPECT_EQ(FormatMinutesAgo(1), "1m ago");
  EXPECT_EQ(FormatMinutesAgo(25), "25m ago");
  EXPECT_EQ(FormatHoursMinutes(2, 5), "2 hr 5 min");
  EXPECT_EQ(QueueCount(1), "Queued · 1");
  EXPECT_EQ(QueueCount(4), "Queued · 4");
  EXPECT_EQ(ReviewDays(3), "3d");
  EXPECT_EQ(OutputsCount(1), "1 output");
  // Zero takes the English plural form, "0 outputs"; the singular is for exactly 1.
  EXPECT_EQ(OutputsCount(0), "0 outputs");
  EXPECT_EQ(ToolkitFork(1), "fork 1 behind");
  EXPECT_EQ(ToolkitFork(3), "fork 3 behind");
  EXPECT_EQ(TaskUsageSeconds(5), "5s");
  // The noun follows the total and not the finished count: (1, 3) reads "steps" although one is
  // done, and (1, 1) reads "step".
  EXPECT_EQ(TaskPlanProgress(1, 3), "1 of 3 steps done");
  EXPECT_EQ(TaskPlanProgress(1, 1), "1 of 1 step done");
  EXPECT_TRUE(
      ReviewRecentPartial(20, 57, 7).starts_with("Latest 20 of 57 records in the last 7 days."));
  EXPECT_TRUE(CloudInvitesNote(1).ends_with("lasts 1 day."));
  locale.Set("zh-Hans");
  EXPECT_EQ(TaskUsageSeconds(5), "5秒");
  EXPECT_EQ(TaskPlanProgress(1, 3), "已完成 1/3 步");
  EXPECT_NE(CloudInvitesNote(7).find("7 天内有效"), std::string::npos);
}

// An unlisted value must still give a full sentence: "timeout" matches neither "unreachable" nor
// "noUse" and reads "couldn't be checked". Each time has a "some" or "none" flag before it, and
// "none" leaves the time out of the sentence.
TEST(Accessors, SelectsTakeTheirOtherBranchForAnyOtherValue) {
  ScopedLocale locale("en");
  EXPECT_EQ(TaskSendReply("kuvo"), "Replying to Kuvo’s reply");
  EXPECT_EQ(TaskSendReply("report"), "Replying to report");
  EXPECT_EQ(ToolkitMachine("mini", "unreachable", "none", "", "none", ""),
            "mini didn't answer; never checked");
  EXPECT_EQ(ToolkitMachine("mini", "noUse", "some", "10:30", "some", "09:12"),
            "mini has no use command at 10:30; showing 09:12");
  EXPECT_EQ(ToolkitMachine("mini", "timeout", "none", "", "none", ""),
            "mini couldn't be checked; never checked");
  locale.Set("zh-Hans");
  EXPECT_EQ(ToolkitMachine("mini", "noUse", "some", "10:30", "some", "09:12"),
            "mini没有 use 命令（10:30）；显示 09:12 的结果");
  EXPECT_EQ(ToolkitMachine("mini", "unreachable", "none", "", "none", ""),
            "mini没有响应；从未检查过");
}

// Whitespace is part of these texts: a section that starts with two line breaks can be appended to
// what precedes it, so trimming a translation would run the parts together.
TEST(Accessors, LayoutOtherCodeReliesOn) {
  ScopedLocale locale("en");
  EXPECT_EQ(FeedbackCardRecentLog(1, "line one"), "\n\nRecent log (1 line):\nline one");
  EXPECT_EQ(FeedbackCardSystemDetails("1.2", "macOS 15", "Mac14,2"),
            "\n\nKuvo: 1.2\nSystem: macOS 15\nMac model: Mac14,2");
  EXPECT_EQ(GithubPickPrompt("a/b", "https://github.com/a/b"),
            "a/b from GitHub picks (https://github.com/a/b)\n\n");
  EXPECT_EQ(FindModalOlderNote().substr(0, 2), " E");
  EXPECT_NE(ReviewSearchHint("both Macs", "tomorrow morning").find('\n'), std::string::npos);
  // No time is passed in, so the result is a fixed pattern written as a sample time: 12-hour in
  // English, 24-hour "15:04" in Chinese.
  EXPECT_EQ(FormatClock(), "3:04 PM");
  EXPECT_EQ(SeatsDateFormat(), "Jan 2 3:04 PM");
  // A task number is a name and not a quantity: 1234 stays ungrouped, unlike the 2,000 of the
  // reason limit.
  EXPECT_EQ(TaskHeaderTask(1234), "Task #1234");
  locale.Set("zh-Hans");
  EXPECT_EQ(FindModalOlderNote().substr(0, 1), " ");
  EXPECT_NE(ReviewSearchHint("两台 Mac", "明天早上").find('\n'), std::string::npos);
  EXPECT_EQ(FirstrunListSeparator(), "、");
  EXPECT_EQ(FormatClock(), "15:04");
  EXPECT_EQ(SeatsDateFormat(), "1月2日 15:04");
  EXPECT_TRUE(AgreementText().starts_with("Kuvo 许可协议\n版本 2026-11-10\n"));
  locale.Set("en");
  EXPECT_TRUE(AgreementText().starts_with("Kuvo License Agreement\nVersion 2026-11-10\n"));
}

TEST(Accessors, CallsWithoutArgumentsFollowALanguageSwitch) {
  ScopedLocale locale("en");
  EXPECT_EQ(SkillsTitle(), "Skills");
  // The repeated call gives a remembered text the chance to be served; if it were kept without
  // regard to language, the call after Set would still answer "Skills".
  EXPECT_EQ(SkillsTitle(), "Skills");
  locale.Set("zh-Hans");
  EXPECT_EQ(SkillsTitle(), "技能");
}

}  // namespace
}  // namespace kuvo::locales
