// This Mac's identity at the account service (the device name it signs in
// under and the region that orders the service's nodes), the account client
// state made from them, and the housekeeping that keeps the account, the
// engine's join and the devices waiting on the engine in step.

#include "apps/mac/account/cloud_account.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/config/distribution.h"
#include "apps/mac/config/preferences.h"
#include "apps/mac/internal/cloud/distribution.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/keychain/item.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibcli/cloud.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/context.h"
#include "base/process.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"
#include "base/utf8.h"
#include "orvo/system/secrets.h"

namespace kuvo::mac {
namespace {

// The account service's limit on a device name, in code points.
constexpr size_t kDeviceNameLimit = 40;

// The buffer starts zeroed and gethostname is told it is one byte shorter, so a terminating zero
// remains even if a long name is cut at 255 bytes.
base::Result<std::string> systemHostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) {
    return base::Fail(base::Error::New("gethostname failed"));
  }
  return std::string(name.data());
}

// The fallback device name, in the language current at the call.
std::string thisMac() { return locales::Text(locales::Message("devicesThisMac")); }

// For messages without arguments; a message that takes one is built at its call site.
std::string accountText(std::string_view key) { return locales::Text(locales::Message(key)); }

using namespace std::chrono_literals;

// The housekeeping's pace.
constexpr base::Duration kTick = 2s;
// Least time between join attempts while the engine is online. The comparison is strict and made
// once a tick, so a retry comes at the first tick after it.
constexpr base::Duration kJoinRetry = 60s;
// The same wait while the engine's connection is Disabled, where lockedTick does the retrying.
constexpr base::Duration kLockedJoinRetry = 10s;
// Rounded up by the tick: with steps at 0, 2, 4 and 6 seconds, a poll at 0 is followed by one at
// 6.
constexpr base::Duration kPendingPoll = 5s;
// Used once the engine has answered "not-found" to the question for waiting devices.
constexpr base::Duration kPendingPollUnsupported = 60s;
// Time between readings of the account while online; lockedTick uses the shorter one below.
constexpr base::Duration kAccountRead = 10min;
constexpr base::Duration kLockedAccountRead = 30s;

}  // namespace

// Always gives a name: a failed lookup, a blank host or a bare ".local" all end in the fallback.
// "studio.local" becomes "studio".
std::string deviceNameFrom(const base::Result<std::string>& host) {
  if (!host) return thisMac();
  std::string_view name = base::TrimSpace(*host);
  if (name.empty()) return thisMac();
  if (name.size() >= 6 && name.ends_with(".local")) name.remove_suffix(6);
  // Trimmed again because removing the suffix can uncover a space, as in "studio .local".
  name = base::TrimSpace(name);
  if (name.empty()) return thisMac();
  // The limit counts code points and the cut is made at a code point's start, so no character is
  // split. Forty-five two-byte letters are cut at byte 80, not 40.
  if (base::RuneCount(name) > kDeviceNameLimit) {
    name = name.substr(0, base::ByteOffsetOfRune(name, kDeviceNameLimit));
  }
  return std::string(name);
}

// "/var/db/timezone/zoneinfo/Europe/Berlin" gives "Europe/Berlin". A target without the marker
// gives an empty zone.
std::string zoneOfLink(std::string_view target) {
  constexpr std::string_view kMarker = "zoneinfo/";
  const size_t at = target.find(kMarker);
  if (at == std::string_view::npos) return "";
  return std::string(target.substr(at + kMarker.size()));
}

// The home must be an absolute path: an empty or relative one would put the session file wherever
// the process happens to run.
bool sessionInFile(bool fileStores, std::string_view home) {
  return fileStores && home.starts_with('/');
}

// The keychain is used whenever the file is not possible, including when the home directory can't
// be found.
std::shared_ptr<cloud::Blob> cloudBlob() {
  base::Result<std::string> home = base::UserHomeDir();
  if (home && sessionInFile(built::fileStores, *home)) {
    return std::make_shared<credfile::Blob>(prefFile(*home, "cloud.json"));
  }
  return std::make_shared<keychain::Item>(orvo::Secrets(), "cloud");
}

