// The search's results: the open page's hits, the main chat, task titles
// and folders, agent sessions and the engine's full-text hits, merged,
// grouped per task, filtered and cut to 60 every frame; the folder chips;
// and the debounced engine search.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "apps/mac/internal/appstate/search_index.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/search/find.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "base/filepath.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr auto kFindRest = std::chrono::milliseconds(300);
constexpr auto kFindSlack = std::chrono::milliseconds(10);
constexpr size_t kFindLimit = 60;
constexpr size_t kFindFolders = 8;

std::vector<findHit> firstOf(std::vector<findHit> list) {
  if (list.size() > kFindLimit) list.resize(kFindLimit);
  return list;
}

// A task's first hit takes the task's later hits into its `more`.
std::vector<findHit> onePerTask(std::vector<findHit> list) {
  std::vector<findHit> out;
  out.reserve(list.size());
  std::unordered_map<int64_t, size_t> head;
  for (findHit& hit : list) {
    if (hit.task != 0) {
      auto [it, fresh] = head.try_emplace(hit.task, out.size());
      if (!fresh) {
        out[it->second].more.push_back(std::move(hit));
        continue;
      }
    }
    out.push_back(std::move(hit));
  }
  return out;
}

bool taskClosed(const zibapi::Task& task) { return task.Status == "closed"; }

// The hits that are shown, with their snippets made: only these pay for
// their texts.
std::vector<findHit> shown(std::vector<findHit> list) {
  fillHits(list);
  return list;
}

}  // namespace

void App::askFind(const ui::Context& ctx) {
  const std::string q(base::TrimSpace(findText));
  if (q.empty() || q == findAsked) return;
  const base::Duration rested = now() - findTypedAt;
  if (rested < kFindRest) {
    ctx.After(kFindRest - rested + kFindSlack);
    return;
  }
  findAsked = q;
  run([this, q] { state->Find(context(), q); });
}

std::vector<findHit> App::findRemote(const std::vector<std::string>& terms, bool here,
                                     const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  const std::string q(base::TrimSpace(findText));
  if (snap.Find.Query.empty() || snap.Find.Query != q) return hits;
  // The listed task of a hit: through the index when there is one, so a
  // keystroke does not walk the whole task list.
  std::unordered_map<int64_t, const zibapi::Task*> tasks;
  std::vector<std::shared_ptr<const zibapi::Task>> held;
  if (snap.Search) {
    for (const zibapi::SearchHit& found : snap.Find.Hits) {
      if (found.Kind != "task" || tasks.contains(found.Task)) continue;
      std::shared_ptr<const zibapi::Task> task = snap.Search->TaskByID(found.Task);
      tasks[found.Task] = task.get();
      if (task) held.push_back(std::move(task));
    }
  } else if (snap.Tasks) {
    for (const zibapi::Task& task : *snap.Tasks) tasks[task.ID] = &task;
  }
  const int64_t open = selectedTask();
  for (const zibapi::SearchHit& found : snap.Find.Hits) {
    if (found.Kind == "chat") {
      if (here && sel != "chat") continue;
      const int64_t id = found.ID;
      hits.push_back(findHit{
          .key = "chat:" + std::to_string(id),
          .place = locales::FindMainChat(),
          .who = found.Who == "owner" ? locales::FindYou() : "Kuvo",
          .at = found.At,
          .snippet = findSnippet(found.Text, terms),
          .open = [this, id] { openChatHit(id); },
          .longText = findLong(found.Text, terms),
      });
    } else if (found.Kind == "task") {
      const bool mine = found.Task == open && open != 0;
      if (here && !mine) continue;
      auto listed = tasks.find(found.Task);
      const zibapi::Task* task = listed == tasks.end() ? nullptr : listed->second;
      const bool shut = task != nullptr && taskClosed(*task);
      const int64_t id = found.Task;
      const int64_t at = found.At;
      const std::string kind = found.Who;
      hits.push_back(findHit{
          .key = "task:" + std::to_string(id) + ":" + std::to_string(at) + ":" + kind,
          .place = mine ? "" : found.Title,
          .who = timelineWho(kind),
          .at = at,
          .snippet = findSnippet(found.Text, terms),
          .closed = !mine && shut,
          .shut = shut,
          .dir = task != nullptr ? task->Dir : "",
          .task = id,
          .open = [this, id, at, kind] { openTaskHit(id, at, kind); },
          .longText = findLong(found.Text, terms),
      });
    }
  }
  return hits;
}

