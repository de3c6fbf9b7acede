// The sign-in gate and the sign-in body with its four states, the new-device
// dialog and the approve block. The views keep nothing of their own: they
// show and edit fields of the account client state and call its operations.

#include <chrono>
#include <map>
#include <string>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/dialogs.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/host/services.h"

namespace kuvo::mac {
namespace ui = orvo::ui;

namespace {

// The name of a browser sign-in in the wait line, the same in every language.
std::string browserName(std::string_view kind) {
  // The match is exact. Another kind gives an empty name, and the wait line is then built with
  // that.
  if (kind == "github") return "GitHub";
  if (kind == "google") return "Google";
  return "";
}

}  // namespace

// Built anew on each call, so the captions follow a language switch; a map kept between calls
// would hold on to the language of its first use.
std::map<std::string, std::string> cloudMethodNames() {
  return {{"github", locales::CloudGitHub()}, {"google", locales::CloudGoogle()}};
}

// Draws the whole sign-in screen: title and language choice, the card that cloudSignIn fills, and
// below it the account note. The note stands outside the card, so it shows in whichever state the
// card is.
void App::signInGate(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Column(ctx).Fill().Background(p.ground).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Column(ctx).Width(520).Padding({72, 0, 32, 0}).Gap(18).Children([&] {
      ui::Row(ctx).FillWidth().AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, locales::CloudSignInTitle()).FontSize(26).Bold().TextColor(p.inkStrong);
        ui::Spacer(ctx);
        firstScreenLanguage(ctx);
      });
      ui::Column(ctx)
          .FillWidth()
          .Padding({18})
          .Background(p.card)
          .Radius({6})
          .Border(1, p.line)
          .Children([&] { cloudSignIn(ctx); });
      // The note is stored as a kept message and turned into words at each frame, which is why it
      // changes language together with the rest of the screen.
      if (cloud && !cloud->note.empty()) {
        ui::Text(ctx, sayM1Text(cloud->note)).FontSize(12.5f).TextColor(p.ink2);
      }
    });
  });
}

// Picks one body for the card from the fields of the account state. The order of the tests is the
// precedence: a device code wait comes before a running email or browser flow, that before a
// failed load of the methods, and the method list comes last. The bodies it calls dereference
// `cloud` and the field tested here without a check of their own, so call them only behind these
// conditions.
void App::cloudSignIn(const ui::Context& ctx) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(14).Children([&] {
    ui::Text(ctx, locales::CloudIntro()).FontSize(13.5f).TextColor(p.ink).LineHeight(1.5f);
    // Either field is enough: dcodeCancel without dcode means that a code was asked for and has
    // not come yet.
    if (c->dcode || c->dcodeCancel) {
      cloudCodeWait(ctx);
    } else if (c->flow && c->flow->Kind == "email") {
      cloudCode(ctx);
    } else if (c->flow) {
      cloudBrowserWait(ctx);
    } else if (!c->methodsErr.empty()) {
      ui::Text(ctx, c->methodsErr).FontSize(13).TextColor(p.danger).LineHeight(1.4f);
      if (outlineButton(ctx, locales::CommonRetry()).Clicked()) loadMethods();
    } else if (c->methods) {
      cloudMethods(ctx);
    } else {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, locales::CloudConnecting()).FontSize(13).TextColor(p.ink2);
      });
    }
    // An invitation refusal is about the code it was given for; once the
    // field holds another code it no longer applies.
    const bool staleInvite =
        c->err == c->inviteErr && std::string(base::TrimSpace(c->invite)) != c->inviteErrFor;
    // With an error for "inv-1", typing "inv-12" hides the message and "  inv-1 " shows it,
    // because the field is trimmed before comparing. The error itself is not cleared, so typing
    // the old code back brings it up again. An error that differs from inviteErr is not tied to
    // the field.
    if (!c->err.empty() && !staleInvite) {
      ui::Text(ctx, sayM1Text(c->err))
          .FontSize(13)
          .TextColor(p.danger)
          .LineHeight(1.4f)
          .Selectable();
    }
  });
}

