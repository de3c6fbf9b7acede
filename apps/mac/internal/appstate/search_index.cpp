#include "apps/mac/internal/appstate/search_index.h"

#include <algorithm>
#include <utility>

#include "base/error.h"
#include "base/unicode_case.h"
#include "base/utf8.h"

namespace kuvo::appstate {
namespace {

// A chat message's document is its sequence number plus this, so that the
// sequence numbers of older pages put in front (below 0) have room too.
constexpr int64_t kChatBase = int64_t{1} << 31;

// The entries of the lists a query of the chat's newest matches may read
// before Find answers it instead: enough for a term every message holds
// through many words, and never much more than Find's own reading.
constexpr size_t kNewestReading = 8192;

bool isCard(const zibapi::Event& event) {
  return (event.Type == "approval" && event.Approval) ||
         (event.Type == "question" && event.Question);
}

bool holdsAll(std::string_view text, const std::vector<std::string>& terms) {
  const std::string lower = base::LowerCase(text);
  return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
    return lower.find(term) != std::string::npos;
  });
}

std::string taskText(const zibapi::Task& task) {
  return "#" + std::to_string(task.ID) + " " + task.Title.str() + " " + task.Dir.str();
}

// The session's label as the search names it (its title, else the agent and
// the id's first four bytes) lowers to the same words whether the agent's
// name is spelt as the engine sends it or as the application shows it.
std::string sessionText(const zibapi::OwnerSession& session) {
  const std::string label =
      session.Title.empty() ? session.Agent + " #" + session.ID.substr(0, 4) : session.Title;
  return label + " " + session.Repo + " " + session.Summary;
}

}  // namespace

bool IsChatMessage(const zibapi::Event& event) {
  if (event.Kind == "in") return event.Handled != "command" && event.Via != "schedule";
  if (event.Kind == "out") return event.Tasks.empty() && !isCard(event);
  return false;
}

SearchIndex::SearchIndex(size_t deadMost) : SearchIndex() { deadMost_ = deadMost; }

SearchIndex::SearchIndex()
    : events_(std::make_shared<const EventList>()),
      tasks_(std::make_shared<const std::vector<zibapi::Task>>()),
      sessions_(std::make_shared<const std::vector<zibapi::OwnerSession>>()) {}

uint32_t SearchIndex::addLocked(source from, int64_t at, std::string_view text) {
  const uint32_t doc = next_++;
  words_.Add(doc, text);
  refs_.push_back(docRef{from, at});
  return doc;
}

void SearchIndex::compactLocked() {
  const size_t live = words_.Size();
  if (refs_.size() - live <= std::max(live, deadMost_)) return;
  // Each document held, where its number is kept, in the order of the numbers.
  std::vector<std::pair<uint32_t, uint32_t*>> held;
  held.reserve(live);
  for (auto& [id, record] : taskDocs_) held.emplace_back(record.doc, &record.doc);
  for (auto& [id, record] : sessionDocs_) held.emplace_back(record.doc, &record.doc);
  for (uint32_t& doc : entryDocs_) held.emplace_back(doc, &doc);
  std::sort(held.begin(), held.end());
  static const std::vector<zibapi::TaskTimelineEntry> kNone;
  const auto& entries = task_ && task_->Timeline ? *task_->Timeline : kNone;
  std::vector<std::string> texts;
  texts.reserve(held.size());
  std::vector<docRef> refs;
  refs.reserve(held.size());
  for (const auto& [doc, where] : held) {
    const docRef ref = refs_[doc];
    const auto at = static_cast<size_t>(ref.at);
    switch (ref.from) {
      case source::task:
        texts.push_back(taskText((*tasks_)[at]));
        break;
      case source::session:
        texts.push_back(sessionText((*sessions_)[at]));
        break;
      case source::entry:
        texts.emplace_back(std::string_view(entries[at].Text));
        break;
    }
    *where = static_cast<uint32_t>(refs.size());
    refs.push_back(ref);
  }
  std::vector<std::pair<uint32_t, std::string_view>> docs;
  docs.reserve(texts.size());
  for (size_t doc = 0; doc < texts.size(); ++doc) docs.emplace_back(doc, texts[doc]);
  words_.Clear();
  words_.AddAll(docs);
  refs_ = std::move(refs);
  next_ = static_cast<uint32_t>(refs_.size());
}

