#pragma once

// The stand-in engine's in-memory world: tasks with their timelines, the main
// chat, pending approvals and questions, the send queue, sessions, seats, the
// agent team, skills, accounts, review, research, outputs and highlights. It is
// one JSON document whose top-level members hold the engine's records in their
// wire form, so tests seed it with the same JSON the engine sends and read back
// what requests did to it.
//
//   state.Load(R"({"tasks": [{"id": 1, "title": "Fix", "status": "running"}]})");
//   int token = state.Subscribe([](const Change& change) { push(change); });
//
// Every change the serving code makes goes through Edit (state_edit.h), which
// notes what the engine would push on its event stream; after the lock is
// released each listener gets those changes in order, with their payloads as
// they were at the end of the edit.
//
// Thread contract: thread-safe. Listeners are called on the thread that made
// the change, outside the lock, and may call back into the state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace standin::zib {

class StateEdit;

// One thing the engine pushes because its state changed.
struct Change {
  // "event" for a new chat event; otherwise the name of the stream frame whose
  // payload changed: "tasks", "queue", "pending", "sessions", "seat-status",
  // "settings", "alerts" or "feedback".
  std::string frame;
  // The chat event's number, for "event"; 0 otherwise.
  int64_t id = 0;
  // The frame's payload as JSON text: the Event record for "event", the
  // TaskList for "tasks", {"count": n} for "pending", and so on.
  std::string data;
  // The task the change is about, when there is one (0 otherwise).
  int64_t task = 0;
  // For "event": the chat event was given before and now reads differently
  // (an agent's answer growing as it is written), so it goes out again under
  // its number.
  bool revised = false;
};

using ChangeListener = std::function<void(const Change& change)>;

class EngineState {
 public:
  // `clock` gives the times written into records; borrowed, it must outlive
  // the state.
  explicit EngineState(base::Clock& clock);
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  // Replaces the top-level members named in `json` (an object) by its values;
  // other members stay. Notifies nothing. Fails on text that is not an object.
  [[nodiscard]] base::Result<void> Load(std::string_view json);
  // The JSON text of one top-level member; "null" when there is none.
  std::string Read(std::string_view member) const;
  // The whole world as JSON text.
  std::string Dump() const;

  // Calls `listener` with every later change; returns a token for
  // Unsubscribe.
  int Subscribe(ChangeListener listener);
  void Unsubscribe(int token);

  // Runs `edit` under the state's lock, then calls the listeners with the
  // changes it noted. `edit` must not call back into the state.
  void Edit(const std::function<void(StateEdit& edit)>& edit);
  // Appends a chat event (a JSON Event record; the state gives it its "id"
  // and, when absent, "createdAt") as the engine does when an agent speaks;
  // returns its number. Listeners get it as an "event" change. Fails on text
  // that is not an object.
  [[nodiscard]] base::Result<int64_t> AppendEvent(std::string_view eventJSON);
  // Notes that `frame`'s payload changed, without an edit (for a test that
  // loaded new data and wants it pushed).
  void Touch(std::string_view frame);

  base::Clock& clock() const { return clock_; }

  struct World;  // defined in state_edit.h

 private:
  base::Clock& clock_;
  std::unique_ptr<World> world_;
};

}  // namespace standin::zib
