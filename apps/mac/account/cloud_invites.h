#pragma once

// The invite codes of an administrator's account: the list the account
// service keeps and the codes made in this run. App holds one invitesView
// (field `invites`), which follows the signed-in account: the state resets
// when that account changes, and answers for another account are dropped.
// The operations are App::refreshInvites and App::makeInvite
// (cloud_invites.cpp); the section that shows them is ui_invites.cpp.
//
// Thread contract: UI thread only.

#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/cloud/records.h"
#include "base/clock.h"

namespace kuvo::mac {

// A code made in this run; the service never shows it again.
struct madeInvite {
  std::string code;
  std::string forWhom;
  base::TimePoint expires;
};

struct invitesView {
  std::string account;   // the account this state belongs to
  bool checked = false;  // the service answered about the list
  bool admin = false;    // and the account may manage invites
  bool loading = false;
  bool again = false;  // load again when the running load ends
  std::vector<cloud::Invite> list;
  std::string err;  // m1
  std::string forWhom;
  bool making = false;
  std::vector<madeInvite> made;  // newest first
  std::string copied;            // the code last copied

  // The service refused: not an administrator. Everything but the account
  // goes, and the list counts as answered.
  void forbidden();
};

// An invite as the list shows it at a moment.
enum class inviteState { unused, used, expired };
inviteState inviteStateAt(const cloud::Invite& invite, base::TimePoint now);
// The instant after now at which an unused invite turns expired; none for
// one that is used or expired.
std::optional<base::TimePoint> inviteStateTurn(const cloud::Invite& invite, base::TimePoint now);

// The local date as MM-DD, without the year.
std::string fmtDay(base::TimePoint t);

// The longest note a code may carry, in characters.
inline constexpr size_t kInviteNoteLimit = 60;
// How long a new code lasts.
inline constexpr int64_t kInviteDays = 14;

}  // namespace kuvo::mac
