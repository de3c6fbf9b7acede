// The first-run guide's face: the step bar, the screens of steps 0 to 4 and
// the error block. Each frame draws from a copy of the guide's state; every
// click calls one operation of the guide, whose change hook redraws.

#include "apps/mac/onboarding/onboarding.h"

#include <string>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/app.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/host/services.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Picks the guide's screen by step number and puts the step bar above it and a shared error block
// below it. guideView is the entry: it fits the bar with guideBar, draws it with guideSteps, then
// hands the snapshot to one screen method. Small rule functions decide what is enabled or shown,
// and the screens use the same answer for the look and for the click. Between frames the screens
// lean on two members, guideAPI for the key form and guideCode for the typed sign-in code;
// progress, errors and the chosen agent come from the snapshot.
std::vector<guideStepEntry> guideStepNames() {
  return {{.step = 1, .name = locales::OnboardingChooseStep()},
          {.step = 2, .name = locales::OnboardingInstallStep()},
          {.step = 3, .name = locales::OnboardingLoginStep()},
          {.step = 4, .name = locales::OnboardingStartStep()}};
}

// Fits the list first and numbers it afterwards, so the numbers have no gaps. With api set and no
// account, steps 1, 2 and 4 remain and get numbers 1, 2 and 3; at step 4 the first two are done
// and the third is current. States compare e.step, the guide's own step, and not the number shown.
std::vector<guideStepEntry> guideBar(int step, bool api, bool account, bool signingIn) {
  std::vector<guideStepEntry> out;
  if (account) out.push_back({.step = 0, .name = locales::OnboardingAccountStep()});
  for (guideStepEntry& e : guideStepNames()) {
    if (api && e.step == 3) continue;
    out.push_back(std::move(e));
  }
  using mark = guideStepEntry::mark;
  for (size_t i = 0; i < out.size(); i++) {
    guideStepEntry& e = out[i];
    e.number = static_cast<int>(i) + 1;
    if (signingIn) {
      // Signing in overrides the step: the guide may already stand at a later step, yet the
      // account entry is current and the others wait. Once signing in is over, the account entry's
      // step 0 is below any later step, so it turns to done.
      e.state = e.step == 0 ? mark::current : mark::upcoming;
    } else if (e.step < step) {
      e.state = mark::done;
    } else if (e.step == step) {
      e.state = mark::current;
    } else {
      e.state = mark::upcoming;
    }
  }
  return out;
}

std::string_view guideAgentName(std::string_view agent) {
  return agent == "codex" ? "Codex" : "Claude Code";
}

std::string_view guideAgentAccount(std::string_view agent) {
  return agent == "codex" ? "ChatGPT" : "Claude";
}

// A running guide hides an old error. On step 1 with the form open, guideAPIView draws the error
// next to its fields, so showing it here too would double it.
bool guideErrorShown(const firstrun::Snapshot& g, bool apiFormOpen) {
  return !g.Error.empty() && !g.Running && !(g.step == 1 && apiFormOpen);
}

bool subscriptionCardEnabled(const firstrun::Snapshot& g, std::string_view agent) {
  if (g.Running) return false;
  if (g.Fixed.empty()) return true;
  // Display names are compared, not raw agent ids, so any id other than "codex" matches the
  // "claude" card. A fixed free setup disables both subscription cards, whatever its agent.
  return guideAgentName(agent) == guideAgentName(g.Fixed) && !g.FixedFree;
}

