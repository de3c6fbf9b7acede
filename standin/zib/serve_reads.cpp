// The engine's plain reads: each answers one member of the world, as it is or
// wrapped in an object under one key, from a table.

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
    {"/app/ais", "ais", "sources"},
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
