#pragma once

// State: the one model of the engine that every page reads. Background tasks
// (the connection loop, the event stream, refresh workers) change it only
// through its methods; pages read it through Snapshot.
//
//   appstate::State state(appstate::Deps{.Store = store, .OnChange = redraw});
//   state.Start(app_ctx);                    // pairs or connects, in the background
//   appstate::Snapshot now = state.Snapshot();  // per frame
//
// Every method follows one pattern: take mu_, read what it needs, release it;
// call the engine, a program or a file without the lock; take mu_ again and
// drop the reply when a newer request of the same kind started; store new
// lists rather than changing old ones; release; then call OnChange and the
// notification callbacks.
//
// The fields live in one record per area (state_areas.h): the engine link and
// pairing, the stream's bookkeeping, tasks and cards, the main chat, seats
// and the queue, sessions, highlights and the search. Each fills its own
// piece of a Snapshot; all of them share mu_.
//
// Thread contract: every method may be called from any task. mu_ is never
// held across an engine call, a sleep, a file access or a callback, so
// OnChange may call back into the state. Lists a snapshot shares are
// immutable once stored.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/accounts_view.h"
#include "apps/mac/internal/appstate/agent_records.h"
#include "apps/mac/internal/appstate/api.h"
#include "apps/mac/internal/appstate/chat_events.h"
#include "apps/mac/internal/appstate/chat_records.h"
#include "apps/mac/internal/appstate/record_pool.h"
#include "apps/mac/internal/appstate/records.h"
#include "apps/mac/internal/appstate/review_view.h"
#include "apps/mac/internal/appstate/skills_view.h"
#include "apps/mac/internal/appstate/state_areas.h"
#include "apps/mac/internal/appstate/task_detail_memo.h"
#include "apps/mac/internal/appstate/task_titles.h"
#include "apps/mac/internal/appstate/tasks_frame_memo.h"
#include "apps/mac/internal/appstate/terminal_cli.h"
#include "apps/mac/internal/zibapi/events/events.h"
#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/store.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibcli/pair.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/log.h"

namespace kuvo::appstate {

// What the shell gives the state model. A field left empty or zero takes its
// default.
struct Deps {
  std::shared_ptr<zibapi::Store> Store;  // required
  // The terminal application's client; the default is an Orca client with
  // every field at its default (screens read through its command line).
  std::shared_ptr<TerminalCLI> Orca;
  base::Duration SessionsInterval{0};       // 15 s
  base::Duration TerminalInterval{0};       // 2 s
  base::Duration MessagesInterval{0};       // 1 s
  base::Duration PromptPoll{0};             // 0.5 s
  std::function<std::string()> DeviceName;  // the catalog's "This Mac"
  // Starts the engine's command line to pair the key with this fingerprint;
  // the default runs it where zibcli finds the engine.
  std::function<base::Result<std::shared_ptr<zibcli::PairProcess>>(const base::Context& ctx,
                                                                   std::string_view fingerprint)>
      RunPairCLI;
  // A new device key; the default makes a P-256 key.
  std::function<base::Result<zibapi::DeviceKey>()> GenerateKey;
  // Makes the engine client for an address and a signer; the default makes
  // the zibapi client and logs its requests through Log.
  std::function<base::Result<std::shared_ptr<API>>(std::string_view baseURL,
                                                   std::shared_ptr<zibapi::Signer> signer)>
      NewClient;
  // Run the standby and account-pool programs; the defaults run them from
  // ~/.local/bin (accounts_view.h).
  StandbyRun Standby;
  ZevPoolRun ZevPool;
  std::function<void()> OnChange;
  std::function<void(const Notice&)> Notify;
  std::function<void(const std::string& title, const std::string& body)> NotifyCircle;
  std::function<void(const zibapi::OwnerSession&)> NotifyDone;
  std::function<void(const zibapi::Event&)> NotifyChat;
  std::function<void(const zibapi::Task&)> NotifyTask;
  // Time stamps and every wait of the state's tasks; null: the real clock.
  base::Clock* Clock = nullptr;
  base::Duration PollInterval{0};  // 2 s: the loop's wait while waiting or disabled
  base::Duration RetryWait{0};     // 1 s: the base of the loop's back-off
  base::Logger Log;                // default: writes nowhere
  // The engine's privacy folder; empty: privacyDir's default.
  std::string PrivacyDir;
};

// The fixed error of the account-link operations while the engine client is
// missing or lacks them; its text is worded in the language current when it
// is shown (locales::ErrorText).
const base::Error& NotConnectedError();

// The connection loop's wait after `attempt` earlier attempts: retryWait
// doubled per attempt, at most five times, and never more than 30 s.
base::Duration Backoff(base::Duration retryWait, int attempt);

// One consistent copy of what the pages show. Lists marked shared are the
// state's own immutable values; stored error and status texts are already in
// the language current when the snapshot was taken.
struct Snapshot {
  SharedList<zibapi::OwnerSession> OwnerSessions;  // shared
  // The revision numbers of OwnerSessions' records (task_revisions.h); null,
  // or numbering another list, in a snapshot made by hand.
  std::shared_ptr<const SessionRevisionList> SessionRevisions;
  SharedList<std::string> Unreachable;  // shared
  bool SessionsLoaded = false;
  std::string SessionsError;
  appstate::Connection Connection = appstate::Connection::Starting;
  std::string Note;
  std::string DeviceName;
  std::string Fingerprint;
  std::string BaseURL;
  bool RelayKnown = false;
  bool ViaRelay = false;
  std::vector<Card> Pending;  // copied, errors worded
  int PendingCount = 0;
  bool PendingReady = false;
  SharedList<zibapi::Task> Tasks;  // shared
  // The titles of Tasks (TitlesOf), the same map while no title changes.
  std::shared_ptr<const TaskTitleMap> TaskTitles;
  // The revision numbers of Tasks' records (task_revisions.h); null, or
  // numbering another list, in a snapshot made by hand.
  std::shared_ptr<const TaskRevisionList> TaskRevisions;
  std::map<int64_t, bool> TaskUnread;
  std::shared_ptr<const zibapi::TaskDetail> Task;  // shared
  // What Task keeps of the task's details read before it; null: nothing
  // known, as in a snapshot made by hand.
  std::shared_ptr<const TaskLineage> TaskKept;  // shared
  int64_t TaskID = 0;
  bool TaskLoading = false;
  std::string TaskError;
  std::shared_ptr<const EventList> Events;  // shared
  bool HasOlder = false;
  bool HistoryLoaded = false;
  std::string HistoryError;
  appstate::Progress Progress;
  appstate::Session Session;
  SharedList<zibapi::Alert> Alerts;                  // shared
  SharedList<zibapi::Seat> Seats;                    // shared
  std::shared_ptr<const zibapi::MainSeat> MainSeat;  // shared; null: none
  zibapi::SeatRoles SeatRoles;
  zibapi::SeatPlan SeatPlan;
  zibapi::SeatModels SeatModels;
  SharedList<std::string> TaskDirs;            // shared
  std::shared_ptr<const zibapi::Queue> Queue;  // shared
  FindView Find;                               // copied
  // The words of the lists above, kept current as records arrive; shared
  // and changing under its own lock (search_index.h). Null in a snapshot
  // made by hand: the search then scans.
  std::shared_ptr<const SearchIndex> Search;
  std::vector<appstate::Outgoing> Outgoing;  // copied, errors worded
  bool Pairing = false;
  std::string PairingError;
  TerminalView Terminal;  // copied, error and reasons in words
  std::shared_ptr<const zibapi::SeatStatusResponse> SeatStatus;  // shared; null: none yet
  std::string SeatSwitching;
  std::string SeatError;
  TeamView Team;  // policy and sources shared
  // The list is shared; codes as stored.
  SkillsView Skills;
  SharedList<appstate::Privacy> Privacy;  // shared; sorted by program
  // The review section and the highlights page: lists and data shared,
  // errors worded.
  ReviewView Review;
  HighlightsView Highlights;
  // The account list is shared; the change's failure worded.
  AccountsView Accounts;
  StandbyView Standby;
  ZevPoolView ZevPool;
};

class State {
 public:
  // Fills every empty field of deps with its default; nothing starts until
  // Start. The connection state is "starting".
  explicit State(Deps deps);
  // Cancels the loop and waits for the state's background tasks to end.
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Records ctx as the parent of every loop, loads the credentials and
  // connects (or, without credentials, goes unpaired). Called once.
  void Start(const base::Context& ctx);
  // Start on a background task of the state's own, which the destructor
  // waits for: a start still running when the state is dropped cannot go on
  // to spawn work on a state that is gone.
  void StartInBackground(const base::Context& ctx);

