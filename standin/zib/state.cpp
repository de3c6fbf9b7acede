/*
 * Holds the engine's world as named JSON members behind one mutex and tells listeners what
 * changed. A change runs as a callback inside Edit, which gives it a StateEdit to alter members
 * and queue notices. When the callback returns, the notices get their JSON text from the final
 * state while the lock is still held, and are delivered after it is released. Code that alters a
 * member without queuing a notice changes the world silently.
 */
#include "standin/zib/state.h"

#include <chrono>
#include <utility>

#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// A value that cannot be encoded becomes "null", so text spliced into a larger payload is still
// valid JSON.
std::string textOf(const base::Json& value) {
  base::Result<std::string> text = base::EncodeJSON(value);
  return text ? *text : "null";
}

bool isOpenPending(const base::Json& item) {
  return item.is_object() && !item.value("answered", false);
}

}  // namespace

std::string RefusalBody(std::string_view code) {
  base::Json body = base::Json::object();
  body["error"] = code;
  return textOf(body);
}

// --- StateEdit -----------------------------------------------------------------

base::Json& StateEdit::Member(std::string_view name, const base::Json& empty) {
  // Indexing creates a missing member as null, so missing and null members are both seeded with
  // `empty`. A value of another type is left as it is, which is why callers test is_array() before
  // they use a list.
  base::Json& member = world_.doc[std::string(name)];
  if (member.is_null()) member = empty;
  return member;
}

// The pointer leads into the list itself, so it is good only until the list grows or loses an
// item.
base::Json* StateEdit::Find(std::string_view member, std::string_view key,
                            const base::Json& value) {
  base::Json& list = Member(member);
  if (!list.is_array()) return nullptr;
  const std::string name(key);
  for (base::Json& item : list) {
    if (item.is_object() && item.contains(name) && item[name] == value) return &item;
  }
  return nullptr;
}

base::Json* StateEdit::Task(int64_t id) { return Find("tasks", "id", id); }

base::Json& StateEdit::Timeline(int64_t id) {
  base::Json& timelines = Member("timelines", base::Json::object());
  const std::string key = std::to_string(id);
  if (!timelines.contains(key) || !timelines[key].is_array()) timelines[key] = base::Json::array();
  return timelines[key];
}

int64_t StateEdit::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
      .count();
}

// The last id handed out is remembered apart from the list, so deleting the newest item does not
// free its id. With ids 3 and 7 in the list and 9 remembered, the result is 10. A sequence named
// after no list simply counts up.
int64_t StateEdit::NextID(std::string_view sequence, int64_t seen) {
  int64_t highest = seen;
  auto found = world_.lastIDs.find(sequence);
  if (found != world_.lastIDs.end()) highest = found->second;
  const std::string key(sequence);
  auto list = world_.doc.find(key);
  if (list != world_.doc.end() && list->second.is_array()) {
    for (const base::Json& item : list->second) {
      if (item.is_object() && item.contains("id") && item["id"].is_number_integer()) {
        highest = std::max(highest, item["id"].get<int64_t>());
      }
    }
  }
  world_.lastIDs[key] = highest + 1;
  return highest + 1;
}

int64_t StateEdit::AppendEvent(base::Json event) {
  const int64_t id = NextID("events");
  // Replaces any id the caller supplied, while a supplied "createdAt" is kept. The text queued
  // below is the event as it stands now; later edits to it need ReviseEvent.
  event["id"] = id;
  if (!event.contains("createdAt")) event["createdAt"] = Now();
  Member("events").push_back(event);
  changes_.push_back({.frame = "event", .id = id, .data = textOf(event)});
  return id;
}

base::Json* StateEdit::Event(int64_t id) {
  base::Json& events = Member("events");
  // The newest events are the ones still being written.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    if (it->is_object() && it->value("id", int64_t{0}) == id) return &*it;
  }
  return nullptr;
}

// Queues just the id. The text is read in TakeChanges, so this may be called before or after the
// event is altered within the same edit.
void StateEdit::ReviseEvent(int64_t id) {
  changes_.push_back({.frame = "event", .id = id, .revised = true});
}

void StateEdit::Touch(std::string_view frame, int64_t task) {
  changes_.push_back({.frame = std::string(frame), .task = task});
}

