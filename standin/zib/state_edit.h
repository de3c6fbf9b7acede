#pragma once

// Package-private: how the serving code reads and changes the stand-in
// engine's world inside EngineState::Edit. It holds the JSON document itself,
// so it is included only by the package's .cpp files.
//
//   state.Edit([&](StateEdit& edit) {
//     base::Json* task = edit.Task(id);
//     if (!task) { answer = Refusal(404, "not-found"); return; }
//     (*task)["pinned"] = true;
//     edit.Touch("tasks");
//   });
//
// Thread contract: an edit exists only inside Edit, under the state's lock.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "standin/zib/state.h"

namespace standin::zib {

struct EngineState::World {
  mutable std::mutex mu;  // guards every field below
  // The top-level members in their wire form. A map, so that a reference to
  // one member survives the making of another.
  std::map<std::string, base::Json, std::less<>> doc;
  std::map<std::string, int64_t, std::less<>> lastIDs;  // per sequence name
  std::map<int, ChangeListener> listeners;
  int nextToken = 1;
};

class StateEdit {
 public:
  StateEdit(EngineState::World& world, base::Clock& clock) : world_(world), clock_(clock) {}

  // The member `name` of the world, made (as `empty`) when absent or null.
  // The reference stays valid for the whole edit.
  base::Json& Member(std::string_view name, const base::Json& empty = base::Json::array());
  // The task with this number in "tasks", or null.
  base::Json* Task(int64_t id);
  // The timeline of a task ("timelines" keyed by the number in decimal).
  base::Json& Timeline(int64_t id);
  // The item of list `member` whose `key` equals `value`, or null.
  base::Json* Find(std::string_view member, std::string_view key, const base::Json& value);

  // The engine's time in Unix milliseconds.
  int64_t Now() const;
  // The next number of a sequence ("events", "tasks", "queue", ...): one
  // above the highest handed out, found in the world's list of that name, or
  // given as `seen` by a caller that knows of more.
  int64_t NextID(std::string_view sequence, int64_t seen = 0);

  // Appends a chat event to "events", giving it its number and time; notes
  // the "event" change. Returns the number.
  int64_t AppendEvent(base::Json event);
  // The chat event with this number, or null.
  base::Json* Event(int64_t id);
  // Notes that the chat event with this number was rewritten in place; it
  // goes out again, as it reads at the end of the edit.
  void ReviseEvent(int64_t id);
  // Notes that the payload of `frame` changed ("tasks", "queue", ...).
  void Touch(std::string_view frame, int64_t task = 0);

  // The changes noted, with their payloads taken now.
  std::vector<Change> TakeChanges();

 private:
  std::string payloadOf(std::string_view frame);
  // A frame's key and the world's member it holds; the same name when given
  // once.
  struct memberName {
    memberName(const char* both) : key(both), member(both) {}
    memberName(const char* key, const char* member) : key(key), member(member) {}
    std::string_view key;
    std::string_view member;
  };
  // An object of the members' texts under their keys, in the order given;
  // the keys are the frames' own names and need no quoting.
  std::string membersText(std::initializer_list<memberName> members);

  EngineState::World& world_;
  base::Clock& clock_;
  std::vector<Change> changes_;
};

// A JSON refusal body {"error": code} as the engine writes it.
std::string RefusalBody(std::string_view code);

}  // namespace standin::zib
