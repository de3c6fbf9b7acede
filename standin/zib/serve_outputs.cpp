// Output files, highlights, the search over tasks and chat, plug-ins, the
// account link and the feedback drafts.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

Answer outputFile(EngineState& data, const Call& call) {
  const std::string path = QueryValue(call, "path").value_or("");
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json& files = edit.Member("files", base::Json::object());
    if (files.contains(path) && files[path].is_string()) {
      answer =
          Answer{.body = files[path].get<std::string>(), .contentType = "application/octet-stream"};
    }
  });
  return answer;
}

Answer dismiss(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || (!body->contains("ref") && !body->contains("eventId"))) return BadRequest();
  auto dismissed = [&](const base::Json& item) {
    return body->contains("ref") ? item.value("ref", "") == (*body)["ref"]
                                 : item.value("eventId", int64_t{0}) == (*body)["eventId"];
  };
  data.Edit([&](StateEdit& edit) {
    base::Json& highlights = edit.Member("highlights", base::Json::object());
    for (const char* group : {"digests", "records"}) {
      if (highlights[group].is_array()) EraseIf(highlights[group], dismissed);
    }
    // Acknowledged alert items leave the pending part too.
    auto pending = highlights.find("pending");
    if (pending != highlights.end() && pending->is_object() && pending->contains("alerts")) {
      EraseIf((*pending)["alerts"], dismissed);
    }
  });
  return Answer{.status = 204, .body = ""};
}

// Whether text holds every word of the query, in any order and letter case
// (ASCII); a blank query holds nothing.
bool holdsWords(std::string_view text, const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string lower = base::ToLowerASCII(text);
  for (const std::string& word : words) {
    if (lower.find(word) == std::string::npos) return false;
  }
  return true;
}

constexpr int64_t kMostSearchHits = 200;

// A hit per match: task titles, every task's timeline entries (their kind
// as "who") and chat texts ("owner" for what the user wrote).

Answer search(EngineState& data, const Call& call) {
  const std::string query = base::ToLowerASCII(QueryValue(call, "q").value_or(""));
  std::vector<std::string> words;
  for (std::string_view rest = query; !rest.empty();) {
    const size_t gap = rest.find_first_of(" \t\n");
    if (gap != 0) words.emplace_back(rest.substr(0, gap));
    if (gap == std::string_view::npos) break;
    rest.remove_prefix(gap + 1);
  }
  base::Json hits = base::Json::array();
  int64_t total = 0;
  // Every match counts in the total; a long history's common word sends only
  // the first matches, as many as a result list can show.
  auto add = [&](base::Json hit) {
    if (++total <= kMostSearchHits) hits.push_back(std::move(hit));
  };
  data.Edit([&](StateEdit& edit) {
    // The timelines by task number, gathered once: the ordered object would
    // be scanned again for every task of a long history.
    std::unordered_map<std::string_view, const base::Json*> timelines;
    const base::Json& all = edit.Member("timelines", base::Json::object());
    if (all.is_object()) {
      for (auto it = all.begin(); it != all.end(); ++it) timelines.emplace(it.key(), &*it);
    }
    const base::Json none = base::Json::array();
    for (const base::Json& task : edit.Member("tasks")) {
      const int64_t id = task.value("id", int64_t{0});
      auto timeline = timelines.find(std::to_string(id));
      const base::Json& entries =
          timeline == timelines.end() || !timeline->second->is_array() ? none : *timeline->second;
      if (holdsWords(task.value("title", ""), words)) {
        add({{"kind", "task"},
             {"task", id},
             {"title", task["title"]},
             {"at", task.value("createdAt", int64_t{0})},
             {"who", "owner"},
             {"text", task["title"]}});
      }
      for (const base::Json& entry : entries) {
        if (!holdsWords(entry.value("text", ""), words)) continue;
        add({{"kind", "task"},
             {"task", id},
             {"title", task.value("title", "")},
             {"at", entry.value("at", int64_t{0})},
             {"who", entry.value("kind", "")},
             {"text", entry["text"]}});
      }
    }
    for (const base::Json& event : edit.Member("events")) {
      if (!holdsWords(event.value("text", ""), words)) continue;
      add({{"kind", "chat"},
           {"id", event["id"]},
           {"at", event.value("createdAt", int64_t{0})},
           {"who", event.value("kind", "") == "in" ? "owner" : "zib"},
           {"text", event["text"]}});
    }
  });
  return JSONAnswer({{"hits", hits}, {"total", total}});
}

// A plug-in's own endpoint: answers what the world's "pluginAnswers" holds
// for the path below "/api/plugins/", else echoes the call.
Answer plugin(EngineState& data, const Call& call) {
  const std::string below = call.path().substr(std::string_view("/api/plugins/").size());
  base::Json reply = {{"plugin", call.params.at(0)},
                      {"path", below},
                      {"query", call.query()},
                      {"method", call.method}};
  data.Edit([&](StateEdit& edit) {
    base::Json& answers = edit.Member("pluginAnswers", base::Json::object());
    if (answers.contains(below)) reply = answers[below];
  });
  return JSONAnswer(reply);
}

