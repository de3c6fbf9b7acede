#include <fmt/format.h>

#include <ctime>

#include "base/ascii.h"
#include "base/json.h"
#include "orvo/plugins/updater/plugin_internal.h"

namespace orvo::updater {

std::string formatTime(base::TimePoint t) {
  using namespace std::chrono;
  auto secs = floor<seconds>(t);
  auto nanos = duration_cast<nanoseconds>(t - secs).count();
  std::time_t tt = secs.time_since_epoch().count();
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = buf;
  if (nanos > 0) {
    std::string f = fmt::format(".{:09d}", nanos);
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  long offset = local.tm_gmtoff;
  if (offset == 0) return out + "Z";
  return out + fmt::format("{}{:02d}:{:02d}", offset < 0 ? '-' : '+', std::labs(offset) / 3600,
                           std::labs(offset) % 3600 / 60);
}

std::optional<base::TimePoint> parseTime(std::string_view s) {
  auto digits = [&](size_t at, size_t n) -> std::optional<int> {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (size_t k = at; k < at + n; k++) {
      if (!base::IsDigit(s[k])) return std::nullopt;
      v = v * 10 + (s[k] - '0');
    }
    return v;
  };
  auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second || s[4] != '-' || s[7] != '-' ||
      (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  size_t i = 19;
  int64_t nanos = 0;
  if (i < s.size() && s[i] == '.') {
    i++;
    int64_t scale = 100000000;
    size_t start = i;
    while (i < s.size() && base::IsDigit(s[i])) {
      if (scale > 0) nanos += (s[i] - '0') * scale;
      scale /= 10;
      i++;
    }
    if (i == start) return std::nullopt;
  }
  long offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    i++;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    auto oh = digits(i + 1, 2), om = digits(i + 4, 2);
    if (!oh || !om || s[i + 3] != ':') return std::nullopt;
    offset = (*oh * 3600L + *om * 60L) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = *year - 1900;
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  std::time_t utc = timegm(&tm) - offset;
  return base::TimePoint(std::chrono::seconds(utc)) + std::chrono::nanoseconds(nanos);
}

std::string encodeState(const state& s) {
  std::string out = "{";
  auto key = [&](std::string_view k) {
    if (out.size() > 1) out += ',';
    base::AppendJSONString(out, k);
    out += ':';
  };
  if (s.AutomaticChecks) {
    key("automaticChecks");
    out += *s.AutomaticChecks ? "true" : "false";
  }
  if (s.AutomaticDownloads) {
    key("automaticDownloads");
    out += "true";
  }
  if (!s.SkippedVersion.empty()) {
    key("skippedVersion");
    base::AppendJSONString(out, s.SkippedVersion);
  }
  if (s.LastCheck) {
    key("lastCheck");
    base::AppendJSONString(out, formatTime(*s.LastCheck));
  }
  return out + "}";
}

base::Result<state> decodeState(std::string_view text) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object())
    return base::Fail(base::Error::New("updater: the state is not a JSON object"));
  state s;
  for (const auto& [name, value] : doc->items()) {
    if (name == "automaticChecks" && value.is_boolean()) s.AutomaticChecks = value.get<bool>();
    if (name == "automaticDownloads" && value.is_boolean())
      s.AutomaticDownloads = value.get<bool>();
    if (name == "skippedVersion" && value.is_string()) s.SkippedVersion = value.get<std::string>();
    if (name == "lastCheck" && value.is_string()) s.LastCheck = parseTime(value.get<std::string>());
  }
  return s;
}

base::TimePoint nextCheck(std::optional<base::TimePoint> last,
                          std::optional<base::TimePoint> failed, base::Duration interval,
                          base::TimePoint now) {
  // No check yet counts as one long ago; a last check in the future (the
  // clock went back) counts from now.
  base::TimePoint base = !last ? base::TimePoint{} : (*last > now ? now : *last);
  base::TimePoint next = base + interval;
  if (failed) {
    base::TimePoint retry = *failed + std::min<base::Duration>(interval, std::chrono::hours(1));
    if (retry > next) next = retry;
  }
  return next;
}

}  // namespace orvo::updater
