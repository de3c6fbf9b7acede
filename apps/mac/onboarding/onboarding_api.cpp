// The choose step's API-key card and the form that stands in for the step
// while it is open. The form only collects the choice: the guide tests it,
// installs and starts; the form shows the test's error while its values are
// still those that failed.

#include <string>

#include "apps/mac/account/accounts.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/onboarding/onboarding.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

// Opens, draws and submits the API-key form, whose values live in guideAPI and so outlast a frame.
// A click on the card sets open, after which guideChoose draws guideAPIView in place of the cards;
// the fields edit guideAPI directly, and Try hands a copy of the choice to the guide. The card can
// be clicked with no fixed setup or with a fixed API one that is not free, and the rule functions
// lock the controls while the guide runs.
bool apiCardEnabled(const firstrun::Snapshot& g) {
  if (g.Running) return false;
  return g.Fixed.empty() || (g.FixedAPI && !g.FixedFree);
}

// Compares display names, so with a fixed "codex" setup the "claude" chip is disabled and the
// "codex" chip stays usable.
bool apiAgentChipEnabled(const firstrun::Snapshot& g, std::string_view agent) {
  if (g.Running) return false;
  return g.Fixed.empty() || guideAgentName(g.Fixed) == guideAgentName(agent);
}

std::string modelHint(const firstrun::guideAPIForm& form) {
  // A known provider names itself in the hint; with no match, as for a relay, the hint names the
  // agent instead.
  if (const firstrun::Provider* p = firstrun::ProviderByID(firstrun::Providers(), form.provider)) {
    return locales::OnboardingApiRecommendedModel(firstrun::providerText(*p).Label);
  }
  return locales::OnboardingApiDefaultModel(guideAgentName(form.agent));
}

// Starting a new try hides the old error at once through Running, and editing a value after a
// failure hides it through atTried.
bool apiFormError(const firstrun::guideAPIForm& form, const firstrun::Snapshot& g) {
  return !g.Running && !g.Error.empty() && form.atTried();
}

void App::guideAPICard(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const bool enabled = apiCardEnabled(g);
  ui::Element card = guideCard(ctx, 12, enabled, [&] {
    guideCardText(ctx, icons().key, locales::OnboardingApiRelayTitle(),
                  locales::OnboardingApiRelayDetail());
  });
  card.Label(locales::OnboardingApiRelayTitle());
  if (!enabled || !card.Clicked()) return;
  guideAPI.open = true;
  // The default fills an empty agent, so an earlier pick survives reopening the form. The fixed
  // agent is applied last and wins: an earlier "codex" becomes "claude" if that is what the setup
  // is fixed to.
  if (guideAPI.agent.empty()) guideAPI.agent = "claude";
  if (!g.Fixed.empty()) guideAPI.agent = g.Fixed;
}

void App::guideAPIView(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  firstrun::guideAPIForm& form = guideAPI;
  const bool running = g.Running;
  ui::Text(ctx, locales::OnboardingApiIntro()).FontSize(13.5f).TextColor(p.ink);
  formRow(ctx, locales::OnboardingApiAgent(), [&] {
    for (std::string_view agent : {"claude", "codex"}) {
      const bool enabled = apiAgentChipEnabled(g, agent);
      ui::Element chip = pickChip(ctx, guideAgentName(agent), form.agent == agent);
      chip.Disabled(!enabled);
      if (enabled && chip.Clicked()) {
        form.agent = std::string(agent);
        // The provider chips are drawn for "claude" alone. A provider left set here would keep the
        // address field hidden, with no chip to unset it.
        if (agent == "codex") form.provider.clear();
      }
    }
  });
  if (form.agent == "claude") {
    formRow(ctx, locales::OnboardingApiService(), [&] {
      ui::Row(ctx).Wrap().Gap(6).Grow(1).Children([&] {
        for (const firstrun::Provider& provider : firstrun::Providers()) {
          ui::Element chip = pickChip(ctx, provider.Label, form.provider == provider.ID);
          chip.Disabled(running);
          if (!running && chip.Clicked()) form.provider = provider.ID;
        }
        ui::Element relay = pickChip(ctx, locales::OnboardingApiRelay(), form.provider.empty());
        relay.Disabled(running);
        if (!running && relay.Clicked()) form.provider.clear();
      });
    });
  }
  // An empty provider means a relay, which needs an address from the user. Picking a provider
  // hides the field but leaves form.base as typed.
  if (form.provider.empty()) {
    formRow(ctx, locales::OnboardingApiAddress(), [&] {
      fieldInput(ctx, &form.base, locales::OnboardingApiAddressHint()).Grow(1).Disabled(running);
    });
  }
  formRow(ctx, locales::OnboardingApiModel(),
          [&] { fieldInput(ctx, &form.model, modelHint(form)).Grow(1).Disabled(running); });
  formRow(ctx, locales::OnboardingApiKey(), [&] {
    fieldInput(ctx, &form.key, locales::OnboardingApiKeyHint())
        .Password()
        .Grow(1)
        .Disabled(running);
  });
  ui::Text(ctx, locales::OnboardingApiKeyPrivacy(guideAgentName(form.agent)))
      .FontSize(12)
      .TextColor(p.ink3)
      .LineHeight(1.4f);
  if (running) {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, g.Line.empty() ? locales::OnboardingApiConnecting() : g.Line)
          .FontSize(13)
          .TextColor(p.ink2);
    });
  }
  ui::Row(ctx).Gap(10).Children([&] {
    const bool ready = apiFormReady(form, running);
    if (primaryButton(ctx, locales::OnboardingApiTry()).Disabled(!ready).Clicked() && ready) {
      // The choice is stored before the guide gets it, so apiFormError can later compare the
      // fields with exactly what was tried.
      form.tried = form.choice();
      guide->ChooseAPI(context(), form.tried);
    }
    if (running) {
      // Stopping leaves the form open with its values for another try, while the back button below
      // also closes it.
      if (outlineButton(ctx, locales::OnboardingApiStop()).Clicked()) guide->Back();
    } else if (outlineButton(ctx, locales::OnboardingApiBack()).Clicked()) {
      form.open = false;
      guide->Back();
    }
  });
  if (apiFormError(form, g)) {
    ui::Text(ctx, g.Error).FontSize(13).TextColor(p.danger).LineHeight(1.4f).Selectable();
  }
}

}  // namespace kuvo::mac
