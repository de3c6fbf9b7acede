#include "apps/mac/chat/chat_rows.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/formatting.h"
#include "base/error.h"
#include "base/time_layout.h"
#include "base/unicode_space.h"

namespace kuvo::mac {

namespace {

std::chrono::year_month_day dateOf(const base::LocalTime& t) {
  return std::chrono::year_month_day(std::chrono::year(t.year),
                                     std::chrono::month(static_cast<unsigned>(t.month)),
                                     std::chrono::day(static_cast<unsigned>(t.day)));
}

// Whether an event's field reads text. A history of 100,000 events asks this
// many times per event, and comparing a std::string with a literal calls
// memcmp before it compares lengths.
bool fieldIs(const std::string& field, std::string_view text) {
  return std::string_view(field) == text;
}

bool isCardEvent(const zibapi::Event& event) {
  return (fieldIs(event.Type, "approval") && event.Approval) ||
         (fieldIs(event.Type, "question") && event.Question);
}

// The row makers below write into the rows of a fresh making (a
// std::vector<chatRow>) and into the kept ones (a chatRowList) alike.

// The day separator before an event or a pending send made at ms, when its
// day differs from the last one shown.
template <class Rows>
void addDayRow(Rows& rows, chatDayMark& lastDay, int64_t ms, base::TimePoint now) {
  if (ms <= 0 || (ms >= lastDay.from && ms < lastDay.until)) return;
  std::string label = dayLabel(ms, now);
  lastDay.from = ms;
  lastDay.until = std::chrono::duration_cast<std::chrono::milliseconds>(
                      nextLocalDay(instantOfUnixMs(ms)).time_since_epoch())
                      .count();
  if (label == lastDay.label) return;
  lastDay.label = label;
  rows.push_back(chatRow{.kind = chatDay, .key = "day-" + label, .label = label});
}

// A block of reports is keyed by its first row.
std::string blockKey(const chatRow& first) { return "tasks/" + std::get<std::string>(first.key); }

// Appends one report row: it joins the block just before, or opens one.
template <class Rows>
void addReportRow(Rows& rows, chatRow report) {
  if (!rows.empty() && rows.back().kind == chatTasks) {
    rows.back().items.push_back(std::move(report));
    return;
  }
  chatRow block{.kind = chatTasks};
  block.key = blockKey(report);
  block.items.push_back(std::move(report));
  rows.push_back(std::move(block));
}

}  // namespace

size_t chatEntries(const chatRow& row) {
  return row.kind == chatTasks ? std::max<size_t>(row.items.size(), 1) : 1;
}

namespace {

// Fenwick trees over slots, one-based: node j sums the slots from
// j - lowbit(j) up to j - 1. Sums of unsigned values; a negative change
// wraps and comes back.
template <class T>
T fenwickPrefix(const std::vector<T>& tree, size_t k) {  // slots [0, k)
  T sum = 0;
  for (size_t j = k; j > 0; j &= j - 1) sum += tree[j];
  return sum;
}

// The nodes written.
template <class T>
size_t fenwickAdd(std::vector<T>& tree, size_t slot, T delta) {
  size_t written = 0;
  for (size_t j = slot + 1; j < tree.size(); j += j & (~j + 1), written++) tree[j] += delta;
  return written;
}

template <class T>
void fenwickAppend(std::vector<T>& tree, T value) {
  const size_t j = tree.size();
  const size_t lo = j & (j - 1);
  tree.push_back(value + fenwickPrefix(tree, j - 1) - fenwickPrefix(tree, lo));
}

// The slot holding unit `target` (from 0) of the sums: the first slot whose
// prefix through it exceeds target.
template <class T>
size_t fenwickFind(const std::vector<T>& tree, T target) {
  size_t pos = 0;
  for (size_t step = std::bit_floor(tree.size() - 1); step > 0; step >>= 1) {
    if (pos + step < tree.size() && tree[pos + step] <= target) {
      pos += step;
      target -= tree[pos];
    }
  }
  return pos;
}

// Makes the nodes over slots from `at` on again for slots slots valued by
// value(slot); the nodes before stay as they are, being sums of slots
// before at.
template <class T, class Value>
void fenwickFrom(std::vector<T>& tree, size_t at, size_t slots, Value value) {
  tree.resize(slots + 1);
  std::vector<T> prefix(slots - at + 1);
  prefix[0] = fenwickPrefix(tree, at);
  for (size_t j = at + 1; j <= slots; j++) prefix[j - at] = prefix[j - at - 1] + value(j - 1);
  for (size_t j = at + 1; j <= slots; j++) {
    const size_t lo = j & (j - 1);
    tree[j] = prefix[j - at] - (lo >= at ? prefix[lo - at] : fenwickPrefix(tree, lo));
  }
}

}  // namespace

chatRowList::chatRowList(std::vector<chatRow> rows) {
  rows_.reserve(rows.size());
  counts_.reserve(rows.size());
  for (chatRow& row : rows) {
    counts_.push_back(static_cast<uint32_t>(chatEntries(row)));
    rows_.push_back(std::make_unique<chatRow>(std::move(row)));
  }
  live_ = rows_.size();
  fenwickFrom(rowSums_, 0, rows_.size(), [](size_t) { return uint32_t{1}; });
  fenwickFrom(entrySums_, 0, rows_.size(), [&](size_t slot) { return size_t{counts_[slot]}; });
}

size_t chatRowList::slotOf(size_t i) const {
  // Without an empty slot each row is in its own.
  if (live_ == rows_.size()) return i;
  return fenwickFind(rowSums_, static_cast<uint32_t>(i));
}

chatRow& chatRowList::operator[](size_t i) {
  if (i >= live_) base::Fatal("chat: row index out of range");
  const size_t slot = slotOf(i);
  // Every row at once, rather than a list of the touched ones longer than
  // the rows.
  if (touched_.size() > live_) {
    touchedAll_ = true;
    touched_.clear();
  }
  if (!touchedAll_) touched_.push_back(slot);
  return *rows_[slot];
}

const chatRow& chatRowList::operator[](size_t i) const {
  if (i >= live_) base::Fatal("chat: row index out of range");
  return *rows_[slotOf(i)];
}

void chatRowList::push_back(chatRow row) {
  const auto count = static_cast<uint32_t>(chatEntries(row));
  counts_.push_back(count);
  rows_.push_back(std::make_unique<chatRow>(std::move(row)));
  fenwickAppend(rowSums_, uint32_t{1});
  fenwickAppend(entrySums_, size_t{count});
  live_++;
}

void chatRowList::clearSlot(size_t slot) {
  // The sums hold what counts_ says, touched or not.
  rewritten_ += fenwickAdd(entrySums_, slot, size_t{0} - counts_[slot]) +
                fenwickAdd(rowSums_, slot, ~uint32_t{0});
  counts_[slot] = 0;
  rows_[slot].reset();
  live_--;
}

void chatRowList::erase(size_t i) {
  if (i >= live_) base::Fatal("chat: row index out of range");
  const size_t slot = slotOf(i);
  clearSlot(slot);
  // A row near the end (a withdrawn message, a block of the last reports)
  // leaves no empty slot: moving the few rows after it costs less than
  // finding every later row through the sums. Elsewhere the empty slots go
  // once they are half of them, a cost shared by the rows taken out since.
  constexpr size_t kNearEnd = 64;
  if (rows_.size() - slot <= kNearEnd) {
    reslot(slot, 0);
  } else if (2 * live_ < rows_.size()) {
    reslot(0, 0);
  }
}

void chatRowList::truncate(size_t n) {
  if (n >= live_) return;
  const size_t cut = slotOf(n);
  live_ = n;
  rows_.resize(cut);
  counts_.resize(cut);
  rowSums_.resize(cut + 1);
  entrySums_.resize(cut + 1);
  std::erase_if(touched_, [&](size_t t) { return t >= cut; });
}

void chatRowList::reslot(size_t at, size_t room) {
  settle();
  std::vector<std::unique_ptr<chatRow>> tail;
  std::vector<uint32_t> tailCounts;
  for (size_t slot = at; slot < rows_.size(); slot++) {
    if (rows_[slot] == nullptr) continue;
    tail.push_back(std::move(rows_[slot]));
    tailCounts.push_back(counts_[slot]);
  }
  rows_.resize(at + room);
  counts_.resize(at);
  counts_.resize(at + room, 0);
  rows_.insert(rows_.end(), std::make_move_iterator(tail.begin()),
               std::make_move_iterator(tail.end()));
  counts_.insert(counts_.end(), tailCounts.begin(), tailCounts.end());
  fenwickFrom(rowSums_, at, rows_.size(),
              [&](size_t slot) { return rows_[slot] != nullptr ? uint32_t{1} : uint32_t{0}; });
  fenwickFrom(entrySums_, at, rows_.size(), [&](size_t slot) { return size_t{counts_[slot]}; });
  // The rows moved and the nodes of both trees made again.
  rewritten_ += tail.size() + 2 * (rows_.size() - at);
}

void chatRowList::splice(size_t from, size_t to, std::vector<chatRow> rows) {
  if (from > to || to > live_) base::Fatal("chat: row index out of range");
  const size_t n = rows.size();
  const size_t kept = std::min(to - from, n);
  for (size_t k = 0; k < kept; k++) {
    (*this)[from + k] = std::move(rows[k]);
  }
  for (size_t k = kept; k < to - from; k++) erase(from + kept);
  if (kept == n) return;
  if (from + kept == live_) {
    for (size_t k = kept; k < n; k++) push_back(std::move(rows[k]));
    return;
  }
  // Rows put in among the others open slots where they go.
  const size_t at = slotOf(from + kept);
  reslot(at, n - kept);
  for (size_t k = kept; k < n; k++) {
    const size_t slot = at + k - kept;
    const auto count = static_cast<uint32_t>(chatEntries(rows[k]));
    rows_[slot] = std::make_unique<chatRow>(std::move(rows[k]));
    counts_[slot] = count;
    rewritten_ +=
        fenwickAdd(rowSums_, slot, uint32_t{1}) + fenwickAdd(entrySums_, slot, size_t{count});
    live_++;
  }
}

void chatRowList::settle() const {
  if (touchedAll_) {
    for (size_t slot = 0; slot < rows_.size(); slot++)
      counts_[slot] = rows_[slot] ? static_cast<uint32_t>(chatEntries(*rows_[slot])) : 0;
    fenwickFrom(entrySums_, 0, rows_.size(), [&](size_t slot) { return size_t{counts_[slot]}; });
    rewritten_ += rows_.size();
    touchedAll_ = false;
  }
  for (size_t t : touched_) {
    if (rows_[t] == nullptr) continue;
    const auto count = static_cast<uint32_t>(chatEntries(*rows_[t]));
    if (count == counts_[t]) continue;
    rewritten_ += fenwickAdd(entrySums_, t, size_t{count} - counts_[t]);
    counts_[t] = count;
  }
  touched_.clear();
}

size_t chatRowList::entries() const {
  settle();
  return fenwickPrefix(entrySums_, rows_.size());
}

chatEntry chatRowList::entryAt(size_t e) const {
  const size_t total = entries();
  if (e >= total) base::Fatal("chat: list entry out of range");
  // Without a block of more than one item or an empty slot each row is one
  // entry.
  if (live_ == rows_.size() && total == live_) return {.row = e};
  const size_t slot = fenwickFind(entrySums_, e);
  return {.row = fenwickPrefix(rowSums_, slot), .item = e - fenwickPrefix(entrySums_, slot)};
}

size_t chatRowList::firstEntry(size_t r) const {
  if (r > live_) base::Fatal("chat: row index out of range");
  settle();
  if (r == live_) return fenwickPrefix(entrySums_, rows_.size());
  return fenwickPrefix(entrySums_, slotOf(r));
}

bool chatEventRows::alone(size_t i) const {
  if (i >= size()) base::Fatal("chat: event index out of range");
  return own_[i] != kNone;
}

uint32_t chatEventRows::place(const std::vector<int64_t>& raw, size_t i) const {
  if (i >= raw.size()) base::Fatal("chat: event index out of range");
  const int64_t r = raw[i];
  if (r == kNone) return kNoChatRow;
  return static_cast<uint32_t>(r + fenwickPrefix(moves_, i + 1));
}

void chatEventRows::write(std::vector<int64_t>& raw, size_t i, uint32_t row) {
  if (i >= raw.size()) base::Fatal("chat: event index out of range");
  raw[i] = row == kNoChatRow ? kNone : int64_t{row} - fenwickPrefix(moves_, i + 1);
  written_++;
}

void chatEventRows::resize(size_t n) {
  if (n < size()) base::Fatal("chat: the events' rows cannot shrink");
  own_.resize(n, kNone);
  held_.resize(n, kNone);
  while (moves_.size() <= n) fenwickAppend(moves_, int64_t{0});
}

void chatEventRows::moveFrom(size_t i, std::ptrdiff_t delta) {
  if (delta == 0 || i >= size()) return;
  written_ += fenwickAdd(moves_, i, int64_t{delta});
}

bool chatEventRows::operator==(const chatEventRows& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); i++) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

