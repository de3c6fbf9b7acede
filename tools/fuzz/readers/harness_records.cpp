// The engine's JSON records, the pairing string and the credentials file.

#include <chrono>
#include <optional>
#include <string>

#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "apps/mac/internal/zibapi/record_codec.h"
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

// A list the engine resends whole, taken apart from where it stood in the
// text before: the first byte chooses the list ("tasks" or "timeline"), the
// rest is the text before and the text now, split at the first 0x1e byte.
// Found after the text before, the list is the one found in the text alone.
std::string resentLists(std::string_view input) {
  if (input.empty()) return "";
  const std::string_view name =
      static_cast<unsigned char>(input[0]) % 2 == 0 ? "tasks" : "timeline";
  input.remove_prefix(1);
  const size_t split = input.find('\x1e');
  if (split == std::string_view::npos) return "";
  const std::string last(input.substr(0, split));
  const std::string text(input.substr(split + 1));
  const std::optional<zibapi::ListMember> before = zibapi::ObjectListMember(last, name);
  if (!before) return "";
  const std::optional<zibapi::ListMember> alone = zibapi::ObjectListMember(text, name);
  const std::optional<zibapi::ListMember> after =
      zibapi::ObjectListMemberAfter(text, name, last, zibapi::PlacesOf(*before, last));
  if (after.has_value() != alone.has_value()) {
    return alone ? "the list is not found after the text before" : "a list is found only after";
  }
  if (!alone) return "";
  if (zibapi::PlacesOf(*after, text) != zibapi::PlacesOf(*alone, text)) {
    return "the list found after the text before stands elsewhere";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail
