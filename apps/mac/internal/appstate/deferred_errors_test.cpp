/*
 * Checks that failures survive storage and are worded as expected, mostly by sending table rows
 * through KeepError and then Localized. The describer tests cover the status and code branches,
 * and the later ones pin the exact stored text, the language switch, unreadable input, nested
 * arguments and task statuses. Expected texts are either literal English or looked up from the
 * catalog, so the language has to be set before the rows are built.
 */
#include "apps/mac/internal/appstate/deferred_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/context.h"

namespace kuvo::appstate {
namespace {

base::Error engineError(int status, std::string code, std::string found = "") {
  // An omitted found text stays empty, which is what separates actionSecretRefused from
  // actionSecretFound in the rows below.
  return zibapi::NewEngineError(
      zibapi::Error{.Status = status, .Code = std::move(code), .Found = std::move(found)});
}

// Looks the wording up by key, so a row using it checks which key was chosen and does not break
// when the catalog text is edited. The lookup happens at the call, in the language set at that
// moment.
std::string text(std::string_view key) { return locales::Text(locales::Message(key)); }

// One case: the describer kind, the live error given to KeepError, and the text expected back from
// Localized.
struct Row {
  std::string kind;
  base::Error err;
  std::string want;  // English text
};

// Every row goes through storage, so the rebuilt error is what gets worded.
void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // The kind and message are printed on failure because all rows share this one assertion, and
    // its line alone would not tell which row failed.
    EXPECT_EQ(Localized(KeepError(row.kind, row.err)), row.want)
        << row.kind << " " << row.err.Message();
  }
}

TEST(DeferredErrors, GenericDescriber) {
  // Has to come before the rows, since text() words their expected values while the vector is
  // being built.
  testing::Language en("en");
  // Rows that share a status are there to hold the order of the checks: 409 appears with "reply",
  // "attachment" and "other", and 429 with "attachment-limit" and "slow-down", so a general line
  // moved above a specific one fails here. The 400 and 403 rows with "other" show that an unlisted
  // code reaches the numbered fallback. Cancellation and a passed deadline expect the same words
  // as a transport error, and an unknown kind expects the generic ones.
  expectRows({
      {"describe", engineError(401, "anything"), "Signature rejected. Pair again."},
      {"describe", engineError(403, "revoked"), "This device has been removed."},
      {"describe", engineError(403, "pending"), "Waiting for confirmation in Terminal."},
      {"describe", engineError(404, ""), "It’s no longer available."},
      {"describe", engineError(400, "prompt-secret", "sk-1"),
       locales::Text(locales::Message("actionSecretFound", "sk-1"))},
      {"describe", engineError(400, "prompt-secret"), text("actionSecretRefused")},
      {"describe", engineError(409, "reply"), text("actionReplyGone")},
      {"describe", engineError(409, "attachment"), text("actionImageExpired")},
      {"describe", engineError(413, ""), text("actionImageTooLarge")},
      {"describe", engineError(415, ""), text("actionImageUnsupported")},
      {"describe", engineError(429, "attachment-limit"), text("actionImageLimit")},
      {"describe", engineError(409, "other"), text("actionHandledElsewhere")},
      {"describe", engineError(410, ""), text("actionPairingUsed")},
      {"describe", engineError(429, "slow-down"), text("actionRateLimited")},
      {"describe", engineError(503, "starting"), "Kuvo just started. Reconnect shortly."},
      {"describe", engineError(503, "busy"), "Kuvo is busy. Try again shortly."},
      {"describe", engineError(400, "other"), "Kuvo couldn’t handle the request (400)."},
      {"describe", engineError(403, "other"), "Kuvo couldn’t handle the request (403)."},
      {"describe", engineError(500, ""), "Kuvo couldn’t handle the request (500)."},
      {"describe", zibapi::NewTransportError(base::Error::New("refused")), "Can’t connect."},
      {"describe", base::ErrCanceled(), "Can’t connect."},
      {"describe", base::ErrDeadlineExceeded(), "Can’t connect."},
      {"describe", base::Error::New("boom"), "Something went wrong. Try again."},
      {"no-such-kind", engineError(503, "starting"), "Kuvo just started. Reconnect shortly."},
      // The generic describer does not know account codes.
      {"describe", zibapi::NewAccountError({.Code = "busy", .Message = "m"}),
       "Something went wrong. Try again."},
  });
}

