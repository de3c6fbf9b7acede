// The log's tail as it may leave the Mac: every line rebuilt from the keys
// known to carry no personal content, and errors reduced to a summary.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/pattern.h"
#include "apps/mac/internal/report/report.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace kuvo::report {
namespace {

// Rebuilds the end of "kuvo.log" from what is known to be harmless instead of deleting what is
// known to be private. LogTail reads the tail, repairs its UTF-8 and hands each line to
// cleanLogLine, which cuts it into key and value with logValue and passes an "err" value to
// cleanLogErr. What is left then goes through Scrub and Cut. The size limit applies twice, since
// placeholders can make the result longer than what was read.
constexpr int64_t kTailBytes = 65'536;

// A value under one of these keys is copied as logged, with Scrub as the one later filter, so a
// key belongs here only if its values hold nothing personal.
constexpr std::string_view kAllowedKeys[] = {
    "time",      "level",   "msg",   "kind",    "request", "status", "took",
    "state",     "note",    "relay", "build",   "pid",     "for",    "visible",
    "minimized", "focused", "after", "live",    "inuse",   "idle",   "released",
    "sys",       "gcs",     "logs",  "version", "dir",     "path",   "stacks",
};

// The matching entry itself is copied into the summary, not the logged text. The first match wins,
// so an entry that begins with another one must stand before it.
constexpr std::string_view kErrPrefixes[] = {
    "zibapi: server returned",
    "zibapi: request failed",
    "zibapi: invalid request",
    "zibapi: malformed response",
    "zibapi: base URL must be an http(s) origin",
    "zibapi: make client id",
    "updates: reading the manifest",
    "updates: the manifest is too large",
    "updates: the manifest of version",
    "updates: GET",
    "updates: unpacking the archive",
    "updates: no Info.plist in the archive",
    "updates: reading Info.plist",
    "updates: Info.plist is too large",
    "updates: closed",
    "updates: version checked",
    "report: the relay could not be reached",
    "report: too many reports for now",
    "report: the relay is busy or full",
    "report: the relay did not take it",
    "report: not a file",
};

// The phrases base's HTTP client and the system word their failures with.
constexpr std::string_view kNetworkPhrases[] = {
    "connection refused",
    "connection reset by peer",
    "i/o timeout",
    "no such host",
    "network is unreachable",
    "no route to host",
    "host is down",
    "TLS handshake timeout",
    "certificate",
    "context deadline exceeded",
    "context canceled",
    "Client.Timeout exceeded",
    "server misbehaving",
    "broken pipe",
    "EOF",
};

// Compared with everything after the status code, so a code followed by more words does not match
// and is left out.
constexpr std::string_view kEngineCodes[] = {
    "blocked",
    "unmanaged",
    "network",
    "unknown-skill",
    "signature",
    "rollback",
    "needs-confirm",
    "integrity",
    "too-large",
    "plan-gone",
    "unsafe-path",
    "conflict",
    "incompatible",
    "zoz-config",
    "zoz-state",
    "allow",
    "attachment",
    "attachment-limit",
    "busy",
    "closed",
    "cwd",
    "cwd-private",
    "deploy-failed",
    "effort",
    "exists",
    "invalid",
    "local-only",
    "model",
    "model-sync",
    "no-records",
    "no-research",
    "not-found",
    "pending",
    "plugin-down",
    "plugin-timeout",
    "prompt",
    "prompt-secret",
    "reply",
    "research-failed",
    "research-timeout",
    "revoked",
    "seat",
    "seat-busy",
    "seat-kind-conflict",
    "seat-lead",
    "seat-model",
    "seat-switch",
    "seats",
    "source-paused",
    "starting",
    "state-changed",
    "title",
    "pairing-address",
    "pairing-expired",
    "pairing-malformed",
    "pairing-version",
    "transport",
};

// Exact matches only: "time" in a list does not admit "timer".
template <size_t N>
bool listed(const std::string_view (&list)[N], std::string_view word) {
  return std::ranges::find(list, word) != std::end(list);
}

// The last kTailBytes of "kuvo.log", without the partial line they start in.
std::string readTail(const std::string& path) {
  // A link, a pipe or a missing file gives an empty tail rather than an error.
  base::Result<base::File> file = base::File::OpenRegularNoFollow(path);
  if (!file) return "";
  base::Result<base::FileInfo> info = file->Stat();
  if (!info) return "";
  // A file of 70,000 bytes is read from 4,464; one of 65,536 or less from its beginning.
  const int64_t start = std::max<int64_t>(0, info->size - kTailBytes);
  std::string bytes(static_cast<size_t>(info->size - start), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    // pread may return less than asked for, so each round continues behind the bytes already read.
    const ssize_t n = ::pread(file->fd(), bytes.data() + got, bytes.size() - got,
                              static_cast<off_t>(start + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "";
    // The file became shorter after its size was taken; the buffer is then cut to what was read.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  if (start > 0) {
    // If the tail happens to start exactly at a line, that whole line is lost too. Without any
    // line feed the bytes stay as they are.
    const size_t eol = bytes.find('\n');
    if (eol != std::string::npos) bytes.erase(0, eol + 1);
  }
  return bytes;
}

}  // namespace

namespace detail {

// The value keeps its quotes, so its size is the length to skip in the line. An unquoted value
// ends at the next space or the end of the line; a quote that is never closed gives nothing.
std::optional<std::string_view> logValue(std::string_view line) {
  if (!line.starts_with('"')) return line.substr(0, line.find(' '));
  for (size_t i = 1; i < line.size(); ++i) {
    // Skips the escaped character, so in "a\"b" the inner quote does not end the value.
    if (line[i] == '\\') {
      ++i;
      continue;
    }
    if (line[i] == '"') return line.substr(0, i + 1);
  }
  return std::nullopt;
}

std::string cleanLogErr(std::string_view text) {
  // Compiled once and shared by later calls. It finds a status from 100 to 599 either right after
  // the prefix and a space or after a colon and a space.
  static const std::unique_ptr<const RE2> status = mustCompile(R"((^ |: )([1-5]\d\d)\b(.*)$)");
  const std::string_view* prefix =
      std::ranges::find_if(kErrPrefixes, [&](std::string_view p) { return text.starts_with(p); });
  // Empty means unknown; cleanLogLine puts its placeholder there.
  if (prefix == std::end(kErrPrefixes)) return "";
  const std::string_view rest = text.substr(prefix->size());
  std::string summary(*prefix);
  re2::StringPiece separator, code, after;
  // "zibapi: server returned 409 seat-busy" splits into a space, 409 and " seat-busy", and comes
  // out unchanged. With other words after 409 the summary ends at the number.
  if (RE2::PartialMatch(rest, *status, &separator, &code, &after)) {
    summary.append(separator.data(), separator.size());
    summary.append(code.data(), code.size());
    std::string_view engineCode(after.data(), after.size());
    if (engineCode.starts_with(' ')) engineCode.remove_prefix(1);
    if (*prefix == "zibapi: server returned" && listed(kEngineCodes, engineCode)) {
      summary += ' ';
      summary += engineCode;
    }
    return summary;
  }
  // Reached only without a status. The first phrase in list order wins, not the first in the text:
  // "updates: GET" followed by an address and "i/o timeout" becomes "updates: GET (i/o timeout)".
  for (std::string_view phrase : kNetworkPhrases) {
    if (rest.find(phrase) == std::string_view::npos) continue;
    summary += " (";
    summary += phrase;
    summary += ')';
    return summary;
  }
  return summary;
}

// Builds a new line from the pairs that pass. An unknown key loses just its own pair, but a line
// that does not split cleanly into pairs is dropped whole, as its parts can no longer be told
// apart.
std::string cleanLogLine(std::string_view line) {
  std::string out;
  while (!line.empty()) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return "";
    const std::string_view key = line.substr(0, eq);
    // A space or quote here means free text before the equals sign, as in "hello time=1".
    if (key.find_first_of(" \"") != std::string_view::npos) return "";
    std::optional<std::string_view> value = logValue(line.substr(eq + 1));
    if (!value) return "";
    line.remove_prefix(eq + 1 + value->size());
    // Takes one space only; a second would become part of the next key and drop the line.
    if (line.starts_with(' ')) line.remove_prefix(1);

    std::string pair;
    if (listed(kAllowedKeys, key)) {
      pair = std::string(key) + "=" + std::string(*value);
    } else if (key == "err") {
      // An unquoted value cannot be unquoted, so it is used as it stands.
      std::optional<std::string> unquoted = base::Unquote(*value);
      const std::string summary = cleanLogErr(unquoted ? *unquoted : std::string(*value));
      pair = summary.empty() ? "err=（去掉了）" : "err=" + base::Quote(summary);
    } else {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += pair;
  }
  // A line without its time first cannot be placed, so it is not sent.
  if (!out.starts_with("time=")) return "";
  return out;
}

}  // namespace detail

std::string LogTail(const std::string& logDir, std::string_view home) {
  const std::string text =
      base::ToValidUTF8(readTail(base::filepath::Join({logDir, "kuvo.log"})), "\uFFFD");
  std::string kept;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // The last line may lack its line feed, for instance while it is still being written.
    if (end == std::string::npos) end = text.size();
    const std::string line =
        detail::cleanLogLine(std::string_view(text).substr(start, end - start));
    if (!line.empty()) kept += line + "\n";
    start = end + 1;
  }
  // Scrub runs before Cut, as a cut through an address or a home folder could leave a piece that
  // Scrub no longer recognises.
  return Cut(Scrub(kept, home), kTailBytes);
}

}  // namespace kuvo::report