void SearchIndex::countWithdrawalLocked(const zibapi::Event& event, int delta) {
  if (event.Kind != "withdrawn" || event.EventID <= 0) return;
  int& held = withdrawn_[event.EventID];
  held += delta;
  if (held <= 0) withdrawn_.erase(event.EventID);
}

size_t SearchIndex::descentLocked(size_t at) const {
  return chatTimes_[at] > chatTimes_[at + 1] ? 1 : 0;
}

size_t SearchIndex::idDescentLocked(size_t at) const {
  return chatIDs_[at] > chatIDs_[at + 1] ? 1 : 0;
}

uint32_t SearchIndex::chatDocOf(int64_t seq) {
  const int64_t doc = seq + kChatBase;
  if (doc < 0 || doc >= int64_t{kNoDoc}) base::Fatal("appstate: the chat outgrew its numbers");
  return static_cast<uint32_t>(doc);
}

uint32_t SearchIndex::chatDocLocked(const zibapi::Event& event, int64_t seq) {
  countWithdrawalLocked(event, 1);
  if (!IsChatMessage(event)) return kNoDoc;
  const uint32_t doc = chatDocOf(seq);
  chatWords_.Add(doc, event.Text);
  return doc;
}

void SearchIndex::SetEvents(std::shared_ptr<const EventList> events) {
  std::lock_guard lock(mu_);
  setEventsLocked(std::move(events));
}

void SearchIndex::setEventsLocked(std::shared_ptr<const EventList> events) {
  if (!events) events = std::make_shared<const EventList>();
  chatWords_.Clear();
  chatDocs_.clear();
  chatTimes_.clear();
  chatDescents_ = 0;
  chatIDs_.clear();
  idDescents_ = 0;
  withdrawn_.clear();
  chatFront_ = 0;
  events_ = std::move(events);
  int64_t seq = 0;
  for (const zibapi::Event& event : *events_) {
    chatDocs_.push_back(chatDocLocked(event, seq++));
    chatTimes_.push_back(event.CreatedAt);
    chatIDs_.push_back(event.ID);
  }
  for (size_t at = 0; at + 1 < chatTimes_.size(); ++at) {
    chatDescents_ += descentLocked(at);
    idDescents_ += idDescentLocked(at);
  }
}

void SearchIndex::EventsPrepended(std::shared_ptr<const EventList> events, size_t count) {
  std::lock_guard lock(mu_);
  if (!events || events->size() != events_->size() + count) {
    setEventsLocked(std::move(events));
    return;
  }
  events_ = std::move(events);
  chatFront_ -= static_cast<int64_t>(count);
  // The page's messages go in front of every word's list at once, at the
  // cost of the page.
  std::vector<uint32_t> front;
  std::vector<std::pair<uint32_t, std::string_view>> added;
  std::vector<int64_t> times;
  std::vector<int64_t> ids;
  front.reserve(count);
  times.reserve(count);
  ids.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const zibapi::Event& event = (*events_)[i];
    countWithdrawalLocked(event, 1);
    uint32_t doc = kNoDoc;
    if (IsChatMessage(event)) {
      doc = chatDocOf(chatFront_ + static_cast<int64_t>(i));
      added.emplace_back(doc, event.Text);
    }
    front.push_back(doc);
    times.push_back(event.CreatedAt);
    ids.push_back(event.ID);
  }
  chatWords_.AddAll(added);
  chatDocs_.insert(chatDocs_.begin(), front.begin(), front.end());
  chatTimes_.insert(chatTimes_.begin(), times.begin(), times.end());
  chatIDs_.insert(chatIDs_.begin(), ids.begin(), ids.end());
  // The pairs within the new front and the one joining it to the rest.
  for (size_t at = 0; at < count && at + 1 < chatTimes_.size(); ++at) {
    chatDescents_ += descentLocked(at);
    idDescents_ += idDescentLocked(at);
  }
}

