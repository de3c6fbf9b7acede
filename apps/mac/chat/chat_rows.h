#pragma once

// The rows of the main chat, derived from a snapshot: day separators, the
// user's and the assistant's messages, one-line notes, card rows, blocks of
// task reports and the messages on their way. Each row carries a key that
// ties it to its list element state across frames; the chat pane keeps the
// rows while what they came from stays (chatRowsMade).
//
//   for (const chatRow& row : app.chatRows(snap)) chatRowView(ctx, offer, row, snap);
//
// Settled cards find their outcome text through the decision events of the
// chat: outcome keys are "approval:<id>", "question:<id>" and
// "question:<id>:<index>".
//
// Thread contract: pure functions of their arguments, the catalog and the
// process's time zone; any thread. App::chatRows reads the App's clock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/appstate/state_areas.h"
#include "apps/mac/internal/appstate/task_titles.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/clock.h"

namespace kuvo::appstate {
struct Snapshot;
}

namespace kuvo::mac {

enum chatKind : int {
  chatDay = 0,
  chatZib = 1,
  chatOwner = 2,
  chatSystem = 3,
  chatCard = 4,
  chatSending = 5,
  chatTaskReply = 6,
  chatTasks = 7,
};

// An event id, or a string such as "day-Today" or "out-<client id>".
using chatKey = std::variant<int64_t, std::string>;

// The empty event of the rows that show none (day and pending rows).
const std::shared_ptr<const zibapi::Event>& noChatEvent();

struct chatRow {
  chatKind kind = chatDay;
  chatKey key;
  std::string label;  // the day label, note, outcome or report line
  // The event as the chat's event list holds it, shared rather than copied
  // (a report row's, which names only its own tasks, is a copy); the empty
  // event for day and pending rows. Never null.
  std::shared_ptr<const zibapi::Event> event = noChatEvent();
  appstate::Outgoing out;      // the local message of a pending row
  std::vector<int64_t> tasks;  // the tasks of a task report row
  std::vector<chatRow> items;  // the report rows of a block
};

// The least share of a conversation page (the main chat, a task page) that
// its list keeps, in percent of the page's height: on a short page (the
// window's least size under alert bars) the latest messages still show,
// and the footer's waiting cards give up their room first.
inline constexpr float kPageListAtLeastPercent = 25;

// One picture of the main chat's gallery: the engine attachment and the
// box its thumbnail was asked for (x 0: the short side y).
inline constexpr int kSingleShortSide = 480;
inline constexpr int kSeveralShortSide = 236;
struct galleryPic {
  zibapi::Attachment attachment;
  int boxX = 0;
  int boxY = 0;

  bool operator==(const galleryPic&) const = default;
};

using outcomeMap = std::map<std::string, std::string>;

inline constexpr uint32_t kNoChatRow = UINT32_MAX;

// The day label over the last event shown, and a span of instants on that
// local day: from the first event under the label to the next midnight. A
// long history has hundreds of events a day, and an event inside the span
// needs no label worded to know it takes none.
struct chatDayMark {
  std::string label;
  int64_t from = 0;
  int64_t until = 0;
};

// The titles report rows were worded from, by task: the task's first
// non-empty title, or "" where no task had one.
using titleMap = std::unordered_map<int64_t, std::string>;

// The rows of the events, by event: the row that shows an event alone (a
// message of the user or of the assistant), and the row that holds a card
// or the rows of a report. A row taken out or rows made again far up in a
// history of 100,000 events move the rows of every event after them; each
// place is kept as it was written, and the moves are sums over the events
// in a Fenwick tree, so a move rewrites a logarithm of them rather than
// every later entry.
class chatEventRows {
 public:
  size_t size() const { return own_.size(); }
  // The row that shows event i alone, or kNoChatRow.
  uint32_t operator[](size_t i) const { return place(own_, i); }
  // Whether a row shows event i alone, without the sums. Each of these
  // stops the program on an event past the end.
  bool alone(size_t i) const;
  // The row holding event i's card or report rows, or kNoChatRow.
  uint32_t holder(size_t i) const { return place(held_, i); }
  void set(size_t i, uint32_t row) { write(own_, i, row); }
  void setHolder(size_t i, uint32_t row) { write(held_, i, row); }
  // Grows to n events, the new ones without rows; never shrinks.
  void resize(size_t n);
  // The rows of the events from i on move by delta.
  void moveFrom(size_t i, std::ptrdiff_t delta);
  // How many places and sums were written since the index was made, for
  // the tests that count work.
  size_t written() const { return written_; }
  // The same rows alone for each event.
  bool operator==(const chatEventRows& other) const;

