// Signing this Mac in to the account service and out of it: the sign-in
// methods, the e-mail code and browser flows, the one sign-in attempt they
// all end in, the account read with its two ways of noticing that this Mac
// was removed, and pairing the engine again under the account's key.

#include <future>
#include <utility>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/cloud/signin.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/store.h"
#include "apps/mac/internal/zibcli/cloud.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/unicode_space.h"

namespace kuvo::mac {
namespace {

std::string signinText(std::string_view key) { return locales::Text(locales::Message(key)); }

// Ends the device-code wait, if one runs.
void stopDeviceCode(cloudState& c) {
  if (c.dcodeCancel) c.dcodeCancel();
  c.dcode.reset();
  c.dcodeCancel = nullptr;
}

// What every way of leaving the account clears.
void forgetSession(cloudState& c) {
  c.session.reset();
  c.devices.clear();
  c.account = {};
  c.joinStop = false;
  c.joinErr.clear();
}

}  // namespace

std::string inviteMessage(std::string_view invite) {
  return signinText(invite.empty() ? "cloudInviteRequired" : "cloudInviteUnusable");
}

void App::loadMethods() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  const int64_t seq = ++c->methodsSeq;
  c->methods.reset();
  c->methodsErr.clear();
  c->methodsNode.clear();
  // Its own client: a methods reply must not move where the sign-in goes.
  auto asker = std::make_shared<cloud::Client>(c->client->Options());
  run([this, c, seq, asker, ctx = context()] {
    base::Result<cloud::MethodList> got = asker->Methods(ctx);
    uiUpdate([c, seq, got = std::move(got), node = asker->Last()] {
      if (c->methodsSeq != seq) return;
      c->methodsNode = got ? got->Node.ID : node;
      if (!got) {
        c->methodsErr = cloud::Describe(got.error());
        return;
      }
      std::vector<std::string> offered;
      for (std::string_view method : {"github", "google", "email"}) {
        if (std::find(got->Methods.begin(), got->Methods.end(), method) != got->Methods.end()) {
          offered.emplace_back(method);
        }
      }
      c->methods = std::move(offered);
    });
  });
}

base::Result<cloud::NewDevice> App::newDevice(bool fresh) {
  cloud::NewDevice device{.Name = deviceName()};
  // A Mac paired with the engine signs in under its pairing key, so that the
  // engine and the account know one device key.
  if (!fresh && credStore) {
    base::Result<zibapi::Credentials> creds = credStore->Load();
    if (creds) {
      base::Result<zibapi::DeviceKey> key = creds->Key();
      if (key) {
        device.Key = *key;
        return device;
      }
    }
  }
  base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
  if (!key) return base::Fail(key.error());
  device.Key = *key;
  return device;
}

void App::sendCode() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || c->busy) return;
  const std::string to(base::TrimSpace(c->email));
  if (to.find('@') == std::string::npos || to.find_first_of(" \t") != std::string::npos) {
    c->err = keepM1Text("cloudAccountInvalidEmail");
    return;
  }
  c->busy = true;
  c->err.clear();
  run([this, c, to, client = c->client, ctx = context()] {
    base::Result<cloud::Flow> flow = client->StartCode(ctx, to);
    uiUpdate([this, c, flow = std::move(flow)] {
      c->busy = false;
      if (!flow) {
        c->err = cloud::Describe(flow.error());
        return;
      }
      c->flow = *flow;
      c->sentAt = now();
      c->code.clear();
    });
  });
}

void App::finishCode() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->flow || c->busy) return;
  const std::string code(base::TrimSpace(c->code));
  if (code.size() != 6) {
    c->err = keepM1Text("cloudAccountInvalidCode");
    return;
  }
  signIn(
      [client = c->client, flow = *c->flow, code](const base::Context& ctx,
                                                  const cloud::NewDevice& device) {
        return client->FinishCode(ctx, flow, code, device);
      },
      cloud::Mask(c->flow->To));
}

void App::startOAuth(const std::string& method, std::function<void(const std::string&)> open) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || c->busy) return;
  c->busy = true;
  c->err.clear();
  run([this, c, method, open = std::move(open), client = c->client, ctx = context()] {
    base::Result<cloud::Flow> flow = client->OAuthStart(ctx, method);
    uiUpdate([c, flow = std::move(flow), open] {
      c->busy = false;
      if (!flow) {
        c->err = cloud::Describe(flow.error());
        return;
      }
      c->flow = *flow;
      if (open) open(flow->URL);
    });
  });
}