// The stored session is read when the returned function is called, not when it is made, so a
// sign-in between the two is seen. The function shares ownership of the blob.
std::function<base::Result<zibapi::DeviceKey>()> cloudKey(std::shared_ptr<cloud::Blob> blob) {
  return [blob = std::move(blob)]() -> base::Result<zibapi::DeviceKey> {
    // The engine pairing and the account share one device key while a
    // session is stored; an unreadable one leaves the engine its own new key.
    if (blob != nullptr) {
      base::Result<std::optional<cloud::Session>> session = cloud::LoadSession(*blob);
      if (session && *session) {
        // A stored key that can't be parsed is treated like a missing session and ends in a new
        // key.
        base::Result<zibapi::DeviceKey> key = cloud::ParseKey((*session)->Key);
        if (key) return key;
      }
    }
    return zibapi::GenerateKey();
  };
}

std::string deviceName() { return deviceNameFrom(systemHostName()); }

// Both sources may fail: a failed command leaves the locale empty, a missing link leaves the zone
// empty, and cloud::Region gets whatever was found.
std::string macRegion() {
  base::Command defaults{.Path = "/usr/bin/defaults", .Args = {"read", "-g", "AppleLocale"}};
  defaults.Stdout = base::Output::Capture();
  // The tool answers at once; a hung one must not hold the start-up.
  auto [ctx, cancel] = base::WithTimeout(base::Background(), std::chrono::seconds(5));
  base::Result<base::ProcessResult> run = base::Run(ctx, std::move(defaults));
  // Called once the command has ended, to release the timeout.
  cancel();
  std::string locale;
  if (run && !run->Err()) locale = std::move(run->Stdout);
  std::error_code failed;
  // The error_code form reports a missing or ordinary file through failed and does not throw.
  const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", failed);
  const std::string zone = failed ? std::string() : zoneOfLink(link.string());
  return cloud::Region(locale, zone);
}

// ---- The account client state ----

std::string cloudNodesText(const char* env, std::string_view built) {
  // The environment wins over the build's own list, and that over the built-in one. A variable set
  // to nothing counts as unset.
  if (env != nullptr && *env != '\0') return env;
  if (!built.empty()) return std::string(built);
  return std::string(cloud::kBuiltInNodes);
}

// The session must be loaded before the client is made, because a region stored in it replaces the
// one passed in and decides the order of the nodes. A null blob gives a signed-out state.
std::shared_ptr<cloudState> newCloudStateFor(const std::vector<cloud::Node>& nodes,
                                             std::shared_ptr<cloud::Blob> blob,
                                             std::string region) {
  auto c = std::make_shared<cloudState>();
  c->blob = std::move(blob);
  c->region = std::move(region);
  if (c->blob) {
    // An unreadable session counts as signed out; nothing to show for it.
    base::Result<std::optional<cloud::Session>> loaded = cloud::LoadSession(*c->blob);
    if (loaded && *loaded) {
      // The first star opens the result and the second the optional session inside it.
      c->session = **loaded;
      if (!c->session->Region.empty()) c->region = c->session->Region;
    }
  }
  c->client = std::make_shared<cloud::Client>(
      cloud::ClientOptions{.Nodes = cloud::Order(nodes, c->region)});
  return c;
}

// Never gives null. A node list that is empty or can't be parsed still yields a state, with the
// error set for the views to show.
std::shared_ptr<cloudState> newCloudState(std::shared_ptr<cloud::Blob> blob) {
  base::Result<std::vector<cloud::Node>> nodes =
      cloud::ParseNodes(cloudNodesText(std::getenv("KUVO_CLOUD_NODES"), built::accountNodes));
  const std::vector<cloud::Node> usable = nodes ? *nodes : std::vector<cloud::Node>();
  std::shared_ptr<cloudState> c = newCloudStateFor(usable, std::move(blob), macRegion());
  if (usable.empty()) c->err = keepM1Text("cloudAccountInvalidNodes");
  return c;
}

// ---- Joining the engine ----

const base::Error& errOtherAccount() {
  // One shared instance, so that joinZib can recognise it with base::Is. It is made on first use
  // and deliberately never freed, which keeps it valid for code still running at exit.
  static const base::Error* other =
      new base::Error(base::Error::New(locales::Message("cloudAccountOtherAccount")));
  return *other;
}

// Removes one closing ideographic full stop, because the text is set inside a longer message. The
// size is taken in bytes, as the mark takes three in UTF-8.
std::string describedNoStop(const base::Error& err) {
  std::string text = cloud::Describe(err);
  constexpr std::string_view kStop = "\u3002";
  if (text.ends_with(kStop)) text.resize(text.size() - kStop.size());
  return text;
}

