// The message history behind the composers' inline completion and the choice
// of a continuation. Rebuilt from the snapshot every frame, so it is bounded:
// 32 sources, 2000 messages each, 4096 runes a message.

#include "apps/mac/chat/completion.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/task_lineage.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::mac {

namespace {

constexpr size_t kMessageRunes = 4096;
constexpr int64_t kWindowMs = int64_t{30} * 24 * 60 * 60 * 1000;
constexpr size_t kAskAfterRunes = 3;

bool remembered(std::string_view text) {
  return !base::TrimSpace(text).empty() && base::RuneCount(text) <= kMessageRunes;
}

void rememberIf(std::vector<completionMessage>& out, const std::string& text, int64_t at,
                size_t entry = 0) {
  if (remembered(text)) out.push_back({text, at, entry});
}

// A source's order: the newest first, and of equal times the earlier in
// the list first.
bool newerFirst(const completionMessage& a, const completionMessage& b) {
  return a.at != b.at ? a.at > b.at : a.entry < b.entry;
}

// A chat message the user wrote: one sent from this application or as a
// direct message on Discord. A home channel carries other people's messages
// too, and a schedule's message was not typed.
bool typedByTheUser(const zibapi::Event& e) {
  return (e.Outlet == "app" || e.Outlet == "discord-dm") && e.Via != "schedule";
}

}  // namespace

bool completionHistory::madeFrom(const std::string& source, std::shared_ptr<const void> list) {
  auto was = from_.find(source);
  if (list != nullptr && was != from_.end() && was->second == list && sources_.contains(source)) {
    return true;
  }
  from_.insert_or_assign(source, std::move(list));
  made_++;
  return false;
}

void completionHistory::observe(const appstate::Snapshot& snap) {
  if (snap.Connection == appstate::Connection::Unpaired ||
      snap.Connection == appstate::Connection::Expired) {
    sources_.clear();
    order_.clear();
    from_.clear();
    chatWithdrawn_.clear();
    return;
  }
  // Each frame hands out the same lists until something arrives: a long
  // history is read again only when it changed.
  auto was = [this](const std::string& source) {
    auto held = from_.find(source);
    return held != from_.end() ? held->second : nullptr;
  };
  if (std::shared_ptr<const void> chat = was("chat"); !madeFrom("chat", snap.Events)) {
    observeChat(snap, chat);
  }
  if (snap.Task != nullptr && !snap.Task->Task.Locked) {
    const std::string source = "task:" + std::to_string(snap.Task->Task.ID);
    std::shared_ptr<const void> task = was(source);
    if (!madeFrom(source, snap.Task)) observeTask(source, snap, task);
  }
  if (!snap.Terminal.ID.empty() && snap.Terminal.MessagesLoaded &&
      snap.Terminal.Messages != nullptr) {
    const std::string source = "session:" + snap.Terminal.ID;
    if (!madeFrom(source, snap.Terminal.Messages)) {
      std::vector<completionMessage> session;
      for (const zibapi::SessionMessage& m : *snap.Terminal.Messages) {
        if (m.Role == "owner") rememberIf(session, m.Text, m.At);
      }
      replace(source, std::move(session));
    }
  }
}

// Whether a message of the chat counts: one the user typed, not taken back.
bool completionHistory::chatMessage(const zibapi::Event& e) const {
  return e.Kind == "in" && typedByTheUser(e) && !chatWithdrawn_.contains(e.ID);
}

