// A new task ("POST /api/tasks"), refused as the engine refuses a request it
// cannot run: 400 with the code of the first field at fault.

#include <string>
#include <string_view>

#include "base/utf8.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

constexpr size_t kTitleLimit = 100;
constexpr size_t kPromptLimit = 50000;
constexpr size_t kDefaultTitle = 40;

// The seat record named `name` in the world's seats reply, or null.
const base::Json* seatNamed(StateEdit& edit, std::string_view name) {
  const base::Json& seats = edit.Member("seats", base::Json::object());
  if (!seats.is_object() || !seats.contains("seats") || !seats["seats"].is_array()) return nullptr;
  for (const base::Json& seat : seats["seats"]) {
    if (seat.value("name", "") == name) return &seat;
  }
  return nullptr;
}

std::string bodyText(const base::Json& body, const char* key) {
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
}

// The code of the first field the engine would refuse; empty when none.
std::string createRefusal(StateEdit& edit, const base::Json& body) {
  const std::string prompt = bodyText(body, "prompt");
  const bool attached = body.contains("attachments") && body["attachments"].is_array() &&
                        !body["attachments"].empty();
  if ((prompt.empty() && !attached) || base::RuneCount(prompt) > kPromptLimit) return "prompt";
  const std::string title = bodyText(body, "title");
  if (base::RuneCount(title) > kTitleLimit || title.find_first_of("\r\n") != std::string::npos)
    return "title";
  const std::string cwd = bodyText(body, "cwd");
  if (!cwd.empty() && cwd.front() != '/') return "cwd";
  const base::Json& home = edit.Member("privateDir", "");
  if (!cwd.empty() && home.is_string() && !home.get<std::string>().empty() &&
      (cwd + "/").starts_with(home.get<std::string>() + "/")) {
    return "cwd-private";
  }
  const std::string seat = bodyText(body, "seat");
  if (!seat.empty() && !bodyText(body, "kind").empty()) return "seat-kind-conflict";
  if (!seat.empty()) {
    const base::Json* known = seatNamed(edit, seat);
    if (known == nullptr) return "seat";
    if (!known->value("canLead", false)) return "seat-lead";
  }
  if (body.contains("allow") && body["allow"].is_object()) {
    for (const auto& [lane, chosen] : body["allow"].items()) {
      if (chosen.is_string() && seatNamed(edit, chosen.get<std::string>()) == nullptr)
        return "allow";
    }
  }
  return "";
}

// The name of the world's first seat that can lead a task; empty for none.
std::string firstLead(StateEdit& edit) {
  const base::Json& seats = edit.Member("seats", base::Json::object());
  if (!seats.is_object() || !seats.contains("seats") || !seats["seats"].is_array()) return "";
  for (const base::Json& seat : seats["seats"]) {
    if (seat.value("canLead", false)) return seat.value("name", "");
  }
  return "";
}

Answer createTask(EngineState& data, const Call& call) {
  std::optional<base::Json> body = BodyObject(call);
  if (!body) return BadRequest();
  std::string refused;
  int64_t id = 0;
  data.Edit([&](StateEdit& edit) {
    refused = createRefusal(edit, *body);
    if (!refused.empty()) return;
    const std::string prompt = bodyText(*body, "prompt");
    id = edit.NextID("tasks");
    std::string title = bodyText(*body, "title");
    // Cut between characters: a cut inside one leaves the title invalid UTF-8.
    if (title.empty()) title = prompt.substr(0, base::ByteOffsetOfRune(prompt, kDefaultTitle));
    base::Json task = {{"id", id},
                       {"title", title},
                       {"status", "running"},
                       {"displayState", "working"},
                       {"createdAt", edit.Now()},
                       {"dir", bodyText(*body, "cwd")},
                       {"kind", bodyText(*body, "kind")}};
    // The seat the task was given leads it, as the page's AI line says;
    // without a seat or a kind, the engine gives it its first seat that can
    // lead, as it would route a task left to it.
    std::string seat = bodyText(*body, "seat");
    if (seat.empty() && bodyText(*body, "kind").empty()) seat = firstLead(edit);
    if (!seat.empty()) task["seat"] = seat;
    edit.Member("tasks").push_back(std::move(task));
    edit.Timeline(id).push_back(
        {{"kind", "owner"}, {"at", edit.Now()}, {"text", prompt}, {"id", 1}});
    edit.Touch("tasks", id);
  });
  if (!refused.empty()) return Refusal(400, refused);
  return JSONAnswer({{"id", id}});
}

}  // namespace

void ServeTaskCreate(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("POST", "/api/tasks", [&data](const Call& call) { return createTask(data, call); });
}

}  // namespace standin::zib
