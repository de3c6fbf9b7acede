#include "base/versioned_text.h"

#include <atomic>
#include <utility>

namespace base {
namespace {

// Versions count up from 1 across the process, so no two changes of any two
// texts share one.
uint64_t nextVersion() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

VersionedText::VersionedText(std::string text) {
  if (text.empty()) return;
  text_ = std::make_shared<const std::string>(std::move(text));
  version_ = nextVersion();
}

VersionedText::VersionedText(VersionedText&& other) noexcept
    : text_(std::move(other.text_)), version_(std::exchange(other.version_, 0)) {}

VersionedText& VersionedText::operator=(VersionedText&& other) noexcept {
  text_ = std::move(other.text_);
  version_ = std::exchange(other.version_, 0);
  return *this;
}

const std::string& VersionedText::noText() {
  static const std::string kEmpty;
  return kEmpty;
}

}  // namespace base
