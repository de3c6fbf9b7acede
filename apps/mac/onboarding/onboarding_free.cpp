// The choose step's free-AI card and the free AI's screen on the sign-in
// step: two things for the user to do, each ticked off as the guide finds it
// done, after which the guide goes on by itself.

#include <string>

#include "apps/mac/locales/messages.h"
#include "apps/mac/onboarding/onboarding.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "orvo/transfer/file_url.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/host/services.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

bool freeCardEnabled(const firstrun::Snapshot& g) {
  if (g.Running) return false;
  return g.Fixed.empty() || g.FixedFree;
}

void App::guideFreeCard(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const bool enabled = freeCardEnabled(g);
  const std::string_view name = firstrun::FreeSource().Label;
  ui::Element card = guideCard(ctx, 8, enabled, [&] {
    guideCardText(ctx, icons().hand, locales::OnboardingFreeTitle(),
                  locales::OnboardingFreeDetail(name));
    tag(ctx, locales::OnboardingFreeTag());
  });
  card.Label(locales::OnboardingFreeTitle());
  if (enabled && card.Clicked()) guide->ChooseFree(context());
}

void App::guideFree(const ui::Context& ctx, const firstrun::Snapshot& g) {
  const palette& p = colors(ctx);
  const firstrun::FreeSourceInfo& free = firstrun::FreeSource();
  const std::string_view name = free.Label;
  ui::Text(ctx, locales::OnboardingFreeIntro(name))
      .FontSize(13.5f)
      .TextColor(p.ink)
      .LineHeight(1.45f);
  // A numbered thing to do: its mark, its words and, until done, its button.
  auto step = [&](int number, const std::string& text, bool done, const std::string& button,
                  const std::string& url) {
    ui::Row(ctx).FillWidth().Gap(10).AlignItems(ui::kAlignCenter).Children([&] {
      if (done) {
        ui::Icon(ctx, &icons().check).FontSize(14).TextColor(p.online);
      } else {
        ui::Text(ctx, std::to_string(number)).FontSize(13).Bold().TextColor(p.accent);
      }
      ui::Text(ctx, text).FontSize(13).TextColor(p.ink).Grow(1);
      if (!done && !button.empty() && outlineButton(ctx, button).Clicked()) {
        ctx.Services().OpenURL(url);
      }
    });
  };
  step(1, locales::OnboardingFreeInstall(name), g.FreeApp, locales::OnboardingFreeDownload(name),
       std::string(free.Site));
  step(2, locales::OnboardingFreeSignIn(name), g.FreeSigned,
       g.FreeApp ? locales::OnboardingFreeOpen(name) : std::string(),
       orvo::transfer::FileURL(free.App));
  if (!g.FreeApp || !g.FreeSigned) {
    ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
      spinner(ctx);
      ui::Text(ctx, locales::OnboardingFreeWaiting()).FontSize(12.5f).TextColor(p.ink2);
    });
  }
  ui::Text(ctx, locales::OnboardingFreeNote(name)).FontSize(12).TextColor(p.ink3).LineHeight(1.45f);
  if (g.Running && quietButton(ctx, locales::OnboardingOtherAI()).Clicked()) guide->Back();
}

}  // namespace kuvo::mac
