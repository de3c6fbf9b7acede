// The hand-off component's card and the add-source panel of the AIs tab.
// Every change goes through the state model's one-at-a-time account change,
// whose name tells the views what is in flight. An API key stays in the
// form until the engine has it; only the check's own wording of a failure
// is shown, and that never holds the key.

#include "apps/mac/account/accounts.h"

#include <fmt/format.h>

#include <set>
#include <string>
#include <utility>

#include "apps/mac/locales/deferred.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/settings_rows.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// Frames the hand-off card and both add forms alike. The column comes back without content, so the
// caller must chain Children onto it; gap is the space between those children.
ui::Element accountCard(const ui::Context& ctx, float gap) {
  const palette& p = colors(ctx);
  return ui::Column(ctx)
      .FillWidth()
      .Gap(gap)
      .Padding({14})
      .Radius({8})
      .Border(1, p.line)
      .Background(p.card);
}

// Trims before testing, so a field holding only spaces or a line break counts as empty.
bool blank(std::string_view s) { return base::TrimSpace(s).empty(); }

}  // namespace

// Any kind other than the two subscriptions falls through to the API key line. SignedIn has three
// states: unset reads as unverified, which differs from a known signed-out.
std::string accountKindText(const zibapi::Account& account) {
  if (account.Kind == "claude") return locales::AccountsClaudeKind();
  if (account.Kind == "chatgpt") {
    // The unset case must leave first, because the next line dereferences SignedIn.
    if (!account.SignedIn) return locales::AccountsChatGPTUnverified();
    return *account.SignedIn ? locales::AccountsChatGPTSignedIn()
                             : locales::AccountsChatGPTSignedOut();
  }
  // An agent other than "codex", an empty one included, reads as Claude Code.
  const std::string tool = account.Agent == "codex" ? "Codex" : "Claude Code";
  // A view into the account's own string: the cuts below move its ends and change nothing in the
  // account.
  std::string_view host = account.BaseURL;
  if (size_t scheme = host.find("://"); scheme != std::string_view::npos) {
    host.remove_prefix(scheme + 3);
  }
  // Without a slash, find gives npos and substr keeps everything, so a port stays:
  // "relay.example.com:8080".
  host = host.substr(0, host.find('/'));
  return locales::AccountsAPIKind(host, tool);
}

// Labels are compared exactly, letter case included. A null reply leaves the set empty, and base
// comes back unchanged.
std::string freeAccountLabel(const zibapi::AccountsResponse* reply, std::string_view base) {
  std::set<std::string> taken;
  if (reply != nullptr) {
    for (const zibapi::Account& account : zibapi::Items(reply->Accounts)) {
      taken.insert(account.Label);
    }
  }
  std::string label(base);
  // Each try is built from base again, giving "Kimi 2" and then "Kimi 3", never "Kimi 2 3". The
  // lowest free number wins: with "Kimi" and "Kimi 3" taken the result is "Kimi 2". The loop ends
  // because the set is finite.
  for (int n = 2; taken.contains(label); ++n) label = fmt::format("{} {}", base, n);
  return label;
}

std::string downloadText(const zibapi::AccountDispatch& dispatch) {
  // A total of zero or less means the size is not known yet, so no figures are shown.
  if (dispatch.Total <= 0) return locales::AccountsDownloading();
  // Dividing by the floating-point 1e6 keeps the fraction: 3500000 bytes become "3.5".
  return locales::AccountsDownloadProgress(fmt::format("{:.1f}", dispatch.Done / 1e6),
                                           fmt::format("{:.1f}", dispatch.Total / 1e6));
}

// An empty provider stands for a relay, and only then is an address required. The agent, model and
// name play no part.
bool apiFormReady(const firstrun::guideAPIForm& form, bool busy) {
  return !busy && !blank(form.key) && (!form.provider.empty() || !blank(form.base));
}

void accountRow(const ui::Context& ctx, std::string_view label,
                const std::function<void()>& content) {
  formRow(ctx, label, content, 44);
}

// The task gets its own copy of ctx, since it may run after the caller's reference is gone.
void App::refreshAccounts(const base::Context& ctx) {
  run([this, ctx] { state->RefreshAccounts(ctx); });
}

