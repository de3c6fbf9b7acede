/*
 * Checks how lines of screen text become a prompt and how its options are then looked up. Each
 * test feeds ParsePrompt plain strings, top line first, so no terminal or client is needed.
 * Approve and Always return pointers into the parsed prompt's own options, so the prompt has to
 * stay alive while they are used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/orcacli/client.h"
#include "base/testing/small_stack.h"

namespace kuvo::orcacli {
namespace {

TEST(ParsePrompt, ReadsTheLowerPromptsOptionsUpToEscToCancel) {
  const std::vector<std::string> screen = {
      " Do you want to make this edit to old.go?",
      " ❯ 1. Yes",
      "   2. No",
      "⏺ Bash(make test)",
      " Do you want to proceed?",
      " ❯ 1. Yes",
      "   2. Yes, and don't ask again for make commands in",
      "      /work/repo  ",
      "   3. No, and tell Claude what to do differently (esc)",
      "",
      " Esc to cancel",
      "   4. Not an option any more",
  };
  // The search for the question runs from the bottom and stops at index 4, so the edit prompt
  // above leaves no trace. Index 7 has no digit, so it is trimmed and joined to option 2 with one
  // space. Index 10 ends the scan before option 4.
  std::optional<Prompt> prompt = ParsePrompt(screen);
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->Options, (std::vector<Option>{
                                 {"1", "Yes"},
                                 {"2", "Yes, and don't ask again for make commands in /work/repo"},
                                 {"3", "No, and tell Claude what to do differently (esc)"},
                             }));
  ASSERT_NE(prompt->Approve(), nullptr);
  EXPECT_EQ(prompt->Approve()->Key, "1");
  ASSERT_NE(prompt->Always(), nullptr);
  EXPECT_EQ(prompt->Always()->Key, "2");
  EXPECT_TRUE(prompt->Has("3", "No, and tell Claude what to do differently (esc)"));
  // Has compares the whole joined text, so the first screen line of a wrapped option does not
  // match.
  EXPECT_FALSE(prompt->Has("2", "Yes, and don't ask again for make commands in"));
}

TEST(ParsePrompt, NoPromptWithoutAQuestionOrAnOption) {
  const std::vector<std::vector<std::string>> screens = {
      {},
      {"⏺ Done.", " 1. Yes", " 2. No"},                       // no question
      {" Do you want to proceed?", " text before any option"},  // no option
      {" Do you want to proceed?", " Esc to cancel", " 1. Yes"},
      {" Do you want to proceed?", " 0. Zero", " 10. Ten", "1.No space"},
  };
  // In the last screen 0 is outside 1 to 9, "10." has a digit where the full stop must be, and
  // "1.No" lacks the white space after it.
  for (const auto& screen : screens) EXPECT_FALSE(ParsePrompt(screen).has_value());
}

TEST(ParsePrompt, LookupsPickTheFirstMatchingOption) {
  const std::vector<std::string> screen = {"Do you want to continue?",
                                           "1. Yes, allow all edits during this session", "2. Yes",
                                           "3. Yes", "4. No"};
  std::optional<Prompt> prompt = ParsePrompt(screen);
  ASSERT_TRUE(prompt.has_value());
  // Approve wants the text to be exactly "Yes", so option 1 is passed over and the earlier of the
  // two equal ones is taken.
  EXPECT_EQ(prompt->Approve()->Key, "2");
  EXPECT_EQ(prompt->Always()->Key, "1");
  const std::vector<std::string> plain = {"Do you want to continue?", "1. Yes", "2. No"};
  EXPECT_EQ(ParsePrompt(plain)->Always(), nullptr);
}

// The screen is the agent's output, read on background threads with small
// stacks: a long option line is read like a short one.
TEST(ParsePrompt, AHundredThousandByteOptionLineIsReadOnASmallStack) {
  const std::string text(100000, 'y');
  const std::vector<std::string> screen = {
      "Do you want to proceed?", " \xE2\x9D\xAF 1. " + text + "  ", "   2.\t" + text.substr(1)};
  // Declared outside the lambda so that the result outlives the small stack.
  std::optional<Prompt> prompt;
  base::testing::OnSmallStack([&] { prompt = ParsePrompt(screen); });
  ASSERT_TRUE(prompt.has_value());
  ASSERT_EQ(prompt->Options.size(), 2u);
  EXPECT_EQ(prompt->Options[0].Key, "1");
  EXPECT_EQ(prompt->Options[0].Text, text);
  EXPECT_EQ(prompt->Options[1].Key, "2");
  // The second text is one byte shorter, 99,999, and the tab before it is trimmed off.
  EXPECT_EQ(prompt->Options[1].Text.size(), text.size() - 1);
}

}  // namespace
}  // namespace kuvo::orcacli