// A streamed answer rewrites the chat's last event once a chunk, each time a
// new version of a list that may hold the whole history: only the events
// that version changed or added are looked at.
void completionHistory::observeChat(const appstate::Snapshot& snap,
                                    const std::shared_ptr<const void>& was) {
  auto held = sources_.find("chat");
  if (snap.Events != nullptr && was != nullptr && held != sources_.end() &&
      chatFollows(*snap.Events, *std::static_pointer_cast<const appstate::EventList>(was),
                  held->second)) {
    return;
  }
  std::vector<completionMessage> chat;
  chatWithdrawn_.clear();
  if (snap.Events != nullptr) {
    const appstate::EventList& events = *snap.Events;
    for (const zibapi::Event& e : events) {
      if (e.Kind == "withdrawn") chatWithdrawn_[e.EventID]++;
    }
    size_t at = 0;
    for (const zibapi::Event& e : events) {
      if (chatMessage(e)) rememberIf(chat, e.Text, e.CreatedAt, at);
      at++;
    }
    entriesRead_ += static_cast<int64_t>(events.size());
  }
  replace("chat", std::move(chat));
}

// The chat source brought from then to now, a later version of it, when
// that can be done from the events now changed or added; false when the
// whole list is to be read: another shape (a page put in front), too many
// changes, a withdrawal undone, or a full source losing messages.
bool completionHistory::chatFollows(const appstate::EventList& now, const appstate::EventList& then,
                                    std::vector<completionMessage>& view) {
  constexpr size_t kMostChanged = 256;
  std::vector<size_t> changed;
  if (!now.ChangedSince(then, kMostChanged, changed)) return false;
  if (now.size() - then.size() > kMostChanged) return false;
  for (size_t at = then.size(); at < now.size(); at++) changed.push_back(at);
  bool withdrawn = false;
  auto count = [&](const zibapi::Event& e, int by) {
    if (e.Kind != "withdrawn") return true;
    auto held = chatWithdrawn_.try_emplace(e.EventID, 0).first;
    held->second += by;
    withdrawn = withdrawn || (by > 0 && held->second == 1);
    if (held->second > 0) return true;
    chatWithdrawn_.erase(held);
    return false;
  };
  for (size_t at : changed) {
    count(now[at], 1);
    // A message whose withdrawal went may be anywhere in the list.
    if (at < then.size() && !count(then[at], -1)) return false;
  }
  const size_t before = view.size();
  std::erase_if(view, [&](const completionMessage& m) {
    return std::binary_search(changed.begin(), changed.end(), m.entry) ||
           (withdrawn && chatWithdrawn_.contains(now[m.entry].ID));
  });
  if (before >= kPerSource && view.size() != before) return false;
  std::vector<completionMessage> more;
  for (size_t at : changed) {
    const zibapi::Event& e = now[at];
    if (chatMessage(e)) rememberIf(more, e.Text, e.CreatedAt, at);
  }
  entriesRead_ += static_cast<int64_t>(changed.size());
  mergeNewer(view, std::move(more));
  return true;
}

void completionHistory::mergeNewer(std::vector<completionMessage>& view,
                                   std::vector<completionMessage> more) {
  const size_t kept = view.size();
  std::stable_sort(more.begin(), more.end(), newerFirst);
  std::move(more.begin(), more.end(), std::back_inserter(view));
  std::inplace_merge(view.begin(), view.begin() + static_cast<std::ptrdiff_t>(kept), view.end(),
                     newerFirst);
  if (view.size() > kPerSource) view.resize(kPerSource);
}

// Each chunk of a streaming report is a new read of the whole task: with
// the entries the read kept from the one the source was made from, only
// the entries after them are looked at. The source's messages of the kept
// entries are all it had from them unless it was full and loses some of
// the rest, when the ones it dropped could be among the newest again: then
// the timeline is read whole.
void completionHistory::observeTask(const std::string& source, const appstate::Snapshot& snap,
                                    const std::shared_ptr<const void>& was) {
  const std::vector<zibapi::TaskTimelineEntry> none;
  const std::vector<zibapi::TaskTimelineEntry>& timeline =
      snap.Task->Timeline ? *snap.Task->Timeline : none;
  size_t keeps = 0;
  auto held = sources_.find(source);
  if (was != nullptr && snap.TaskKept != nullptr && held != sources_.end()) {
    keeps = snap.TaskKept->Keeps(std::static_pointer_cast<const zibapi::TaskDetail>(was));
  }
  if (keeps > 0) {
    std::vector<completionMessage>& had = held->second;
    const size_t before = had.size();
    std::erase_if(had, [keeps](const completionMessage& m) { return m.entry >= keeps; });
    if (before >= kPerSource && had.size() != before) keeps = 0;
  }
  std::vector<completionMessage> more;
  for (size_t i = keeps; i < timeline.size(); i++) {
    if (timeline[i].Kind == "owner") rememberIf(more, timeline[i].Text, timeline[i].At, i);
  }
  entriesRead_ += static_cast<int64_t>(timeline.size() - keeps);
  if (keeps > 0) {
    mergeNewer(held->second, std::move(more));
  } else {
    replace(source, std::move(more));
  }
}

