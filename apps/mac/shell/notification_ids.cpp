// What a clicked notification's identifier names, and the clearing of the
// application's notifications.

#include <charconv>

#include "apps/mac/shell/hooks.h"
#include "orvo/system/notification.h"

namespace kuvo::mac {

// Reads back the identifiers that App::notifyTask and App::notifyDone put on their notifications.
// Each reader matches its own prefix and returns nullopt for another kind or a malformed rest.
std::optional<int64_t> notifiedTask(std::string_view id) {
  constexpr std::string_view kPrefix = "zib-task:";
  if (!id.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = id.substr(kPrefix.size());
  std::string_view number = rest.substr(0, rest.find(':'));
  int64_t task = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), task);
  // from_chars stops at the first non-digit without an error, so "12x" is refused by the end
  // check; a number too large for int64_t is refused through ec.
  if (ec != std::errc() || end != number.data() + number.size() || task <= 0) return std::nullopt;
  return task;
}

std::optional<std::string> notifiedSession(std::string_view id) {
  constexpr std::string_view kPrefix = "zib-session:";
  if (!id.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = id.substr(kPrefix.size());
  // A session ID may hold colons, so the last one splits: "a:b:1700" gives "a:b".
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  return std::string(rest.substr(0, colon));
}

void clearNotifications() { orvo::ClearNotifications(); }

}  // namespace kuvo::mac
