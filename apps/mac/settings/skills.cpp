// The Skills tab: the toolbar, the featured and installed views, the cards
// and tiles, the add panel, and the texts the dialogs share.

#include "apps/mac/settings/skills.h"

#include <unicode/uchar.h>

#include <array>
#include <unordered_set>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/i18n/catalog.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/startup.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Turns the skills response into rows of plain data and then draws them. makeSkillRows filters and
// pairs the skills into rows that point into the response, skillRowsFor caches those rows together
// with the list that keeps the pointers valid, and skillRowView draws one row for either the plain
// page or the virtualised list. Query and skill text go through the same lower-casing before they
// are compared. Clicks change the fields of skills, and slow work goes through run, returning by
// uiUpdate where it has to touch those fields.
constexpr std::array<std::string_view, 6> kSkillTileColours = {"#C8553D", "#3D7AC8", "#2F9E78",
                                                               "#8A5CC8", "#C08A2B", "#2C8FA8"};

// Every code point mapped by change (ICU's simple case mapping).
std::string mapSkillRunes(std::string_view text, UChar32 (*change)(UChar32)) {
  std::string out;
  // Only a first guess at the size, since a changed letter can take a different number of bytes.
  out.reserve(text.size());
  while (!text.empty()) {
    base::DecodedRune r = base::DecodeRune(text);
    base::AppendRune(out, static_cast<char32_t>(change(static_cast<UChar32>(r.rune))));
    text.remove_prefix(static_cast<size_t>(r.width));
  }
  return out;
}

std::string lowerSkillText(std::string_view text) { return mapSkillRunes(text, u_tolower); }

// An empty title counts as none. This one returns a copy, so the result does not depend on its
// arguments.
std::string skillTitleOr(const std::optional<std::string>& title, const std::string& name) {
  return title && !title->empty() ? *title : name;
}

// Returns a reference into the skill, which must outlive its use; a temporary skill must not be
// passed.
const std::string& installedTitle(const zibapi::InstalledSkill& skill) {
  return skill.Title && !skill.Title->empty() ? *skill.Title : skill.Name;
}

const std::string& entryTitle(const zibapi::SkillCatalogEntry& entry) {
  return entry.Title.empty() ? entry.Name : entry.Title;
}

// The search text as the items are compared with it: trimmed, lower-cased.
std::string skillQuery(std::string_view query) { return lowerSkillText(base::TrimSpace(query)); }

// Whether the lowered query q is empty or found in the lower-cased name,
// title and description.
bool skillTextMatches(std::string_view name, std::string_view title, std::string_view description,
                      const std::string& q) {
  if (q.empty()) return true;
  std::string all;
  all.reserve(name.size() + title.size() + description.size() + 2);
  // The line breaks keep a match from running over two fields: with the name "git" and the title
  // "hub", the search "github" does not match on those two.
  all.append(name).append("\n").append(title).append("\n").append(description);
  return lowerSkillText(all).find(q) != std::string::npos;
}

}  // namespace

// ---- Items and the search ----

std::string skillItem::key() const { return (installed ? "installed:" : "featured:") + name; }

// Prepares the query anew for each item; makeSkillRows prepares it once and calls skillTextMatches
// directly.
bool skillItem::matches(std::string_view query) const {
  return skillTextMatches(name, title, description, skillQuery(query));
}

// The title falls back to the name here, so an item's title is empty only when its name is empty
// too.
skillItem itemOfInstalled(const zibapi::InstalledSkill& skill) {
  return {.name = skill.Name,
          .title = skillTitleOr(skill.Title, skill.Name),
          .description = skill.Description,
          .uses = skill.Uses,
          .version = skill.Origin.Version,
          .installed = skill};
}

skillItem itemOfEntry(const zibapi::SkillCatalogEntry& entry) {
  return {.name = entry.Name,
          .title = entry.Title.empty() ? entry.Name : entry.Title,
          .description = entry.Description,
          .uses = entry.Uses,
          .version = entry.Version};
}

namespace {

// The names of the installed skills, lower-cased: a catalog entry under one
// of them is installed already.
std::unordered_set<std::string> installedNames(const zibapi::SkillsResponse& list) {
  std::unordered_set<std::string> names;
  // With no installed list the set is empty and no catalog entry is held back.
  if (!list.Installed) return names;
  for (const zibapi::InstalledSkill& skill : *list.Installed) {
    names.insert(lowerSkillText(skill.Name));
  }
  return names;
}

}  // namespace