  // Switches the stored route ("relay" or empty for direct) and reconnects;
  // nothing happens when the route is already the stored one. Fails with the
  // store's error, the client's, or a text saying no relay is configured.
  [[nodiscard]] base::Result<void> SetRoute(std::string_view route);

  appstate::Snapshot Snapshot() const;
  // The connection state alone, cheaper than a snapshot.
  appstate::Connection ConnectionNow() const;
  // Ends the connection loop's wait so that it asks the engine at once: for a
  // change made elsewhere (a pairing confirmed, the engine joined).
  void CheckNow();

  // Pairs this device with the local engine without a typed code: makes a
  // new device key, runs the engine's command line for a pairing string,
  // claims it under `deviceName` (1 to 40 characters), stores the
  // credentials and connects, while the command line waits for the user to
  // confirm the fingerprint in Terminal; how that ends is recorded later.
  // Fails when it fails before that wait (the text is already in words, and
  // the pairing error says it too); does nothing while a pairing runs. When
  // the pairing fails, the credentials stored before it stay as they were.
  [[nodiscard]] base::Result<void> AutoPair(const base::Context& ctx, std::string_view deviceName);
  // Forgets the engine link: stops the loop and any pairing, clears what
  // belonged to the engine, goes "unpaired" and deletes the stored
  // credentials (the delete's failure is returned).
  [[nodiscard]] base::Result<void> Unpair();

  // Asks for one run of work for `kind` ("task", "todos", "pending") on a
  // background task; requests arriving while it runs fold into one more run,
  // with the context of the last of them. Returns at once.
  void RefreshOff(const base::Context& ctx, const std::string& kind,
                  std::function<void(const base::Context&)> work);

  // Read the pending list or the task list and apply it; a failed read keeps
  // what is shown. Of several pending reads at once the newest request wins.
  void RefreshPending(const base::Context& ctx);
  void RefreshTasks(const base::Context& ctx);
  // A "pending" frame's count; asks for a coalesced pending read.
  void HandlePendingCount(const base::Context& ctx, int count);
  // Read the seats (with main seat, roles, plan and models) or the task
  // folders and store them; a failed read keeps what is shown.
  void RefreshSeats(const base::Context& ctx);
  void RefreshTaskDirs(const base::Context& ctx);

