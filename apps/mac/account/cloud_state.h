#pragma once

// The account client state: the one record through which the application
// deals with the account service. It holds the service's nodes in this Mac's
// order (inside `client`), the stored session, and the state of every
// sign-in, join, approve, device and allow flow the account pages show. The
// operations on it are methods of App (cloud_signin.cpp, cloud_approve.cpp,
// cloud_account.cpp).
//
//   app->cloud = newCloudState(cloudBlob());
//   if (!app->cloud->hasSession()) app->loadMethods();
//
// Notes and errors are kept as m1 texts (keepM1Text) or as texts already
// described in the current language (cloud::Describe); views show every text
// field through sayM1Text.
//
// Thread contract: UI thread only. Background tasks take copies of what they
// need and come back through App::uiUpdate.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/cloud/client.h"
#include "apps/mac/internal/cloud/records.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::mac {

// The account's devices as last read. The list is replaced whole, never
// changed in place, and shared with the views whose rows point into it: a
// view knows it changed by its pointer.
class deviceList {
 public:
  deviceList& operator=(std::vector<cloud::Device> devices) {
    list_ = std::make_shared<const std::vector<cloud::Device>>(std::move(devices));
    return *this;
  }
  void clear() { *this = std::vector<cloud::Device>{}; }
  bool empty() const { return list_->empty(); }
  size_t size() const { return list_->size(); }
  const cloud::Device& operator[](size_t i) const { return (*list_)[i]; }
  std::vector<cloud::Device>::const_iterator begin() const { return list_->begin(); }
  std::vector<cloud::Device>::const_iterator end() const { return list_->end(); }
  const std::vector<cloud::Device>& all() const { return *list_; }
  const std::shared_ptr<const std::vector<cloud::Device>>& shared() const { return list_; }

 private:
  std::shared_ptr<const std::vector<cloud::Device>> list_ =
      std::make_shared<const std::vector<cloud::Device>>();
};

class cloudState {
 public:
  bool hasSession() const { return session.has_value(); }

  std::shared_ptr<cloud::Blob> blob;
  std::shared_ptr<cloud::Client> client;
  std::optional<cloud::Session> session;
  std::string region;  // "cn" or "intl"

  // Sign-in methods: absent until a reply applied without error.
  std::optional<std::vector<std::string>> methods;
  std::string methodsNode;
  std::string methodsErr;  // described
  int64_t methodsSeq = 0;

  // The sign-in form and attempt.
  std::string email;
  std::string code;
  std::string invite;
  std::string inviteErr;
  std::string inviteErrFor;
  std::optional<cloud::Flow> flow;
  base::TimePoint sentAt;
  bool busy = false;
  std::string err;  // m1 or described
  int64_t attempt = 0;
  std::optional<cloud::DeviceCode> dcode;
  std::function<void()> dcodeCancel;

  // Approving another device from this Mac.
  std::string approveCode;
  bool approveOpen = false;
  std::optional<cloud::Asking> asking;
  bool approving = false;
  std::string approveErr;
  std::string approveNote;
  std::set<std::string> approved;

  // The account as last read.
  cloud::AccountReply account;
  deviceList devices;
  std::string devicesErr;
  base::TimePoint checkedAt;
  bool loading = false;
  std::string renaming;
  std::string renameText;
  std::string note;  // m1

  // The engine's join and the devices that wait on it.
  bool joining = false;
  std::string joinErr;  // m1
  bool joinStop = false;
  base::TimePoint joinTry;
  std::vector<zibapi::CloudPending> pending;
  std::set<std::string> pendingSeen;
  std::optional<zibapi::CloudPending> allow;
  bool allowOpen = false;
  base::TimePoint pendingNext;
};

// The state over nodes, blob and this Mac's region: the stored session (an
// unreadable one counts as none) and its region win over `region`; the
// client asks the nodes of that region first.
std::shared_ptr<cloudState> newCloudStateFor(const std::vector<cloud::Node>& nodes,
                                             std::shared_ptr<cloud::Blob> blob, std::string region);

// The node list text in force: "KUVO_CLOUD_NODES" when set and not empty,
// else the build's list, else the two built-in nodes.
std::string cloudNodesText(const char* env, std::string_view built);

// The refusal text of a sign-in that needs an invitation: unusable when an
// invite was given, required when not; in the current language.
std::string inviteMessage(std::string_view invite);

// The sign-in buttons' captions by method name ("github", "google"), in the
// current language.
std::map<std::string, std::string> cloudMethodNames();

// The approve block's label of the asking device.
std::string askingKind(const cloud::Asking& asking);
// The text shown for a failure on the approving side (m1 or described).
std::string describeApprove(const base::Error& err);

// The engine is joined to an account other than the session's. Its text is
// the catalog's, worded when shown.
const base::Error& errOtherAccount();

// Joins the local engine to the session's account through its command line:
// the engine's device id in the account, or the failure (errOtherAccount
// when it belongs to another account). Blocks; off the UI thread.
[[nodiscard]] base::Result<std::string> joinZib(const base::Context& ctx,
                                                const cloud::Client& client,
                                                const std::vector<cloud::Node>& nodes,
                                                const cloud::Session& session);

// The described error without one trailing "。".
std::string describedNoStop(const base::Error& err);

}  // namespace kuvo::mac
