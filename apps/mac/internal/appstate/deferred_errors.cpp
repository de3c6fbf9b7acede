/*
 * Reduces failures to tagged JSON strings that carry no catalog wording, and later turns those
 * strings into text in the language current at that moment. KeepError takes a live error apart
 * into kind, status, code and texts; Localized parses that record, has an error made from it again
 * and hands it to the describer its kind selects. Localized and ResolveErrors call each other,
 * which lets a catalog message carry stored errors as arguments. A describer can word only what
 * the record holds, so a new error field it tests has to be added to both KeepError and Localized.
 */
#include "apps/mac/internal/appstate/deferred_errors.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/context.h"

namespace kuvo::appstate {
namespace {

// The lengths are explicit because each tag begins with a zero byte: counted as a C string it
// would be empty, and every text would seem to start with it. Seven is the zero byte plus the six
// characters of "error:", and six is the zero byte plus the five of "kuvo:".
constexpr std::string_view kErrorTag{"\0error:", 7};
constexpr std::string_view kMessageTag{"\0kuvo:", 6};

using OrderedJSON = nlohmann::ordered_json;

template <class... Args>
std::string say(std::string_view key, const Args&... args) {
  // The message is worded at once, so the result is final text that no longer follows a language
  // switch.
  return locales::Text(locales::Message(key, args...));
}

bool isTransport(const base::Error& err) {
  // Cancellation and a passed deadline count as transport failures too, so all three share the
  // stored code "transport" and one generic wording.
  return base::As<zibapi::TransportError>(err) != nullptr || base::Is(err, base::ErrCanceled()) ||
         base::Is(err, base::ErrDeadlineExceeded());
}

// The pairing-string failures and the code each is stored under, in the order
// they are tried.
const std::array<std::pair<std::string_view, const base::Error& (*)()>, 4>& pairingCodes() {
  // The table holds functions rather than errors, so each target is fetched when it is compared or
  // rebuilt. className reads it from error to code and rebuild from code to error; a code renamed
  // here no longer matches records stored under the old one.
  static const std::array<std::pair<std::string_view, const base::Error& (*)()>, 4> codes{{
      {"pairing-expired", &zibapi::ErrPairingExpired},
      {"pairing-malformed", &zibapi::ErrMalformedPairing},
      {"pairing-version", &zibapi::ErrPairingVersion},
      {"pairing-address", &zibapi::ErrPairingAddress},
  }};
  return codes;
}

std::string className(const base::Error& err) {
  for (const auto& [code, target] : pairingCodes()) {
    // base::Is also finds a target inside a wrapped error, so added context does not change the
    // code.
    if (base::Is(err, target())) return std::string(code);
  }
  return isTransport(err) ? "transport" : "unknown";
}

std::string describeGeneric(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  // Without an engine error there is no status to go by, and only the transport test tells the two
  // wordings apart.
  if (engine == nullptr) {
    return isTransport(err) ? say("actionUnreachable") : say("actionUnexpected");
  }
  const int status = engine->Status;
  const std::string& code = engine->Code;
  // The first match wins, so a status paired with a code has to stand before the same status
  // alone: 409 with "reply" gives actionReplyGone, while 409 with "other" runs on to
  // actionHandledElsewhere.
  if (status == 401) return say("actionSignatureRefused");
  if (status == 403 && code == "revoked") return say("actionDeviceRevoked");
  if (status == 403 && code == "pending") return say("actionAwaitingTerminal");
  if (status == 404) return say("actionGone");
  if (status == 400 && code == "prompt-secret") {
    return engine->Found.empty() ? say("actionSecretRefused")
                                 : say("actionSecretFound", engine->Found);
  }
  if (status == 409 && code == "reply") return say("actionReplyGone");
  if (status == 409 && code == "attachment") return say("actionImageExpired");
  if (status == 413) return say("actionImageTooLarge");
  if (status == 415) return say("actionImageUnsupported");
  if (status == 429 && code == "attachment-limit") return say("actionImageLimit");
  if (status == 409) return say("actionHandledElsewhere");
  if (status == 410) return say("actionPairingUsed");
  if (status == 429) return say("actionRateLimited");
  if (status == 503) return code == "starting" ? say("actionStarting") : say("actionBusy");
  // Reached by statuses without a line above and by known ones with an unlisted code: 403 with
  // "other" ends here and shows 403 in the text.
  return say("actionRequestFailed", status);
}

std::string describePairing(const base::Error& err) {
  if (base::Is(err, zibapi::ErrPairingExpired())) return say("actionPairingExpired");
  if (base::Is(err, zibapi::ErrMalformedPairing())) return say("actionPairingInvalid");
  if (base::Is(err, zibapi::ErrPairingVersion())) return say("actionPairingVersion");
  if (base::Is(err, zibapi::ErrPairingAddress())) return say("actionPairingAddress");
  // Here 410 and 429 get pairing wordings that differ from the generic describer's, and other
  // statuses fall through to actionPairingFailed.
  if (const zibapi::Error* engine = base::As<zibapi::Error>(err)) {
    if (engine->Status == 410) return say("actionConnectionExpired");
    if (engine->Status == 429) return say("actionPairingRateLimited");
  }
  if (base::As<zibapi::TransportError>(err) != nullptr) return say("actionConnectLater");
  return say("actionPairingFailed");
}

std::string describeAccount(const base::Error& err) {
  if (const zibapi::AccountError* account = base::As<zibapi::AccountError>(err)) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> known{{
        {"busy", "accountsLoginBusy"},
        {"claude-taken", "accountsClaudeTaken"},
        {"in-use", "accountsSourceInUse"},
        {"not-found", "accountsSourceGone"},
        {"exists", "accountsSourceExists"},
    }};
    for (const auto& [code, key] : known) {
      if (account->Code == code) return say(key);
    }
    // For an unlisted code the error's own message is shown as it is, untranslated; if that is
    // empty too, the general failure below is used.
    if (!account->Message.empty()) return account->Message;
  }
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine != nullptr && engine->Code == "local-only") return say("accountsHostOnly");
  return say("accountsChangeFailed");
}

