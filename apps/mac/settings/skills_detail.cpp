// The details of one skill: its header with the actions, what it is and
// uses, where it comes from, and its removal.

#include <array>

#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/skills.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/widgets.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// The wording of a removal, which depends on what removing does.
struct skillRemoval {
  // The text of the button in the details, also worked into that button's label; the other four go
  // to the question that askRemoveSkill puts.
  std::string action;
  std::string title;
  std::string ask;
  std::string detail;
  std::string yes;
};

// The group is tested before the link, so a linked skill of the "store" group gets the uninstall
// wording. Only the words differ: each case ends in the same RemoveSkill call.
skillRemoval removalOf(const zibapi::InstalledSkill& skill) {
  if (skill.Group == "store") {
    return {locales::SkillsUninstall(), locales::SkillsUninstallTitle(),
            locales::SkillsUninstallAsk(skill.Name), locales::SkillsRemoveDetail(),
            locales::SkillsConfirmUninstall()};
  }
  if (skill.Linked) {
    return {locales::SkillsUnlink(), locales::SkillsUnlinkTitle(),
            locales::SkillsUnlinkAsk(skill.Name), locales::SkillsUnlinkDetail(),
            locales::SkillsConfirmUnlink()};
  }
  return {locales::CommonDelete(), locales::SkillsDeleteTitle(),
          locales::SkillsDeleteAsk(skill.Name), locales::SkillsRemoveDetail(),
          locales::SkillsConfirmDelete()};
}

// The leading break puts the first item on its own line below the heading this is appended to.
std::string joinedLines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "\n" + item;
  return out;
}

}  // namespace

// Growing from a basis of 0 gives the cells of a row equal widths however long their texts are.
// The value is held to one line; the label is not.
void skillStat(const ui::Context& ctx, std::string_view value, std::string_view label) {
  const palette& p = colors(ctx);
  ui::Column(ctx).Gap(4).Grow(1).Shrink(1).Basis(0).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Text(ctx, value).FontSize(15).Bold().TextColor(p.inkStrong).SingleLine();
    ui::Text(ctx, label).FontSize(12).TextColor(p.ink3);
  });
}

// Only the key of the open skill is kept, and the item is looked up again on every build, so the
// dialog follows changes of the list.
void App::skillDetailModal(const ui::Context& ctx) {
  if (skills.detail.empty()) return;
  const appstate::SkillsView view = state->Snapshot().Skills;
  std::optional<skillItem> found = skillItemOf(view.List.get(), skills.detail);
  if (!found) {
    // The skill went away (removed, or a new list without it).
    skills.detail.clear();
    skills.expanded.clear();
    return;
  }
  const skillItem& item = *found;
  // Relies on skillItemOf finding nothing when there is no list; otherwise this would dereference
  // null.
  const bool managed = view.List->Managed;
  // A plan that is waiting counts as busy too, so no second install, update or removal can be
  // started from here meanwhile.
  const bool busy = view.Busy || view.Loading || view.Plan.has_value();
  bool open = true;
  bool closing = false;
  themedDialog(ctx, &open, [&](ui::Element dialog) {
    dialog.Label(locales::SkillsDetailTitle(item.name)).Padding({26});
    dialog.Children([&] {
      ui::Column(ctx).Width(620).Gap(18).Children([&] {
        skillDetailHeader(ctx, item, managed, busy, &closing);
        ui::Scroll(ctx).MaxHeight(430).FillWidth().Children([&] {
          ui::Column(ctx).FillWidth().Gap(16).Children(
              [&] { skillDetailBody(ctx, item, managed, busy, &closing); });
        });
      });
    });
  });
  // Done only after the build, since the body compares the two keys: cleared midway, both would be
  // empty, hence equal, and a cut description would be drawn whole. Clearing expanded as well
  // makes the description start cut when the skill is opened again.
  if (closing || !open) {
    skills.detail.clear();
    skills.expanded.clear();
  }
}