std::string StateEdit::payloadOf(std::string_view frame) {
  // A frame that carries whole lists is written around each list's own text
  // rather than around a copy of the lists: a long history's task list is
  // pushed for each chunk of a streaming report, and copying its records
  // took longer than writing them.
  if (frame == "tasks") return membersText({"tasks"});
  if (frame == "sessions") return membersText({"sessions", "unreachable"});
  if (frame == "alerts") return membersText({"alerts"});
  // The inner braces make one memberName from two names, unlike "sessions" above, which lists two
  // members.
  if (frame == "feedback") return membersText({{"drafts", "feedback"}});
  base::Json payload = base::Json::object();
  if (frame == "queue") {
    return textOf(Member("queue", base::Json::object()));
  } else if (frame == "pending") {
    int64_t count = 0;
    // An item without "answered" counts as open: of three objects, one of them answered, the count
    // is 2.
    for (const base::Json& item : Member("pending")) count += isOpenPending(item) ? 1 : 0;
    payload["count"] = count;
  } else if (frame == "seat-status") {
    return textOf(Member("seatStatus", base::Json::object()));
  } else if (frame == "settings") {
    payload["rev"] = Member("settingsRev", 0);
  } else {
    return textOf(Member(frame, base::Json::object()));
  }
  return textOf(payload);
}

// Keys are written without escaping, so they must hold no quote or backslash. The size is above 1
// once a member has been written, which places the commas.
std::string StateEdit::membersText(std::initializer_list<memberName> members) {
  std::string text = "{";
  for (const memberName& member : members) {
    if (text.size() > 1) text += ',';
    text += '"';
    text += member.key;
    text += "\":";
    text += textOf(Member(member.member));
  }
  text += '}';
  return text;
}

// Fills in the payloads last, so a frame touched early in an edit still shows the edit's final
// state. Touching a frame twice yields two changes with the same text.
std::vector<Change> StateEdit::TakeChanges() {
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  for (Change& change : changes) {
    if (change.frame != "event") {
      change.data = payloadOf(change.frame);
    } else if (change.revised) {
      const base::Json* event = Event(change.id);
      change.data = event != nullptr ? textOf(*event) : "";
    }
  }
  // A revised event that is gone has nothing to say.
  std::erase_if(changes,
                [](const Change& change) { return change.revised && change.data.empty(); });
  return changes;
}

// --- EngineState ---------------------------------------------------------------

EngineState::EngineState(base::Clock& clock) : clock_(clock), world_(std::make_unique<World>()) {}

EngineState::~EngineState() = default;

// Merges by name: a member in the document replaces the old one whole, and members it does not
// name stay. Bad input is refused before anything is altered, and listeners are not told of a
// load.
base::Result<void> EngineState::Load(std::string_view json) {
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail(base::Errorf("standin_zib: load: not an object"));
  std::lock_guard lock(world_->mu);
  for (auto& [name, value] : doc->items()) world_->doc[name] = std::move(value);
  return base::Ok();
}

std::string EngineState::Read(std::string_view member) const {
  std::lock_guard lock(world_->mu);
  auto found = world_->doc.find(member);
  // A missing member reads the same as one that holds null.
  if (found == world_->doc.end()) return "null";
  return textOf(found->second);
}

std::string EngineState::Dump() const {
  std::lock_guard lock(world_->mu);
  base::Json doc = base::Json::object();
  for (const auto& [name, value] : world_->doc) doc[name] = value;
  return textOf(doc);
}

// Tokens count up and are not reused. A new listener hears of later edits only; the present state
// is not sent to it.
int EngineState::Subscribe(ChangeListener listener) {
  std::lock_guard lock(world_->mu);
  const int token = world_->nextToken++;
  world_->listeners.emplace(token, std::move(listener));
  return token;
}

void EngineState::Unsubscribe(int token) {
  std::lock_guard lock(world_->mu);
  world_->listeners.erase(token);
}

void EngineState::Edit(const std::function<void(StateEdit& edit)>& edit) {
  std::vector<Change> changes;
  std::vector<ChangeListener> listeners;
  {
    std::lock_guard lock(world_->mu);
    StateEdit state(*world_, clock_);
    edit(state);
    changes = state.TakeChanges();
    if (changes.empty()) return;
    // The listeners are copied so that they can run without the lock, which lets one call Read or
    // Edit itself. One unsubscribed after this point still gets this round.
    for (const auto& [token, listener] : world_->listeners) listeners.push_back(listener);
  }
  for (const ChangeListener& listener : listeners) {
    for (const Change& change : changes) listener(change);
  }
}

base::Result<int64_t> EngineState::AppendEvent(std::string_view eventJSON) {
  base::Result<base::Json> event = base::ParseJSON(eventJSON);
  if (!event) return base::Fail(event.error());
  if (!event->is_object()) return base::Fail(base::Errorf("standin_zib: event: not an object"));
  int64_t id = 0;
  // Edit runs the callback before it returns, so id is set by the time it is read below.
  Edit([&](StateEdit& edit) { id = edit.AppendEvent(std::move(*event)); });
  return id;
}

// Sends the frame's present payload to the listeners without altering the member it shows.
void EngineState::Touch(std::string_view frame) {
  Edit([&](StateEdit& edit) { edit.Touch(frame); });
}

}  // namespace standin::zib
