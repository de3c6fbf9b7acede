// The search's results: the open page's hits, the main chat, task titles
// and folders, agent sessions and the engine's full-text hits, merged,
// grouped per task, filtered and cut to 60 every frame; the folder chips;
// and the debounced engine search.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// A size is compared before any byte.
bool taskClosed(const zibapi::Task& task) { return std::string_view(task.Status) == "closed"; }

// Whether the engine's answer to the query holds a main-chat hit, which
// findRemote then makes: what findRemote reads, so known before it runs.
bool engineNamesChat(std::string_view findText, const appstate::Snapshot& snap) {
  const std::string_view q = base::TrimSpace(findText);
  if (snap.Find.Query.empty() || snap.Find.Query != q) return false;
  return std::any_of(snap.Find.Hits.begin(), snap.Find.Hits.end(),
                     [](const zibapi::SearchHit& hit) { return hit.Kind == "chat"; });
}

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

std::vector<findHit> App::findRemote(const findSource& src, bool here,
                                     const appstate::Snapshot& snap) {
  std::vector<findHit> hits;
  const std::string q(base::TrimSpace(findText));
  if (snap.Find.Query.empty() || snap.Find.Query != q) return hits;
  const std::vector<std::string>& terms = *src.terms;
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
  // The engine's texts are few and short: each fill keeps its own.
  auto snippets = [&terms](const std::string& text) {
    return [text, terms](findHit& hit) { fillSnippets(hit, text, terms); };
  };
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
          .open = [this, id] { openChatHit(id); },
          .fill = snippets(found.Text),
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
          .closed = !mine && shut,
          .shut = shut,
          .dir = task != nullptr ? task->Dir : "",
          .task = id,
          .open = [this, id, at, kind] { openTaskHit(id, at, kind); },
          .fill = snippets(found.Text),
      });
    }
  }
  return hits;
}

const findEngineMade& App::findEngineHits(const findSource& src, const appstate::Snapshot& snap) {
  findEngineMade& e = findEngine;
  const auto* answer = static_cast<const std::vector<zibapi::SearchHit>*>(e.answer.get());
  wording words = currentWording(now());
  if (e.here != nullptr && e.seq == snap.Find.seq && e.query == snap.Find.Query &&
      answer != nullptr && *answer == snap.Find.Hits && e.text == findText && e.sel == sel &&
      e.open == selectedTask() && e.search.get() == snap.Search.get() &&
      e.tasks.get() == snap.Tasks.get() && e.words == words) {
    return e;
  }
  e = findEngineMade{
      .seq = snap.Find.seq,
      .query = snap.Find.Query,
      .answer = std::make_shared<const std::vector<zibapi::SearchHit>>(snap.Find.Hits),
      .text = findText,
      .sel = sel,
      .open = selectedTask(),
      .search = snap.Search,
      .tasks = snap.Tasks,
      .words = std::move(words),
      .here = std::make_shared<const std::vector<findHit>>(findRemote(src, true, snap)),
      .all = std::make_shared<const std::vector<findHit>>(findRemote(src, false, snap))};
  return e;
}

findHit App::titleHitOf(const zibapi::Task& task, const findSource* src) {
  const int64_t id = task.ID;
  const bool shut = taskClosed(task);
  findHit hit{
      .who = locales::FindTask(),
      .at = std::max(task.CreatedAt, task.ReportedAt),
      .snippet = task.Title,
      .closed = shut,
      .shut = shut,
      .dir = task.Dir,
      .task = id,
      .open = [this, id] { selectTask(id); },
  };
  if (src != nullptr) {
    // Whether the title matched or only the folder names where it was found.
    hit.fill = [record = &task, src = *src](findHit& h) {
      const std::string label = "#" + std::to_string(record->ID) + " " + record->Title.str();
      if (!findMatches(label, *src.terms)) h.place = base::filepath::Base(record->Dir);
    };
  }
  return hit;
}

