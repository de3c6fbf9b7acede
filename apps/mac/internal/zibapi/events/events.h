#pragma once

// The engine's event stream as the client hands it on. Client::Events
// (client.h) opens "GET /api/events", parses it (sse_parser.h) and calls these
// handlers; it remembers the last event number so that a reconnection resumes
// where the stream broke off, and reconnects after a growing pause (1 second
// doubling to 30, starting over after a stream that stayed up 5 seconds) until
// the engine refuses the device for good or the caller cancels.
//
// Thread contract: every handler is called on the task that runs Events, one
// at a time, in stream order; a handler that blocks holds up the stream.

#include <cstdint>
#include <functional>
#include <string>

#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "base/error.h"

namespace kuvo::zibapi {

// One main-chat event: a frame named "event" that carried an id.
struct StreamEvent {
  int64_t ID = 0;  // the decoded event's own "id"
  zibapi::Event Event;
};

// Any other named frame, handed on undecoded.
struct StreamFrame {
  std::string Name;
  std::string Data;  // raw JSON, a copy; not validated
};

// Every member may be empty.
struct EventHandlers {
  // True as soon as the engine accepts a stream; false after every
  // connection attempt has ended, accepted or not.
  std::function<void(bool up)> Connection;
  std::function<void(const StreamEvent& event)> Event;
  std::function<void(const StreamFrame& frame)> Frame;
  // A main-chat event whose payload did not decode, with the frame's name
  // and the decoding error; the event itself is dropped.
  std::function<void(const std::string& name, const base::Error& err)> Undecodable;
  // The engine asks the client to forget its position: the next connection
  // sends no "Last-Event-ID".
  std::function<void()> Reset;
};

}  // namespace kuvo::zibapi