// Needs `cloud` and its `methods` to be set. It draws the invite field, the browser methods, the
// email row and the entry for approval from another Mac, in this order.
void App::cloudMethods(const ui::Context& ctx) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  // An empty list is an answer without any method to offer; a list not yet set is the connecting
  // state, which cloudSignIn draws.
  if (c.methods->empty()) {
    ui::Text(ctx, locales::CloudUnreachable()).FontSize(13).TextColor(p.ink2);
    return;
  }
  ui::Column(ctx).FillWidth().Gap(6).Children([&] {
    ui::Text(ctx, locales::CloudInviteTitle()).FontSize(12.5f).Bold().TextColor(p.ink);
    fieldInput(ctx, &c.invite, locales::CloudInviteHint())
        .Label(locales::CloudInvite())
        .FillWidth();
  });
  ui::Text(ctx, locales::CloudPickMethod()).FontSize(12.5f).TextColor(p.ink2);
  const std::map<std::string, std::string> names = cloudMethodNames();
  // The list is walked twice so that email comes after the browser buttons wherever it stands in
  // the list. For email, github, google the screen shows GitHub, Google and then the email row.
  // Within this pass the order of the list is kept.
  for (const std::string& method : *c.methods) {
    if (method == "email") continue;
    auto caption = names.find(method);
    // A method without a caption still gets a button, labelled with its raw name.
    ui::Element b =
        outlineButton(ctx, caption == names.end() ? method : caption->second).FillWidth();
    b.Disabled(c.busy);
    if (b.Clicked()) {
      // Copied out of the context and captured by value, so that the callback does not refer to
      // this frame's ctx if it is called after the frame has ended.
      ui::Services services = ctx.Services();
      startOAuth(method, [services](const std::string& url) { services.OpenURL(url); });
    }
  }
  for (const std::string& method : *c.methods) {
    if (method != "email") continue;
    ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Element field =
          fieldInput(ctx, &c.email, locales::CloudEmail()).Label(locales::CloudEmail()).Grow(1);
      ui::Element send = primaryButton(ctx, locales::CloudSendCode()).Disabled(c.busy);
      // Enter in the field does not go through the button, so its Disabled state does not stop it;
      // busy is tested here for that path.
      if (send.Clicked() || (field.Submitted() && !c.busy)) sendCode();
    });
  }
  ui::Row(ctx).Gap(4).AlignItems(ui::kAlignCenter).Padding({6, 0, 0, 0}).Children([&] {
    ui::Text(ctx, locales::CloudAddDevice()).FontSize(12).TextColor(p.ink3);
    ui::Element approve =
        accentTextButton(ctx, locales::CloudApproveSignedInMac()).FontSize(12).Disabled(c.busy);
    if (approve.Clicked()) startCodeSignIn();
  });
}

// Needs a flow of kind email, since it reads the address and the resend delay from it.
void App::cloudCode(const ui::Context& ctx) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  ui::Text(ctx, locales::CloudCodeSent(c.flow->To))
      .FontSize(13)
      .TextColor(p.ink2)
      .LineHeight(1.45f);
  ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Element field = fieldInput(ctx, &c.code, locales::CloudCodeHint())
                            .Label(locales::CloudCode())
                            .Width(160)
                            .FontSize(16);
    ui::Element finish = primaryButton(ctx, locales::CloudSignIn()).Disabled(c.busy);
    if (c.busy) spinner(ctx);
    if (finish.Clicked() || field.Submitted()) finishCode();
  });
  ui::Row(ctx).Gap(14).AlignItems(ui::kAlignCenter).Children([&] {
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(now() - c.sentAt).count();
    // Elapsed time is cut down to whole seconds, so the button does not appear early. With Resend
    // 3, after 2.9 seconds elapsed is 2 and one second is left; at 3 seconds nothing is left and
    // the button replaces the countdown.
    const int64_t left = c.flow->Resend - elapsed;
    if (left <= 0) {
      if (accentTextButton(ctx, locales::CloudResend()).Disabled(c.busy).Clicked()) sendCode();
    } else {
      ui::Text(ctx, locales::CloudResendAfter(left)).FontSize(12.5f).TextColor(p.ink3);
      // Asks for another frame in a second; without it the number would stand still until
      // something else caused a redraw. Once the button shows, no more such frames are asked for.
      ctx.After(std::chrono::seconds(1));
    }
    if (accentTextButton(ctx, locales::CloudChangeEmail()).Clicked()) cancelSignIn();
  });
}

// Draws the wait for a flow of any kind but email; it needs c.flow for the name and the address to
// open.
void App::cloudBrowserWait(const ui::Context& ctx) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
    spinner(ctx);
    ui::Text(ctx, locales::CloudBrowserOpened(browserName(c.flow->Kind)))
        .FontSize(13)
        .TextColor(p.ink)
        .LineHeight(1.45f)
        .Grow(1);
  });
  ui::Row(ctx).Gap(10).Children([&] {
    if (outlineButton(ctx, locales::CloudReopen()).Disabled(c.busy).Clicked()) {
      // Opens the address of the flow already running and does not start a second one.
      ctx.OpenURL(c.flow->URL);
    }
    if (quietButton(ctx, locales::CommonCancel()).Clicked()) cancelSignIn();
  });
}

void App::cloudCodeWait(const ui::Context& ctx) {
  cloudState& c = *cloud;
  const palette& p = colors(ctx);
  // Until the code arrives only the spinner line is drawn. Cancel stands outside the branch, so it
  // works in both states.
  if (c.dcode) {
    ui::Text(ctx, locales::CloudCodeInstructions())
        .FontSize(13)
        .TextColor(p.ink2)
        .LineHeight(1.45f);
    ui::Text(ctx, c.dcode->UserCode).FontSize(28).Bold().TextColor(p.inkStrong).Selectable();
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, locales::CloudWaitingApproval()).FontSize(12.5f).TextColor(p.ink2);
    });
  } else {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, locales::CloudGettingCode()).FontSize(13).TextColor(p.ink2);
    });
  }
  if (quietButton(ctx, locales::CommonCancel()).Clicked()) cancelSignIn();
}