void completionHistory::replace(const std::string& source,
                                std::vector<completionMessage> messages) {
  if (!sources_.contains(source)) {
    order_.push_back(source);
    if (order_.size() > kSources) {
      // The list it was made from goes too: held here, every task and
      // session opened in a long run would stay in memory, timeline and all.
      sources_.erase(order_.front());
      from_.erase(order_.front());
      order_.erase(order_.begin());
    }
  }
  std::stable_sort(messages.begin(), messages.end(), newerFirst);
  if (messages.size() > kPerSource) messages.resize(kPerSource);
  sources_[source] = std::move(messages);
}

std::string completionHistory::suggest(std::string_view prefix, int64_t nowMs) const {
  if (base::TrimSpace(prefix).empty()) return "";
  struct rank {
    int count = 0;
    int64_t last = 0;
  };
  const int64_t from = nowMs - kWindowMs;
  std::unordered_map<std::string_view, rank> ranks;
  for (const auto& [name, messages] : sources_) {
    for (const completionMessage& m : messages) {
      if (m.at < from || m.at > nowMs) continue;
      const std::string& t = m.text;
      if (t.size() <= prefix.size() || !t.starts_with(prefix) || t[prefix.size()] == '\n') {
        continue;
      }
      rank& r = ranks[t];
      if (r.count == 0 || m.at > r.last) r.last = m.at;
      ++r.count;
    }
  }
  std::string_view best;
  rank won;
  for (const auto& [text, r] : ranks) {
    bool better =
        best.empty() || r.count > won.count ||
        (r.count == won.count && (r.last > won.last || (r.last == won.last && text < best)));
    if (better) {
      best = text;
      won = r;
    }
  }
  if (best.empty()) return "";
  return std::string(best.substr(prefix.size()));
}

void completionState::update(const completionHistory& history, const std::string& draft,
                             int selStart, int selEnd, bool composing, bool focused,
                             int64_t nowMs) {
  if (draft != text) dismissed = false;
  text = draft;
  suffix.clear();
  open = !dismissed && !composing && focused && selStart == selEnd &&
         selStart == static_cast<int>(base::RuneCount(text));
  if (!open) return;
  suffix = history.suggest(text, nowMs);
  if (suffix.empty()) suffix = guessAfter(text);
}

bool completionState::wantsGuess() const {
  return open && suffix.empty() && text != asked &&
         base::RuneCount(base::TrimSpace(text)) > kAskAfterRunes;
}

std::optional<std::string> completionState::accept(const std::string& current) {
  if (suffix.empty() || current != text) return std::nullopt;
  std::string taken = text + suffix;
  accepted = true;
  caret = static_cast<int>(base::RuneCount(taken));
  suffix.clear();
  return taken;
}

std::string completionState::guessAfter(const std::string& draft) const {
  if (guess.empty() || !draft.starts_with(guessFor)) return "";
  std::string_view typed = std::string_view(draft).substr(guessFor.size());
  if (!std::string_view(guess).starts_with(typed)) return "";
  return guess.substr(typed.size());
}

std::optional<std::string> acceptCompletion(composerCompletion& state, const std::string& text) {
  return state.state.accept(text);
}

std::string ghostLine(std::string_view suffix) {
  return std::string(suffix.substr(0, suffix.find('\n')));
}

}  // namespace kuvo::mac
