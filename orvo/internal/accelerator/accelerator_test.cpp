/*
 * Checks Parse with tables of whole inputs, where a row holds either an expected modifier mask and
 * key or the exact error text. Accepted and refused inputs sit in separate tests, and one more
 * test looks at the cause kept inside a wrapped error. The tests share no state, so rows can be
 * added or reordered freely.
 */
#include "orvo/internal/accelerator/accelerator.h"

#include <gtest/gtest.h>

namespace orvo::accelerator {
namespace {

// One accepted input. The views point at string literals, which outlive the loop; a row built from
// a temporary string would dangle.
struct Good {
  std::string_view text;
  std::string_view platform;
  uint8_t modifiers;
  std::string_view key;
};

// Aliases fold into one bit: the row with six modifier names yields only kAlt | kCommand |
// kControl, 4 | 1 | 2 = 7.
TEST(Parse, AcceptsTheGrammar) {
  const Good cases[] = {
      {"Shift+CmdOrCtrl+Z", "darwin", kShift | kCommand, "z"},
      {"Shift+CmdOrCtrl+Z", "linux", kShift | kControl, "z"},
      {"CommandOrControl+Z", "windows", kControl, "z"},
      {"CmdOrCtrl+Plus", "darwin", kCommand, "+"},
      {"Ctrl++", "darwin", kControl, "+"},
      {"+", "darwin", 0, "+"},
      {"Shift+F12", "darwin", kShift, "F12"},
      {"f1", "darwin", 0, "F1"},
      {"F24", "darwin", 0, "F24"},
      {" Cmd + Q ", "darwin", kCommand, "q"},
      {"num7", "darwin", 0, "Num7"},
      {"NUM7", "darwin", 0, "Num7"},
      {"Alt+Cmd+I", "darwin", kAlt | kCommand, "i"},
      {"AltGr+Option+Meta+Super+Win+Control+A", "darwin", kAlt | kCommand | kControl, "a"},
      {"Cmd+{", "darwin", kCommand, "{"},
      {"esc", "darwin", 0, "Escape"},
      {"Return", "darwin", 0, "Enter"},
      {"del", "darwin", 0, "Delete"},
      {"MediaPlayPause", "darwin", 0, "MediaPlayPause"},
      {"numdiv", "darwin", 0, "NumDiv"},
      {"Cmd+Ä", "darwin", kCommand, "ä"},
      // A function-key name that is one letter only is the letter.
      {"F", "darwin", 0, "f"},
  };
  for (const Good& c : cases) {
    base::Result<Accelerator> parsed = Parse(c.text, c.platform);
    // A refused row must end the test here, since the lines below read the value. The error is
    // read only when the assertion fails.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().Message();
    EXPECT_EQ(parsed->Modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->Key, c.key) << c.text;
  }
}

// White space around the whole text is white space around its first and last
// parts, also when the last part is a plus written as itself.
TEST(Parse, APlusKeyIgnoresWhiteSpaceAroundTheText) {
  // The blank at the end must not hide that the text closes with a plus key. The last row ends in
  // U+2003, so trimming has to know white space beyond ASCII.
  const Good cases[] = {
      {"+ ", "darwin", 0, "+"},
      {" + ", "darwin", 0, "+"},
      {"Ctrl++ ", "darwin", kControl, "+"},
      {"\tShift+CmdOrCtrl++\n", "linux", kShift | kControl, "+"},
      {"Cmd++\u2003", "darwin", kCommand, "+"},
  };
  for (const Good& c : cases) {
    base::Result<Accelerator> parsed = Parse(c.text, c.platform);
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().Message();
    EXPECT_EQ(parsed->Modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->Key, c.key) << c.text;
  }
}

TEST(Parse, ReportsWhatIsWrong) {
  // Position decides the wording: in "f+1" the "f" stands before the key, so it is reported as a
  // modifier. "++" is refused although "+" and "Ctrl++" are accepted, because the part before its
  // plus key is empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "accelerator: empty accelerator"},
      {"  \t", "accelerator: empty accelerator"},
      {"F25", "accelerator: unknown key \"F25\" in \"F25\""},
      {"F0", "accelerator: unknown key \"F0\" in \"F0\""},
      {"F01", "accelerator: unknown key \"F01\" in \"F01\""},
      {"f+1", "accelerator: unknown modifier \"f\" in \"f+1\""},
      {"numpad7", "accelerator: unknown key \"numpad7\" in \"numpad7\""},
      {"Ctrl", "accelerator: unknown key \"Ctrl\" in \"Ctrl\""},
      {"Ctrl+Foo+A", "accelerator: unknown modifier \"Foo\" in \"Ctrl+Foo+A\""},
      {"Ctrl+ +A", "accelerator: invalid accelerator \"Ctrl+ +A\""},
      {"Ctrl+", "accelerator: invalid accelerator \"Ctrl+\""},
      {"++", "accelerator: invalid accelerator \"++\""},
  };
  for (const auto& [text, message] : cases) {
    base::Result<Accelerator> parsed = Parse(text, "darwin");
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().Message(), message);
  }
}

// The outer message adds the whole text, while Cause() still gives the inner error, which names
// the key alone.
TEST(Parse, WrapsTheKeyError) {
  base::Result<Accelerator> parsed = Parse("Cmd+Nope", "darwin");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().Cause().Message(), "unknown key \"Nope\"");
}

}  // namespace
}  // namespace orvo::accelerator
