// A seat's model and thinking-effort menu. A choice goes to the engine as a
// seat switch; while any seat switch runs the menu only closes, since the
// state model would drop a second one anyway.

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/widgets/chips.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Builds the chip and its menu from this snapshot, with the model rows first and the current
// model's efforts below. Both kinds of row end in choose, which sends model and effort together.
void App::modelMenu(const ui::Context& ctx, const appstate::Snapshot& snap,
                    const zibapi::Seat& seat) {
  // One flag for each seat name, so opening one seat's menu leaves the others as they are.
  bool* open = &modelMenus[seat.Name];
  std::vector<zibapi::ModelOption> options =
      seatModelOptions(snap.SeatModels.Claude, snap.SeatModels.Codex, snap.SeatModels.Seats, seat);
  std::string model = deref(seat.Model);
  std::string effort = deref(seat.Effort);
  auto choose = [&](const std::string& newModel, const std::string& newEffort) {
    *open = false;
    // The menu is already closed by now, so picking the pair in use just closes it.
    if (!snap.SeatSwitching.empty() || (newModel == model && newEffort == effort)) return;
    // The task holds its own copies of the name and the choice and needs neither seat nor snap.
    run([this, name = seat.Name, newModel, newEffort] {
      state->SetSeatModel(context(), name, newModel, newEffort);
    });
  };
  menuChip(ctx, nullptr, modelChipLabel(seat, options), false, open, locales::SeatsModelEffort(),
           [&] {
             if (options.empty()) {
               menuHeading(ctx, locales::SeatsMenuNoModels());
             } else if (options.size() == 1) {
               menuHeading(ctx, locales::SeatsOneModel());
             } else {
               menuHeading(ctx, locales::SeatsModel());
             }
             // Stays null when the seat's model is not among the options, and then no efforts are
             // offered.
             const zibapi::ModelOption* current = nullptr;
             for (const zibapi::ModelOption& o : options) {
               if (o.ID == model) current = &o;
               if (menuItem(ctx, o.Label, "", false, o.ID == model)) {
                 // The effort goes through effortFor because the new model may not offer it: "max"
                 // on a model with low and high and the default high becomes "high".
                 choose(o.ID, effortFor(o, effort));
               }
             }
             // Leaves before the rule and heading, so neither stands over an empty list.
             if (current == nullptr || !current->Efforts || current->Efforts->empty()) return;
             menuRule(ctx);
             menuHeading(ctx, locales::SeatsEffort());
             for (const std::string& e : *current->Efforts) {
               if (menuItem(ctx, effortLabel(e), "", false, e == effort)) choose(model, e);
             }
           });
}

}  // namespace kuvo::mac