  // The event stream's handlers, called on the connection loop's task in
  // stream order, given the stream's context: once it ended (Unpair, a new
  // connection) what they bring is dropped. HandleEvent merges one main-chat
  // event (ids of 0 or less are ignored); HandleFrame applies a named frame
  // whose payload is raw JSON (a payload that does not decode is logged once
  // per frame name and dropped; an unknown name is ignored);
  // HandleReset forgets the loaded chat and reads its latest page again.
  void HandleEvent(const base::Context& ctx, const zibapi::StreamEvent& event);
  void HandleFrame(const base::Context& ctx, const std::string& name, std::string_view data);
  void HandleReset(const base::Context& ctx);

  // --- Main chat: history and sending (chat.cpp) -----------------------------
  // Without an engine client the history reads and Retry do nothing, and the
  // others fail with the catalog's "not connected" text. A history read that
  // fails keeps the loaded events and notes the failure, unless ctx ended.

  // Reads the newest history page unless one has been read.
  void EnsureHistory(const base::Context& ctx);
  // Reads the newest page and replaces the loaded events with it.
  void LoadLatest(const base::Context& ctx);
  // Reads the page before the first loaded event and puts it in front.
  void LoadOlder(const base::Context& ctx);
  // Whether a message may be sent: not blank unless it has attachments, at
  // most 10,000 code points (untrimmed), and an engine client present. The
  // refusal's text is already in the current language.
  [[nodiscard]] base::Result<void> CheckMessage(std::string_view text,
                                                std::span<const std::string> attachments) const;
  // Makes an outgoing row and delivers it, waiting for the engine. The client
  // id comes back whatever the delivery's outcome (a failure shows on the
  // row); an error means the message was refused and no row was made.
  [[nodiscard]] base::Result<std::string> Send(const base::Context& ctx, std::string text,
                                               std::vector<std::string> attachments);
  // Delivers a row again under its own client id; nothing for an unknown id.
  void Retry(const base::Context& ctx, const std::string& clientID);
  // Removes a row; the engine is not told.
  void Discard(const std::string& clientID);
  // Sends a hand-off of a task into the chat; no row is made.
  [[nodiscard]] base::Result<void> Handoff(const base::Context& ctx, int64_t task,
                                           std::string_view ref, std::string_view text);
  // An upload's failure carries an UploadError payload (chat_records.h).
  [[nodiscard]] base::Result<zibapi::Attachment> UploadFile(const base::Context& ctx,
                                                            std::string_view path,
                                                            std::string_view name);
  [[nodiscard]] base::Result<zibapi::Attachment> UploadBytes(const base::Context& ctx,
                                                             std::string_view name,
                                                             std::string_view bytes);
  [[nodiscard]] base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                                             std::string_view id);
  [[nodiscard]] base::Result<std::string> SessionImage(const base::Context& ctx,
                                                       std::string_view session,
                                                       std::string_view name, int index);

  // --- The open task and task actions (tasks.cpp) ----------------------------
  // Without an engine client the actions fail with the "not connected" text,
  // RefreshTask does nothing and Suggest gives an empty text. Failures of
  // reads and of state actions are noted in the snapshot's TaskError.

  // Makes the task the open one and reads it.
  void OpenTask(const base::Context& ctx, int64_t task);
  // Forgets the open task; the read position the search set stays.
  void CloseTaskView();
  // Reads the task's detail and stores it when the task is still open; drops
  // the task's local messages the detail now holds.
  void RefreshTask(const base::Context& ctx, int64_t task);
  // The new task's id; refusals worded by the engine's code.
  [[nodiscard]] base::Result<int64_t> CreateTask(const base::Context& ctx,
                                                 zibapi::CreateTaskRequest request);
  [[nodiscard]] base::Result<void> SwitchTaskSeat(const base::Context& ctx, int64_t task,
                                                  std::string_view seat, std::string_view effort,
                                                  std::string_view model);
  // What the user had queued, to put back into the composer.
  [[nodiscard]] base::Result<zibapi::Withdrawn> Withdraw(const base::Context& ctx, int64_t item);
  [[nodiscard]] base::Result<void> SendNow(const base::Context& ctx, int64_t item);
  [[nodiscard]] base::Result<std::string> Suggest(const base::Context& ctx, std::string_view text);
  // A reply saying the task had already changed state is no error: the task
  // page's note names the new status.
  [[nodiscard]] base::Result<void> CloseTask(const base::Context& ctx, int64_t task);
  [[nodiscard]] base::Result<void> StopTask(const base::Context& ctx, int64_t task);
  [[nodiscard]] base::Result<void> InterruptTask(const base::Context& ctx, int64_t task);
  [[nodiscard]] base::Result<void> GoTask(const base::Context& ctx, int64_t task);

  // --- Task messages (task_messages.cpp) ----------------------------------
  // A task message is shown at once as a local row and leaves when a task
  // detail read after the engine accepted it is stored.

  // Records a sending message; no engine call. Refused as CheckMessage says.
  [[nodiscard]] base::Result<std::string> BeginTaskReply(int64_t task, std::string text,
                                                         std::string reply, std::string quote,
                                                         std::vector<std::string> attachments);
  // Sends a sending record; nothing for a record that is gone, sent or not
  // sending. The failure is kept on the record and returned.
  [[nodiscard]] base::Result<void> DeliverTaskMessage(const base::Context& ctx,
                                                      const std::string& clientID);
  // Sends a failed record again, but only while no other message of its task
  // is sending; otherwise nothing happens.
  [[nodiscard]] base::Result<void> RetryTaskMessage(const base::Context& ctx,
                                                    const std::string& clientID);
  // Removes a failed record and gives back its view; nothing for any other.
  std::optional<TaskMessage> DiscardTaskMessage(const std::string& clientID);
  // The task's records, in order of creation, errors worded now.
  std::vector<TaskMessage> TaskMessages(int64_t task) const;
  bool TaskSending(int64_t task) const;
  // The texts of the messages whose delivery failed and that wait for the
  // user (to retry, put back or delete), in order of creation: the main
  // chat's, and each task's with its task. They live in memory only; the
  // drafts file keeps them so that what the user wrote outlives a quit.
  struct UnsentTexts {
    std::vector<std::string> chat;
    std::vector<std::pair<int64_t, std::string>> tasks;
  };
  UnsentTexts Unsent() const;

