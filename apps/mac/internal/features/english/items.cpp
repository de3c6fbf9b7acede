/*
 * Decodes a batch of practice items from JSON, expands each item into its screens, and keeps the
 * typing state of one screen. Data flows one way: decodeBatch yields Items, Round asks
 * Item::StagesFor for the steps of each and wraps them as Questions, and NewSlots turns a step's
 * text into Slots. Words is the shared measure of a word: typable filters by it, Question::Tokens
 * checks the token count against it, and Slots takes its answers from it.
 */
#include "apps/mac/internal/features/english/items.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "apps/mac/internal/features/english/texts.h"
#include "base/json_read.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::features::english {

namespace {

// Takes letters of any script, but only decimal digits as numbers: 5 passes, while ½, an
// apostrophe or a combining accent does not.
bool letterOrDigit(char32_t r) {
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & U_GC_L_MASK) != 0 ||
         u_charType(static_cast<UChar32>(r)) == U_DECIMAL_DIGIT_NUMBER;
}

// The fields of s between runs of Unicode white space.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  // npos means that no field is open. The fields are views into s, so the caller's text must
  // outlive them.
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    base::DecodedRune r = base::DecodeRune(s.substr(i));
    if (base::IsSpace(r.rune)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += r.width;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

base::Result<Token> readToken(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: token is not an object"));
  Token t;
  if (auto r = base::Read(v, "text", t.Text); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "ipa", t.IPA); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "zh", t.Zh); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "punct", t.Punct); !r) return base::Fail(r.error());
  return t;
}

base::Result<std::vector<Token>> readTokens(const base::Json& object, std::string_view name) {
  std::vector<Token> out;
  const base::Json* list = base::Member(object, name);
  if (list == nullptr || list->is_null()) return out;
  if (!list->is_array()) return base::Fail(base::Errorf("english: {} is not a list", name));
  for (const base::Json& e : *list) {
    base::Result<Token> t = readToken(e);
    // One bad token fails the whole list, so a caller never gets a shortened one that would no
    // longer line up with the words.
    if (!t) return base::Fail(t.error());
    out.push_back(std::move(*t));
  }
  return out;
}

base::Result<Step> readStep(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: step is not an object"));
  Step s;
  if (auto r = base::Read(v, "text", s.Text); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "kind", s.Kind); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "zh", s.Zh); !r) return base::Fail(r.error());
  base::Result<std::vector<Token>> tokens = readTokens(v, "tokens");
  if (!tokens) return base::Fail(tokens.error());
  s.Tokens = std::move(*tokens);
  return s;
}

base::Result<std::vector<Step>> readSteps(const base::Json& object, std::string_view name) {
  std::vector<Step> out;
  const base::Json* list = base::Member(object, name);
  if (list == nullptr || list->is_null()) return out;
  if (!list->is_array()) return base::Fail(base::Errorf("english: {} is not a list", name));
  for (const base::Json& e : *list) {
    base::Result<Step> s = readStep(e);
    if (!s) return base::Fail(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

}  // namespace

std::string Normalize(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    base::DecodedRune r = base::DecodeRune(s.substr(i));
    i += r.width;
    auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.rune)));
    // Dropping everything else joins what stood around it: "It's" becomes "its" and "3.5" becomes
    // "35".
    if (letterOrDigit(lower)) base::AppendRune(out, lower);
  }
  return out;
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  for (std::string_view field : fields(s)) {
    std::string word = Normalize(field);
    // A field of punctuation alone gives no word, so "A & B" has two words, not three.
    if (!word.empty()) out.push_back(std::move(word));
  }
  return out;
}