// The state picks the content: "failed" adds the error and a Retry button, "running" shows
// progress and no button, and anything else offers Install.
void App::dispatchCard(const ui::Context& ctx, const zibapi::AccountDispatch& dispatch, bool busy) {
  const palette& p = colors(ctx);
  accountCard(ctx, 8).Children([&] {
    ui::Text(ctx, locales::AccountsHandoff()).FontSize(14).Bold().TextColor(p.inkStrong);
    ui::Text(ctx, locales::AccountsHandoffDetail())
        .FontSize(12.5f)
        .TextColor(p.ink2)
        .LineHeight(1.4f);
    if (dispatch.State == "failed") {
      ui::Text(ctx, dispatch.Error)
          .FontSize(12.5f)
          .TextColor(p.danger)
          .LineHeight(1.4f)
          .Selectable();
    }
    if (dispatch.State == "running") {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, downloadText(dispatch)).FontSize(13).TextColor(p.ink2);
      });
      // Leaves only the card's content function, so a running download offers no second install.
      return;
    }
    const std::string label =
        dispatch.State == "failed" ? locales::CommonRetry() : locales::AccountsInstall();
    // Retry and Install differ in wording only; both start the same InstallDispatch.
    if (primaryButton(ctx, label).Disabled(busy).Clicked()) {
      run([this] { state->InstallDispatch(context()); });
    }
  });
}

// The question is asked inside the task, so the call returns without waiting for the answer. The
// action is sent only after a yes.
void App::confirmAccount(std::string action, std::string title, std::string message,
                         std::string yes, zibapi::Account account) {
  // The strings are moved into the task because it outlives this call; of the account only its
  // Name is kept.
  run([this, action = std::move(action), title = std::move(title), message = std::move(message),
       yes = std::move(yes), name = std::move(account.Name)] {
    if (!confirm(title, message, "", yes)) return;
    state->AccountAction(context(), name, action);
  });
}

// At most one of the two forms is opened by these buttons, since opening either closes the other.
// signingIn holds back the local tools and the ChatGPT form, while the API form is held only by
// busy and its own test.
void App::accountAdd(const ui::Context& ctx, const zibapi::AccountsResponse& reply, bool busy,
                     bool signingIn) {
  const palette& p = colors(ctx);
  accountFormState& f = accountForm;
  ui::Column(ctx).FillWidth().Gap(10).Children([&] {
    ui::Text(ctx, locales::AccountsAddSource()).FontSize(14).Bold().TextColor(p.inkStrong);
    std::vector<zibapi::LocalCLI> tools;
    // A reply without the list leaves tools empty, and accountLocalCLIs then draws nothing.
    if (reply.Local) tools = *reply.Local;
    accountLocalCLIs(ctx, tools, busy || signingIn);
    ui::Row(ctx).Wrap().Gap(8).Children([&] {
      if (outlineButton(ctx, locales::AccountsChatGPT()).Disabled(busy || signingIn).Clicked()) {
        // Toggling hides the form but keeps the typed name; Cancel is what clears it.
        f.chatgpt = !f.chatgpt;
        f.api.open = false;
      }
      if (outlineButton(ctx, locales::AccountsClaude())
              .Disabled(busy || reply.ClaudeTaken)
              .Clicked()) {
        // Asking and adding share one task, so a refusal ends it before the state model is
        // touched.
        run([this] {
          if (!confirm(locales::AccountsAddClaude(), locales::AccountsAddClaudeDetail(), "",
                       locales::CommonAdd())) {
            return;
          }
          state->AddAccount(context(), zibapi::NewAccount{.Kind = "claude"});
        });
      }
      // Also disabled during a test, so this button can't hide the form whose progress is being
      // shown.
      if (outlineButton(ctx, locales::AccountsAPIKey()).Disabled(busy || f.testing).Clicked()) {
        f.api.open = !f.api.open;
        f.chatgpt = false;
        // A fresh or reset form has no agent. Without this default no agent chip would be selected
        // and the provider row, drawn only for "claude", would be missing. An earlier choice is
        // kept.
        if (f.api.agent.empty()) f.api.agent = "claude";
      }
    });
    if (reply.ClaudeTaken) {
      ui::Text(ctx, locales::AccountsClaudeTaken()).FontSize(12).TextColor(p.ink3);
    }
    // The flags are read after the buttons above may have changed them, so a click takes effect in
    // the same pass.
    if (f.chatgpt) accountChatGPTForm(ctx, busy || signingIn);
    if (f.api.open) accountAPIForm(ctx, busy);
  });
}

