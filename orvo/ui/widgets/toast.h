#pragma once

// Toasts: short messages at the bottom of a window that go away by
// themselves, optionally with one action button. The engine keeps them,
// counts their time only while the user can see them undisturbed (not
// while the pointer or keyboard focus is on them, nor, unless they run in
// the background, while the window is inactive) and builds the newest three
// into the overlay layer in every build pass.
//
//   ctx.ToastAction("Message deleted", "Undo", [&] { restore(); });
//
// Thread contract: main (UI) thread only; OnAction and OnClose run on it
// after the engine's list has changed.

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace orvo::ui {

class context;
class engine;
struct node;

// A toast as view code describes it.
struct Toast {
  std::string ID;  // empty: the engine makes "toast-N"
  std::string Title;
  std::string Description;  // optional second line
  std::string Type;         // carried along, not used by the built-in look
  // 0 means 4 seconds; negative means until closed.
  std::chrono::nanoseconds Timeout{0};
  bool RunInBackground = false;  // keep counting while the window is inactive
  std::string Action;            // label of the action button; empty: none
  std::function<void()> OnAction;
  std::function<void()> OnClose;  // when the toast goes, for any reason
  std::any Data;                  // carried along, not used by the built-in look
};

// A live toast: key identifies its element across replacements; spent is
// the time counted before the current counting period, which began at `at`.
struct toast {
  Toast t;
  uint64_t key = 0;
  base::Duration spent{0};
  base::TimePoint at;
};

// The engine's toasts (one set per window).
struct toastRecord {
  std::vector<toast> list;   // oldest first
  uint64_t next = 0;         // toasts added so far
  std::vector<Toast> shown;  // the public records on screen in this pass
  bool paused = false;       // pointer or focus on the toasts
  bool background = false;   // the window is not focused
  uint64_t frame = 0;        // when the viewport was last built
  int pass = -1;
};

// Adds (or replaces in place, by ID) a toast and answers its ID.
std::string addToast(engine& rt, Toast t);
// Closes the toasts with this ID, or all of them for an empty ID.
void closeToast(engine& rt, std::string_view id);

// The effective timeout: none for a negative Timeout, 4 s for 0.
std::optional<base::Duration> toastTimeout(const Toast& t);
// Whether the toast's clock stands still under the record's flags.
bool toastStopped(const toastRecord& rec, const toast& t);
// The time the toast has been counted until now.
base::Duration toastAge(const toastRecord& rec, const toast& t, base::TimePoint now);
// Applies new paused and background flags at now, banking the time of the
// toasts that stop and restarting the clocks of those that resume.
void pauseToasts(toastRecord& rec, bool paused, bool background, base::TimePoint now);

// Expires toasts and builds the viewport in the overlay layer, at most once
// per frame and pass; build makes its children from the toasts on screen.
// Null when no toast is left (or the viewport was built in this pass).
node* toastViewport(context& c, const std::function<void(node*, const std::vector<Toast>&)>& build);

// How one toast stands in this pass; remaining is 0 without a timeout.
struct toastTiming {
  base::Duration age{0};
  base::Duration remaining{0};
  bool stopped = false;
  bool timed = false;  // it has an effective timeout
};
// The element of one toast (a status, keyed to stay across replacements);
// Escape delivered to it closes the toast.
node* coreToastBase(context& c, const Toast& t, toastTiming* timing);

// The parts inside one toast's element.
struct toastParts {
  context* c = nullptr;
  std::string id;
  // A plain button that calls the toast's OnAction and then closes it.
  node* ActionButton(std::string_view label) const;
};

// The built-in look of the toasts; the frame loop's step after the view.
void buildToasts(engine& rt);

}  // namespace orvo::ui