namespace {

// The join itself, for an engine known to belong to no account.
base::Result<std::string> joinUnjoined(const base::Context& ctx, const cloud::Client& client,
                                       const std::vector<cloud::Node>& nodes,
                                       const cloud::Session& session) {
  // Each step needs the one before: the signer asks the service for a code, and the engine gets
  // that code with the signer's public key. The first failure ends the join with its own error.
  base::Result<cloud::Signer> signer = session.Signer();
  if (!signer) return base::Fail(signer.error());
  base::Result<cloud::Enrolment> enrolment = client.Enroll(ctx, *signer);
  if (!enrolment) return base::Fail(enrolment.error());
  base::Result<std::string> key = zibapi::PublicKeyBase64(signer->Key);
  if (!key) return base::Fail(key.error());
  // The enrolling node first: it holds the code the engine redeems.
  std::vector<std::string> apis = {enrolment->Node.API + "?node=" + enrolment->Node.ID};
  // The other nodes follow in their order, without the enrolling one a second time. With nodes a,
  // b and c and the code from b, the list is b, a, c.
  for (const cloud::Node& node : nodes) {
    if (node.ID != enrolment->Node.ID) apis.push_back(node.API + "?node=" + node.ID);
  }
  base::Result<zibcli::CloudStatus> joined = zibcli::CloudJoin(ctx, enrolment->Code, *key, apis);
  if (!joined) return base::Fail(joined.error());
  // A successful join is still checked against the session, so an engine that reports another
  // account is not taken for ours.
  if (joined->Account != session.Account) return base::Fail(errOtherAccount());
  return joined->Device;
}

}  // namespace

// Asks the engine first, so joining again to the same account costs no new code: its present
// device is returned.
base::Result<std::string> joinZib(const base::Context& ctx, const cloud::Client& client,
                                  const std::vector<cloud::Node>& nodes,
                                  const cloud::Session& session) {
  base::Result<zibcli::CloudStatus> engine = zibcli::CloudState(ctx);
  if (!engine) return base::Fail(engine.error());
  // A revoked membership counts as none and goes on to a new join.
  if (engine->Joined && !engine->Revoked) {
    if (engine->Account == session.Account) return engine->Device;
    return base::Fail(errOtherAccount());
  }
  return joinUnjoined(ctx, client, nodes, session);
}

// Does nothing without a session or while a join is running. The flags are set before the task
// starts, so a later tick can't begin a second one.
void App::joinZib() {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session || c->joining) return;
  c->joining = true;
  c->joinErr.clear();
  c->joinStop = false;
  // The retry wait counts from the start of an attempt, whether or not it succeeds.
  c->joinTry = now();
  // An engine that refuses for want of an account has none: asking its
  // command line first would only cost a start of it.
  bool unjoined = false;
  if (state) {
    // Only a connection that is Disabled with the note "unjoined" skips the question; without a
    // state model the engine is asked.
    const appstate::Snapshot snap = state->Snapshot();
    unjoined = snap.Connection == appstate::Connection::Disabled && snap.Note == "unjoined";
  }
  // The task works on a copy of the session, since the one in c may be replaced or cleared
  // meanwhile.
  run([this, c, session = *c->session, client = c->client, ctx = context(), unjoined] {
    base::Result<std::string> device = unjoined
                                           ? joinUnjoined(ctx, *client, client->Nodes(), session)
                                           : mac::joinZib(ctx, *client, client->Nodes(), session);
    uiUpdate([this, c, device, self = session.Device] {
      c->joining = false;
      if (!device) {
        // Belonging to another account is not cured by waiting, so joinStop ends the automatic
        // retries. Other failures leave it false and are tried again by the housekeeping.
        if (base::Is(device.error(), errOtherAccount())) {
          c->joinErr = keepM1Text("cloudAccountOtherAccount");
          c->joinStop = true;
        } else {
          c->joinErr =
              keepM1Text("cloudAccountJoinFailed", {{"error", describedNoStop(device.error())}});
        }
        return;
      }
      // The user may have signed out or in again during the join. The result is stored only if the
      // session is still for the device that asked for it.
      if (c->session && c->session->Device == self) {
        c->session->Joined = true;
        c->session->ZibDevice = *device;
        (void)cloud::SaveSession(*c->blob, *c->session);
      }
      // Joined, the engine unlocks: the connection need not wait out its
      // poll to hear it.
      if (state) state->CheckNow();
      refreshCloud();
    });
  });
}