// Submitting closes the form at once, without waiting for the sign-in's outcome.
void App::accountChatGPTForm(const ui::Context& ctx, bool disabled) {
  const palette& p = colors(ctx);
  accountFormState& f = accountForm;
  accountCard(ctx, 10).Children([&] {
    accountRow(ctx, locales::AccountsName(), [&] {
      fieldInput(ctx, &f.chatgptName, locales::AccountsNameHint()).Grow(1).Disabled(disabled);
    });
    ui::Text(ctx, locales::AccountsChatGPTDetail()).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
    ui::Row(ctx).Gap(10).Children([&] {
      if (primaryButton(ctx, locales::AccountsSignIn()).Disabled(disabled).Clicked()) {
        // The trimmed copy must be taken before the field is cleared below. A blank name goes out
        // as an empty label; no free label is chosen here.
        std::string name(base::TrimSpace(f.chatgptName));
        f.chatgpt = false;
        f.chatgptName.clear();
        run([this, name = std::move(name)] {
          state->AddAccount(context(), zibapi::NewAccount{.Kind = "chatgpt", .Label = name});
        });
      }
      if (outlineButton(ctx, locales::CommonCancel()).Clicked()) {
        f.chatgpt = false;
        f.chatgptName.clear();
      }
    });
  });
}

// Edits accountForm in place. The fields are locked while a test runs, because the test works on
// copies and its success resets the whole form, which would drop later typing.
void App::accountAPIForm(const ui::Context& ctx, bool busyIn) {
  const palette& p = colors(ctx);
  accountFormState& f = accountForm;
  firstrun::guideAPIForm& api = f.api;
  const bool busy = busyIn || f.testing;
  accountCard(ctx, 10).Children([&] {
    accountRow(ctx, locales::AccountsUsedFor(), [&] {
      const std::pair<std::string_view, std::string_view> agents[] = {{"claude", "Claude Code"},
                                                                      {"codex", "Codex"}};
      for (const auto& [agent, label] : agents) {
        if (pickChip(ctx, label, api.agent == agent).Disabled(busy).Clicked()) {
          api.agent = std::string(agent);
          // The provider row is not drawn for codex. A provider left set would hide the address
          // field and still let apiFormReady pass.
          if (agent == "codex") api.provider.clear();
        }
      }
    });
    if (api.agent == "claude") {
      accountRow(ctx, locales::AccountsSource(), [&] {
        ui::Row(ctx).Wrap().Gap(6).Grow(1).Children([&] {
          for (const firstrun::Provider& provider : firstrun::Providers()) {
            const std::string shown = firstrun::providerLabel(provider.Label);
            // Selection goes by ID; the shown label is only text. Picking a provider hides the
            // address field but keeps what was typed there.
            if (pickChip(ctx, shown, api.provider == provider.ID).Disabled(busy).Clicked()) {
              api.provider = provider.ID;
            }
          }
          if (pickChip(ctx, locales::AccountsRelay(), api.provider.empty())
                  .Disabled(busy)
                  .Clicked()) {
            api.provider.clear();
          }
        });
      });
    }
    // A chosen provider needs no typed address, so the field appears only for a relay or for
    // codex.
    if (api.provider.empty()) {
      accountRow(ctx, locales::AccountsAddress(), [&] {
        fieldInput(ctx, &api.base, locales::AccountsAddressHint()).Grow(1).Disabled(busy);
      });
    }
    accountRow(ctx, locales::AccountsName(), [&] {
      fieldInput(ctx, &f.apiName, locales::AccountsAPINameHint()).Grow(1).Disabled(busy);
    });
    accountRow(ctx, locales::AccountsModel(), [&] {
      fieldInput(ctx, &api.model, locales::AccountsModelHint()).Grow(1).Disabled(busy);
    });
    accountRow(ctx, locales::AccountsKey(), [&] {
      fieldInput(ctx, &api.key, locales::AccountsAPIKey()).Password().Grow(1).Disabled(busy);
    });
    ui::Text(ctx, locales::AccountsKeyDetail()).FontSize(12).TextColor(p.ink3).LineHeight(1.4f);
    // Progress and failure exclude each other here, and a new test clears the old failure before
    // it starts.
    if (f.testing) {
      ui::Row(ctx).Gap(8).AlignItems(ui::kAlignCenter).Children([&] {
        spinner(ctx);
        ui::Text(ctx, sayM1Text(f.line)).FontSize(13).TextColor(p.ink2);
      });
    } else if (!f.err.empty()) {
      ui::Text(ctx, sayM1Text(f.err))
          .FontSize(13)
          .TextColor(p.danger)
          .LineHeight(1.4f)
          .Selectable();
    }
    ui::Row(ctx).Gap(10).Children([&] {
      if (primaryButton(ctx, locales::AccountsTestAdd())
              .Disabled(!apiFormReady(api, busy))
              .Clicked()) {
        // The key goes as typed and is trimmed just before it is sent on; the name is trimmed here
        // so that one made of spaces counts as missing.
        testAccountAPI(api.agent, api.provider, api.base, api.model, api.key,
                       std::string(base::TrimSpace(f.apiName)));
      }
      // Leaves only the row's content function: there is no Cancel until the test has ended.
      if (f.testing) return;
      if (outlineButton(ctx, locales::CommonCancel())
              .Label(locales::AccountsCancelAPI())
              .Clicked()) {
        // api refers to f.api, so this assignment also wipes the key and resets open, which closes
        // the form.
        api = firstrun::guideAPIForm{};
        f.apiName.clear();
        f.err.clear();
      }
    });
  });
}