 private:
  static constexpr int64_t kNone = INT64_MIN;
  uint32_t place(const std::vector<int64_t>& raw, size_t i) const;
  void write(std::vector<int64_t>& raw, size_t i, uint32_t row);
  // Each place less the moves at its event when it was written.
  std::vector<int64_t> own_;
  std::vector<int64_t> held_;
  std::vector<int64_t> moves_{0};  // one-based: a move of the events from a slot on
  size_t written_ = 0;
};

// What a making of the rows leaves for a later version of the event list to
// go on from: a list that only rewrites messages in place (a streamed
// answer) or adds events at its end has its rows updated where they stand
// instead of made again.
struct chatRowsIndex {
  chatEventRows rowOf;
  std::unordered_set<int64_t> withdrawn;  // the events withdrawn, shown by no row
  outcomeMap outcomes;                    // decisionOutcomes of the events
  // The card events by the keys their outcomes are looked up under, in the
  // order of the events (their rows: rowOf.holder).
  std::unordered_map<std::string, std::vector<uint32_t>> cardRows;
  chatDayMark lastDay;   // the day label over the last event shown
  size_t eventRows = 0;  // the rows of events, before those of the messages on their way
  // The only part of the task list the rows read: a new task list that
  // gives the same titles (sameTitles, or the state model's same map of
  // titles) leaves every row as it is.
  titleMap titles;
  // For each task a report row shows, the event of that row (its block:
  // rowOf.holder): a later report of the task takes it from there.
  std::unordered_map<int64_t, uint32_t> reported;
  // Whether the events' ids rise along the list: an event named by its id
  // (by a withdrawal, or as the report a row was made from) is then found
  // by halving the list rather than by a walk of it.
  bool ascending = true;
};

// The entries a row takes in the chat's virtualised list: one for each item
// of a block of reports, so that a long run of reports is drawn only where
// it is in view; one for any other row.
size_t chatEntries(const chatRow& row);

// A place in the chat's virtualised list: the row, and the item of a block
// (0 for other rows).
struct chatEntry {
  size_t row = 0;
  size_t item = 0;
};

// The space an entry keeps above and below itself in the list, which leaves
// no gap of its own.
struct chatSpace {
  float above = 0;
  float below = 0;
};

// Rows kept across frames and changed where they stand. Each row lives in a
// box of its own, in a slot that keeps its place: a report arriving takes an
// earlier report's row out of a history of 100,000 rows, and moving every
// row and every row's first entry after it would cost the whole history.
// A row taken out leaves its slot empty until half the slots are, and the
// rows' places and first entries are sums over the slots kept in two
// Fenwick trees, so a row coming out or changing its entries rewrites a
// logarithm of them. Main-thread only, like the page that keeps it.
class chatRowList {
 public:
  chatRowList() = default;
  explicit chatRowList(std::vector<chatRow> rows);

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  // Stops the program on an index past the end. A row handed out to be
  // changed has its entries counted again when they are next asked for.
  chatRow& operator[](size_t i);
  const chatRow& operator[](size_t i) const;
  chatRow& back() { return (*this)[size() - 1]; }
  void push_back(chatRow row);
  // Takes out the row at i; the rows after it move up by one.
  void erase(size_t i);
  // Takes out the rows from n on.
  void truncate(size_t n);
  // Puts rows in place of those from `from` up to `to`.
  void splice(size_t from, size_t to, std::vector<chatRow> rows);

  // The entries of all rows (chatEntries). A report added at the end, or
  // taken from a block far up, counts the entries again only of the rows it
  // changed.
  size_t entries() const;
  // The row and item of entry e; stops the program on an entry past the end.
  chatEntry entryAt(size_t e) const;
  // The first entry of row r (entries() for the end).
  size_t firstEntry(size_t r) const;