void App::guideView(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  ui::Column(ctx).FillWidth().Gap(16).Children([&] {
    const bool signingIn = guideSignsInFirst(g);
    if (g.step != 0) {
      // An open key form counts as an API setup before the guide knows of one, so the "Sign in"
      // entry leaves the bar as soon as the form opens and returns if it is closed.
      guideSteps(ctx, guideBar(g.step, g.API || (g.step == 1 && guideAPI.open), cloud != nullptr,
                               signingIn));
    }
    // Step 0 is tested before signingIn, so the move notice wins over the account sign-in.
    if (g.step == 0) {
      guideMove(ctx);
    } else if (signingIn) {
      cloudSignIn(ctx);
      // Leaves the column's lambda, so no guide error or Retry is drawn under the account sign-in.
      return;
    } else if (g.step == 1) {
      guideChoose(ctx, g);
    } else if (g.step == 2) {
      guideInstall(ctx, g);
    } else if (g.step == 3) {
      if (g.Free) {
        guideFree(ctx, g);
      } else {
        guideLogin(ctx, g);
      }
    } else if (g.step == 4) {
      guideStart(ctx, g);
    }
    if (!guideErrorShown(g, guideAPI.open)) return;
    ui::Text(ctx, g.Error).FontSize(13).TextColor(p.danger).LineHeight(1.4f).Selectable();
    ui::Row(ctx).Gap(10).Children([&] {
      if (primaryButton(ctx, locales::CommonRetry()).Clicked()) guide->Retry(context());
      // Going back to pick another AI is offered just when the setup is not fixed; with a fixed
      // one, Retry is the single button here.
      if (g.Fixed.empty() && outlineButton(ctx, locales::OnboardingOtherAI()).Clicked()) {
        guide->Back();
      }
    });
  });
}

void App::guideSteps(const ui::Context& ctx, const std::vector<guideStepEntry>& entries) {
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(14).AlignItems(ui::kAlignCenter).Justify(ui::kAlignCenter).Children([&] {
    for (const guideStepEntry& e : entries) {
      using mark = guideStepEntry::mark;
      const Color c = e.state == mark::done ? p.ink2 : e.state == mark::current ? p.accent : p.ink3;
      ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Children([&] {
        // A finished entry swaps its number for a check mark; the numbers of the others stay as
        // guideBar gave them.
        if (e.state == mark::done) {
          ui::Icon(ctx, &icons().check).FontSize(12).TextColor(c);
        } else {
          ui::Text(ctx, std::to_string(e.number)).FontSize(12).TextColor(c);
        }
        ui::Text(ctx, e.name).FontSize(12.5f).TextColor(c);
      });
    }
  });
}

void App::guideMove(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Text(ctx, locales::OnboardingMoveNote()).FontSize(13.5f).TextColor(p.ink).LineHeight(1.5f);
  ui::Text(ctx, locales::OnboardingSecurityNote())
      .FontSize(12.5f)
      .TextColor(p.ink2)
      .LineHeight(1.5f);
  ui::Row(ctx).Gap(10).Children([&] {
    if (primaryButton(ctx, locales::OnboardingOpenApplications()).Clicked()) {
      ctx.Services().OpenURL("file:///Applications/");
    }
    if (outlineButton(ctx, locales::OnboardingQuit()).Clicked()) {
      // Quitting is posted instead of called directly, since this code runs in the middle of
      // building the frame.
      orvo::App().post([] { orvo::App().Quit(); });
    }
  });
}

// Builds the clickable frame shared by the choose-step cards and returns it, so that the caller
// can set its label and read Clicked. The content is laid out in a row: what it adds after
// guideCardText lands to the right of the text. The hover border needs enabled as well, so a
// disabled card does not look clickable.
ui::Element App::guideCard(const ui::Context& ctx, float radius, bool enabled,
                           const std::function<void()>& content) {
  const palette& p = colors(ctx);
  ui::Element card = ui::ButtonBase(ctx);
  card.FillWidth().Padding({14}).Radius({radius}).Background(p.card).Disabled(!enabled);
  card.Border(1, enabled && card.Hovered() ? p.accentLine : p.line);
  card.Children(
      [&] { ui::Row(ctx).Grow(1).Gap(12).AlignItems(ui::kAlignCenter).Children(content); });
  return card;
}

