// The Skills tab: the toolbar, the featured and installed views, the cards
// and tiles, the add panel, and the texts the dialogs share.

#include "apps/mac/settings/skills.h"

#include <unicode/uchar.h>

#include <array>
#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

constexpr std::array<std::string_view, 6> kSkillTileColours = {"#C8553D", "#3D7AC8", "#2F9E78",
                                                               "#8A5CC8", "#C08A2B", "#2C8FA8"};

// Every code point mapped by change (ICU's simple case mapping).
std::string mapSkillRunes(std::string_view text, UChar32 (*change)(UChar32)) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    base::DecodedRune r = base::DecodeRune(text);
    base::AppendRune(out, static_cast<char32_t>(change(static_cast<UChar32>(r.rune))));
    text.remove_prefix(static_cast<size_t>(r.width));
  }
  return out;
}

std::string lowerSkillText(std::string_view text) { return mapSkillRunes(text, u_tolower); }

std::string skillTitleOr(const std::optional<std::string>& title, const std::string& name) {
  return title && !title->empty() ? *title : name;
}

}  // namespace

// ---- Items and the search ----

std::string skillItem::key() const { return (installed ? "installed:" : "featured:") + name; }

bool skillItem::matches(std::string_view query) const {
  const std::string q = lowerSkillText(base::TrimSpace(query));
  if (q.empty()) return true;
  return lowerSkillText(name + "\n" + title + "\n" + description).find(q) != std::string::npos;
}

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

std::vector<skillItem> featuredCandidates(const zibapi::SkillsResponse& list) {
  std::vector<skillItem> out;
  if (!list.Available) return out;
  for (const zibapi::SkillCatalogEntry& entry : *list.Available) {
    const std::string lower = lowerSkillText(entry.Name);
    bool have = false;
    for (const zibapi::InstalledSkill& skill :
         list.Installed.value_or(std::vector<zibapi::InstalledSkill>())) {
      if (lowerSkillText(skill.Name) == lower) have = true;
    }
    if (!have) out.push_back(itemOfEntry(entry));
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

std::optional<skillItem> skillItemOf(const zibapi::SkillsResponse* list, std::string_view key) {
  if (list == nullptr) return std::nullopt;
  for (const zibapi::InstalledSkill& skill :
       list->Installed.value_or(std::vector<zibapi::InstalledSkill>())) {
    if (key == "installed:" + skill.Name) return itemOfInstalled(skill);
  }
  for (const zibapi::SkillCatalogEntry& entry :
       list->Available.value_or(std::vector<zibapi::SkillCatalogEntry>())) {
    if (key == "featured:" + entry.Name) return itemOfEntry(entry);
  }
  return std::nullopt;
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
  std::string_view from = item.title.empty() ? item.name : item.title;
  // A skill without a title or a name still gets a recognisable tile.
  if (from.empty()) return "?";
  base::DecodedRune first = base::DecodeRune(from);
  return mapSkillRunes(from.substr(0, static_cast<size_t>(first.width)), u_toupper);
}

// ---- Texts ----

std::string skillErrorText(std::string_view code) {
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
  if (origin.Kind == "github" && origin.Source) {
    const zibapi::SkillGithubSource& src = *origin.Source;
    std::string_view commit = src.Commit;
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
  if (dir.size() < 2 || dir.size() > 1024 || dir.front() != '/') return false;
  // The folder goes into a prompt between words; anything that could end a
  // line or a quoted span there is refused.
  if (!base::ValidUTF8(dir)) return false;
  while (!dir.empty()) {
    base::DecodedRune r = base::DecodeRune(dir);
    const char32_t c = r.rune;
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == U'`') {
      return false;
    }
    dir.remove_prefix(static_cast<size_t>(r.width));
  }
  return true;
}

// ---- The page ----

void App::skillsPage(const ui::Context& ctx, const appstate::SkillsView& view) {
  palette p = colors(ctx);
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
  const std::string& code = !view.Error.empty() ? view.Error : view.ReadError;
  if (!code.empty()) ui::Text(ctx, skillErrorText(code)).FontSize(13).TextColor(p.danger);
  if (list == nullptr) {
    if (view.Loading) {
      teamText(ctx, locales::SkillsLoading());
    } else if (quietButton(ctx, locales::CommonRetry()).Clicked()) {
      run([this] { state->RefreshSkills(context()); });
    }
    return;
  }
  if (list->Managed && skills.add) skillAdd(ctx, busy);
  if (skills.installed) {
    skillsInstalled(ctx, *list, busy);
    return;
  }
  skillsFeatured(ctx, *list, busy);
}

void App::skillsFeatured(const ui::Context& ctx, const zibapi::SkillsResponse& list, bool busy) {
  palette p = colors(ctx);
  const bool down = list.Catalog.Error.has_value();
  ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, locales::SkillsFeatured()).FontSize(15).Bold().TextColor(p.inkStrong).Grow(1);
    ui::Element refresh =
        quietButton(ctx, down ? locales::CommonRetry() : locales::SkillsRefresh());
    refresh.Label(locales::SkillsRefreshLabel()).Disabled(busy);
    if (refresh.Clicked()) run([this] { state->RefreshSkillCatalog(context()); });
  });
  if (down) {
    const std::string when = list.Catalog.FetchedAt
                                 ? locales::SkillsCachedAt(*list.Catalog.FetchedAt)
                                 : locales::SkillsNoCache();
    teamText(ctx, locales::SkillsCatalogDown() + " · " + skillErrorText(*list.Catalog.Error) +
                      " · " + when);
  }
  std::vector<skillItem> candidates = featuredCandidates(list);
  std::vector<skillItem> shown;
  for (skillItem& item : candidates) {
    if (item.matches(skills.query)) shown.push_back(item);
  }
  if (!candidates.empty() && shown.empty()) {
    teamText(ctx, locales::SkillsNoMatch(base::TrimSpace(skills.query)));
  } else if (candidates.empty()) {
    const bool any = (list.Installed && !list.Installed->empty()) ||
                     (list.Available && !list.Available->empty());
    teamText(ctx, any && list.Catalog.FetchedAt ? locales::SkillsAllInstalled()
                                                : locales::SkillsNoFeatured());
  }
  skillGrid(ctx, shown);
}

