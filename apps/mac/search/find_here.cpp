// The hits of the open page: the main chat's messages, the open task's
// timeline or the open agent session's transcript, as far as they are
// loaded. Each jumps within the page when chosen. What matches comes from
// findLocally: the state model's index, or a scan of a snapshot without one.

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/search_index.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/nav/nav.h"
#include "apps/mac/search/find.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {
namespace {

constexpr std::string_view kSessionPrefix = "session:";

// The fill of a hit whose snippets come from text; text and terms outlive
// the search step that runs it.
std::function<void(findHit&)> snippetsOf(const std::string* text,
                                         const std::vector<std::string>* terms) {
  return [text, terms](findHit& hit) {
    hit.snippet = findSnippet(*text, *terms);
    hit.longText = findLong(*text, *terms);
  };
}

// The snapshot's texts that hold terms, found by reading each: what a
// snapshot without an index is searched with, and the answer to a term
// the index's words cannot answer.
findLocal scanned(App& app, const std::vector<std::string>& terms, const appstate::Snapshot& snap) {
  findLocal out;
  if (terms.empty()) return out;
  auto rows = std::make_shared<const std::vector<chatRow>>(app.chatRows(snap));
  for (const chatRow& row : *rows) {
    if (row.kind != chatZib && row.kind != chatOwner) continue;
    ++out.visited;
    if (findMatches(row.event.Text, terms)) out.chat.push_back(&row.event);
  }
  out.keep = rows;
  if (snap.Tasks) {
    for (const zibapi::Task& task : *snap.Tasks) {
      ++out.visited;
      const std::string label = "#" + std::to_string(task.ID) + " " + task.Title;
      if (findMatches(label + " " + task.Dir, terms)) out.titles.push_back(&task);
    }
  }
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      ++out.visited;
      const std::string title = findSessionLabel(session);
      if (findMatches(title + " " + session.Repo + " " + session.Summary, terms)) {
        out.sessions.push_back(&session);
      }
    }
  }
  if (snap.Task && snap.Task->Timeline) {
    for (const zibapi::TaskTimelineEntry& entry : *snap.Task->Timeline) {
      ++out.visited;
      if (findMatches(entry.Text, terms)) out.timeline.push_back(&entry);
    }
  }
  return out;
}

}  // namespace

void fillHits(std::vector<findHit>& hits) {
  for (findHit& hit : hits) {
    if (hit.fill) {
      hit.fill(hit);
      hit.fill = nullptr;
    }
    fillHits(hit.more);
  }
}

findLocal App::findLocally(const std::vector<std::string>& terms, const appstate::Snapshot& snap) {
  if (!snap.Search || terms.empty()) return scanned(*this, terms, snap);
  std::optional<appstate::SearchMatches> found = snap.Search->Query(terms);
  if (!found) return scanned(*this, terms, snap);
  auto held = std::make_shared<const appstate::SearchMatches>(std::move(*found));
  findLocal out;
  out.visited = held->visited;
  for (size_t at : held->chat) out.chat.push_back(&(*held->events)[at]);
  for (size_t at : held->titles) out.titles.push_back(&(*held->tasks)[at]);
  for (size_t at : held->sessionsFound) out.sessions.push_back(&(*held->sessions)[at]);
  if (held->task != nullptr && held->task == snap.Task) {
    for (size_t at : held->timeline) out.timeline.push_back(&(*held->task->Timeline)[at]);
  } else if (snap.Task && snap.Task->Timeline) {
    // The index already holds a newer detail than this snapshot's.
    for (const zibapi::TaskTimelineEntry& entry : *snap.Task->Timeline) {
      ++out.visited;
      if (findMatches(entry.Text, terms)) out.timeline.push_back(&entry);
    }
  }
  out.keep = std::move(held);
  return out;
}

std::vector<findHit> App::findHere(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap) {
  std::vector<findHit> hits = hereHits(terms, snap, findLocally(terms, snap));
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::findChat(const std::vector<std::string>& terms, const std::string& place,
                                   const appstate::Snapshot& snap) {
  std::vector<findHit> hits = chatHits(terms, place, findLocally(terms, snap));
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::findTask(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap) {
  std::vector<findHit> hits = taskHits(terms, snap, findLocally(terms, snap));
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::findSession(const std::vector<std::string>& terms,
                                      const appstate::Snapshot& snap) {
  std::vector<findHit> hits = transcriptHits(terms, snap);
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::hereHits(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap, const findLocal& found) {
  if (sel == "chat") return chatHits(terms, locales::FindLocalMainChat(), found);
  if (selectedTask() != 0) return taskHits(terms, snap, found);
  if (sel.starts_with(kSessionPrefix)) return transcriptHits(terms, snap);
  return {};
}

std::vector<findHit> App::chatHits(const std::vector<std::string>& terms, const std::string& place,
                                   const findLocal& found) {
  std::vector<findHit> hits;
  if (terms.empty()) return hits;
  hits.reserve(found.chat.size());
  const std::string you = locales::FindLocalYou();
  for (auto it = found.chat.rbegin(); it != found.chat.rend(); ++it) {
    const zibapi::Event& event = **it;
    const int64_t id = event.ID;
    const bool excerpt = !event.Excerpt.empty();
    hits.push_back(findHit{
        .key = "chat:" + std::to_string(id),
        .place = place,
        .who = event.Kind == "in" ? you : "Kuvo",
        .at = event.CreatedAt,
        .open =
            [this, id, excerpt] {
              if (excerpt) previewOpen["reply/" + std::to_string(id)] = true;
              showChatEvent(id);
            },
        .fill = snippetsOf(&event.Text, &terms),
    });
  }
  return hits;
}

std::vector<findHit> App::taskHits(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap, const findLocal& found) {
  std::vector<findHit> hits;
  const int64_t id = selectedTask();
  if (terms.empty() || id == 0 || !snap.Task || snap.TaskID != id || !snap.Task->Timeline) {
    return hits;
  }
  const bool shut = snap.Task->Task.Status == "closed";
  hits.reserve(found.timeline.size());
  for (auto it = found.timeline.rbegin(); it != found.timeline.rend(); ++it) {
    const zibapi::TaskTimelineEntry& entry = **it;
    const int64_t at = entry.At;
    const std::string kind = entry.Kind;
    hits.push_back(findHit{
        .key = "task:" + std::to_string(id) + ":" + std::to_string(at) + ":" + kind,
        .place = snap.Task->Task.Title,
        .who = timelineWho(kind),
        .at = at,
        .shut = shut,
        .task = id,
        .open = [this, id, at, kind] { findSpot = {.sel = taskSel(id), .at = at, .kind = kind}; },
        .fill = snippetsOf(&entry.Text, &terms),
    });
  }
  return hits;
}

std::vector<findHit> App::transcriptHits(const std::vector<std::string>& terms,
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
        .open =
            [this, sid, at, seq] {
              findSpot = {.sel = std::string(kSessionPrefix) + sid, .at = at, .seq = seq};
            },
        .fill = snippetsOf(&it->Text, &terms),
    });
  }
  return hits;
}

}  // namespace kuvo::mac