  // --- Pending cards (cards.cpp) ----------------------------------------------
  // Limits and a missing client are refused before any card is marked; an
  // engine failure is returned and also kept on the cards.
  [[nodiscard]] base::Result<void> Approve(const base::Context& ctx, const std::string& approvalID);
  // The reason is trimmed; at most 500 code points.
  [[nodiscard]] base::Result<void> Reject(const base::Context& ctx, const std::string& approvalID,
                                          std::string_view reason);
  // The answer's text is at most 2,000 code points, untrimmed.
  [[nodiscard]] base::Result<void> AnswerQuestion(const base::Context& ctx,
                                                  const std::string& questionID, int64_t index,
                                                  const zibapi::QuestionAnswer& answer);

  // --- Find and pins (find.cpp) -------------------------------------------------
  // Runs one search and shows its result in the snapshot's Find; of
  // overlapping searches the one started last is shown.
  void Find(const base::Context& ctx, std::string_view query);
  // The next read of `task` starts at event position `from`.
  void ShowTaskFrom(int64_t task, int64_t from);
  // Loads older chat history until event `eventID` is loaded, the engine has
  // nothing older, or 200 pages were read.
  void LoadThrough(const base::Context& ctx, int64_t eventID);
  // Errors come with their text already in the current language.
  [[nodiscard]] base::Result<void> PinTask(const base::Context& ctx, int64_t task, bool on);
  [[nodiscard]] base::Result<void> LaterTask(const base::Context& ctx, int64_t task, bool on);

  // --- Task folder, lock, reopen and terminal (task_folder.cpp) --------------
  [[nodiscard]] base::Result<void> MoveTask(const base::Context& ctx, int64_t task,
                                            std::string_view folder);
  [[nodiscard]] base::Result<zibapi::TaskLockOptions> TaskLockOptions(const base::Context& ctx);
  // A reply saying the task can no longer be reopened is no error: the task
  // page's note names its status.
  [[nodiscard]] base::Result<zibapi::TaskReopened> ReopenTask(const base::Context& ctx,
                                                              int64_t task);
  [[nodiscard]] base::Result<zibapi::TaskTerminal> ReadTaskTerminal(const base::Context& ctx,
                                                                    int64_t task);

  // --- Agent sessions and the watched terminal (sessions.cpp, terminal.cpp) --
  // Without an engine client the reads do nothing.

  // Reads and applies the sessions list.
  void RefreshSessions(const base::Context& ctx);
  // Marks a finished session seen at the engine; nothing for another state.
  void MarkSessionSeen(const base::Context& ctx, const zibapi::OwnerSession& session);
  // Watches the session's terminal (empty strings: none), replacing the
  // watched one and its readers. Never waits; for the UI thread.
  void ShowTerminal(std::string_view session, std::string_view handle);
  // Closes the session's terminal; the session stays hidden until it enters
  // a new state. Errors are plain texts.
  [[nodiscard]] base::Result<void> CloseTerminal(const base::Context& ctx, std::string_view session,
                                                 std::string_view handle);
  // Types `text` (or interrupts, or brings the terminal to the front) in the
  // watched session's terminal; true when done. Text is refused while the
  // screen shows a choice prompt, which Decide answers.
  bool TerminalAction(const base::Context& ctx, std::string_view session, std::string_view handle,
                      std::string_view text, bool interrupt, bool switchTo);
  // Answers the choice prompt the user saw in `session`, after checking it
  // is still the one shown.
  DecisionResult Decide(const base::Context& ctx, Decision decision, std::string_view key,
                        std::string_view optionText, std::string_view message,
                        const zibapi::OwnerSession& session);
  // Whether the application is in front; coming back wakes the readers.
  void SetFront(bool front);

  // --- Seat status, seat actions and the agent team (team.cpp) ---------------
  // Callers are background tasks: each blocks for its engine calls. One seat
  // action and one team change run at a time; others are dropped.

  void RefreshSeatStatus(const base::Context& ctx);
  void SetSeatModel(const base::Context& ctx, std::string_view seat, std::string_view model,
                    std::string_view effort);
  void SetSeatRoles(const base::Context& ctx, std::vector<std::string> write,
                    std::vector<std::string> review, std::vector<std::string> draft);
  // `span` is sent only when switching off.
  void SwitchDispatch(const base::Context& ctx, bool on, std::string_view span);
  void RefreshTeam(const base::Context& ctx);
  // True when the change was sent and accepted; false at once while another
  // change runs.
  bool ChangeTeam(const base::Context& ctx, std::string_view method, std::string_view path,
                  const std::map<std::string, zibapi::RawJSON>& body);
  [[nodiscard]] base::Result<zibapi::RuleDraft> DraftTeamRule(const base::Context& ctx,
                                                              std::string_view text);

  // --- Skills (skills.cpp) ---------------------------------------------------
  // Without an engine client offering the skills calls each does nothing.
  // All but CancelSkillPlan block for their engine calls. Reads never
  // overlap; one change runs at a time and others are dropped, as are all
  // changes while the engine does not manage the skills.