void guideCardText(const ui::Context& ctx, const orvo::ui::SVG& icon, std::string_view title,
                   std::string_view detail) {
  const palette& p = colors(ctx);
  ui::Icon(ctx, &icon).FontSize(22).TextColor(p.ink);
  // The text column takes the spare width, which pushes tags such as "Installed" to the card's far
  // edge.
  ui::Column(ctx).Grow(1).Gap(3).Children([&] {
    ui::Text(ctx, title).FontSize(14.5f).Bold().TextColor(p.inkStrong);
    ui::Text(ctx, detail).FontSize(12.5f).TextColor(p.ink2);
  });
}

void App::guideChoose(const ui::Context& ctx, const firstrun::Snapshot& g) {
  // The form replaces the whole step. guideAPICard sets this flag further down, so the frame that
  // takes the click still draws the cards and the next one draws the form.
  if (guideAPI.open) {
    guideAPIView(ctx, g);
    return;
  }
  const palette& p = colors(ctx);
  ui::Text(ctx, locales::OnboardingChooseNote()).FontSize(13.5f).TextColor(p.ink);
  guideAPICard(ctx, g);
  struct subscription {
    std::string_view agent;
    const orvo::ui::SVG* icon;
    std::string title;
    std::string detail;
  };
  const subscription cards[] = {
      {"claude", &icons().claude, locales::OnboardingClaudeTitle(),
       locales::OnboardingClaudeSubscription()},
      {"codex", &icons().codex, locales::OnboardingCodexTitle(),
       locales::OnboardingCodexSubscription()},
  };
  for (const subscription& s : cards) {
    const bool enabled = subscriptionCardEnabled(g, s.agent);
    // Two keys are in play: g.Have is looked up by the tool's command name, g.Signed by the agent
    // id. A missing entry counts as not installed or not signed in.
    const std::string command(firstrun::ToolOf(s.agent).Name);
    ui::Element card = guideCard(ctx, 8, enabled, [&] {
      guideCardText(ctx, *s.icon, s.title, s.detail);
      auto have = g.Have.find(command);
      if (have != g.Have.end() && have->second) tag(ctx, locales::OnboardingInstalled());
      auto signedIn = g.Signed.find(std::string(s.agent));
      if (signedIn != g.Signed.end() && signedIn->second) tag(ctx, locales::OnboardingSignedIn());
    });
    card.Label(s.title);
    if (enabled && card.Clicked()) guide->Choose(context(), std::string(s.agent));
  }
  guideFreeCard(ctx, g);
  if (!g.Fixed.empty()) {
    const std::string name(guideAgentName(g.Fixed));
    // The free case is tested first, so a setup with both FixedFree and FixedAPI set gets the free
    // note. This agrees with apiCardEnabled, which refuses such a setup.
    std::string note = g.FixedFree
                           ? locales::OnboardingFixedFree(name, firstrun::FreeSource().Label)
                       : g.FixedAPI ? locales::OnboardingFixedAPI(name)
                                    : locales::OnboardingFixedAI(name);
    ui::Text(ctx, note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
  }
  ui::Text(ctx, locales::OnboardingInstallNote()).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
}

void App::guideInstall(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  guideVia(ctx, g);
  const firstrun::Tool& agentTool = firstrun::ToolOf(g.agent);
  // Each row pairs the command, used as the key into g.Have and compared with g.Installing, with
  // the label the user reads. The core tool uses its name for both.
  const std::pair<std::string, std::string> rows[] = {
      {std::string(firstrun::CoreTool().Name), std::string(firstrun::CoreTool().Name)},
      {std::string(agentTool.Name), std::string(guideAgentName(g.agent))},
  };
  navGroup(ctx, [&] {
    for (size_t i = 0; i < std::size(rows); i++) {
      const auto& [command, label] = rows[i];
      if (i > 0) navRule(ctx);
      ui::Row(ctx).FillWidth().Padding({10, 14}).Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
        ui::Text(ctx, label).FontSize(13).TextColor(p.ink).Grow(1);
        auto have = g.Have.find(command);
        // Being installed outranks being worked on. The spinner also needs g.Running, so a run
        // that stopped halfway shows its tool as pending, not as spinning forever.
        if (have != g.Have.end() && have->second) {
          ui::Icon(ctx, &icons().check).FontSize(14).TextColor(p.online);
        } else if (g.Installing == command && g.Running) {
          spinner(ctx);
        } else {
          ui::Text(ctx, locales::OnboardingPendingInstall()).FontSize(12).TextColor(p.ink3);
        }
      });
    }
  });
  guideLine(ctx, g);
}