// Besides each table's codes, the rows follow the fallbacks between describers: "describeSwitch"
// with 503 "starting" and "describeReview" with a bare 404 must reach the generic wording, and
// "research" with 400 "invalid" the review table. The wrapped pairing error shows that added
// context does not hide its code. For accounts, "odd" is tried with and without a message, because
// the message is shown only when it is there. The page kinds expect the generic text nested inside
// their own sentence.
TEST(DeferredErrors, OtherDescribers) {
  testing::Language en("en");
  expectRows({
      {"describePairing", zibapi::ErrPairingExpired(),
       "Connection details have expired. Try again."},
      {"describePairing", base::Wrap(zibapi::ErrMalformedPairing(), "pair"),
       text("actionPairingInvalid")},
      {"describePairing", zibapi::ErrPairingVersion(), text("actionPairingVersion")},
      {"describePairing", zibapi::ErrPairingAddress(), text("actionPairingAddress")},
      {"describePairing", engineError(410, ""), text("actionConnectionExpired")},
      {"describePairing", engineError(429, ""), text("actionPairingRateLimited")},
      {"describePairing", zibapi::NewTransportError(base::Error::New("x")),
       text("actionConnectLater")},
      {"describePairing", engineError(500, ""), text("actionPairingFailed")},
      {"describeAccount", zibapi::NewAccountError({.Code = "busy"}), text("accountsLoginBusy")},
      {"describeAccount", zibapi::NewAccountError({.Code = "claude-taken"}),
       text("accountsClaudeTaken")},
      {"describeAccount", zibapi::NewAccountError({.Code = "in-use"}), text("accountsSourceInUse")},
      {"describeAccount", zibapi::NewAccountError({.Code = "not-found"}),
       text("accountsSourceGone")},
      {"describeAccount", zibapi::NewAccountError({.Code = "exists"}),
       text("accountsSourceExists")},
      {"describeAccount", zibapi::NewAccountError({.Code = "odd", .Message = "Own words"}),
       "Own words"},
      {"describeAccount", zibapi::NewAccountError({.Code = "odd"}), text("accountsChangeFailed")},
      {"describeAccount", engineError(403, "local-only"),
       "Sources can only be changed on the host."},
      {"describeAccount", engineError(503, "busy"),
       "Couldn’t make the change. Connect and try again."},
      {"describeSwitch", engineError(400, "model"), text("seatsModelUnknown")},
      {"describeSwitch", engineError(400, "effort"), text("seatsModelUnknown")},
      {"describeSwitch", engineError(500, "zoz-state"), text("seatsStateFailed")},
      {"describeSwitch", engineError(409, "seat-busy"), text("seatsModelSaving")},
      {"describeSwitch", engineError(500, "zoz-config"), text("seatsConfigFailed")},
      {"describeSwitch", engineError(500, "model-sync"), text("seatsModelUnconfirmed")},
      {"describeSwitch", engineError(400, "seat-model"), text("seatsNoModels")},
      {"describeSwitch", engineError(400, "seat-switch"), text("seatsUnmanaged")},
      {"describeSwitch", engineError(503, "starting"), text("actionStarting")},
      {"describeReview", engineError(400, "invalid"), text("reviewContentInvalid")},
      {"describeReview", engineError(404, "no-records"), text("reviewNoRecords")},
      {"describeReview", engineError(404, ""), text("actionGone")},
      {"research", engineError(409, "busy"), text("researchNotReady")},
      {"research", engineError(404, "not-found"), text("researchGone")},
      {"research", engineError(500, "no-research"), text("researchHomeMissing")},
      {"research", engineError(500, "deploy-failed"), text("researchDeployFailed")},
      {"research", engineError(409, "state-changed"), text("researchStateChanged")},
      {"research", engineError(500, "research-failed"), text("researchCommandFailed")},
      {"research", engineError(504, "research-timeout"), text("researchTimeout")},
      {"research", engineError(413, ""), text("researchBodyTooLong")},
      {"research", engineError(400, "invalid"), text("reviewContentInvalid")},
      {"github", engineError(404, "not-found"), text("githubUpdateRequired")},
      {"github", engineError(503, "busy"),
       locales::Text(locales::Message("githubReadFailed", text("actionBusy")))},
      {"toolkit", engineError(404, "not-found"), text("githubUpdateRequired")},
      {"toolkit", base::Error::New("x"),
       locales::Text(locales::Message("toolkitReadFailed", text("actionUnexpected")))},
      {"team", engineError(409, "source-paused"), text("teamSourcePaused")},
      {"team", engineError(409, "rev"), text("teamRevisionChanged")},
      {"team", engineError(400, "seats"), text("teamIncapableAI")},
      {"team", engineError(400, "other"), text("teamSaveFailed")},
  });
}