std::vector<std::string> Shown(std::string_view s) {
  std::vector<std::string> out;
  for (std::string_view field : fields(s)) {
    // Uses the same test as Words, so entry i here is the display form of word i there.
    if (Normalize(field).empty()) continue;
    while (!field.empty()) {
      base::DecodedRune r = base::DecodeRune(field);
      if (letterOrDigit(r.rune)) break;
      field.remove_prefix(r.width);
    }
    // Only the ends are trimmed, so "co-op," is shown as "co-op" although it is typed as "coop".
    while (!field.empty()) {
      base::DecodedRune r = base::DecodeLastRune(field);
      if (letterOrDigit(r.rune)) break;
      field.remove_suffix(r.width);
    }
    out.emplace_back(field);
  }
  return out;
}

int64_t runeCount(std::string_view s) {
  int64_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) i += base::DecodeRune(s.substr(i)).width;
  return n;
}

std::string ModeTitle(std::string_view mode) {
  const Texts& t = Current();
  if (mode == "word") return t.ModeWord;
  if (mode == "mixed") return t.ModeMixed;
  if (mode == "sentence") return t.ModeSentence;
  if (mode == "today") return t.TodayTitle;
  return "";
}

std::string ModeLine(std::string_view mode) {
  const Texts& t = Current();
  if (mode == "word") return t.ModeWordLine;
  if (mode == "mixed") return t.ModeMixedLine;
  if (mode == "sentence") return t.ModeSentenceLine;
  if (mode == "today") return t.ModeTodayLine;
  return "";
}

std::vector<Step> typable(const std::vector<Step>& steps) {
  std::vector<Step> out;
  for (const Step& step : steps) {
    if (!Words(step.Text).empty()) out.push_back(step);
  }
  return out;
}

std::vector<Step> Item::SentenceParts() const {
  std::vector<Step> halves = typable(Halves);
  // Counts the halves after filtering: when one of the two is only "…", a single half is left and
  // the whole sentence is used.
  if (halves.size() == 2) {
    // Round and Question::Tag recognise a sentence screen by this kind, so it replaces whatever
    // kind the data gave the halves.
    for (Step& half : halves) half.Kind = "sentence";
    return halves;
  }
  return {Step{.Text = Text, .Kind = "sentence", .Zh = Zh, .Tokens = Tokens}};
}

std::vector<Step> Item::StagesFor(std::string_view mode) const {
  std::vector<Step> out;
  // Mixed drops the steps of kind "word" and sentence drops them all; any other mode, such as
  // "word" or "today", keeps every typable step.
  if (mode != "sentence") {
    for (Step& step : typable(Steps)) {
      if (mode == "mixed" && step.Kind == "word") continue;
      out.push_back(std::move(step));
    }
  }
  for (Step& part : SentenceParts()) out.push_back(std::move(part));
  return out;
}

std::vector<Question> Round(const std::vector<Item>& items, std::string_view mode) {
  std::vector<Question> out;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    std::vector<Step> stages = item.StagesFor(mode);
    // One copy per item, shared by its questions, which therefore stay valid after the caller's
    // vector is gone.
    const auto shared = std::make_shared<const Item>(item);
    // Repeats the test of SentenceParts to learn whether the sentence was split; without a split
    // Half stays 0.
    const size_t halves = typable(item.Halves).size();
    int64_t h = 0;
    for (size_t k = 0; k < stages.size(); ++k) {
      int64_t half = 0;
      if (halves == 2 && stages[k].Kind == "sentence") half = ++h;
      out.push_back(Question{.Item = shared,
                             .Sentence = static_cast<int64_t>(i),
                             .Step = stages[k],
                             .Position = static_cast<int64_t>(k + 1),
                             .Count = static_cast<int64_t>(stages.size()),
                             .Half = half});
    }
  }
  return out;
}

