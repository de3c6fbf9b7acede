#pragma once

// Listener lists: every event the framework reports to the application (life
// cycle, activation, open requests, windows, tray, notifications, theme,
// screens, locale, network) is delivered through a typed, thread-safe list of
// callbacks of one signature. Registering returns a function that
// unsubscribes; firing calls each listener in registration order, outside the
// list's lock, so a listener may add or remove listeners (on this list or any
// other) while it runs.
//
//   Unsubscribe stop = app.OnBeforeQuit([](QuitEvent& e) { if (busy()) e.PreventDefault(); });
//   ...
//   stop();  // harmless to call again, or after the list is gone
//
// Cancellable events embed Preventable; the same record is handed to every
// listener, so a later listener sees what an earlier one decided, and the code
// that fired the list reads DefaultPrevented afterwards.
//
// Thread contract: every operation of Listeners is thread-safe; listeners run
// on the thread that fires the list (the main thread for the application's and
// windows' lists). A listener added during a firing is first called by the
// next firing; one removed during a firing is still called by it if it was
// already in its snapshot. Event records are used on one thread at a time.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/context_menu.h"

namespace orvo {

// Removes the listener it came from; idempotent, and safe after the list died.
using Unsubscribe = std::function<void()>;

// Whether a listener stays registered after it was called.
enum class ListenerLife {
  kPersistent,
  kOneShot,  // dropped by the first firing that calls it
};

template <class... Args>
class Listeners {
 public:
  using Callback = std::function<void(Args...)>;

  Listeners() : state_(std::make_shared<State>()) {}
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;

  // Appends fn with the next id (the first is 1; ids are never reused).
  Unsubscribe add(Callback fn, ListenerLife life = ListenerLife::kPersistent) {
    uint64_t id;
    {
      std::lock_guard<std::mutex> lock(state_->mu);
      id = ++state_->next;
      state_->list.push_back({id, std::move(fn), life == ListenerLife::kOneShot});
    }
    return [weak = std::weak_ptr<State>(state_), id] {
      if (std::shared_ptr<State> state = weak.lock()) removeFrom(*state, id);
    };
  }

  // Removes the listener with this id; an unknown id changes nothing.
  void remove(uint64_t id) { removeFrom(*state_, id); }

  size_t len() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->list.size();
  }

  // The callbacks in registration order; one-shot listeners are dropped from
  // the list as they are copied out. An empty list allocates nothing.
  std::vector<Callback> snapshot() {
    std::lock_guard<std::mutex> lock(state_->mu);
    std::vector<Callback> callbacks;
    if (state_->list.empty()) return callbacks;
    callbacks.reserve(state_->list.size());
    for (const listener& l : state_->list) callbacks.push_back(l.fn);
    std::erase_if(state_->list, [](const listener& l) { return l.once; });
    return callbacks;
  }

  // Calls every listener of a snapshot, in order, with the same arguments.
  void fire(Args... args) {
    for (const Callback& fn : snapshot()) fn(args...);
  }

 private:
  struct listener {
    uint64_t id;
    Callback fn;
    bool once;
  };
  struct State {
    std::mutex mu;  // guards next and list; never held while a listener runs
    uint64_t next = 0;
    std::vector<listener> list;
  };

  static void removeFrom(State& state, uint64_t id) {
    std::lock_guard<std::mutex> lock(state.mu);
    auto found = std::ranges::find(state.list, id, &listener::id);
    if (found != state.list.end()) state.list.erase(found);
  }

  // Shared with the unsubscribe functions, which may outlive the list.
  std::shared_ptr<State> state_;
};

// The first part of every cancellable event record.
class Preventable {
 public:
  void PreventDefault() { prevented = true; }
  bool DefaultPrevented() const { return prevented; }

 private:
  bool prevented = false;
};

// Fired as the first step of a quit (before-quit) and after every window
// closed (will-quit); a listener that prevents it cancels the quit.
struct QuitEvent : Preventable {};

// A window is asked to close; preventing it keeps the window.
struct CloseEvent : Preventable {
  orvo::Window* Window = nullptr;  // borrowed for the firing
};

// The page title changed; preventing it keeps the window's own title.
struct TitleEvent : Preventable {
  std::string Title;
};

// The page is about to navigate; preventing it stops the navigation.
struct NavigateEvent : Preventable {
  std::string URL;
  bool UserInitiated = false;
};

// A download is about to start; preventing it cancels the download.
struct DownloadEvent : Preventable {
  std::string URL;
  std::string SuggestedName;
  std::string Path;
};

// A context menu is about to open on what the target names (link, picture,
// selection...); listeners may change or cancel it.
struct ContextMenuEvent : Preventable, platform::ContextMenuTarget {
  std::shared_ptr<orvo::Menu> Menu;
};

// Files were dropped on a window.
struct FileDropEvent {
  std::vector<std::string> Paths;
  double X = 0;
  double Y = 0;
};

// A download ended; Err is null on success.
struct Download {
  std::string URL;
  std::string Path;
  base::Error Err;
};

// The page failed to load.
struct LoadError {
  std::string URL;
  int Code = 0;
  std::string Description;
};

}  // namespace orvo
