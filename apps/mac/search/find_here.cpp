// The hits of the open page: the main chat's messages, the open task's
// timeline or the open agent session's transcript, as far as they are
// loaded. Each jumps within the page when chosen.

#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/search/find.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {
namespace {

constexpr std::string_view kSessionPrefix = "session:";

}  // namespace

std::vector<findHit> App::findHere(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap) {
  if (sel == "chat") return findChat(terms, locales::FindLocalMainChat(), snap);
  if (selectedTask() != 0) return findTask(terms, snap);
  if (sel.starts_with(kSessionPrefix)) return findSession(terms, snap);
  return {};
}

std::vector<findHit> App::findChat(const std::vector<std::string>& terms, const std::string& place,
                                   const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  if (terms.empty()) return hits;
  const std::vector<chatRow> rows = chatRows(snap);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (it->kind != chatZib && it->kind != chatOwner) continue;
    const zibapi::Event& event = it->event;
    if (!findMatches(event.Text, terms)) continue;
    const int64_t id = event.ID;
    const bool excerpt = !event.Excerpt.empty();
    hits.push_back(findHit{
        .key = "chat:" + std::to_string(id),
        .place = place,
        .who = it->kind == chatZib ? "Kuvo" : locales::FindLocalYou(),
        .at = event.CreatedAt,
        .snippet = findSnippet(event.Text, terms),
        .open =
            [this, id, excerpt] {
              if (excerpt) previewOpen["reply/" + std::to_string(id)] = true;
              showChatEvent(id);
            },
        .longText = findLong(event.Text, terms),
    });
  }
  return hits;
}

std::vector<findHit> App::findTask(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  const int64_t id = selectedTask();
  if (terms.empty() || id == 0 || !snap.Task || snap.TaskID != id || !snap.Task->Timeline) {
    return hits;
  }
  const bool shut = snap.Task->Task.Status == "closed";
  const std::vector<zibapi::TaskTimelineEntry>& timeline = *snap.Task->Timeline;
  for (auto it = timeline.rbegin(); it != timeline.rend(); ++it) {
    if (!findMatches(it->Text, terms)) continue;
    const int64_t at = it->At;
    const std::string kind = it->Kind;
    hits.push_back(findHit{
        .key = "task:" + std::to_string(id) + ":" + std::to_string(at) + ":" + kind,
        .place = snap.Task->Task.Title,
        .who = timelineWho(kind),
        .at = at,
        .snippet = findSnippet(it->Text, terms),
        .shut = shut,
        .task = id,
        .open = [this, id, at, kind] { findSpot = {.sel = taskSel(id), .at = at, .kind = kind}; },
        .longText = findLong(it->Text, terms),
    });
  }
  return hits;
}

std::vector<findHit> App::findSession(const std::vector<std::string>& terms,
                                      const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  if (terms.empty() || !sel.starts_with(kSessionPrefix)) return hits;
  const std::string sid = sel.substr(kSessionPrefix.size());
  if (snap.Terminal.ID != sid || !snap.Terminal.Messages) return hits;
  std::string agent;
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.ID == sid) agent = agentName(session.Agent);
    }
  }
  const std::vector<zibapi::SessionMessage>& messages = *snap.Terminal.Messages;
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->Role == "thinking" || !findMatches(it->Text, terms)) continue;
    const int64_t at = it->At;
    const int seq = static_cast<int>(it->Seq);
    hits.push_back(findHit{
        .who = sessionWho(it->Role, agent),
        .at = at,
        .snippet = findSnippet(it->Text, terms),
        .open =
            [this, sid, at, seq] {
              findSpot = {.sel = std::string(kSessionPrefix) + sid, .at = at, .seq = seq};
            },
        .longText = findLong(it->Text, terms),
    });
  }
  return hits;
}

}  // namespace kuvo::mac