std::vector<skillItem> featuredCandidates(const zibapi::SkillsResponse& list) {
  std::vector<skillItem> out;
  if (!list.Available) return out;
  const std::unordered_set<std::string> have = installedNames(list);
  for (const zibapi::SkillCatalogEntry& entry : *list.Available) {
    // Names are compared lower-cased: an installed "PDF" hides the catalog entry "pdf".
    if (!have.contains(lowerSkillText(entry.Name))) out.push_back(itemOfEntry(entry));
  }
  return out;
}

std::vector<skillItem> installedGroup(const zibapi::SkillsResponse& list, std::string_view group,
                                      std::string_view query) {
  std::vector<skillItem> out;
  if (!list.Installed) return out;
  for (const zibapi::InstalledSkill& skill : *list.Installed) {
    if (skill.Group != group) continue;
    skillItem item = itemOfInstalled(skill);
    if (item.matches(query)) out.push_back(std::move(item));
  }
  return out;
}

// Finds the skill behind a key built by skillItem::key or skillCardOf::key, comparing the name
// exactly. A missing list, or a key whose skill has gone or changed between installed and
// featured, gives nothing, so a caller must expect an empty result.
std::optional<skillItem> skillItemOf(const zibapi::SkillsResponse* list, std::string_view key) {
  if (list == nullptr) return std::nullopt;
  for (const zibapi::InstalledSkill& skill :
       list->Installed.value_or(std::vector<zibapi::InstalledSkill>())) {
    // The loop runs over a copy made by value_or that ends with it, so what is returned must be an
    // item of its own and not a pointer to the skill.
    if (key == "installed:" + skill.Name) return itemOfInstalled(skill);
  }
  for (const zibapi::SkillCatalogEntry& entry :
       list->Available.value_or(std::vector<zibapi::SkillCatalogEntry>())) {
    if (key == "featured:" + entry.Name) return itemOfEntry(entry);
  }
  return std::nullopt;
}

// ---- The page's rows ----

const std::string& skillCardOf::name() const {
  // Needs one of the two pointers to be set. The unused second slot of a row has neither and must
  // not be asked for its name, title or description.
  return installed != nullptr ? installed->Name : entry->Name;
}

const std::string& skillCardOf::title() const {
  return installed != nullptr ? installedTitle(*installed) : entryTitle(*entry);
}

const std::string& skillCardOf::description() const {
  return installed != nullptr ? installed->Description : entry->Description;
}

std::string skillCardOf::key() const { return (installed ? "installed:" : "featured:") + name(); }

// Prepares a card's texts once with its row, so drawing only reads them. They are in the language
// of that moment, which is why skillRowsFor also compares the locale.
skillCardWords skillCardWordsOf(const skillCardOf& card) {
  skillCardWords w{.key = card.key(),
                   .label = locales::SkillsDetailsLabel(card.name()),
                   .letter = skillTileLetter(card.name(), card.title()),
                   .tile = skillTileColour(card.name())};
  if (card.installed == nullptr) return w;
  const zibapi::InstalledSkill& skill = *card.installed;
  // A card shows a single tag and the first that applies wins: a skill that is switched off and
  // has an update shows the update tag.
  if (skill.Withdrawn) {
    w.tag = locales::SkillsWithdrawnTag();
  } else if (skill.Update) {
    w.tag = locales::SkillsUpdateTag();
  } else if (!skill.Enabled) {
    w.tag = locales::SkillsOffTag();
  }
  return w;
}

