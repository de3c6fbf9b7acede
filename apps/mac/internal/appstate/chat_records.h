#pragma once

// The local rows the state keeps for messages the engine has not yet shown
// back (main-chat Outgoing rows, task messages), the search's view, and the
// failure of an upload.
//
// Thread contract: plain values and pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "base/error.h"

namespace kuvo::appstate {

// One main-chat message sent from this application that the engine has not
// yet echoed on the event stream.
struct Outgoing {
  std::string ClientID;  // lower-case UUID v4; the row's identity
  std::string Text;      // as the user wrote it, untrimmed
  std::vector<std::string> Attachments;
  int64_t At = 0;  // Unix milliseconds when the row was made
  bool Sending = false;
  bool Failed = false;
  std::string Error;  // deferred error of the last failed delivery (worded in a snapshot)
  // The engine was starting a new main-chat session when the row was made;
  // set once and never changed.
  bool Held = false;
};

// The page's view of one local task message.
struct TaskMessage {
  std::string ClientID;
  std::string Text;
  std::string Reply;  // the reference of the entry answered, or empty
  std::string Quote;
  std::vector<std::string> Attachments;
  int64_t At = 0;
  bool Sending = false;
  bool Sent = false;
  std::string Error;  // in the current language; empty unless the last delivery failed
};

// The search modal's view.
struct FindView {
  std::string Query;  // the trimmed query whose result is shown
  std::vector<zibapi::SearchHit> Hits;
  int64_t Total = 0;
  bool Busy = false;  // a search is running
  std::string Err;    // the last search's failure, already in words
  uint64_t seq = 0;   // the number of the latest search
};

// The payload of a failed upload's error: the error's message is Text (in the
// language current when the upload failed) and it wraps the engine client's
// failure, so Unreachable can still tell what happened.
struct UploadError {
  std::string Text;
};

// True when err is, or wraps, a transport failure of the engine client or an
// engine error with status 503: the engine is passingly out of reach, and an
// upload is worth trying again.
bool Unreachable(const base::Error& err);

// The label of a task status in the current language ("running" is
// "Working"; an unknown status "Unknown status").
std::string TaskStatusLabel(std::string_view status);

}  // namespace kuvo::appstate