std::string decisionKey(std::string_view target, std::string_view targetID, std::string_view,
                        std::optional<int64_t> index, std::string_view, bool plain) {
  std::string key = std::string(target) + ":" + std::string(targetID);
  if (target == "question" && index && !plain) key += ":" + std::to_string(*index);
  return key;
}

std::vector<std::string> addOutcome(outcomeMap& outcomes, const zibapi::Event& e) {
  if (!fieldIs(e.Kind, "decision") || e.TargetID.empty()) return {};
  std::string text = stripLeadingSymbols(e.Text);
  std::vector<std::string> keys = {
      decisionKey(e.Target, e.TargetID, e.Status, e.Index, e.Answer, false)};
  if (e.Index) keys.push_back(decisionKey(e.Target, e.TargetID, e.Status, e.Index, e.Answer, true));
  for (const std::string& key : keys) outcomes[key] = text;
  return keys;
}

outcomeMap decisionOutcomes(const appstate::EventList& events) {
  outcomeMap outcomes;
  for (const zibapi::Event& e : events) addOutcome(outcomes, e);
  return outcomes;
}

std::vector<std::string> cardKeys(const zibapi::Event& event) {
  // A question's indexed key first: cardOutcome takes the first that holds.
  if (fieldIs(event.Type, "approval") && event.Approval)
    return {decisionKey("approval", event.Approval->ID, "", {}, "", true)};
  if (fieldIs(event.Type, "question") && event.Question) {
    const zibapi::Question& q = *event.Question;
    return {decisionKey("question", q.ID, "", q.Index, "", false),
            decisionKey("question", q.ID, "", {}, "", true)};
  }
  return {};
}