// The rows keep pointers into list, which must stay alive and unchanged as long as they are used;
// skillRowsFor sees to that by storing the list beside them. Without a list there is only the top
// row, which then shows the loading text or the retry button.
skillRows makeSkillRows(const zibapi::SkillsResponse* list, bool installed,
                        std::string_view query) {
  // The page's column put 18 points between its parts, an installed group's
  // column 10 between its heading and its grid, and the grid 14 between its
  // lines; the rows carry that space themselves.
  constexpr float kPartGap = 18;
  constexpr float kGroupGap = 10;
  constexpr float kLineGap = 14;
  skillRows out;
  out.rows.push_back({.kind = skillRow::Kind::kTop, .key = "skills:top"});
  if (list == nullptr) return out;
  const std::string q = skillQuery(query);
  auto lines = [&](const std::vector<skillCardOf>& cards, float first) {
    // Two cards make a row: five cards give the rows 0 and 1, 2 and 3, and 4 alone with its second
    // slot empty. Only the first row takes the caller's gap, the others the gap between lines.
    for (size_t i = 0; i < cards.size(); i += 2) {
      skillRow row{.kind = skillRow::Kind::kCards, .above = i == 0 ? first : kLineGap};
      row.cards[0] = cards[i];
      row.words[0] = skillCardWordsOf(cards[i]);
      if (i + 1 < cards.size()) {
        row.cards[1] = cards[i + 1];
        row.words[1] = skillCardWordsOf(cards[i + 1]);
      }
      // A row is named after its first card, so its key follows the skill and not the row's
      // position.
      row.key = "skills:" + cards[i].key();
      out.rows.push_back(std::move(row));
    }
  };
  if (installed) {
    bool any = false;
    const std::array<std::string_view, 2> groups = {"own", "store"};
    for (size_t g = 0; g < groups.size(); g++) {
      std::vector<skillCardOf> cards;
      // The test for the list is part of the condition, so a missing list is never dereferenced
      // and simply gives no cards.
      for (size_t i = 0; list->Installed && i < list->Installed->size(); i++) {
        const zibapi::InstalledSkill& skill = (*list->Installed)[i];
        if (skill.Group != groups[g]) continue;
        if (skillTextMatches(skill.Name, installedTitle(skill), skill.Description, q)) {
          cards.push_back({.installed = &skill});
        }
      }
      // While searching, a group without a match disappears. With no query an empty group stays,
      // so that its heading can say there is nothing in it.
      if (cards.empty() && !q.empty()) continue;
      any = any || !cards.empty();
      out.rows.push_back({.kind = skillRow::Kind::kGroup,
                          .group = g,
                          .empty = cards.empty(),
                          .above = kPartGap,
                          .key = "skills:group:" + std::string(groups[g])});
      lines(cards, kGroupGap);
    }
    // Reached with any false only when the search removed both groups, so this row never stands
    // beside a group.
    if (!any && !q.empty()) {
      out.rows.push_back(
          {.kind = skillRow::Kind::kNoMatch, .above = kPartGap, .key = "skills:no-match"});
    }
    return out;
  }
  std::vector<skillCardOf> cards;
  if (list->Available) {
    const std::unordered_set<std::string> have = installedNames(*list);
    for (const zibapi::SkillCatalogEntry& entry : *list->Available) {
      if (have.contains(lowerSkillText(entry.Name))) continue;
      // Counted before the search is applied, while shown is counted after it. skillsTop tells the
      // cases apart: 5 candidates with 0 shown is a search without a match, and 0 candidates means
      // there is nothing to offer.
      out.candidates++;
      if (skillTextMatches(entry.Name, entryTitle(entry), entry.Description, q)) {
        cards.push_back({.entry = &entry});
      }
    }
  }
  out.shown = cards.size();
  lines(cards, kPartGap);
  return out;
}

// ---- Tiles ----

ui::Color skillTileColour(std::string_view name) {
  uint64_t sum = 0;
  while (!name.empty()) {
    base::DecodedRune r = base::DecodeRune(name);
    sum += r.rune;
    name.remove_prefix(static_cast<size_t>(r.width));
  }
  return ui::Hex(kSkillTileColours[sum % kSkillTileColours.size()]);
}

std::string skillTileLetter(const skillItem& item) {
  return skillTileLetter(item.name, item.title);
}

// Takes the first code point of the title, or of the name when there is no title, in upper case:
// "pdf tools" gives "P". Cutting by the decoded width keeps a letter of several bytes whole.
std::string skillTileLetter(std::string_view name, std::string_view title) {
  std::string_view from = title.empty() ? name : title;
  // A skill without a title or a name still gets a recognisable tile.
  if (from.empty()) return "?";
  base::DecodedRune first = base::DecodeRune(from);
  return mapSkillRunes(from.substr(0, static_cast<size_t>(first.width)), u_toupper);
}

// ---- Texts ----