  // Reads the list as the engine has it.
  void RefreshSkills(const base::Context& ctx);
  // Has the engine fetch its catalog again, then reads the list.
  void RefreshSkillCatalog(const base::Context& ctx);
  // Previews an install (from `source`) or an update (of the installed skill
  // `update`). A plan with items to confirm waits in Plan; one with none is
  // installed at once.
  void PlanSkill(const base::Context& ctx, std::optional<zibapi::SkillSource> source,
                 std::string_view update);
  // Drops the waiting plan. Never waits; for the UI thread.
  void CancelSkillPlan();
  // Installs the waiting plan when its id is `planID`; the plan is dropped
  // either way.
  void ApplySkill(const base::Context& ctx, std::string_view planID);
  void SetSkillEnabled(const base::Context& ctx, std::string_view name, bool on);
  void RemoveSkill(const base::Context& ctx, std::string_view name);
  // --- AI accounts, standby and account pool (accounts.cpp) -----------------
  // Called off the UI thread; each blocks for its engine call or program.
  // Without the engine's account calls the account operations do nothing.
  // One account change, one host switch and one pool switch run at a time;
  // others are dropped. A failed read changes nothing.

  // The account list, the running change and the last change's failure.
  AccountsView Accounts() const;
  // Reads the list; one that shows a sign-in or a component download
  // running starts the sign-in watch, unless one runs.
  void RefreshAccounts(const base::Context& ctx);
  void InstallDispatch(const base::Context& ctx);
  // `action`: "login", "enable", "disable" or "remove".
  void AccountAction(const base::Context& ctx, std::string_view name, std::string_view action);
  void AddAccount(const base::Context& ctx, const zibapi::NewAccount& account);
  void RenameAccount(const base::Context& ctx, std::string_view name, std::string_view label);
  void RefreshStandby(const base::Context& ctx);
  // Makes this Mac the host ("takeover"), or hands the host over to the
  // other Mac ("handover").
  void MakeMain(const base::Context& ctx);
  void HandOver(const base::Context& ctx);
  void RefreshZevPool(const base::Context& ctx);
  // `mode`: "local" or "remote".
  void SwitchZevPool(const base::Context& ctx, std::string_view mode);

  // --- Review, research, highlights, outputs, picks, plug-ins (review.cpp,
  // highlights.cpp) ---------------------------------------------------------
  // Called off the UI thread; each blocks for its engine calls. While the
  // engine refuses the review section ("local-only") the review reads do
  // nothing and the actions give "Not connected". Messages are texts in the
  // current language, empty when there is nothing to say.

  void RefreshTodos(const base::Context& ctx);
  std::string CloseTodo(const base::Context& ctx, int64_t todo, std::string_view note);
  void RefreshReviewInfo(const base::Context& ctx);
  void RefreshRecentReview(const base::Context& ctx, int days);
  void SearchReview(const base::Context& ctx, std::string_view query, int days);
  void RefreshProjects(const base::Context& ctx, std::string_view query);
  // `previousPath` is empty for a new project; a different one is deleted
  // after the save (the project moved).
  std::pair<zibapi::Project, std::string> SaveProject(const base::Context& ctx,
                                                      zibapi::Project project,
                                                      std::string_view previousPath);
  // The describing task's id (0 when none) and a message.
  std::pair<int64_t, std::string> DescribeProject(const base::Context& ctx, std::string_view folder,
                                                  std::string_view name, bool again);
  std::string DeleteProject(const base::Context& ctx, std::string_view path);
  void RefreshResearch(const base::Context& ctx);
  std::pair<zibapi::ResearchReport, std::string> ResearchReport(const base::Context& ctx,
                                                                std::string_view slug);
  std::pair<zibapi::ResearchSaved, std::string> SaveResearch(const base::Context& ctx,
                                                             std::string_view slug,
                                                             std::string_view title,
                                                             std::string_view question,
                                                             std::string_view body);
  std::pair<zibapi::ResearchTakedown, std::string> DeleteResearch(const base::Context& ctx,
                                                                  std::string_view slug);
  std::pair<zibapi::ResearchPublished, std::string> PublishResearch(const base::Context& ctx,
                                                                    std::string_view slug);
  std::pair<zibapi::ResearchTakedown, std::string> UnpublishResearch(const base::Context& ctx,
                                                                     std::string_view slug);
  std::pair<int64_t, std::string> StartResearch(const base::Context& ctx,
                                                std::string_view question);
  void RefreshOutputs(const base::Context& ctx);
  void RefreshGitHub(const base::Context& ctx);
  void RefreshToolkit(const base::Context& ctx);
  // Streams the output's bytes into `write`; the failure's text is in words.
  [[nodiscard]] base::Result<void> FetchOutput(const base::Context& ctx, std::string_view path,
                                               const zibapi::ChunkWriter& write);
  // The highlights page was opened: stale notices read it from now on.
  void OpenHighlights(const base::Context& ctx);
  void RefreshHighlights(const base::Context& ctx);
  void DismissHighlight(const base::Context& ctx, const zibapi::HighlightItem& item);
  // Without the engine's plug-in calls: "appstate: not paired".
  [[nodiscard]] base::Result<std::vector<std::string>> PluginNames(const base::Context& ctx);
  [[nodiscard]] base::Result<std::string> Plugin(const base::Context& ctx, std::string_view method,
                                                 std::string_view plugin, std::string_view path,
                                                 std::string_view body);

  // --- Feedback drafts, privacy records and the account link
  // (account_link.cpp) ------------------------------------------------------

