// The main chat and the items that wait for the user: history, sending,
// pending approvals and questions with their answers, the composer's
// suggestion and the engine status.

#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

// Serves the chat over HTTP from one shared state object, which the handlers read and change only
// inside data.Edit. A call is first checked on its own, so a malformed body is refused before the
// state is opened. The edit then fills locals captured by reference, and the answer goes out from
// those. Sending a message and settling a card both append to the same "events" list that the
// history call pages through, so a decision shows up in the chat. ServeChat at the end ties the
// handlers to their routes.
constexpr int64_t kDefaultHistory = 50;

// Both query values fall back to 0 when absent or not a number. For `before` that means no cursor,
// so the newest events are sent; for `limit` it means the default, as does a negative value.
Answer history(EngineState& data, const Call& call) {
  const int64_t before = NumberOf(QueryValue(call, "before").value_or("0")).value_or(0);
  int64_t limit = NumberOf(QueryValue(call, "limit").value_or("0")).value_or(0);
  if (limit <= 0) limit = kDefaultHistory;
  base::Json page = base::Json::object();
  data.Edit([&](StateEdit& edit) {
    const base::Json& all = edit.Member("events");
    // The page's events are the last `limit` before the cursor: found from
    // the end, so a long chat costs the page, not the history.
    std::vector<const base::Json*> found;
    // Relies on events being stored with ascending ids. With ids 1 to 120, before=71 and limit=50,
    // the walk steps over 120 to 71 without counting them, then collects 70 down to 21.
    for (auto it = all.rbegin(); it != all.rend() && std::ssize(found) < limit; ++it) {
      if (before > 0 && it->value("id", int64_t{0}) >= before) continue;
      found.push_back(&*it);
    }
    base::Json events = base::Json::array();
    // The matches were collected newest first; walking them backwards restores chat order, 21 to
    // 70 in the example above.
    for (auto it = found.rbegin(); it != found.rend(); ++it) events.push_back(**it);
    page["events"] = events;
    // Both ids describe the whole history, not the page, so a client can tell that it has reached
    // the start when its first event has the id "oldest". An empty chat gives 0 for both.
    page["oldest"] = all.empty() ? 0 : all.front().value("id", int64_t{0});
    page["watermark"] = all.empty() ? 0 : all.back().value("id", int64_t{0});
  });
  return JSONAnswer(page);
}

// The event is built completely before the edit; inside it the attachments are checked first, and
// only then is anything written. A clientId that is missing or not a string is a bad request,
// while a missing text becomes "".
Answer sendMessage(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body || !(*body)["clientId"].is_string()) return BadRequest();
  base::Json event = base::Json::object();
  event["kind"] = "in";
  event["outlet"] = "app";
  event["text"] = body->value("text", "");
  event["clientId"] = (*body)["clientId"];
  if (body->contains("attachments")) {
    base::Json attachments = base::Json::array();
    for (const base::Json& id : (*body)["attachments"]) attachments.push_back({{"id", id}});
    event["attachments"] = attachments;
  }
  // The event carries a list of task numbers, here with the one entry taken from the handoff, or 0
  // when it names no task.
  if (body->contains("handoff")) event["tasks"] = {(*body)["handoff"].value("task", int64_t{0})};
  int64_t request = 0;
  bool stale = false;
  data.Edit([&](StateEdit& edit) {
    // An attachment the engine no longer holds (or never took) refuses the
    // whole message, as the engine does after a restart.
    if (event.contains("attachments")) {
      const base::Json& known = edit.Member("attachments");
      for (const base::Json& attached : event["attachments"]) {
        bool found = false;
        for (const base::Json& record : known)
          found = found || record.value("id", "") == attached["id"];
        // One unknown id is enough to refuse, even if the others are known. An empty attachment
        // list passes.
        stale = stale || !found;
      }
    }
    // Leaving here keeps a refused message out of the chat and uses up no request number.
    if (stale) return;
    edit.AppendEvent(event);
    request = edit.NextID("requests");
  });
  if (stale) return Refusal(409, "attachment");
  return JSONAnswer({{"requestId", "req-" + std::to_string(request)}});
}

