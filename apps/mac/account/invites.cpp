// The invite-codes section of the account users tab: the form that makes a
// code, the codes made in this run with Copy, and every code of the account
// with its state against the frame's time. Only an administrator sees it
// once the service has answered.

#include <fmt/format.h>

#include <chrono>
#include <string>

#include "apps/mac/account/cloud_invites.h"
#include "apps/mac/account/cloud_state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "base/time_layout.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Month then day, each padded to two digits, so month 3 and day 4 read 03-04. The year is dropped,
// and instants a year apart look the same.
std::string fmtDay(base::TimePoint t) {
  const base::LocalTime local = base::LocalTimeOf(t);
  return fmt::format("{:02}-{:02}", local.month, local.day);
}

// A use wins over the expiry: a code that was used stays used after its end has passed. The
// comparison is strict, so the instant of expiry itself still counts as unused: with Expires at
// 1000, second 1000 is unused and the next tick after it is expired.
inviteState inviteStateAt(const cloud::Invite& invite, base::TimePoint now) {
  if (!invite.UsedBy.empty()) return inviteState::used;
  if (now > base::TimePoint(std::chrono::seconds(invite.Expires))) return inviteState::expired;
  return inviteState::unused;
}

// The first instant at which inviteStateAt gives a different answer through the clock alone. Used
// and expired codes give nullopt, since no later time changes them. The added tick matches the
// strict comparison there: a redraw at Expires itself would still draw the code as unused.
std::optional<base::TimePoint> inviteStateTurn(const cloud::Invite& invite, base::TimePoint now) {
  if (inviteStateAt(invite, now) != inviteState::unused) return std::nullopt;
  return base::TimePoint(std::chrono::seconds(invite.Expires)) + base::Duration(1);
}

void App::invitesSection(const ui::Context& ctx) {
  if (!cloud || !cloud->session) return;
  matchInvites();
  invitesView& v = invites;
  // Drawing is what starts the load, so each of these tests keeps the next frame from starting it
  // again: an answer is there, a load is running, or the last one failed. After a failure the
  // Retry button in invitesList asks again.
  if (!v.checked && !v.loading && v.err.empty()) refreshInvites();
  // Admin counts only together with checked: hiding on admin alone could take away the loading
  // line and the Retry button before any answer.
  if (v.checked && !v.admin) return;
  const palette& p = colors(ctx);
  seatSection(ctx, locales::CloudInvitesTitle(), locales::CloudInvitesNote(kInviteDays), [&] {
    ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Element field = fieldInput(ctx, &v.forWhom, locales::CloudInvitesForHint())
                              .Label(locales::CloudInvitesForHint())
                              .Grow(1);
      if (v.making) spinner(ctx);
      const bool make =
          primaryButton(ctx, locales::CloudInvitesMake()).Disabled(v.making || !v.admin).Clicked();
      if (make || (field.Submitted() && v.admin)) makeInvite();
    });
    for (const madeInvite& m : v.made) {
      navRule(ctx);
      ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Column(ctx).Gap(3).Grow(1).Children([&] {
          ui::Text(ctx, m.code)
              .FontSize(18)
              .Bold()
              .Font("monospace")
              .TextColor(p.inkStrong)
              .Selectable();
          const std::string day = fmtDay(m.expires);
          ui::Text(ctx, m.forWhom.empty() ? locales::CloudInvitesMadeLine(day)
                                          : locales::CloudInvitesMadeFor(m.forWhom, day))
              .FontSize(12.5f)
              .TextColor(p.ink2);
        });
        // One string holds the last code copied, so copying a second code turns the first one's
        // button back to Copy.
        const bool copied = v.copied == m.code;
        if (outlineButton(ctx, copied ? locales::CloudInvitesCopied() : locales::CloudInvitesCopy())
                .Clicked()) {
          if (copyText) copyText(m.code);
          v.copied = m.code;
        }
      });
    }
    if (!v.made.empty()) {
      ui::Text(ctx, locales::CloudInvitesOnce())
          .FontSize(12)
          .TextColor(p.ink3)
          .LineHeight(1.4f)
          .Padding({0, 14, 10, 14});
    }
  });
  if (!v.err.empty()) {
    ui::Text(ctx, sayM1Text(v.err))
        .FontSize(12.5f)
        .TextColor(p.danger)
        .LineHeight(1.4f)
        .Selectable();
  }
  invitesList(ctx);
}

void App::invitesList(const ui::Context& ctx) {
  const invitesView& v = invites;
  const palette& p = colors(ctx);
  // While no answer has come, an error puts Retry in place of the spinner. Once checked is set
  // this block is skipped, so a loaded list stays on view even when a later error is set.
  if (!v.checked) {
    if (!v.err.empty()) {
      if (outlineButton(ctx, locales::CommonRetry()).Disabled(v.loading).Clicked()) {
        refreshInvites();
      }
      return;
    }
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, locales::CloudInvitesLoading()).FontSize(13).TextColor(p.ink2);
    });
    return;
  }
  if (v.list.empty()) return;
  // One reading of the clock serves the whole list. Two readings could fall on either side of an
  // expiry, and a row's words would then disagree with the redraw it asks for.
  const base::TimePoint at = now();
  navGroup(ctx, [&] {
    for (size_t i = 0; i < v.list.size(); ++i) {
      const cloud::Invite& invite = v.list[i];
      if (i > 0) navRule(ctx);
      ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(12).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Column(ctx).Gap(3).Grow(1).Children([&] {
          ui::Text(ctx, invite.Note.empty() ? locales::CloudInvitesNoNote() : invite.Note)
              .FontSize(13.5f)
              .TextColor(p.inkStrong)
              .Selectable();
          // Added and UsedAt count milliseconds while Expires counts seconds, so each needs its
          // own duration type.
          const base::TimePoint added{std::chrono::milliseconds(invite.Added)};
          ui::Text(ctx, locales::CloudInvitesMadeOn(fmtDay(added))).FontSize(12).TextColor(p.ink3);
        });
        const std::string expires = fmtDay(base::TimePoint(std::chrono::seconds(invite.Expires)));
        std::string line;
        Color ink = p.ink2;
        // An unused code's line reads "expired" once its instant has passed.
        redrawAt(inviteStateTurn(invite, at));
        switch (inviteStateAt(invite, at)) {
          case inviteState::used: {
            std::string who = inviteUser(invite.UsedBy);
            if (who.empty()) who = locales::CloudInvitesSomeone();
            const base::TimePoint used{std::chrono::milliseconds(invite.UsedAt)};
            line = locales::CloudInvitesUsed(who, fmtDay(used));
            ink = p.ink;
            break;
          }
          case inviteState::expired:
            line = locales::CloudInvitesExpired(expires);
            ink = p.ink3;
            break;
          case inviteState::unused:
            line = locales::CloudInvitesUnused(expires);
            break;
        }
        ui::Text(ctx, line).FontSize(12.5f).TextColor(ink).Selectable();
      });
    }
  });
}

}  // namespace kuvo::mac
