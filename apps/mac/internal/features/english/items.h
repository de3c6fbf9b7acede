#pragma once

// The practice material as the engine's "english" plug-in serves it, the rule
// that turns items into the ordered screens of a round, what counts as a word
// and when a typed word is right, and Slots, the typing state of one screen.
// No input or output: the model builds rounds and slots here and applies the
// user's keys to them.
//
//   std::vector<Question> screens = Round(batch.Items, "word");
//   Slots slots = NewSlots(screens[0].Step.Text);
//   slots.Type(U'h');
//
// Thread contract: plain values.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/features/english/attachments.h"
#include "base/error.h"
#include "base/json.h"

namespace kuvo::features::english {

// A kind of round: "word", "mixed", "sentence" or "today".
using Mode = std::string;

// The mode's title and line in the current language; empty for an unknown mode.
std::string ModeTitle(std::string_view mode);
std::string ModeLine(std::string_view mode);

struct Token {
  std::string Text;
  std::string IPA;
  std::string Zh;
  std::string Punct;
};

struct Step {
  std::string Text;
  std::string Kind;  // "word", "sentence", or another kind shown as a phrase
  std::string Zh;
  std::vector<Token> Tokens;
};

struct Item {
  std::string ID;
  std::string Text;
  std::string Zh;
  std::string Original;
  std::string Word;
  std::string WordZh;
  std::vector<Step> Steps;
  std::vector<Token> Tokens;
  std::vector<Step> Halves;
  std::optional<english::Blocks> Blocks;
  std::optional<english::Memory> Memory;

  // The two typable halves as sentence steps, else the whole sentence.
  std::vector<Step> SentenceParts() const;
  // The stages typed for the item in a round of the mode.
  std::vector<Step> StagesFor(std::string_view mode) const;
};

// The steps whose text has at least one word, in order.
std::vector<Step> typable(const std::vector<Step>& steps);

// Today's totals.
struct Today {
  int64_t Typed = 0;
  int64_t Seconds = 0;
  int64_t Streak = 0;
};

struct Batch {
  int64_t Version = 0;
  std::vector<Item> Items;
  std::optional<english::Today> Today;
};

[[nodiscard]] base::Result<Item> decodeItem(const base::Json& value);
[[nodiscard]] base::Result<english::Today> decodeToday(const base::Json& value);
[[nodiscard]] base::Result<Batch> decodeBatch(std::string_view bytes);

// One screen of a round. The screens of an item share it: an item of many
// stages would otherwise be copied once per stage.
struct Question {
  std::shared_ptr<const english::Item> Item = std::make_shared<const english::Item>();
  int64_t Sentence = 0;  // the item's index in the round
  english::Step Step;
  int64_t Position = 0;  // from 1 among the item's screens
  int64_t Count = 0;     // screens of the item
  int64_t Half = 0;      // 0, or 1 and 2 for the halves of a split sentence

  bool Last() const { return Position == Count; }
  bool SentenceStep() const { return Step.Kind == "sentence"; }
  // The screen's label in the current language.
  std::string Tag() const;
  // The words as displayed.
  std::vector<std::string> Shown() const;
  bool HasIPA() const;
  // The tokens, when they match the words one to one; else none. A screen
  // that draws every word asks once, as each ask reads the whole text.
  std::span<const english::Token> Tokens() const;
  // The token of word i, when the tokens match the words one to one.
  std::optional<english::Token> Token(int64_t i) const;
};

// The screens of a round, item by item.
std::vector<Question> Round(const std::vector<Item>& items, std::string_view mode);

// Lower case, then only Unicode letters and decimal digits.
std::string Normalize(std::string_view s);
// The normalised non-empty fields of s.
std::vector<std::string> Words(std::string_view s);
// The fields of s that hold a word, trimmed of everything but letters and
// digits at both ends; as long as Words(s).
std::vector<std::string> Shown(std::string_view s);

// Characters of s, counted as code points.
int64_t runeCount(std::string_view s);

// The typing state of one screen.
struct Slots {
  std::vector<std::string> Answer;
  std::vector<std::string> Inputs;
  int64_t Active = 0;
  std::set<int64_t> Wrong;
  int64_t Fails = 0;
  bool wentOn = false;

  bool Done() const;
  // From the third failed check on the page shows the answer.
  bool ShowsAnswer() const { return Fails > 2; }
  void Type(char32_t character);
  void Space();
  void Submit();
  void Delete();
  void Select(int64_t i);

 private:
  bool usable() const;
  void check();
  std::optional<int64_t> nextToType() const;
};

// A screen's fresh slots for the step's text.
Slots NewSlots(std::string_view text);

}  // namespace kuvo::features::english
