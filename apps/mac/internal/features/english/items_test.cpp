/*
 * Checks the rules behind a practice round: how text splits into words, which screens each mode
 * makes, how keystrokes move the slots, and how batch JSON is decoded. Tables of cases run through
 * one loop each. item and step build the shared sample, screens reduces questions to the fields
 * worth comparing, and typeKeys replays a key script on Slots. The tag test sets a locale function
 * and resets it at its end.
 */
#include "apps/mac/internal/features/english/items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/features/english/texts.h"
#include "base/testing/memory_cap.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::features::english {
namespace {

using Strings = std::vector<std::string>;

TEST(WordsTest, NormalisesSplitsAndShows) {
  struct Case {
    const char* text;
    Strings words;
    Strings shown;
  };
  // The two lists of a row have the same length, since Shown skips the fields that Words skips.
  // The last row splits at a no-break space, which counts as white space here.
  const Case cases[] = {
      {"Hello, world!", {"hello", "world"}, {"Hello", "world"}},
      {" - ", {}, {}},
      {"“Hello,” she said.", {"hello", "she", "said"}, {"Hello", "she", "said"}},
      {"A & B", {"a", "b"}, {"A", "B"}},
      {"It's", {"its"}, {"It's"}},
      {"co-op", {"coop"}, {"co-op"}},
      {"3.5", {"35"}, {"3.5"}},
      {"Café\u00a0NOW", {"café", "now"}, {"Café", "NOW"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(c.text), c.words) << c.text;
    EXPECT_EQ(Shown(c.text), c.shown) << c.text;
  }
}

Step step(std::string text, std::string kind) {
  return Step{.Text = std::move(text), .Kind = std::move(kind)};
}

Item item(bool twoHalves) {
  Item it{.ID = "i1", .Text = "I would like a coffee, please.", .Zh = "请给我一杯咖啡。"};
  // "!!" has no letter or digit, so it never becomes a screen although its kind is "word".
  it.Steps = {step("coffee", "word"), step("would like", "phrase"), step("!!", "word")};
  // With "…" as the second half only one typable half remains, so the sentence stays whole. The
  // kind "half" shows that SentenceParts writes "sentence" over it.
  it.Halves = {step("I would like a coffee,", "half"), step(twoHalves ? "please." : "…", "half")};
  return it;
}

struct screen {
  std::string text;
  std::string kind;
  int64_t position;
  int64_t count;
  int64_t half;
  bool operator==(const screen&) const = default;
};

std::vector<screen> screens(const std::vector<Question>& qs) {
  std::vector<screen> out;
  for (const Question& q : qs)
    out.push_back({q.Step.Text, q.Step.Kind, q.Position, q.Count, q.Half});
  return out;
}

TEST(RoundTest, EveryModeWithOneAndTwoHalves) {
  const std::string whole = "I would like a coffee, please.";
  struct Case {
    const char* mode;
    bool twoHalves;
    std::vector<screen> want;
  };
  // The sample has two typable steps. A word round adds one whole sentence for 3 screens or two
  // halves for 4; a mixed round loses "coffee" and has 2 or 3. An unsplit sentence leaves half at
  // 0.
  const Case cases[] = {
      {"word",
       false,
       {{"coffee", "word", 1, 3, 0},
        {"would like", "phrase", 2, 3, 0},
        {whole, "sentence", 3, 3, 0}}},
      {"word",
       true,
       {{"coffee", "word", 1, 4, 0},
        {"would like", "phrase", 2, 4, 0},
        {"I would like a coffee,", "sentence", 3, 4, 1},
        {"please.", "sentence", 4, 4, 2}}},
      {"mixed", false, {{"would like", "phrase", 1, 2, 0}, {whole, "sentence", 2, 2, 0}}},
      {"mixed",
       true,
       {{"would like", "phrase", 1, 3, 0},
        {"I would like a coffee,", "sentence", 2, 3, 1},
        {"please.", "sentence", 3, 3, 2}}},
      {"sentence", false, {{whole, "sentence", 1, 1, 0}}},
      {"sentence",
       true,
       {{"I would like a coffee,", "sentence", 1, 2, 1}, {"please.", "sentence", 2, 2, 2}}},
      {"today",
       false,
       {{"coffee", "word", 1, 3, 0},
        {"would like", "phrase", 2, 3, 0},
        {whole, "sentence", 3, 3, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screens(Round({item(c.twoHalves)}, c.mode)), c.want) << c.mode << " " << c.twoHalves;
  }
}

TEST(RoundTest, TagsNumberingAndTokens) {
  // The expected tags are English texts, so the locale is fixed here and released at the end of
  // the test.
  orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  Item second = item(true);
  second.ID = "i2";
  std::vector<Question> qs = Round({item(false), second}, "word");
  // Three screens of the unsplit item and four of the split one; Position starts again at index 3.
  ASSERT_EQ(qs.size(), 7u);
  EXPECT_EQ(qs[0].Tag(), "Word 1/3");
  EXPECT_EQ(qs[1].Tag(), "Phrase 2/3");
  EXPECT_EQ(qs[2].Tag(), "Whole sentence");
  EXPECT_EQ(qs[5].Tag(), "Sentence · First half");
  EXPECT_EQ(qs[6].Tag(), "Sentence · Second half");
  EXPECT_EQ(qs[6].Sentence, 1);
  EXPECT_TRUE(qs[6].Last());

  Question q = qs[1];
  q.Step.Tokens = {{.Text = "would", .IPA = "wʊd"}};  // one token for two words: ignored
  EXPECT_FALSE(q.Token(0));
  EXPECT_EQ(q.Shown(), (Strings{"would", "like"}));
  EXPECT_FALSE(q.HasIPA());
  // A second token makes the counts equal. Its capital letter tells token text apart from the
  // step's own "like" below.
  q.Step.Tokens.push_back({.Text = "Like"});
  ASSERT_TRUE(q.Token(1));
  EXPECT_EQ(q.Shown(), (Strings{"would", "Like"}));
  EXPECT_TRUE(q.HasIPA());
  EXPECT_FALSE(q.Token(2));
  orvo::i18n::SetLocaleFunc(nullptr);
}

// In a child whose address space is capped at 1 GiB, an item the engine
// sends with 20,000 word stages (some 500 KB of JSON) makes its round: a
// screen per stage and the sentence's. The sanitizers reserve far more
// address space than the cap.
TEST(RoundTest, AnItemOfManyStagesMakesItsRoundWithinAGibibyte) {
  if (base::testing::kSanitized)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
  constexpr size_t kStages = 20000;
  Item many{.ID = "many", .Text = "many words"};
  for (size_t i = 0; i < kStages; ++i) {
    many.Steps.push_back({.Text = "w" + std::to_string(i), .Kind = "word"});
  }
  // The child's exit code: 0 when the round is the one expected.
  auto check = [&] {
    const std::vector<Question> qs = Round({many}, "word");
    // Each code names the check that failed: 11 the number of screens, 12 the last word or its
    // item, 13 the closing sentence.
    if (qs.size() != kStages + 1) return 11;
    if (qs[kStages - 1].Step.Text != "w19999" || qs[kStages - 1].Item->ID != "many") return 12;
    if (!qs.back().SentenceStep() || !qs.back().Last()) return 13;
    return 0;
  };
  // With a copy of the item in each of 20,001 screens there would be about 400 million steps, far
  // beyond the cap of 1 << 30 bytes.
  EXPECT_EQ(base::testing::WithinMemory(size_t{1} << 30, check), 0)
      << base::testing::kOutOfMemory << ": out of memory";
}

// Applies a script of edits: letters type, ' ' is Space, '\n' Submit, '\b' Delete.
void typeKeys(Slots& s, std::u32string_view keys) {
  for (char32_t k : keys) {
    if (k == U' ')
      s.Space();
    else if (k == U'\n')
      s.Submit();
    else if (k == U'\b')
      s.Delete();
    else
      s.Type(k);
  }
}

TEST(SlotsTest, EditSequences) {
  struct Case {
    const char* name;
    const char* answer;
    std::u32string keys;
    Strings inputs;
    int64_t active;
    std::set<int64_t> wrong;
    int64_t fails;
    bool done;
  };
  // Each row gives the state after the whole script. In "go \b\b" the space is swallowed after the
  // automatic move, the first backspace steps from the empty slot 1 to 0, and the second removes
  // the o. In "go\bo" the backspace only steps back, and the o meets a full slot.
  const Case cases[] = {
      {"typing fills and moves on", "go now", U"gonow", {"go", "now"}, 1, {}, 0, true},
      {"a space after an automatic move is swallowed",
       "go now",
       U"go n",
       {"go", "n"},
       1,
       {},
       0,
       false},
      {"a second space moves on", "go now up", U"go  ", {"go", "", ""}, 2, {}, 0, false},
      {"filling the last slot while an earlier is wrong",
       "go now",
       U"xxnow",
       {"xx", "now"},
       0,
       {0},
       1,
       false},
      {"the next letter replaces the wrong word",
       "go now",
       U"xxnowg",
       {"g", "now"},
       0,
       {},
       1,
       false},
      {"backspace in an empty slot moves back without deleting",
       "go now",
       U"go \b\b",
       {"g", ""},
       0,
       {},
       0,
       false},
      {"enter on empty slots marks every slot", "go now", U"\n", {"", ""}, 0, {0, 1}, 1, false},
      {"punctuation is ignored", "go now", U"!", {"", ""}, 0, {}, 0, false},
      {"a letter into a full unmarked slot changes nothing",
       "go now",
       U"go\bo",
       {"go", ""},
       0,
       {},
       0,
       false},
      {"capitals are normalised", "Go", U"GO", {"go"}, 0, {}, 0, true},
      {"a done screen takes no edits", "go", U"go\b\nz", {"go"}, 0, {}, 0, true},
      {"space on the last slot checks", "go", U"g ", {"g"}, 0, {0}, 1, false},
  };
  for (const Case& c : cases) {
    Slots s = NewSlots(c.answer);
    typeKeys(s, c.keys);
    EXPECT_EQ(s.Inputs, c.inputs) << c.name;
    EXPECT_EQ(s.Active, c.active) << c.name;
    EXPECT_EQ(s.Wrong, c.wrong) << c.name;
    EXPECT_EQ(s.Fails, c.fails) << c.name;
    EXPECT_EQ(s.Done(), c.done) << c.name;
  }
}

TEST(SlotsTest, FullSlotStaysWhenAnotherIsStillOpen) {
  Slots s = NewSlots("go now");
  typeKeys(s, U"go");
  // Typing "go" moved on to slot 1, so the cursor is put back on the full slot by hand.
  s.Select(0);
  typeKeys(s, U"x");  // slot 0 is full and right: nothing changes
  EXPECT_EQ(s.Inputs, (Strings{"go", ""}));
  EXPECT_EQ(s.Active, 0);
  EXPECT_FALSE(s.ShowsAnswer());
  // Slot 1 is still empty, so each of the three submits fails; ShowsAnswer needs more than 2
  // failures.
  typeKeys(s, U"\n\n\n");
  EXPECT_TRUE(s.ShowsAnswer());
}

TEST(BatchTest, DecodesItemsWithAttachments) {
  // "blocks" holds a string on purpose: a wrong type there must not fail the batch, while the
  // wrong types at the end of the test must.
  base::Result<Batch> batch =
      decodeBatch(R"({"version":1,"today":{"typed":2,"seconds":30,"streak":4},
    "items":[{"id":"a","text":"Hi there.","steps":[{"text":"hi","kind":"word","tokens":[{"text":"hi","ipa":"haɪ"}]}],
      "blocks":"wrong type","memory":{"blocks":["Hi","there."],"zh":[{"text":"你好","block":0}],"notes":[{"block":0,"text":"t"}]}}]})");
  ASSERT_TRUE(batch) << batch.error().Message();
  EXPECT_EQ(batch->Version, 1);
  ASSERT_TRUE(batch->Today);
  EXPECT_EQ(batch->Today->Streak, 4);
  ASSERT_EQ(batch->Items.size(), 1u);
  const Item& it = batch->Items[0];
  EXPECT_EQ(it.Steps[0].Tokens[0].IPA, "haɪ");
  // Present but empty: the key had a value, yet no axes came from it, and Usable turns it down.
  ASSERT_TRUE(it.Blocks);
  EXPECT_TRUE(it.Blocks->Axes.empty());
  EXPECT_FALSE(Usable(it.Blocks));
  ASSERT_TRUE(it.Memory);
  EXPECT_EQ(it.Memory->Blocks.size(), 2u);

  // Three wrong shapes: an object for the list, an array for the batch, and a string for the
  // number.
  EXPECT_FALSE(decodeBatch("{\"items\":{}}"));
  EXPECT_FALSE(decodeBatch("[]"));
  EXPECT_FALSE(decodeBatch("{\"version\":\"one\"}"));
}

}  // namespace
}  // namespace kuvo::features::english