// ---- Housekeeping ----

namespace {

// What a housekeeping step may change at once that the account views show;
// the rest of what it starts comes back through uiUpdate.
auto tickShown(const cloudState& c) {
  // std::tuple copies the values, so a tuple taken before a step can be compared with one taken
  // after it. References, as std::tie gives, would both show the new state.
  return std::tuple(c.joining, c.joinErr, c.joinStop, c.loading, c.devicesErr);
}

// Order counts: the same devices listed in another order are a change. The tied references last
// only for each comparison, while both lists are alive.
bool sameWaiting(const std::vector<zibapi::CloudPending>& a,
                 const std::vector<zibapi::CloudPending>& b) {
  auto fields = [](const zibapi::CloudPending& d) {
    return std::tie(d.Device, d.Cloud, d.Name, d.Since);
  };
  return std::ranges::equal(a, b, {}, fields, fields);
}

}  // namespace

// Sleeps one tick, or less if wakeCloud interrupts, then runs one step through uiStep. The loop
// ends when ctx is cancelled, which also ends the sleep.
void App::watchCloud(const base::Context& ctx) {
  for (;;) {
    // Each round has its own child context, so waking cancels only this sleep and not the loop.
    auto [waiting, wake] = base::WithCancel(ctx);
    {
      std::lock_guard<std::mutex> lock(mu);
      // Published under the lock, because wakeCloud may read it from another thread.
      cloudWake = wake;
    }
    (void)clock->Sleep(waiting, kTick);
    {
      std::lock_guard<std::mutex> lock(mu);
      cloudWake = nullptr;
    }
    // Called after every sleep, even an undisturbed one, to release the child context.
    wake();
    // Tested after the sleep, so a cancelled watch takes no further step.
    if (ctx.Done()) return;
    // Most steps start nothing: those leave the windows at rest.
    uiStep([this, ctx] {
      std::shared_ptr<cloudState> c = cloud;
      if (!state || !c) return false;
      // Taken before cloudTick runs; the step's return value tells whether anything in it changed.
      const auto before = tickShown(*c);
      cloudTick(ctx, state->Snapshot());
      return tickShown(*c) != before;
    });
  }
}

// Copies the function under the lock and calls it after letting go, so no cancel code runs while
// mu is held. Between sleeps there is nothing to wake and the call does nothing.
void App::wakeCloud() {
  base::CancelFunc wake;
  {
    std::lock_guard<std::mutex> lock(mu);
    wake = cloudWake;
  }
  if (wake) wake();
}

// One step needs a session and an engine that is Online or Disabled; other connection states wait
// for a later tick. Joining has its own retry time, while reading the account and polling share
// pendingNext.
void App::cloudTick(const base::Context& ctx, const appstate::Snapshot& snap) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  if (snap.Connection != appstate::Connection::Online &&
      snap.Connection != appstate::Connection::Disabled) {
    return;
  }
  const base::TimePoint t = now();
  // Takes over the whole step for a Disabled engine, so waiting devices are not asked for then.
  if (lockedTick(t, snap)) return;
  if (!c->session->Joined && !c->joinStop && !c->joining && t - c->joinTry > kJoinRetry) joinZib();
  if (t < c->pendingNext) return;
  // Moved on before the task starts, so that the next ticks don't send the same question while an
  // answer is still due.
  c->pendingNext = t + kPendingPoll;
  // Looked at only when a poll is due, so a reading can come a few seconds after the ten minutes.
  if (t - c->checkedAt > kAccountRead && !c->loading) {
    c->checkedAt = t;
    refreshCloud();
  }
  run([this, c, ctx] {
    base::Result<std::vector<zibapi::CloudPending>> waiting = state->CloudPending(ctx);
    // The same answer as last time, the usual one, changes nothing shown.
    uiStep([this, c, waiting = std::move(waiting)] {
      if (!waiting) {
        const zibapi::Error* engine = base::As<zibapi::Error>(waiting.error());
        // Only the engine's "not-found" is acted on. After any other error the last known list
        // stays and the next poll comes at the usual pace.
        if (engine == nullptr || engine->Code != "not-found") return false;
        // Replaces the five seconds set before the call with sixty.
        c->pendingNext = now() + kPendingPollUnsupported;
        if (c->pending.empty()) return false;
        c->pending.clear();
        return true;
      }
      // Compared before the assignment below, which would make both lists equal.
      bool changed = !sameWaiting(c->pending, *waiting);
      c->pending = *waiting;
      // Only one question is open at a time. Devices that arrive meanwhile are not marked as seen,
      // so they are asked about once this one is answered.
      if (c->allow) return changed;
      for (const zibapi::CloudPending& device : *waiting) {
        // A device stays in the engine's list until it is answered; without this the same question
        // would open at every poll.
        if (c->pendingSeen.contains(device.Device)) continue;
        c->pendingSeen.insert(device.Device);
        changed = true;
        // A device approved by code on this Mac was already vouched for.
        if (c->approved.contains(device.Device) ||
            (!device.Cloud.empty() && c->approved.contains(device.Cloud))) {
          // No choice counts as allow, so this device is let in without a dialog and the search
          // goes on.
          answerAllow(device, allowChoice::none);
          continue;
        }
        c->allow = device;
        c->allowOpen = true;
        // Later devices stay unmarked and get their turn in a following poll.
        break;
      }
      return changed;
    });
  });
}