namespace {

findHit titleHitOf(App* app, std::string base, const zibapi::Task& task) {
  const int64_t id = task.ID;
  const bool shut = taskClosed(task);
  return findHit{
      .place = std::move(base),
      .who = locales::FindTask(),
      .at = std::max(task.CreatedAt, task.ReportedAt),
      .snippet = task.Title,
      .closed = shut,
      .shut = shut,
      .dir = task.Dir,
      .task = id,
      .open = [app, id] { app->selectTask(id); },
  };
}

}  // namespace

std::vector<findHit> App::findTitles(const std::vector<std::string>& terms,
                                     const appstate::Snapshot& snap) {
  std::vector<findHit> hits = titleHits(terms, findLocally(terms, snap));
  fillHits(hits);
  return hits;
}

std::vector<findHit> App::titleHits(const std::vector<std::string>& terms, const findLocal& found) {
  std::vector<findHit> hits;
  if (terms.empty()) return hits;
  hits.reserve(found.titles.size() + found.sessions.size());
  for (const zibapi::Task* task : found.titles) {
    findHit hit = titleHitOf(this, "", *task);
    // Whether the title matched or only the folder names where it was found.
    hit.fill = [task, &terms](findHit& h) {
      const std::string label = "#" + std::to_string(task->ID) + " " + task->Title;
      if (!findMatches(label, terms)) h.place = base::filepath::Base(task->Dir);
    };
    hits.push_back(std::move(hit));
  }
  for (const zibapi::OwnerSession* session : found.sessions) {
    hits.push_back(findHit{
        .place = locales::FindSessionRepo(session->Repo),
        .who = agentName(session->Agent),
        .at = session->Since,
        .open = [this, session = *session] { selectOwnerSession(session); },
        .fill =
            [session, &terms](findHit& h) {
              const std::string text = findSessionLabel(*session) + " — " + session->Summary;
              h.snippet = findSnippet(text, terms);
              h.longText = findLong(text, terms);
            },
    });
  }
  return hits;
}

