// Automatic pairing and unpairing: a new device key, the engine's command
// line for a pairing string, the claim of its code, and the wait for the
// user's confirmation of the fingerprint in Terminal, which decides whether
// the pairing stands or is rolled back.

#include "apps/mac/internal/zibapi/identity/pairing.h"

#include <atomic>
#include <optional>
#include <utility>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/locales/deferred.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// Text with this marker may hold a pairing string, so AutoPair's fail and finishPairing show a
// general message in its place.
constexpr std::string_view kPairingMarker = "zibapp:";
constexpr size_t kMaxDeviceName = 40;

base::Error textError(const std::string& key) {
  return base::Error::New(locales::Text(locales::Message(key)));
}

}  // namespace

// Shared by AutoPair and the confirmation worker, which outlives the call. An id that differs from
// linkArea_.autoID means the attempt has been superseded, and saved tells whether the store holds
// this attempt's credentials and so needs undoing.
struct State::PairAttempt {
  uint64_t id = 0;
  std::optional<zibapi::Credentials> previous;
  std::atomic<bool> saved = false;
};

// The worker owns a copy of the name, because AutoPair takes only a view and the caller's string
// may be gone by then. The result is dropped because failures reach the user through pairingError.
void State::startAutoPairing(const base::Context& ctx, std::string deviceName) {
  spawn("automatic pairing",
        [this, ctx, name = std::move(deviceName)] { (void)AutoPair(ctx, name); });
}

// Ok means only that the code was claimed, or that another attempt is already running. The user's
// answer comes later, on the confirmation worker, through finishPairing.
base::Result<void> State::AutoPair(const base::Context& ctx, std::string_view deviceName) {
  auto attempt = std::make_shared<PairAttempt>();
  base::Result<zibapi::Credentials> stored = deps_.Store->Load();
  // Read before anything changes, since a rollback puts these credentials back. Having none is
  // fine and leaves previous empty, but an unreadable store ends the attempt: there would be
  // nothing known to restore.
  if (stored) {
    attempt->previous = std::move(*stored);
  } else if (!base::Is(stored.error(), zibapi::ErrNoCredentials())) {
    {
      std::lock_guard lock(mu_);
      linkArea_.pairingError = locales::Message("startCredentialsUnreadable");
      linkArea_.connection = Connection::Unpaired;
      linkArea_.note.clear();
    }
    changed();
    return base::Fail(textError("startCredentialsUnreadable"));
  }

  base::Context pairCtx;
  base::CancelFunc cancel;
  {
    std::lock_guard lock(mu_);
    // Tested and set under one lock, so two calls at once cannot both start an attempt.
    if (linkArea_.autoRunning) return base::Ok();
    linkArea_.autoRunning = true;
    if (!linkArea_.hasBase) {
      linkArea_.base = ctx;
      linkArea_.hasBase = true;
    }
    // Unpair raises autoID too. If this attempt gets 1 and Unpair makes it 2, finishPairing finds
    // 1 != 2 and leaves the unpaired state alone.
    attempt->id = ++linkArea_.autoID;
    std::tie(pairCtx, cancel) = base::WithCancel(ctx);
    linkArea_.autoCancel = cancel;
    linkArea_.pairing = true;
    linkArea_.pairingError.clear();
    linkArea_.connection = Connection::Unpaired;
    linkArea_.note.clear();
  }
  changed();

  // Every failure from here on goes through finishPairing, which clears autoRunning; without that,
  // later calls would return at the check above and do nothing. Its message also replaces the one
  // failPairing set in claim.
  auto fail = [&](const base::Error& err) -> base::Result<void> {
    cancel();
    std::string text = locales::ErrorText(err);
    if (text.find(kPairingMarker) != std::string::npos)
      text = locales::Text(locales::Message("stateConnectionFailed"));
    const base::Error shown = base::Error::New(text);
    finishPairing(*attempt, shown);
    return base::Fail(shown);
  };

  // Counted in code points, not bytes: 40 two-byte letters make 80 bytes and pass, while an empty
  // name or one of 41 letters fails.
  const size_t length = base::RuneCount(deviceName);
  if (length < 1 || length > kMaxDeviceName) return fail(textError("stateDeviceNameInvalid"));
  base::Result<zibapi::DeviceKey> key = deps_.GenerateKey();
  if (!key) return fail(key.error());
  base::Result<std::string> fingerprint = zibapi::Fingerprint(*key);
  if (!fingerprint) return fail(fingerprint.error());
  base::Result<std::shared_ptr<zibcli::PairProcess>> process =
      deps_.RunPairCLI(pairCtx, *fingerprint);
  if (!process) return fail(process.error());

  base::Result<zibapi::Pairing> pairing =
      zibapi::ParsePairing((*process)->PairingString(), deps_.Clock->Now());
  base::Result<void> claimed =
      pairing ? claim(pairCtx, *pairing, std::string(deviceName), *key, *attempt)
              : base::Fail(pairing.error());
  if (!claimed) {
    // Cancelled before Wait, or the wait could last until the user answers a prompt for a claim
    // that has already failed. The claim's error is the one reported, so the process's own is
    // dropped.
    cancel();
    (void)(*process)->Wait();
    return fail(claimed.error());
  }
  // The lambda copies the shared pointers and the cancel function, since AutoPair's locals are
  // gone while the user is still deciding.
  spawn("pairing confirmation", [this, attempt, process = *process, cancel] {
    const base::Error confirmed = process->Wait();
    finishPairing(*attempt, confirmed);
    cancel();
    // Confirmed, the engine no longer answers "pending": no need to wait
    // out the loop's poll to hear it.
    if (!confirmed) CheckNow();
  });
  return base::Ok();
}