Answer allow(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("device", "").empty()) return BadRequest();
  data.Edit([&](StateEdit& edit) {
    EraseIf(edit.Member("cloudPending"), [&](const base::Json& device) {
      return device.value("device", "") == (*body)["device"];
    });
  });
  return JSONAnswer(base::Json::object());
}

// The account users; an engine without an account link has no such page.
// Unless the world holds a list ("cloudUsers"), an engine joined to an
// account service reads the list there and keeps it. "?last=1" asks for the
// copy the engine kept from its last read ("cloudUsersKept"); before it read
// one, the copy has no time.
Answer users(Engine& engine, const Call& call) {
  EngineState& data = engine.Data();
  const bool last = QueryValue(call, "last").value_or("") == "1";
  const base::Json never = {{"at", 0}, {"accounts", nullptr}};
  bool listed = false;
  data.Edit([&](StateEdit& edit) { listed = edit.Member("cloudUsers", base::Json()).is_object(); });
  std::shared_ptr<AccountWorld> world = engine.World();
  if (!listed && world != nullptr && engine.Cloud().joined) {
    base::Json reply;
    if (last) {
      data.Edit([&](StateEdit& edit) {
        base::Json& kept = edit.Member("cloudUsersKept", base::Json());
        reply = kept.is_object() ? kept : never;
      });
      return JSONAnswer(reply);
    }
    base::Result<base::Json> read = world->Users();
    if (!read) return Refusal(502, read.error().Message());
    data.Edit([&](StateEdit& edit) { edit.Member("cloudUsersKept") = *read; });
    return JSONAnswer(*read);
  }
  Answer answer = Refusal(403, "local-only");
  data.Edit([&](StateEdit& edit) {
    base::Json& users = edit.Member("cloudUsers", base::Json());
    if (!users.is_object()) return;
    answer = JSONAnswer(users);
    if (!last) return;
    base::Json& kept = edit.Member("cloudUsersKept", base::Json());
    answer = JSONAnswer(kept.is_object() ? kept : never);
  });
  return answer;
}

Answer settle(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  const std::optional<int64_t> id = NumberOf(call.params.at(0));
  if (!body || !id) return BadRequest();
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json& drafts = edit.Member("feedback");
    for (auto it = drafts.begin(); it != drafts.end(); ++it) {
      if (it->value("id", int64_t{0}) != *id) continue;
      drafts.erase(it);
      edit.Member("feedbackSettled").push_back({{"id", *id}, {"status", (*body)["status"]}});
      edit.Touch("feedback");
      answer = Answer{.status = 204, .body = ""};
      return;
    }
    for (const base::Json& settled : edit.Member("feedbackSettled")) {
      if (settled.value("id", int64_t{0}) == *id) answer = Refusal(409, "settled");
    }
  });
  return answer;
}

// The practice circle: the world's "circle" member, {"me", "peers", "prefs"};
// by default a named profile with no companions yet.
base::Json& circleWorld(StateEdit& edit) {
  base::Json& circle = edit.Member("circle", base::Json());
  if (!circle.is_object()) {
    circle = {{"me", {{"key", "me"}, {"name", "Alex"}, {"named", true}, {"hidden", false}}},
              {"peers", base::Json::array()},
              {"prefs", {{"notifyStarts", false}}}};
  }
  return circle;
}

Answer circleView(EngineState& data) {
  base::Json view;
  data.Edit([&](StateEdit& edit) { view = circleWorld(edit); });
  return JSONAnswer(view);
}

// Merges the posted fields into the profile or the preferences; a posted
// name counts as chosen.
Answer circlePost(EngineState& data, const Call& call, std::string_view member) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  data.Edit([&](StateEdit& edit) {
    base::Json& target = circleWorld(edit)[std::string(member)];
    for (const auto& [key, value] : body->items()) target[key] = value;
    if (body->contains("name")) target["named"] = true;
  });
  return JSONAnswer({{"ok", true}});
}

}  // namespace

void ServeOutputs(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", "/api/outputs/file",
               [&data](const Call& call) { return outputFile(data, call); });
  engine.Route("POST", "/api/highlights/dismiss",
               [&data](const Call& call) { return dismiss(data, call); });
  engine.Route("GET", "/api/search", [&data](const Call& call) { return search(data, call); });
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
    engine.Route(method, "/api/plugins/{}/*",
                 [&data](const Call& call) { return plugin(data, call); });
  }
  engine.Route("GET", "/api/circle", [&data](const Call&) { return circleView(data); });
  engine.Route("POST", "/api/circle/profile",
               [&data](const Call& call) { return circlePost(data, call, "me"); });
  engine.Route("POST", "/api/circle/prefs",
               [&data](const Call& call) { return circlePost(data, call, "prefs"); });
  engine.Route("POST", "/api/cloud/pending",
               [&data](const Call& call) { return allow(data, call); });
  engine.Route("GET", "/api/cloud/users",
               [&engine](const Call& call) { return users(engine, call); });
  engine.Route("POST", "/api/feedback/{}",
               [&data](const Call& call) { return settle(data, call); });
}

}  // namespace standin::zib
