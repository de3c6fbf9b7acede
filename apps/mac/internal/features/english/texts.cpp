/*
 * Builds one English and one Chinese table of interface texts and serves them, along with the
 * parsed icons, for the life of the process. The entry lists in text_entries.h are expanded
 * several times: into template pairs, into matching indexes and into assignments of the fixed
 * texts. A formatting method passes its index and named arguments to Texts::format, which looks up
 * the parsed message at that index. The free functions at the end start from Current(), so they
 * follow the interface language at the moment of the call.
 */
#include "apps/mac/internal/features/english/texts.h"

#include <fmt/format.h>

#include <utility>

#include "apps/mac/internal/features/features.h"
#include "apps/mac/internal/zibapi/errors.h"

namespace kuvo::features::english {

namespace {

// Holds views, not copies, so both texts must have static storage, as the constexpr array below
// requires.
struct templatePair {
  std::string_view en;
  std::string_view zh;
};

// clang-format off
#define KUVO_ENGLISH_TEMPLATE(key, en, zh) templatePair{en, zh},
// Row order is the contract here: lists A, B and C are expanded in the same sequence as in
// formatIndex, and a row's position is its index in messages_. The assertion below ties the row
// count to kFormats, so adding an entry without raising that constant stops the build.
constexpr templatePair kTemplates[] = {
    KUVO_ENGLISH_FORMATS_A(KUVO_ENGLISH_TEMPLATE)
    KUVO_ENGLISH_FORMATS_B(KUVO_ENGLISH_TEMPLATE)
    KUVO_ENGLISH_FORMATS_C(KUVO_ENGLISH_TEMPLATE)
};
#undef KUVO_ENGLISH_TEMPLATE
// clang-format on
static_assert(std::size(kTemplates) == Texts::kFormats);

// The index of each formatting entry in kTemplates.
enum formatIndex : size_t {
// Only the key is used, giving the first entry the value 0 and each later one the next number.
// Reordering the lists here but not in kTemplates would still compile, yet methods would then pick
// up another entry's template.
#define KUVO_ENGLISH_INDEX(key, en, zh) k##key,
  KUVO_ENGLISH_FORMATS_A(KUVO_ENGLISH_INDEX) KUVO_ENGLISH_FORMATS_B(KUVO_ENGLISH_INDEX)
      KUVO_ENGLISH_FORMATS_C(KUVO_ENGLISH_INDEX)
#undef KUVO_ENGLISH_INDEX
};

// Dereferencing the result after the check relies on base::Fatal not returning. The parsed message
// is moved out because the local result is discarded anyway.
orvo::i18n::Message mustParseTemplate(std::string_view text) {
  base::Result<orvo::i18n::Message> message = orvo::i18n::ParseMessage(text);
  if (!message) base::Fatal(fmt::format("english: template {}", message.error().Message()));
  return std::move(*message);
}

// Raw string literals let the SVG attributes keep their double quotes unescaped. The markup must
// therefore not contain a closing parenthesis directly followed by a double quote, which would end
// the literal.
const char kBook[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M12 6.5C10 5 7 4.5 3 4.5v13c4 0 7 .5 9 2c2-1.5 5-2 9-2v-13c-4 0-7 .5-9 2z"/><path d="M12 6.5v13"/><path d="M14.5 14l2.25-6l2.25 6M15.3 12h2.9"/></svg>)";
const char kSpeaker[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z"/><path d="M15.5 9a4 4 0 0 1 0 6"/><path d="M18 6.5a7.5 7.5 0 0 1 0 11"/></svg>)";
const char kEye[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M2.5 12S6 5.5 12 5.5S21.5 12 21.5 12S18 18.5 12 18.5S2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/></svg>)";
const char kLeft[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M19 12H5"/><path d="M11 6l-6 6l6 6"/></svg>)";
const char kRight[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><path d="M5 12h14"/><path d="M13 6l6 6l-6 6"/></svg>)";
const char kCheck[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9"/><path d="M8 12.5l2.8 2.8L16 9.5"/></svg>)";
// Uses a stroke of 2 where the other icons use 1.8, and sets no line join because its two crossing
// strokes have no corners.
const char kClose[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M6 6l12 12M18 6L6 18"/></svg>)";
const char kGear[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="3"/><path d="M12 2.5v2.5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8"/><circle cx="12" cy="12" r="6.5"/></svg>)";

// icons() fills these members by position and they share one type, so a changed order here must be
// repeated there; the compiler would not notice a swap.
struct iconSet {
  orvo::ui::SVG book, speaker, eye, left, right, check, close, gear;
};

// The set is parsed on the first call, under the language's guarantee that a local static is
// initialised once even with several threads. It is never deleted, so references to its members
// stay valid during program exit too.
const iconSet& icons() {
  static const iconSet* set =
      new iconSet{orvo::ui::MustParseSVG(kBook),  orvo::ui::MustParseSVG(kSpeaker),
                  orvo::ui::MustParseSVG(kEye),   orvo::ui::MustParseSVG(kLeft),
                  orvo::ui::MustParseSVG(kRight), orvo::ui::MustParseSVG(kCheck),
                  orvo::ui::MustParseSVG(kClose), orvo::ui::MustParseSVG(kGear)};
  return *set;
}

}  // namespace

// Returns a new heap table on each call and nothing frees it, so callers have to keep the pointer,
// as the two accessors below do in their statics.
const Texts* Texts::make(bool chinese) {
  auto* t = new Texts();
// Assigns each fixed text to the member of the same name, which the header declares from the same
// lists.
#define KUVO_ENGLISH_FILL(key, en, zh) t->key = chinese ? zh : en;
  KUVO_ENGLISH_FIXED_TEXTS_A(KUVO_ENGLISH_FILL)
  KUVO_ENGLISH_FIXED_TEXTS_B(KUVO_ENGLISH_FILL)
  KUVO_ENGLISH_FIXED_TEXTS_C(KUVO_ENGLISH_FILL)
  KUVO_ENGLISH_FIXED_TEXTS_D(KUVO_ENGLISH_FILL)
  KUVO_ENGLISH_FIXED_TEXTS_E(KUVO_ENGLISH_FILL)
  KUVO_ENGLISH_FIXED_TEXTS_F(KUVO_ENGLISH_FILL)
#undef KUVO_ENGLISH_FILL
  t->lang_ = chinese ? "zh-Hans" : "en";
  // Slot i receives the template of row i, which is what lets a formatIndex value address
  // messages_ directly.
  for (size_t i = 0; i < kFormats; ++i)
    t->messages_[i] = mustParseTemplate(chinese ? kTemplates[i].zh : kTemplates[i].en);
  return t;
}

const Texts& English() {
  static const Texts* table = Texts::make(false);
  return *table;
}

const Texts& Chinese() {
  static const Texts* table = Texts::make(true);
  return *table;
}

// Only an exact "en" selects English; any other value gets the Chinese table. The choice is made
// per call, so a reference kept across a language change still points to the earlier language.
const Texts& Current() { return Lang() == "en" ? English() : Chinese(); }

// The results are discarded because the calls matter only for filling the statics. Calling this
// again does no further parsing.
void initTexts() {
  (void)English();
  (void)Chinese();
  (void)icons();
}

// The index is not range checked, so pass only formatIndex values, which stay below kFormats.
std::string Texts::format(size_t index, const orvo::i18n::Arguments& args) const {
  return messages_[index].Format(lang_, args);
}

namespace {
// Makes an owned string from the view, so the argument does not depend on the caller's buffer.
// Counts skip this helper and stay numbers, which plural selection needs.
orvo::i18n::Value textArg(std::string_view s) { return orvo::i18n::Value(std::string(s)); }
}  // namespace

// The quoted names must match the placeholders in the entry's templates in both languages; this
// holds for every formatting method below.
std::string Texts::BuildFilling(int64_t done, int64_t total) const {
  return format(kBuildFilling, {{"done", done}, {"total", total}});
}
std::string Texts::EntryRoundLine(int64_t n) const { return format(kEntryRoundLine, {{"n", n}}); }
std::string Texts::EntryPack(std::string_view name, int64_t n) const {
  return format(kEntryPack, {{"name", textArg(name)}, {"n", n}});
}
std::string Texts::EntryResume(std::string_view mode) const {
  return format(kEntryResume, {{"mode", textArg(mode)}});
}
std::string Texts::DoneDays(int64_t n) const { return format(kDoneDays, {{"n", n}}); }
// Arguments are matched by name, not position: 1, 4 and 3 give "1 sentence · 3 of 4 steps right on
// the first try", where first appears before screens.
std::string Texts::DoneSummary(int64_t sentences, int64_t screens, int64_t first) const {
  return format(kDoneSummary, {{"sentences", sentences}, {"screens", screens}, {"first", first}});
}
std::string Texts::DoneSeconds(int64_t n) const { return format(kDoneSeconds, {{"n", n}}); }
std::string Texts::CirclePeerStats(int64_t today, int64_t streak) const {
  return format(kCirclePeerStats, {{"today", today}, {"streak", streak}});
}
std::string Texts::CircleOnlineNames(int64_t n, std::string_view names) const {
  return format(kCircleOnlineNames, {{"n", n}, {"names", textArg(names)}});
}
std::string Texts::MemoryLocked(std::string_view block) const {
  return format(kMemoryLocked, {{"block", textArg(block)}});
}
std::string Texts::MemoryBlocks(int64_t n) const { return format(kMemoryBlocks, {{"n", n}}); }
std::string Texts::MemoryAllTyped(int64_t n) const { return format(kMemoryAllTyped, {{"n", n}}); }
std::string Texts::MemorySomeTyped(int64_t n, int64_t typed) const {
  return format(kMemorySomeTyped, {{"n", n}, {"typed", typed}});
}
std::string Texts::MemoryZhBlock(std::string_view text, int64_t n) const {
  return format(kMemoryZhBlock, {{"text", textArg(text)}, {"n", n}});
}
std::string Texts::PracticeSentenceOf(int64_t at, int64_t n) const {
  return format(kPracticeSentenceOf, {{"at", at}, {"n", n}});
}
std::string Texts::PracticeSentenceAt(int64_t at, int64_t n) const {
  return format(kPracticeSentenceAt, {{"at", at}, {"n", n}});
}
std::string Texts::ComboSpoken(int64_t n, std::string_view label) const {
  return format(kComboSpoken, {{"n", n}, {"label", textArg(label)}});
}
std::string Texts::TagWord(int64_t at, int64_t n) const {
  return format(kTagWord, {{"at", at}, {"n", n}});
}
std::string Texts::TagPhrase(int64_t at, int64_t n) const {
  return format(kTagPhrase, {{"at", at}, {"n", n}});
}
std::string Texts::SlotsLabel(int64_t n) const { return format(kSlotsLabel, {{"n", n}}); }
std::string Texts::SlotEmpty(int64_t at, int64_t n) const {
  return format(kSlotEmpty, {{"at", at}, {"n", n}});
}
std::string Texts::SlotWrong(int64_t at, std::string_view word) const {
  return format(kSlotWrong, {{"at", at}, {"word", textArg(word)}});
}
std::string Texts::SlotTyped(int64_t at, std::string_view word) const {
  return format(kSlotTyped, {{"at", at}, {"word", textArg(word)}});
}
std::string Texts::BlocksHeading(int64_t at, int64_t n) const {
  return format(kBlocksHeading, {{"at", at}, {"n", n}});
}
std::string Texts::BuildReady(std::string_view title) const {
  return format(kBuildReady, {{"title", textArg(title)}});
}
std::string Texts::StatsToday(int64_t n, int64_t minutes) const {
  return format(kStatsToday, {{"n", n}, {"minutes", minutes}});
}
std::string Texts::StatsTodayStreak(int64_t n, int64_t minutes, int64_t streak) const {
  return format(kStatsTodayStreak, {{"n", n}, {"minutes", minutes}, {"streak", streak}});
}
// Takes the names before the count, the reverse of CircleOnlineNames.
std::string Texts::CircleOnlineMore(std::string_view names, int64_t n) const {
  return format(kCircleOnlineMore, {{"names", textArg(names)}, {"n", n}});
}
std::string Texts::MemoryZhParts(std::string_view parts) const {
  return format(kMemoryZhParts, {{"parts", textArg(parts)}});
}
std::string Texts::MemoryBlockTyped(int64_t n, std::string_view block) const {
  return format(kMemoryBlockTyped, {{"n", n}, {"block", textArg(block)}});
}
std::string Texts::MemoryBlockUntyped(int64_t n) const {
  return format(kMemoryBlockUntyped, {{"n", n}});
}
std::string Texts::MemoryBlockTyping(int64_t n, std::string_view block) const {
  return format(kMemoryBlockTyping, {{"n", n}, {"block", textArg(block)}});
}
std::string Texts::MemoryBlockUntypedTyping(int64_t n) const {
  return format(kMemoryBlockUntypedTyping, {{"n", n}});
}
// Both texts have the same type, so mind the order: input is what was typed and word is the right
// answer. With 2, "gp" and "go" the English result is "word 2, gp, wrong, it's go".
std::string Texts::SlotWrongAnswer(int64_t at, std::string_view input,
                                   std::string_view word) const {
  return format(kSlotWrongAnswer, {{"at", at}, {"input", textArg(input)}, {"word", textArg(word)}});
}
std::string Texts::SaveFailed(std::string_view error) const {
  return format(kSaveFailed, {{"error", textArg(error)}});
}
// The code is text because describe() passes either an engine's code or a status number turned
// into a string.
std::string Texts::FailAPI(std::string_view code) const {
  return format(kFailAPI, {{"code", textArg(code)}});
}

// FailureKind does the classification and this function only maps its result to a text. Only the
// "api" kind has variable content; a kind that matches none of the comparisons ends in
// FailUnknown.
std::string describe(const base::Error& err) {
  const Texts& t = Current();
  std::string kind = FailureKind(err);
  if (kind == "api") {
    // The cast may yield null, so each use of reply below is guarded.
    const zibapi::Error* reply = base::As<zibapi::Error>(err);
    std::string code = reply != nullptr ? reply->Code : std::string();
    // A named code wins over the status: status 500 with "quota" shows "quota", while status 503
    // without a code shows "503". With no reply object the text shows "0".
    if (code.empty()) code = std::to_string(reply != nullptr ? reply->Status : 0);
    return t.FailAPI(code);
  }
  if (kind == "down") return t.FailDown;
  if (kind == "timeout") return t.FailTimeout;
  if (kind == "missing") return t.FailMissing;
  if (kind == "unreachable") return t.FailUnreachable;
  if (kind == "bad-answer") return t.FailBadAnswer;
  return t.FailUnknown;
}

std::string textsForStats(int64_t n, int64_t minutes, int64_t streak) {
  if (streak < 1) return Current().StatsToday(n, minutes);
  return Current().StatsTodayStreak(n, minutes, streak);
}

// The order of the checks forms the bands: below 5, 5 to 9, 10 to 19, then 35 and up, leaving 20
// to 34 for the last return. There is no lower limit, so 0 also gets the first label.
std::string comboLabel(int64_t n) {
  const Texts& t = Current();
  if (n < 5) return t.ComboGreat;
  if (n < 10) return t.ComboAmazing;
  if (n < 20) return t.ComboUnstoppable;
  if (n > 34) return t.ComboLegendary;
  return t.ComboPerfect;
}

// These accessors return references into the single shared set, so callers can hold them without
// copying; the first use parses all eight icons.
const orvo::ui::SVG& IconBook() { return icons().book; }
const orvo::ui::SVG& IconSpeaker() { return icons().speaker; }
const orvo::ui::SVG& IconEye() { return icons().eye; }
const orvo::ui::SVG& IconLeft() { return icons().left; }
const orvo::ui::SVG& IconRight() { return icons().right; }
const orvo::ui::SVG& IconCheck() { return icons().check; }
const orvo::ui::SVG& IconClose() { return icons().close; }
const orvo::ui::SVG& IconGear() { return icons().gear; }

}  // namespace kuvo::features::english