// Checks the service first and adds the account only if that succeeds. The arguments are copies,
// so the task does not read the form, which belongs to the UI thread.
void App::testAccountAPI(std::string agent, std::string provider, std::string address,
                         std::string model, std::string key, std::string name) {
  // Set before the task starts, so the form is locked by the next pass and a second click can't
  // start another test.
  accountForm.line = keepM1Text("accountsTesting");
  accountForm.testing = true;
  accountForm.err.clear();
  run([this, agent = std::move(agent), provider = std::move(provider), address = std::move(address),
       model = std::move(model), key = std::move(key), name = std::move(name)]() mutable {
    const base::Context ctx = context();
    base::Result<firstrun::APISetup> setup =
        firstrun::ConnectAPI(ctx, agent, provider, address, model, key, [this](std::string line) {
          // The check reports from within the task, so the line is handed over through uiUpdate
          // and not written directly.
          uiUpdate([this, line = std::move(line)] { accountForm.line = line; });
          stateChanged();
        });
    // The relay label stands unless the ID matches a known provider; an empty provider matches the
    // relay case.
    std::string shown(kRelayLabel);
    if (const firstrun::Provider* p = firstrun::ProviderByID(firstrun::Providers(), provider)) {
      shown = firstrun::providerLabel(p->Label);
    }
    // Only a blank name is numbered to avoid a clash. A typed one is used as it is, even if
    // another account has it.
    if (name.empty()) name = freeAccountLabel(state->Accounts().List.get(), shown);
    if (setup) {
      // The address and small model come from the check's result, not from the form. The typed
      // model served the check and is not sent.
      state->AddAccount(ctx, zibapi::NewAccount{.Kind = "api",
                                                .Label = name,
                                                .Agent = agent,
                                                .BaseURL = setup->Base,
                                                .SmallModel = setup->SmallModel,
                                                .Key = std::string(base::TrimSpace(key))});
    }
    // AddAccount's outcome is read from the state model: an error there after the call counts as a
    // failed add. Without a successful check nothing was added, so the error is not looked at.
    const bool failedChange = setup && !state->Accounts().Error.empty();
    std::string err = setup ? std::string() : locales::ErrorText(setup.error());
    // There are three endings, all of which unlock the form. A failed check shows its words, a
    // failed add keeps the typed values for another try, and success empties and closes the form.
    uiUpdate([this, failed = !setup, failedChange, err = std::move(err)] {
      accountForm.testing = false;
      if (failed) {
        accountForm.err = err;
        return;
      }
      if (failedChange) return;
      accountForm.api = firstrun::guideAPIForm{};
      accountForm.apiName.clear();
      accountForm.err.clear();
      accountForm.line.clear();
    });
  });
}

}  // namespace kuvo::mac