findHit App::sessionHitOf(const zibapi::OwnerSession& session, const findSource& src) {
  return findHit{
      .place = locales::FindSessionRepo(session.Repo),
      .who = agentName(session.Agent),
      .at = session.Since,
      .open = [this, session] { selectOwnerSession(session); },
      .fill =
          [record = &session, src](findHit& h) {
            const std::string text = findSessionLabel(*record) + " — " + record->Summary;
            fillSnippets(h, text, *src.terms);
          },
  };
}

namespace {

// A result before it is made: what its order, its task's grouping, the
// filters and the counts read, and the record it is made of. A query that
// nearly every record matches finds a hundred thousand of these; only the
// at most 60 shown (and their tasks' other hits) are made into hits.
struct pending {
  enum class kind : uint8_t { title, session, chat, entry, made };
  kind from = kind::made;
  bool closed = false;
  bool shut = false;
  bool mainChat = false;  // a chat message placed as the main chat's, not the open page's
  bool placed = false;    // a made hit that takes the open page's name as its place
  // Among hits of the same time: the open page's first, then the main
  // chat's, then the engine's.
  uint8_t rank = 0;
  int64_t at = 0;
  int64_t task = 0;
  std::string_view dir;
  const void* record = nullptr;  // by kind: Task, OwnerSession, Event, TaskTimelineEntry, findHit
};

// A hit's identity for dropping duplicates (findHit::key) without making
// the key: an event id, or a task, time and kind.
struct pendingKey {
  bool chat = false;
  int64_t id = 0;  // chat: the event; else the task
  int64_t at = 0;
  std::string_view kind;
  bool operator==(const pendingKey&) const = default;
};

struct pendingKeyHash {
  size_t operator()(const pendingKey& k) const {
    return std::hash<int64_t>()(k.id) * 31 + std::hash<int64_t>()(k.at) * 7 +
           std::hash<std::string_view>()(k.kind) + (k.chat ? 1 : 0);
  }
};

// A made hit's key read back: "chat:" id, or "task:" id ":" time ":" kind.
std::optional<pendingKey> madeKey(const findHit& hit) {
  auto number = [](std::string_view& rest) {
    int64_t n = 0;
    auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    return n;
  };
  std::string_view rest = hit.key;
  if (rest.starts_with("chat:")) {
    rest.remove_prefix(5);
    return pendingKey{.chat = true, .id = number(rest)};
  }
  if (rest.starts_with("task:")) {
    rest.remove_prefix(5);
    const int64_t id = number(rest);
    const int64_t at = number(rest);
    return pendingKey{.id = id, .at = at, .kind = rest};
  }
  return std::nullopt;
}

findHit& madeOf(const pending& p) { return *static_cast<findHit*>(const_cast<void*>(p.record)); }

pending pendingOf(const findHit& hit) {
  return pending{.from = pending::kind::made,
                 .closed = hit.closed,
                 .shut = hit.shut,
                 .at = hit.at,
                 .task = hit.task,
                 .dir = hit.dir,
                 .record = &hit};
}

bool chatKeyed(const pending& p) {
  return p.from == pending::kind::chat ||
         (p.from == pending::kind::made && madeOf(p).key.starts_with("chat:"));
}

// Whether its hit's key is "task:": one of a task's messages, which the
// preview lists and counts.
bool taskKeyed(const pending& p) {
  return p.from == pending::kind::entry ||
         (p.from == pending::kind::made && madeOf(p).key.starts_with("task:"));
}

// The hits made whole from the start, where the results made of them (the
// shown ones now, their tasks' other hits when the preview reads them)
// copy them from.
struct madeHits {
  std::shared_ptr<const std::vector<findHit>> remoteHere;
  std::shared_ptr<const std::vector<findHit>> remoteAll;
  std::vector<findHit> transcript;
};

// The hit of a pending result but for the open page's name as its place;
// task is the open task's detail when p is one of its entries.
findHit hitOf(App& app, const pending& p, const zibapi::TaskDetail* task, const findSource& src) {
  findHit hit;
  switch (p.from) {
    case pending::kind::title:
      hit = app.titleHitOf(*static_cast<const zibapi::Task*>(p.record), &src);
      break;
    case pending::kind::session:
      hit = app.sessionHitOf(*static_cast<const zibapi::OwnerSession*>(p.record), src);
      break;
    case pending::kind::chat:
      hit = app.chatHitOf(*static_cast<const zibapi::Event*>(p.record),
                          p.mainChat ? locales::FindMainChat() : locales::FindLocalMainChat(), src);
      break;
    case pending::kind::entry:
      hit = app.entryHitOf(*static_cast<const zibapi::TaskTimelineEntry*>(p.record), p.task, *task,
                           src);
      hit.dir = std::string(p.dir);
      break;
    case pending::kind::made:
      hit = madeOf(p);
      hit.dir = std::string(p.dir);
      break;
  }
  return hit;
}

// What the shown results' other hits are made of when the preview reads
// them: the records, each result's in one run, and what the hits read.
struct laterHits {
  std::vector<pending> members;
  std::shared_ptr<const madeHits> made;
  std::shared_ptr<const zibapi::TaskDetail> task;
  findSource src;
};

// Drops, over lists taken in order, each result whose key an earlier one
// had (the first one stays), as mergeHits does. The main chat's messages
// are one per event, so only those an engine hit also names are looked up.
class dropSeen {
 public:
  explicit dropSeen(const std::unordered_set<int64_t>& named) : named_(named) {}
  void operator()(std::vector<pending>& list) {
    std::erase_if(list, [this](const pending& p) {
      std::optional<pendingKey> key;
      switch (p.from) {
        case pending::kind::chat: {
          const auto& event = *static_cast<const zibapi::Event*>(p.record);
          if (!named_.contains(event.ID)) return false;
          key = pendingKey{.chat = true, .id = event.ID};
          break;
        }
        case pending::kind::entry: {
          const auto& entry = *static_cast<const zibapi::TaskTimelineEntry*>(p.record);
          key = pendingKey{.id = p.task, .at = entry.At, .kind = entry.Kind};
          break;
        }
        case pending::kind::made:
          key = madeKey(madeOf(p));
          break;
        default:
          break;
      }
      return key && !seen_.insert(*key).second;
    });
  }