// Settled cards stay in the state with "answered" set and are only filtered out here; settle needs
// them to tell a card settled before from one that never existed.
Answer pending(EngineState& data) {
  base::Json items = base::Json::array();
  data.Edit([&](StateEdit& edit) {
    for (const base::Json& item : edit.Member("pending")) {
      if (!item.value("answered", false)) items.push_back(item);
    }
  });
  return JSONAnswer({{"items", items}});
}

// Settles a pending card: 404 when there is none, 409 with its status when it
// was settled before; else it is answered, a decision event goes into the
// chat and the pending count changes.
Answer settle(EngineState& data, std::string_view target, const std::string& id, std::string status,
              std::optional<int64_t> index) {
  Answer answer;
  data.Edit([&](StateEdit& edit) {
    base::Json* card = nullptr;
    for (base::Json& item : edit.Member("pending")) {
      if (item.value("target", "") != target || item.value("id", "") != id) continue;
      // Without an index the first card with this target and id matches. With one, cards sharing
      // an id are told apart by it, and a card that has no index counts as 0.
      if (index && item.value("index", int64_t{0}) != *index) continue;
      card = &item;
      break;
    }
    if (card == nullptr) {
      answer = Refusal(404, "not-found");
      return;
    }
    if (card->value("answered", false)) {
      answer = JSONAnswer(
          {{"status", card->value("status", "answered")}, {"text", "already settled"}}, 409);
      return;
    }
    (*card)["answered"] = true;
    (*card)["status"] = status;
    base::Json decision = {{"kind", "decision"},
                           {"target", target},
                           {"targetId", id},
                           {"status", status},
                           {"text", status}};
    // Set only for a target addressed by index, so an approval's decision event has no such
    // member.
    if (index) decision["index"] = *index;
    edit.AppendEvent(decision);
    edit.Touch("pending");
    answer = JSONAnswer({{"status", status}});
  });
  return answer;
}

Answer approval(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  const std::string decision = body->value("decision", "");
  if (decision != "approve" && decision != "reject") return BadRequest();
  // The posted verb becomes the stored status: "approve" is kept and answered as "approved",
  // "reject" as "rejected".
  return settle(data, "approval", call.params[0], decision == "approve" ? "approved" : "rejected",
                std::nullopt);
}

Answer question(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  // A body without an index means the first question, 0, which also matches a card stored without
  // one.
  return settle(data, "question", call.params[0], "answered", body->value("index", int64_t{0}));
}

Answer suggest(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  std::string suffix;
  data.Edit([&](StateEdit& edit) {
    const base::Json& known = edit.Member("suggestion", "");
    // A value that is not a string leaves the suffix empty and so ends in the same 503 as no
    // suggestion.
    if (known.is_string()) suffix = known.get<std::string>();
  });
  if (suffix.empty()) return Refusal(503, "no-suggestion");
  return JSONAnswer({{"suffix", suffix}});
}

Answer status(EngineState& data) {
  size_t tasks = 0;
  data.Edit([&](StateEdit& edit) { tasks = edit.Member("tasks").size(); });
  return JSONAnswer({{"ok", true}, {"engine", "standin"}, {"tasks", tasks}});
}

}  // namespace

void ServeChat(Engine& engine) {
  EngineState& data = engine.Data();
  // The lambdas outlive this function. Capturing `data` by reference is sound because it names the
  // engine's own state object, not a local copy, so that state must live as long as the routes.
  engine.Route("GET", "/api/history", [&data](const Call& call) { return history(data, call); });
  engine.Route("POST", "/api/messages",
               [&data](const Call& call) { return sendMessage(data, call); });
  engine.Route("GET", "/api/pending", [&data](const Call&) { return pending(data); });
  engine.Route("POST", "/api/approvals/{}",
               [&data](const Call& call) { return approval(data, call); });
  engine.Route("POST", "/api/questions/{}",
               [&data](const Call& call) { return question(data, call); });
  engine.Route("POST", "/api/suggest", [&data](const Call& call) { return suggest(data, call); });
  engine.Route("GET", "/api/status", [&data](const Call&) { return status(data); });
}

}  // namespace standin::zib
