#pragma once

// The stand-in engine's event stream: "GET /api/events" served as a real
// server-sent event stream for as long as the client keeps the connection.
// Each new stream starts with a "hello" frame carrying the chat watermark;
// a client that sends "Last-Event-ID" then gets the chat events after that
// number again, or a "reset" frame when the number is one the engine never
// gave. From then on every change of the engine's world (state.h) goes out
// as it happens: a chat event as a frame with its id named "event", every
// other change as a frame named after it ("tasks", "pending", "queue", ...).
// Idle streams carry a comment now and then, so a client that went away is
// noticed.
//
//   engine->Events().DropStreams();       // the client sees a broken stream
//   engine->Script({.path = "/api/events", .times = 3,
//                   .answer = Refusal(503, "busy")});  // engine.h
//
// Thread contract: thread-safe. Streams are written on the server's threads.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"

namespace standin::zib {

class EventStream {
 public:
  // Follows the changes of `state`, which must outlive the stream.
  explicit EventStream(EngineState& state);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // The route's answer for one verified call.
  Answer Serve(const Call& call);

  // Test controls.
  // Breaks every open stream: the connection drops mid-body.
  void DropStreams();
  // Ends every open stream cleanly, as an engine that closes it would.
  void EndStreams();
  // Sends a frame without id to every open stream.
  void Push(std::string_view frame, std::string_view data);
  // Tells every open stream's client to forget its position ("reset").
  void SendReset();
  // How many streams are open now.
  int OpenStreams() const;
  // Waits (real time, at most `timeout`) until exactly `count` streams are
  // open; false when the time ran out first.
  bool WaitForOpenStreams(int count, base::Duration timeout) const;

  // Ends every stream and refuses new ones; the engine calls it before it
  // stops serving.
  void Close();

  struct Subscriber;  // defined in events.cpp

 private:
  void onChange(const Change& change);
  // Queues `bytes` on every open stream; under mu_.
  void broadcastLocked(const std::string& bytes);
  // Streams neither dropped nor ended; under mu_.
  int openLocked() const;

  EngineState& state_;
  int token_ = 0;

  mutable std::mutex mu_;  // guards the fields below
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  bool closed_ = false;
};

}  // namespace standin::zib