std::string skillErrorText(std::string_view code) {
  // The table holds functions and not texts, so it is built once and still answers in the current
  // language. The size must match the entries: a larger one would leave a blank pair with a null
  // function, which an empty code would match.
  static const std::array<std::pair<std::string_view, std::string (*)()>, 16> texts = {{
      {"busy", locales::SkillsErrBusy},
      {"blocked", locales::SkillsErrBlocked},
      {"invalid", locales::SkillsErrInvalid},
      {"network", locales::SkillsErrNetwork},
      {"conflict", locales::SkillsErrConflict},
      {"rollback", locales::SkillsErrRollback},
      {"signature", locales::SkillsErrSignature},
      {"too-large", locales::SkillsErrTooLarge},
      {"unmanaged", locales::SkillsErrUnmanaged},
      {"integrity", locales::SkillsErrIntegrity},
      {"plan-gone", locales::SkillsErrPlanGone},
      {"local-only", locales::SkillsErrLocalOnly},
      {"unsafe-path", locales::SkillsErrUnsafePath},
      {"incompatible", locales::SkillsErrIncompatible},
      {"needs-confirm", locales::SkillsErrNeedsConfirm},
      {"unknown-skill", locales::SkillsErrUnknownSkill},
  }};
  for (const auto& [known, text] : texts) {
    if (code == known) return text();
  }
  // A code the table does not know still gets a general message.
  return locales::SkillsErrFailed();
}

std::string skillProblem(std::string_view code) {
  if (code == "invalid") return locales::SkillsProblemInvalid();
  if (code == "too-many") return locales::SkillsProblemTooMany();
  return locales::CommonUnverified();
}

std::string skillOriginText(const zibapi::SkillOrigin& origin, bool full) {
  if (origin.Kind == "store") return locales::SkillsOriginFeatured(std::to_string(origin.Version));
  if (origin.Kind == "folder") return locales::SkillsOriginFolder();
  if (origin.Kind == "own") return locales::SkillsOriginOwn();
  // A GitHub origin without its source falls through to the unverified text below.
  if (origin.Kind == "github" && origin.Source) {
    const zibapi::SkillGithubSource& src = *origin.Source;
    std::string_view commit = src.Commit;
    // Unless the full form is wanted, a commit is cut to its first 7 characters; a shorter one
    // stays as it is.
    if (!full && commit.size() > 7) commit = commit.substr(0, 7);
    return locales::SkillsOriginGithub(src.Owner + "/" + src.Repo, commit);
  }
  return locales::CommonUnverified();
}

std::string skillSourceShort(std::string_view kind) {
  if (kind == "store") return locales::SkillsSourceFeaturedShort();
  if (kind == "folder") return locales::SkillsSourceFolderShort();
  if (kind == "github") return "GitHub";
  if (kind == "own") return locales::SkillsSourceOwnShort();
  return locales::CommonUnverified();
}

std::string skillUseWord(std::string_view word) {
  if (word == "no") return locales::SkillsNo();
  if (word == "yes") return locales::SkillsYes();
  return locales::CommonUnverified();
}

bool safeSkillDir(std::string_view dir) {
  // Accepts only an absolute path of 2 to 1024 bytes, so the root folder "/" alone is refused.
  if (dir.size() < 2 || dir.size() > 1024 || dir.front() != '/') return false;
  // The folder goes into a prompt between words; anything that could end a
  // line or a quoted span there is refused.
  if (!base::ValidUTF8(dir)) return false;
  while (!dir.empty()) {
    base::DecodedRune r = base::DecodeRune(dir);
    const char32_t c = r.rune;
    // Refuses the control characters, the Unicode line and paragraph separators and the backtick:
    // "/tmp/a b" passes, "/tmp/a`b" does not.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == U'`') {
      return false;
    }
    dir.remove_prefix(static_cast<size_t>(r.width));
  }
  return true;
}

// ---- The page ----

std::shared_ptr<const skillRows> App::skillRowsFor(const appstate::SkillsView& view) {
  std::string locale = orvo::i18n::Locale();
  // The rows are rebuilt only when something they were made from has changed. The list is compared
  // by pointer, so a response in a new object counts as a change even if its content is the same.
  if (!skillsMade.rows || skillsMade.of != view.List || skillsMade.installed != skills.installed ||
      skillsMade.query != skills.query || skillsMade.locale != locale) {
    skillsMade.of = view.List;
    skillsMade.installed = skills.installed;
    skillsMade.query = skills.query;
    skillsMade.locale = std::move(locale);
    skillRows rows = makeSkillRows(view.List.get(), skills.installed, skills.query);
    // The rows share ownership of the list, so their pointers stay valid after the state has
    // replaced it with a newer one.
    rows.list = view.List;
    skillsMade.rows = std::make_shared<const skillRows>(std::move(rows));
    // Counts the rebuilds, not the calls.
    skillsMade.made++;
  }
  return skillsMade.rows;
}

