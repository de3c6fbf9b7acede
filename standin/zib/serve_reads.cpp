// The engine's plain reads: each answers one member of the world, as it is or
// wrapped in an object under one key, from a table.

#include <chrono>

#include "standin/zib/orca_link.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

struct Read {
  const char* path;
  const char* member;
  // Empty: the member is the reply (an object). Else the reply is an object
  // with the member (a list) under this key.
  const char* key;
};

constexpr Read kReads[] = {
    {"/api/tasks", "tasks", "tasks"},
    {"/api/tasks/dirs", "taskDirs", ""},
    {"/api/tasks/lock", "taskLock", ""},
    {"/api/sessions", "sessions", "sessions"},
    {"/api/seats", "seats", ""},
    {"/api/seats/status", "seatStatus", ""},
    {"/app/team", "team", ""},
    {"/api/skills", "skills", ""},
    {"/api/accounts", "accounts", ""},
    {"/api/todos", "todos", ""},
    {"/api/review", "review", ""},
    {"/api/research", "research", "reports"},
    {"/api/outputs", "outputs", "outputs"},
    {"/api/highlights", "highlights", ""},
    {"/api/github-daily", "github", "days"},
    {"/api/toolkit", "toolkit", ""},
    {"/api/plugins", "plugins", "plugins"},
    {"/api/cloud/pending", "cloudPending", "devices"},
};

// The AI sources with each quota reading taken now: a reading the world
// holds moves to the engine's clock with its reset times, so that the usage
// and when it resets show as of today, as a live engine's recent reading.
void readQuotasNow(base::Json& sources, int64_t now) {
  if (!sources.is_array()) return;
  for (base::Json& source : sources) {
    if (!source.is_object()) continue;
    auto read = source.find("quotaAt");
    if (read == source.end() || !read->is_number_integer() || read->get<int64_t>() <= 0) continue;
    const int64_t at = read->get<int64_t>();
    *read = now;
    auto quota = source.find("quota");
    if (quota == source.end() || !quota->is_array()) continue;
    for (base::Json& window : *quota) {
      if (!window.is_object()) continue;
      auto reset = window.find("resetsAt");
      if (reset == window.end() || !reset->is_number_integer()) continue;
      *reset = reset->get<int64_t>() + (now - at);
    }
  }
}

Answer read(EngineState& data, const Read& table) {
  base::Json reply;
  data.Edit([&](StateEdit& edit) {
    if (*table.key == '\0') {
      reply = edit.Member(table.member, base::Json::object());
      return;
    }
    if (std::string_view(table.member) == "sessions") LinkOrcaSessions(edit);
    reply = base::Json::object();
    reply[table.key] = edit.Member(table.member);
    if (std::string_view(table.member) == "sessions")
      reply["unreachable"] = edit.Member("unreachable");
  });
  return JSONAnswer(reply);
}

}  // namespace

void ServeReads(Engine& engine) {
  EngineState& data = engine.Data();
  engine.Route("GET", "/app/ais", [&engine](const Call&) {
    base::Json reply = base::Json::object();
    engine.Data().Edit([&](StateEdit& edit) { reply["sources"] = edit.Member("ais"); });
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         engine.Clock().Now().time_since_epoch())
                         .count();
    readQuotasNow(reply["sources"], now);
    return JSONAnswer(reply);
  });
  for (const Read& table : kReads) {
    const std::string_view member = table.member;
    const bool review = member == "todos" || member == "review" || member == "research" ||
                        member == "outputs" || member == "github" || member == "toolkit";
    engine.Route("GET", table.path, [&data, &table, review](const Call&) {
      if (review) {
        if (std::optional<Answer> refused = ReviewRefused(data)) return *refused;
      }
      return read(data, table);
    });
  }
}

}  // namespace standin::zib
