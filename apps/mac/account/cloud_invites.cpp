// Loading and making invite codes. Both capture the signer and the account
// when they start; an answer that comes back under another account is
// dropped, so that one administrator's codes never show under the next.

#include "apps/mac/account/cloud_invites.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::mac {

namespace {

// Fetches and creates invite codes in background tasks and folds the answers into `invites` on the
// UI side. Each operation first calls matchInvites, which starts a blank state when the account
// has changed, then sends its request with captured copies. The answer is checked against the
// account again before it touches the state. A new code goes into the list at once, and a reload
// then replaces that list with the service's own.
std::string currentAccount(const std::shared_ptr<cloudState>& c) {
  return c && c->session ? c->session->Account : std::string();
}

}  // namespace

void invitesView::forbidden() {
  invitesView empty;
  // The account is carried over so that matchInvites still sees a match and does not wipe the
  // refusal.
  empty.account = std::move(account);
  empty.checked = true;
  *this = std::move(empty);
}

bool App::matchInvites() {
  const std::string account = currentAccount(cloud);
  if (invites.account == account) return true;
  invites = invitesView{};
  invites.account = account;
  return false;
}

void App::refreshInvites() {
  matchInvites();
  if (invites.loading) return;
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  base::Result<cloud::Signer> signer = c->session->Signer();
  if (!signer) return;
  invites.loading = true;
  const std::string account = invites.account;
  run([this, account, signer = *signer, client = c->client, ctx = context()] {
    base::Result<std::vector<cloud::Invite>> list = client->Invites(ctx, signer);
    uiUpdate([this, account, list = std::move(list)] {
      if (invites.account != account) return;
      // The check above passes when the session changed but nothing has called matchInvites since;
      // this call then resets the state and drops the answer.
      if (!matchInvites()) return;
      invites.loading = false;
      if (!list && cloud::Code(list.error()) == "forbidden") return invites.forbidden();
      // A code was made while this load ran, so its result, list or error, may lack that code and
      // is skipped for a new load.
      if (invites.again) {
        invites.again = false;
        return refreshInvites();
      }
      if (!list) {
        invites.err = keepM1Text("cloudInvitesFailed", {{"error", cloud::Describe(list.error())}});
        return;
      }
      invites.checked = true;
      invites.admin = true;
      invites.list = *list;
      invites.err.clear();
    });
  });
}

void App::makeInvite() {
  matchInvites();
  if (invites.making) return;
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  const std::string note(base::TrimSpace(invites.forWhom));
  // Characters count, not bytes: sixty "é" are 120 bytes and pass, a sixty-first character is
  // refused.
  if (base::RuneCount(note) > kInviteNoteLimit) {
    invites.err = keepM1Text("cloudInvitesNoteTooLong");
    return;
  }
  base::Result<cloud::Signer> signer = c->session->Signer();
  if (!signer) {
    invites.err =
        keepM1Text("cloudInvitesMakeFailed", {{"error", cloud::Describe(signer.error())}});
    return;
  }
  invites.making = true;
  invites.err.clear();
  const std::string account = invites.account;
  run([this, account, note, signer = *signer, client = c->client, ctx = context()] {
    base::Result<cloud::NewInvite> made = client->MakeInvite(ctx, signer, kInviteDays, note);
    uiUpdate([this, account, note, made = std::move(made)] {
      if (invites.account != account) return;
      if (!matchInvites()) return;
      invites.making = false;
      if (!made && cloud::Code(made.error()) == "forbidden") return invites.forbidden();
      if (!made) {
        invites.err =
            keepM1Text("cloudInvitesMakeFailed", {{"error", cloud::Describe(made.error())}});
        return;
      }
      invites.made.insert(
          invites.made.begin(),
          madeInvite{.code = made->Code, .forWhom = note, .expires = made->Expires});
      // A note typed while the request ran differs from the sent one and stays; " Sam " still
      // matches "Sam".
      if (base::TrimSpace(invites.forWhom) == note) invites.forWhom.clear();
      const int64_t expires =
          std::chrono::duration_cast<std::chrono::seconds>(made->Expires.time_since_epoch())
              .count();
      // Added counts milliseconds while Expires above counts whole seconds.
      const int64_t added =
          std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
      invites.list.insert(invites.list.begin(),
                          cloud::Invite{.Note = note, .Expires = expires, .Added = added});
      if (copyText) copyText(made->Code);
      invites.copied = made->Code;
      // Must come before refreshInvites, which returns early while a load runs; the flag makes
      // that load start another when it ends.
      invites.again = invites.loading;
      refreshInvites();
    });
  });
}

}  // namespace kuvo::mac