// A list that is not managed gets no actions, a catalog entry only the install button, and an
// installed skill the update, ask and enable controls. Actions report through closing instead of
// clearing the open key themselves.
void App::skillDetailHeader(const ui::Context& ctx, const skillItem& item, bool managed, bool busy,
                            bool* closing) {
  const palette& p = colors(ctx);
  // Null for a catalog entry; otherwise it points into item and is good only during this build.
  const zibapi::InstalledSkill* skill = item.installed ? &*item.installed : nullptr;
  ui::Row(ctx).FillWidth().Gap(16).AlignItems(ui::kAlignStart).Children([&] {
    skillTileSized(ctx, 68, item);
    ui::Column(ctx).Gap(12).Grow(1).Shrink(1).Basis(0).Children([&] {
      ui::Text(ctx, item.title).FontSize(21).Bold().TextColor(p.inkStrong);
      ui::Row(ctx).Wrap().Gap(8).AlignItems(ui::kAlignCenter).FillWidth().Children([&] {
        // This return and the one after the install button leave only the lambda of the action
        // row, so the close button further down is still drawn.
        if (!managed) return;
        if (skill == nullptr) {
          ui::Element install = primaryButton(ctx, locales::SkillsInstall());
          install.Label(locales::SkillsInstallLabel(item.name)).Disabled(busy);
          if (install.Clicked()) {
            *closing = true;
            // An install passes a store source and an empty name; the update below passes no
            // source and the installed skill's name.
            planSkill(zibapi::SkillSource{.Store = item.name}, "");
          }
          return;
        }
        if (skill->Update) {
          ui::Element update = primaryButton(ctx, locales::SkillsUpdate());
          update.Label(locales::SkillsUpdateLabel(item.name)).Disabled(busy);
          if (update.Clicked()) {
            *closing = true;
            planSkill(std::nullopt, skill->Name);
          }
        }
        // The same test askSkill makes, so the button is not offered where a click would do
        // nothing. It ignores busy and is disabled only while another such task is being made.
        if (safeSkillDir(skill->Dir)) {
          ui::Element ask = outlineButton(ctx, locales::SkillsAskAI());
          ask.Label(locales::SkillsAskAILabel(item.name)).Disabled(skills.asking);
          if (ask.Clicked()) {
            *closing = true;
            askSkill(*skill);
          }
        }
        ui::Spacer(ctx);
        ui::Text(ctx, locales::SkillsEnabled()).FontSize(13).TextColor(p.ink2);
        // The switch shows the list's value; a flip only asks for the change.
        bool on = skill->Enabled;
        ui::Element toggle = ui::Switch(ctx, &on);
        // A withdrawn skill that is blocked cannot be switched either way; one that is withdrawn
        // but not blocked still can.
        toggle.Label(locales::SkillsSwitchLabel(item.name))
            .Disabled(busy || (skill->Withdrawn && skill->Withdrawn->Blocked));
        if (toggle.Changed() && on != skill->Enabled) {
          // Name and value are captured by copy because item and on belong to this build.
          run([this, name = skill->Name, on] { state->SetSkillEnabled(context(), name, on); });
        }
      });
    });
    ui::Element close = quietButton(ctx, "✕");
    close.Label(locales::SkillsDetailClose()).Tooltip(locales::SkillsDetailClose());
    if (close.Clicked()) *closing = true;
  });
}