  // The engine's open feedback drafts, in its order; none before the first
  // pushed list.
  std::vector<zibapi::FeedbackDraft> FeedbackDrafts() const;
  // Settles a draft at the engine ("sent" or "dismissed") and drops every
  // draft with that id. An engine client without the call counts as settled
  // and changes nothing; a failure is returned unchanged and keeps the list.
  [[nodiscard]] base::Result<void> SettleFeedback(const base::Context& ctx, int64_t draft,
                                                  std::string_view outcome);
  // Reads the privacy folder into Snapshot().Privacy.
  void RefreshPrivacy();
  // Asks the engine for a new check of the permissions, then reads the
  // folder at once, after 1.5 s and after 2 s more; blocks for those waits,
  // and stops early when ctx ends.
  void CheckPrivacy(const base::Context& ctx);
  // The devices that wait on the engine's account link, and the answer to
  // one; without the engine's calls both fail with NotConnectedError().
  [[nodiscard]] base::Result<std::vector<zibapi::CloudPending>> CloudPending(
      const base::Context& ctx);
  [[nodiscard]] base::Result<void> CloudAllow(const base::Context& ctx, std::string_view device,
                                              bool allow);
  // The account users. Without the engine's call: a plain error worded now.
  // CloudUsers words any failure but the engine client's "no cloud users
  // page", which passes unchanged so the page can tell the engine lacks it;
  // a zibapi::CloudUsers the failure carried stays on the worded one.
  [[nodiscard]] base::Result<zibapi::CloudUsers> CloudUsersLast(const base::Context& ctx);
  [[nodiscard]] base::Result<zibapi::CloudUsers> CloudUsers(const base::Context& ctx, bool fresh);

  const Deps& deps() const { return deps_; }
  // The current engine client, or null while unpaired.
  std::shared_ptr<API> currentAPI() const;
  // Whether `asked` is still the current engine client. A read answered by a
  // client that Unpair (or a new route) replaced is dropped: the reads after
  // the change bring what is current. mu_ held.
  bool askedCurrentLocked(const API* asked) const { return linkArea_.api.get() == asked; }
  // How many lists of a kind the stream has pushed so far (one of
  // StreamArea's counters), taken as a read of that list is sent.
  uint64_t pushesOf(uint64_t detail::StreamArea::*pushes) const;
  // Whether a list is to be dropped: a read's client was replaced, or a
  // list was pushed after it was sent (`pushes` now); a pushed list's stream
  // ended. mu_ held.
  bool readStaleLocked(const detail::ListRead& from, uint64_t pushes) const;
  int64_t nowMillis() const;
  // Whether the engine is starting a new main-chat session.
  bool rotating() const;
  // Sets the connection state and its note; logs a change of state and calls
  // OnChange when either changed. Said by the connection loop or its stream
  // (`link` their context), nothing changes once the link ended: Unpair's
  // "Unpaired" stands.
  void setConnection(appstate::Connection connection, std::string note);
  void setConnection(const base::Context& link, appstate::Connection connection, std::string note);

 private:
  void changed() const;
  // --- Chat and task helpers ------------------------------------------------
  // A local task message (task_messages.cpp).
  using taskMessage = detail::TaskMessageRecord;
  static TaskMessage viewOf(const taskMessage& message);
  void noteHistoryError(const base::Context& ctx, const base::Error& err);
  void deliver(const base::Context& ctx, const std::shared_ptr<API>& api,
               const std::string& clientID, const std::string& text,
               const std::vector<std::string>& attachments);
  // Drops the task's sent messages numbered at most `sends`. mu_ held.
  void dropSentLocked(int64_t task, int64_t sends);
  [[nodiscard]] base::Result<void> taskAction(const base::Context& ctx, int64_t task,
                                              std::string_view action);
  // Sets the open task's note (whatever task is open) and calls OnChange.
  void setTaskError(std::string note);
  void updateCard(const std::string& id, int64_t index, const std::function<void(Card&)>& change);
  void removeCard(const std::string& id, int64_t index);
  [[nodiscard]] base::Result<void> answerApproval(const base::Context& ctx, const std::string& id,
                                                  bool approve, std::string_view reason);
  // The context given to Start (or to the first pairing); the background
  // context before either.
  base::Context baseContext() const;
  // Stores a new owner-session list with its count of waiting sessions and
  // its records' revision numbers, so that neither a snapshot's cost nor a
  // reader's grows with the list. Called with mu_ held.
  void storeOwnerSessionsLocked(SharedList<zibapi::OwnerSession> sessions);
  // Runs fn on a thread of its own, counted so the destructor can wait; once
  // the destructor has begun, nothing more is started.
  void spawn(std::string name, std::function<void()> fn);
  void refreshWorker(const std::string& kind, std::function<void(const base::Context&)> work,
                     base::Context ctx);

