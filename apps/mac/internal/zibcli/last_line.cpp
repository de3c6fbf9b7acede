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
    // Looked for in the line as it is shown, without invalid UTF-8: dropping
    // a byte can join "zib\xffapp:" into a marker. It can only complete at a
    // ':' just added, and bytes before an ASCII byte are judged for good.
    if (!secret_ && c == kPairingMarker.back() &&
        base::ToValidUTF8(line_, "").ends_with(kPairingMarker)) {
      secret_ = true;
    }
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
