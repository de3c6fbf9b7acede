#pragma once

// The first-run guide's screens: the step bar, the screen of each step and
// the error block (App::guideView and its parts, ui_onboarding*.cpp), and the
// rules they draw by. The setup pane draws guideView while the guide is not
// done; everything a screen does calls one operation of the guide.
//
//   guideView(ctx, guide->Snap());
//
// Thread contract: UI thread; the rules here are pure.

#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/firstrun/connect.h"
#include "apps/mac/internal/firstrun/guide.h"

namespace orvo::ui {
class Context;
class SVG;
}  // namespace orvo::ui

namespace kuvo::mac {

// One entry of the step bar.
struct guideStepEntry {
  int step = 0;      // the guide's step it stands for; 0: the account sign-in
  std::string name;  // in the current language
  int number = 0;    // its place in the bar, from 1
  enum class mark { done, current, upcoming } state = mark::upcoming;
};

// The four steps of the bar before it is fitted: {1 "Choose AI"}, {2
// "Install"}, {3 "Sign in"}, {4 "Start"}.
std::vector<guideStepEntry> guideStepNames();
// The bar's entries: without "Sign in" for an API key, with "Account" first
// when an account client exists; while signing in only "Account" is current.
std::vector<guideStepEntry> guideBar(int step, bool api, bool account, bool signingIn);

// "Codex" for "codex", "Claude Code" for any other agent.
std::string_view guideAgentName(std::string_view agent);
// "ChatGPT" for "codex", "Claude" for any other agent.
std::string_view guideAgentAccount(std::string_view agent);

// Whether the error block and its Retry show under the step: a stopped run
// with an error, unless the open API-key form on step 1 shows it itself.
bool guideErrorShown(const firstrun::Snapshot& g, bool apiFormOpen);
// Whether a choose-step card can be clicked: never while the guide runs;
// with a fixed setup only the card that continues it.
bool subscriptionCardEnabled(const firstrun::Snapshot& g, std::string_view agent);
bool apiCardEnabled(const firstrun::Snapshot& g);
bool freeCardEnabled(const firstrun::Snapshot& g);
// Whether an API-key form chip for agent can be clicked.
bool apiAgentChipEnabled(const firstrun::Snapshot& g, std::string_view agent);
// The model field's placeholder: the provider's recommended model, or the
// agent's default for a relay.
std::string modelHint(const firstrun::guideAPIForm& form);
// The form's own error shows while the guide stopped with one and the five
// values are still those of the failed try.
bool apiFormError(const firstrun::guideAPIForm& form, const firstrun::Snapshot& g);
// The icon, title and detail inside a choose-step card.
void guideCardText(const orvo::ui::Context& ctx, const orvo::ui::SVG& icon, std::string_view title,
                   std::string_view detail);
// "Connected to {service}" once an API key was accepted.
void guideVia(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
// The running step's latest progress line, on one line.
void guideLine(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);

}  // namespace kuvo::mac
