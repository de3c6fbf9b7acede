// Tasks and the send queue: a task's detail and timeline, messages (delivered into the timeline, or
// queued while the agent works), the state actions with their conflicts, marks, seat and folder,
// and withdrawing or sending queued messages.

#include <fmt/format.h>

#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

Answer taskState(const base::Json& task) {
  return JSONAnswer({{"error", "task-state"}, {"status", task.value("status", "")}}, 409);
}

Answer noContent() { return Answer{.status = 204, .body = ""}; }

// Runs `change` on the task named by the call's first parameter; 404 when
// there is no such task.
Answer withTask(EngineState& data, const Call& call,
                const std::function<Answer(StateEdit&, base::Json&, int64_t)>& change) {
  const std::optional<int64_t> id = NumberOf(call.params.at(0));
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json* task = id ? edit.Task(*id) : nullptr;
    if (task != nullptr) answer = change(edit, *task, *id);
  });
  return answer;
}

Answer detail(EngineState& data, const Call& call) {
  const int64_t from = NumberOf(QueryValue(call, "from").value_or("0")).value_or(0);
  return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
    // Written from the stored timeline: a copy of a long timeline's records
    // for each read made and freed megabytes per chunk of a streaming
    // report. The whole timeline is written in one go, entry by entry only
    // when a position leaves some out.
    const base::Json& all = edit.Timeline(id);
    base::Result<std::string> head = base::EncodeJSON(task);
    if (!head) return Refusal(500, "internal");
    if (from <= 0) {
      base::Result<std::string> timeline = base::EncodeJSON(all);
      if (!timeline) return Refusal(500, "internal");
      return Answer{.body = "{\"task\":" + *head + ",\"timeline\":" + *timeline + "}"};
    }
    // A position past every entry's number is a time, as a search jump asks
    // for the entries from a found message's time on.
    bool byTime = true;
    for (const base::Json& entry : all) byTime = byTime && entry.value("id", int64_t{0}) < from;
    std::string body = "{\"task\":" + *head + ",\"timeline\":[";
    bool first = true;
    for (const base::Json& entry : all) {
      const int64_t at = byTime ? entry.value("at", int64_t{0}) : entry.value("id", int64_t{0});
      if (at < from) continue;
      base::Result<std::string> text = base::EncodeJSON(entry);
      if (!text) return Refusal(500, "internal");
      if (!first) body += ',';
      body += *text;
      first = false;
    }
    body += "]}";
    return Answer{.body = std::move(body)};
  });
}

Answer terminal(EngineState& data, const Call& call) {
  return withTask(data, call, [](StateEdit&, base::Json& task, int64_t) {
    if (task.contains("terminal")) return JSONAnswer(task["terminal"]);
    return JSONAnswer({{"state", "gone"}, {"status", "no terminal"}, {"host", "local"}});
  });
}

bool hasEntry(const base::Json& timeline, const std::string& ref) {
  for (const base::Json& entry : timeline) {
    if (entry.value("ref", "") == ref || std::to_string(entry.value("id", int64_t{0})) == ref) {
      return true;
    }
  }
  return false;
}

// The highest number in a list of records with "id".
int64_t highestID(const base::Json& list) {
  int64_t highest = 0;
  if (!list.is_array()) return highest;
  for (const base::Json& item : list) highest = std::max(highest, item.value("id", int64_t{0}));
  return highest;
}

// The highest number of any queued message, in the main chat's queue or a
// task's.
int64_t highestQueued(base::Json& queue) {
  int64_t highest = highestID(queue["main"]["items"]);
  for (auto& [task, view] : queue["tasks"].items()) {
    highest = std::max(highest, highestID(view["items"]));
  }
  return highest;
}

