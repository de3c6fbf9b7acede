#pragma once

// The practice's own texts in English and Simplified Chinese, kept apart from
// the application's message catalog. Current() is the table of the interface
// language (features::Lang); formatting entries format their template in the
// table's own language, so plural forms follow that language's rules.
//
//   const Texts& t = Current();
//   t.DoneDays(2);   // "2 days" or "2 天"
//
// Thread contract: both tables are built once before first use and never
// change; reading them is safe from any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/mac/internal/features/english/text_entries.h"
#include "base/error.h"
#include "orvo/i18n/message.h"
#include "orvo/ui/pictures/svg_image.h"

namespace kuvo::features::english {

class Texts {
 public:
#define KUVO_ENGLISH_DECLARE_TEXT(key, en, zh) std::string key;
  KUVO_ENGLISH_FIXED_TEXTS_A(KUVO_ENGLISH_DECLARE_TEXT)
  KUVO_ENGLISH_FIXED_TEXTS_B(KUVO_ENGLISH_DECLARE_TEXT)
  KUVO_ENGLISH_FIXED_TEXTS_C(KUVO_ENGLISH_DECLARE_TEXT)
  KUVO_ENGLISH_FIXED_TEXTS_D(KUVO_ENGLISH_DECLARE_TEXT)
  KUVO_ENGLISH_FIXED_TEXTS_E(KUVO_ENGLISH_DECLARE_TEXT)
  KUVO_ENGLISH_FIXED_TEXTS_F(KUVO_ENGLISH_DECLARE_TEXT)
#undef KUVO_ENGLISH_DECLARE_TEXT

  std::string BuildFilling(int64_t done, int64_t total) const;
  std::string EntryRoundLine(int64_t n) const;
  std::string EntryPack(std::string_view name, int64_t n) const;
  std::string EntryResume(std::string_view mode) const;
  std::string DoneDays(int64_t n) const;
  std::string DoneSummary(int64_t sentences, int64_t screens, int64_t first) const;
  std::string DoneSeconds(int64_t n) const;
  std::string CirclePeerStats(int64_t today, int64_t streak) const;
  std::string CircleOnlineNames(int64_t n, std::string_view names) const;
  std::string MemoryLocked(std::string_view block) const;
  std::string MemoryBlocks(int64_t n) const;
  std::string MemoryAllTyped(int64_t n) const;
  std::string MemorySomeTyped(int64_t n, int64_t typed) const;
  std::string MemoryZhBlock(std::string_view text, int64_t n) const;
  std::string PracticeSentenceOf(int64_t at, int64_t n) const;
  std::string PracticeSentenceAt(int64_t at, int64_t n) const;
  std::string ComboSpoken(int64_t n, std::string_view label) const;
  std::string TagWord(int64_t at, int64_t n) const;
  std::string TagPhrase(int64_t at, int64_t n) const;
  std::string SlotsLabel(int64_t n) const;
  std::string SlotEmpty(int64_t at, int64_t n) const;
  std::string SlotWrong(int64_t at, std::string_view word) const;
  std::string SlotTyped(int64_t at, std::string_view word) const;
  std::string BlocksHeading(int64_t at, int64_t n) const;
  std::string BuildReady(std::string_view title) const;
  std::string StatsToday(int64_t n, int64_t minutes) const;
  std::string StatsTodayStreak(int64_t n, int64_t minutes, int64_t streak) const;
  std::string CircleOnlineMore(std::string_view names, int64_t n) const;
  std::string MemoryZhParts(std::string_view parts) const;
  std::string MemoryBlockTyped(int64_t n, std::string_view block) const;
  std::string MemoryBlockUntyped(int64_t n) const;
  std::string MemoryBlockTyping(int64_t n, std::string_view block) const;
  std::string MemoryBlockUntypedTyping(int64_t n) const;
  std::string SlotWrongAnswer(int64_t at, std::string_view input, std::string_view word) const;
  std::string SaveFailed(std::string_view error) const;
  std::string FailAPI(std::string_view code) const;

  // The table's language tag: "en" or "zh-Hans".
  const std::string& Language() const { return lang_; }

  static constexpr size_t kFormats = 36;

 private:
  friend const Texts& English();
  friend const Texts& Chinese();
  // One language's table, made once by English() or Chinese().
  static const Texts* make(bool chinese);
  std::string format(size_t index, const orvo::i18n::Arguments& args) const;

  std::string lang_;
  std::array<orvo::i18n::Message, kFormats> messages_;
};

// The two tables, and the one of the current interface language.
const Texts& English();
const Texts& Chinese();
const Texts& Current();

// The user's text for a failed engine request, by its failure kind.
std::string describe(const base::Error& err);
// The day's figures: with a streak of at least 1 the form that names it.
std::string textsForStats(int64_t n, int64_t minutes, int64_t streak);
// The label of a run of right answers.
std::string comboLabel(int64_t n);

// The feature's icons: 24 by 24, stroked in the current colour.
const orvo::ui::SVG& IconBook();
const orvo::ui::SVG& IconSpeaker();
const orvo::ui::SVG& IconEye();
const orvo::ui::SVG& IconLeft();
const orvo::ui::SVG& IconRight();
const orvo::ui::SVG& IconCheck();
const orvo::ui::SVG& IconClose();
const orvo::ui::SVG& IconGear();

// The start-up work: the templates, the icons and the reported-word pattern
// are parsed once, and a broken one stops the program. Runs before main; the
// functions above also make sure of it.
void initTexts();

}  // namespace kuvo::features::english
