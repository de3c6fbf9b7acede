#pragma once

// The Skills tab: the items the page lists (installed skills and catalog
// entries), the search rule, the tile colour and the texts of failure codes,
// problems and origins that the page and its dialogs share. The drawn page
// and dialogs are App::skillsPage, App::skillDetailModal and
// App::skillConfirmModal.
//
//   skillRows page = makeSkillRows(view.List.get(), form.installed, form.query);
//   ui::Text(ctx, skillErrorText(view.Error));
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/style/color.h"

namespace kuvo::mac {

// What the Skills tab remembers while the application runs.
struct skillForm {
  bool installed = false;  // the installed view is shown instead of the featured one
  bool add = false;        // the add panel is open
  bool github = false;     // the GitHub link field is open
  std::string link;        // the GitHub link typed
  std::string query;       // the search text
  bool asking = false;     // a task that asks an AI about a skill is being made
  bool askFailed = false;  // making the last such task failed
  std::string detail;      // key of the skill whose details are open; empty: closed
  std::string expanded;    // key of the skill whose description is shown whole
};

// One row of the page: an installed skill or a catalog entry.
struct skillItem {
  std::string name;
  std::string title;  // never empty when the name is not
  std::string description;
  zibapi::SkillUses uses;
  int64_t version = 0;
  std::optional<zibapi::InstalledSkill> installed;  // none: a catalog entry

  // "installed:" or "featured:", then the name.
  std::string key() const;
  // Whether the trimmed, lower-cased query is empty or found in the
  // lower-cased name, title and description.
  bool matches(std::string_view query) const;
};

// A card of the page read in place: an installed skill or a catalog entry of
// the list the rows were made from, which whoever holds the rows keeps.
struct skillCardOf {
  const zibapi::InstalledSkill* installed = nullptr;  // else entry
  const zibapi::SkillCatalogEntry* entry = nullptr;

  const std::string& name() const;
  const std::string& title() const;  // as skillItem's
  const std::string& description() const;
  std::string key() const;  // as skillItem's
};

// The words and tile of a card, worked out once when the rows are made
// rather than on every frame the card is drawn: its key, its button's
// label, its tile's letter and colour, and the tag of an installed skill
// (withdrawn, an update, off; empty: none).
struct skillCardWords {
  std::string key;
  std::string label;
  std::string letter;
  orvo::ui::Color tile;
  std::string tag;
};
skillCardWords skillCardWordsOf(const skillCardOf& card);

// One row of the page as the settings window's virtualised list draws it:
// the part above the cards (toolbar, notes, add panel, the featured
// heading), an installed group's heading, a line of the two-column grid, or
// the installed view's no-match line. The column gaps of the page become
// the space above a row.
struct skillRow {
  enum class Kind { kTop, kGroup, kCards, kNoMatch };
  Kind kind = Kind::kTop;
  size_t group = 0;                     // kGroup: 0 for the user's own, 1 for the featured ones
  bool empty = false;                   // kGroup: the group lists no skill
  std::array<skillCardOf, 2> cards;     // kCards: the second may be empty
  std::array<skillCardWords, 2> words;  // kCards: those of cards
  float above = 0;
  std::string key;
};

// The page's rows for the list, the shown view and the search text, with
// what the featured view's notes tell: how many catalog entries are not
// installed and how many of those match.
struct skillRows {
  std::vector<skillRow> rows;
  size_t candidates = 0;
  size_t shown = 0;
  // The list the cards point into, held by whoever holds the rows.
  std::shared_ptr<const zibapi::SkillsResponse> list;
};
skillRows makeSkillRows(const zibapi::SkillsResponse* list, bool installed, std::string_view query);

// The rows as last made, kept until the list, the view, the search text or
// the language changes; the list is held so that the cards' pointers stay
// good.
struct skillRowsMade {
  std::shared_ptr<const zibapi::SkillsResponse> of;
  bool installed = false;
  std::string query;
  std::string locale;
  std::shared_ptr<const skillRows> rows;
  int64_t made = 0;  // how many times, for the tests that count work
};

skillItem itemOfInstalled(const zibapi::InstalledSkill& skill);
skillItem itemOfEntry(const zibapi::SkillCatalogEntry& entry);

// The catalog entries not installed under any letter case, in catalog order.
std::vector<skillItem> featuredCandidates(const zibapi::SkillsResponse& list);
// The installed skills of group ("own" or "store") that match query, in list order.
std::vector<skillItem> installedGroup(const zibapi::SkillsResponse& list, std::string_view group,
                                      std::string_view query);
// The item with that key: installed skills first, then the catalog.
std::optional<skillItem> skillItemOf(const zibapi::SkillsResponse* list, std::string_view key);

// The tile's colour: the sum of the name's code points picks one of six.
orvo::ui::Color skillTileColour(std::string_view name);
// The tile's letter: the first character of the title (else the name), upper-cased.
std::string skillTileLetter(const skillItem& item);
std::string skillTileLetter(std::string_view name, std::string_view title);

// The message of a skills failure code ("failed" and unknown codes alike).
std::string skillErrorText(std::string_view code);
// The text of an installed skill's problem.
std::string skillProblem(std::string_view code);
// Where a skill comes from; a GitHub commit is cut to 7 characters unless full.
std::string skillOriginText(const zibapi::SkillOrigin& origin, bool full);
// The short name of an origin kind for the figures row.
std::string skillSourceShort(std::string_view kind);
// "Yes", "No", or "Unverified" for any other answer.
std::string skillUseWord(std::string_view word);
// Whether dir may be written into a prompt: an absolute path of 2 to 1024
// bytes with no control character, line or paragraph separator or back-quote.
bool safeSkillDir(std::string_view dir);

// ---- Drawn pieces the page and its dialogs share (UI thread, in a build) ----
// The item's letter tile, size points square.
orvo::ui::Element skillTileSized(const orvo::ui::Context& ctx, float size, const skillItem& item);
orvo::ui::Element skillTileSized(const orvo::ui::Context& ctx, float size, std::string_view name,
                                 std::string_view title);
// The same tile of a colour and letter worked out before.
orvo::ui::Element skillTile(const orvo::ui::Context& ctx, float size, orvo::ui::Color colour,
                            std::string_view letter);
// One cell of the details' figures: value over label.
void skillStat(const orvo::ui::Context& ctx, std::string_view value, std::string_view label);
// The lines telling what a skill uses; a publisher's notes, else the hints found.
void skillUses(const orvo::ui::Context& ctx, const zibapi::SkillUses& uses, bool publisher);

// Descriptions longer than this are cut to three lines until expanded.
inline constexpr size_t kSkillDescriptionCut = 110;

}  // namespace kuvo::mac