void App::guideLogin(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  ui::Text(ctx, locales::OnboardingLoginNote(guideAgentAccount(g.agent)))
      .FontSize(13.5f)
      .TextColor(p.ink)
      .LineHeight(1.5f);
  if (g.Running) {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, locales::OnboardingWaitingLogin()).FontSize(13).TextColor(p.ink2);
    });
  }
  // The code field appears just while a sign-in is running and has asked for a code.
  if (g.Running && g.AsksCode) {
    ui::Text(ctx, locales::OnboardingCodeNote()).FontSize(12.5f).TextColor(p.ink2);
    ui::Row(ctx).FillWidth().Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      fieldInput(ctx, &guideCode, locales::OnboardingCode()).Grow(1);
      if (primaryButton(ctx, locales::OnboardingSubmit()).Clicked()) {
        std::string code = std::move(guideCode);
        // A moved-from string has no guaranteed content, so it is cleared explicitly; this also
        // empties the input field.
        guideCode.clear();
        // A code the guide cannot use is refused by it; there is nothing to show.
        run([g = guide, code = std::move(code)] { (void)g->Answer(code); });
      }
    });
  }
  ui::Row(ctx).Gap(10).Children([&] {
    // Once the sign-in has stopped, this row is empty; after an error, the block in guideView
    // offers the way on.
    if (!g.Running) return;
    if (!g.LoginURL.empty() && outlineButton(ctx, locales::OnboardingReopenLogin()).Clicked()) {
      ctx.Services().OpenURL(g.LoginURL);
    }
    // Both labels lead to the same Back call. A fixed setup cannot switch to another AI, so its
    // button just says back.
    const std::string back = g.Fixed.empty() ? locales::OnboardingOtherAI() : locales::CommonBack();
    if (outlineButton(ctx, back).Clicked()) guide->Back();
  });
}

void App::guideStart(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  guideVia(ctx, g);
  if (g.Running) {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      // While running, g.Trying picks the free AI's trial text over the plain starting text.
      ui::Text(ctx, g.Trying ? locales::OnboardingFreeTrying() : locales::OnboardingStarting())
          .FontSize(13)
          .TextColor(p.ink2);
    });
  }
  ui::Text(ctx, locales::OnboardingBackgroundNote())
      .FontSize(12.5f)
      .TextColor(p.ink2)
      .LineHeight(1.5f);
  guideLine(ctx, g);
}

void guideVia(const ui::Context& ctx, const firstrun::Snapshot& g) {
  // Both are needed: an API setup, and a service name to put into the sentence. Otherwise the
  // install and start screens draw nothing here.
  if (!g.API || g.Via.empty()) return;
  const palette& p = colors(ctx);
  ui::Row(ctx).Gap(6).AlignItems(ui::kAlignCenter).Children([&] {
    ui::Icon(ctx, &icons().check).FontSize(12).TextColor(p.online);
    ui::Text(ctx, locales::OnboardingConnected(g.Via)).FontSize(12.5f).TextColor(p.ink2);
  });
}

void guideLine(const ui::Context& ctx, const firstrun::Snapshot& g) {
  // A line left over from a stopped run is hidden, so it does not read as current progress beside
  // an error.
  if (g.Line.empty() || !g.Running) return;
  monoText(ctx, g.Line, 11.5f).SingleLine();
}

}  // namespace kuvo::mac