void App::skillsPage(const ui::Context& ctx, const appstate::SkillsView& view) {
  // The rows one under the other; a click that changes them is drawn by the
  // frame's next pass.
  std::shared_ptr<const skillRows> rows = skillRowsFor(view);
  // A click in one row may change skills while the loop runs; the pointer held here keeps the rows
  // it walks alive and unchanged.
  for (const skillRow& row : rows->rows) skillRowView(ctx, *rows, row, view, /*pane=*/false);
}

void App::skillsList(const ui::Context& ctx, const appstate::SkillsView& view) {
  // However many skills the list holds, a frame builds the rows in view.
  // The rows point into the list they were made from, and the view of this
  // frame is kept for rows built late; the row builder holds both.
  std::shared_ptr<const skillRows> rows = skillRowsFor(view);
  auto shown = std::make_shared<const appstate::SkillsView>(view);
  // The key function holds the rows as well, so the index is looked up in the same rows that gave
  // the list its length.
  skillsTabList.Key = [rows](int i) { return ui::Key(rows->rows[static_cast<size_t>(i)].key); };
  ui::List(ctx, &skillsTabList, static_cast<int>(rows->rows.size()),
           {[this, rows, shown](const ui::ListRow& r) {
             const auto i = static_cast<size_t>(r.Index);
             // An index beyond these rows draws nothing.
             if (i < rows->rows.size())
               skillRowView(*r.Context, *rows, rows->rows[i], *shown, true);
           }})
      .Grow(1)
      .Padding({4, 28, 28, 28});
}

// Draws one row for both ways of showing the skills. With pane the content is centred, at most 780
// wide, and the top row also carries the tab's heading; without it the content fills its parent.
void App::skillRowView(const ui::Context& ctx, const skillRows& rows, const skillRow& row,
                       const appstate::SkillsView& view, bool pane) {
  const palette& p = colors(ctx);
  auto body = [&] {
    switch (row.kind) {
      case skillRow::Kind::kTop:
        if (!pane) {
          ui::Column(ctx).Gap(18).FillWidth().Children([&] { skillsTop(ctx, rows, view); });
          return;
        }
        ui::Column(ctx).FillWidth().Gap(22).Children([&] {
          settingsHeading(ctx, "skills");
          ui::Column(ctx).Gap(18).FillWidth().Children([&] { skillsTop(ctx, rows, view); });
        });
        return;
      case skillRow::Kind::kGroup: {
        const bool own = row.group == 0;
        ui::Context keyed = ctx;
        keyed.Key(own ? "own" : "store");
        ui::Column(keyed).FillWidth().Gap(10).Children([&] {
          ui::Text(ctx, own ? locales::SkillsOwnGroup() : locales::SkillsFeaturedGroup())
              .FontSize(15)
              .Bold()
              .TextColor(p.inkStrong);
          if (row.empty) {
            teamText(ctx, own ? locales::SkillsNoOwn() : locales::SkillsNoFeaturedInstalled());
          }
        });
        return;
      }
      case skillRow::Kind::kCards:
        ui::Grid(ctx).Columns(2).Gap(14).FillWidth().Children([&] {
          for (size_t i = 0; i < row.cards.size(); i++) {
            const skillCardOf& card = row.cards[i];
            // The second slot of an odd last row is empty and is passed over. The grid still has
            // two columns, so the single card keeps the width of the others.
            if (card.installed != nullptr || card.entry != nullptr) {
              skillCard(ctx, card, row.words[i]);
            }
          }
        });
        return;
      case skillRow::Kind::kNoMatch:
        // Shows the query trimmed but with the user's own capitals; the lowered form is used only
        // for comparing.
        teamText(ctx, locales::SkillsNoMatch(base::TrimSpace(skills.query)));
        return;
    }
  };
  ui::Column(ctx).FillWidth().Padding({row.above, 0, 0, 0}).Children([&] {
    if (!pane) {
      body();
      return;
    }
    ui::Column(ctx).FillWidth().MaxWidth(780).Margin({0, ui::Auto}).Children(body);
  });
}

