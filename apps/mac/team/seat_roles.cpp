// The two buttons under an AI that put its seat to use at once: chat with
// it, or start a new task it leads.

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

void App::seatSessionActions(const ui::Context& ctx, const appstate::Snapshot& snap,
                             const zibapi::Seat& seat) {
  if (!seat.CanMain && !seat.CanLead) return;
  bool off = unavailable(snap, seat.Name);
  ui::Row(ctx).Gap(8).Children([&] {
    if (seat.CanMain) {
      bool current = snap.MainSeat != nullptr && snap.MainSeat->Seat == seat.Name;
      ui::Element chat =
          outlineButton(ctx, current ? locales::SeatRolesCurrentChat() : locales::SeatRolesChat());
      chat.Tooltip(locales::SeatRolesHandoff()).Disabled(current || off);
      if (chat.Clicked()) {
        selectChat();
        showMain();
        // The engine takes the chat command exactly as typed, so nothing
        // rides along with it.
        run([this, text = "/seat " + seat.Name] { (void)state->Send(context(), text, {}); });
      }
    }
    if (seat.CanLead) {
      ui::Element lead = outlineButton(ctx, locales::SeatRolesNewTask());
      lead.Tooltip(locales::SeatRolesLead()).Disabled(off);
      if (lead.Clicked()) {
        selectNew();
        showMain();
        newSeat = seat.Name;
        focusNew = true;
      }
    }
  });
}

}  // namespace kuvo::mac