void SearchIndex::EventStored(std::shared_ptr<const EventList> events, size_t position) {
  std::lock_guard lock(mu_);
  const size_t held = chatDocs_.size();
  if (!events || position > held || events->size() != std::max(held, position + 1)) {
    setEventsLocked(std::move(events));
    return;
  }
  const int64_t seq = chatFront_ + static_cast<int64_t>(position);
  if (position < held) {
    // The pairs the event is in, counted again with its time and id.
    for (size_t at = position == 0 ? 0 : position - 1; at <= position && at + 1 < held; ++at) {
      chatDescents_ -= descentLocked(at);
      idDescents_ -= idDescentLocked(at);
    }
    chatTimes_[position] = (*events)[position].CreatedAt;
    chatIDs_[position] = (*events)[position].ID;
    for (size_t at = position == 0 ? 0 : position - 1; at <= position && at + 1 < held; ++at) {
      chatDescents_ += descentLocked(at);
      idDescents_ += idDescentLocked(at);
    }
    const zibapi::Event& was = (*events_)[position];
    const zibapi::Event& now = (*events)[position];
    // A streamed answer grows its message chunk by chunk: only the words
    // past the old text's last white space are new.
    if (chatDocs_[position] != kNoDoc && IsChatMessage(now) &&
        now.Text.str().starts_with(was.Text.str())) {
      chatWords_.Grow(chatDocs_[position], now.Text, was.Text.size());
      events_ = std::move(events);
      return;
    }
    countWithdrawalLocked(was, -1);
    if (chatDocs_[position] != kNoDoc) chatWords_.Remove(chatDocs_[position]);
    events_ = std::move(events);
    chatDocs_[position] = chatDocLocked((*events_)[position], seq);
    return;
  }
  events_ = std::move(events);
  chatDocs_.push_back(chatDocLocked((*events_)[position], seq));
  chatTimes_.push_back((*events_)[position].CreatedAt);
  chatIDs_.push_back((*events_)[position].ID);
  if (position > 0) {
    chatDescents_ += descentLocked(position - 1);
    idDescents_ += idDescentLocked(position - 1);
  }
}

template <class Key, class KeyOf, class RecordOf, class TextOf, class Same>
void SearchIndex::setKeyedLocked(source from, std::unordered_map<Key, keyed>& byKey,
                                 std::vector<size_t>& doubles, size_t count, KeyOf key,
                                 RecordOf record, TextOf text, Same same) {
  doubles.clear();
  const uint64_t listing = ++listings_;
  // The words of the records that changed or went are let go together.
  std::vector<uint32_t> gone;
  for (size_t at = 0; at < count; ++at) {
    auto [found, fresh] = byKey.try_emplace(key(at));
    keyed& held = found->second;
    if (held.listed == listing) {
      doubles.push_back(at);
      continue;
    }
    held.listed = listing;
    if (!fresh && same(held, at)) {
      refs_[held.doc].at = static_cast<int64_t>(at);
      continue;
    }
    if (!fresh) gone.push_back(held.doc);
    held = record(at);
    held.listed = listing;
    held.doc = addLocked(from, static_cast<int64_t>(at), text(at));
  }
  std::erase_if(byKey, [&](const auto& entry) {
    if (entry.second.listed == listing) return false;
    gone.push_back(entry.second.doc);
    return true;
  });
  words_.RemoveAll(std::move(gone));
}

uint64_t SearchIndex::Ticket() { return tickets_.fetch_add(1) + 1; }

void SearchIndex::SetTasks(std::shared_ptr<const std::vector<zibapi::Task>> tasks) {
  SetTasks(std::move(tasks), Ticket());
}

void SearchIndex::SetTasks(std::shared_ptr<const std::vector<zibapi::Task>> tasks, uint64_t ticket,
                           std::shared_ptr<const TaskRevisionList> revisions) {
  if (!tasks) tasks = std::make_shared<const std::vector<zibapi::Task>>();
  const std::vector<zibapi::Task>& list = *tasks;
  std::lock_guard lock(mu_);
  if (ticket < tasksTicket_) return;  // a list stored later is held already
  tasksTicket_ = ticket;
  if (revisions != nullptr && revisions->of != tasks) revisions = nullptr;
  // Numbered right after the list held: between the places the numbers say
  // differ, every record equals the one held there, and so do its words and
  // its place. Where those differing keep their ids and texts too, nothing
  // indexed changes.
  const std::vector<size_t>* differ =
      revisions != nullptr && taskRevisions_ != nullptr && taskRevisions_->of == tasks_
          ? DifferAfter(*revisions, *taskRevisions_)
          : nullptr;
  if (differ != nullptr) {
    const std::vector<zibapi::Task>& held = *tasks_;
    tasksRead_ += differ->size();
    const bool same = std::ranges::all_of(*differ, [&](size_t at) {
      return list[at].ID == held[at].ID && list[at].Title == held[at].Title &&
             list[at].Dir == held[at].Dir;
    });
    if (same) {
      tasks_ = std::move(tasks);
      taskRevisions_ = std::move(revisions);
      return;
    }
  }
  tasksRead_ += list.size();
  setKeyedLocked(
      source::task, taskDocs_, taskDoubles_, list.size(), [&](size_t at) { return list[at].ID; },
      [&](size_t at) { return keyed{.text = list[at].Title, .dir = list[at].Dir}; },
      [&](size_t at) { return taskText(list[at]); },
      [&](const keyed& held, size_t at) {
        return held.text == list[at].Title && held.dir == list[at].Dir;
      });
  taskAt_.clear();
  taskAt_.reserve(list.size());
  for (size_t at = 0; at < list.size(); ++at) taskAt_.try_emplace(list[at].ID, at);
  tasks_ = std::move(tasks);
  taskRevisions_ = std::move(revisions);
  compactLocked();
}