  base::Result<std::shared_ptr<API>> clientFor(const zibapi::Credentials& credentials);
  void noteRoute(const zibapi::Credentials& credentials);
  void connect();
  void run(const base::Context& ctx);
  void stream(const base::Context& ctx, const std::shared_ptr<API>& api);
  void setDeviceInfo(const base::Context& link, const zibapi::MeResponse& me);
  // Stores the relay details the engine offers when the credentials hold
  // none yet; the route stays as it is. Failures change nothing.
  void learnRelay(const base::Context& ctx, const std::shared_ptr<API>& api);
  // Waits d on the clock; false when ctx ended first.
  bool sleep(const base::Context& ctx, base::Duration d);
  // The connection loop's wait: as sleep, and CheckNow ends it early.
  bool waitOrWake(const base::Context& ctx, base::Duration d);
  // The initial lists, one after the other on the loop's task: pending
  // cards, tasks, history, seats, seat status, team, skills, task folders,
  // to-dos. A failed read never stops the sequence.
  void loadInitial(const base::Context& ctx);
  void applyPending(const std::vector<zibapi::PendingItem>& items);
  // Marks a new opening of the event stream: its epoch grows, the pushed
  // flags clear.
  void streamOpened(const base::Context& ctx);
  // Cancels the running sessions poll and starts one under a context derived
  // from the loop's.
  void startSessionsPoll(const base::Context& ctx);
  void onStreamUp(const base::Context& ctx, bool up);
  void applyDecisionLocked(const zibapi::Decision& decision, const std::string& text);
  // Stores the task list of a frame the engine pushed; returns the list
  // stored.
  SharedList<zibapi::Task> handleTasksFrame(const base::Context& ctx, TasksFrameMemo::Taken taken);
  // The list a frame taken stands for, shared out: a list let go of is
  // changed into it where one is at hand, the records copied otherwise.
  // Called with tasksFrameRead_ held.
  SharedList<zibapi::Task> makeTaskList(TasksFrameMemo::Taken& taken);
  // The handlers of named frames, one per frame name (the table is in
  // HandleFrame). A payload that does not decode is logged and dropped.
  void helloFrame(const base::Context& ctx, std::string_view data);
  void progressFrame(const base::Context& ctx, std::string_view data);
  void sessionFrame(const base::Context& ctx, std::string_view data);
  void tasksFrame(const base::Context& ctx, std::string_view data);
  void pendingFrame(const base::Context& ctx, std::string_view data);
  void noticeFrame(const base::Context& ctx, std::string_view data);
  void queueFrame(const base::Context& ctx, std::string_view data);
  void seatStatusFrame(const base::Context& ctx, std::string_view data);
  void settingsFrame(const base::Context& ctx, std::string_view data);
  void alertsFrame(const base::Context& ctx, std::string_view data);
  void sessionsFrame(const base::Context& ctx, std::string_view data);
  void feedbackFrame(const base::Context& ctx, std::string_view data);
  // Logs that a pushed frame or event was dropped because its payload did
  // not decode, once per frame name for the state's life, so that a broken
  // engine shows in the log without flooding it.
  void noteUndecodable(const std::string& name, const base::Error& err);
  void readAfterSettings(const base::Context& ctx);

  // --- Sessions and the watched terminal ------------------------------------
  void pollSessions(const base::Context& ctx);
  void screenReader(const base::Context& ctx, std::string handle, uint64_t generation,
                    std::string session, base::Duration interval);
  void readMessages(const base::Context& ctx, uint64_t generation, std::string session);
  // Waits the reader's interval, slowed for a finished session left alone and
  // in the background; a nudge ends it early. False when ctx ended.
  bool pace(const base::Context& ctx, const std::string& session, base::Duration interval,
            const base::Context& nudge);
  // The current nudge, taken before a read.
  base::Context nudged() const;
  void fireNudgeLocked();
  // Notes that the user acted on a terminal now. mu_ held.
  void actedLocked();
  DecisionResult decide(const base::Context& ctx, Decision decision, std::string_view key,
                        std::string_view optionText, std::string_view message,
                        const zibapi::OwnerSession& seen);
  // Ends the watched terminal's readers and clears it. mu_ held.
  void dropTerminalLocked();
  // --- Seats and team ----------------------------------------------------------
  void storeSeatStatus(zibapi::SeatStatusResponse status, const detail::ListRead& from = {});
  // One change at a time in an area: unless `running` names one already,
  // names it, clears `err`, runs `call` and keeps its failure in `err` as
  // the deferred error of `kind`, telling the listeners before and after;
  // false when another change ran (this one is dropped, not queued).
  bool oneChange(std::string& running, std::string& err, std::string_view kind, std::string name,
                 const std::function<base::Result<void>()>& call);
  // Runs one seat action named `name` around `call`; false when another ran.
  void switching(const base::Context& ctx, std::string name,
                 const std::function<base::Result<void>(API& api)>& call);

  // --- Skills -------------------------------------------------------------------
  void readSkillList(const base::Context& ctx, bool refresh);
  // The skills calls of the engine when a change may start (none is running
  // and the engine manages the skills), with Busy now set; null otherwise.
  std::shared_ptr<API> beginSkill();
  void finishSkill(const base::Error& err);
  // --- AI accounts ------------------------------------------------------------
  // Runs `call` as the one account change named `name`.
  void changeAccount(const base::Context& ctx, std::string name,
                     const std::function<base::Result<void>(AccountsCaller&)>& call);
  // Reads the list every 2 s while a sign-in or download runs, for at most
  // 660 s; clears the watching flag however it ends.
  void watchLogin(const base::Context& ctx);
  // Runs a program's switch with `arg`, keeping the last `keep` lines of its
  // output (on failure only, when keepOnSuccess is false).
  template <class T>
  void switchProgram(const base::Context& ctx, ProgramView<T> detail::AccountsArea::*view,
                     const StandbyRun& run, std::string arg, base::Duration limit, int keep,
                     bool keepOnSuccess);
  template <class T>
  void readProgramStatus(const base::Context& ctx, ProgramView<T> detail::AccountsArea::*view,
                         const StandbyRun& run, std::vector<std::string> args,
                         const base::Error& missing, std::optional<T> (*decode)(std::string_view));
  // --- Review and highlights (review.cpp, highlights.cpp) ---------------------
  // The engine's review operations; null while the section is refused or
  // there is no engine client.
  ReviewCaller* reviewAPI(std::shared_ptr<API>& hold) const;
  // Hides the section when err is the engine's "local-only" refusal; true
  // then (the caller stores nothing and says nothing).
  bool reviewFailed(const base::Error& err);
  // A change to one research report: the call's answer, or the research
  // error's text; on success the list is read again and a commit that failed
  // at the engine is said with warningKey.
  template <class T>
  std::pair<T, std::string> changeResearch(
      const base::Context& ctx, const std::function<base::Result<T>(ReviewCaller&)>& call,
      std::string_view warningKey);
  // A sequenced review read: `seq` picks the list's number, `store` runs
  // under mu_ when the answer is still current.
  template <class T>
  void sequencedRead(const base::Context& ctx, uint64_t detail::ReviewArea::*seq,
                     const std::function<base::Result<T>(ReviewCaller&)>& call,
                     const std::function<void(base::Result<T>&)>& store);
  // Schedules a highlights read, merging bursts within one second.
  void highlightsStale(const base::Context* ctx);
  void closeHighlightsWindow(uint64_t generation, base::Context ctx);
  // Empties the review and highlights views, as at start. mu_ held.
  void resetReviewLocked();

