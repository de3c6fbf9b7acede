// The feedback drafts the engine pushes and their settling, the privacy
// records of the engine's home, and the account link's waiting devices and
// users as the engine reports them.

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/action_support.h"
#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/record_codec.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"

namespace kuvo::appstate {
namespace {

// The engine rewrites the records within a few seconds of a ".refresh"; the
// reads after these waits pick them up.
constexpr base::Duration kPrivacyFirstWait = std::chrono::milliseconds(1500);
constexpr base::Duration kPrivacySecondWait = std::chrono::seconds(2);

}  // namespace

const base::Error& NotConnectedError() {
  static const base::Error* err = new base::Error(locales::NewError("actionNotConnected"));
  return *err;
}

void detail::AccountLinkArea::Fill(appstate::Snapshot& s) const { s.Privacy = privacy; }

void State::feedbackFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::FeedbackFrame> frame = zibapi::DecodeRecord<zibapi::FeedbackFrame>(data);
  if (!frame) {
    noteUndecodable("feedback", frame.error());
    return;
  }
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    accountLinkArea_.feedback =
        std::move(frame->Drafts).value_or(std::vector<zibapi::FeedbackDraft>{});
  }
  changed();
}

std::vector<zibapi::FeedbackDraft> State::FeedbackDrafts() const {
  std::lock_guard lock(mu_);
  return accountLinkArea_.feedback;
}

base::Result<void> State::SettleFeedback(const base::Context& ctx, int64_t draft,
                                         std::string_view outcome) {
  std::shared_ptr<API> api = currentAPI();
  FeedbackCaller* feedback = api == nullptr ? nullptr : api->feedbackCaller();
  if (feedback == nullptr) return base::Ok();
  base::Result<void> settled = feedback->SettleFeedback(ctx, draft, outcome);
  if (!settled) return settled;
  {
    std::lock_guard lock(mu_);
    std::erase_if(accountLinkArea_.feedback,
                  [draft](const zibapi::FeedbackDraft& open) { return open.ID == draft; });
  }
  changed();
  return base::Ok();
}

void State::RefreshPrivacy() {
  auto records =
      std::make_shared<const std::vector<Privacy>>(readPrivacy(privacyDir(deps_.PrivacyDir)));
  {
    std::lock_guard lock(mu_);
    accountLinkArea_.privacy = std::move(records);
  }
  changed();
}

void State::CheckPrivacy(const base::Context& ctx) {
  const std::string folder = privacyDir(deps_.PrivacyDir);
  // The engine owns the folder and notices the request; when it cannot be
  // made, the reads below still show what the engine last wrote.
  if (!folder.empty() && base::MkdirAll(folder, 0700)) {
    base::Result<std::string> stamp = zibapi::TimeText::FromTime(deps_.Clock->Now()).Format();
    if (stamp) {
      (void)base::WriteFile(base::filepath::Join({folder, ".refresh"}), *stamp, 0600);
    }
  }
  RefreshPrivacy();
  if (!sleep(ctx, kPrivacyFirstWait)) return;
  RefreshPrivacy();
  if (!sleep(ctx, kPrivacySecondWait)) return;
  RefreshPrivacy();
}

base::Result<std::vector<zibapi::CloudPending>> State::CloudPending(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  CloudCaller* cloud = api == nullptr ? nullptr : api->cloudCaller();
  if (cloud == nullptr) return base::Fail(NotConnectedError());
  return cloud->CloudPending(ctx);
}

base::Result<void> State::CloudAllow(const base::Context& ctx, std::string_view device,
                                     bool allow) {
  std::shared_ptr<API> api = currentAPI();
  CloudCaller* cloud = api == nullptr ? nullptr : api->cloudCaller();
  if (cloud == nullptr) return base::Fail(NotConnectedError());
  return cloud->CloudAllow(ctx, device, allow);
}

base::Result<zibapi::CloudUsers> State::CloudUsersLast(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  CloudUsersLastCaller* users = api == nullptr ? nullptr : api->cloudUsersLastCaller();
  if (users == nullptr) return base::Fail(detail::NotConnected());
  return users->CloudUsersLast(ctx);
}

base::Result<zibapi::CloudUsers> State::CloudUsers(const base::Context& ctx, bool fresh) {
  std::shared_ptr<API> api = currentAPI();
  CloudUsersCaller* users = api == nullptr ? nullptr : api->cloudUsersCaller();
  if (users == nullptr) return base::Fail(detail::NotConnected());
  base::Result<zibapi::CloudUsers> read = users->CloudUsers(ctx, fresh);
  if (read || base::Is(read.error(), zibapi::ErrNoCloudUsersPage())) return read;
  // The worded failure stands in for the engine's, so it carries on the
  // record that came with it (what one server gave when the other failed).
  std::string text = Describe(kDescribe, read.error());
  if (const zibapi::CloudUsers* with = base::As<zibapi::CloudUsers>(read.error())) {
    return base::Fail(base::Error::WithPayload(*with, std::move(text)));
  }
  return base::Fail(base::Error::New(std::move(text)));
}

}  // namespace kuvo::appstate
