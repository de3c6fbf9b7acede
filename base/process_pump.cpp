// The I/O side of a child: one poll loop per child that writes its standard
// input and drains its output pipes, so that a child never blocks on a full
// pipe whatever the caller does.

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "base/process_internal.h"

namespace base::detail {

// The check of closed_ and the callback share one hold of mu_. Releasing it in between would let
// Close return while a callback was still about to start. Once closed, bytes are dropped and the
// pump goes on draining.
void CallbackGate::Call(const Output::Callback& callback, std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (closed_) return;
  callback(bytes);
}

// Blocks until a running callback returns. Calling it from inside a callback would lock mu_ twice
// on one thread.
void CallbackGate::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
}

namespace {

// One output stream's state inside the pump.
class Drain {
 public:
  Drain(PumpStream stream, CallbackGate& gate)
      : fd_(stream.fd), sink_(std::move(stream.sink)), gate_(gate) {}

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }

  void Take(std::string_view bytes) {
    switch (sink_.kind()) {
      case Output::Kind::Capture: {
        // The min keeps the unsigned subtraction from wrapping. With limit 1000 and 900 bytes
        // held, a chunk of 150 adds 100 and sets truncated_; output that fills the limit exactly
        // does not set it.
        size_t room = sink_.limit() - std::min(sink_.limit(), captured_.size());
        captured_.append(bytes.substr(0, room));
        if (bytes.size() > room) truncated_ = true;
        return;
      }
      case Output::Kind::Lines:
        takeLines(bytes);
        return;
      case Output::Kind::Stream:
        gate_.Call(sink_.callback(), bytes);
        return;
      case Output::Kind::Discard:
      case Output::Kind::Inherit:
      case Output::Kind::SameAsStdout:
        return;
    }
  }

  // End of file: a last line without its newline still counts.
  void Finish() {
    if (sink_.kind() == Output::Kind::Lines && !partial_.empty()) {
      deliverLine(partial_);
      partial_.clear();
    }
    Close();
  }

  // Resetting fd_ makes a second call harmless; otherwise it could close an unrelated descriptor
  // that has since been given the same number.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string TakeCaptured() { return std::move(captured_); }
  bool truncated() const { return truncated_; }

 private:
  void takeLines(std::string_view bytes) {
    // For Lines, the sink's limit is the longest piece to deliver. It is raised to at least 1
    // because flushLong advances by this amount and would loop forever on 0.
    size_t maxLine = std::max<size_t>(sink_.limit(), 1);
    while (!bytes.empty()) {
      size_t newline = bytes.find('\n');
      if (newline == std::string_view::npos) {
        // No newline yet, so the text waits in partial_ for the next chunk; a line may span
        // several reads.
        partial_.append(bytes);
        bytes = {};
      } else {
        partial_.append(bytes.substr(0, newline));
        bytes.remove_prefix(newline + 1);
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        flushLong(maxLine);
        deliverLine(partial_);
        partial_.clear();
        continue;
      }
      flushLong(maxLine);
    }
  }

  // Hands over whole pieces of an overlong line, keeping the remainder.
  void flushLong(size_t maxLine) {
    size_t offset = 0;
    // The strict comparison keeps a line of exactly maxLine bytes whole and leaves a remainder for
    // the caller. With maxLine 5, "long-line-here" (14 bytes) yields "long-" and "line-" here, and
    // "here" stays in partial_.
    while (partial_.size() - offset > maxLine) {
      deliverLine(std::string_view(partial_).substr(offset, maxLine));
      offset += maxLine;
    }
    if (offset > 0) partial_.erase(0, offset);
  }

  void deliverLine(std::string_view line) { gate_.Call(sink_.callback(), line); }

  int fd_;
  Output sink_;
  // Held by reference, so the gate must outlive the pump run.
  CallbackGate& gate_;
  std::string captured_;
  bool truncated_ = false;
  std::string partial_;
};

}  // namespace

PumpResult RunPump(int wakeFd, int stdinFd, std::string stdinBytes, PumpStream out, PumpStream err,
                   CallbackGate& gate) {
  // A child that stops reading its input must cost us EPIPE, not SIGPIPE;
  // blocking it on this library-owned thread leaves the process's own
  // disposition alone.
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);

  Drain drains[2] = {Drain(std::move(out), gate), Drain(std::move(err), gate)};
  size_t written = 0;
  auto closeStdin = [&] {
    if (stdinFd >= 0) close(stdinFd);
    stdinFd = -1;
  };
  // With nothing to feed, closing at once gives the child end of file instead of leaving it
  // waiting for input.
  if (stdinBytes.empty()) closeStdin();

  PumpResult result;
  // One buffer serves both streams. The views passed to Take point into it and are overwritten by
  // the next read, so a callback that keeps the bytes must copy them.
  std::vector<char> buffer(64 << 10);
  while (stdinFd >= 0 || drains[0].open() || drains[1].open()) {
    // Four slots cover the largest case: the wake descriptor, standard input and two outputs.
    // Closed descriptors are left out, so slot numbers are worked out again on each round.
    pollfd fds[4];
    int count = 0;
    fds[count++] = {wakeFd, POLLIN, 0};
    int stdinSlot = -1;
    if (stdinFd >= 0) {
      stdinSlot = count;
      fds[count++] = {stdinFd, POLLOUT, 0};
    }
    int drainSlot[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      if (!drains[i].open()) continue;
      drainSlot[i] = count;
      fds[count++] = {drains[i].fd(), POLLIN, 0};
    }
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      // Out of patience, but what is already in the pipes still counts.
      for (Drain& drain : drains) {
        // Reads until end of file or an error such as EAGAIN. The reading ends need to be
        // nonblocking, or a grandchild holding the pipe would stall this loop.
        while (drain.open()) {
          ssize_t n = read(drain.fd(), buffer.data(), buffer.size());
          if (n > 0) {
            drain.Take(std::string_view(buffer.data(), static_cast<size_t>(n)));
            continue;
          }
          if (n == 0) drain.Finish();
          if (n < 0 && errno == EINTR) continue;
          break;
        }
      }
      // A stream that reached end of file during the last drain was closed by Finish, so it does
      // not count as left open.
      result.leftOpen = drains[0].open() || drains[1].open();
      break;
    }
    // Any event counts, including the error poll reports when the reader has gone; the write then
    // fails and the input is closed.
    if (stdinSlot >= 0 && fds[stdinSlot].revents != 0) {
      ssize_t n = write(stdinFd, stdinBytes.data() + written, stdinBytes.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      bool failed = n < 0 && errno != EAGAIN && errno != EINTR;
      if (failed || written == stdinBytes.size()) closeStdin();
    }
    for (int i = 0; i < 2; ++i) {
      if (drainSlot[i] < 0 || fds[drainSlot[i]].revents == 0) continue;
      ssize_t n = read(drains[i].fd(), buffer.data(), buffer.size());
      if (n > 0) {
        drains[i].Take(std::string_view(buffer.data(), static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        drains[i].Finish();
      }
    }
  }
  closeStdin();
  for (Drain& drain : drains) drain.Close();
  close(wakeFd);
  result.stdoutBytes = drains[0].TakeCaptured();
  result.stdoutTruncated = drains[0].truncated();
  result.stderrBytes = drains[1].TakeCaptured();
  result.stderrTruncated = drains[1].truncated();
  return result;
}

}  // namespace base::detail