void SearchIndex::SetSessions(std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions) {
  if (!sessions) sessions = std::make_shared<const std::vector<zibapi::OwnerSession>>();
  const std::vector<zibapi::OwnerSession>& list = *sessions;
  std::lock_guard lock(mu_);
  setKeyedLocked(
      source::session, sessionDocs_, sessionDoubles_, list.size(),
      [&](size_t at) { return list[at].ID; },
      [&](size_t at) { return keyed{.text = sessionText(list[at])}; },
      [&](size_t at) { return sessionText(list[at]); },
      [&](const keyed& held, size_t at) { return held.text == sessionText(list[at]); });
  sessions_ = std::move(sessions);
}

void SearchIndex::SetTask(std::shared_ptr<const zibapi::TaskDetail> detail) {
  SetTask(std::move(detail), Ticket());
}

void SearchIndex::SetTask(std::shared_ptr<const zibapi::TaskDetail> detail, uint64_t ticket,
                          const TaskLineage* lineage) {
  std::lock_guard lock(mu_);
  if (ticket < taskTicket_) return;  // a detail stored later is held already
  taskTicket_ = ticket;
  static const std::vector<zibapi::TaskTimelineEntry> kNone;
  const auto& now = detail && detail->Timeline ? *detail->Timeline : kNone;
  const auto& was = task_ && task_->Timeline ? *task_->Timeline : kNone;
  size_t kept = 0;
  if (detail && task_ && detail->Task.ID == task_->Task.ID) {
    // Entries equal field by field have equal texts; past them an entry
    // whose other fields changed may still keep its words.
    const size_t same = std::min({lineage ? lineage->Keeps(task_) : 0, now.size(), was.size()});
    kept = same;
    while (kept < std::min(now.size(), was.size()) && now[kept].Text == was[kept].Text) ++kept;
    entriesCompared_ += kept - same + (kept < std::min(now.size(), was.size()) ? 1 : 0);
  }
  words_.RemoveAll(std::vector<uint32_t>(entryDocs_.begin() + static_cast<std::ptrdiff_t>(kept),
                                         entryDocs_.end()));
  entryDocs_.resize(kept);
  for (size_t at = kept; at < now.size(); ++at) {
    entryDocs_.push_back(addLocked(source::entry, static_cast<int64_t>(at), now[at].Text));
  }
  task_ = std::move(detail);
  // Not when a page closes (the interface's thread lets the timeline go):
  // when the next one is read.
  if (task_) compactLocked();
}

uint64_t SearchIndex::EntriesCompared() const {
  std::lock_guard lock(mu_);
  return entriesCompared_;
}

uint64_t SearchIndex::TasksRead() const {
  std::lock_guard lock(mu_);
  return tasksRead_;
}

std::vector<uint32_t> SearchIndex::withdrawnDocsLocked() const {
  std::vector<uint32_t> docs;
  if (withdrawn_.empty()) return docs;
  auto take = [&](size_t at) {
    if (chatDocs_[at] != kNoDoc) docs.push_back(chatDocs_[at]);
  };
  if (idDescents_ == 0) {
    // Ids in order (as an engine's history is): each withdrawn id's
    // events are found by halving.
    for (const auto& [id, held] : withdrawn_) {
      auto [from, to] = std::equal_range(chatIDs_.begin(), chatIDs_.end(), id);
      for (auto it = from; it != to; ++it) take(static_cast<size_t>(it - chatIDs_.begin()));
    }
  } else {
    for (size_t at = 0; at < chatIDs_.size(); ++at) {
      if (withdrawn_.contains(chatIDs_[at])) take(at);
    }
  }
  std::sort(docs.begin(), docs.end());
  return docs;
}