// Draws the same sections for catalog entries and installed skills; a null skill marks the catalog
// entry throughout.
void App::skillDetailBody(const ui::Context& ctx, const skillItem& item, bool managed, bool busy,
                          bool* closing) {
  const palette& p = colors(ctx);
  const zibapi::InstalledSkill* skill = item.installed ? &*item.installed : nullptr;
  // Description, its cut, and what is wrong with an installed skill.
  ui::Column(ctx).FillWidth().Gap(6).Children([&] {
    const std::string text =
        item.description.empty() ? locales::SkillsNoDescription() : item.description;
    // Counts characters, not bytes, so 60 Cyrillic letters (120 bytes) are not taken for a long
    // text. Exactly 110 characters is still short.
    const bool longText = base::RuneCount(text) > kSkillDescriptionCut;
    // Compared by key, so expanding one skill's description does not expand another's.
    const bool whole = !longText || skills.expanded == skills.detail;
    ui::Element body = ui::Text(ctx, text).FontSize(14).TextColor(p.ink).LineHeight(1.55f);
    body.FillWidth();
    if (!whole) body.MaxLines(3).Ellipsis("…");
    if (longText) {
      if (quietButton(ctx, whole ? locales::SkillsShowLess() : locales::SkillsShowMore())
              .Clicked()) {
        skills.expanded = whole ? "" : skills.detail;
      }
    }
    // What follows applies to installed skills only. The notices are independent, so a skill can
    // be withdrawn, unreadable and changed all at once.
    if (skill == nullptr) return;
    if (skill->Withdrawn) teamText(ctx, locales::SkillsWithdrawn(skill->Withdrawn->Reason));
    if (skill->Problem) teamText(ctx, locales::SkillsUnreadable(skillProblem(*skill->Problem)));
    if (skill->Changed || skill->Update) {
      ui::Row(ctx).Wrap().Gap(8).Children([&] {
        if (skill->Changed) tag(ctx, locales::SkillsChangedTag());
        if (skill->Update) tag(ctx, locales::SkillsUpdateTag());
      });
    }
  });
  ui::Box(ctx).FillWidth().Height(1).Background(p.line);
  // The figures.
  const bool usesShown = skill == nullptr || (managed && !skill->Linked);
  ui::Row(ctx).FillWidth().Gap(8).Children([&] {
    // The first cell is a version for catalog entries and store skills, such as "v3", and a source
    // for the rest. Three more cells follow, except on a list that is not managed, where this one
    // stands alone.
    if (skill == nullptr) {
      skillStat(ctx, "v" + std::to_string(item.version), locales::SkillsStatVersion());
    } else if (!managed) {
      skillStat(ctx, locales::SkillsSourceConfigShort(), locales::SkillsStatSource());
    } else if (skill->Origin.Kind == "store") {
      skillStat(ctx, "v" + std::to_string(skill->Origin.Version), locales::SkillsStatVersion());
    } else {
      skillStat(ctx, skillSourceShort(skill->Origin.Kind), locales::SkillsStatSource());
    }
    // A linked skill's content is not described by its recorded uses: these cells say link and
    // unverified instead. usesShown is false here, so the cells below are not added as well.
    if (skill != nullptr && managed && skill->Linked) {
      skillStat(ctx, locales::SkillsContentLink(), locales::SkillsStatContent());
      skillStat(ctx, locales::CommonUnverified(), locales::SkillsStatNetwork());
      skillStat(ctx, locales::CommonUnverified(), locales::SkillsStatSecrets());
    }
    if (usesShown) {
      // A missing script list counts as 0 programs and is shown as text.
      const size_t programs = item.uses.Scripts ? item.uses.Scripts->size() : 0;
      skillStat(ctx,
                programs > 0 ? locales::SkillsContentPrograms(std::to_string(programs))
                             : locales::SkillsContentText(),
                locales::SkillsStatContent());
      skillStat(ctx, skillUseWord(item.uses.Network), locales::SkillsStatNetwork());
      skillStat(ctx, skillUseWord(item.uses.Secrets), locales::SkillsStatSecrets());
    }
  });
  ui::Box(ctx).FillWidth().Height(1).Background(p.line);
  if (usesShown) {
    // No text-only line is needed when there are no programs, as the content cell above already
    // says so.
    if (item.uses.Scripts && !item.uses.Scripts->empty()) {
      teamText(ctx, locales::SkillsUsesPrograms() + joinedLines(*item.uses.Scripts));
    }
    // Catalog entries and store skills show the publisher's notes; any other installed skill shows
    // the hints.
    const bool publisher = skill == nullptr || skill->Origin.Kind == "store";
    const std::vector<std::string> noted =
        (publisher ? item.uses.Notes : item.uses.Hints).value_or(std::vector<std::string>());
    if (!noted.empty()) {
      teamText(ctx, (publisher ? locales::SkillsUsesNotes() : locales::SkillsUsesHints()) +
                        joinedLines(noted));
    }
  }
  ui::Text(ctx, locales::SkillsMore()).FontSize(14).Bold().TextColor(p.inkStrong);
  ui::Element box = ui::Box(ctx).FillWidth().Padding({12, 14}).Radius({8}).Background(p.card2);
  box.Children([&] {
    ui::Row(ctx).FillWidth().Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Column(ctx).Gap(4).Grow(1).Shrink(1).Basis(0).Children([&] {
        teamText(ctx, locales::SkillsNameLine(item.name));
        if (skill == nullptr) {
          teamText(ctx, locales::SkillsSource(
                            locales::SkillsOriginFeatured(std::to_string(item.version))));
        } else if (managed) {
          // The short form, with a GitHub commit cut to 7 characters; the confirm dialog shows it
          // in full.
          teamText(ctx, locales::SkillsSource(skillOriginText(skill->Origin, false)));
          if (!skill->Dir.empty()) teamText(ctx, locales::SkillsLocation(skill->Dir));
        } else {
          teamText(ctx, locales::SkillsSourceConfig());
        }
      });
      // Only an installed skill on a managed list can be removed from here.
      if (skill == nullptr || !managed) return;
      const skillRemoval words = removalOf(*skill);
      ui::Element remove = dangerButton(ctx, words.action);
      remove.Label(locales::SkillsRemoveLabel(words.action, item.name)).Disabled(busy);
      if (remove.Clicked()) {
        *closing = true;
        // Nothing is removed yet: this puts the question, and the details close whatever the
        // answer.
        askRemoveSkill(skill->Name, words.title, words.ask, words.detail, words.yes);
      }
    });
  });
}

// Hands the question to the application's single question slot; the removal runs from its answer,
// and only if the user agreed.
void App::askRemoveSkill(const std::string& name, const std::string& title,
                         const std::string& message, const std::string& detail,
                         const std::string& yes) {
  question q{.title = title, .message = message, .detail = detail, .yes = yes};
  // The name is copied into the callback, since the parameter is a reference and the answer comes
  // after this call has returned.
  q.answer = [this, name](bool agreed) {
    if (agreed) run([this, name] { state->RemoveSkill(context(), name); });
  };
  // Refusing at once leaves the question already showing untouched, and the skill stays installed.
  if (asking) {
    // Another question is showing: this one is not put in front of it.
    q.answer(false);
    return;
  }
  asking = std::move(q);
  askingOpen = true;
}

}  // namespace kuvo::mac
