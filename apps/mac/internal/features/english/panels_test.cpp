#include "apps/mac/internal/features/english/panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/features/english/texts.h"
#include "base/testing/memory_cap.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::features::english {
namespace {

TEST(ChangedTest, MarksTheWordsOutsideTheCommonSequence) {
  struct Case {
    const char* next;
    const char* base;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"I'd like a tea, please.",
       "I would like a coffee.",
       {{"I'd", true}, {"like", false}, {"a", false}, {"tea,", true}, {"please.", true}}},
      {"Hello  there", "", {{"Hello", true}, {"there", true}}},
      {"", "I would like a coffee.", {}},
      {"Coffee,", "coffee", {{"Coffee,", false}}},
      {"Don’t go", "don't go!", {{"Don’t", false}, {"go", false}}},
      {"b a", "a b", {{"b", true}, {"a", false}}},
      // Every number counts, not only 0 to 9; punctuation alone is the empty key.
      {"½ cup —", "¼ cup ...", {{"½", true}, {"cup", false}, {"—", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Changed(c.next, c.base), c.marks) << c.next;
}

// In a child whose address space is capped at 1 GiB, variants of 40,000
// words each are marked: one with a word changed in the middle marks that
// word, one with nothing in common marks every word. The sanitizers reserve
// far more address space than the cap.
TEST(ChangedTest, LongVariantsAreMarkedWithinAGibibyte) {
  if (base::testing::kSanitized)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
  constexpr size_t kWords = 40000;
  constexpr size_t kChanged = kWords / 2;
  std::string base, next, other;
  for (size_t i = 0; i < kWords; ++i) {
    const std::string word = "w" + std::to_string(i) + " ";
    base += word;
    next += i == kChanged ? "changed " : word;
    other += "x" + std::to_string(i) + " ";
  }
  // The child's exit code: 0 when both are marked as they should be.
  auto check = [&] {
    const std::vector<Mark> marks = Changed(next, base);
    if (marks.size() != kWords) return 11;
    for (size_t i = 0; i < kWords; ++i) {
      if (marks[i].New != (i == kChanged)) return 12;
    }
    if (marks[kChanged].Word != "changed" || marks.back().Word != "w39999") return 13;
    const std::vector<Mark> apart = Changed(other, base);
    if (apart.size() != kWords) return 14;
    for (const Mark& m : apart) {
      if (!m.New) return 15;
    }
    return 0;
  };
  EXPECT_EQ(base::testing::WithinMemory(size_t{1} << 30, check), 0)
      << base::testing::kOutOfMemory << ": out of memory";
}

TEST(CircleTest, SummaryInitialsAndNames) {
  auto online = [](std::vector<std::string> names) {
    CircleView v;
    for (std::string& n : names) v.Peers.push_back({.Name = std::move(n), .Online = true});
    v.Peers.push_back({.Name = "Offline Person"});
    return v;
  };
  struct Case {
    const char* lang;
    CircleView view;
    std::string summary;
  };
  const Case cases[] = {
      {"en", CircleView{}, "No one is online right now"},
      {"en", online({"Ann", "Bob"}), "2 people online: Ann, Bob"},
      {"zh-Hans", online({"Ann", "Bob"}), "2 人在线：Ann、Bob"},
      // 21 characters are cut to 16; 20 are kept.
      {"en", online({"Ann", "Bob", "Christopher"}),
       "3 people online: Ann, Bob, Christ… (3 people)"},
      {"en", online({"Ann", "Bob", "Christophe"}), "3 people online: Ann, Bob, Christophe"},
  };
  static std::string lang;
  orvo::i18n::SetLocaleFunc([] { return lang; });
  for (const Case& c : cases) {
    lang = c.lang;
    EXPECT_EQ(c.view.Summary(), c.summary);
  }
  orvo::i18n::SetLocaleFunc(nullptr);

  struct Initial {
    const char* name;
    const char* initial;
  };
  for (const Initial& c : {Initial{"", "?"}, Initial{"  \t", "?"}, Initial{" ann", "A"},
                           Initial{"éva", "É"}, Initial{"林", "林"}}) {
    EXPECT_EQ(initial(c.name), c.initial) << c.name;
  }
}

TEST(BuildTest, CallCodes) {
  EXPECT_EQ(buildCallCode(base::Errorf("refused")), "connection");
  EXPECT_EQ(buildError("one-input"), Current().BuildOneField);
  EXPECT_EQ(buildError("something new"), Current().BuildErrorNetwork);
}

}  // namespace
}  // namespace kuvo::features::english
