/*
 * Checks which tags count as pseudo-locales and what each transformation does to literals,
 * placeholders and the finished message.
 */
#include "orvo/i18n/pseudo.h"

#include <gtest/gtest.h>

namespace orvo::i18n {
namespace {

TEST(Pseudo, RecognisesThePseudoLocales) {
  for (const char* tag :
       {"en-XA", "en-xa", "en_XA", "ar-XB", "ar-XB-u-nu-arab", "en-XA-u-nu-latn"}) {
    EXPECT_TRUE(IsPseudo(tag)) << tag;
  }
  // "en-XB" and "ar-XA" swap the regions, so language and region must match together.
  for (const char* tag : {"en-XB", "ar-XA", "en", "", "C"}) EXPECT_FALSE(IsPseudo(tag)) << tag;
}

// Builds a message from pieces in order; true marks literal text, false a placeholder.
std::string accents(std::initializer_list<std::pair<bool, std::string_view>> pieces) {
  std::optional<detail::Pseudo> p = detail::pseudoFor("en-XA");
  EXPECT_TRUE(p);
  std::string out;
  for (const auto& [literal, text] : pieces) {
    if (literal) {
      p->appendText(out, text);
    } else {
      p->appendPlaceholder(out, text);
    }
  }
  return p->wrap(out);
}

TEST(Pseudo, AccentsLengthensAndBrackets) {
  EXPECT_EQ(accents({{true, "Hello, "}, {false, "Ann"}, {true, "!"}}), "[Ĥéļļö, Ann! one]");
  // Placeholder text isn't counted, so a message without literals gets brackets but no filler.
  EXPECT_EQ(accents({{false, "Ann"}}), "[Ann]");
  EXPECT_EQ(accents({{true, "Größe 3"}}), "[Ĝŕößé 3 one]");
  // Thirty characters of literal text need 12 filler characters: three words.
  EXPECT_EQ(accents({{true, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}),
            "[åååååååååååååååååååååååååååååå one two three]");
}

TEST(Pseudo, FillerWordsStartAgainAfterTwenty) {
  // 400 characters want 160 of filler, while the twenty words with their spaces fill 132, so the
  // list has to start over.
  std::string text(400, 'x');
  std::string out = accents({{true, text}});
  EXPECT_NE(out.find("twenty one two"), std::string::npos);
}

TEST(Pseudo, BidiWrapsEveryWordAndKeepsSpace) {
  std::optional<detail::Pseudo> p = detail::pseudoFor("ar-XB");
  ASSERT_TRUE(p);
  std::string out;
  p->appendText(out, "Open  file");
  EXPECT_EQ(out, "\u200F\u202EOpen\u202C\u200F  \u200F\u202Efile\u202C\u200F");
  out.clear();
  // Text of white space alone opens no run and gains no marks.
  p->appendText(out, " \t ");
  EXPECT_EQ(out, " \t ");
  out.clear();
  p->appendPlaceholder(out, "42");
  EXPECT_EQ(p->wrap(out), "\u200F42\u200F");
}

}  // namespace
}  // namespace orvo::i18n