void App::cloudAllowModal(const ui::Context& ctx) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->allow) return;
  // A copy, because answering clears c->allow while the device is still needed for the call.
  const zibapi::CloudPending device = *c->allow;
  const palette& p = colors(ctx);
  // The buttons only record the choice; the answer is given once the dialog has been drawn,
  // outside its callbacks.
  allowChoice choice = allowChoice::none;
  // The dialog gets the address of allowOpen and clears it when the user dismisses it, which is
  // how a close without a button is noticed below.
  themedDialog(ctx, &c->allowOpen, [&](ui::Element dialog) {
    dialog.Label(locales::CloudNewDevice()).Children([&] {
      ui::Column(ctx).Width(400).Gap(10).Children([&] {
        ui::Text(ctx, locales::CloudDeviceJoined(device.Name))
            .FontSize(15)
            .Bold()
            .TextColor(p.inkStrong);
        ui::Text(ctx, locales::CloudNewDeviceDetail())
            .FontSize(13)
            .TextColor(p.ink2)
            .LineHeight(1.45f);
        ui::Row(ctx).FillWidth().Gap(8).Justify(ui::kAlignEnd).Children([&] {
          if (dangerButton(ctx, locales::CloudNotMine()).Clicked()) choice = allowChoice::refuse;
          if (primaryButton(ctx, locales::CloudGotIt()).AutoFocus().Clicked()) {
            choice = allowChoice::allow;
          }
        });
      });
    });
  });
  // Closed by the backdrop or Escape, or never opened: no choice, which
  // lets the device in.
  if (choice == allowChoice::none && c->allowOpen) return;
  // Reached by a button click even if allowOpen is still true, or with no choice once the dialog
  // is closed. A device set with allowOpen false is therefore answered in its first frame.
  answerAllow(device, choice);
}

void App::cloudApprove(const ui::Context& ctx) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  const palette& p = colors(ctx);
  // Derived from the content as well as the flag, so a typed code, a question, a running request,
  // an error or a note keeps the block open even when approveOpen is false.
  const bool open = c->approveOpen || !c->approveCode.empty() || c->asking || c->approving ||
                    !c->approveErr.empty() || !c->approveNote.empty();
  ui::Element header = ui::ButtonBase(ctx).Label(locales::CloudApproveDevice()).FillWidth();
  header.Children([&] {
    ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      ui::Text(ctx, locales::CloudApproveDevice()).FontSize(12.5f).TextColor(p.ink2).Grow(1);
      ui::Text(ctx, open ? "\u2304" : "\u203A").FontSize(13).TextColor(p.ink3);
    });
  });
  if (header.Clicked()) {
    if (open) {
      // Clearing the flag alone would not close the block, as each of these other fields holds it
      // open by itself.
      c->approveOpen = false;
      c->approveCode.clear();
      c->asking.reset();
      c->approveErr.clear();
      c->approveNote.clear();
    } else {
      c->approveOpen = true;
    }
  }
  // `open` was computed before the click was handled, so opening shows the body from the next
  // frame on.
  if (!open) return;
  ui::Column(ctx).FillWidth().Padding({2, 14, 12, 14}).Gap(10).Children([&] {
    ui::Text(ctx, locales::CloudApproveDetail()).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
    // Two steps share this place: first the code is entered and looked up, then, once `asking`
    // holds the device found, the question about it is shown.
    if (!c->asking) {
      ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Element field = fieldInput(ctx, &c->approveCode, "ABCD-EFGH")
                                .Label(locales::CloudLoginCode())
                                .Width(200)
                                .FontSize(15);
        // The raw text decides, without trimming: a field with two spaces enables the button, an
        // empty one does not.
        ui::Element view = outlineButton(ctx, locales::CloudView())
                               .Disabled(c->approving || c->approveCode.empty());
        if (c->approving) spinner(ctx);
        if (view.Clicked() || field.Submitted()) showApproveCode();
      });
    } else {
      ui::Text(ctx, locales::CloudApproveQuestion(c->asking->Name, askingKind(*c->asking)))
          .FontSize(13.5f)
          .TextColor(p.ink)
          .LineHeight(1.45f);
      ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
        // The clicks are kept in variables so that the whole row is drawn before answerApprove
        // runs and may change the state the row reads.
        const bool yes =
            primaryButton(ctx, locales::CloudApprove()).Disabled(c->approving).Clicked();
        const bool no = outlineButton(ctx, locales::CloudDeny()).Disabled(c->approving).Clicked();
        if (c->approving) spinner(ctx);
        if (yes) answerApprove(true);
        if (no) answerApprove(false);
      });
    }
    if (!c->approveErr.empty()) {
      ui::Text(ctx, sayM1Text(c->approveErr)).FontSize(12.5f).TextColor(p.danger).LineHeight(1.4f);
    }
    if (!c->approveNote.empty()) {
      ui::Text(ctx, sayM1Text(c->approveNote)).FontSize(12.5f).TextColor(p.ink2);
    }
  });
}

}  // namespace kuvo::mac