// Returns true when it has dealt with the step, even if nothing was due. With another connection
// state or no session it returns false.
bool App::lockedTick(base::TimePoint t, const appstate::Snapshot& snap) {
  std::shared_ptr<cloudState> c = cloud;
  if (snap.Connection != appstate::Connection::Disabled || !c || !c->session) return false;
  // The engine's word wins over the session's: "unjoined" means join again.
  const bool unjoined = !c->session->Joined || snap.Note == "unjoined";
  if (unjoined && !c->joinStop && !c->joining && t - c->joinTry > kLockedJoinRetry) joinZib();
  // Read every thirty seconds here and not every ten minutes; the time is set first so that the
  // next tick doesn't start another.
  if (t - c->checkedAt > kLockedAccountRead && !c->loading) {
    c->checkedAt = t;
    refreshCloud();
  }
  return true;
}

// Names are measured after trimming, in code points, from 1 to 40. A longer one is refused with a
// note, not shortened as deviceNameFrom does.
void App::renameDevice(const std::string& editedID, const std::string& name) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  // A copy: the row's editor passes `renaming`, cleared below.
  const std::string id = editedID;
  const std::string wanted(base::TrimSpace(name));
  const size_t length = base::RuneCount(wanted);
  if (length < 1 || length > kDeviceNameLimit) {
    c->note = keepM1Text("cloudAccountNameLength");
    return;
  }
  base::Result<cloud::Signer> signer = c->session->Signer();
  if (!signer) return;
  // Ends the editing at once, before the service has answered.
  c->renaming.clear();
  // This Mac's own device is shown on phones through the engine's device:
  // both carry the name.
  std::vector<std::string> ids = {id};
  // The second ID exists only once the engine has joined. Other devices are renamed by their one
  // ID.
  if (id == c->session->Device && c->session->Joined && !c->session->ZibDevice.empty()) {
    ids.push_back(c->session->ZibDevice);
  }
  run([this, c, ids, wanted, signer = *signer, client = c->client, ctx = context()] {
    std::vector<std::string> renamed;
    base::Error failed;
    // Goes in order and stops at the first failure, so renamed holds exactly the devices that
    // carry the new name.
    for (const std::string& device : ids) {
      base::Result<void> done = client->Rename(ctx, signer, device, wanted);
      if (!done) {
        failed = done.error();
        break;
      }
      renamed.push_back(device);
    }
    uiUpdate([c, renamed, failed, wanted] {
      c->note.clear();
      // If the first of two IDs succeeds and the second fails, renamed has one entry and the note
      // speaks of a partial change. With none renamed it reports a plain failure.
      if (failed && !renamed.empty()) {
        c->note = keepM1Text("cloudAccountPartialRename", {{"error", describedNoStop(failed)}});
      } else if (failed) {
        c->note = keepM1Text("cloudAccountRenameFailed", {{"error", cloud::Describe(failed)}});
      }
      // The list is copied, edited and put back whole. Only renamed devices change, so a partial
      // result is shown as it is.
      std::vector<cloud::Device> devices = c->devices.all();
      for (cloud::Device& device : devices) {
        if (std::find(renamed.begin(), renamed.end(), device.ID) != renamed.end()) {
          device.Name = wanted;
        }
      }
      c->devices = std::move(devices);
    });
  });
}

