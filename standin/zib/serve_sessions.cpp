// Agent sessions (one session, its messages with entity tags, its images,
// marking seen) and the seats (roles, models, dispatch).

#include <fmt/format.h>

#include "standin/zib/orca_link.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

Answer session(EngineState& data, const Call& call) {
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    LinkOrcaSessions(edit);
    if (base::Json* found = edit.Find("sessions", "id", call.params.at(0)))
      answer = JSONAnswer(*found);
  });
  return answer;
}

Answer sessionSeen(EngineState& data, const Call& call) {
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json* found = edit.Find("sessions", "id", call.params.at(0));
    if (found == nullptr) return;
    (*found)["seen"] = true;
    edit.Touch("sessions");
    answer = Answer{.status = 204, .body = ""};
  });
  return answer;
}

// The messages' tag changes whenever their number does.
Answer messages(EngineState& data, const Call& call) {
  base::Json list = base::Json::array();
  data.Edit([&](StateEdit& edit) {
    base::Json& all = edit.Member("sessionMessages", base::Json::object());
    if (all.contains(call.params.at(0))) list = all[call.params.at(0)];
  });
  const std::string tag = fmt::format("\"m{}\"", list.size());
  if (call.header("If-None-Match") == tag) return Answer{.status = 304, .body = ""};
  Answer answer = JSONAnswer({{"messages", list}});
  answer.headers.emplace_back("ETag", tag);
  return answer;
}

Answer image(const Call& call) {
  return Answer{.body = fmt::format("image {} {}", call.params.at(1), call.params.at(2)),
                .contentType = "image/png"};
}

// Stores the body's member `key` under `member` and pushes `frame`.
Answer store(EngineState& data, const Call& call, const char* key, const char* member,
             const char* frame) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !body->contains(key)) return BadRequest();
  data.Edit([&](StateEdit& edit) {
    edit.Member("seats", base::Json::object())[member] = (*body)[key];
    edit.Touch(frame);
  });
  return JSONAnswer(base::Json::object());
}

Answer model(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || body->value("name", "").empty()) return Refusal(400, "seat");
  Answer answer = Refusal(404, "not-found");
  data.Edit([&](StateEdit& edit) {
    base::Json& seats = edit.Member("seats", base::Json::object())["seats"];
    if (!seats.is_array()) return;
    for (base::Json& seat : seats) {
      if (seat.value("name", "") != (*body)["name"]) continue;
      seat["model"] = body->value("model", "");
      seat["effort"] = body->value("effort", "");
      edit.Touch("settings");
      answer = JSONAnswer({{"name", (*body)["name"]},
                           {"model", seat["model"]},
                           {"effort", seat["effort"]},
                           {"zoz", false}});
      return;
    }
  });
  return answer;
}

Answer dispatch(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !(*body)["off"].is_boolean()) return BadRequest();
  base::Json state = {{"off", (*body)["off"]}, {"until", nullptr}};
  if (body->contains("for") && (*body)["for"] != "forever") {
    data.Edit([&](StateEdit& edit) { state["until"] = edit.Now() + 2 * 3600 * 1000; });
  }
  data.Edit([&](StateEdit& edit) {
    edit.Member("seatStatus", base::Json::object())["dispatch"] = state;
    edit.Touch("seat-status");
  });
  return JSONAnswer(state);
}

}  // namespace

void ServeSessions(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", "/api/sessions/{}",
               [&data](const Call& call) { return session(data, call); });
  engine.Route("POST", "/api/sessions/{}/seen",
               [&data](const Call& call) { return sessionSeen(data, call); });
  engine.Route("GET", "/api/sessions/{}/messages",
               [&data](const Call& call) { return messages(data, call); });
  engine.Route("GET", "/api/sessions/{}/images/{}/{}",
               [](const Call& call) { return image(call); });
  engine.Route("PUT", "/api/seats/roles", [&data](const Call& call) {
    return store(data, call, "roles", "roles", "settings");
  });
  engine.Route("PUT", "/api/seats/model", [&data](const Call& call) { return model(data, call); });
  engine.Route("PUT", "/api/dispatch", [&data](const Call& call) { return dispatch(data, call); });
}

}  // namespace standin::zib
