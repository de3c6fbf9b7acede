// The fixed text patterns on the inputs that matter to their users, and the
// shared values made beside them.

#include "apps/mac/views/patterns.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <thread>

#include "apps/mac/internal/features/features.h"
#include "apps/mac/views/shared_values.h"

namespace kuvo::mac {
namespace {

// The groups of a search that took part, joined by "|"; "<none>" when the
// text does not match.
std::string groupsFound(const RE2& re, const std::string& text) {
  std::string first, second;
  // RE2 refuses a match that is given more outputs than the pattern has groups, so a one-group
  // pattern must be asked for one only.
  if (re.NumberOfCapturingGroups() == 1) {
    if (!RE2::PartialMatch(text, re, &first)) return "<none>";
    return first;
  }
  if (!RE2::PartialMatch(text, re, &first, &second)) return "<none>";
  // A group that took no part leaves its string empty, so joining the two yields the other: a
  // heading fills group 1 or group 2, and a bare "owner/name" has no note.
  if (first.empty() || second.empty()) return first + second;
  return first + "|" + second;
}

TEST(Patterns, ClaudeModelIds) {
  struct Case {
    std::string id;
    std::string family, major, minor;
  };
  // Missing versions come back as empty strings. In "sonnet-4-20250514" the eight digits cannot be
  // the minor version, which has two at most, so they match the date part, which is not captured.
  const Case accepted[] = {
      {"opus", "opus", "", ""},
      {"claude-sonnet", "sonnet", "", ""},
      {"haiku-4", "haiku", "4", ""},
      {"claude-opus-4-1", "opus", "4", "1"},
      {"claude-fable-3-12", "fable", "3", "12"},
      {"claude-opus-4-1-20250805", "opus", "4", "1"},
      {"sonnet-4-20250514", "sonnet", "4", ""},
  };
  for (const Case& c : accepted) {
    std::string family, major, minor;
    ASSERT_TRUE(RE2::FullMatch(c.id, claudeModelPattern(), &family, &major, &minor)) << c.id;
    EXPECT_EQ(family + "/" + major + "/" + minor, c.family + "/" + c.major + "/" + c.minor) << c.id;
  }
  // "4-123" has too many digits for a minor version and too few for a date, and "2025" is no
  // eight-digit date either. Capitals fail because the pattern is written in lower case.
  for (const char* id : {"claude-opus-4-123", "Opus", "claude-Sonnet-4", "claude-opus-4-1-2025",
                         "gpt-4", "claude-", "opus-4-1-20250805x", ""}) {
    EXPECT_FALSE(RE2::FullMatch(id, claudeModelPattern())) << id;
  }
}

TEST(Patterns, TerminalNamesNeverCarryShellSyntax) {
  // 1 + 31 = 32 characters, the longest name accepted; the same name with "c" added has 33 and is
  // refused below.
  const std::string longest = "a" + std::string(31, 'b');
  for (const std::string& name :
       {std::string("kuvo"), std::string("a"), std::string("task-12_b"), longest}) {
    EXPECT_TRUE(RE2::FullMatch(name, terminalNamePattern())) << name;
  }
  // Besides quotes, blanks and semicolons, the list has names that only break the form: a capital,
  // a leading digit, and a leading hyphen, which a command could take for an option.
  for (const std::string& name :
       {std::string("my term"), std::string("a'b"), std::string("a\"b"), std::string("a;rm -rf"),
        std::string("Kuvo"), std::string("1abc"), std::string("-a"), std::string(""),
        std::string("a\nb"), longest + "c"}) {
    EXPECT_FALSE(RE2::FullMatch(name, terminalNamePattern())) << name;
  }
  EXPECT_TRUE(RE2::FullMatch("/usr/local/bin/zezur-core", programPathPattern()));
  // "/" alone fails because at least one character must follow the leading slash.
  for (const char* path : {"bin/zezur", "/a b", "/a;b", "/a$(x)", "/"}) {
    EXPECT_FALSE(RE2::FullMatch(path, programPathPattern())) << path;
  }
  // 1 + 62 = 63 characters, the longest alias accepted. Unlike a terminal name, an alias may hold
  // capitals and dots and may begin with a digit.
  const std::string host = "m" + std::string(62, '1');
  EXPECT_TRUE(RE2::FullMatch(host, hostAliasPattern()));
  EXPECT_TRUE(RE2::FullMatch("mac-mini.local", hostAliasPattern()));
  for (const std::string& alias : {host + "1", std::string("-host"), std::string("a b"),
                                   std::string("host;x"), std::string("")}) {
    EXPECT_FALSE(RE2::FullMatch(alias, hostAliasPattern())) << alias;
  }
}

// The search is not anchored, so words may surround the reply. The quoted part excludes both
// styles of bracket and the newline, which is why a nested pair gives no match.
TEST(Patterns, RepliesStayInsideOneBracketPairOnOneLine) {
  const std::string eighty(80, 'x');
  // The limit counts characters, not bytes: these 240 bytes pass, and one more character, 243
  // bytes, fails.
  std::string eightyWide;  // 80 characters of three bytes each
  for (int i = 0; i < 80; ++i) eightyWide += "好";
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"回：「好的」", "好的"},
      {"请回:『继续部署』吧", "继续部署"},
      {"回 \t「ok」", "ok"},
      {"回「" + eighty + "」", eighty},
      {"回「" + eighty + "x」", "<none>"},
      {"回「" + eightyWide + "」", eightyWide},
      {"回「" + eightyWide + "好」", "<none>"},
      {"回「第一行\n第二行」", "<none>"},
      {"回「外「内」」", "<none>"},
      {"回「」", "<none>"},
      {"回复「好」", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(groupsFound(replyPattern(), c.text), c.want) << c.text;
  // Only blanks may come before the joining word, so "然后或「x」" fails, and only blanks may stand
  // between it and the bracket, so "或是「x」" fails.
  const Case alternatives[] = {
      {"或「停下」", "停下"},    {"  或者 『换个方法』", "换个方法"},
      {"、「a」", "a"},          {"/「b」", "b"},
      {"／「c」", "c"},          {"或是「x」", "<none>"},
      {"然后或「x」", "<none>"},
  };
  for (const Case& c : alternatives) {
    EXPECT_EQ(groupsFound(replyAlternativePattern(), c.text), c.want) << c.text;
  }
}

TEST(Patterns, PickLines) {
  struct Case {
    // A reference, since RE2 cannot be copied; the patterns outlive the test.
    const RE2& re;
    std::string text;
    std::string want;
  };
  // For "# **Bold**" the first alternative of the heading pattern wins, which keeps the asterisks
  // out of the group. The count keeps its commas, so a caller has to remove them before converting
  // it to a number.
  const Case cases[] = {
      {linkLinePattern(), "https://github.com/a/b", "https://github.com/a/b"},
      {linkLinePattern(), "<https://github.com/a/b>", "https://github.com/a/b"},
      {linkLinePattern(), "- <http://x.y/z?q=1>", "http://x.y/z?q=1"},
      {linkLinePattern(), "see https://x.y", "<none>"},
      {linkLinePattern(), "https://a b", "<none>"},
      {linkLinePattern(), "ftp://x.y", "<none>"},
      {repoLinePattern(), "- **owner/name** (a note)", "owner/name|a note"},
      {repoLinePattern(), "owner/name.js（全角说明）", "owner/name.js|全角说明"},
      {repoLinePattern(), "owner/name", "owner/name"},
      {repoLinePattern(), "a/b/c", "<none>"},
      {headingLinePattern(), "**This week**", "This week"},
      {headingLinePattern(), "## Tools", "Tools"},
      {headingLinePattern(), "# **Bold**", "Bold"},
      {headingLinePattern(), "**a** b", "<none>"},
      {countPattern(), "+1,234 stars", "1,234"},
      {countPattern(), "12 forks", "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(groupsFound(c.re, c.text), c.want) << c.text;
}

TEST(SharedValues, MarkdownMarksFeaturePagesAndTheThumbnailGate) {
  EXPECT_EQ(stripMarkdownMarks("**bold** __under__ `code` *one*"), "bold under code *one*");
  // Marks are removed in pairs from the left, so the third asterisk has no partner and stays.
  EXPECT_EQ(stripMarkdownMarks("***"), "*");

  // Stops the test here if the table is empty, before its first entry is read.
  ASSERT_EQ(featurePages().size(), 1u);
  const features::Feature& english = featurePages()[0];
  EXPECT_EQ(english.Name, "english");
  EXPECT_EQ(english.Title(), "English");
  EXPECT_TRUE(english.Top);
  EXPECT_TRUE(english.RightPane);

  // One decoder at a time: a second taker waits until the first releases.
  ASSERT_TRUE(thumbnailGate().try_acquire());
  // Starts as true, so the false expected below can only come from the other thread.
  bool second = true;
  std::thread other([&] { second = thumbnailGate().try_acquire(); });
  // Joining first makes the read of second free of a race.
  other.join();
  EXPECT_FALSE(second);
  thumbnailGate().release();
  ASSERT_TRUE(thumbnailGate().try_acquire());
  // Leaves the slot free again, as the gate is shared by the whole process.
  thumbnailGate().release();
}

}  // namespace
}  // namespace kuvo::mac
