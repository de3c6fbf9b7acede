// The privacy folder and its records.

#include "apps/mac/internal/appstate/privacy.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "base/filepath.h"
#include "base/files.h"
#include "base/user_dirs.h"

namespace kuvo::appstate {
namespace {

// A record is a few permissions; anything far larger is not one.
constexpr int64_t kPrivacyFileLimit = 1 << 20;

// Parsing without exceptions turns malformed text into a discarded value, which is not an object,
// so the first test rejects it just as it rejects an array.
std::optional<Privacy> decodePrivacy(std::string_view bytes) {
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  Privacy record;
  auto responsible = doc.find("responsible");
  if (responsible == doc.end() || !responsible->is_string()) return std::nullopt;
  record.Responsible = responsible->get<std::string>();
  if (record.Responsible.empty()) return std::nullopt;
  auto checked = doc.find("checkedAt");
  // An absent or null time leaves CheckedAt at 0, while a value of another type, such as 1.5 or
  // "12", drops the whole record.
  if (checked != doc.end() && !checked->is_null()) {
    if (!checked->is_number_integer()) return std::nullopt;
    record.CheckedAt = checked->get<int64_t>();
  }
  auto permissions = doc.find("permissions");
  if (permissions == doc.end() || !permissions->is_object()) return std::nullopt;
  for (const auto& [name, state] : permissions->items()) {
    // A state the engine words otherwise is kept as unreadable rather than
    // dropping the permission from the page.
    record.Permissions[name] = state.is_string() ? state.get<std::string>() : std::string();
  }
  return record;
}

}  // namespace

std::string privacyDir(std::string_view override) {
  if (!override.empty()) return std::string(override);
  const char* home = std::getenv("ZIB_HOME");
  if (home != nullptr && *home != '\0') return base::filepath::Join({home, "privacy"});
  base::Result<std::string> user = base::UserHomeDir();
  // readPrivacy takes this empty path as "no records", so an unknown home folder never becomes a
  // path relative to the working directory.
  if (!user) return "";
  return base::filepath::Join({*user, ".zib", "privacy"});
}

std::vector<Privacy> readPrivacy(std::string_view folder) {
  std::vector<Privacy> records;
  if (folder.empty()) return records;
  std::error_code failed;
  std::filesystem::directory_iterator it(std::filesystem::path(folder), failed);
  if (failed) return records;
  // Errors while stepping go into the code rather than being thrown; they end the loop and keep
  // the records read so far.
  for (; !failed && it != std::filesystem::directory_iterator(); it.increment(failed)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    // The leading-dot test also rejects a file named just ".json". The suffix is compared by case,
    // so "a.JSON" is skipped.
    if (name.size() < 5 || name.starts_with('.') || !name.ends_with(".json")) continue;
    base::Result<std::string> bytes =
        base::ReadFileCapped(entry.path().string(), kPrivacyFileLimit);
    if (!bytes) continue;
    std::optional<Privacy> record = decodePrivacy(*bytes);
    if (record) records.push_back(std::move(*record));
  }
  // Directory order is unspecified, so sorting keeps the result steady between reads; records with
  // equal Responsible may still come in either order.
  std::ranges::sort(records, {}, &Privacy::Responsible);
  return records;
}

}  // namespace kuvo::appstate
