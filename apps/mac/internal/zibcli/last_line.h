#pragma once

// LastLine remembers the end of a command's error output, to explain a
// failure in one line: the line being received (its last 2048 bytes) and the
// last complete line. A line that contains a pairing string ("zibapp:") is
// never remembered, so the secret it carries stays out of errors and logs.
//
//   auto stderr_line = std::make_shared<zibcli::LastLine>();
//   cmd.Stderr = base::Output::Stream([=](std::string_view b) { stderr_line->Write(b); });
//   ...
//   std::string why = stderr_line->Summary();   // "" when nothing to say
//
// Thread contract: thread-safe; written by the output's copying task, read by
// whoever waits for the command.

#include <mutex>
#include <string>
#include <string_view>

namespace kuvo::zibcli {

class LastLine {
 public:
  static constexpr size_t kMaxLine = 2048;

  // Takes every byte of `bytes`.
  void Write(std::string_view bytes);
  // Empty while a line holding a pairing string is being received; else the
  // line being received, trimmed and without invalid UTF-8, when it is not
  // empty; else the last complete line.
  std::string Summary() const;

 private:
  mutable std::mutex mu_;
  // Guarded by mu_.
  std::string line_;
  std::string last_;
  bool secret_ = false;
};

// `s` without invalid UTF-8 and without white space around it.
std::string CleanLine(std::string_view s);

}  // namespace kuvo::zibcli
