#pragma once

// Pieces of the process layer shared by its .cpp files; not for other packages.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/process.h"

namespace base::detail {

// Lets the pump's callbacks be switched off for good: once Close returns, no
// callback is running and none will start. Holding a lock while calling out is
// the point here: it is what makes Close a barrier.
class CallbackGate {
 public:
  void Call(const Output::Callback& callback, std::string_view bytes);
  void Close();

 private:
  std::mutex mu_;  // guards closed_ and is held across a callback
  bool closed_ = false;
};

// One output pipe that the pump drains into its sink.
struct PumpStream {
  int fd = -1;  // our reading end; -1 when the stream is not piped
  Output sink;
};

struct PumpResult {
  std::string stdoutBytes;
  std::string stderrBytes;
  bool stdoutTruncated = false;
  bool stderrTruncated = false;
  bool leftOpen = false;  // stopped through wakeFd while output was still open
};

// Feeds stdinBytes into stdinFd and drains both streams until every pipe has
// closed, or until wakeFd becomes readable. Owns and closes every fd it is
// given (wakeFd included). Runs on the calling thread.
PumpResult RunPump(int wakeFd, int stdinFd, std::string stdinBytes, PumpStream out, PumpStream err,
                   CallbackGate& gate);

}  // namespace base::detail
