#pragma once

// The lower half of the AIs tab: the hand-off component's card and the
// panel that adds AI sources (a ChatGPT sign-in, the Claude sign-in of this
// Mac, an API key tested first, or a tool found on this Mac). App keeps the
// forms' typed values in one accountFormState (field `accountForm`) for the run.
//
//   std::string line = accountKindText(account);
//   std::string label = freeAccountLabel(view.List.get(), "Kimi");  // "Kimi 2"
//
// Thread contract: the form is the UI thread's; the functions are pure and
// give texts in the current language.

#include <functional>
#include <string>
#include <string_view>

#include "apps/mac/internal/firstrun/connect.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"

namespace orvo::ui {
class Context;
class Element;
}  // namespace orvo::ui

namespace kuvo::mac {

struct accountFormState {
  // The API key lives only here until it is sent to the engine.
  firstrun::guideAPIForm api;
  std::string apiName;
  bool testing = false;
  std::string line;  // m1: the running test's progress
  std::string err;   // the last failed test, worded by the check
  bool chatgpt = false;
  std::string chatgptName;
  std::string renaming;  // the source whose name is edited
  std::string renameText;
};

// The label a relay service's key gets when the user names it not.
inline constexpr std::string_view kRelayLabel = "中转服务";

// "Claude subscription · …", "ChatGPT subscription · Signed in", or
// "API key · <host> · For <tool>".
std::string accountKindText(const zibapi::Account& account);
// base, else base and the first counter from 2 that no account's label has.
std::string freeAccountLabel(const zibapi::AccountsResponse* reply, std::string_view base);
// "Downloading…", or with the megabytes done and in all once the total is known.
std::string downloadText(const zibapi::AccountDispatch& dispatch);
// Whether "Test and add" may start: a key, a provider or an address, not busy.
bool apiFormReady(const firstrun::guideAPIForm& form, bool busy);

// A labelled row of the add-source forms; content fills its end.
void accountRow(const orvo::ui::Context& ctx, std::string_view label,
                const std::function<void()>& content);

}  // namespace kuvo::mac
