// Review pages and research: closing to-dos, searching the work records,
// projects, and research reports with their publishing.

#include <fmt/format.h>

#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// The answer starts as 404 and is replaced only when an item matches, so an absent list and an
// unknown number end the same way. A body that is no object, or a number that does not parse, is
// refused before the state is touched.
Answer closeTodo(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  const std::optional<int64_t> id = NumberOf(call.params.at(0));
  if (!body || !id) return BadRequest();
  // Read before the edit: a note of another type refuses the call, which
  // must not have closed the to-do first.
  const std::string note = body->value("note", "");
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    // Indexing a missing "items" adds a null there, which the array check below then turns away.
    base::Json& items = edit.Member("todos", base::Json::object())["items"];
    if (!items.is_array()) return;
    for (base::Json& item : items) {
      if (item.value("id", int64_t{0}) != *id) continue;
      item["closedAt"] = edit.Now();
      item["closeNote"] = note;
      // Built after both fields are set, so the reply carries the closed item as stored.
      answer = JSONAnswer({{"item", item}});
      return;
    }
  });
  return answer;
}

// Work-record hits whose snippet holds the query (every hit without one).
Answer searchReview(EngineState& data, const Call& call) {
  // The match is an exact substring, case included: "disk" does not find "Disk full".
  const std::string query = QueryValue(call, "q").value_or("");
  base::Json hits = base::Json::array();
  data.Edit([&](StateEdit& edit) {
    for (const base::Json& hit : edit.Member("reviewHits")) {
      if (hit.value("snippet", "").find(query) != std::string::npos) hits.push_back(hit);
    }
  });
  return JSONAnswer({{"hits", hits}, {"total", hits.size()}});
}

// Serves both PUT and DELETE. DELETE goes by the "path" query value, ignores the body, and answers
// an empty object whether or not a record matched.
Answer projects(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  Answer answer = JSONAnswer(base::Json::object());
  data.Edit([&](StateEdit& edit) {
    base::Json& list = edit.Member("projects");
    if (call.method == "DELETE") {
      const std::string path = QueryValue(call, "path").value_or("");
      EraseIf(list, [&](const base::Json& p) { return p.value("path", "") == path; });
      return;
    }
    if (!body || body->value("path", "").empty()) {
      answer = BadRequest();
      return;
    }
    base::Json project = *body;
    project["updatedAt"] = edit.Now();
    // Dropping the old record before appending keeps one record per path. The new body replaces
    // the old one whole and goes last: saving "/a" into ["/a", "/b"] leaves ["/b", "/a"].
    EraseIf(list, [&](const base::Json& p) { return p["path"] == project["path"]; });
    list.push_back(project);
    answer = JSONAnswer({{"project", project}});
  });
  return answer;
}

// Starts a task that works on `prompt`; answers its number.
Answer startTask(EngineState& data, const std::string& title) {
  int64_t id = 0;
  data.Edit([&](StateEdit& edit) {
    id = edit.NextID("tasks");
    edit.Member("tasks").push_back({{"id", id},
                                    {"title", title},
                                    {"status", "running"},
                                    {"displayState", "working"},
                                    {"createdAt", edit.Now()}});
    edit.Touch("tasks", id);
  });
  return JSONAnswer({{"id", id}});
}