void App::skillsTop(const ui::Context& ctx, const skillRows& rows,
                    const appstate::SkillsView& view) {
  const palette& p = colors(ctx);
  // A plan that is waiting for its answer also counts as busy, so no second import can be started
  // from these buttons meanwhile.
  const bool busy = view.Busy || view.Loading || view.Plan.has_value();
  const zibapi::SkillsResponse* list = view.List.get();
  if (list != nullptr) {
    ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      fieldInput(ctx, &skills.query, locales::SkillsSearchHint())
          .Label(locales::SkillsSearchHint())
          .Grow(1)
          .Shrink(1)
          .Basis(0);
      const size_t count = list->Installed ? list->Installed->size() : 0;
      const std::string toggle = skills.installed
                                     ? locales::SkillsBackToFeatured()
                                     : locales::SkillsInstalledCount(std::to_string(count));
      if (outlineButton(ctx, toggle).Clicked()) skills.installed = !skills.installed;
      // Only a managed list offers adding. The button turns the panel on and off, and the panel is
      // tested for the same condition again below.
      if (list->Managed) {
        if (primaryButton(ctx, locales::SkillsAdd()).Disabled(busy).Clicked()) {
          skills.add = !skills.add;
        }
      }
    });
  }
  if (skills.askFailed) {
    ui::Text(ctx, locales::SkillsAskFailed()).FontSize(13).TextColor(p.danger);
  }
  // One message at most: the error in view.Error comes before the one from reading.
  const std::string& code = !view.Error.empty() ? view.Error : view.ReadError;
  if (!code.empty()) ui::Text(ctx, skillErrorText(code)).FontSize(13).TextColor(p.danger);
  if (list == nullptr) {
    if (view.Loading) {
      teamText(ctx, locales::SkillsLoading());
    } else if (quietButton(ctx, locales::CommonRetry()).Clicked()) {
      run([this] { state->RefreshSkills(context()); });
    }
    // Everything after this point dereferences list.
    return;
  }
  if (list->Managed && skills.add) skillAdd(ctx, busy);
  // The rest is the heading and the state of the catalog, which the installed view does not show.
  if (skills.installed) return;
  const bool down = list->Catalog.Error.has_value();
  ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, locales::SkillsFeatured()).FontSize(15).Bold().TextColor(p.inkStrong).Grow(1);
    ui::Element refresh =
        quietButton(ctx, down ? locales::CommonRetry() : locales::SkillsRefresh());
    refresh.Label(locales::SkillsRefreshLabel()).Disabled(busy);
    if (refresh.Clicked()) run([this] { state->RefreshSkillCatalog(context()); });
  });
  // A catalog error adds this line but hides nothing: entries still in the list keep their cards,
  // and the text says when they were fetched.
  if (down) {
    const std::string when = list->Catalog.FetchedAt
                                 ? locales::SkillsCachedAt(*list->Catalog.FetchedAt)
                                 : locales::SkillsNoCache();
    teamText(ctx, locales::SkillsCatalogDown() + " · " + skillErrorText(*list->Catalog.Error) +
                      " · " + when);
  }
  if (rows.candidates > 0 && rows.shown == 0) {
    teamText(ctx, locales::SkillsNoMatch(base::TrimSpace(skills.query)));
  } else if (rows.candidates == 0) {
    // Without candidates the text depends on why: if the list holds any skill and the catalog has
    // been fetched, all of it is installed already. Otherwise there are simply no featured skills
    // to show.
    const bool any = (list->Installed && !list->Installed->empty()) ||
                     (list->Available && !list->Available->empty());
    teamText(ctx, any && list->Catalog.FetchedAt ? locales::SkillsAllInstalled()
                                                 : locales::SkillsNoFeatured());
  }
}

ui::Element skillTileSized(const ui::Context& ctx, float size, const skillItem& item) {
  return skillTileSized(ctx, size, item.name, item.title);
}

ui::Element skillTileSized(const ui::Context& ctx, float size, std::string_view name,
                           std::string_view title) {
  return skillTile(ctx, size, skillTileColour(name), skillTileLetter(name, title));
}

ui::Element skillTile(const ui::Context& ctx, float size, ui::Color colour,
                      std::string_view letter) {
  // Corner and letter grow with the tile: a size of 40 gives a radius of 10 and a letter of 18.
  ui::Element tile = ui::Box(ctx).Size(size, size).Shrink(0).Radius({size / 4});
  tile.Background(colour).Center();
  tile.Children([&] {
    ui::Text(ctx, letter).Bold().FontSize(size * 0.45f).TextColor(ui::Hex("#FFFFFF")).SingleLine();
  });
  return tile;
}