 private:
  const std::unordered_set<int64_t>& named_;
  std::unordered_set<pendingKey, pendingKeyHash> seen_;
};

// Whether the list is the open task's entries, each older than the one
// before: their keys differ by time, so none repeats another.
bool apartInTime(const std::vector<pending>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].from != pending::kind::entry || (i > 0 && list[i].at >= list[i - 1].at)) {
      return false;
    }
  }
  return true;
}

bool newer(const pending* a, const pending* b) { return a->at > b->at; }

// The chat's matches newest first, read only as far as they are taken:
// when the events are in time order, a broad query's hundred thousand
// matches cost the few shown.
class chatStream {
 public:
  chatStream(const findLocal& found, bool main, uint8_t rank)
      : found_(found), main_(main), rank_(rank) {}
  bool more() const { return next_ < found_.chat.size(); }
  // Whether the next one comes before p in the order shown.
  bool before(const pending& p) const {
    const int64_t at = event()->CreatedAt;
    return at > p.at || (at == p.at && rank_ < p.rank);
  }
  const pending* take() {
    const zibapi::Event* e = event();
    ++next_;
    return &taken_.emplace_back(pending{.from = pending::kind::chat,
                                        .mainChat = main_,
                                        .rank = rank_,
                                        .at = e->CreatedAt,
                                        .record = e});
  }

 private:
  const zibapi::Event* event() const { return found_.chat[found_.chat.size() - 1 - next_]; }
  const findLocal& found_;
  bool main_;
  uint8_t rank_;
  size_t next_ = 0;
  std::deque<pending> taken_;
};