std::string cardOutcome(const outcomeMap& outcomes, const zibapi::Event& event) {
  // The keys in the order they answer: a question's own index first.
  for (const std::string& key : cardKeys(event)) {
    if (auto it = outcomes.find(key); it != outcomes.end()) return it->second;
  }
  return "";
}

namespace {

// The task's first non-blank line in the event, or "".
std::string_view ownLine(int64_t taskID, const zibapi::Event& event) {
  for (const zibapi::TaskLine& line : event.TaskLines) {
    if (line.Task != taskID) continue;
    std::string_view trimmed = base::TrimSpace(line.Line);
    if (!trimmed.empty()) return trimmed;
  }
  return {};
}

std::string titledLine(int64_t taskID, std::string_view title) {
  std::string id = std::to_string(taskID);
  return title.empty() ? locales::ChatReport(id) : locales::ChatTaskReport(id, title);
}

// The tasks' first titles by id: the state model's map of them, or one
// indexed when the first report asks (a long history names most of its
// tasks, and each would walk the whole list).
class titleIndex {
 public:
  explicit titleIndex(const appstate::Snapshot& snap) : snap_(snap) {}
  std::string_view operator()(int64_t taskID) {
    if (snap_.TaskTitles) {
      auto it = snap_.TaskTitles->find(taskID);
      return it == snap_.TaskTitles->end() ? std::string_view{} : it->second;
    }
    if (!indexed_ && snap_.Tasks) {
      for (const zibapi::Task& task : *snap_.Tasks) {
        if (!task.Title.empty()) byID_.try_emplace(task.ID, task.Title);
      }
    }
    indexed_ = true;
    auto it = byID_.find(taskID);
    return it == byID_.end() ? std::string_view{} : it->second;
  }

