#pragma once

// The cleaners behind the reports, private to the package and its tests.
// Nothing leaves the Mac unless its shape is known to carry no personal
// content: a system crash report keeps only allow-listed JSON members whose
// values match their patterns; a crash file keeps only lines of the fatal-error
// report's own forms, with every run of other lines replaced by a count; a log
// line keeps only allow-listed keys, and its error only a known prefix and a
// few facts about it.
//
// Thread contract: pure functions; the patterns are built once and only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::report::detail {

// A crash file that is a folder, a pipe or anything but a regular file.
BASE_DEFINE_ERROR(ErrNotFile, "report: not a file");

// The start of a crash file, at most `limit` bytes, with each run of invalid
// UTF-8 replaced by one U+FFFD. A symbolic link fails to open (its error is
// returned); anything but a regular file is ErrNotFile. Never blocks on a pipe.
[[nodiscard]] base::Result<std::string> readStart(const std::string& path, int64_t limit);

// A system crash report (a JSON header line, then a JSON body) rebuilt from
// the allow-lists: numbers keep their exact text, keys come in byte order,
// the header compact and the body indented by two spaces. nullopt when the
// text is not two JSON objects on a first line and the rest.
std::optional<std::string> cleanIPS(std::string_view text);

// A previous run's "crash.log" reduced to its header, stack headers, call,
// position, creator and elision lines, the signal's fixed lines and error
// lines with known values; each run of other lines becomes "（去掉 N 行）".
std::string cleanCrash(std::string_view text);

// One value of a log line at the start of `line`: a double-quoted value up to
// its closing quote (backslash escapes the next character), else up to the
// next space. nullopt for a quote that never closes.
std::optional<std::string_view> logValue(std::string_view line);

// One "kuvo.log" line rebuilt from the allowed keys, "err" reduced to its
// summary; empty when the line does not parse or does not start with its time.
std::string cleanLogLine(std::string_view line);

// An error text reduced to its known prefix and, after it, an HTTP-like status
// (with the engine's error code) or a network phrase; empty without a known
// prefix.
std::string cleanLogErr(std::string_view text);

}  // namespace kuvo::report::detail
