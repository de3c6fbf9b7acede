#pragma once

// The state model's fields by area. Each area owns its fields and fills its
// piece of a Snapshot; State holds one of each under its single mutex, so
// every rule of state.h applies here: fields are read and written with mu_
// held, lists a snapshot shares are immutable once stored, and no area
// calls out while the lock is held.
//
// Areas still to arrive (the agent team, skills, AI accounts, review,
// highlights, to-dos) take a record here beside the ones
// below, their frames a row of the frame table (stream.cpp), and their
// stream hooks a body in area_hooks.cpp.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/accounts_view.h"
#include "apps/mac/internal/appstate/agent_records.h"
#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/internal/appstate/privacy.h"
#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/appstate/search_index.h"
#include "apps/mac/internal/appstate/skills_view.h"
#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/internal/appstate/task_titles.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "base/context.h"

namespace kuvo::appstate {

struct Snapshot;

template <class T>
using SharedList = std::shared_ptr<const std::vector<T>>;

namespace detail {

// The engine link, the connection state and automatic pairing
// (connection.cpp, pairing.cpp).
struct LinkArea {
  std::shared_ptr<API> api;  // the current engine client; null while unpaired
  base::Context base;        // the context given to Start
  bool hasBase = false;
  base::CancelFunc cancel;  // cancels the running connection loop
  base::CancelFunc wake;    // ends the connection loop's wait; null while it asks
  appstate::Connection connection = appstate::Connection::Starting;
  std::string note;
  std::string deviceName;
  std::string finger;
  std::string baseURL;
  bool relayKnown = false;
  bool viaRelay = false;
  bool pairing = false;
  std::string pairingError;
  bool autoRunning = false;  // an automatic pairing task exists
  base::CancelFunc autoCancel;
  uint64_t autoID = 0;  // the number of the current automatic pairing

  void Fill(appstate::Snapshot& s) const;
};

// What the event stream and the coalesced refreshes keep of themselves
// (stream.cpp, refresh.cpp).
struct StreamArea {
  struct Frames {
    std::map<std::string, bool> running;
    std::map<std::string, bool> again;
    std::map<std::string, base::Context> ctx;
    uint64_t asked = 0;
    uint64_t applied = 0;
  };
  Frames frames;
  uint64_t streamEpoch = 0;
  bool sessionsPushed = false;
  bool seatsPushed = false;
  // The task, sessions and seat-status lists pushed so far: a read sent
  // before the latest of its kind returns a list older than the pushed one.
  uint64_t tasksPushes = 0;
  uint64_t sessionsPushes = 0;
  uint64_t seatsPushes = 0;
  std::set<std::string, std::less<>> undecodable;  // frame names logged as undecodable
};

// Where a list came from. A read: the client that read it and how many
// lists of its kind had been pushed when it was sent. A pushed frame: the
// context of the stream that brought it (api null).
struct ListRead {
  const API* api = nullptr;
  uint64_t pushes = 0;
  const base::Context* stream = nullptr;
};

// A local task message (task_messages.cpp).
struct TaskMessageRecord {
  int64_t taskID = 0;
  std::string clientID;
  std::string text;
  std::string reply;
  std::string quote;
  std::vector<std::string> attachments;
  int64_t at = 0;
  int64_t sentSeq = 0;  // the send number taken when the engine accepted it
  bool sending = false;
  bool sent = false;
  std::string err;  // deferred
};

// Pending cards, the task list, the open task, its local messages and the
// task folders (cards.cpp, lists.cpp, tasks.cpp, task_messages.cpp,
// task_folder.cpp).
struct TaskArea {
  std::vector<Card> pending;
  int frameCount = 0;
  bool pendingReady = false;
  SharedList<zibapi::Task> tasks;
  std::shared_ptr<const TaskTitleMap> taskTitles;         // TitlesOf(tasks)
  std::shared_ptr<const TaskRevisionList> taskRevisions;  // RevisionsOf(tasks)
  bool tasksReady = false;
  std::map<int64_t, std::string> taskNoticed;  // the last notified note per task
  std::map<int64_t, bool> taskUnread;
  // The last pass over the list found every task's note as taskNoticed held
  // it: it changed neither map and announced nothing.
  bool noticedSettled = false;
  int64_t notesWorded = 0;  // tasks whose notes the passes worded, for the tests that count work
  std::shared_ptr<const zibapi::TaskDetail> task;
  std::shared_ptr<const TaskLineage> taskKept;  // what task keeps of the reads before it
  // The read before task, which the page lets go of on its next frame: held
  // here, a long timeline is freed by the read that replaces it, outside
  // the lock, and not on the page's thread.
  std::shared_ptr<const zibapi::TaskDetail> taskWas;
  int64_t taskID = 0;
  bool taskLoading = false;
  std::string taskError;
  int64_t taskFromID = 0;
  int64_t taskFrom = 0;
  std::vector<TaskMessageRecord> taskMessages;
  int64_t taskSends = 0;          // task messages the engine accepted; only grows
  bool taskNoteFromRead = false;  // taskError was left by a read of the task
  SharedList<std::string> taskDirs;

