#pragma once

// Package-private: the answer streams of engine.h's AnswerStreamRequest and
// their loopback control desk. Each stream is a chain of timers on the
// world's clock, one chunk a tick, so a test on a FakeClock sends exactly the
// chunks of the time it advances.
//
//   AnswerStreams streams(state, events);
//   base::Result<int> id = streams.Start({.markdown = text, .task = 4});
//
// Thread contract: thread-safe. Chunks are written on the clock's timer
// thread (RealClock) or inside FakeClock::Advance; the destructor stops every
// stream and waits for a chunk being written.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "standin/zib/engine.h"
#include "standin/zib/events.h"
#include "standin/zib/state.h"

namespace standin::zib {

// The chunks of `markdown` as a stream sends them, in order: each at most
// `bytes` long (at least one character), ending at a character boundary and,
// when its second half has one, after a blank.
std::vector<std::string> AnswerChunks(std::string_view markdown, int64_t bytes);

class AnswerStreams {
 public:
  // `state` and `events` outlive the streams.
  AnswerStreams(EngineState& state, EventStream& events) : state_(state), events_(events) {}
  ~AnswerStreams();
  AnswerStreams(const AnswerStreams&) = delete;
  AnswerStreams& operator=(const AnswerStreams&) = delete;

  [[nodiscard]] base::Result<int> Start(AnswerStreamRequest request);
  std::vector<AnswerStreamStatus> List() const;

  // The answer for a control request; nullopt for a path that is not the
  // desk's.
  std::optional<Answer> Serve(std::string_view method, std::string_view path,
                              const std::string& body);

  struct Run;  // defined in answer_stream.cpp

 private:
  EngineState& state_;
  EventStream& events_;
  mutable std::mutex mu_;  // guards runs_
  std::vector<std::shared_ptr<Run>> runs_;
};

}  // namespace standin::zib
