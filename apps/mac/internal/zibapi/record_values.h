#pragma once

// Value types that the engine's records share beyond plain text and numbers:
// a JSON value kept exactly as it came (RawJSON), a time written as RFC 3339
// text (TimeText), and Items, which lets callers walk a list that may have
// been written from nothing (null) without caring whether it was.
//
//   for (const Task& task : zibapi::Items(list.Tasks)) show(task);
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace kuvo::zibapi {

// A JSON value kept unparsed: Text holds the member's bytes exactly as they
// were read (white space inside included; "null" for a JSON null). Empty Text
// means the member was absent. Written back compacted, as Go writes a
// json.RawMessage.
struct RawJSON {
  std::string Text;

  bool IsEmpty() const { return Text.empty(); }
  bool operator==(const RawJSON&) const = default;
};

// A moment written as RFC 3339 text ("2025-03-01T09:30:00.5+01:00"). The
// offset is kept so that the time writes back in the zone it came in. The
// zero value is 0001-01-01T00:00:00Z, Go's zero time, which is what a record
// holds when the member was absent or null.
struct TimeText {
  // Unix seconds of 0001-01-01T00:00:00Z.
  static constexpr int64_t kZeroSeconds = -62135596800;

  int64_t Seconds = kZeroSeconds;  // Unix seconds (UTC)
  int32_t Nanos = 0;               // 0..999999999
  int32_t Offset = 0;              // seconds east of UTC, as written

  // Reads strict RFC 3339 as Go's time.Time does from JSON: "YYYY-MM-DDThh:mm:ss",
  // an optional fraction of at least one digit (digits past nine ignored), then
  // "Z" or "+hh:mm"/"-hh:mm"; years 0000-9999, real calendar days, no leap
  // second. Anything else fails with ErrJSONType detailed with the text.
  [[nodiscard]] static base::Result<TimeText> Parse(std::string_view text);
  // The instant t, in UTC.
  static TimeText FromTime(base::TimePoint t);

  // The RFC 3339 text Go writes: the fraction without trailing zeros (none
  // when zero), "Z" for offset 0. Fails with ErrJSONUnsupported when the year
  // in the kept zone is outside 0000-9999.
  [[nodiscard]] base::Result<std::string> Format() const;
  bool IsZero() const { return Seconds == kZeroSeconds && Nanos == 0; }
  // The instant as a TimePoint; clamped to the TimePoint range (about the
  // years 1678 to 2262), so the zero time gives the earliest TimePoint.
  base::TimePoint Time() const;

  bool operator==(const TimeText&) const = default;
};

// The items of a list that may be absent (read from null or missing); empty
// when it is. The span is valid while the list is neither changed nor gone.
template <class T>
std::span<const T> Items(const std::optional<std::vector<T>>& list) {
  if (!list) return {};
  return std::span<const T>(*list);
}

}  // namespace kuvo::zibapi
