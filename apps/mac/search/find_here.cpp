// The hits of the open page: the main chat's messages, the open task's
// timeline or the open agent session's transcript, as far as they are
// loaded. Each jumps within the page when chosen. What matches comes from
// findLocally: the state model's index, or a scan of a snapshot without one.

#include <charconv>
#include <iterator>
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

// Search terms become pointers to matching records, and those become hits for whichever page sel
// names. findLocally gets the records from the index or from a scan, hereHits picks the page, and
// the page's method builds its hits newest first. Transcripts are the exception: they are matched
// while their hits are built. Cutting the snippets is put off to each hit's fill, so the records
// must live until then; findLocal's keep owns them and travels in findSource with the terms.
constexpr std::string_view kSessionPrefix = "session:";

void appendNumber(std::string& out, int64_t n) {
  char digits[24];
  // to_chars writes no terminating zero, so only the part up to end is appended. The longest
  // int64_t takes 20 characters with its sign, so 24 are enough and err needs no check.
  const auto [end, err] = std::to_chars(std::begin(digits), std::end(digits), n);
  out.append(std::begin(digits), end);
}

// The fill of a hit whose snippets come from text, which src keeps alive.
std::function<void(findHit&)> snippetsOf(const std::string* text, const findSource& src) {
  // src is captured by value, which gives each fill its own share of the terms and of the lists.
  // The text itself is not copied.
  return [text, src](findHit& hit) { fillSnippets(hit, *text, *src.terms); };
}

