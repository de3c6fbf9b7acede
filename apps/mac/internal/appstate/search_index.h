#pragma once

// SearchIndex: the words of what the search modal looks through on this Mac
// (task titles and folders, agent sessions, the main chat's messages and the
// open task's timeline), which the state model keeps current as records
// arrive, so that a query costs in proportion to its matches rather than to
// the history. Each setter takes the list the state model has just stored
// and indexes only what changed; Query answers with those lists and the
// positions in them whose text holds every term, exactly as a scan with the
// search's matching (lower case, each term a substring) would find them.
//
//   std::optional<SearchMatches> found = snap.Search->Query(findTerms(text));
//   if (!found) ...;  // a term the words cannot answer: scan instead
//   for (size_t at : found->titles) use((*found->tasks)[at]);
//
// Thread contract: every method from any thread; one mutex inside guards
// the index. The state model calls the setters with its own mutex held (the
// order is State's mutex, then this one), but for those of large lists,
// which it calls after with a ticket; Query takes only this one, for the
// time the words take, never the time of reading the texts.
//
// The main chat's messages have words of their own, numbered in the order
// of the events, so that a query that needs only the newest matches (the
// modal's, whose first key a letter nearly every message holds) reads them
// from the end and counts the rest without listing them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/search_words.h"
#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::appstate {

// Whether the main chat shows the event as a message of the user or of the
// assistant, the rows the search looks in: not a note, a command, a
// schedule line, a card or a block of task reports. A withdrawn message is
// one as well until its withdrawal arrives.
bool IsChatMessage(const zibapi::Event& event);

// What a query needs of the chat's matches: every one (what find-in-page
// lists), or only the newest few and, when asked, how many there are in
// all (what the modal shows and counts).
struct SearchNeeds {
  size_t chatNewest = SIZE_MAX;
  bool chatTotal = true;
};

// What one query found: the lists it looked in (kept alive here) and the
// positions in them, ascending.
struct SearchMatches {
  std::shared_ptr<const EventList> events;  // never null
  std::shared_ptr<const std::vector<zibapi::Task>> tasks;
  std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions;
  std::shared_ptr<const zibapi::TaskDetail> task;  // the open task's detail; may be null

  // Chat messages (IsChatMessage, not withdrawn): every one, or the newest
  // chatNewest of them when the query asked for no more and the events are
  // in time order (chatByTime).
  std::vector<size_t> chat;
  std::vector<size_t> titles;         // tasks: "#" id, title and folder
  std::vector<size_t> sessionsFound;  // sessions: label, repository and summary
  std::vector<size_t> timeline;       // entries of the detail's timeline
  // Whether the events are in time order (CreatedAt never falls from one
  // position to the next), so that the chat's matches read backwards are
  // newest first and the newest can be taken without reading the rest.
  bool chatByTime = false;
  // The chat's matches in all: chat.size() when chat holds every one; when
  // it holds the newest only, their count if the query asked for it, else
  // nullopt.
  std::optional<size_t> chatTotal;
  // Records examined to answer: the documents the rarest term named and
  // the few kept out of the words (or, for the chat's newest, the ones
  // read to find them). It follows the matches, or the matches taken.
  size_t visited = 0;
};

class SearchIndex {
 public:
  SearchIndex();
  // The most numbers given to documents since gone that the index keeps
  // before it numbers its documents anew (tests set it low).
  explicit SearchIndex(size_t deadMost);
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // The main chat: a new list (null: empty), count events put in front of
  // the one indexed, or the event at position added at the end or replacing
  // the one there.
  void SetEvents(std::shared_ptr<const EventList> events);
  void EventsPrepended(std::shared_ptr<const EventList> events, size_t count);
  void EventStored(std::shared_ptr<const EventList> events, size_t position);
  // A place in the order lists are stored in. A large list (the task list,
  // a task's timeline) is indexed after the state model lets go of its own
  // mutex, so that its readers do not wait for the words; the ticket it
  // took with the list, under that mutex, keeps a list indexed late from
  // replacing one stored after it. A setter given no ticket takes one.
  uint64_t Ticket();

  // The task list and the agent sessions (null: empty); records whose text
  // did not change keep their words. With the list's revision numbers
  // (task_revisions.h), a list numbered right after the one held and of its
  // length is read only where the numbers differ: a report streaming into
  // one task of thousands then costs that task rather than the list, on
  // every chunk.
  void SetTasks(std::shared_ptr<const std::vector<zibapi::Task>> tasks);
  void SetTasks(std::shared_ptr<const std::vector<zibapi::Task>> tasks, uint64_t ticket,
                std::shared_ptr<const TaskRevisionList> revisions = nullptr);
  void SetSessions(std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions);
  // The open task's detail (null: none); a timeline of the same task that
  // grew keeps the words of the entries it kept. With the detail's lineage
  // (task_lineage.h), the entries it says were kept from the detail held are
  // not compared again: a report streaming into a long timeline then costs
  // its own entry rather than the timeline's length on every chunk.
  void SetTask(std::shared_ptr<const zibapi::TaskDetail> detail);
  void SetTask(std::shared_ptr<const zibapi::TaskDetail> detail, uint64_t ticket,
               const TaskLineage* lineage = nullptr);
  // The timeline entries SetTask compared with those it held, and the task
  // records SetTasks read, for the tests that count work. Only grow.
  uint64_t EntriesCompared() const;
  uint64_t TasksRead() const;