bool SearchIndex::newestChatLocked(const std::vector<std::string>& terms, const SearchNeeds& needs,
                                   SearchMatches& out) const {
  WordIndex::Newest newest(chatWords_, terms);
  newest.StopAfter(std::max(kNewestReading, newest.Postings() / 8));
  std::vector<size_t> taken;
  for (uint32_t doc = 0; taken.size() < needs.chatNewest && newest.Next(&doc);) {
    const auto at = static_cast<size_t>(int64_t{doc} - kChatBase - chatFront_);
    if (withdrawn_.empty() || !withdrawn_.contains(chatIDs_[at])) taken.push_back(at);
  }
  if (newest.Stopped()) return false;
  out.visited += newest.Visited();
  out.chat.assign(taken.rbegin(), taken.rend());
  if (taken.size() < needs.chatNewest) {
    out.chatTotal = taken.size();  // every match was read
  } else if (needs.chatTotal) {
    out.chatTotal = chatWords_.Count(terms, withdrawnDocsLocked());
  }
  return true;
}

std::optional<SearchMatches> SearchIndex::Query(const std::vector<std::string>& terms,
                                                SearchNeeds needs) const {
  if (!std::all_of(terms.begin(), terms.end(),
                   [](const std::string& term) { return base::ValidUTF8(term); })) {
    return std::nullopt;
  }
  SearchMatches out;
  std::vector<uint32_t> docs;
  {
    std::lock_guard lock(mu_);
    out.events = events_;
    out.tasks = tasks_;
    out.sessions = sessions_;
    out.task = task_;
    out.chatByTime = chatDescents_ == 0;
    if (terms.empty()) {
      out.chatTotal = 0;
      return out;
    }
    // The chat's newest matches, when that is all the query needs and the
    // newest are the last positions; otherwise every one, in order.
    if (needs.chatNewest == SIZE_MAX || !out.chatByTime || !newestChatLocked(terms, needs, out)) {
      const std::vector<uint32_t> chat = chatWords_.Find(terms, &out.visited);
      // A broad term's matches are mostly the chat's: one allocation, not a
      // growth by doubling.
      out.chat.reserve(chat.size());
      for (uint32_t doc : chat) {
        const auto at = static_cast<size_t>(int64_t{doc} - kChatBase - chatFront_);
        if (withdrawn_.empty() || !withdrawn_.contains(chatIDs_[at])) out.chat.push_back(at);
      }
      out.chatTotal = out.chat.size();
      // Asked for the newest only, the query gets those whichever way they
      // were found.
      if (out.chatByTime && needs.chatNewest < out.chat.size()) {
        out.chat.erase(out.chat.begin(),
                       out.chat.end() - static_cast<std::ptrdiff_t>(needs.chatNewest));
      }
    }
    docs = words_.Find(terms, &out.visited);
    for (uint32_t doc : docs) {
      const docRef& ref = refs_[doc];
      switch (ref.from) {
        case source::task:
          out.titles.push_back(static_cast<size_t>(ref.at));
          break;
        case source::session:
          out.sessionsFound.push_back(static_cast<size_t>(ref.at));
          break;
        case source::entry:
          out.timeline.push_back(static_cast<size_t>(ref.at));
          break;
      }
    }
    out.visited += taskDoubles_.size() + sessionDoubles_.size();
    for (size_t at : taskDoubles_) {
      if (holdsAll(taskText((*tasks_)[at]), terms)) out.titles.push_back(at);
    }
    for (size_t at : sessionDoubles_) {
      if (holdsAll(sessionText((*sessions_)[at]), terms)) out.sessionsFound.push_back(at);
    }
  }
  // Documents are numbered as they come, so each list is mostly in order;
  // the chat's are numbered by position.
  for (std::vector<size_t>* list : {&out.titles, &out.sessionsFound, &out.timeline}) {
    if (!std::is_sorted(list->begin(), list->end())) std::sort(list->begin(), list->end());
  }
  return out;
}

std::shared_ptr<const zibapi::Task> SearchIndex::TaskByID(int64_t id) const {
  std::lock_guard lock(mu_);
  auto found = taskAt_.find(id);
  if (found == taskAt_.end()) return nullptr;
  return std::shared_ptr<const zibapi::Task>(tasks_, &(*tasks_)[found->second]);
}

size_t SearchIndex::Documents() const {
  std::lock_guard lock(mu_);
  return words_.Size() + chatWords_.Size();
}

size_t SearchIndex::Numbered() const {
  std::lock_guard lock(mu_);
  return refs_.size();
}

}  // namespace kuvo::appstate