 private:
  const appstate::Snapshot& snap_;
  bool indexed_ = false;
  std::unordered_map<int64_t, std::string_view> byID_;
};

// A report's rows, one per distinct line; tasks with equal lines share a
// row. A task's line is its first non-blank line in the event, else its
// title, else the plain "New report" line; the titles are added to titles.
std::vector<chatRow> replyRows(const zibapi::Event& event, titleIndex& titleOf, titleMap& titles) {
  std::vector<chatRow> rows;
  std::unordered_map<std::string, size_t> byLine;
  std::shared_ptr<const zibapi::Event> shared;  // one copy for all the event's rows
  for (int64_t id : event.Tasks) {
    std::string line(ownLine(id, event));
    if (line.empty()) {
      std::string_view title = titleOf(id);
      titles.try_emplace(id, title);
      line = titledLine(id, title);
    }
    if (auto it = byLine.find(line); it != byLine.end()) {
      rows[it->second].tasks.push_back(id);
      continue;
    }
    byLine.emplace(line, rows.size());
    if (shared == nullptr) shared = std::make_shared<const zibapi::Event>(event);
    chatRow row{.kind = chatTaskReply, .label = line, .event = shared, .tasks = {id}};
    row.key = std::to_string(event.ID) + "/" + std::to_string(id);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

bool sameTitles(const titleMap& titles, const appstate::Snapshot& snap) {
  if (titles.empty()) return true;
  titleIndex titleOf(snap);
  return std::ranges::all_of(
      titles, [&](const auto& entry) { return titleOf(entry.first) == entry.second; });
}

std::string dayLabel(int64_t ms, base::TimePoint now) {
  base::LocalTime t = localTimeOfUnixMs(ms);
  base::LocalTime today = base::LocalTimeOf(now);
  if (sameDay(t, today)) return locales::ChatToday();
  std::chrono::year_month_day yesterday{std::chrono::sys_days(dateOf(today)) -
                                        std::chrono::days(1)};
  if (dateOf(t) == yesterday) return locales::ChatYesterday();
  std::string month = std::to_string(t.month);
  std::string day = std::to_string(t.day);
  if (t.year == today.year) return locales::ChatDayDate(month, day);
  return locales::ChatYearDate(std::to_string(t.year), month, day);
}

std::string scheduleLine(const zibapi::Event& event) {
  std::string_view name = base::TrimSpace(event.Schedule);
  if (name.empty()) return locales::ChatScheduled();
  return locales::ChatScheduleName(name);
}

namespace {

bool userWrote(const chatRow& row) {
  return row.kind == chatOwner || row.kind == chatSending ||
         (row.kind == chatSystem && fieldIs(row.event->Kind, "in") &&
          fieldIs(row.event->Handled, "command"));
}

}  // namespace

size_t replyBoundary(const std::vector<chatRow>& rows) { return replyBoundary(rows, 0, 0); }

template <class Rows>
size_t lastUserRow(const Rows& rows, size_t kept, size_t before) {
  for (size_t i = rows.size(); i > kept; i--) {
    if (userWrote(rows[i - 1])) return i;
  }
  return before;
}

size_t replyBoundary(const std::vector<chatRow>& rows, size_t kept, size_t before) {
  return lastUserRow(rows, kept, before);
}

size_t replyBoundary(const chatRowList& rows, size_t kept, size_t before) {
  return lastUserRow(rows, kept, before);
}

base::Duration elapsedTick(int64_t elapsedMs) {
  constexpr int64_t kSecond = 1000;
  constexpr int64_t kMinute = 60 * kSecond;
  int64_t elapsed = std::max<int64_t>(0, elapsedMs);
  int64_t step = elapsed < kMinute ? kSecond : kMinute;
  return std::chrono::milliseconds(step - elapsed % step);
}

const std::shared_ptr<const zibapi::Event>& noChatEvent() {
  static const auto none = std::make_shared<const zibapi::Event>();
  return none;
}

namespace {

bool samePictures(const std::vector<zibapi::Attachment>& a,
                  const std::vector<zibapi::Attachment>& b) {
  return std::ranges::equal(a, b, [](const zibapi::Attachment& x, const zibapi::Attachment& y) {
    return x.ID == y.ID && x.Mime == y.Mime && x.Size == y.Size && x.Name == y.Name &&
           x.Kind == y.Kind;
  });
}

}  // namespace

bool keepsItsRow(const zibapi::Event& earlier, const zibapi::Event& later) {
  // What decides a message's row, its day, its key and whether other rows
  // read it (withdrawals, decisions and task reports do).
  return (fieldIs(later.Kind, "in") || fieldIs(later.Kind, "out")) && earlier.ID == later.ID &&
         earlier.Kind == later.Kind && earlier.Type == later.Type &&
         earlier.CreatedAt == later.CreatedAt && earlier.Handled == later.Handled &&
         earlier.Via == later.Via && earlier.Tasks.empty() && later.Tasks.empty() &&
         !isCardEvent(earlier) && !isCardEvent(later) &&
         samePictures(earlier.Attachments, later.Attachments);
}

namespace {

// Whether the event has rows of its own (a withdrawn one, a decision and an
// approval a task asked for have none).
bool hasRows(const zibapi::Event& e, const std::unordered_set<int64_t>& withdrawn) {
  if (!fieldIs(e.Kind, "in") && !fieldIs(e.Kind, "out") && !fieldIs(e.Kind, "session"))
    return false;
  if (fieldIs(e.Kind, "out") && fieldIs(e.Type, "approval") && e.Approval && e.Approval->Task)
    return false;
  return !withdrawn.contains(e.ID);
}

// The rows of event i of the list (shared), after the rows of the events
// before it; shown is a report's event naming only the tasks it is the
// latest for, its lines worded with the titles of titleOf.
template <class Rows>
void addEventRows(Rows& rows, chatRowsIndex& index, size_t i,
                  const std::shared_ptr<const zibapi::Event>& shared,
                  const std::optional<zibapi::Event>& shown, titleIndex& titleOf,
                  base::TimePoint now) {
  const zibapi::Event& e = *shared;
  addDayRow(rows, index.lastDay, e.CreatedAt, now);
  const auto here = static_cast<uint32_t>(rows.size());
  if (fieldIs(e.Kind, "session")) {
    rows.push_back(
        chatRow{.kind = chatSystem, .key = e.ID, .label = sessionLine(e), .event = shared});
  } else if (fieldIs(e.Kind, "in") && fieldIs(e.Handled, "command")) {
    rows.push_back(chatRow{
        .kind = chatSystem, .key = e.ID, .label = locales::FormatCommand(e.Text), .event = shared});
  } else if (fieldIs(e.Kind, "in") && fieldIs(e.Via, "schedule")) {
    rows.push_back(
        chatRow{.kind = chatSystem, .key = e.ID, .label = scheduleLine(e), .event = shared});
  } else if (fieldIs(e.Kind, "in")) {
    index.rowOf.set(i, here);
    rows.push_back(chatRow{.kind = chatOwner, .key = e.ID, .event = shared});
  } else if (shown) {
    for (chatRow& report : replyRows(*shown, titleOf, index.titles)) {
      addReportRow(rows, std::move(report));
      index.rowOf.setHolder(i, static_cast<uint32_t>(rows.size() - 1));
      for (int64_t task : rows.back().items.back().tasks)
        index.reported[task] = static_cast<uint32_t>(i);
    }
  } else if (isCardEvent(e)) {
    index.rowOf.setHolder(i, here);
    for (std::string& key : cardKeys(e))
      index.cardRows[std::move(key)].push_back(static_cast<uint32_t>(i));
    rows.push_back(chatRow{
        .kind = chatCard, .key = e.ID, .label = cardOutcome(index.outcomes, e), .event = shared});
  } else {
    index.rowOf.set(i, here);
    rows.push_back(chatRow{.kind = chatZib, .key = e.ID, .event = shared});
  }
}

template <class Rows>
void addSendingRows(Rows& rows, chatDayMark lastDay, const appstate::Snapshot& snap,
                    base::TimePoint now) {
  for (const appstate::Outgoing& out : snap.Outgoing) {
    addDayRow(rows, lastDay, out.At, now);
    rows.push_back(chatRow{.kind = chatSending, .key = "out-" + out.ClientID, .out = out});
  }
}

bool namesTasks(const zibapi::Event& e) { return fieldIs(e.Kind, "out") && !e.Tasks.empty(); }

// A report row that a later report of its one task takes away: where it
// stands in its block.
struct supersededRow {
  uint32_t block;
  size_t item;
  size_t event;  // the report the row was made from
};

// The report rows that the reports among events from `from` on take their
// tasks from, found without changing anything, with the blocks they leave
// empty. False when taking them would change more than those rows (see
// appendEventRows) or two added events report one task.
bool findSuperseded(const chatRowList& rows, const chatRowsIndex& index,
                    const appstate::EventList& events, size_t from,
                    std::vector<supersededRow>& taken, std::vector<uint32_t>& emptied) {
  std::unordered_set<int64_t> named;
  std::unordered_map<uint32_t, size_t> takenFrom;  // block: its rows taken
  for (size_t i = from; i < events.size(); i++) {
    const zibapi::Event& e = events[i];
    if (fieldIs(e.Kind, "withdrawn")) return false;
    if (!namesTasks(e)) continue;
    std::unordered_set<int64_t> own(e.Tasks.begin(), e.Tasks.end());
    for (int64_t task : own) {
      if (!named.insert(task).second) return false;
      auto at = index.reported.find(task);
      if (at == index.reported.end()) continue;
      const uint32_t block = index.rowOf.holder(at->second);
      if (block >= index.eventRows || rows[block].kind != chatTasks) return false;
      const std::vector<chatRow>& items = rows[block].items;
      auto item = std::ranges::find_if(items, [&](const chatRow& r) {
        return std::ranges::find(r.tasks, task) != r.tasks.end();
      });
      if (item == items.end() || item->tasks.size() != 1) return false;
      // Every row of an event shares its copy of the event: the event must
      // show nothing else, or its other rows would change too.
      if (std::ranges::count_if(items, [&](const chatRow& r) { return r.event == item->event; }) !=
          1)
        return false;
      taken.push_back({block, static_cast<size_t>(item - items.begin()), at->second});
      takenFrom[block]++;
    }
  }
  for (const auto& [block, count] : takenFrom) {
    if (count == rows[block].items.size()) emptied.push_back(block);
  }
  std::ranges::sort(emptied);
  for (size_t k = 0; k < emptied.size(); k++) {
    const uint32_t b = emptied[k];
    if (k > 0 && b - emptied[k - 1] <= 2) return false;
    const bool last = b + 1 >= index.eventRows;
    const chatKind before = b > 0 ? rows[b - 1].kind : chatZib;
    const chatKind after = last ? chatZib : rows[b + 1].kind;
    // A fresh making would merge the blocks either side, or give no label
    // to a day left without rows.
    if (before == chatTasks && after == chatTasks) return false;
    if (before == chatDay && (last || after == chatDay)) return false;
  }
  return true;
}

constexpr size_t kNoEvent = SIZE_MAX;

// Where the event with the id stands among the first `end` events, whose
// ids rise; kNoEvent when none has it.
size_t eventWithID(const appstate::EventList& events, size_t end, int64_t id) {
  auto first = events.begin();
  auto last = first + static_cast<std::ptrdiff_t>(end);
  auto it = std::lower_bound(first, last, id,
                             [](const zibapi::Event& e, int64_t value) { return e.ID < value; });
  if (it == last || it->ID != id) return kNoEvent;
  return static_cast<size_t>(it - first);
}

// Takes the superseded rows out, empty blocks and all, and moves the rows
// of the events after each block taken out.
void takeSuperseded(chatRowList& rows, chatRowsIndex& index, std::vector<supersededRow>& taken,
                    const std::vector<uint32_t>& emptied, std::vector<uint32_t>& removed) {
  // The rows stand in the order of their events: those of the events after
  // the last report of a block taken out stand after it.
  std::vector<size_t> lastOf(emptied.size(), 0);
  for (const supersededRow& t : taken) {
    auto b = std::ranges::lower_bound(emptied, t.block);
    if (b != emptied.end() && *b == t.block) {
      size_t& last = lastOf[static_cast<size_t>(b - emptied.begin())];
      last = std::max(last, t.event);
    }
  }
  // Later items first, so that the places of the earlier ones hold.
  std::ranges::sort(taken, [](const supersededRow& a, const supersededRow& b) {
    return std::tie(a.block, a.item) > std::tie(b.block, b.item);
  });
  for (const supersededRow& t : taken) {
    chatRow& block = rows[t.block];
    for (int64_t task : block.items[t.item].tasks) index.reported.erase(task);
    block.items.erase(block.items.begin() + static_cast<std::ptrdiff_t>(t.item));
    if (!block.items.empty()) block.key = blockKey(block.items[0]);
  }
  if (emptied.empty()) return;
  for (auto b = emptied.rbegin(); b != emptied.rend(); ++b) {
    rows.erase(*b);
  }
  for (size_t last : lastOf) index.rowOf.moveFrom(last + 1, -1);
  index.eventRows -= emptied.size();
  removed.insert(removed.end(), emptied.begin(), emptied.end());
}

// A decision settles the cards it names, wherever they stand.
void settleCards(chatRowList& rows, chatRowsIndex& index, const zibapi::Event& event) {
  for (const std::string& key : addOutcome(index.outcomes, event)) {
    auto cards = index.cardRows.find(key);
    if (cards == index.cardRows.end()) continue;
    for (uint32_t card : cards->second) {
      chatRow& row = rows[index.rowOf.holder(card)];
      row.label = cardOutcome(index.outcomes, *row.event);
    }
  }
}

// Whether the ids of events from `from` on rise from the one before.
bool idsRise(const appstate::EventList& events, size_t from) {
  for (size_t i = std::max<size_t>(from, 1); i < events.size(); i++) {
    if (events[i].ID <= events[i - 1].ID) return false;
  }
  return true;
}

}  // namespace

bool appendEventRows(chatRowList& rows, chatRowsIndex& index, const appstate::Snapshot& snap,
                     size_t from, base::TimePoint now, std::vector<uint32_t>& removed) {
  if (!snap.Events || from > snap.Events->size() || index.rowOf.size() != from ||
      index.eventRows > rows.size())
    return false;
  const appstate::EventList& events = *snap.Events;
  std::vector<supersededRow> taken;
  std::vector<uint32_t> emptied;
  if (!findSuperseded(rows, index, events, from, taken, emptied)) return false;
  rows.truncate(index.eventRows);
  takeSuperseded(rows, index, taken, emptied, removed);
  index.rowOf.resize(events.size());
  index.ascending = index.ascending && idsRise(events, from);
  titleIndex titleOf(snap);
  for (size_t i = from; i < events.size(); i++) {
    const std::shared_ptr<const zibapi::Event>& shared = events.Shared(i);
    settleCards(rows, index, *shared);
    if (!hasRows(*shared, index.withdrawn)) continue;
    // No later added event reports its tasks (findSuperseded): a report
    // shows them all.
    std::optional<zibapi::Event> shown;
    if (namesTasks(*shared)) shown = *shared;
    addEventRows(rows, index, i, shared, shown, titleOf, now);
  }
  index.eventRows = rows.size();
  addSendingRows(rows, index.lastDay, snap, now);
  return true;
}

namespace {

// Events whose rows are made again: from the event at `from` (kNoEvent:
// the first event), whose rows start at firstRow under the day label
// `label`, to the message at `to` (kNoEvent: the last event).
struct eventSpan {
  size_t from = kNoEvent;
  size_t to = kNoEvent;
  size_t firstRow = 0;
  std::string label;
};

// The day label over the rows from r on, read from the row before them:
// every event with an instant leaves its own day's label in force. None
// when that row does not tell, or is a block of reports that a report
// after it would join.
std::optional<std::string> labelBefore(const chatRowList& rows, size_t r, base::TimePoint now) {
  if (r == 0) return std::string();
  const chatRow& row = rows[r - 1];
  if (row.kind == chatDay) return row.label;
  if (row.kind == chatTasks || row.event->CreatedAt <= 0) return std::nullopt;
  return dayLabel(row.event->CreatedAt, now);
}

// The span around the earlier event at `at` (or the first added one, when
// at is the earlier list's size): from the event itself when it is a
// message whose rows tell the label over them, else from the last message
// before it that keeps its row and its day, to the first such after it
// among the earlier events. The walk reads only which events have rows of
// their own, and the events between those messages are made again anyway.
eventSpan spanAround(const chatRowList& rows, const chatRowsIndex& index,
                     const appstate::EventList& events, size_t at, size_t before,
                     const std::set<size_t>& touched, base::TimePoint now) {
  auto anchor = [&](size_t i) {
    return index.rowOf.alone(i) && !touched.contains(i) && events[i].CreatedAt > 0;
  };
  eventSpan span;
  if (at < before && index.rowOf.alone(at)) {
    // A message's day label, when it has one, stands just before its row.
    const uint32_t own = index.rowOf[at];
    const size_t first = own > 0 && rows[own - 1].kind == chatDay ? own - 1 : own;
    if (std::optional<std::string> label = labelBefore(rows, first, now)) {
      span.from = at;
      span.firstRow = first;
      span.label = std::move(*label);
    }
  }
  for (size_t i = at; i > 0 && span.from == kNoEvent; i--) {
    if (anchor(i - 1)) {
      span.from = i - 1;
      span.firstRow = index.rowOf[i - 1];
      span.label = dayLabel(events[i - 1].CreatedAt, now);
    }
  }
  for (size_t j = at + 1; j < before; j++) {
    if (anchor(j)) {
      span.to = j;
      break;
    }
  }
  return span;
}

bool hasPictures(const zibapi::Event& e) {
  std::vector<galleryPic> pics;
  addPictures(pics, e.Attachments);
  return !pics.empty();
}

// Whether a rewrite of an earlier event changes more than its own rows, or
// the pictures of the chat.
bool rewriteReachesFar(const zibapi::Event& earlier, const zibapi::Event& later) {
  auto global = [](const zibapi::Event& e) {
    return fieldIs(e.Kind, "withdrawn") || fieldIs(e.Kind, "decision");
  };
  return earlier.ID != later.ID || global(earlier) || global(later) ||
         namesTasks(earlier) != namesTasks(later) || earlier.Tasks != later.Tasks ||
         ((hasPictures(earlier) || hasPictures(later)) && !keepsItsRow(earlier, later));
}

// What the reports among the added events take: every task they name, and
// for each the last added event naming it.
struct addedReports {
  std::unordered_set<int64_t> taken;
  std::unordered_map<int64_t, size_t> latest;
};

// Makes the rows of one span again and puts them in place of its earlier
// rows, moving what the index says of the rows after them.
void remakeSpan(chatRowList& rows, chatRowsIndex& index, const appstate::Snapshot& snap,
                size_t before, const eventSpan& span, const addedReports& reports,
                titleIndex& titleOf, base::TimePoint now, chatRowsRemade& remade) {
  const appstate::EventList& events = *snap.Events;
  const size_t lo = span.from == kNoEvent ? 0 : span.from;
  const size_t hi = span.to == kNoEvent ? events.size() : span.to + 1;
  const size_t r0 = span.firstRow;
  const size_t r1 = span.to == kNoEvent ? index.eventRows : index.rowOf[span.to] + size_t{1};

  // The tasks each earlier report shows, as its rows hold them.
  std::unordered_map<int64_t, std::vector<int64_t>> shownBefore;
  for (size_t r = r0; r < r1; r++) {
    for (const chatRow& item : rows[r].items)
      shownBefore.try_emplace(item.event->ID, item.event->Tasks);
  }

  chatRowsIndex part;
  part.rowOf.resize(hi - lo);
  std::swap(part.outcomes, index.outcomes);
  std::swap(part.titles, index.titles);
  part.lastDay.label = span.label;
  std::vector<chatRow> made;
  for (size_t i = lo; i < hi; i++) {
    const std::shared_ptr<const zibapi::Event>& shared = events.Shared(i);
    if (!hasRows(*shared, index.withdrawn)) continue;
    std::optional<zibapi::Event> shown;
    if (namesTasks(*shared)) {
      shown = *shared;
      if (i >= before) {
        std::erase_if(shown->Tasks, [&](int64_t task) { return reports.latest.at(task) != i; });
      } else {
        auto it = shownBefore.find(shared->ID);
        shown->Tasks = it == shownBefore.end() ? std::vector<int64_t>{} : it->second;
        std::erase_if(shown->Tasks, [&](int64_t task) { return reports.taken.contains(task); });
      }
      if (shown->Tasks.empty()) continue;
    }
    addEventRows(made, part, i - lo, shared, shown, titleOf, now);
  }
  std::swap(part.outcomes, index.outcomes);
  std::swap(part.titles, index.titles);

  // What the index says of the earlier rows goes, and the rows of the
  // events after them move.
  auto inSpan = [&](uint32_t event) { return event >= lo && event < hi; };
  for (size_t r = r0; r < r1; r++) {
    const chatRow& row = rows[r];
    for (const chatRow& item : row.items) {
      for (int64_t task : item.tasks) {
        auto at = index.reported.find(task);
        if (at != index.reported.end() && inSpan(at->second)) index.reported.erase(at);
      }
    }
    if (row.kind != chatCard) continue;
    for (const std::string& key : cardKeys(*row.event)) {
      auto cards = index.cardRows.find(key);
      if (cards == index.cardRows.end()) continue;
      std::erase_if(cards->second, inSpan);
      if (cards->second.empty()) index.cardRows.erase(cards);
    }
  }
  const auto delta =
      static_cast<std::ptrdiff_t>(made.size()) - static_cast<std::ptrdiff_t>(r1 - r0);
  index.rowOf.moveFrom(hi, delta);
  const auto offset = static_cast<uint32_t>(r0);
  auto placed = [&](uint32_t r) { return r == kNoChatRow ? kNoChatRow : r + offset; };
  for (size_t i = lo; i < hi; i++) {
    index.rowOf.set(i, placed(part.rowOf[i - lo]));
    index.rowOf.setHolder(i, placed(part.rowOf.holder(i - lo)));
  }
  const auto first = static_cast<uint32_t>(lo);
  for (const auto& [key, cards] : part.cardRows) {
    std::vector<uint32_t>& all = index.cardRows[key];
    for (uint32_t e : cards) all.insert(std::ranges::upper_bound(all, e + first), e + first);
  }
  for (const auto& [task, event] : part.reported) index.reported[task] = event + first;

  if (span.to == kNoEvent) {
    remade.toEnd = true;
    for (size_t r = r0; r < r1; r++) addGallery(remade.goneTail, rows[r]);
    for (const chatRow& row : made) addGallery(remade.addedTail, row);
    index.lastDay = part.lastDay;
  }
  remade.dayRows = remade.dayRows || std::ranges::any_of(made, [](const chatRow& row) {
                     return row.kind == chatDay;
                   });
  remade.lastEnd = std::max(remade.lastEnd, r1);
  remade.moved += delta;
  index.eventRows = static_cast<size_t>(static_cast<std::ptrdiff_t>(index.eventRows) + delta);
  rows.splice(r0, r1, std::move(made));
}

}  // namespace

bool remakeEventRows(chatRowList& rows, chatRowsIndex& index, const appstate::Snapshot& snap,
                     const appstate::EventList& earlier, const std::vector<size_t>& changed,
                     base::TimePoint now, chatRowsRemade& remade) {
  const size_t before = earlier.size();
  if (!snap.Events || !index.ascending || index.rowOf.size() != before ||
      snap.Events->size() < before || index.eventRows > rows.size())
    return false;
  const appstate::EventList& events = *snap.Events;
  if (!idsRise(events, before)) return false;
  std::set<size_t> touched;
  for (size_t i : changed) {
    if (i >= before || rewriteReachesFar(earlier[i], events[i])) return false;
    touched.insert(i);
  }
  addedReports reports;
  for (size_t i = before; i < events.size(); i++) {
    const zibapi::Event& e = events[i];
    if (fieldIs(e.Kind, "withdrawn") && e.EventID > 0) {
      const size_t named = eventWithID(events, before, e.EventID);
      if (named == kNoEvent) continue;
      if (hasPictures(events[named])) return false;
      touched.insert(named);
    }
    if (!namesTasks(e)) continue;
    for (int64_t task : e.Tasks) {
      reports.taken.insert(task);
      reports.latest[task] = i;
    }
  }
  // The earlier reports an added report takes a task from.
  for (int64_t task : reports.taken) {
    auto at = index.reported.find(task);
    if (at == index.reported.end()) continue;
    const uint32_t block = index.rowOf.holder(at->second);
    if (block >= index.eventRows || rows[block].kind != chatTasks) return false;
    for (const chatRow& item : rows[block].items) {
      if (std::ranges::find(item.tasks, task) == item.tasks.end()) continue;
      const size_t from = eventWithID(events, before, item.event->ID);
      if (from == kNoEvent) return false;
      touched.insert(from);
    }
  }
  std::vector<eventSpan> spans;
  auto add = [&](size_t at) {
    eventSpan span = spanAround(rows, index, events, at, before, touched, now);
    if (!spans.empty()) {
      eventSpan& last = spans.back();
      if (last.to == kNoEvent || span.from == kNoEvent || span.from <= last.to) {
        last.to = span.to == kNoEvent ? kNoEvent : std::max(last.to, span.to);
        return;
      }
    }
    spans.push_back(span);
  };
  for (size_t i : touched) add(i);
  if (events.size() > before) add(before);

  for (size_t i = before; i < events.size(); i++) {
    const zibapi::Event& e = events[i];
    settleCards(rows, index, e);
    if (fieldIs(e.Kind, "withdrawn") && e.EventID > 0) index.withdrawn.insert(e.EventID);
  }
  index.rowOf.resize(events.size());
  titleIndex titleOf(snap);
  // The last span first, so that the rows of the earlier ones stay where
  // they are.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    remakeSpan(rows, index, snap, before, *span, reports, titleOf, now, remade);
  }
  if (remade.toEnd) {
    rows.truncate(index.eventRows);
    addSendingRows(rows, index.lastDay, snap, now);
  }
  return true;
}

std::vector<chatRow> chatRowsAt(const appstate::Snapshot& snap, base::TimePoint now,
                                chatRowsIndex* index) {
  static const appstate::EventList kNoEvents;
  const appstate::EventList& events = snap.Events ? *snap.Events : kNoEvents;
  chatRowsIndex scratch;
  chatRowsIndex& ix = index != nullptr ? *index : scratch;
  ix = chatRowsIndex{};
  ix.outcomes = decisionOutcomes(events);
  ix.rowOf.resize(events.size());

  std::unordered_map<int64_t, int64_t> reporter;  // task id: the latest event reporting it
  ix.ascending = idsRise(events, 0);
  for (const zibapi::Event& e : events) {
    if (fieldIs(e.Kind, "withdrawn") && e.EventID > 0) ix.withdrawn.insert(e.EventID);
    if (namesTasks(e)) {
      for (int64_t task : e.Tasks) reporter[task] = e.ID;
    }
  }

  std::vector<chatRow> rows;
  titleIndex titleOf(snap);
  for (size_t i = 0; i < events.size(); i++) {
    const std::shared_ptr<const zibapi::Event>& shared = events.Shared(i);
    const zibapi::Event& e = *shared;
    if (!hasRows(e, ix.withdrawn)) continue;
    std::optional<zibapi::Event> shown;  // a report naming only the tasks it is the latest for
    if (namesTasks(e)) {
      shown = e;
      std::erase_if(shown->Tasks, [&](int64_t task) { return reporter[task] != e.ID; });
      if (shown->Tasks.empty()) continue;
    }
    addEventRows(rows, ix, i, shared, shown, titleOf, now);
  }
  ix.eventRows = rows.size();
  addSendingRows(rows, ix.lastDay, snap, now);
  return rows;
}

bool chatCardEvent(const zibapi::Event& event) {
  return fieldIs(event.Kind, "out") && isCardEvent(event);
}

std::unordered_set<int64_t> cardEvents(const appstate::EventList& events) {
  std::unordered_set<int64_t> carded;
  for (const zibapi::Event& e : events) {
    if (chatCardEvent(e)) carded.insert(e.ID);
  }
  return carded;
}

std::vector<appstate::Card> unlistedCards(const appstate::Snapshot& snap) {
  return unlistedCards(snap,
                       snap.Events ? cardEvents(*snap.Events) : std::unordered_set<int64_t>{});
}

std::vector<appstate::Card> unlistedCards(const appstate::Snapshot& snap,
                                          const std::unordered_set<int64_t>& carded) {
  std::vector<appstate::Card> cards;
  for (const appstate::Card& card : snap.Pending) {
    if (card.Item.Approval && card.Item.Approval->Task) continue;
    if (carded.contains(card.Item.EventID)) continue;
    cards.push_back(card);
  }
  return cards;
}

}  // namespace kuvo::mac