// The key that `code` selects in `table`, or nothing.
template <size_t N>
std::optional<std::string_view> byCode(
    const base::Error& err,
    const std::array<std::pair<std::string_view, std::string_view>, N>& table) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine == nullptr) return std::nullopt;
  // Only the code is compared, not the status. The returned view points at a string literal in the
  // caller's table, so it outlives this call.
  for (const auto& [code, key] : table) {
    if (engine->Code == code) return key;
  }
  return std::nullopt;
}

std::string describeSwitch(const base::Error& err) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> table{{
      {"model", "seatsModelUnknown"},
      {"effort", "seatsModelUnknown"},
      {"zoz-state", "seatsStateFailed"},
      {"seat-busy", "seatsModelSaving"},
      {"zoz-config", "seatsConfigFailed"},
      {"model-sync", "seatsModelUnconfirmed"},
      {"seat-model", "seatsNoModels"},
      {"seat-switch", "seatsUnmanaged"},
  }};
  // The table goes first because the generic describer knows some of these statuses: 409 with
  // "seat-busy" would otherwise read as actionHandledElsewhere.
  if (auto key = byCode(err, table)) return say(*key);
  return describeGeneric(err);
}

std::string describeReview(const base::Error& err) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> table{{
      {"invalid", "reviewContentInvalid"},
      {"no-records", "reviewNoRecords"},
  }};
  if (auto key = byCode(err, table)) return say(*key);
  return describeGeneric(err);
}

std::string describeResearch(const base::Error& err) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> table{{
      {"busy", "researchNotReady"},
      {"not-found", "researchGone"},
      {"no-research", "researchHomeMissing"},
      {"deploy-failed", "researchDeployFailed"},
      {"state-changed", "researchStateChanged"},
      {"research-failed", "researchCommandFailed"},
      {"research-timeout", "researchTimeout"},
  }};
  if (auto key = byCode(err, table)) return say(*key);
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  // Must precede the fallback, where 413 would end as actionImageTooLarge. Other errors go on to
  // the review table and then to the generic describer, so 400 with "invalid" still gives
  // reviewContentInvalid.
  if (engine != nullptr && engine->Status == 413) return say("researchBodyTooLong");
  return describeReview(err);
}

std::string describePage(const base::Error& err, std::string_view failedKey) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine != nullptr && engine->Code == "not-found") return say("githubUpdateRequired");
  // The generic wording becomes an argument of the page's own sentence: a 503 with "busy" puts the
  // actionBusy text inside it.
  return say(failedKey, describeGeneric(err));
}

std::string describeTeam(const base::Error& err) {
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  if (engine != nullptr && engine->Status == 409) {
    // Any 409 other than "source-paused" is taken as a changed revision, whatever its code.
    return engine->Code == "source-paused" ? say("teamSourcePaused") : say("teamRevisionChanged");
  }
  if (engine != nullptr && engine->Status == 400 && engine->Code == "seats")
    return say("teamIncapableAI");
  return say("teamSaveFailed");
}

