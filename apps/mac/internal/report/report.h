#pragma once

// The record every report is sent as, and its upload to the report service:
// `SendFirst` tries the endpoints in order (the user's region first) and
// sorts each outcome into one of four kinds the shell reacts to.
//
//   base::Result<void> sent = report::SendFirst(ctx, endpoints, report);
//   if (!sent && base::Is(sent.error(), report::ErrRejected())) ...  // marked reported anyway
//
// Thread contract: pure functions for background tasks; calls share nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace base {
class HttpTransport;
}

namespace kuvo::report {

// No answer, or an answer saying this endpoint cannot take reports now: the
// next endpoint is tried and crash files stay pending.
BASE_DEFINE_ERROR(ErrUnreachable, "report: the relay could not be reached");
// The service limits the rate; crash files stay pending.
BASE_DEFINE_ERROR(ErrTooMany, "report: too many reports for now");
// The service is overloaded; crash files stay pending.
BASE_DEFINE_ERROR(ErrBusy, "report: the relay is busy or full");
// The report was refused (a report too large to send included); crash files
// are marked reported all the same.
BASE_DEFINE_ERROR(ErrRejected, "report: the relay did not take it");

// One cleaned crash file.
struct File {
  std::string Name;  // its name in the log folder's "crashes"
  std::string Text;  // its cleaned content
};

struct Report {
  std::string Kind;         // "crash" or "feedback"
  std::string App;          // the build line
  std::string OS;           // may be empty
  std::string Model;        // may be empty
  std::string Message;      // the user's text or the engine's draft; left out when empty
  std::vector<File> Files;  // crash reports only; left out when empty
  std::string Log;          // the cleaned log tail; left out when empty
};

// The JSON the service receives: keys in the order above, empty optional
// fields left out.
base::Result<std::string> EncodeReport(const Report& report);

// The largest report body sent.
inline constexpr size_t kMaxReportBytes = 2'097'152;

// Posts `report` to one endpoint ("https://host/v1/reports"). Success is a 200
// answer; every failure is, or wraps, one of the four errors above, except
// an encoding failure or a malformed request, returned as they came.
base::Result<void> Send(const base::Context& ctx, const std::string& endpoint,
                        const Report& report);

// Tries `endpoints` in order: an unreached endpoint moves on to the next;
// any answer of the service, success or not, and the caller's context ending
// stop there. No endpoints: ErrUnreachable with "nowhere to send".
base::Result<void> SendFirst(const base::Context& ctx, const std::vector<std::string>& endpoints,
                             const Report& report);

// --- What the user chose and what was sent --------------------------------

// Whether crash reports are sent: 0 not asked yet, 1 "on", 2 "off".
using Choice = int;
inline constexpr Choice kNotAsked = 0;
inline constexpr Choice kSendCrashes = 1;
inline constexpr Choice kKeepCrashes = 2;

// The choice file's word ("on", "off"); 0 when it is missing, unreadable or
// holds anything else.
Choice LoadChoice(const std::string& path);
// Writes "on" or "off" through a temporary file; any other choice removes the
// file. Returns the first failure.
base::Result<void> SaveChoice(const std::string& path, Choice choice);

// The crash files of the log folder's "crashes" not yet reported: regular,
// not hidden, not in ".reported", named as ".reported" can hold them (no line
// feed, no white space at either end), at most 30 days old at `now`; newest
// first, equal times by name, greater first.
std::vector<std::string> Pending(const std::string& logDir, base::TimePoint now);
// Adds `names` to ".reported", keeping only names of crash files that still
// exist; every write is checked, and on a failure ".reported" stays as it was.
base::Result<void> Done(const std::string& logDir, const std::vector<std::string>& names);

// The settled AI-feedback drafts: id to "sent" or "dismissed"; none when the
// file is missing or unreadable.
std::map<int64_t, std::string> LoadOwed(const std::string& path);
// Writes one "<id> <state>" line per draft, ids ascending; an empty map
// removes the file. Returns the first failure.
base::Result<void> SaveOwed(const std::string& path, const std::map<int64_t, std::string>& owed);

// --- Building reports --------------------------------------------------------

// The Mac the report comes from: "macOS 15.1 (24B83)" (empty when the system
// version cannot be read) and the hardware model ("Mac15,3"; may be empty).
struct SystemInfo {
  std::string OS;
  std::string Model;
};
SystemInfo System();

// A crash report of the crash files `names` (newest first, as Pending gives
// them) in the log folder's "crashes": the first three that are system
// reports (".ips") or crash files ("-crash.log") and can be read, each
// cleaned, scrubbed and cut to 384 KiB; a system report that does not parse
// is sent as a fixed note. With the cleaned log tail.
Report Crash(const std::string& logDir, const std::string& build,
             const std::vector<std::string>& names);

// Whether the user's feedback carries the log tail.
enum class Diagnostics { Without, With };
// The user's feedback, its message exactly as typed (the caller refuses an
// empty one and one over 32 KiB).
Report Feedback(const std::string& logDir, const std::string& build, const std::string& message,
                Diagnostics diagnostics);
// Feedback the engine drafted and the user agreed to send: the draft trimmed,
// scrubbed and cut to 32 KiB, with the last 40 lines of the log tail.
Report AIFeedback(const std::string& logDir, const std::string& build, std::string_view draft);

// The last 64 KiB of the log folder's "kuvo.log" (never the older
// generation), its lines rebuilt from allowed keys, scrubbed of `home` and
// cut to 64 KiB; empty when the log cannot be read.
std::string LogTail(const std::string& logDir, std::string_view home);

// --- Texts that leave the Mac ----------------------------------------------

// `text` within `limit` bytes: over it, cut at limit - 11 or earlier at a
// character's start and marked "\n… (cut)\n".
std::string Cut(std::string text, size_t limit);
// The last `n` lines of `text`, each with its line feed.
std::string LastLines(std::string_view text, size_t n);
// `text` with the home folder, other users' folders, URL queries, IPv4 and
// IPv6 addresses replaced (loopback and any-address kept).
std::string Scrub(std::string_view text, std::string_view home);

namespace detail {
// One system value by its macOS name ("kern.osproductversion",
// "kern.osversion", "hw.model"); empty when it cannot be read.
std::string sysctlValue(std::string_view name);
// System over a given reader of those values.
SystemInfo systemFrom(const std::function<std::string(std::string_view)>& read);

// Send and SendFirst over a given transport (the network's by default).
base::Result<void> SendOver(const base::Context& ctx,
                            std::shared_ptr<base::HttpTransport> transport,
                            const std::string& endpoint, const Report& report);
base::Result<void> SendFirstOver(const base::Context& ctx,
                                 const std::shared_ptr<base::HttpTransport>& transport,
                                 const std::vector<std::string>& endpoints, const Report& report);
}  // namespace detail

}  // namespace kuvo::report