void App::oauthURL(const std::string& url) {
  uiUpdate([this, url] {
    std::shared_ptr<cloudState> c = cloud;
    if (!c || !c->flow || c->flow->Kind == "email" || c->busy) return;
    base::Result<std::string> result = cloud::OAuthResult(url);
    if (!result) {
      // A link the service sent back with an error ends the flow; any other
      // link is not ours to act on.
      if (!cloud::Code(result.error()).empty()) {
        c->err = cloud::Describe(result.error());
        c->flow.reset();
      }
      return;
    }
    const cloud::Flow flow = *c->flow;
    const std::string who = flow.Kind == "github"   ? "GitHub"
                            : flow.Kind == "google" ? "Google"
                                                    : "";
    signIn(
        [client = c->client, flow, r = *result](const base::Context& ctx,
                                                const cloud::NewDevice& device) {
          return client->OAuthFinish(ctx, flow, r, device);
        },
        who);
    if (desktop) openMain();
  });
}

void App::signIn(signInFinish finish, std::string who) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  c->busy = true;
  c->err.clear();
  const int64_t attempt = c->attempt;
  const std::string invite(base::TrimSpace(c->invite));
  run([this, c, attempt, invite, who = std::move(who), finish = std::move(finish),
       region = c->region, client = c->client, blob = c->blob, ctx = context()] {
    bool rekey = false;
    base::Result<cloud::NewDevice> device = newDevice(false);
    base::Result<cloud::Login> login = base::Fail(base::Error::New("cloud: no device"));
    if (!device) {
      login = base::Fail(device.error());
    } else {
      device->Invite = invite;
      login = finish(ctx, *device);
      // A key the account revoked earlier (a sign-out) cannot sign in again:
      // one more try under a new key, and the engine follows that key.
      if (!login && cloud::Code(login.error()) == "key-revoked") {
        device = newDevice(true);
        if (!device) {
          login = base::Fail(device.error());
        } else {
          rekey = true;
          device->Invite = invite;
          login = finish(ctx, *device);
        }
      }
    }
    if (!sameAttempt(attempt)) {
      // Cancelled meanwhile: a device the late login made must not stay in
      // the account with no one holding its session.
      if (login && device) {
        (void)client->Revoke(ctx, cloud::Signer{.Device = login->Device, .Key = device->Key},
                             login->Device);
      }
      return;
    }
    base::Error failed;
    std::optional<cloud::Session> session;
    if (!login) {
      failed = login.error();
    } else {
      base::Result<std::string> der = zibapi::MarshalPrivateKey(device->Key);
      if (!der) {
        failed = der.error();
      } else {
        cloud::Session made{.Account = login->Account,
                            .Device = login->Device,
                            .Key = *der,
                            .Name = device->Name,
                            .Who = who,
                            .Region = region};
        base::Result<void> saved = cloud::SaveSession(*blob, made);
        if (saved) {
          session = std::move(made);
        } else {
          failed = saved.error();
        }
      }
    }
    uiUpdate([this, c, attempt, invite, failed, session, rekey] {
      if (c->attempt != attempt) return;
      c->busy = false;
      stopDeviceCode(*c);
      if (failed) {
        c->err = cloud::Describe(failed);
        if (cloud::Code(failed) == "invite-required") {
          c->flow.reset();
          c->code.clear();
          c->err = inviteMessage(invite);
          c->inviteErr = c->err;
          c->inviteErrFor = invite;
        }
        return;
      }
      c->session = session;
      c->flow.reset();
      c->code.clear();
      c->email.clear();
      c->invite.clear();
      c->joinTry = {};
      c->joinStop = false;
      c->joinErr.clear();
      refreshCloud();
      if (rekey) rekeyPairing();
    });
  });
}

void App::cancelSignIn() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  ++c->attempt;
  c->flow.reset();
  c->code.clear();
  c->err.clear();
  c->busy = false;
  stopDeviceCode(*c);
}

bool App::sameAttempt(int64_t attempt) {
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> current = answer->get_future();
  uiUpdate([c = cloud, attempt, answer] { answer->set_value(c && c->attempt == attempt); });
  try {
    return current.get();
  } catch (const std::future_error&) {
    // The UI queue shut before it answered: the application is going.
    return false;
  }
}

