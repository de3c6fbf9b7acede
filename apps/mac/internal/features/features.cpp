#include "apps/mac/internal/features/features.h"

#include "apps/mac/internal/zibapi/errors.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::features {

namespace {

// Kept once, so that the classification compares against this very value
// through the wrap chain rather than against its text.
const base::Error& malformedAnswer() {
  static const base::Error* err = new base::Error(zibapi::ErrMalformedResponse());
  return *err;
}

}  // namespace

std::string FailureKind(const base::Error& err) {
  if (const zibapi::Error* reply = base::As<zibapi::Error>(err)) {
    if (reply->Status == 502 && reply->Code == "plugin-down") return "down";
    if (reply->Status == 504 && reply->Code == "plugin-timeout") return "timeout";
    if (reply->Status == 404) return "missing";
    if (reply->Status != 0) return "api";
  }
  if (base::As<zibapi::TransportError>(err) != nullptr) return "unreachable";
  if (err && base::Is(err, malformedAnswer())) return "bad-answer";
  return "unknown";
}

std::string Lang() {
  std::string locale = orvo::i18n::Locale();
  if (locale.size() >= 2 && locale.compare(0, 2, "en") == 0) return "en";
  return "zh-Hans";
}

}  // namespace kuvo::features