// A message to a task: refused in a closed task and for a reply to an entry
// the task does not have; queued while the agent is working; otherwise
// written into the timeline, which starts the agent.
Answer message(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !(*body)["clientId"].is_string()) return BadRequest();
  return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
    if (task.value("status", "") == "closed") return taskState(task);
    const std::string reply = body->value("reply", "");
    if (!reply.empty() && !hasEntry(edit.Timeline(id), reply)) {
      return JSONAnswer({{"error", "reply"}}, 409);
    }
    const std::string request = fmt::format("req-{}", edit.NextID("requests"));
    base::Json attachments = body->value("attachments", base::Json::array());
    if (task.value("status", "") == "running") {
      base::Json& queue = edit.Member("queue", base::Json::object());
      if (!queue["main"].is_object()) queue["main"] = base::Json::object();
      if (!queue["tasks"].is_object()) queue["tasks"] = base::Json::object();
      const int64_t item = edit.NextID("queue", highestQueued(queue));
      base::Json& items = queue["tasks"][std::to_string(id)]["items"];
      if (!items.is_array()) items = base::Json::array();
      items.push_back({{"id", item},
                       {"from", "owner"},
                       {"outlet", "app"},
                       {"clientId", (*body)["clientId"]},
                       {"text", body->value("text", "")},
                       {"attachments", attachments},
                       {"createdAt", edit.Now()}});
      edit.Touch("queue", id);
      return JSONAnswer({{"requestId", request}});
    }
    base::Json& timeline = edit.Timeline(id);
    base::Json entry = {{"kind", "owner"},
                        {"at", edit.Now()},
                        {"text", body->value("text", "")},
                        {"id", highestID(timeline) + 1}};
    if (!reply.empty()) entry["reply"] = {{"ref", reply}, {"quote", body->value("quote", "")}};
    timeline.push_back(entry);
    task["status"] = "running";
    task["displayState"] = "working";
    edit.Touch("tasks", id);
    return JSONAnswer({{"requestId", request}});
  });
}

// A state action: `from` lists the statuses it applies to (empty: any but
// closed); the task then takes status `to`.
void action(Engine& engine, std::string_view word, std::vector<std::string> from, std::string to) {
  EngineState& data = engine.Data();
  engine.Route(
      "POST", fmt::format("/api/tasks/{{}}/{}", word), [&data, from, to](const Call& call) {
        return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
          const std::string status = task.value("status", "");
          const bool allowed =
              from.empty() ? status != "closed" : std::ranges::find(from, status) != from.end();
          if (!allowed) return taskState(task);
          task["status"] = to;
          edit.Touch("tasks", id);
          return JSONAnswer({{"status", to}});
        });
      });
}

// A task may say how its reopen goes in a "reopen" object ("resumed",
// "note"); a member it leaves out is left out of the answer, so an answer
// without "resumed" can be told. Without one the old conversation goes on.
Answer reopen(EngineState& data, const Call& call) {
  return withTask(data, call, [](StateEdit& edit, base::Json& task, int64_t id) {
    if (task.value("status", "") != "closed") return taskState(task);
    task["status"] = "idle";
    edit.Touch("tasks", id);
    if (task.contains("reopen") && task["reopen"].is_object()) {
      base::Json answer = task["reopen"];
      answer["status"] = "idle";
      return JSONAnswer(answer);
    }
    return JSONAnswer({{"status", "idle"}, {"resumed", true}, {"note", ""}});
  });
}

void mark(Engine& engine, std::string_view word, std::string key) {
  EngineState& data = engine.Data();
  engine.Route("PUT", fmt::format("/api/tasks/{{}}/{}", word), [&data, key](const Call& call) {
    std::optional<base::Json> body = BodyObject(call);
    if (!body) return BadRequest();
    return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
      task[key] = body->value(key, false);
      edit.Touch("tasks", id);
      return noContent();
    });
  });
}

Answer taskSeen(EngineState& data, const Call& call) {
  return withTask(data, call, [](StateEdit& edit, base::Json& task, int64_t id) {
    task["unseen"] = false;
    edit.Touch("tasks", id);
    return noContent();
  });
}