  TaskArea();
  // The cards still waiting for the user, or the pushed count before the
  // list was first read.
  int OpenCards() const;
  void Fill(appstate::Snapshot& s) const;
};

// The main chat: its events, history paging, notifications, outgoing rows
// and the pushed progress and session records (chat.cpp, stream.cpp).
struct ChatArea {
  ChatEvents events;
  int64_t oldest = 0;  // the cursor of the oldest loaded history page
  bool hasOlder = false;
  bool historyLoaded = false;
  std::string historyError;
  int64_t watermark = 0;     // the highest event id seen
  bool chatReady = false;    // a "hello" frame arrived
  int64_t chatBoundary = 0;  // events at or below it never notify
  std::map<int64_t, bool> chatNotified;
  std::vector<Outgoing> outgoing;
  appstate::Progress progress;
  appstate::Session session;

  void Fill(appstate::Snapshot& s) const;
};

// Seats, the engine's queue and what the agent-team view keeps of the
// stream: the last seat-status payload as sent and the settings revision.
struct SeatArea {
  std::shared_ptr<const zibapi::Queue> queue;
  SharedList<zibapi::Seat> seats;
  std::shared_ptr<const zibapi::MainSeat> mainSeat;
  zibapi::SeatRoles seatRoles;
  zibapi::SeatPlan seatPlan;
  zibapi::SeatModels seatModels;
  std::string teamSeatStatus;
  int64_t teamSettingsRev = 0;

  SeatArea();
  void Fill(appstate::Snapshot& s) const;
};

// The agent sessions the engine sees and the watched terminal (sessions.cpp,
// terminal.cpp).
struct SessionsArea {
  base::CancelFunc sessionsPollCancel;
  SharedList<zibapi::OwnerSession> ownerSessions;
  std::shared_ptr<const SessionRevisionList> sessionRevisions;  // RevisionsOf(ownerSessions)
  int waitingSessions = 0;  // owner sessions whose state is "waiting"
  SharedList<std::string> unreachable;
  bool sessionsLoaded = false;
  int64_t sessionsAt = 0;   // Unix milliseconds of the stored list
  std::string sessionsErr;  // in words
  // Sessions whose terminal was closed here, by id, with the Since they had:
  // hidden while it stays the same.
  std::map<std::string, int64_t> closedSessions;
  TerminalView terminal;
  base::CancelFunc terminalCancel;  // ends the watched terminal's readers
  uint64_t terminalGeneration = 0;  // grows with every change of the watched terminal
  bool back = false;                // the application is in the background
  // The one-shot signal that wakes waiting readers: it ends when fired and
  // is then replaced.
  base::Context nudge;
  base::CancelFunc fireNudge;
  base::TimePoint actedAt{};  // when the user last acted on a terminal here

  SessionsArea();
  void Fill(appstate::Snapshot& s) const;
};

// The seat status, the seat actions and the agent team (team.cpp).
struct TeamArea {
  std::shared_ptr<const zibapi::SeatStatusResponse> seatStatus;  // null before the first answer
  std::string seatSwitching;  // the seat action running: a seat's name, "roles" or "dispatch"
  std::string seatError;      // deferred
  TeamView team;              // Error deferred
  bool readFailed = false;    // team.Error is the read failure

  void Fill(appstate::Snapshot& s) const;
};

// The highlights page's inputs: the pushed alerts.
struct HighlightsArea {
  SharedList<zibapi::Alert> alerts;

  HighlightsArea();
  void Fill(appstate::Snapshot& s) const;
};

// The search modal (find.cpp) and the words of what it searches here
// (search_index.h), which every area that stores one of those lists updates
// beside it; the index outlives every snapshot that shares it.
struct FindArea {
  FindView find;
  std::shared_ptr<SearchIndex> index = std::make_shared<SearchIndex>();

  void Fill(appstate::Snapshot& s) const;
};

// The skills view (skills.cpp). It outlives an unpairing: a later pairing
// starts from the kept list.
struct SkillsArea {
  SkillsView view;

  void Fill(appstate::Snapshot& s) const;
};

// The feedback drafts and the privacy records (account_link.cpp). Both
// outlive an unpairing: the drafts are settled against whichever engine comes
// next, and the records are files of this Mac.
struct AccountLinkArea {
  std::vector<zibapi::FeedbackDraft> feedback;
  SharedList<Privacy> privacy;

  void Fill(appstate::Snapshot& s) const;
};

// The AI accounts, the standby arrangement and the account pool
// (accounts.cpp). Unpairing empties the accounts; the two program views
// describe this Mac, not the engine link, and stay.
struct AccountsArea {
  std::shared_ptr<const zibapi::AccountsResponse> list;
  std::string working;    // the account change running; empty when none
  std::string err;        // deferred, kind "describeAccount"
  bool watching = false;  // a sign-in watch runs
  StandbyView standby;
  ZevPoolView zevPool;

  void Fill(appstate::Snapshot& s) const;
};

}  // namespace detail
}  // namespace kuvo::appstate
