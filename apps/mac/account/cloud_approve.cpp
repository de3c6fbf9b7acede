// Approve codes: a new Mac signs in by showing a short code that a Mac
// already signed in looks up, checks and approves.

#include <optional>
#include <string>
#include <utility>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/ascii.h"
#include "base/unicode_space.h"

namespace kuvo::mac {
namespace {

std::string typedUserCode(const cloudState& c) {
  return base::ToUpperASCII(base::TrimSpace(c.approveCode));
}

// The session's request signer; without one the step cannot start, and the
// panel says why.
std::optional<cloud::Signer> approveSigner(cloudState& c) {
  base::Result<cloud::Signer> signer = c.session->Signer();
  if (signer) return *std::move(signer);
  c.approveErr = keepM1Text("cloudApproveKeyFailed", {{"error", signer.error().Message()}});
  return std::nullopt;
}

}  // namespace

std::string askingKind(const cloud::Asking& asking) {
  if (asking.Kind == "host") return locales::Text(locales::Message("cloudApproveHost"));
  if (asking.Platform == "ios") return "iPhone";
  if (asking.Platform == "mac") return locales::Text(locales::Message("cloudApproveMac"));
  return "Kuvo";
}

std::string describeApprove(const base::Error& err) {
  const std::string code = cloud::Code(err);
  if (code == "flow-gone" || code == "not-found") return keepM1Text("cloudApproveExpired");
  if (code == "forbidden") return keepM1Text("cloudApproveForbidden");
  if (base::Is(err, cloud::ErrNoAnswer())) return keepM1Text("cloudApproveUnreachable");
  return cloud::Describe(err);
}

void App::startCodeSignIn() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || c->busy || c->session) return;
  auto [wait, stop] = base::WithCancel(context());
  c->dcodeCancel = stop;
  c->err.clear();
  signIn(
      [this, c, wait, client = c->client](
          const base::Context&, const cloud::NewDevice& device) -> base::Result<cloud::Login> {
        // The wait has its own context: Cancel stops the polling at once,
        // where other attempts only drop a late answer.
        base::Result<cloud::DeviceCode> code = client->StartDeviceCode(wait, device);
        if (!code) return base::Fail(code.error());
        uiUpdate([c, shown = *code] {
          if (c->dcodeCancel) c->dcode = shown;
        });
        return client->DeviceCodeLogin(wait, *code);
      },
      "device-code");
}

void App::showApproveCode() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session || c->approving) return;
  const std::string code = typedUserCode(*c);
  if (code.empty()) return;
  std::optional<cloud::Signer> signer = approveSigner(*c);
  if (!signer) return;
  c->approving = true;
  c->approveErr.clear();
  c->approveNote.clear();
  c->asking.reset();
  run([this, c, code, signer = *signer, client = c->client, ctx = context()] {
    base::Result<cloud::Asking> found = client->ShowDeviceCode(ctx, signer, code);
    uiUpdate([c, code, found = std::move(found)] {
      c->approving = false;
      // The approval sends the code in the field: an answer for one typed
      // over meanwhile would show one device and let in another.
      if (typedUserCode(*c) != code) return;
      if (!found) {
        c->approveErr = describeApprove(found.error());
        return;
      }
      c->asking = *found;
    });
  });
}

void App::answerApprove(bool approve) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->asking || !c->session || c->approving) return;
  const std::string code = typedUserCode(*c);
  const cloud::Asking asking = *c->asking;
  if (!approve) {
    // Nothing is sent: the new Mac's code simply runs out.
    c->approveNote = keepM1Text("cloudApproveDenied", {{"name", asking.Name}});
    c->asking.reset();
    c->approveCode.clear();
    return;
  }
  std::optional<cloud::Signer> signer = approveSigner(*c);
  if (!signer) return;
  c->approving = true;
  c->approveErr.clear();
  run([this, c, code, asking, signer = *signer, client = c->client, ctx = context()] {
    base::Result<void> done = client->ApproveDeviceCode(ctx, signer, code, asking);
    uiUpdate([this, c, asking, done] {
      c->approving = false;
      if (!done) {
        c->approveErr = describeApprove(done.error());
        return;
      }
      c->approved.insert(asking.Device);
      c->asking.reset();
      c->approveCode.clear();
      c->approveNote = keepM1Text("cloudApproveApproved", {{"name", asking.Name}});
      refreshCloud();
    });
  });
}

}  // namespace kuvo::mac