// One handler for five verbs. Except for "save", which creates a missing report, an unknown slug
// keeps the 404 set up front.
Answer research(EngineState& data, const Call& call, std::string_view verb) {
  const std::string slug = call.params.at(0);
  std::optional<base::Json> body = BodyObject(call);
  // A saved report's texts, read before the edit: one of another type refuses
  // the call, which must not have made or changed the report first.
  base::Json texts = base::Json::object();
  if (verb == "save" && body) {
    // A key the body leaves out becomes an empty text, so a save without "question" clears the
    // stored one.
    for (const char* key : {"title", "question", "body"}) texts[key] = body->value(key, "");
  }
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json* report = edit.Find("research", "slug", slug);
    if (verb == "save") {
      if (!body) {
        answer = BadRequest();
        return;
      }
      if (report == nullptr) {
        edit.Member("research").push_back({{"slug", slug}, {"status", "draft"}});
        // The pointer is taken again after the append, since Find gave null and the new record
        // lives in the list.
        report = &edit.Member("research").back();
      }
      // Only the three texts are overwritten; slug and status stay, so saving a published report
      // leaves it published.
      report->update(texts);
      answer = JSONAnswer({{"report", *report}, {"changed", true}, {"deployed", false}});
      // Returning here also skips the "researchAnswers" merge at the end.
      return;
    }
    if (report == nullptr) return;
    // Read before any branch changes the status or erases the report, because unpublish and delete
    // both answer with it: "deployed" is true only if the report was published until now.
    const bool published = report->value("status", "") == "published";
    if (verb == "get") {
      answer = JSONAnswer({{"report", *report}});
    } else if (verb == "publish") {
      (*report)["status"] = "published";
      answer = JSONAnswer({{"ok", true}, {"live", true}});
    } else if (verb == "unpublish") {
      (*report)["status"] = "draft";
      answer = JSONAnswer({{"ok", true}, {"deployed", published}, {"site", "unknown"}});
    } else {
      base::Json& list = edit.Member("research");
      // Erasing from the list invalidates `report`, so nothing after this may use it.
      list.erase(std::ranges::find(list, *report));
      answer = JSONAnswer({{"ok", true}, {"deployed", published}, {"site", ""}});
    }
    // The world may give the engine's other outcomes for a verb: a commit
    // warning, a cached or still-up site with its "expires", deployed false.
    const std::string key(verb);
    const base::Json& extra = edit.Member("researchAnswers", base::Json::object());
    // Refusals are left as they are. The `contains` test must come first, as indexing a const
    // object needs an existing key.
    if (answer.status == 200 && verb != "get" && extra.contains(key) && extra[key].is_object()) {
      base::Json merged = base::Json::parse(answer.body);
      // The world's members win over the default ones: with {"deployed": false} for "unpublish", a
      // published report answers false instead of true, while "ok" and "site" stay.
      merged.update(extra[key]);
      answer = JSONAnswer(merged);
    }
  });
  return answer;
}

}  // namespace

// Also guards the review members among the plain reads. Only a stored boolean true refuses; a text
// "true" does not.
std::optional<Answer> ReviewRefused(EngineState& data) {
  bool refused = false;
  data.Edit([&](StateEdit& edit) {
    refused = edit.Member("reviewLocalOnly", base::Json(false)) == base::Json(true);
  });
  if (!refused) return std::nullopt;
  return Refusal(403, "local-only");
}

void ServeReview(Engine& engine) {
  EngineState& data = engine.Data();
  // Every route below answers the section's refusal first when it is on.
  const auto route = [&engine, &data](std::string method, std::string path, RouteHandler handler) {
    engine.Route(std::move(method), std::move(path),
                 [&data, handler = std::move(handler)](const Call& call) {
                   // Checked on each call and not at registration, so a change of the setting
                   // counts from the next request.
                   if (std::optional<Answer> refused = ReviewRefused(data)) return *refused;
                   return handler(call);
                 });
  };
  route("POST", "/api/todos/{}/close", [&data](const Call& call) { return closeTodo(data, call); });
  for (const char* path : {"/api/review/search", "/api/review/recent"}) {
    route("GET", path, [&data](const Call& call) { return searchReview(data, call); });
  }
  auto project = [&data](const Call& call) { return projects(data, call); };
  route("GET", "/api/projects", [&data](const Call&) {
    base::Json list;
    // Copied inside the edit, so the reply is built without holding a reference into the state.
    data.Edit([&](StateEdit& edit) { list = edit.Member("projects"); });
    return JSONAnswer({{"projects", list}});
  });
  route("PUT", "/api/projects", project);
  route("DELETE", "/api/projects", project);
  route("POST", "/api/projects/describe", [&data](const Call& call) {
    std::optional<base::Json> body = BodyObject(call);
    if (!body) return BadRequest();
    return startTask(data, "Describe " + body->value("path", ""));
  });
  route("POST", "/api/research", [&data](const Call& call) {
    std::optional<base::Json> body = BodyObject(call);
    if (!body || body->value("question", "").empty()) return BadRequest();
    return startTask(data, body->value("question", ""));
  });
  const std::pair<const char*, const char*> kResearch[] = {
      {"GET", "get"}, {"PUT", "save"}, {"DELETE", "delete"}};
  for (const auto& [method, verb] : kResearch) {
    // `verb` is captured as a pointer, which stays valid after this function returns because it
    // points to a string literal.
    route(method, "/api/research/{}",
          [&data, verb](const Call& call) { return research(data, call, verb); });
  }
  for (const char* verb : {"publish", "unpublish"}) {
    // Doubled braces come out of the formatting as single ones, giving "/api/research/{}/publish"
    // with the route's own placeholder intact.
    route("POST", fmt::format("/api/research/{{}}/{}", verb),
          [&data, verb](const Call& call) { return research(data, call, verb); });
  }
}

}  // namespace standin::zib