  // How many slots and sums were written since the list was made beyond
  // those of the rows added at the end, for the tests that count work.
  size_t rewritten() const { return rewritten_; }

 private:
  // The slot of row i.
  size_t slotOf(size_t i) const;
  // Empties the slot of a row taken out.
  void clearSlot(size_t slot);
  // Gives the rows from slot `at` on new slots: the empty ones go, and
  // `room` empty slots open at `at`; the sums from there on are made again.
  void reslot(size_t at, size_t room);
  void settle() const;

  std::vector<std::unique_ptr<chatRow>> rows_;  // by slot; null where a row was taken out
  size_t live_ = 0;
  // The entries of each slot's row, but for the slots in touched_ (or all
  // of them with touchedAll_), whose rows were handed out to be changed
  // since; 0 for an empty slot.
  mutable std::vector<uint32_t> counts_;
  mutable std::vector<size_t> touched_;
  mutable bool touchedAll_ = false;
  // Fenwick trees over the slots (one-based): the rows, and their entries.
  std::vector<uint32_t> rowSums_{0};
  mutable std::vector<size_t> entrySums_{0};
  mutable size_t rewritten_ = 0;
};

// The main chat's rows as the page last made them, with what they were made
// from: the page makes them again only when one of those changes, not on
// every frame over the whole history.
struct chatRowsMade {
  std::shared_ptr<const appstate::EventList> events;
  std::shared_ptr<const std::vector<zibapi::Task>> tasks;
  std::shared_ptr<const appstate::TaskTitleMap> taskTitles;  // the titles of tasks, or null
  std::vector<appstate::Outgoing> outgoing;
  std::string locale;
  std::tuple<int, int, int> day;      // the local date the day labels were worded on
  std::shared_ptr<chatRowList> rows;  // changed in place only by the UI thread
  std::shared_ptr<const std::vector<galleryPic>> pics;
  std::unordered_set<int64_t> carded;  // cardEvents of the events
  size_t boundary = 0;
  chatRowsIndex index;
  int64_t made = 0;         // how many times rows were made, for the tests that count work
  int64_t updated = 0;      // how many times rows were updated in place
  int64_t titleChecks = 0;  // how many times a new task list's titles were compared one by one
  int64_t itemsDrawn = 0;   // how many items of blocks of reports were drawn
};

// The outcome of every "decision" event with a target id, its text without
// leading symbols; an indexed decision is also kept under the plain key.
outcomeMap decisionOutcomes(const appstate::EventList& events);
// "question:<id>:<index>" for a question with an index unless plain is set;
// "<target>:<id>" otherwise. Status and answer take no part.
std::string decisionKey(std::string_view target, std::string_view targetID, std::string_view status,
                        std::optional<int64_t> index, std::string_view answer, bool plain);
// The outcome of an approval or question event; empty when none is known.
std::string cardOutcome(const outcomeMap& outcomes, const zibapi::Event& event);

// Whether snap's tasks give every task of titles the title recorded there.
bool sameTitles(const titleMap& titles, const appstate::Snapshot& snap);
// "Today", "Yesterday", the month and day, or the full date, in local time.
std::string dayLabel(int64_t ms, base::TimePoint now);
// "Scheduled task · <name>", or "Scheduled task" without a name.
std::string scheduleLine(const zibapi::Event& event);

// The index just after the last row the user wrote (a message, a pending
// send or a command); 0 when there is none. Assistant messages from there
// on offer quick replies.
size_t replyBoundary(const std::vector<chatRow>& rows);
// The same for rows whose first `kept` rows are those of rows that had the
// boundary `before`, reading only the rows after them.
size_t replyBoundary(const std::vector<chatRow>& rows, size_t kept, size_t before);
size_t replyBoundary(const chatRowList& rows, size_t kept, size_t before);
// How long until the elapsed time of a running turn reaches its next whole
// second (in the first minute) or whole minute.
base::Duration elapsedTick(int64_t elapsedMs);

// The pictures of the assistant's and the user's messages, in row order:
// attachments with an id that are not plain files, on the short side 480
// when alone in their message, else 236.
std::vector<galleryPic> chatGallery(const std::vector<chatRow>& rows);
// The pictures of one row, added to pics.
void addGallery(std::vector<galleryPic>& pics, const chatRow& row);
// The attachments shown as pictures (not files, and with an id), added to
// pics in boxes of boxX by boxY; a boxY of 0 takes the short side for one
// picture alone or for several.
void addPictures(std::vector<galleryPic>& pics, const std::vector<zibapi::Attachment>& attachments,
                 int boxX = 0, int boxY = 0);

// The rows in display order at now; with index, also what a later version
// of the events goes on from.
std::vector<chatRow> chatRowsAt(const appstate::Snapshot& snap, base::TimePoint now,
                                chatRowsIndex* index = nullptr);
// The rows of the events snap's list adds from `from` on, after the rows
// made for the events before (with their index); a decision among them
// settles the card rows it names, and a task report takes its tasks from
// the rows of the reports before. The rows of the messages on their way
// follow again. The rows that went, in ascending order, are added to
// removed. False, with nothing changed, when an added event changes rows
// before it otherwise: a withdrawal, and a report whose tasks' earlier rows
// show other tasks too, or leave a day label over nothing or two blocks of
// reports side by side.
bool appendEventRows(chatRowList& rows, chatRowsIndex& index, const appstate::Snapshot& snap,
                     size_t from, base::TimePoint now, std::vector<uint32_t>& removed);
// What remakeEventRows did besides changing rows: the pictures of the rows
// it made again up to the end of the events, before and after (only those
// rows' pictures can change), and where the reply boundary moved.
struct chatRowsRemade {
  bool toEnd = false;
  std::vector<galleryPic> goneTail;   // the pictures of the end's rows before
  std::vector<galleryPic> addedTail;  // and after
  size_t lastEnd = 0;                 // the end, in the earlier rows, of the last rows replaced
  std::ptrdiff_t moved = 0;           // how many rows more than before
  bool dayRows = false;               // whether the rows made include a day label
};
// The rows of snap's events where earlier, the version the rows were made
// from, differs at `changed` (positions it shares) or has fewer events: the
// rows around each changed event, around the events a withdrawal added
// names and around the reports an added report takes its tasks from are
// made again, each from the last message before it to the first message
// after it, and the rows of the events added follow. False, with nothing
// changed, when that could give other rows than a fresh making: a rewrite
// that changes an event's id, its tasks or a picture, or a withdrawal or a
// decision; a withdrawal of a message with pictures; ids that do not rise.
bool remakeEventRows(chatRowList& rows, chatRowsIndex& index, const appstate::Snapshot& snap,
                     const appstate::EventList& earlier, const std::vector<size_t>& changed,
                     base::TimePoint now, chatRowsRemade& remade);
// The outcome keys a card is looked up under, in the order cardOutcome
// tries them; none for an event that is no card.
std::vector<std::string> cardKeys(const zibapi::Event& event);
// Adds a "decision" event's outcome (decisionOutcomes); the keys it set.
std::vector<std::string> addOutcome(outcomeMap& outcomes, const zibapi::Event& event);
// Whether later, a version of the event earlier stands for, keeps the row
// that earlier has (the same message of the user or of the assistant, with
// the same pictures), so that the row can take it without the other rows
// being made again.
bool keepsItsRow(const zibapi::Event& earlier, const zibapi::Event& later);
// The pending cards the chat has no row for: no task named, no card event
// loaded; in the snapshot's order.
std::vector<appstate::Card> unlistedCards(const appstate::Snapshot& snap);
// The same with the ids of the card events already known (cardEvents).
std::vector<appstate::Card> unlistedCards(const appstate::Snapshot& snap,
                                          const std::unordered_set<int64_t>& carded);
// The ids of the chat's card events, which the chat's list shows as rows.
std::unordered_set<int64_t> cardEvents(const appstate::EventList& events);
// Whether cardEvents counts the event.
bool chatCardEvent(const zibapi::Event& event);

}  // namespace kuvo::mac
