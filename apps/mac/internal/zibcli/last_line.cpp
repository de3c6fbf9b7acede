#include "apps/mac/internal/zibcli/last_line.h"

#include "base/utf8.h"

namespace kuvo::zibcli {
namespace {

constexpr std::string_view kPairingMarker = "zibapp:";
constexpr std::string_view kSpace = " \t\n\r\v\f";

}  // namespace

std::string CleanLine(std::string_view s) {
  const std::string valid = base::ToValidUTF8(s, "");
  const size_t first = valid.find_first_not_of(kSpace);
  if (first == std::string::npos) return "";
  const size_t last = valid.find_last_not_of(kSpace);
  return valid.substr(first, last - first + 1);
}

void LastLine::Write(std::string_view bytes) {
  std::lock_guard lock(mu_);
  for (char c : bytes) {
    if (c == '\n') {
      last_ = secret_ ? std::string() : CleanLine(line_);
      line_.clear();
      secret_ = false;
      continue;
    }
    line_ += c;
    // The marker can only complete at the byte just added.
    if (!secret_ && line_.ends_with(kPairingMarker)) secret_ = true;
    if (line_.size() > kMaxLine) line_.erase(0, line_.size() - kMaxLine);
  }
}

std::string LastLine::Summary() const {
  std::lock_guard lock(mu_);
  if (secret_) return "";
  std::string current = CleanLine(line_);
  return current.empty() ? last_ : current;
}

}  // namespace kuvo::zibcli