base::Result<Item> decodeItem(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: item is not an object"));
  Item item;
  for (auto [name, field] : {std::pair{"id", &item.ID}, std::pair{"text", &item.Text},
                             std::pair{"zh", &item.Zh}, std::pair{"original", &item.Original},
                             std::pair{"word", &item.Word}, std::pair{"wordZh", &item.WordZh}}) {
    if (auto r = base::Read(v, name, *field); !r) return base::Fail(r.error());
  }
  base::Result<std::vector<Step>> steps = readSteps(v, "steps");
  if (!steps) return base::Fail(steps.error());
  item.Steps = std::move(*steps);
  base::Result<std::vector<Step>> halves = readSteps(v, "halves");
  if (!halves) return base::Fail(halves.error());
  item.Halves = std::move(*halves);
  base::Result<std::vector<Token>> tokens = readTokens(v, "tokens");
  if (!tokens) return base::Fail(tokens.error());
  item.Tokens = std::move(*tokens);
  if (const base::Json* blocks = base::Member(v, "blocks");
      blocks != nullptr && !blocks->is_null()) {
    // The optional is filled before the value is read, so blocks of a wrong type leave an empty
    // Blocks and not a failed item, unlike memory below.
    item.Blocks.emplace();
    item.Blocks->UnmarshalJSON(*blocks);
  }
  if (const base::Json* memory = base::Member(v, "memory");
      memory != nullptr && !memory->is_null()) {
    base::Result<english::Memory> m = decodeMemory(*memory);
    if (!m) return base::Fail(m.error());
    item.Memory = std::move(*m);
  }
  return item;
}

base::Result<Today> decodeToday(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: today is not an object"));
  Today t;
  if (auto r = base::Read(v, "typed", t.Typed); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "seconds", t.Seconds); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "streak", t.Streak); !r) return base::Fail(r.error());
  return t;
}

base::Result<Batch> decodeBatch(std::string_view bytes) {
  base::Result<base::Json> doc = base::ParseJSON(bytes);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("english: batch is not an object"));
  Batch batch;
  if (auto r = base::Read(*doc, "version", batch.Version); !r) return base::Fail(r.error());
  if (const base::Json* items = base::Member(*doc, "items");
      items != nullptr && !items->is_null()) {
    if (!items->is_array()) return base::Fail(base::Errorf("english: items is not a list"));
    for (const base::Json& e : *items) {
      base::Result<Item> item = decodeItem(e);
      // A single bad item discards the whole batch, whereas a batch without items is valid and
      // empty.
      if (!item) return base::Fail(item.error());
      batch.Items.push_back(std::move(*item));
    }
  }
  if (const base::Json* today = base::Member(*doc, "today");
      today != nullptr && !today->is_null()) {
    base::Result<english::Today> t = decodeToday(*today);
    if (!t) return base::Fail(t.error());
    batch.Today = *t;
  }
  return batch;
}

std::string Question::Tag() const {
  const Texts& t = Current();
  // Half comes first because the halves also have kind "sentence" and would otherwise get the
  // whole-sentence label.
  if (Half == 1) return t.TagFirstHalf;
  if (Half == 2) return t.TagSecondHalf;
  if (Step.Kind == "sentence") return t.ModeSentence;
  if (Step.Kind == "word") return t.TagWord(Position, Count);
  return t.TagPhrase(Position, Count);
}

std::span<const Token> Question::Tokens() const {
  // All or nothing: with one token for two words there is no telling which word it belongs to. The
  // span points into this question's Step and lasts only as long as those tokens do.
  if (Step.Tokens.size() != Words(Step.Text).size()) return {};
  return Step.Tokens;
}

std::optional<Token> Question::Token(int64_t i) const {
  const std::span<const english::Token> tokens = Tokens();
  if (i < 0 || static_cast<size_t>(i) >= tokens.size()) return std::nullopt;
  return tokens[static_cast<size_t>(i)];
}

std::vector<std::string> Question::Shown() const {
  const std::span<const english::Token> tokens = Tokens();
  if (!tokens.empty()) {
    std::vector<std::string> out;
    for (const english::Token& token : tokens) out.push_back(token.Text);
    return out;
  }
  return english::Shown(Step.Text);
}

bool Question::HasIPA() const {
  return std::ranges::any_of(Tokens(), [](const english::Token& t) { return !t.IPA.empty(); });
}