Answer seat(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("seat", "").empty()) return Refusal(400, "seat");
  return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
    const bool changed = task.value("seat", "") != (*body)["seat"];
    task["seat"] = (*body)["seat"];
    base::Json reply = {{"seat", (*body)["seat"]}, {"changed", changed}, {"resume", false}};
    for (const char* key : {"model", "effort"}) {
      reply[key] = body->contains(key) ? (*body)[key] : base::Json();
      if (body->contains(key)) task[key] = (*body)[key];
    }
    edit.Touch("tasks", id);
    return JSONAnswer(reply);
  });
}

Answer move(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("cwd", "").empty()) return Refusal(400, "cwd");
  return withTask(data, call, [&](StateEdit& edit, base::Json& task, int64_t id) {
    const bool changed = task.value("cwd", "") != (*body)["cwd"];
    task["cwd"] = (*body)["cwd"];
    edit.Touch("tasks", id);
    return JSONAnswer({{"cwd", (*body)["cwd"]}, {"changed", changed}, {"restart", false}});
  });
}

// Takes the queued item with this number out of the queue; null when it was
// delivered already.
std::optional<base::Json> takeQueued(StateEdit& edit, int64_t item) {
  base::Json& queue = edit.Member("queue", base::Json::object());
  // Both members exist before any is held: adding one moves the other.
  if (!queue["main"].is_object()) queue["main"] = base::Json::object();
  if (!queue["tasks"].is_object()) queue["tasks"] = base::Json::object();
  std::vector<base::Json*> views = {&queue["main"]};
  for (auto& [task, view] : queue["tasks"].items()) views.push_back(&view);
  for (base::Json* view : views) {
    base::Json& items = (*view)["items"];
    if (!items.is_array()) continue;
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (it->value("id", int64_t{0}) != item) continue;
      base::Json taken = *it;
      items.erase(it);
      edit.Touch("queue");
      return taken;
    }
  }
  return std::nullopt;
}

Answer queued(EngineState& data, const Call& call, bool now) {
  const std::optional<int64_t> item = NumberOf(call.params.at(0));
  Answer answer = JSONAnswer({{"error", "sent"}}, 409);
  data.Edit([&](StateEdit& edit) {
    std::optional<base::Json> taken = item ? takeQueued(edit, *item) : std::nullopt;
    if (!taken) return;
    if (now) {
      edit.AppendEvent({{"kind", "in"},
                        {"outlet", taken->value("outlet", "app")},
                        {"text", taken->value("text", "")},
                        {"clientId", taken->value("clientId", "")}});
      answer = JSONAnswer(base::Json::object());
      return;
    }
    answer = JSONAnswer({{"text", taken->value("text", "")},
                         {"attachments", taken->value("attachments", base::Json::array())}});
  });
  return answer;
}

}  // namespace

void ServeTasks(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", "/api/tasks/{}", [&data](const Call& call) { return detail(data, call); });
  engine.Route("GET", "/api/tasks/{}/terminal",
               [&data](const Call& call) { return terminal(data, call); });
  engine.Route("POST", "/api/tasks/{}/seen",
               [&data](const Call& call) { return taskSeen(data, call); });
  engine.Route("POST", "/api/tasks/{}/messages",
               [&data](const Call& call) { return message(data, call); });
  action(engine, "stop", {"running", "idle"}, "stopped");
  action(engine, "close", {}, "closed");
  action(engine, "interrupt", {"running"}, "idle");
  action(engine, "go", {"idle", "stopped"}, "running");
  engine.Route("POST", "/api/tasks/{}/reopen",
               [&data](const Call& call) { return reopen(data, call); });
  mark(engine, "pin", "pinned");
  mark(engine, "later", "later");
  engine.Route("PUT", "/api/tasks/{}/seat", [&data](const Call& call) { return seat(data, call); });
  engine.Route("PUT", "/api/tasks/{}/cwd", [&data](const Call& call) { return move(data, call); });
  engine.Route("DELETE", "/api/queue/{}",
               [&data](const Call& call) { return queued(data, call, /*now=*/false); });
  engine.Route("POST", "/api/queue/{}/now",
               [&data](const Call& call) { return queued(data, call, /*now=*/true); });
}

}  // namespace standin::zib