// The results of the lists newest first, a tie in the order of the lists
// and within each: what a stable sort of the lists one after the other
// gives. Each list is most often in order already (a history oldest first,
// read backwards), so it is merged as it is.
std::vector<const pending*> newestFirst(std::initializer_list<const std::vector<pending>*> lists) {
  std::vector<std::vector<const pending*>> runs;
  size_t total = 0;
  for (const std::vector<pending>* list : lists) {
    std::vector<const pending*> run;
    run.reserve(list->size());
    for (const pending& p : *list) run.push_back(&p);
    if (!std::is_sorted(run.begin(), run.end(), newer)) {
      std::stable_sort(run.begin(), run.end(), newer);
    }
    total += run.size();
    runs.push_back(std::move(run));
  }
  std::vector<const pending*> out;
  out.reserve(total);
  std::vector<size_t> next(runs.size(), 0);
  for (size_t taken = 0; taken < total; ++taken) {
    size_t best = runs.size();
    for (size_t r = 0; r < runs.size(); ++r) {
      if (next[r] == runs[r].size()) continue;
      if (best == runs.size() || newer(runs[r][next[r]], runs[best][next[best]])) best = r;
    }
    out.push_back(runs[best][next[best]++]);
  }
  return out;
}

// The results of each task, found by sorting them by task rather than by a
// table entry per result: a query that nearly every task matches groups
// ten thousand of them every keystroke.
struct taskRuns {
  // By position: the position of its task's first result, its own for the
  // first and for a result of no task.
  std::vector<size_t> head;
  // By position: whether it is its task's first result with a folder, the
  // one the folder counts read.
  std::vector<uint8_t> firstWithDir;
};

constexpr size_t kFewRuns = 8;

taskRuns groupsOf(const std::vector<const pending*>& all) {
  std::vector<std::pair<int64_t, size_t>> byTask;  // task, position
  byTask.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->task != 0) byTask.emplace_back(all[i]->task, i);
  }
  // The list is a few runs in task order (the titles in the task list's,
  // the open task's entries), merged at the cost of a pass each; a list of
  // many is sorted.
  std::vector<size_t> runEnds;
  for (size_t i = 1; i < byTask.size() && runEnds.size() <= kFewRuns; ++i) {
    if (byTask[i] < byTask[i - 1]) runEnds.push_back(i);
  }
  if (runEnds.size() > kFewRuns) {
    std::sort(byTask.begin(), byTask.end());
  } else {
    runEnds.push_back(byTask.size());
    for (size_t r = 0; r + 1 < runEnds.size(); ++r) {
      std::inplace_merge(byTask.begin(), byTask.begin() + static_cast<std::ptrdiff_t>(runEnds[r]),
                         byTask.begin() + static_cast<std::ptrdiff_t>(runEnds[r + 1]));
    }
  }
  taskRuns out{.head = std::vector<size_t>(all.size()),
               .firstWithDir = std::vector<uint8_t>(all.size(), 0)};
  std::iota(out.head.begin(), out.head.end(), size_t{0});
  for (size_t from = 0; from < byTask.size();) {
    bool dirSeen = false;
    size_t to = from;
    for (; to < byTask.size() && byTask[to].first == byTask[from].first; ++to) {
      const size_t i = byTask[to].second;
      out.head[i] = byTask[from].second;
      if (!dirSeen && !all[i]->dir.empty()) {
        out.firstWithDir[i] = 1;
        dirSeen = true;
      }
    }
    from = to;
  }
  return out;
}

}  // namespace