Slots NewSlots(std::string_view text) {
  Slots s;
  s.Answer = Words(text);
  // Inputs must stay as long as Answer, since the methods below index both with the same i.
  s.Inputs.assign(s.Answer.size(), "");
  return s;
}

bool Slots::Done() const {
  // With no answer words the loop does not run and the slots count as done.
  for (size_t i = 0; i < Answer.size(); ++i) {
    if (Inputs[i] != Answer[i]) return false;
  }
  return true;
}

bool Slots::usable() const {
  return !Done() && Active >= 0 && Active < static_cast<int64_t>(Answer.size());
}

void Slots::check() {
  Wrong.clear();
  for (size_t i = 0; i < Answer.size(); ++i) {
    // An unfinished or empty slot differs from its answer and is marked like a misspelt one.
    if (Inputs[i] != Answer[i]) Wrong.insert(static_cast<int64_t>(i));
  }
  if (!Wrong.empty()) {
    // Counts one failed check however many slots are wrong. The set is ordered, so its first entry
    // is the leftmost wrong slot.
    ++Fails;
    Active = *Wrong.begin();
  }
}

std::optional<int64_t> Slots::nextToType() const {
  const auto n = static_cast<int64_t>(Answer.size());
  for (int64_t step = 1; step < n; ++step) {
    // Wraps past the end and never returns Active itself: with three slots and Active 1 it looks
    // at 2, then 0.
    int64_t i = (Active + step) % n;
    const auto at = static_cast<size_t>(i);
    // A slot that is full but wrong and not yet marked is passed over; finding it is left to
    // check.
    if (runeCount(Inputs[at]) < runeCount(Answer[at]) || Wrong.contains(i)) return i;
  }
  return std::nullopt;
}

void Slots::Type(char32_t character) {
  if (!usable()) return;
  std::string normal = Normalize(base::EncodeRune(character));
  // Returns before wentOn is cleared, so after an automatic move a comma still lets the next space
  // be swallowed.
  if (normal.empty()) return;
  wentOn = false;
  const auto at = static_cast<size_t>(Active);
  // The first letter into a marked slot starts the word afresh: "xx" marked wrong becomes "g".
  if (Wrong.contains(Active)) {
    Wrong.erase(Active);
    Inputs[at].clear();
  }
  if (runeCount(Inputs[at]) >= runeCount(Answer[at])) return;
  Inputs[at] += normal;
  if (runeCount(Inputs[at]) < runeCount(Answer[at])) return;
  if (Done()) return;
  // Only an unfinished or marked slot draws the cursor on. For "go now", "xx" fills slot 0 and
  // moves to 1; after "now" no slot is open, so check marks 0 and returns there.
  if (std::optional<int64_t> next = nextToType()) {
    Active = *next;
    wentOn = true;
    return;
  }
  check();
}

void Slots::Space() {
  if (!usable()) return;
  // The automatic move has already done what this space asks for; acting on it would skip a slot.
  if (wentOn) {
    wentOn = false;
    return;
  }
  if (Active < static_cast<int64_t>(Answer.size()) - 1) {
    ++Active;
    return;
  }
  check();
}

void Slots::Submit() {
  if (Done()) return;
  wentOn = false;
  check();
}

void Slots::Delete() {
  if (!usable()) return;
  wentOn = false;
  std::string& input = Inputs[static_cast<size_t>(Active)];
  if (!input.empty()) {
    // Removes a whole code point, as cutting one byte of a two-byte é would leave broken UTF-8.
    input.resize(input.size() - static_cast<size_t>(base::DecodeLastRune(input).width));
    Wrong.erase(Active);
    return;
  }
  if (Active > 0) --Active;
}

void Slots::Select(int64_t i) {
  if (Done()) return;
  if (i >= 0 && i < static_cast<int64_t>(Answer.size())) {
    Active = i;
    // After a choice by hand the next space must move on and not be swallowed.
    wentOn = false;
  }
}

}  // namespace kuvo::features::english