// The error a stored record stands for: only what was stored survives.
base::Error rebuild(int status, const std::string& code, const std::string& found) {
  // A nonzero status marks the record as an engine error, and its code is then not looked up among
  // the pairing names.
  if (status != 0)
    return zibapi::NewEngineError(zibapi::Error{.Status = status, .Code = code, .Found = found});
  if (code == "transport") return zibapi::NewTransportError(base::ErrCanceled());
  for (const auto& [name, target] : pairingCodes()) {
    if (code == name) return target();
  }
  return base::Error::New("unknown");
}

}  // namespace

std::string Describe(std::string_view kind, const base::Error& err) {
  if (kind == kDescribePairing) return describePairing(err);
  if (kind == kDescribeAccount) return describeAccount(err);
  if (kind == kDescribeSwitch) return describeSwitch(err);
  if (kind == kDescribeReview) return describeReview(err);
  if (kind == kDescribeResearch) return describeResearch(err);
  if (kind == kDescribeGitHub) return describePage(err, "githubReadFailed");
  if (kind == kDescribeToolkit) return describePage(err, "toolkitReadFailed");
  if (kind == kDescribeTeam) return describeTeam(err);
  // kDescribe has no line of its own: it ends here together with unknown kinds.
  return describeGeneric(err);
}

std::string KeepError(std::string_view kind, const base::Error& err) {
  int status = 0;
  std::string code;
  std::string found;
  std::string content;
  const zibapi::Error* engine = base::As<zibapi::Error>(err);
  const zibapi::AccountError* account = base::As<zibapi::AccountError>(err);
  if (engine != nullptr) {
    status = engine->Status;
    code = engine->Code;
    found = engine->Found;
  }
  // Runs after the engine block so that an account code wins when both are found; the engine's
  // status and found text stay.
  if (account != nullptr) {
    code = account->Code;
    content = account->Message;
  }
  // Errors of neither type have no code of their own and are stored under their class, with status
  // 0.
  if (engine == nullptr && account == nullptr) code = className(err);
  // The ordered type writes the keys in the order they are set, which keeps the stored text the
  // same for the same error.
  OrderedJSON record;
  record["Kind"] = kind;
  record["Status"] = status;
  record["Code"] = code;
  record["Found"] = found;
  record["Content"] = content;
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw from dump.
  return std::string(kErrorTag) +
         record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Localized(std::string_view stored) {
  if (!stored.starts_with(kErrorTag)) return locales::Text(ResolveErrors(stored));
  // With exceptions off, bad JSON gives a discarded value, which is not an object, so the text
  // comes back unchanged.
  const auto record = nlohmann::json::parse(stored.substr(kErrorTag.size()), nullptr, false);
  if (!record.is_object()) return std::string(stored);
  std::string kind;
  int status = 0;
  std::string code;
  std::string found;
  std::string content;
  // value() fills in a missing key but throws when a key holds another type, such as a text under
  // "Status".
  try {
    kind = record.value("Kind", "");
    status = record.value("Status", 0);
    code = record.value("Code", "");
    found = record.value("Found", "");
    content = record.value("Content", "");
  } catch (const nlohmann::json::exception&) {
    return std::string(stored);
  }
  // rebuild makes no account errors, so this case is handled here, while the stored message is
  // still at hand. A transport failure stored under this kind also comes this way: its code is
  // unlisted and its message empty, so it reads accountsChangeFailed, as it would live.
  if (kind == kDescribeAccount && status == 0) {
    return describeAccount(
        zibapi::NewAccountError(zibapi::AccountError{.Code = code, .Message = content}));
  }
  return Describe(kind, rebuild(status, code, found));
}

std::string ResolveErrors(std::string_view stored) {
  if (!stored.starts_with(kMessageTag)) return std::string(stored);
  auto message = OrderedJSON::parse(stored.substr(kMessageTag.size()), nullptr, false);
  if (!message.is_object()) return std::string(stored);
  auto args = message.find("Args");
  if (args != message.end() && args->is_array()) {
    for (auto& arg : *args) {
      // Numbers and other non-text arguments keep their type. Localized returns a new string
      // before the assignment replaces the one it read, and it may come back here for a message
      // nested in the argument.
      if (arg.is_string()) arg = Localized(arg.get_ref<const std::string&>());
    }
  }
  return std::string(kMessageTag) +
         message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TaskStatusMessage(std::string_view status) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> table{{
      {"running", "actionStatusRunning"},
      {"idle", "actionStatusIdle"},
      {"closing", "actionStatusClosing"},
      {"stopping", "actionStatusStopping"},
      {"closed", "actionStatusClosed"},
      {"stopped", "actionStatusStopped"},
  }};
  for (const auto& [name, key] : table) {
    // The result is still a deferred message, so a caller has to pass it through Localized to show
    // it.
    if (status == name) return locales::Message(key);
  }
  return locales::Message("actionStatusUnknown");
}

}  // namespace kuvo::appstate