TEST(DeferredErrors, StoredFormAndLanguageSwitch) {
  testing::Language language("en");
  // The error is wrapped to show that the status and code are found through the context, and that
  // the word "tasks" does not enter the record.
  const std::string stored =
      KeepError("describe", base::Wrap(engineError(503, "starting"), "tasks"));
  // Compares the whole string, so the tag, the order of the keys, the compact form and the
  // presence of empty fields are all fixed. Adding or moving a field in KeepError means changing
  // this text as well.
  EXPECT_EQ(stored,
            std::string("\0error:", 7) +
                R"({"Kind":"describe","Status":503,"Code":"starting","Found":"","Content":""})");
  EXPECT_EQ(Localized(stored), "Kuvo just started. Reconnect shortly.");
  // The same stored string is worded again without a new KeepError call, which shows that the
  // language is chosen on reading and not on storing.
  language.Set("zh-Hans");
  EXPECT_EQ(Localized(stored), "Kuvo 刚刚启动。请稍后重新连接。");
  language.Set("en");
  // An account error replaces the engine code and carries its message.
  EXPECT_EQ(KeepError("describeAccount", zibapi::NewAccountError({.Code = "busy", .Message = "m"})),
            std::string("\0error:", 7) +
                R"({"Kind":"describeAccount","Status":0,"Code":"busy","Found":"","Content":"m"})");
  // The pairing code is stored whatever the kind, even though the "describe" describer has no
  // wording for it. The error has neither status nor code of its own, so this one comes from its
  // class.
  EXPECT_EQ(
      KeepError("describe", zibapi::ErrPairingExpired()).find(R"("Code":"pairing-expired")") !=
          std::string::npos,
      true);
  // An error of no known class must still get a code, and its message "x" is not kept.
  EXPECT_NE(KeepError("describe", base::Error::New("x")).find(R"("Code":"unknown")"),
            std::string::npos);
}

// Text that cannot be read as a record or message must come back byte for byte, tag included,
// rather than throw or turn into an error wording.
TEST(DeferredErrors, ReadersLeaveOtherTextsAlone) {
  testing::Language en("en");
  EXPECT_EQ(Localized("plain words"), "plain words");
  EXPECT_EQ(Localized(""), "");
  // The tag is right but the JSON is not, so this stops at the check for an object.
  const std::string broken = std::string("\0error:", 7) + "{not json";
  EXPECT_EQ(Localized(broken), broken);
  // This one parses as an object and gets past that check; the number under "Kind" then makes
  // value() throw, which covers the catch branch.
  const std::string wrongType = std::string("\0error:", 7) + R"({"Kind":1,"Status":"x"})";
  EXPECT_EQ(Localized(wrongType), wrongType);
  EXPECT_EQ(ResolveErrors("plain"), "plain");
  // An unfinished array after the message tag takes the matching early return in ResolveErrors.
  const std::string badMessage = std::string("\0kuvo:", 6) + "[";
  EXPECT_EQ(ResolveErrors(badMessage), badMessage);
}

TEST(DeferredErrors, NestedDeferredArgumentsAreWorded) {
  testing::Language en("en");
  // The inner error is stored first and then given as a plain string argument, so the outer
  // message holds a tagged text inside its own JSON.
  const std::string inner = KeepError("describe", engineError(503, "starting"));
  // Localized sees the message tag, ResolveErrors words the argument through Localized, and only
  // then is the outer sentence made. Without that step the stored record itself would stand in the
  // sentence.
  EXPECT_EQ(Localized(locales::Message("stateCredentialsDeleteError", inner)),
            "Kuvo just started. Reconnect shortly.; couldn’t delete local credentials");
  // A deferred message as the argument takes the other branch of Localized, the one for texts
  // without the error tag.
  const std::string innerMessage = locales::Message("actionUnreachable");
  EXPECT_EQ(Localized(locales::Message("stateCredentialsDeleteError", innerMessage)),
            "Can’t connect.; couldn’t delete local credentials");
}

TEST(DeferredErrors, TaskStatusMessages) {
  testing::Language en("en");
  // The last two rows, an unlisted status and an empty one, must both give the unknown wording
  // instead of an empty text.
  const std::vector<std::pair<std::string, std::string>> rows{
      {"running", "Working"},      {"idle", "Standing by"}, {"closing", "Closing"},
      {"stopping", "Stopping"},    {"closed", "Closed"},    {"stopped", "Stopped"},
      {"other", "Unknown status"}, {"", "Unknown status"},
  };
  // TaskStatusMessage returns a deferred message, so it is worded through Localized before the
  // comparison.
  for (const auto& [status, want] : rows)
    EXPECT_EQ(Localized(TaskStatusMessage(status)), want) << status;
}

}  // namespace
}  // namespace kuvo::appstate