  // --- What the stream and the initial load call of each area ---------------
  // The main chat's newest history page, unless one is loaded.
  void ensureHistory(const base::Context& ctx);
  // Reads the open task's detail again; nothing when no task is open.
  void refreshOpenTask(const base::Context& ctx);
  // Drops the outgoing chat rows the engine has echoed. Called with mu_ held.
  void dropEchoedLocked(const std::string& clientID);
  // The highlights page reads itself again before it is next shown.
  void markHighlightsStale(const base::Context& ctx);
  void refreshTodos(const base::Context& ctx);
  // Applies a sessions reply read (or pushed) at `stamp` Unix milliseconds.
  void applySessions(zibapi::SessionsResponse reply, const base::Error& err, int64_t stamp,
                     const detail::ListRead& from = {});
  // Starts the sessions poll on a task of its own; it ends with pollCtx.
  void sessionsPoll(const base::Context& pollCtx);
  void loadSeatStatus(const base::Context& ctx);
  void readTeam(const base::Context& ctx);
  void readSkills(const base::Context& ctx);
  // Clears what the areas keep of the engine link, for Unpair. Called with
  // mu_ held.
  void forgetLinkAreasLocked();
  // Stores a new task list, numbering its records against the list held as
  // delta says (null: compared whole); returns the list stored. A list read
  // is given where it came from: asked of a client since replaced, or
  // before a "tasks" frame that was pushed since, the read's list is older
  // and the held one stays.
  SharedList<zibapi::Task> setTasks(std::vector<zibapi::Task> tasks, const detail::ListRead& from);
  SharedList<zibapi::Task> setTasks(SharedList<zibapi::Task> stored, const TasksDelta* delta,
                                    const detail::ListRead* from = nullptr);
  zibapi::EventHandlers streamHandlers(const base::Context& ctx);
  void startAutoPairing(const base::Context& ctx, std::string deviceName);

  // One automatic pairing: its number, the credentials stored before it (to
  // put back when it fails after saving its own) and whether it saved any.
  struct PairAttempt;
  [[nodiscard]] base::Result<void> claim(const base::Context& pairCtx,
                                         const zibapi::Pairing& pairing,
                                         const std::string& deviceName,
                                         const zibapi::DeviceKey& key, PairAttempt& attempt);
  base::Error failPairing(base::Error err);
  void finishPairing(PairAttempt& attempt, const base::Error& result);
  // Takes back what the attempt saved: the earlier credentials return, or
  // the store is emptied when there were none. Nothing when it saved nothing.
  [[nodiscard]] base::Result<void> undoSaved(PairAttempt& attempt);

  Deps deps_;

  mutable std::mutex mu_;
  // Guarded by mu_, one record per area (state_areas.h).
  detail::LinkArea linkArea_;
  detail::StreamArea streamArea_;
  detail::TaskArea taskArea_;
  detail::ChatArea chatArea_;
  detail::SeatArea seatArea_;
  detail::SessionsArea sessionsArea_;
  detail::TeamArea teamArea_;
  detail::HighlightsArea highlightsArea_;
  detail::FindArea findArea_;
  detail::SkillsArea skillsArea_;
  detail::AccountLinkArea accountLinkArea_;
  detail::ReviewArea reviewArea_;
  detail::HighlightsFeed highlightsFeed_;
  detail::AccountsArea accountsArea_;

  // Held by Unpair from its cancel to its delete of the stored credentials,
  // and by every change of them with the check that the link (or pairing)
  // it belongs to still stands: a relay learnt, a route chosen or a pairing
  // saved or taken back just as Unpair runs cannot put the forgotten
  // credentials back in the store. mu_ is taken inside, never around.
  std::mutex credentialsMu_;
  // Serialise whole team and skills reads; mu_ is taken inside, never around.
  std::mutex teamRead_;
  std::mutex skillsRead_;
  // The same for "tasks" frames, whose memo keeps the list each one stores,
  // and for the open task's reads, whose memo keeps the detail each stores.
  std::mutex tasksFrameRead_;
  TasksFrameMemo tasksFrames_;
  // The task lists readers let go of, changed into the next ones; one is
  // enough while a report streams, as readers let go of a list a frame or
  // two after the next comes.
  std::shared_ptr<TaskListPool> taskLists_ = TaskListPool::Make(1);
  int64_t tasksCopied_ = 0;  // records copied to make lists of frames, for tests
  std::mutex taskDetailRead_;
  TaskDetailMemo taskDetails_;
  // The open task's details readers let go of, whose timelines the next
  // reads are made of.
  std::shared_ptr<TaskDetailPool> taskDetailLists_ = TaskDetailPool::Make(1);

  // The state's background tasks, counted for the destructor.
  mutable std::mutex tasksMu_;
  std::condition_variable tasksDone_;
  int liveTasks_ = 0;
  bool closing_ = false;

  friend struct StateTestAccess;
};

}  // namespace kuvo::appstate