  // The positions whose texts hold every term (lower case, no white space);
  // nothing found without terms; nullopt when a term is not valid UTF-8.
  // The chat's matches are all there are, or as few as needs asks for: a
  // term nearly every message holds then costs the messages taken and,
  // when the total is asked for, a count of the rest without listing them.
  std::optional<SearchMatches> Query(const std::vector<std::string>& terms,
                                     SearchNeeds needs = {}) const;
  // The listed task with that id, sharing the list; null when none.
  std::shared_ptr<const zibapi::Task> TaskByID(int64_t id) const;
  // Every document held, for tests and benchmarks.
  size_t Documents() const;
  // The document numbers the index keeps a record of, those of documents
  // gone included, for tests.
  size_t Numbered() const;

 private:
  // Where a document of words_ is: a list and the position in it.
  enum class source : uint8_t { task, session, entry };
  struct docRef {
    source from = source::task;
    int64_t at = 0;
  };
  // A record keyed by id with what its words came from: a task's title and
  // folder, a session's whole text.
  struct keyed {
    uint32_t doc = 0;
    std::string text;
    std::string dir;
    uint64_t listed = 0;  // the last list that held it (listings_)
  };

  uint32_t addLocked(source from, int64_t at, std::string_view text);
  // Numbers the documents anew from 0, in their order, once the numbers of
  // documents gone outnumber those held and deadMost_: the record by number
  // and the words would otherwise grow with every timeline ever opened
  // (each opening numbers its entries anew) and every record changed.
  void compactLocked();
  void countWithdrawalLocked(const zibapi::Event& event, int delta);
  // A chat message's document: its sequence number's, in chatWords_.
  static uint32_t chatDocOf(int64_t seq);
  uint32_t chatDocLocked(const zibapi::Event& event, int64_t seq);
  // 1 when the event at `at` is newer than the one after it, and when its
  // id is above the next one's.
  size_t descentLocked(size_t at) const;
  size_t idDescentLocked(size_t at) const;
  // The chat's matches for a query that needs only the newest: false when
  // the words did not find them in the reading they are allowed (a term
  // every message holds but the other terms rule out).
  bool newestChatLocked(const std::vector<std::string>& terms, const SearchNeeds& needs,
                        SearchMatches& out) const;
  // The documents of the withdrawn messages.
  std::vector<uint32_t> withdrawnDocsLocked() const;
  void setEventsLocked(std::shared_ptr<const EventList> events);
  // Brings one keyed list's documents to the list of count records: of
  // position i, key(i), the record kept record(i), the text indexed text(i),
  // and same(kept, i) whether a kept record's words still hold.
  template <class Key, class KeyOf, class RecordOf, class TextOf, class Same>
  void setKeyedLocked(source from, std::unordered_map<Key, keyed>& byKey,
                      std::vector<size_t>& doubles, size_t count, KeyOf key, RecordOf record,
                      TextOf text, Same same);

  static constexpr uint32_t kNoDoc = UINT32_MAX;

  std::atomic<uint64_t> tickets_{0};  // the last ticket given

  mutable std::mutex mu_;
  WordIndex words_;    // tasks, sessions and the open task's timeline
  uint32_t next_ = 0;  // the next document number
  size_t deadMost_ = size_t{1} << 20;
  std::vector<docRef> refs_;  // by document number
  uint64_t listings_ = 0;     // lists of tasks and sessions taken in

  // The chat's messages have words of their own, numbered by sequence so
  // that a higher document is a later position: the newest matches are
  // read from the lists' ends. What is kept by position grows at both ends
  // (older pages go in front) without moving what it holds.
  WordIndex chatWords_;
  std::shared_ptr<const EventList> events_;
  std::deque<uint32_t> chatDocs_;               // by position; kNoDoc for events not searched
  int64_t chatFront_ = 0;                       // the sequence number of position 0
  std::unordered_map<int64_t, int> withdrawn_;  // event id: withdrawals held
  std::deque<int64_t> chatTimes_;               // by position: CreatedAt
  size_t chatDescents_ = 0;                     // positions whose next event is older
  std::deque<int64_t> chatIDs_;                 // by position: ID
  size_t idDescents_ = 0;                       // positions whose next event's id is lower

  std::shared_ptr<const std::vector<zibapi::Task>> tasks_;
  std::unordered_map<int64_t, keyed> taskDocs_;            // by id
  std::unordered_map<int64_t, size_t> taskAt_;             // id: its first position
  std::vector<size_t> taskDoubles_;                        // positions of ids listed again: scanned
  uint64_t tasksTicket_ = 0;                               // that of the list held
  std::shared_ptr<const TaskRevisionList> taskRevisions_;  // of the list held; null: not given
  uint64_t tasksRead_ = 0;

  std::shared_ptr<const std::vector<zibapi::OwnerSession>> sessions_;
  std::unordered_map<std::string, keyed> sessionDocs_;
  std::vector<size_t> sessionDoubles_;

  std::shared_ptr<const zibapi::TaskDetail> task_;
  uint64_t entriesCompared_ = 0;
  std::vector<uint32_t> entryDocs_;  // by timeline position
  uint64_t taskTicket_ = 0;          // that of the detail held
};

}  // namespace kuvo::appstate
