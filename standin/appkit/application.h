#pragma once

// NSApplication as the stand-in runs it. The event queue is a run-loop
// source of the main run loop in the common modes: posting an event signals
// it and wakes the loop, so nextEventMatchingMask:untilDate:inMode:dequeue:
// runs the loop (and every other source of the mode) until an event is
// queued or the date passes. run finishes launching (the delegate hears
// applicationWillFinishLaunching: and applicationDidFinishLaunching:, in
// AppKit's order) and dispatches events until stop:; runModalForWindow:
// dispatches them in the modal mode until stopModal, stopModalWithCode: or
// abortModal. Activation, the Dock tile, attention requests and the About
// panel are recorded state that tests read through the object.
//
// Thread contract: main thread, except postEvent:atStart:, which any thread
// may send.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "standin/darwin/object.h"

namespace standin::appkit {

// NSDate's distantFuture, in seconds since its reference date (the year 4001):
// a wait until it never times out.
inline constexpr double kDistantFuture = 63113904000.0;

using darwin::Id;
using darwin::Word;

inline constexpr std::int64_t kModalResponseStop = -1000;
inline constexpr std::int64_t kModalResponseAbort = -1001;

class ApplicationObject : public darwin::Object {
 public:
  // Appends (or, atStart, prepends) a retained event and wakes the loop.
  void Post(Id event, bool atStart);
  // The first queued event whose type the mask holds, or nil; removed (and
  // handed over, +1) when dequeue is set, else borrowed.
  Id Take(std::uint64_t mask, bool dequeue);
  // Number of queued events.
  std::size_t Pending() const;

  // Runs the loop in mode until an event of mask is queued or deadline (in
  // seconds on the stand-in's clock) passes; answers the event (+1) or nil.
  Id NextEvent(std::uint64_t mask, double deadline, const std::string& mode, bool dequeue);

  // Sends sel with a notification named name (object: the application) to
  // the delegate when it answers it.
  void TellDelegate(const char* sel, const char* name);

  // State read by tests.
  std::int64_t activationPolicy = 0;
  bool active = false;
  bool hidden = false;
  bool launched = false;
  bool running = false;
  bool stopRequested = false;
  std::int64_t nextAttention = 0;
  std::vector<std::int64_t> attentionRequests;  // pending request numbers
  int aboutPanels = 0;

  struct Modal {
    Id window = 0;
    bool done = false;
    std::int64_t response = 0;
  };
  std::vector<Modal> modals;  // innermost last

  Id eventSource = 0;                                  // the run-loop source of the queue
  std::vector<std::vector<std::string>> pendingOpens;  // before launching finished

 private:
  mutable std::mutex mu_;  // guards queue_
  std::deque<Id> queue_;
};

// The shared application's C++ side.
ApplicationObject& Application();

// Plays the system asking the application to open URLs (file URLs for
// documents): before launching has finished they reach the delegate's
// application:openURLs: between applicationWillFinishLaunching: and
// applicationDidFinishLaunching:, as AppKit delivers a launch's documents;
// afterwards through the event queue.
void OpenURLs(std::vector<std::string> urls);
// Plays a click on the Dock icon of the running application.
void Reopen(bool hasVisibleWindows);

// The stand-in clock's time in seconds (NSDate's reference).
double NowSeconds();

// How often the Dock tile was told to redraw (display).
int DockTileDisplays();

}  // namespace standin::appkit
