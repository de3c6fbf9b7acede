// The starter cards: four fixed tasks, one of which only fills the composer
// and one of which asks for the folder it works on first.

#include "apps/mac/newtask/starters.h"

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// A card has either a prompt or a fill, and startStarter decides by the fill first. Only the tidy
// card asks for a folder. The order is part of the contract, as the research card is found by its
// index 3.
std::vector<starter> starters() {
  return {
      {locales::StartersTidy(), locales::StartersTidyNote(), locales::StartersPrompt1(), "", true},
      {locales::StartersCheck(), locales::StartersCheckNote(), locales::StartersPrompt2(), "",
       false},
      {locales::StartersApps(), locales::StartersAppsNote(), locales::StartersPrompt3(), "", false},
      {locales::StartersResearch(), locales::StartersResearchNote(), "", locales::StartersPrompt4(),
       false},
  };
}

void App::startersView(const ui::Context& ctx, const appstate::Snapshot& snap) {
  // Null means that the list has not arrived yet, and showing the cards then would flash them at
  // users who do have tasks.
  if (snap.Tasks == nullptr || !snap.Tasks->empty()) return;
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(10).Margin({10, 0, 0, 0}).Children([&] {
    ui::Text(ctx, locales::StartersTitle()).FontSize(14).Bold().TextColor(p.inkStrong);
    if (snap.Review.Ready && !snap.Review.Hidden) {
      ui::Text(ctx, locales::StartersOutputs()).FontSize(12.5).TextColor(p.ink2);
    }
    ui::Row(ctx).Gap(10).FillWidth().MaxWidth(610).Wrap().Children([&] {
      for (const starter& s : starters()) {
        // ctx is const, so each card sets its key on a copy. The title serves as the key, so two
        // cards should not share one.
        ui::Context keyed = ctx;
        keyed.Key(s.title);
        starterCard(keyed, s, snap);
      }
    });
  });
}

void App::starterCard(const ui::Context& ctx, const starter& card, const appstate::Snapshot& snap) {
  const palette& p = colors(ctx);
  ui::Element button = ui::ButtonBase(ctx);
  // Read before the chain below, which needs it to pick the border colour.
  const bool hovered = button.Hovered();
  button.Width(300)
      .Height(68)
      .Padding({12, 14})
      .Radius({8})
      .Border(1, hovered ? p.accentLine : p.line)
      .Background(p.card)
      .Label(card.title)
      .Disabled(taskCreating)
      .Children([&] {
        ui::Row(ctx).Grow(1).AlignItems(ui::kAlignCenter).Children([&] {
          ui::Column(ctx).Gap(4).Grow(1).Children([&] {
            ui::Text(ctx, card.title).FontSize(13.5).Bold().TextColor(p.inkStrong).Unselectable();
            ui::Text(ctx, card.note).FontSize(12).TextColor(p.ink2).MaxLines(1).Unselectable();
          });
        });
      });
  if (button.Clicked()) startStarter(card, snap);
}

void App::startStarter(const std::string& fill) {
  newDraft = fill;
  focusNew = true;
}

// Three ways out, tested in this order: a fill goes into the composer and sends nothing, a card
// without a folder is sent at once, and the rest ask for a folder first.
void App::startStarter(const starter& card, const appstate::Snapshot& snap) {
  if (!card.fill.empty()) return startStarter(card.fill);
  if (!card.folder) return submitTask(card.prompt, {}, snap);
  // card and snap are captured by value: the card lives in the temporary list that startersView
  // loops over, which is gone once that loop ends.
  run([this, card, snap] {
    std::string folder = pickFolder(locales::StartersChooseFolder(), locales::StartersChoose());
    // An empty path means that the dialog was cancelled; folder, recent list and draft stay as
    // they were.
    if (folder.empty()) return;
    uiUpdate([this, card, snap, folder] {
      // submitTask takes no folder argument, so newDir has to be set before the call for the task
      // to be created in the chosen folder.
      newDir = folder;
      recentDirs = rememberDir(recentDirs, folder);
      submitTask(card.prompt, {}, snap);
    });
  });
}

}  // namespace kuvo::mac
