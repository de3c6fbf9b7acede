// The engine's JSON records, the pairing string and the credentials file.

#include <chrono>

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_review.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "tools/fuzz/harness.h"
#include "tools/fuzz/readers/records_support.h"

namespace kuvo::fuzz::detail {

namespace {

using RecordCheck = std::string (*)(std::string_view, std::string_view);

template <class T>
constexpr std::pair<std::string_view, RecordCheck> record(std::string_view name) {
  return {name, &recordRoundTrip<T>};
}

constexpr std::array kRecords = {
    record<zibapi::TaskList>("TaskList"),
    record<zibapi::TaskStep>("TaskStep"),
    record<zibapi::Event>("Event"),
    record<zibapi::HistoryPage>("HistoryPage"),
    record<zibapi::SendResponse>("SendResponse"),
    record<zibapi::PendingList>("PendingList"),
    record<zibapi::TodoList>("TodoList"),
    record<zibapi::Queue>("Queue"),
    record<zibapi::AlertsFrame>("AlertsFrame"),
    record<zibapi::SeatsResponse>("SeatsResponse"),
    record<zibapi::SeatModelResponse>("SeatModelResponse"),
    record<zibapi::SeatStatusResponse>("SeatStatusResponse"),
    record<zibapi::SessionsResponse>("SessionsResponse"),
    record<zibapi::SkillsResponse>("SkillsResponse"),
    record<zibapi::CreateTaskResponse>("CreateTaskResponse"),
    record<zibapi::TaskDirsResponse>("TaskDirsResponse"),
    record<zibapi::AccountsResponse>("AccountsResponse"),
    record<zibapi::FeedbackFrame>("FeedbackFrame"),
};

}  // namespace

// The first byte chooses the record; the rest is its JSON text.
std::string engineRecords(std::string_view input) {
  if (input.empty()) return "";
  const auto& [name, check] = kRecords[static_cast<unsigned char>(input[0]) % kRecords.size()];
  return check(input.substr(1), name);
}

std::string pairingString(std::string_view input) {
  // A fixed now: the result must not depend on when the run happens.
  const base::TimePoint now{std::chrono::seconds(1'800'000'000)};
  base::Result<zibapi::Pairing> pairing = zibapi::ParsePairing(input, now);
  if (!pairing) {
    if (pairing.error().Message().empty()) return "a refusal without a message";
    return "";
  }
  if (pairing->Origin.empty() || pairing->Code.empty()) return "accepted without origin or code";
  if (pairing->Expiry <= now) return "accepted an expired code";
  return "";
}

std::string credentialsFile(std::string_view input) {
  base::Result<zibapi::Credentials> read = zibapi::DecodeCredentials(input);
  if (!read) return "";
  (void)read->Key();
  (void)read->String();
  base::Result<std::string> written = zibapi::EncodeCredentials(*read);
  if (!written) return "read credentials do not write: " + written.error().Message();
  base::Result<zibapi::Credentials> back = zibapi::DecodeCredentials(*written);
  if (!back) return "written credentials do not read back: " + back.error().Message();
  base::Result<std::string> again = zibapi::EncodeCredentials(*back);
  if (!again || *again != *written) return "writing the credentials again gives other text";
  return "";
}

}  // namespace kuvo::fuzz::detail