void App::skillGrid(const ui::Context& ctx, const std::vector<skillItem>& items) {
  if (items.empty()) return;
  ui::Grid(ctx).Columns(2).Gap(14).FillWidth().Children([&] {
    for (const skillItem& item : items) skillCard(ctx, item);
  });
}

void App::skillsInstalled(const ui::Context& ctx, const zibapi::SkillsResponse& list, bool) {
  palette p = colors(ctx);
  const bool noQuery = base::TrimSpace(skills.query).empty();
  struct group {
    std::string_view key;
    std::string heading;
    std::string empty;
  };
  const std::array<group, 2> groups = {{
      {"own", locales::SkillsOwnGroup(), locales::SkillsNoOwn()},
      {"store", locales::SkillsFeaturedGroup(), locales::SkillsNoFeaturedInstalled()},
  }};
  bool any = false;
  for (const group& g : groups) {
    std::vector<skillItem> items = installedGroup(list, g.key, skills.query);
    if (items.empty() && !noQuery) continue;
    any = any || !items.empty();
    ui::Column(ctx).Key(std::string(g.key)).FillWidth().Gap(10).Children([&] {
      ui::Text(ctx, g.heading).FontSize(15).Bold().TextColor(p.inkStrong);
      if (items.empty()) {
        teamText(ctx, g.empty);
      } else {
        skillGrid(ctx, items);
      }
    });
  }
  if (!any && !noQuery) teamText(ctx, locales::SkillsNoMatch(base::TrimSpace(skills.query)));
}