// The snapshot's texts that hold terms, found by reading each: what a
// snapshot without an index is searched with, and the answer to a term
// the index's words cannot answer.
findLocal scanned(App& app, const std::vector<std::string>& terms, const appstate::Snapshot& snap) {
  findLocal out;
  if (terms.empty()) return out;
  // The chat matches point at events these rows hold, so the rows are shared into keep below; a
  // plain local vector would be gone on return.
  auto rows = std::make_shared<const std::vector<chatRow>>(app.chatRows(snap));
  for (const chatRow& row : *rows) {
    // Other kinds of row are passed over before their event is read, and they do not count as
    // visited.
    if (row.kind != chatZib && row.kind != chatOwner) continue;
    ++out.visited;
    if (findMatches(row.event->Text, terms)) out.chat.push_back(row.event.get());
  }
  // What the records found are in, for fills run after this step.
  std::shared_ptr<const void> lists[] = {rows, snap.Tasks, snap.OwnerSessions, snap.Task};
  // keep has room for one pointer, so the four owners go into one shared vector. A list the
  // snapshot lacks just adds a null entry.
  out.keep = std::make_shared<const std::vector<std::shared_ptr<const void>>>(std::begin(lists),
                                                                              std::end(lists));
  if (snap.Tasks) {
    for (const zibapi::Task& task : *snap.Tasks) {
      ++out.visited;
      const std::string label = "#" + std::to_string(task.ID) + " " + task.Title.str();
      // Number, title and folder are matched as one text, so each term may be found in a different
      // part. Terms hold no white space, so none can match across the joining spaces.
      if (findMatches(label + " " + task.Dir.str(), terms)) out.titles.push_back(&task);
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

const zibapi::Event* findChatMatches::operator[](size_t i) const {
  // An index match takes two steps: with places 2 and 7, i = 1 reads the list's message 7. Nothing
  // checks i, so it must be below size().
  return list_ != nullptr ? &(*list_)[(*places_)[i]] : events_[i];
}

void fillHits(std::vector<findHit>& hits) {
  for (findHit& hit : hits) {
    if (hit.fill) {
      hit.fill(hit);
      // Cleared once run, so filling the same hits again does not cut their snippets twice.
      hit.fill = nullptr;
    }
    fillHits(hit.more.hits());
  }
}

findLocal App::findLocally(const std::vector<std::string>& terms, const appstate::Snapshot& snap,
                           size_t chatNewest, bool chatTotal) {
  // Without terms the scan returns at once with no matches. A scan ignores chatNewest and
  // chatTotal: it holds every match, so its total is known anyway.
  if (!snap.Search || terms.empty()) return scanned(*this, terms, snap);
  std::optional<appstate::SearchMatches> found =
      snap.Search->Query(terms, {.chatNewest = chatNewest, .chatTotal = chatTotal});
  // Query can decline the terms, and then every text is read instead.
  if (!found) return scanned(*this, terms, snap);
  // Moved to its final place before any pointer into it is taken: the chat places and the record
  // pointers below refer to this object, which keep then owns.
  auto held = std::make_shared<const appstate::SearchMatches>(std::move(*found));
  findLocal out;
  out.visited = held->visited;
  out.chatByTime = held->chatByTime;
  out.chat.SetPlaces(&held->chat, held->events.get(), held->chatTotal);
  out.titles.reserve(held->titles.size());
  out.sessions.reserve(held->sessionsFound.size());
  out.timeline.reserve(held->timeline.size());
  for (size_t at : held->titles) out.titles.push_back(&(*held->tasks)[at]);
  for (size_t at : held->sessionsFound) out.sessions.push_back(&(*held->sessions)[at]);
  // The timeline places fit only the detail they were computed from, so the index's detail and the
  // snapshot's must be the same object. In another timeline the same place could be a different
  // entry or lie past the end.
  if (held->task != nullptr && held->task == snap.Task) {
    for (size_t at : held->timeline) out.timeline.push_back(&(*held->task->Timeline)[at]);
    // Moving the shared pointer leaves the object where it is, so the pointers taken above stay
    // valid.
    out.keep = std::move(held);
  } else if (snap.Task && snap.Task->Timeline) {
    // The index already holds a newer detail than this snapshot's.
    for (const zibapi::TaskTimelineEntry& entry : *snap.Task->Timeline) {
      // Added to the index's own number, as these entries are examined on top of it.
      ++out.visited;
      if (findMatches(entry.Text, terms)) out.timeline.push_back(&entry);
    }
    // Both owners are needed: chat, titles and sessions point into held, the timeline into the
    // snapshot's task.
    std::shared_ptr<const void> lists[] = {held, snap.Task};
    out.keep = std::make_shared<const std::vector<std::shared_ptr<const void>>>(std::begin(lists),
                                                                                std::end(lists));
  } else {
    out.keep = std::move(held);
  }
  return out;
}

std::vector<findHit> App::findHere(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap) {
  const findLocal found = findLocally(terms, snap);
  // Copies the terms, so the fills do not depend on the caller's vector.
  const findSource src{std::make_shared<const std::vector<std::string>>(terms), found.keep};
  std::vector<findHit> hits = hereHits(src, snap, found);
  // The fills run before found goes out of scope, and the hits are returned with their snippets in
  // place.
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::hereHits(const findSource& src, const appstate::Snapshot& snap,
                                   const findLocal& found) {
  // The pages exclude each other and the first that fits answers. With anything else selected
  // there are no hits.
  if (sel == "chat") return chatHits(src, locales::FindLocalMainChat(), found);
  if (selectedTask() != 0) return taskHits(src, snap, found);
  if (sel.starts_with(kSessionPrefix)) return transcriptHits(src, snap);
  return {};
}

findHit App::chatHitOf(const zibapi::Event& event, const std::string& place,
                       const findSource& src) {
  // Copied out because open may run long after this call and must not refer to the event.
  const int64_t id = event.ID;
  const bool excerpt = !event.Excerpt.empty();
  return findHit{
      .key = "chat:" + std::to_string(id),
      .place = place,
      .who = event.Kind == "in" ? locales::FindLocalYou() : "Kuvo",
      .at = event.CreatedAt,
      .open =
          [this, id, excerpt] {
            // Set before showChatEvent, so the preview is already marked open when the message is
            // shown.
            if (excerpt) previewOpen["reply/" + std::to_string(id)] = true;
            showChatEvent(id);
          },
      .fill = snippetsOf(&event.Text.str(), src),
  };
}

std::vector<findHit> App::chatHits(const findSource& src, const std::string& place,
                                   const findLocal& found) {
  std::vector<findHit> hits;
  if (src.terms->empty()) return hits;
  hits.reserve(found.chat.size());
  // Matches are held oldest first and i is unsigned, so it is tested before it is lowered: three
  // matches give 2, 1, 0, and none gives no pass.
  for (size_t i = found.chat.size(); i-- > 0;)
    hits.push_back(chatHitOf(*found.chat[i], place, src));
  return hits;
}

findHit App::entryHitOf(const zibapi::TaskTimelineEntry& entry, int64_t id,
                        const zibapi::TaskDetail& task, const findSource& src) {
  const int64_t at = entry.At;
  // The key "task:" id ":" time ":" kind, written into one string: a task
  // open with a long timeline makes one of these per matching entry.
  std::string key;
  // "task:" is 5 bytes, two numbers take at most 20 each and the two colons 2, which is 47. So 48
  // plus the kind always fits without growing the string.
  key.reserve(48 + entry.Kind.size());
  key += "task:";
  appendNumber(key, id);
  key += ':';
  appendNumber(key, at);
  key += ':';
  key += entry.Kind;
  // open only records the spot, by task, time and kind; it does not scroll or select anything
  // itself.
  return findHit{
      .key = std::move(key),
      .place = task.Task.Title,
      .who = timelineWho(entry.Kind),
      .at = at,
      .shut = task.Task.Status == "closed",
      .task = id,
      .open = [this, id, at,
               kind = entry.Kind] { findSpot = {.sel = taskSel(id), .at = at, .kind = kind}; },
      .fill = snippetsOf(&entry.Text.str(), src),
  };
}

std::vector<findHit> App::taskHits(const findSource& src, const appstate::Snapshot& snap,
                                   const findLocal& found) {
  std::vector<findHit> hits;
  const int64_t id = selectedTask();
  // The snapshot may still hold the detail of another task than the selected one. Its entries
  // would get the wrong id in their keys and jumps, so there are no hits until the two agree.
  if (src.terms->empty() || id == 0 || !snap.Task || snap.TaskID != id || !snap.Task->Timeline) {
    return hits;
  }
  hits.reserve(found.timeline.size());
  for (auto it = found.timeline.rbegin(); it != found.timeline.rend(); ++it) {
    hits.push_back(entryHitOf(**it, id, *snap.Task, src));
  }
  return hits;
}

std::vector<findHit> App::transcriptHits(const findSource& src, const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  if (src.terms->empty() || !sel.starts_with(kSessionPrefix)) return hits;
  const std::string sid = sel.substr(kSessionPrefix.size());
  // The loaded transcript must be that of the selected session, otherwise its messages would be
  // shown as this one's.
  if (snap.Terminal.ID != sid || !snap.Terminal.Messages) return hits;
  std::string agent;
  // The agent's name stays empty when the session is not in the list; the hits are still made.
  if (snap.OwnerSessions) {
    for (const zibapi::OwnerSession& session : *snap.OwnerSessions) {
      if (session.ID == sid) agent = agentName(session.Agent);
    }
  }
  // The fills read the transcript, which they keep with the rest.
  std::shared_ptr<const void> lists[] = {src.keep, snap.Terminal.Messages};
  // src.keep does not cover the transcript, so the fills get a source that owns both.
  const findSource held{src.terms, std::make_shared<const std::vector<std::shared_ptr<const void>>>(
                                       std::begin(lists), std::end(lists))};
  const std::vector<zibapi::SessionMessage>& messages = *snap.Terminal.Messages;
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    // Thinking messages are left out even when they hold the terms.
    if (it->Role == "thinking" || !findMatches(it->Text, *src.terms)) continue;
    const int64_t at = it->At;
    const int seq = static_cast<int>(it->Seq);
    // These hits have no key, so mergeHits, which drops repeats by non-empty keys, keeps them all.
    hits.push_back(findHit{
        .who = sessionWho(it->Role, agent),
        .at = at,
        .open =
            [this, sid, at, seq] {
              findSpot = {.sel = std::string(kSessionPrefix) + sid, .at = at, .seq = seq};
            },
        .fill = snippetsOf(&it->Text.str(), held),
    });
  }
  return hits;
}

}  // namespace kuvo::mac