// Pairs through a client signed with the new key, saves the credentials, then puts a second client
// built from them in place. credentialsMu_ is taken before mu_, the order finishPairing and Unpair
// also follow; reversing it in one place could deadlock.
base::Result<void> State::claim(const base::Context& pairCtx, const zibapi::Pairing& pairing,
                                const std::string& deviceName, const zibapi::DeviceKey& key,
                                PairAttempt& attempt) {
  base::Result<std::shared_ptr<API>> client =
      deps_.NewClient(pairing.Origin, zibapi::NewSigner(key));
  if (!client) return base::Fail(failPairing(client.error()));
  base::Result<zibapi::PairResponse> paired = (*client)->Pair(pairCtx, pairing.Code, deviceName);
  if (!paired) return base::Fail(failPairing(paired.error()));
  base::Result<std::string> encoded = zibapi::MarshalPrivateKey(key);
  if (!encoded) return base::Fail(failPairing(encoded.error()));
  std::unique_lock store(credentialsMu_);
  // Unpair cancels under credentialsMu_, so checking while holding it keeps a claim that was
  // overtaken by Unpair from writing credentials back after they were deleted.
  if (pairCtx.Done()) {
    store.unlock();
    return base::Fail(failPairing(textError("stateConnectionCanceled")));
  }
  const zibapi::Credentials credentials{.URL = pairing.Origin,
                                        .DeviceID = paired->DeviceID,
                                        .PrivateKey = *encoded,
                                        .Access = pairing.Access,
                                        .Relay = pairing.Relay};
  if (base::Result<void> saved = deps_.Store->Save(credentials); !saved) {
    store.unlock();
    return base::Fail(failPairing(saved.error()));
  }
  // Set only once Save has succeeded. If clientFor then fails, the undoing is left to
  // finishPairing, which AutoPair reaches through fail.
  attempt.saved = true;
  base::Result<std::shared_ptr<API>> linked = clientFor(credentials);
  if (!linked) {
    store.unlock();
    return base::Fail(failPairing(linked.error()));
  }
  {
    std::unique_lock lock(mu_);
    // The caller's context may have ended during the save. The undo here clears saved, so the
    // later one from finishPairing does nothing.
    if (pairCtx.Done()) {
      lock.unlock();
      (void)undoSaved(attempt);
      return base::Fail(textError("stateConnectionCanceled"));
    }
    linkArea_.api = std::move(*linked);
    linkArea_.baseURL = pairing.Origin;
    resetReviewLocked();
    linkArea_.deviceName = deviceName;
    linkArea_.finger = paired->Fingerprint;
    linkArea_.connection = Connection::Waiting;
    linkArea_.note.clear();
    // Stays true during an automatic attempt, as the claim is done but the confirmation is still
    // to come.
    linkArea_.pairing = linkArea_.autoRunning;
    linkArea_.pairingError.clear();
    if (!linkArea_.hasBase) {
      linkArea_.base = pairCtx;
      linkArea_.hasBase = true;
    }
  }
  // Released before changed and connect, so neither runs with the credentials locked.
  store.unlock();
  changed();
  noteRoute(credentials);
  connect();
  return base::Ok();
}

// Hands the error back so that callers can record and return it in one expression. autoRunning is
// left for finishPairing to clear.
base::Error State::failPairing(base::Error err) {
  {
    std::lock_guard lock(mu_);
    linkArea_.pairing = false;
    linkArea_.pairingError = KeepError(kDescribePairing, err);
  }
  changed();
  return err;
}