void App::refreshCloud() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session || c->loading) return;
  base::Result<cloud::Signer> signer = c->session->Signer();
  if (!signer) {
    c->devicesErr = cloud::Describe(signer.error());
    return;
  }
  c->loading = true;
  run([this, c, signer = *signer, client = c->client, ctx = context()] {
    base::Result<cloud::AccountReply> account = client->Account(ctx, signer);
    base::Result<std::vector<cloud::Device>> devices = client->Devices(ctx, signer);
    uiUpdate([this, c, account = std::move(account), devices = std::move(devices),
              self = signer.Device] {
      c->loading = false;
      // The answer is about the session that asked: one that ended meanwhile
      // (its device revoked at sign-out) must not sign out or show under the
      // next, whose own read was held back by this one.
      if (!c->session || c->session->Device != self) {
        refreshCloud();
        return;
      }
      base::Error failed = !devices ? devices.error() : !account ? account.error() : base::Error();
      if (failed) {
        const std::string code = cloud::Code(failed);
        if (code == "revoked" || code == "unauthorized") {
          (void)c->blob->Delete();
          c->session.reset();
          c->devices.clear();
          c->note = keepM1Text("cloudAccountRemoved");
          loadMethods();
          return;
        }
        c->devicesErr = cloud::Describe(failed);
        return;
      }
      c->account = *account;
      c->devices = *devices;
      c->devicesErr.clear();
      if (!c->session || !c->session->Joined || c->session->ZibDevice.empty()) return;
      const std::string& engine = c->session->ZibDevice;
      for (const cloud::Device& device : c->devices) {
        if (device.ID == engine) return;
      }
      zibRemovedSignOut(*c->session);
    });
  });
}

void App::zibRemovedSignOut(cloud::Session session) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  run([this, c, session = std::move(session), client = c->client, ctx = context()] {
    // The device list alone is no proof: only the engine's own word that its
    // membership was revoked signs this Mac out.
    base::Result<zibcli::CloudStatus> engine = zibcli::CloudState(ctx);
    if (!engine || !engine->Revoked || engine->Device != session.ZibDevice) return;
    base::Result<cloud::Signer> signer = session.Signer();
    if (signer) (void)client->Revoke(ctx, *signer, signer->Device);
    uiUpdate([this, c, device = session.Device] {
      if (!c->session || c->session->Device != device) return;
      (void)c->blob->Delete();
      c->note = keepM1Text("cloudAccountRemovedElsewhere");
      forgetSession(*c);
      loadMethods();
    });
  });
}

void App::rekeyPairing() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !credStore || !state) return;
  base::Result<zibapi::Credentials> creds = credStore->Load();
  if (!creds) return;
  base::Result<zibapi::DeviceKey> paired = creds->Key();
  if (paired && c->session) {
    base::Result<zibapi::DeviceKey> account = cloud::ParseKey(c->session->Key);
    if (account) {
      base::Result<std::string> a = zibapi::PublicKeyX963(*paired);
      base::Result<std::string> b = zibapi::PublicKeyX963(*account);
      if (a && b && *a == *b) return;
    }
  }
  run([this, ctx = context()] {
    base::Result<void> unpaired = state->Unpair();
    if (!unpaired) {
      log.Error("cloud: unpair to change key", "err", unpaired.error().Message());
      return;
    }
    // The state model's key callback now gives the session's key.
    (void)state->AutoPair(ctx, deviceName());
  });
}

void App::signOut() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  run([this, c, session = *c->session, client = c->client, blob = c->blob, ctx = context()] {
    if (!ask(signinText("cloudAccountSignOut"), signinText("cloudAccountSignOutQuestion"),
             signinText("cloudAccountSignOutDetail"), signinText("cloudAccountSignOut"))) {
      return;
    }
    base::Result<cloud::Signer> signer = session.Signer();
    if (signer) (void)client->Revoke(ctx, *signer, signer->Device);
    base::Result<void> deleted = blob->Delete();
    uiUpdate([this, c, deleted] {
      if (!deleted) {
        c->note = keepM1Text("cloudAccountDeleteFailed", {{"error", deleted.error().Message()}});
        return;
      }
      c->note = keepM1Text("cloudAccountSignedOut");
      forgetSession(*c);
      loadMethods();
    });
  });
}

}  // namespace kuvo::mac