// Removing this Mac's own device is a sign-out and leaves by that path.
void App::removeDevice(const cloud::Device& device) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c || !c->session) return;
  if (device.Self) {
    signOut();
    return;
  }
  base::Result<cloud::Signer> signer = c->session->Signer();
  if (!signer) return;
  const std::string detail =
      device.Kind == "host" ? "cloudAccountRemoveHostDetail" : "cloudAccountRemoveDetail";
  run([this, c, device, detail, signer = *signer, client = c->client, ctx = context()] {
    // Asked within the task, so nothing is revoked before the user agrees.
    if (!ask(accountText("cloudAccountRemoveDevice"),
             locales::Text(locales::Message("cloudAccountRemoveQuestion", device.Name)),
             accountText(detail), accountText("commonRemove"))) {
      return;
    }
    base::Result<void> revoked = client->Revoke(ctx, signer, device.ID);
    uiUpdate([this, c, revoked, name = device.Name] {
      // A failure leaves the list as it was; after a success the note is set and the account is
      // read again to drop the device.
      if (!revoked) {
        c->note =
            keepM1Text("cloudAccountRemoveFailed", {{"error", cloud::Describe(revoked.error())}});
        return;
      }
      c->note = keepM1Text("cloudAccountRemovedName", {{"name", name}});
      refreshCloud();
    });
  });
}

// The engine is answered first, and only a refusal it accepted goes on to revoke the device at the
// account service. Allowing needs no session; revoking does.
void App::answerAllow(const zibapi::CloudPending& asked, allowChoice choice) {
  std::shared_ptr<cloudState> c = cloud;
  if (!c) return;
  // A copy: the caller may hand over the dialog's own record, cleared below.
  const zibapi::CloudPending device = asked;
  // No choice means allow: the device has signed in to the same account.
  c->allow.reset();
  // Closed before the engine has answered, which frees the place for the next waiting device.
  c->allowOpen = false;
  const bool refuse = choice == allowChoice::refuse;
  // Fixed at the moment of the answer together with the signer, so the task never touches the
  // session.
  const bool held = c->session.has_value();
  base::Result<cloud::Signer> signer =
      held ? c->session->Signer()
           : base::Result<cloud::Signer>(base::Fail(base::Error::New("cloud: no session")));
  run([this, c, device, refuse, held, signer, client = c->client, ctx = context()] {
    base::Result<void> answered = state->CloudAllow(ctx, device.Device, !refuse);
    base::Error revokeFailed;
    if (answered && refuse && held) {
      if (!signer) {
        revokeFailed = signer.error();
      } else {
        base::Result<void> revoked =
            client->Revoke(ctx, *signer, device.Cloud.empty() ? device.Device : device.Cloud);
        if (!revoked) revokeFailed = revoked.error();
      }
    }
    uiUpdate([this, c, device, refuse, held, answered, revokeFailed] {
      // A refusal can end in four ways: the engine did not take it, there was no session to revoke
      // with, the revoke failed, or both steps succeeded. Only the last reads the account again.
      if (!answered) {
        c->note = keepM1Text("cloudAccountAllowFailed", {{"error", answered.error().Message()}});
      } else if (!refuse) {
        c->note.clear();
      } else if (!held) {
        c->note = keepM1Text("cloudAccountRemoveSignedOut", {{"name", device.Name}});
      } else if (revokeFailed) {
        c->note = keepM1Text("cloudAccountRemovePartial",
                             {{"name", device.Name}, {"error", cloud::Describe(revokeFailed)}});
      } else {
        c->note = keepM1Text("cloudAccountRemovedName", {{"name", device.Name}});
        refreshCloud();
      }
      // The zero time lies in the past, so the next online tick polls without waiting.
      c->pendingNext = {};
      // Removed from the shown list whatever the outcome; if the engine still lists the device,
      // the poll just made due brings it back.
      std::erase_if(c->pending, [&](const zibapi::CloudPending& waiting) {
        return waiting.Device == device.Device;
      });
    });
  });
}

}  // namespace kuvo::mac