std::vector<findHit> App::findResults(const appstate::Snapshot& snap) {
  findWider = false;
  findHidden = 0;
  findMainHidden = 0;
  findDirHits.reset();
  const std::vector<std::string> terms = findTerms(findText);
  auto keeps = [this](const findHit& hit) {
    if (findOnlyClosed) return hit.shut;
    return findClosed || !hit.closed;
  };
  auto openFirst = [this](std::vector<findHit> list) {
    std::vector<findHit> out;
    out.reserve(list.size());
    if (findOnlyClosed) {
      for (findHit& hit : list) {
        if (hit.shut) out.push_back(std::move(hit));
      }
    } else if (findClosed) {
      std::stable_partition(list.begin(), list.end(),
                            [](const findHit& hit) { return !hit.closed; });
      out = std::move(list);
    } else {
      for (findHit& hit : list) {
        if (hit.closed) {
          ++findHidden;
        } else {
          out.push_back(std::move(hit));
        }
      }
    }
    return out;
  };

  if (terms.empty()) {
    if (findDir.empty() || findScope == "here") return {};
    std::vector<findHit> tasks;
    if (snap.Tasks) {
      for (const zibapi::Task& task : *snap.Tasks) {
        if (task.Dir == findDir) tasks.push_back(titleHitOf(this, "", task));
      }
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const findHit& a, const findHit& b) { return a.at > b.at; });
    return firstOf(openFirst(std::move(tasks)));
  }

  const findLocal found = findLocally(terms, snap);
  std::vector<findHit> here =
      mergeHits(hereHits(terms, snap, found), findRemote(terms, true, snap));
  if (findScope == "here" && !here.empty()) return shown(firstOf(std::move(here)));

  findWider = findScope == "here";
  if (sel != "chat") {
    const int64_t open = selectedTask();
    std::string openDir;
    if (open != 0 && snap.Task && snap.TaskID == open) openDir = snap.Task->Task.Dir;
    const std::string place = findPlace(snap);
    for (findHit& hit : here) {
      if (hit.place.empty() && hit.task == 0) hit.place = place;
      if (open != 0) hit.dir = openDir;
    }
  }
  // Main-chat hits left out are only counted: the distinct events among
  // the local matches and the hits merged from elsewhere, as the merge
  // would have kept one hit per event.
  std::unordered_set<int64_t> hiddenChat;
  if (findMain) {
    std::vector<findHit> chat = chatHits(terms, locales::FindMainChat(), found);
    here.insert(here.end(), std::make_move_iterator(chat.begin()),
                std::make_move_iterator(chat.end()));
  } else {
    for (const zibapi::Event* event : found.chat) hiddenChat.insert(event->ID);
  }
  std::vector<findHit> merged = mergeHits(std::move(here), findRemote(terms, false, snap));
  std::vector<findHit> all = titleHits(terms, found);
  all.insert(all.end(), std::make_move_iterator(merged.begin()),
             std::make_move_iterator(merged.end()));

  if (!findMain) {
    constexpr std::string_view kChat = "chat:";
    std::erase_if(all, [&](const findHit& hit) {
      if (!hit.key.starts_with(kChat)) return false;
      int64_t id = 0;
      const std::string_view digits = std::string_view(hit.key).substr(kChat.size());
      std::from_chars(digits.data(), digits.data() + digits.size(), id);
      hiddenChat.insert(id);
      return true;
    });
    findMainHidden = static_cast<int64_t>(hiddenChat.size());
  }
  std::map<std::string, int64_t> counts;
  std::set<int64_t> counted;
  for (const findHit& hit : all) {
    if (hit.task == 0 || hit.dir.empty() || !counted.insert(hit.task).second) continue;
    if (keeps(hit)) ++counts[hit.dir];
  }
  findDirHits = std::move(counts);
  if (!findDir.empty()) {
    std::erase_if(all, [this](const findHit& hit) { return hit.dir != findDir; });
  }
  return shown(firstOf(openFirst(onePerTask(std::move(all)))));
}

std::vector<findFolder> App::findFolders(const appstate::Snapshot& snap) {
  struct folder {
    std::string dir;
    int64_t count = 0;
    int64_t latest = 0;
  };
  std::vector<folder> list;
  if (findDirHits) {
    for (const auto& [dir, count] : *findDirHits) list.push_back({dir, count, 0});
    std::stable_sort(list.begin(), list.end(), [](const folder& a, const folder& b) {
      return a.count != b.count ? a.count > b.count : a.dir < b.dir;
    });
  } else if (snap.Tasks) {
    std::map<std::string, folder> byDir;
    for (const zibapi::Task& task : *snap.Tasks) {
      if (task.Dir.empty()) continue;
      const bool shut = taskClosed(task);
      if (shut && !findClosed) continue;
      if (!shut && findOnlyClosed) continue;
      folder& f = byDir[task.Dir];
      f.dir = task.Dir;
      f.latest = std::max({f.latest, task.CreatedAt, task.ReportedAt});
      if (findOnlyClosed ? shut : !shut) ++f.count;
    }
    for (auto& [dir, f] : byDir) list.push_back(std::move(f));
    std::stable_sort(list.begin(), list.end(), [](const folder& a, const folder& b) {
      return a.latest != b.latest ? a.latest > b.latest : a.dir < b.dir;
    });
  }
  folder chosen{findDir, 0, 0};
  for (const folder& f : list) {
    if (f.dir == findDir) chosen = f;
  }
  if (list.size() > kFindFolders) list.resize(kFindFolders);
  if (!findDir.empty() &&
      std::none_of(list.begin(), list.end(), [&](const folder& f) { return f.dir == findDir; })) {
    if (list.size() == kFindFolders) list.pop_back();
    list.push_back(std::move(chosen));
  }
  std::map<std::string, int> bases;
  for (const folder& f : list) ++bases[base::filepath::Base(f.dir)];
  std::vector<findFolder> out;
  out.reserve(list.size());
  for (const folder& f : list) {
    const std::string name = base::filepath::Base(f.dir);
    out.push_back({f.dir, bases[name] > 1 ? shortPath(f.dir) : name, f.count});
  }
  return out;
}

}  // namespace kuvo::mac
