// The crash-file filter. Its patterns describe the lines the application
// log's fatal-error writer produces (see applog's fatal_error.h):
//
//   Kuvo 1.2.0 (abc1234) darwin/arm64 gcc12.2.0, started 2026-12-15T15:00:00Z
//   fatal: invalid memory address or null dereference
//   [signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x55d1c2a0]
//
//   thread 4242 [crashed, main]:
//   _ZN4kuvo7applog4HangEv(0x1c)
//   	/work/apps/mac/internal/applog/logs.cpp:12 +0x1c
//
// Everything else is dropped and counted: a line of an unknown form may hold
// anything, a path, a key or a user's text.

#include <string>
#include <string_view>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/pattern.h"

namespace kuvo::report::detail {
namespace {

struct crashPatterns {
  std::unique_ptr<const RE2> header =
      mustCompile(R"(^Kuvo [\x20-\x7e]{1,120}, started [0-9TZ:.+-]{1,40}$)");
  // A thread's number and its state (which may name the thread); the first
  // one opens the stacks.
  std::unique_ptr<const RE2> stackHeader =
      mustCompile(R"(^(?:thread \d+ \[[A-Za-z0-9 ,.():_-]{1,100}\]:|runtime stack:)$)");
  // The mangled symbol (or the module's file name), then the offset and any
  // argument words in hexadecimal; a demangled C++ name never matches.
  std::unique_ptr<const RE2> call =
      mustCompile(R"(^[\w./*()\[\],~%-]{1,300}\([0-9a-fx{}, ?.]{0,300}\)$)");
  std::unique_ptr<const RE2> position =
      mustCompile(R"(^\t\S{1,300}\.(?:cpp|h|s|c):\d+(?: \+0x[0-9a-f]+)?)"
                  R"((?: fp=0x[0-9a-f]+ sp=0x[0-9a-f]+ pc=0x[0-9a-f]+)?$)");
  std::unique_ptr<const RE2> creator =
      mustCompile(R"(^created by [A-Za-z0-9_./*()\[\],~-]{1,300}(?: in thread \d+)?$)");
  std::unique_ptr<const RE2> elision =
      mustCompile(R"(^\.\.\.(\d+ frames elided|additional frames elided)\.\.\.$)");
  std::unique_ptr<const RE2> standalone = mustCompile(
      "^("
      R"(fatal error: [A-Za-z0-9 ,.:()!_=-]{1,200})"
      R"(|runtime: [A-Za-z0-9 ,.:()\[\]=*_+-]{1,200})"
      R"(|SIG[A-Z0-9]{1,10}: [a-z ]{1,60})"
      R"(|PC=0x[0-9a-f]+ m=[0-9a-z]+ sigcode=-?\d+( addr=0x[0-9a-f]+)?)"
      R"(|signal arrived during [a-z ]{1,60})"
      R"(|\[signal [A-Za-z0-9 :=]{1,160}\])"
      R"(|[a-z0-9]{1,6} +0x[0-9a-f]+)"
      R"(|exit status \d+)"
      R"(|-----)"
      ")$");
  // Group 1 the tabs and label, group 2 the value, group 3 a bracketed note.
  std::unique_ptr<const RE2> errorLine =
      mustCompile(R"(^(\t*(?:fatal|uncaught exception): )(.*?)( \[[a-z, ]{1,40}\])?$)");
  // The fixed texts of fatal programming errors, kept whole: those the
  // fatal-error writer names a signal by and those the program's own checks
  // stop with.
  std::unique_ptr<const RE2> knownValue = mustCompile(
      "^(?:"
      R"(index out of range(?: \[-?\d{1,20}\](?: with length \d{1,20})?)?)"
      R"(|slice bounds out of range(?: \[[0-9:-]{1,64}\](?: with (?:length|capacity) \d{1,20})?)?)"
      R"(|cannot convert span of length \d{1,20} to array of length \d{1,20})"
      R"(|invalid memory address or null dereference)"
      R"(|integer divide by zero)"
      R"(|integer overflow)"
      R"(|negative shift amount)"
      R"(|(?:vector|deque|string|queue|span): (?:length|capacity) out of range)"
      R"(|span made from a null address with a non-zero length)"
      R"(|assignment to entry in missing map)"
      R"(|send on closed queue)"
      R"(|close of (?:closed|missing) queue)"
      ")$");
};

const crashPatterns& patterns() {
  static const crashPatterns built;
  return built;
}

// Uncaught exceptions of a failed conversion: the exception's type is kept,
// its text (which may quote a value) is not.
constexpr std::string_view kKnownPrefixes[] = {
    "std::bad_cast: ",
    "std::bad_any_cast: ",
    "std::bad_variant_access: ",
};

constexpr std::string_view kDroppedValue = "（内容去掉了）";

// The error line with its value reduced; nullopt when it is no error line.
std::optional<std::string> errorLine(std::string_view line) {
  const crashPatterns& p = patterns();
  re2::StringPiece label, value, note;
  if (!RE2::FullMatch(line, *p.errorLine, &label, &value, &note)) return std::nullopt;
  if (RE2::FullMatch(value, *p.knownValue)) return std::string(line);
  std::string out(label.data(), label.size());
  const std::string_view valueText(value.data(), value.size());
  std::string_view kept = kDroppedValue;
  for (std::string_view prefix : kKnownPrefixes) {
    if (!valueText.starts_with(prefix)) continue;
    out += prefix;
    kept = "\u2026";
    break;
  }
  out += kept;
  out.append(note.data(), note.size());
  return out;
}

}  // namespace

std::string cleanCrash(std::string_view text) {
  const crashPatterns& p = patterns();
  while (text.ends_with('\n')) text.remove_suffix(1);
  std::string out;
  bool stacks = false;
  int dropped = 0;
  auto emit = [&](std::string_view line) {
    if (dropped > 0) out += "（去掉 " + std::to_string(dropped) + " 行）\n";
    dropped = 0;
    out += line;
    out += '\n';
  };
  bool first = true;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const bool isFirst = first;
    first = false;
    if (line.empty() || (isFirst && RE2::FullMatch(line, *p.header))) {
      emit(line);
    } else if (RE2::FullMatch(line, *p.stackHeader)) {
      stacks = true;
      emit(line);
    } else if (stacks && (RE2::FullMatch(line, *p.call) || RE2::FullMatch(line, *p.position) ||
                          RE2::FullMatch(line, *p.creator) || RE2::FullMatch(line, *p.elision))) {
      emit(line);
    } else if (RE2::FullMatch(line, *p.standalone)) {
      emit(line);
    } else if (std::optional<std::string> replaced = errorLine(line)) {
      emit(*replaced);
    } else {
      ++dropped;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (dropped > 0) out += "（去掉 " + std::to_string(dropped) + " 行）\n";
  return out;
}

}  // namespace kuvo::report::detail
