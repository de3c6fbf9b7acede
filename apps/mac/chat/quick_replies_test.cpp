/*
 * Runs the parser of invited answers over whole reports, then its parts on their own: leads,
 * sentence ends, labels and the fixed asks. The expected lists hold the answers in the order they
 * are written, and an empty list means that no button is offered. The last test covers quietLeft,
 * whose state is a map of first sightings that the caller keeps between calls.
 */
#include "apps/mac/chat/quick_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/chat/send_quiet.h"
#include "apps/mac/locales/messages.h"

namespace kuvo::mac {
namespace {

using answers = std::vector<std::string>;

// Rows that look alike differ in one rule. After an ASCII word and a space, a lead counts when a
// place word stands in its last clause: in "在这里，type " the 在 is at byte 0 but the clause starts at
// byte 12, so nothing is offered. A bold label also needs the sentence to end after the answers,
// which 吧 does not do. The row with five alternatives stops at the limit of four.
TEST(QuickReplies, ChoicesFoundInReports) {
  struct tc {
    const char* name;
    std::string text;
    answers want;
  } cases[] = {
      {"lead word and an alternative", "你可以回「继续」或「停下」。", {"继续", "停下"}},
      {"non-lead ending", "之前回「好」", {}},
      {"non-lead ending before a lead word", "不要回「好」", {}},
      {"empty lead", "回「好」", {"好"}},
      {"bold label, line ends", "**选一个：**回「甲」或「乙」", {"甲", "乙"}},
      {"bold label, sentence ends", "**选一个：**回「甲」或「乙」。", {"甲", "乙"}},
      {"bold label, sentence goes on", "**选一个：**回「甲」或「乙」吧", {}},
      {"English word then a space", "Reply 回「好」", {}},
      {"English word in a clause with 在", "在 terminal 回「好」", {"好"}},
      {"clause cut at a separator", "在这里，type 回「好」", {}},
      {"quote before 回", "“回「好」", {}},
      {"colon is punctuation", "请选择：回「是」/「否」", {"是", "否"}},
      {"full-width colon after 回", "就回：「行」", {"行"}},
      {"several alternatives",
       "回「一」、「二」／「三」或者「四」或「五」",
       {"一", "二", "三", "四"}},
      {"repeat kept once, marks trimmed", "回「 **好** 」或「`好`」或「坏」", {"好", "坏"}},
      {"punctuation only dropped", "回「？！」或「好」", {"好"}},
      {"fenced", "```\n回「好」\n```\n回「坏」", {"坏"}},
      {"tilde fence left open", "~~~go\n回「好」\n回「坏」", {}},
      {"quotation", "> 回「好」", {}},
      {"second line", "done.\n你就回「好」", {"好"}},
      {"two invitations on a line", "回「甲」，或者你可以回「乙」", {"甲", "乙"}},
  };
  for (const tc& c : cases) EXPECT_EQ(replyChoices(c.text), c.want) << c.name;
}

// A long line of offers (a report of 1.2 MB) is read once: the lead of each
// offer went back over the whole line before it, which took the frames that
// draw the report minutes each.
TEST(QuickReplies, ALongLineOfOffersIsReadOnce) {
  // One offer is 12 bytes, so 100'000 of them make the 1.2 MB. The "b " puts an ASCII word and a
  // space before the next 回, which makes the clause scan decide each later lead. The answer is the
  // same each time, so the list never reaches four and the line is read to its end.
  auto offers = [](int count) {
    std::string out;
    for (int i = 0; i < count; i++) out += "回「a」b ";
    return out;
  };
  struct tc {
    std::string text;
    answers want;
  } cases[] = {
      {"在 x" + offers(100'000), {"a"}},  // each lead's clause holds the 在
      {"在 x" + offers(50), {"a"}},
      {"在，x" + offers(50), {}},                  // cut off by the separator
      {"x" + offers(50) + "在 b 回「c」", {"c"}},  // a 在 after them places none of them
  };
  // A failure prints the first 12 bytes, not the whole line.
  for (const tc& c : cases) EXPECT_EQ(replyChoices(c.text), c.want) << c.text.substr(0, 12);
}

TEST(QuickReplies, LeadsAndEnds) {
  EXPECT_TRUE(replyLead("**选一个：**").labeled);
  EXPECT_TRUE(replyLead("选:**").lead);
  EXPECT_FALSE(replyLead("你好").lead);
  // Trailing spaces and tabs are dropped before the lead words are compared.
  EXPECT_TRUE(replyLead("请 \t").lead);
  // Spaces, asterisks and backquotes before the end word are skipped.
  EXPECT_TRUE(replyEnd(" *`即可"));
  EXPECT_TRUE(replyEnd("、"));
  EXPECT_FALSE(replyEnd("吧"));
}

TEST(QuickReplies, LabelsKeepTwentyFourCharacters) {
  std::string thirty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  EXPECT_EQ(replyLabel(thirty), "一二三四五六七八九十一二三四五六七八九十一二三四…");
  // Each of these characters takes three bytes, so this is exactly 24 characters, the longest
  // answer that is not cut.
  std::string twentyFour = thirty.substr(0, 24 * 3);
  EXPECT_EQ(replyLabel(twentyFour), twentyFour);
  // Shortening is for the label; the answer itself stays whole.
  EXPECT_EQ(replyChoices("回「" + thirty + "」"), answers{thirty});
}

TEST(QuickReplies, QuickAsksInOrder) {
  std::vector<quickReply> asks = quickAsks();
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].label, locales::CommonContinue());
  EXPECT_EQ(asks[0].text, locales::CommonContinue());
  EXPECT_EQ(asks[1].label, locales::TasksProgressQuestion());
  EXPECT_EQ(asks[1].text, locales::TasksProgressMessage());
}

TEST(SendQuiet, QuietForOneAndAHalfSecondsAfterFirstSight) {
  std::map<std::string, base::TimePoint> seen;
  base::TimePoint t0 = base::TimePoint() + std::chrono::hours(1000);
  using ms = std::chrono::milliseconds;
  // The first call for a key records the time and returns the full period.
  EXPECT_EQ(quietLeft(seen, "task:a", t0), ms(1500));
  struct tc {
    ms at;
    ms left;
  } cases[] = {{ms(0), ms(1500)}, {ms(1499), ms(1)}, {ms(1500), ms(0)}, {ms(60000), ms(0)}};
  // Asking again does not restart the period: the time left counts from t0 and stops at zero.
  for (const tc& c : cases) EXPECT_EQ(quietLeft(seen, "task:a", t0 + c.at), c.left) << c.at.count();
  // A key first seen later has its own period.
  EXPECT_EQ(quietLeft(seen, "task:b", t0 + ms(2000)), ms(1500));

  // Past 64 keys, sightings older than an hour are forgotten.
  for (int i = 0; i < 64; ++i) (void)quietLeft(seen, "k" + std::to_string(i), t0);
  // The map now holds 66 keys, all last recorded more than an hour before this time, so the next
  // call clears them and keeps "fresh" alone.
  base::TimePoint later = t0 + std::chrono::hours(2);
  EXPECT_EQ(quietLeft(seen, "fresh", later), ms(1500));
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(quietLeft(seen, "task:a", later), ms(1500)) << "seen anew";
}

}  // namespace
}  // namespace kuvo::mac