std::vector<findHit> App::findResults(const appstate::Snapshot& snap) {
  findWider = false;
  findHidden = 0;
  findMainHidden = 0;
  findDirHits.reset();
  findMade = 0;
  const std::vector<std::string> terms = findTerms(findText);
  auto keeps = [this](bool closed, bool shut) {
    if (findOnlyClosed) return shut;
    return findClosed || !closed;
  };

  if (terms.empty()) {
    if (findDir.empty() || findScope == "here") return {};
    std::vector<findHit> tasks;
    if (snap.Tasks) {
      for (const zibapi::Task& task : *snap.Tasks) {
        if (task.Dir == findDir) tasks.push_back(titleHitOf(task, nullptr));
      }
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const findHit& a, const findHit& b) { return a.at > b.at; });
    std::vector<findHit> out;
    for (findHit& hit : tasks) {
      if (keeps(hit.closed, hit.shut)) {
        out.push_back(std::move(hit));
      } else if (!findOnlyClosed) {
        ++findHidden;
      }
    }
    if (findClosed && !findOnlyClosed) {
      std::stable_partition(out.begin(), out.end(), [](const findHit& hit) { return !hit.closed; });
    }
    return firstOf(std::move(out));
  }

  // The chat's matches are taken newest first as far as they are shown,
  // at most 60, unless an engine hit names one of them (to drop it, each
  // must be looked at); those left out are counted.
  const findLocal found =
      findLocally(terms, snap, engineNamesChat(findText, snap) ? SIZE_MAX : kFindLimit,
                  /*chatTotal=*/!findMain);
  const findSource src{std::make_shared<const std::vector<std::string>>(terms), found.keep};
  const int64_t open = selectedTask();
  const bool onChat = sel == "chat";

  // The few hits made whole from the start: the engine's, and the open
  // session's transcript.
  auto made = std::make_shared<madeHits>();
  const findEngineMade& engine = findEngineHits(src, snap);
  made->remoteHere = engine.here;
  made->remoteAll = engine.all;
  const std::vector<findHit>& remoteHere = *made->remoteHere;
  const std::vector<findHit>& remoteAll = *made->remoteAll;
  std::vector<findHit>& transcript = made->transcript;
  if (!onChat && open == 0) transcript = transcriptHits(src, snap);
  std::unordered_set<int64_t> named;  // events an engine hit names
  for (const std::vector<findHit>* list : {&remoteHere, &remoteAll}) {
    for (const findHit& hit : *list) {
      if (std::optional<pendingKey> key = madeKey(hit); key && key->chat) named.insert(key->id);
    }
  }
  // The chat's matches are taken as they are shown, unless an engine hit
  // names one of them or they are not in time order: then the index gave
  // every one.
  const bool chatLater = found.chatByTime && named.empty();
  auto chatOf = [&](bool main) {
    std::vector<pending> list;
    list.reserve(found.chat.size());
    for (size_t i = found.chat.size(); i-- > 0;) {
      const zibapi::Event* event = found.chat[i];
      list.push_back(
          {.from = pending::kind::chat, .mainChat = main, .at = event->CreatedAt, .record = event});
    }
    return list;
  };

  // The open page's results, then the engine's for it.
  std::vector<pending> hereLocal;
  if (onChat) {
    if (!chatLater) hereLocal = chatOf(false);
  } else if (open != 0 && snap.Task && snap.TaskID == open && snap.Task->Timeline) {
    const bool shut = snap.Task->Task.Status == "closed";
    hereLocal.reserve(found.timeline.size());
    for (auto it = found.timeline.rbegin(); it != found.timeline.rend(); ++it) {
      hereLocal.push_back({.from = pending::kind::entry,
                           .shut = shut,
                           .at = (*it)->At,
                           .task = open,
                           .record = *it});
    }
  } else {
    for (findHit& hit : transcript) hereLocal.push_back(pendingOf(hit));
  }
  std::vector<pending> hereRemote;
  for (const findHit& hit : remoteHere) hereRemote.push_back(pendingOf(hit));
  {
    dropSeen drop(named);
    if (!hereRemote.empty() || !apartInTime(hereLocal)) drop(hereLocal);
    drop(hereRemote);
  }
  const std::vector<const pending*> here = newestFirst({&hereLocal, &hereRemote});

  auto make = [&](const pending& p) {
    ++findMade;
    findHit hit = hitOf(*this, p, snap.Task.get(), src);
    if (p.placed) hit.place = findPlace(snap);
    return hit;
  };

  const bool chatHere = onChat && chatLater && !found.chat.empty();
  if (findScope == "here" && (!here.empty() || chatHere)) {
    chatStream chat(found, false, 0);
    std::vector<findHit> out;
    for (size_t i = 0; out.size() < kFindLimit && (i < here.size() || (chatHere && chat.more()));) {
      if (chatHere && chat.more() && (i == here.size() || chat.before(*here[i]))) {
        out.push_back(make(*chat.take()));
      } else {
        out.push_back(make(*here[i++]));
      }
    }
    return shown(std::move(out));
  }

  findWider = findScope == "here";
  // The open page's results that stayed, newest first, placed as the
  // results of the whole search show them.
  std::vector<pending> kept;
  kept.reserve(here.size());
  for (const pending* p : here) kept.push_back(*p);
  if (!onChat) {
    std::string_view openDir;
    if (open != 0 && snap.Task && snap.TaskID == open) openDir = snap.Task->Task.Dir;
    for (pending& p : kept) {
      if (p.from == pending::kind::made && madeOf(p).place.empty() && p.task == 0) p.placed = true;
      if (open != 0) p.dir = openDir;
    }
  }
  // With the main chat open, its messages are among the open page's.
  std::vector<pending> chatMain;
  if (findMain && !onChat && !chatLater) chatMain = chatOf(true);
  for (pending& p : chatMain) p.rank = 1;
  std::vector<pending> rest;
  for (const findHit& hit : remoteAll) rest.push_back(pendingOf(hit));
  for (pending& p : rest) p.rank = 2;
  {
    // The open page's results have no repeats left: their keys are only
    // needed when a later list may repeat one.
    dropSeen drop(named);
    if (!chatMain.empty() || !rest.empty()) drop(kept);
    drop(chatMain);
    drop(rest);
  }
  const std::vector<const pending*> merged = newestFirst({&kept, &chatMain, &rest});

  std::vector<pending> titles;
  titles.reserve(found.titles.size() + found.sessions.size());
  for (const zibapi::Task* task : found.titles) {
    const bool shut = taskClosed(*task);
    titles.push_back({.from = pending::kind::title,
                      .closed = shut,
                      .shut = shut,
                      .at = std::max(task->CreatedAt, task->ReportedAt),
                      .task = task->ID,
                      .dir = task->Dir,
                      .record = task});
  }
  // Title hits lead, newest activity first. The task list comes in the
  // engine's order, which may be oldest first, and the cut to 60 keeps the
  // latest, as the note says, only when the newest come first.
  auto newerTitle = [](const pending& a, const pending& b) { return newer(&a, &b); };
  if (!std::is_sorted(titles.begin(), titles.end(), newerTitle)) {
    std::stable_sort(titles.begin(), titles.end(), newerTitle);
  }
  for (const zibapi::OwnerSession* session : found.sessions) {
    titles.push_back({.from = pending::kind::session, .at = session->Since, .record = session});
  }
  std::vector<const pending*> all;
  all.reserve(titles.size() + merged.size());
  for (const pending& p : titles) all.push_back(&p);
  all.insert(all.end(), merged.begin(), merged.end());

  if (!findMain) {
    // Main-chat results left out are only counted: the distinct events
    // among the local matches and the engine's hits merged in.
    std::unordered_set<int64_t> elsewhere;
    for (const pending* p : all) {
      if (p->from == pending::kind::made && chatKeyed(*p)) {
        elsewhere.insert(madeKey(madeOf(*p))->id);
      }
    }
    if (!elsewhere.empty()) {
      for (size_t i = 0; i < found.chat.size(); ++i) elsewhere.erase(found.chat[i]->ID);
    }
    findMainHidden = static_cast<int64_t>(found.chat.total().value() + elsewhere.size());
    std::erase_if(all, [](const pending* p) { return chatKeyed(*p); });
  }
  taskRuns groups = groupsOf(all);
  {
    std::unordered_map<std::string_view, int64_t> counts;
    for (size_t i = 0; i < all.size(); ++i) {
      const pending* p = all[i];
      if (groups.firstWithDir[i] != 0 && keeps(p->closed, p->shut)) ++counts[p->dir];
    }
    findDirHits.emplace();
    for (const auto& [dir, n] : counts) findDirHits->emplace(std::string(dir), n);
  }
  if (!findDir.empty()) {
    std::erase_if(all, [this](const pending* p) { return p->dir != findDir; });
    groups = groupsOf(all);
  }

  // One result per task, its first hit taking the task's later ones into
  // its `more`; then the open ones first or alone, as the filters ask, and
  // the first 60 of those made.
  std::vector<const pending*> heads;
  heads.reserve(all.size());
  std::vector<size_t> placeOf(all.size());  // by position in all: its head's place in heads
  std::vector<std::pair<size_t, const pending*>> members;  // the head's place, a later hit
  for (size_t i = 0; i < all.size(); ++i) {
    if (groups.head[i] != i) {
      members.emplace_back(placeOf[groups.head[i]], all[i]);
      continue;
    }
    placeOf[i] = heads.size();
    heads.push_back(all[i]);
  }
  // The results shown, in order: a head and its place in heads, or one of
  // the chat's matches taken as it comes (no place).
  constexpr size_t kNoHead = SIZE_MAX;
  std::vector<std::pair<const pending*, size_t>> chosen;
  chatStream chat(found, !onChat, onChat ? 0 : 1);
  const bool chatMerged = chatLater && findMain && findDir.empty();
  const pending* titlesEnd = titles.data() + titles.size();
  auto listed = [&](const pending* p) { return p >= titles.data() && p < titlesEnd; };
  if (findOnlyClosed) {
    for (size_t h = 0; h < heads.size() && chosen.size() < kFindLimit; ++h) {
      if (heads[h]->shut) chosen.emplace_back(heads[h], h);
    }
  } else {
    for (size_t h = 0; h < heads.size(); ++h) {
      // The chat's matches go among the hits by time, after every title.
      while (chatMerged && !listed(heads[h]) && chosen.size() < kFindLimit && chat.more() &&
             chat.before(*heads[h])) {
        chosen.emplace_back(chat.take(), kNoHead);
      }
      if (!heads[h]->closed) {
        if (chosen.size() < kFindLimit) chosen.emplace_back(heads[h], h);
      } else if (!findClosed) {
        ++findHidden;
      }
    }
    while (chatMerged && chosen.size() < kFindLimit && chat.more()) {
      chosen.emplace_back(chat.take(), kNoHead);
    }
    for (size_t h = 0; findClosed && h < heads.size() && chosen.size() < kFindLimit; ++h) {
      if (heads[h]->closed) chosen.emplace_back(heads[h], h);
    }
  }
  std::vector<findHit> out;
  out.reserve(chosen.size());
  std::vector<size_t> shownAt(heads.size(), kNoHead);  // by a head's place: its result's
  for (const auto& [p, h] : chosen) {
    if (h != kNoHead) shownAt[h] = out.size();
    out.push_back(make(*p));
  }
  fillHits(out);
  // A task's other hits are made when the preview reads them, the records
  // of each result's kept in one run until then: a keystroke pays for
  // their counts, not for the thousands of entries of an open task.
  std::vector<size_t> runs(out.size() + 1, 0);  // by result: where its run starts
  for (const auto& [h, p] : members) {
    if (shownAt[h] != kNoHead) ++runs[shownAt[h] + 1];
  }
  std::partial_sum(runs.begin(), runs.end(), runs.begin());
  if (runs.back() == 0) return out;
  auto later = std::make_shared<laterHits>(laterHits{
      .members = std::vector<pending>(runs.back()), .made = made, .task = snap.Task, .src = src});
  std::vector<size_t> next(runs.begin(), runs.end() - 1);
  for (const auto& [h, p] : members) {
    if (shownAt[h] == kNoHead) continue;
    const size_t r = shownAt[h];
    later->members[next[r]++] = *p;
  }
  for (size_t r = 0; r < out.size(); ++r) {
    const size_t from = runs[r];
    const size_t to = runs[r + 1];
    if (from == to) continue;
    // Members are of a task, never placed as the open page is. The
    // preview knows a member again by its record, which `later` holds.
    std::vector<findMore::member> records;
    records.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
      const pending& p = later->members[i];
      records.push_back({.record = p.record, .at = p.at, .tasked = taskKeyed(p)});
    }
    out[r].more = findMore(
        std::move(records),
        [app = this, later, from](size_t i) {
          return hitOf(*app, later->members[from + i], later->task.get(), later->src);
        },
        later);
  }
  return out;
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
