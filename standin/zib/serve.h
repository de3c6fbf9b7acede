#pragma once

// Package-private: the stand-in engine's built-in endpoints, one file per
// area (serve_chat.cpp, serve_tasks.cpp, ...), each registering its routes on
// the engine over its world, and the small helpers they share.
//
// Thread contract: routes run on the server's threads; they touch the world
// only through EngineState::Edit.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "standin/zib/engine.h"

namespace standin::zib {

// Registers every built-in endpoint; Engine::Start calls it.
void ServeEndpoints(Engine& engine);

void ServeReads(Engine& engine);       // plain reads of the world, from a table
void ServeChat(Engine& engine);        // main chat and pending cards
void ServeTasks(Engine& engine);       // tasks and the send queue
void ServeTaskCreate(Engine& engine);  // new tasks, with the engine's refusals
void ServeSessions(Engine& engine);    // agent sessions and seats
void ServeTeam(Engine& engine);        // agent team, skills and AI accounts
void ServeReview(Engine& engine);      // review pages and research
void ServeOutputs(Engine& engine);     // outputs, highlights, search, plug-ins, link, feedback
void ServeEnglish(Engine& engine);     // the "english" plug-in
void ServeEvents(Engine& engine);      // the event stream (events.h)
void ServeUploads(Engine& engine);     // attachments: uploads and downloads

// A 200 answer with `body` written as JSON.
Answer JSONAnswer(const base::Json& body, int status = 200);
// The call's body as a JSON object; nullopt when it is not one.
std::optional<base::Json> BodyObject(const Call& call);
// The value of query key `key`, decoded ("+" as a blank, %XX); nullopt when
// the key is absent.
std::optional<std::string> QueryValue(const Call& call, std::string_view key);
// `text` with %XX decoded; "+" as a blank with Plus::kAsBlank (query values).
enum class Plus { kAsBlank, kKept };
std::string PercentDecoded(std::string_view text, Plus plus);
// A decimal number of a path segment; nullopt for anything else.
std::optional<int64_t> NumberOf(std::string_view text);
// Removes the items of a JSON list for which `drop` holds.
template <class Predicate>
void EraseIf(base::Json& list, Predicate drop) {
  if (!list.is_array()) return;
  base::Json kept = base::Json::array();
  for (base::Json& item : list) {
    if (!drop(item)) kept.push_back(std::move(item));
  }
  list = std::move(kept);
}

// The bad-request refusal for a body the engine cannot read.
Answer BadRequest();

// While the world's "reviewLocalOnly" is true the engine refuses the review
// section as a local-only engine does: 403 with the code "local-only".
std::optional<Answer> ReviewRefused(EngineState& data);

}  // namespace standin::zib