ui::Element skillTileSized(const ui::Context& ctx, float size, const skillItem& item) {
  ui::Element tile = ui::Box(ctx).Size(size, size).Shrink(0).Radius({size / 4});
  tile.Background(skillTileColour(item.name)).Center();
  tile.Children([&] {
    ui::Text(ctx, skillTileLetter(item))
        .Bold()
        .FontSize(size * 0.45f)
        .TextColor(ui::Hex("#FFFFFF"))
        .SingleLine();
  });
  return tile;
}

void App::skillCard(const ui::Context& ctx, const skillItem& item) {
  palette p = colors(ctx);
  ui::Element card = ui::ButtonBase(ctx).Key(item.key()).FillWidth();
  card.Label(locales::SkillsDetailsLabel(item.name))
      .Padding({14, 16})
      .Radius({8})
      .Background(p.card)
      .Border(1, p.line);
  card.Children([&] {
    ui::Row(ctx).FillWidth().Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      skillTileSized(ctx, 40, item);
      ui::Column(ctx).Gap(3).Grow(1).Shrink(1).Basis(0).Children([&] {
        ui::Text(ctx, item.title).FontSize(14.5f).Bold().TextColor(p.inkStrong).SingleLine();
        ui::Text(ctx, item.description.empty() ? locales::SkillsNoDescription() : item.description)
            .FontSize(12.5f)
            .TextColor(p.ink2)
            .SingleLine();
      });
      if (!item.installed) return;
      const zibapi::InstalledSkill& skill = *item.installed;
      if (skill.Withdrawn) {
        tag(ctx, locales::SkillsWithdrawnTag());
      } else if (skill.Update) {
        tag(ctx, locales::SkillsUpdateTag());
      } else if (!skill.Enabled) {
        tag(ctx, locales::SkillsOffTag());
      }
    });
  });
  if (card.Clicked()) skills.detail = item.key();
}

void App::skillAdd(const ui::Context& ctx, bool busy) {
  palette p = colors(ctx);
  ui::Element panel = ui::Column(ctx).FillWidth().Padding({12, 14}).Gap(8).Radius({8});
  panel.Background(p.card).Border(1, p.line).Children([&] {
    ui::Row(ctx).Wrap().Gap(8).Children([&] {
      if (quietButton(ctx, locales::SkillsAddByAI()).Disabled(busy).Clicked()) {
        skills.add = false;
        selectNew();
        startStarter(locales::SkillsAddStarter());
        showMain();
      }
      if (quietButton(ctx, locales::SkillsAddFolder()).Disabled(busy).Clicked()) {
        // The folder dialog waits for the user, so it runs off the UI thread.
        run([this] {
          std::string folder = pickFolder(locales::SkillsAddFolder(), "");
          if (folder.empty()) return;
          uiUpdate([this, folder] { planSkill(zibapi::SkillSource{.Path = folder}, ""); });
        });
      }
      if (quietButton(ctx, locales::SkillsAddGithub()).Disabled(busy).Clicked()) {
        skills.github = true;
      }
    });
    if (!skills.github) return;
    fieldInput(ctx, &skills.link, locales::SkillsGithubHint())
        .Label(locales::SkillsGithubLabel())
        .FillWidth()
        .Disabled(busy);
    ui::Row(ctx).Gap(8).Children([&] {
      const std::string link(base::TrimSpace(skills.link));
      if (primaryButton(ctx, locales::SkillsPreviewImport())
              .Disabled(busy || link.empty())
              .Clicked()) {
        planSkill(zibapi::SkillSource{.Github = link}, "");
      }
      if (quietButton(ctx, locales::SkillsCancelImport()).Disabled(busy).Clicked()) {
        skills.github = false;
        skills.link.clear();
      }
    });
  });
}

void App::planSkill(std::optional<zibapi::SkillSource> source, std::string update) {
  run([this, source = std::move(source), update = std::move(update)] {
    state->PlanSkill(context(), source, update);
  });
}

void App::skillsTabLeft() {
  skills.detail.clear();
  skills.expanded.clear();
  if (state) state->CancelSkillPlan();
}

}  // namespace kuvo::mac