void App::skillCard(const ui::Context& ctx, const skillCardOf& item, const skillCardWords& words) {
  const palette& p = colors(ctx);
  ui::Context keyed = ctx;
  // Keyed by the skill, so the button's state stays with it when a search moves the card to
  // another place.
  keyed.Key(words.key);
  ui::Element card = ui::ButtonBase(keyed).FillWidth();
  card.Label(words.label).Padding({14, 16}).Radius({8}).Background(p.card).Border(1, p.line);
  card.Children([&] {
    ui::Row(ctx).FillWidth().Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      skillTile(ctx, 40, words.tile, words.letter);
      ui::Column(ctx).Gap(3).Grow(1).Shrink(1).Basis(0).Children([&] {
        ui::Text(ctx, item.title()).FontSize(14.5f).Bold().TextColor(p.inkStrong).SingleLine();
        ui::Text(ctx,
                 item.description().empty() ? locales::SkillsNoDescription() : item.description())
            .FontSize(12.5f)
            .TextColor(p.ink2)
            .SingleLine();
      });
      if (!words.tag.empty()) tag(ctx, words.tag);
    });
  });
  // Stores the key and not the card, whose pointers hold only as long as its rows; skillItemOf can
  // turn the key back into an item.
  if (card.Clicked()) skills.detail = words.key;
}

void App::skillAdd(const ui::Context& ctx, bool busy) {
  const palette& p = colors(ctx);
  ui::Element panel = ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(8).Radius({8});
  panel.Background(p.card).Border(1, p.line).Children([&] {
    ui::Row(ctx).Wrap().Gap(8).Children([&] {
      if (quietButton(ctx, locales::SkillsAddByAI()).Disabled(busy).Clicked()) {
        // The panel is closed before the main window comes forward, so it is not still open on
        // return.
        skills.add = false;
        selectNew();
        startStarter(locales::SkillsAddStarter());
        showMain();
      }
      if (quietButton(ctx, locales::SkillsAddFolder()).Disabled(busy).Clicked()) {
        // The folder dialog waits for the user, so it runs off the UI thread.
        run([this] {
          std::string folder = pickFolder(locales::SkillsAddFolder(), "");
          // An empty path means that no folder was chosen, and nothing is planned.
          if (folder.empty()) return;
          uiUpdate([this, folder] { planSkill(zibapi::SkillSource{.Path = folder}, ""); });
        });
      }
      if (quietButton(ctx, locales::SkillsAddGithub()).Disabled(busy).Clicked()) {
        skills.github = true;
      }
    });
    // Tested after the buttons, so a click on the GitHub button shows the link field in the same
    // pass.
    if (!skills.github) return;
    fieldInput(ctx, &skills.link, locales::SkillsGithubHint())
        .Label(locales::SkillsGithubLabel())
        .FillWidth()
        .Disabled(busy);
    ui::Row(ctx).Gap(8).Children([&] {
      // The trimmed copy is what gets imported and tested, so a link of spaces alone leaves the
      // button disabled, while the field keeps what was typed.
      const std::string link(base::TrimSpace(skills.link));
      if (primaryButton(ctx, locales::SkillsPreviewImport())
              .Disabled(busy || link.empty())
              .Clicked()) {
        planSkill(zibapi::SkillSource{.Github = link}, "");
      }
      if (quietButton(ctx, locales::SkillsCancelImport()).Disabled(busy).Clicked()) {
        skills.github = false;
        // Cancelling also forgets the link; asking for the preview keeps it, so it can be
        // corrected and tried again.
        skills.link.clear();
      }
    });
  });
}

// Source and update are moved into the task, because the caller's values may be gone by the time
// it runs.
void App::planSkill(std::optional<zibapi::SkillSource> source, std::string update) {
  run([this, source = std::move(source), update = std::move(update)] {
    state->PlanSkill(context(), source, update);
  });
}

// Drops what belongs to one visit: the open detail, the expanded parts and a pending plan. The
// query and the choice of installed or featured stay for the next visit. state may still be null
// here, so it is tested first.
void App::skillsTabLeft() {
  skills.detail.clear();
  skills.expanded.clear();
  if (state) state->CancelSkillPlan();
}

}  // namespace kuvo::mac