// An empty result means the user confirmed. Otherwise the link is taken down and the store
// restored, unless the connection has already moved past the states listed below.
void State::finishPairing(PairAttempt& attempt, const base::Error& result) {
  bool rolledBack = false;
  std::unique_lock store(credentialsMu_);
  {
    std::lock_guard lock(mu_);
    if (attempt.id != linkArea_.autoID) {
      // Unpair leaves autoRunning set, so even a superseded attempt must clear it here before a
      // new one can start.
      linkArea_.autoRunning = false;
      return;
    }
    linkArea_.autoRunning = false;
    linkArea_.pairing = false;
    linkArea_.autoCancel = nullptr;
    if (result) {
      const std::string text = locales::ErrorText(result);
      linkArea_.pairingError = text.find(kPairingMarker) != std::string::npos
                                   ? locales::Message("stateMacUnconfirmed")
                                   : locales::Message("stateMacUnconfirmedDetail", text);
      // Unpaired counts as well, because an attempt that fails before claim installs its client is
      // still in that state. In a state not listed, the link and credentials stay and only the
      // error is set.
      const bool looping = linkArea_.connection == Connection::Unpaired ||
                           linkArea_.connection == Connection::Waiting ||
                           linkArea_.connection == Connection::Reconnecting;
      if (looping) {
        if (linkArea_.cancel) std::exchange(linkArea_.cancel, nullptr)();
        linkArea_.api = nullptr;
        linkArea_.connection = Connection::Unpaired;
        linkArea_.deviceName.clear();
        linkArea_.finger.clear();
        linkArea_.baseURL.clear();
        rolledBack = true;
      }
    }
  }
  if (rolledBack) {
    if (base::Result<void> undone = undoSaved(attempt); !undone) {
      std::lock_guard lock(mu_);
      // Checked again because mu_ was released and autoRunning is already false: a new AutoPair
      // may have started meanwhile, and its cleared error must not be overwritten.
      if (attempt.id == linkArea_.autoID)
        linkArea_.pairingError =
            locales::Message("stateCredentialsDeleteError", linkArea_.pairingError);
    }
  }
  store.unlock();
  changed();
}

// The attempt's own credentials go; the ones stored before it come back, so
// a failed re-pair leaves the device as it was.
base::Result<void> State::undoSaved(PairAttempt& attempt) {
  // The exchange lets only the first call touch the store. Both callers hold credentialsMu_.
  if (!attempt.saved.exchange(false)) return base::Ok();
  if (attempt.previous) return deps_.Store->Save(*attempt.previous);
  return deps_.Store->Delete();
}

base::Result<void> State::Unpair() {
  // Held until the delete is done, so a claim cannot save between the reset and the delete.
  std::unique_lock store(credentialsMu_);
  {
    std::lock_guard lock(mu_);
    if (linkArea_.cancel) std::exchange(linkArea_.cancel, nullptr)();
    if (linkArea_.autoCancel) std::exchange(linkArea_.autoCancel, nullptr)();
    ++linkArea_.autoID;
    linkArea_.pairing = false;
    linkArea_.pairingError.clear();
    linkArea_.api = nullptr;
    linkArea_.connection = Connection::Unpaired;
    linkArea_.note = locales::Message("stateUnpaired");
    linkArea_.deviceName.clear();
    linkArea_.finger.clear();
    linkArea_.baseURL.clear();

    taskArea_.pending.clear();
    taskArea_.pendingReady = false;
    taskArea_.frameCount = 0;
    // A new empty list replaces the old one instead of clearing it, so a snapshot already handed
    // out keeps its tasks. The revisions and the index below must be given this same list.
    taskArea_.tasks = std::make_shared<const std::vector<zibapi::Task>>();
    taskArea_.taskTitles = TitlesOf({}, nullptr);
    taskArea_.taskRevisions = RevisionsOf(taskArea_.tasks, nullptr);
    findArea_.index->SetTasks(taskArea_.tasks);
    taskArea_.tasksReady = false;
    taskArea_.taskNoticed.clear();
    taskArea_.taskUnread.clear();
    taskArea_.noticedSettled = false;
    chatArea_.chatReady = false;
    chatArea_.chatNotified.clear();
    storeOwnerSessionsLocked(std::make_shared<const std::vector<zibapi::OwnerSession>>());
    sessionsArea_.unreachable = std::make_shared<const std::vector<std::string>>();
    sessionsArea_.sessionsLoaded = false;
    sessionsArea_.sessionsErr.clear();
    seatArea_.queue = std::make_shared<const zibapi::Queue>();
    taskArea_.taskID = 0;
    taskArea_.task = nullptr;
    taskArea_.taskKept = nullptr;
    taskArea_.taskWas = nullptr;
    findArea_.index->SetTask(nullptr);
    taskArea_.taskError.clear();
    chatArea_.events.Replace(nullptr);
    findArea_.index->SetEvents(chatArea_.events.List());
    chatArea_.oldest = 0;
    chatArea_.hasOlder = false;
    chatArea_.historyLoaded = false;
    chatArea_.historyError.clear();
    chatArea_.progress = {};
    chatArea_.session = {};
    seatArea_.seats = std::make_shared<const std::vector<zibapi::Seat>>();
    seatArea_.mainSeat = nullptr;
    seatArea_.seatRoles = {};
    seatArea_.seatPlan = {};
    seatArea_.seatModels = {};
    seatArea_.teamSeatStatus.clear();
    seatArea_.teamSettingsRev = 0;
    taskArea_.taskDirs = std::make_shared<const std::vector<std::string>>();
    forgetLinkAreasLocked();
  }
  // The state in memory is already unpaired at this point, so a failed delete is reported to the
  // caller but does not bring the link back.
  base::Result<void> deleted = deps_.Store->Delete();
  store.unlock();
  changed();
  return deleted;
}

}  // namespace kuvo::appstate
