/*
 * Describes how the state model reaches the engine: one abstract class with the operations an
 * engine link must have, and small separate interfaces for the optional ones. A caller asks the
 * current API for an optional interface, checks the pointer for null and then calls through it.
 * The concrete class implements both kinds over one owned client and answers the accessors with
 * itself. Calls take a context first and report failure in their return value, so the results have
 * to be checked.
 */
#pragma once

// API: the engine operations the state model calls. The engine client of
// zibapi implements it through ClientAPI; tests give a scripted engine.
// Operations are added here as the areas that call them are built.
//
// Thread contract: implementations are shared by many tasks and must be safe
// for concurrent calls.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/review_api.h"
#include "apps/mac/internal/zibapi/events/events.h"
#include "apps/mac/internal/zibapi/forward.h"
#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/record_values.h"
#include "apps/mac/internal/zibapi/records/device_replies.h"
#include "apps/mac/internal/zibapi/records/records_accounts.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_cloud.h"
#include "apps/mac/internal/zibapi/records/records_outputs.h"
#include "apps/mac/internal/zibapi/records/records_pending.h"
#include "apps/mac/internal/zibapi/records/records_queue.h"
#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_sessions.h"
#include "apps/mac/internal/zibapi/records/records_skills.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "apps/mac/internal/zibapi/records/records_team.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::appstate {

// Declared ahead because API only returns pointers to these interfaces, which are defined after
// it. A pointer needs no complete type, but a caller that uses one does.
class RelayReader;
class TaskPinner;
class TaskLaterer;
class TaskMover;
class TaskReopener;
class TaskLockLister;
class TeamCaller;
class SkillsCaller;
class FeedbackCaller;
class CloudCaller;
class CloudUsersLastCaller;
class CloudUsersCaller;
class AccountsCaller;

// The pure functions are what an engine link has to provide; the accessors with a null default are
// what it may provide. Adding a pure function forces each implementation, the test engines
// included, to be extended, while adding an accessor leaves them as they are.
class API {
 public:
  // Virtual because an engine link is held and destroyed through this base type.
  virtual ~API() = default;
  // The optional interface that reads the engine's relay details; null when
  // this engine link does not offer it.
  virtual RelayReader* relayReader() { return nullptr; }
  // The zibapi engine client behind this link; null for any other engine.
  virtual zibapi::Client* engineClient() { return nullptr; }
  // The optional task operations, each null when not offered.
  virtual TaskPinner* taskPinner() { return nullptr; }
  // Pinning, putting off, moving, reopening and lock options are separate accessors, so an engine
  // may offer some and not others. A caller tests the one it needs and cannot conclude anything
  // from another.
  virtual TaskLaterer* taskLaterer() { return nullptr; }
  virtual TaskMover* taskMover() { return nullptr; }
  virtual TaskReopener* taskReopener() { return nullptr; }
  virtual TaskLockLister* taskLockLister() { return nullptr; }
  // The optional agent-team operations; null when not offered.
  virtual TeamCaller* teamCaller() { return nullptr; }
  // The optional skills operations; null when not offered.
  virtual SkillsCaller* skillsCaller() { return nullptr; }
  // The feedback drafts, the account link's waiting devices and the account
  // users; each null when not offered.
  virtual FeedbackCaller* feedbackCaller() { return nullptr; }
  // The waiting devices, the last known users and the freshly read users are three interfaces, so
  // one being present says nothing about the other two.
  virtual CloudCaller* cloudCaller() { return nullptr; }
  virtual CloudUsersLastCaller* cloudUsersLastCaller() { return nullptr; }
  virtual CloudUsersCaller* cloudUsersCaller() { return nullptr; }
  // The optional AI-account operations; null when not offered.
  virtual AccountsCaller* accountsCaller() { return nullptr; }
  // The optional review, output-file and plug-in operations (review_api.h);
  // null when not offered.
  virtual ReviewCaller* reviewCaller() { return nullptr; }
  // Reading output files is asked for apart from the review operations, so a link can offer either
  // without the other.
  virtual OutputFetcher* outputFetcher() { return nullptr; }
  virtual PluginCaller* pluginCaller() { return nullptr; }
  // This device's standing with the engine.
  [[nodiscard]] virtual base::Result<zibapi::MeResponse> Me(const base::Context& ctx) = 0;
  // Follows the event stream until a fatal refusal or the end of ctx.
  [[nodiscard]] virtual base::Error Events(const base::Context& ctx,
                                           const zibapi::EventHandlers& handlers) = 0;
  // The pending approvals and questions.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::PendingItem>> Pending(
      const base::Context& ctx) = 0;
  // The task list.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) = 0;
  // Seats, main seat, roles, plan and models.
  [[nodiscard]] virtual base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) = 0;
  // The folders that tasks use.
  [[nodiscard]] virtual base::Result<zibapi::TaskDirsResponse> TaskDirs(
      const base::Context& ctx) = 0;
  // Claims a pairing code for this signer's key under `name`.
  [[nodiscard]] virtual base::Result<zibapi::PairResponse> Pair(const base::Context& ctx,
                                                                std::string_view code,
                                                                std::string_view name) = 0;

  // --- Chat, tasks, cards and search -----------------------------------------
  // The engine client's operations of the same names (zibapi/client.h).
  [[nodiscard]] virtual base::Result<zibapi::HistoryPage> History(const base::Context& ctx,
                                                                  int64_t before,
                                                                  int64_t limit) = 0;
  // The views and the span only borrow the caller's memory, which has to stay alive until the call
  // returns. `clientID` comes before `text`, and the compiler cannot notice if the two are
  // swapped.
  [[nodiscard]] virtual base::Result<std::string> SendMessage(
      const base::Context& ctx, std::string_view clientID, std::string_view text,
      std::span<const std::string> attachments) = 0;
  // Differs from SendMessage in naming a task and a reference and in taking no attachments. The
  // text sits between two other string views, so check the order at each call.
  [[nodiscard]] virtual base::Result<std::string> SendHandoff(const base::Context& ctx,
                                                              std::string_view clientID,
                                                              std::string_view text, int64_t task,
                                                              std::string_view ref) = 0;
  // Takes the content from a file at `path`. The name is a separate argument, so it need not be
  // the last part of the path.
  [[nodiscard]] virtual base::Result<zibapi::Attachment> UploadFile(const base::Context& ctx,
                                                                    std::string_view path,
                                                                    std::string_view name) = 0;
  // The same upload for content already in memory. Here the name comes before the content, whereas
  // UploadFile has the path before the name.
  [[nodiscard]] virtual base::Result<zibapi::Attachment> UploadBytes(const base::Context& ctx,
                                                                     std::string_view name,
                                                                     std::string_view bytes) = 0;
  // Gives the whole content as one string. Binary data may hold zero bytes, so use the string's
  // size and never treat it as a C string.
  [[nodiscard]] virtual base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                                                     std::string_view id) = 0;
  // An image is found by three values together: the session, a name and an index. None of them is
  // enough alone.
  [[nodiscard]] virtual base::Result<std::string> SessionImage(const base::Context& ctx,
                                                               std::string_view session,
                                                               std::string_view name,
                                                               int index) = 0;
  // A task's detail, its timeline from entry `from` on (0: all of it), as
  // the engine sent it: the state decodes it against the read before
  // (task_detail_memo.h), so that a long timeline that changed at its end
  // decodes its end.
  [[nodiscard]] virtual base::Result<std::string> TaskReply(const base::Context& ctx, int64_t task,
                                                            int64_t from) = 0;
  // Gives back nothing but success or failure, so a caller that wants the changed task has to read
  // it again.
  [[nodiscard]] virtual base::Result<void> MarkTaskSeen(const base::Context& ctx, int64_t task,
                                                        std::string_view report) = 0;
  // The failure side of this result is what `DescribeTaskCreate` in action_support.h turns into
  // words for the user.
  [[nodiscard]] virtual base::Result<int64_t> CreateTask(
      const base::Context& ctx, const zibapi::CreateTaskRequest& request) = 0;
  // The action is passed as text, so an unknown word is not caught at compile time. Stopping and
  // closing have functions of their own, and all three give the same kind of result.
  [[nodiscard]] virtual base::Result<zibapi::TaskMutation> TaskAction(const base::Context& ctx,
                                                                      int64_t task,
                                                                      std::string_view action) = 0;
  [[nodiscard]] virtual base::Result<zibapi::TaskMutation> StopTask(const base::Context& ctx,
                                                                    int64_t task) = 0;
  [[nodiscard]] virtual base::Result<zibapi::TaskMutation> CloseTask(const base::Context& ctx,
                                                                     int64_t task) = 0;
  // The order is seat, effort, model, while SetSeatModel below takes seat, model, effort. All are
  // string views, so a swapped pair compiles without a warning.
  [[nodiscard]] virtual base::Result<zibapi::TaskSeatSwitched> SwitchTaskSeat(
      const base::Context& ctx, int64_t task, std::string_view seat, std::string_view effort,
      std::string_view model) = 0;
  // Takes the number of an item, not of a task. Both are int64_t, so passing the wrong one
  // compiles.
  [[nodiscard]] virtual base::Result<zibapi::Withdrawn> Withdraw(const base::Context& ctx,
                                                                 int64_t item) = 0;
  // Like Withdraw it works on an item number, but it reports only success or failure.
  [[nodiscard]] virtual base::Result<void> SendNow(const base::Context& ctx, int64_t item) = 0;
  [[nodiscard]] virtual base::Result<std::string> Suggest(const base::Context& ctx,
                                                          std::string_view text) = 0;
  // `clientID`, `text`, `reply` and `quote` are four string views in a row, so the order has to be
  // checked at the call. The attachments come last, as in SendMessage.
  [[nodiscard]] virtual base::Result<zibapi::TaskMutation> SendTaskMessage(
      const base::Context& ctx, int64_t task, std::string_view clientID, std::string_view text,
      std::string_view reply, std::string_view quote, std::span<const std::string> attachments) = 0;
  // The function has the same name as its result type. Inside this class the plain name means the
  // function, so the type must be written with its zibapi:: prefix.
  [[nodiscard]] virtual base::Result<zibapi::TaskTerminal> TaskTerminal(const base::Context& ctx,
                                                                        int64_t task) = 0;
  // Approve and Reject take the id of an approval, AnswerQuestion that of a question. All three
  // give a CardResult, so one piece of code can handle the outcome of any card.
  [[nodiscard]] virtual base::Result<zibapi::CardResult> Approve(const base::Context& ctx,
                                                                 std::string_view approvalID) = 0;
  // Approve has no matching argument for the reason: only a rejection carries one.
  [[nodiscard]] virtual base::Result<zibapi::CardResult> Reject(const base::Context& ctx,
                                                                std::string_view approvalID,
                                                                std::string_view reason) = 0;
  // The answer is a record rather than a text, so it is built by the caller before the call and
  // only needs to live until the call returns.
  [[nodiscard]] virtual base::Result<zibapi::CardResult> AnswerQuestion(
      const base::Context& ctx, std::string_view questionID,
      const zibapi::QuestionAnswer& answer) = 0;
  [[nodiscard]] virtual base::Result<zibapi::AppSearch> Search(const base::Context& ctx,
                                                               std::string_view query) = 0;

  // --- Agent sessions and seat status -----------------------------------------
  // The engine client's operations of the same names (zibapi/client.h).
  [[nodiscard]] virtual base::Result<zibapi::SessionsResponse> Sessions(
      const base::Context& ctx) = 0;
  // Reads a single session by its id, where Sessions above gives the answer for the whole list.
  [[nodiscard]] virtual base::Result<zibapi::OwnerSession> Session(const base::Context& ctx,
                                                                   std::string_view session) = 0;
  // `since` is an int64_t that goes with the session id. The call returns no new session state, so
  // the caller has to read again to see its effect.
  [[nodiscard]] virtual base::Result<void> MarkSessionSeen(const base::Context& ctx,
                                                           std::string_view session,
                                                           int64_t since) = 0;
  // With an empty tag the read is a full one.
  [[nodiscard]] virtual base::Result<zibapi::SessionMessages> SessionMessages(
      const base::Context& ctx, std::string_view session, std::string_view etag) = 0;
  // Separate from Seats, which gives the seats with their roles, plan and models; the two replies
  // have different types and are read independently.
  [[nodiscard]] virtual base::Result<zibapi::SeatStatusResponse> SeatStatus(
      const base::Context& ctx) = 0;
  // Takes one record with the roles instead of a seat and a role, so the caller prepares the whole
  // SeatRoles value before calling.
  [[nodiscard]] virtual base::Result<void> SetSeatRoles(const base::Context& ctx,
                                                        const zibapi::SeatRoles& roles) = 0;
  // Here the model comes before the effort, the reverse of SwitchTaskSeat. This call names no
  // task; it is about the seat itself.
  [[nodiscard]] virtual base::Result<void> SetSeatModel(const base::Context& ctx,
                                                        std::string_view seat,
                                                        std::string_view model,
                                                        std::string_view effort) = 0;
  // `until` is sent only when off is true and it is not empty.
  [[nodiscard]] virtual base::Result<void> SetDispatch(const base::Context& ctx, bool off,
                                                       std::string_view until) = 0;
};

// The agent team's policy, its AI sources, team changes and rule drafts.
class TeamCaller {
 public:
  // Each optional interface has its own virtual destructor and does not derive from API. That
  // keeps API from appearing more than once as a base when one class implements several of them.
  virtual ~TeamCaller() = default;
  [[nodiscard]] virtual base::Result<zibapi::Team> Team(const base::Context& ctx) = 0;
  // Gives a plain list of sources, while TeamView in agent_records.h holds a zibapi::AIs. The two
  // types are not interchangeable.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::AISource>> AIs(
      const base::Context& ctx) = 0;
  // `fields` is sent as one JSON object (zibapi::Client::ChangeTeam).
  [[nodiscard]] virtual base::Result<void> ChangeTeam(
      const base::Context& ctx, std::string_view method, std::string_view path,
      const std::map<std::string, zibapi::RawJSON>& fields) = 0;
  // The draft is returned to the caller as a value. Changing the team is the separate call
  // ChangeTeam.
  [[nodiscard]] virtual base::Result<zibapi::RuleDraft> DraftTeamRule(const base::Context& ctx,
                                                                      std::string_view text) = 0;
};

// The installed skills and the catalog, plans of an install or update, and
// the changes. The reads give the whole list; RefreshSkills first has the
// engine fetch its catalog again.
class SkillsCaller {
 public:
  virtual ~SkillsCaller() = default;
  // Gives the list without asking for the catalog to be fetched again. Both reads return the same
  // type, so a caller can store either reply in the same way.
  [[nodiscard]] virtual base::Result<zibapi::SkillsResponse> Skills(const base::Context& ctx) = 0;
  [[nodiscard]] virtual base::Result<zibapi::SkillsResponse> RefreshSkills(
      const base::Context& ctx) = 0;
  // First half of an install or update: the request yields a plan, and ApplySkill then works from
  // a plan's id and not from the request.
  [[nodiscard]] virtual base::Result<zibapi::SkillPlan> PlanSkill(
      const base::Context& ctx, const zibapi::SkillPlanRequest& request) = 0;
  // The installed skill's name.
  [[nodiscard]] virtual base::Result<std::string> ApplySkill(
      const base::Context& ctx, std::string_view planID,
      std::span<const std::string> confirmed) = 0;
  // One function for both directions: `on` true enables the named skill and false disables it. The
  // skill stays installed, in contrast to RemoveSkill.
  [[nodiscard]] virtual base::Result<void> SetSkillEnabled(const base::Context& ctx,
                                                           std::string_view name, bool on) = 0;
  [[nodiscard]] virtual base::Result<void> RemoveSkill(const base::Context& ctx,
                                                       std::string_view name) = 0;
};

// Settles a feedback draft: `outcome` is "sent" or "dismissed".
class FeedbackCaller {
 public:
  virtual ~FeedbackCaller() = default;
  // The two outcomes are plain text, so a misspelt word is not caught by the compiler.
  [[nodiscard]] virtual base::Result<void> SettleFeedback(const base::Context& ctx, int64_t draft,
                                                          std::string_view outcome) = 0;
};

// The devices that wait on the engine's account link, and the answer to one.
class CloudCaller {
 public:
  virtual ~CloudCaller() = default;
  // Lists the waiting devices. CloudAllow then answers one of them by its device text, so the two
  // calls are normally used in this order.
  [[nodiscard]] virtual base::Result<std::vector<zibapi::CloudPending>> CloudPending(
      const base::Context& ctx) = 0;
  // `allow` false is a refusal of the device, not the absence of an answer; a device left waiting
  // is one for which this is not called.
  [[nodiscard]] virtual base::Result<void> CloudAllow(const base::Context& ctx,
                                                      std::string_view device, bool allow) = 0;
};

// The account users as the engine last read them.
class CloudUsersLastCaller {
 public:
  // Kept apart from CloudUsersCaller because that one can go to the account service. The read here
  // has no `fresh` argument and gives the record already known.
  virtual ~CloudUsersLastCaller() = default;
  [[nodiscard]] virtual base::Result<zibapi::CloudUsers> CloudUsersLast(
      const base::Context& ctx) = 0;
};

// The account users, read afresh at the account service when `fresh`; the
// engine client's "no cloud users page" error when the engine has no such page.
// A failure may carry the record read with it as a zibapi::CloudUsers payload.
class CloudUsersCaller {
 public:
  virtual ~CloudUsersCaller() = default;
  // Look into a failure before discarding it: it can carry a CloudUsers record that is still worth
  // showing beside the error. With `fresh` false no new read at the account service is asked for.
  [[nodiscard]] virtual base::Result<zibapi::CloudUsers> CloudUsers(const base::Context& ctx,
                                                                    bool fresh) = 0;
};

// The engine's AI accounts: the list, and the changes to it. A refusal of a
// change carries a zibapi::AccountError.
class AccountsCaller {
 public:
  virtual ~AccountsCaller() = default;
  // The reply also holds the state of a running sign-in and of the dispatch download. Reading it
  // repeatedly is how the state model notices that either has finished, since no call here waits
  // for that.
  [[nodiscard]] virtual base::Result<zibapi::AccountsResponse> Accounts(
      const base::Context& ctx) = 0;
  // The new account's name.
  [[nodiscard]] virtual base::Result<std::string> AddAccount(const base::Context& ctx,
                                                             const zibapi::NewAccount& account) = 0;
  // `name` picks the account and `label` is the new text for it: the pair "claude-1" and "Work"
  // relabels the account claude-1, whose name stays the key for later calls.
  [[nodiscard]] virtual base::Result<void> RenameAccount(const base::Context& ctx,
                                                         std::string_view name,
                                                         std::string_view label) = 0;
  // `action`: "login", "enable", "disable" or "remove".
  [[nodiscard]] virtual base::Result<void> AccountAction(const base::Context& ctx,
                                                         std::string_view name,
                                                         std::string_view action) = 0;
  // Takes no account name, since it does not act on one account. It returns no progress; the
  // Dispatch part of the Accounts reply has a state with the done and total amounts.
  [[nodiscard]] virtual base::Result<void> InstallDispatch(const base::Context& ctx) = 0;
};

// Optional task operations, asked of the current API when an action needs
// them (the engine client offers all); an action whose interface is missing
// behaves as when there is no client.
class TaskPinner {
 public:
  virtual ~TaskPinner() = default;
  // `on` true pins and false unpins, so the caller states the wanted result instead of toggling
  // and need not know the present one.
  [[nodiscard]] virtual base::Result<void> PinTask(const base::Context& ctx, int64_t task,
                                                   bool on) = 0;
};

// The same shape as TaskPinner, with `on` choosing the direction. It is an interface of its own so
// that an engine can offer pinning without this.
class TaskLaterer {
 public:
  virtual ~TaskLaterer() = default;
  [[nodiscard]] virtual base::Result<void> LaterTask(const base::Context& ctx, int64_t task,
                                                     bool on) = 0;
};

class TaskMover {
 public:
  virtual ~TaskMover() = default;
  // The task is named by its number and the target by a folder text. The reply is a record of its
  // own type, not the TaskMutation that stopping or closing gives.
  [[nodiscard]] virtual base::Result<zibapi::TaskMoved> MoveTask(const base::Context& ctx,
                                                                 int64_t task,
                                                                 std::string_view folder) = 0;
};

class TaskReopener {
 public:
  virtual ~TaskReopener() = default;
  // The counterpart of CloseTask, but optional, so a caller that can close a task cannot take it
  // for granted that it can reopen it.
  [[nodiscard]] virtual base::Result<zibapi::TaskReopened> ReopenTask(const base::Context& ctx,
                                                                      int64_t task) = 0;
};

class TaskLockLister {
 public:
  virtual ~TaskLockLister() = default;
  // Takes no task number, so the options are those of the engine as a whole. The function shares
  // its name with the result type, which therefore needs the zibapi:: prefix.
  [[nodiscard]] virtual base::Result<zibapi::TaskLockOptions> TaskLockOptions(
      const base::Context& ctx) = 0;
};

// Reads the relay details the engine offers for reaching it from afar.
class RelayReader {
 public:
  // Three outcomes have to be told apart: a failed read, a successful read with no relay, and one
  // with details. Testing the result alone mixes up the last two.
  virtual ~RelayReader() = default;
  // The details, or none when the engine has no relay.
  [[nodiscard]] virtual base::Result<std::optional<zibapi::RelayInfo>> Relay(
      const base::Context& ctx) = 0;
};

// The engine client as an API.
class ClientAPI final : public API,
                        public RelayReader,
                        public TaskPinner,
                        public TaskLaterer,
                        public TaskMover,
                        public TaskReopener,
                        public TaskLockLister,
                        public TeamCaller,
                        public SkillsCaller,
                        public AccountsCaller,
                        public ReviewCaller,
                        public OutputFetcher,
                        public PluginCaller,
                        public FeedbackCaller,
                        public CloudCaller,
                        public CloudUsersLastCaller,
                        public CloudUsersCaller {
 public:
  // Takes over the client, which must not be null: the calls use it without a check. `explicit`
  // keeps a client pointer from turning into an API by accident.
  explicit ClientAPI(std::unique_ptr<zibapi::Client> client);
  ~ClientAPI() override;
  // The pointer is this object seen as another base, not a separate object. It is valid as long as
  // the ClientAPI lives and must not be deleted by the caller.
  RelayReader* relayReader() override { return this; }
  // Lends the client out without giving up ownership. Callers that hold only an API get null here
  // from other engines, so they have to check.
  zibapi::Client* engineClient() override { return client_.get(); }
  // Deriving from an interface is not enough to offer it: without the matching accessor the null
  // default of API remains and callers treat the operation as absent. Add or remove the base and
  // its accessor together.
  TaskPinner* taskPinner() override { return this; }
  TaskLaterer* taskLaterer() override { return this; }
  TaskMover* taskMover() override { return this; }
  TaskReopener* taskReopener() override { return this; }
  TaskLockLister* taskLockLister() override { return this; }
  TeamCaller* teamCaller() override { return this; }
  SkillsCaller* skillsCaller() override { return this; }
  AccountsCaller* accountsCaller() override { return this; }
  // The review, output and plug-in interfaces come from review_api.h, but they follow the same
  // pattern of a base class plus an accessor.
  ReviewCaller* reviewCaller() override { return this; }
  OutputFetcher* outputFetcher() override { return this; }
  PluginCaller* pluginCaller() override { return this; }
  FeedbackCaller* feedbackCaller() override { return this; }
  CloudCaller* cloudCaller() override { return this; }
  CloudUsersLastCaller* cloudUsersLastCaller() override { return this; }
  CloudUsersCaller* cloudUsersCaller() override { return this; }
  // The [[nodiscard]] on the base function does not carry over to an override. A call made through
  // a ClientAPI instead of an API gets no warning from that attribute when its result is ignored.
  base::Result<zibapi::MeResponse> Me(const base::Context& ctx) override;
  // Belongs to RelayReader and not to API, although it stands among the required calls; code that
  // holds an API reaches it through relayReader().
  base::Result<std::optional<zibapi::RelayInfo>> Relay(const base::Context& ctx) override;
  // Keeps its caller for as long as the stream is followed, so it belongs in a task of its own.
  // Ending the context is how the caller stops it. The handlers are passed by reference and have
  // to outlive the call.
  base::Error Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) override;
  base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context& ctx) override;
  base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) override;
  // `before` and `limit` are both int64_t, so the compiler accepts them the wrong way round. The
  // position comes first, the size of the page second.
  base::Result<zibapi::HistoryPage> History(const base::Context& ctx, int64_t before,
                                            int64_t limit) override;
  base::Result<std::string> SendMessage(const base::Context& ctx, std::string_view clientID,
                                        std::string_view text,
                                        std::span<const std::string> attachments) override;
  base::Result<std::string> SendHandoff(const base::Context& ctx, std::string_view clientID,
                                        std::string_view text, int64_t task,
                                        std::string_view ref) override;
  base::Result<zibapi::Attachment> UploadFile(const base::Context& ctx, std::string_view path,
                                              std::string_view name) override;
  base::Result<zibapi::Attachment> UploadBytes(const base::Context& ctx, std::string_view name,
                                               std::string_view bytes) override;
  base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                               std::string_view id) override;
  base::Result<std::string> SessionImage(const base::Context& ctx, std::string_view session,
                                         std::string_view name, int index) override;
  // Returns the reply undecoded. A caller that wants a parsed task cannot use the text alone when
  // `from` is above 0, because it then lacks the earlier timeline entries.
  base::Result<std::string> TaskReply(const base::Context& ctx, int64_t task,
                                      int64_t from) override;
  base::Result<void> MarkTaskSeen(const base::Context& ctx, int64_t task,
                                  std::string_view report) override;
  base::Result<int64_t> CreateTask(const base::Context& ctx,
                                   const zibapi::CreateTaskRequest& request) override;
  base::Result<zibapi::TaskMutation> TaskAction(const base::Context& ctx, int64_t task,
                                                std::string_view action) override;
  base::Result<zibapi::TaskMutation> StopTask(const base::Context& ctx, int64_t task) override;
  base::Result<zibapi::TaskMutation> CloseTask(const base::Context& ctx, int64_t task) override;
  // Effort stands before model here and after it in SetSeatModel. Keep the parameter names in step
  // with the base class when editing, since a swap still overrides without an error.
  base::Result<zibapi::TaskSeatSwitched> SwitchTaskSeat(const base::Context& ctx, int64_t task,
                                                        std::string_view seat,
                                                        std::string_view effort,
                                                        std::string_view model) override;
  base::Result<zibapi::Withdrawn> Withdraw(const base::Context& ctx, int64_t item) override;
  base::Result<void> SendNow(const base::Context& ctx, int64_t item) override;
  base::Result<std::string> Suggest(const base::Context& ctx, std::string_view text) override;
  // `reply` and `quote` have no default, so a plain message has to pass something for both; they
  // are easily confused because they are adjacent and of the same type.
  base::Result<zibapi::TaskMutation> SendTaskMessage(
      const base::Context& ctx, int64_t task, std::string_view clientID, std::string_view text,
      std::string_view reply, std::string_view quote,
      std::span<const std::string> attachments) override;
  base::Result<zibapi::TaskTerminal> TaskTerminal(const base::Context& ctx, int64_t task) override;
  base::Result<zibapi::CardResult> Approve(const base::Context& ctx,
                                           std::string_view approvalID) override;
  base::Result<zibapi::CardResult> Reject(const base::Context& ctx, std::string_view approvalID,
                                          std::string_view reason) override;
  base::Result<zibapi::CardResult> AnswerQuestion(const base::Context& ctx,
                                                  std::string_view questionID,
                                                  const zibapi::QuestionAnswer& answer) override;
  base::Result<zibapi::AppSearch> Search(const base::Context& ctx, std::string_view query) override;
  // This and the next calls for putting off, moving, reopening and lock options implement the
  // optional task interfaces. Their signatures must match those classes, not API.
  base::Result<void> PinTask(const base::Context& ctx, int64_t task, bool on) override;
  base::Result<void> LaterTask(const base::Context& ctx, int64_t task, bool on) override;
  base::Result<zibapi::TaskMoved> MoveTask(const base::Context& ctx, int64_t task,
                                           std::string_view folder) override;
  base::Result<zibapi::TaskReopened> ReopenTask(const base::Context& ctx, int64_t task) override;
  base::Result<zibapi::TaskLockOptions> TaskLockOptions(const base::Context& ctx) override;
  base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) override;
  base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context& ctx) override;
  // The code comes before the name. Both are string views, so a swapped call would send the name
  // as the pairing code.
  base::Result<zibapi::PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                          std::string_view name) override;
  base::Result<zibapi::SessionsResponse> Sessions(const base::Context& ctx) override;
  base::Result<zibapi::OwnerSession> Session(const base::Context& ctx,
                                             std::string_view session) override;
  base::Result<void> MarkSessionSeen(const base::Context& ctx, std::string_view session,
                                     int64_t since) override;
  // A caller that has no tag from an earlier read passes an empty one and gets the full messages.
  base::Result<zibapi::SessionMessages> SessionMessages(const base::Context& ctx,
                                                        std::string_view session,
                                                        std::string_view etag) override;
  base::Result<zibapi::SeatStatusResponse> SeatStatus(const base::Context& ctx) override;
  base::Result<void> SetSeatRoles(const base::Context& ctx,
                                  const zibapi::SeatRoles& roles) override;
  base::Result<void> SetSeatModel(const base::Context& ctx, std::string_view seat,
                                  std::string_view model, std::string_view effort) override;
  // For example, off false with an `until` text sends no end time, and off true with an empty text
  // sends none either. Only off true with a text sends it.
  base::Result<void> SetDispatch(const base::Context& ctx, bool off,
                                 std::string_view until) override;
  base::Result<zibapi::Team> Team(const base::Context& ctx) override;
  base::Result<std::vector<zibapi::AISource>> AIs(const base::Context& ctx) override;
  // The caller supplies the method and the path itself, in that order, so this one call serves
  // different team changes. A map can hold each field name only once.
  base::Result<void> ChangeTeam(const base::Context& ctx, std::string_view method,
                                std::string_view path,
                                const std::map<std::string, zibapi::RawJSON>& fields) override;
  base::Result<zibapi::RuleDraft> DraftTeamRule(const base::Context& ctx,
                                                std::string_view text) override;
  base::Result<zibapi::SkillsResponse> Skills(const base::Context& ctx) override;
  base::Result<zibapi::SkillsResponse> RefreshSkills(const base::Context& ctx) override;
  base::Result<zibapi::SkillPlan> PlanSkill(const base::Context& ctx,
                                            const zibapi::SkillPlanRequest& request) override;
  // Gives back the installed skill's name, which need not be known before the call since only the
  // plan's id is passed in.
  base::Result<std::string> ApplySkill(const base::Context& ctx, std::string_view planID,
                                       std::span<const std::string> confirmed) override;
  base::Result<void> SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                     bool on) override;
  base::Result<void> RemoveSkill(const base::Context& ctx, std::string_view name) override;
  // AI accounts (api_accounts.cpp).
  base::Result<zibapi::AccountsResponse> Accounts(const base::Context& ctx) override;
  // The returned name is the key that RenameAccount and AccountAction take, so a caller that wants
  // to go on with the new account has to keep it.
  base::Result<std::string> AddAccount(const base::Context& ctx,
                                       const zibapi::NewAccount& account) override;
  // A wrong order of the two texts compiles and would look for an account with the new label as
  // its name.
  base::Result<void> RenameAccount(const base::Context& ctx, std::string_view name,
                                   std::string_view label) override;
  base::Result<void> AccountAction(const base::Context& ctx, std::string_view name,
                                   std::string_view action) override;
  base::Result<void> InstallDispatch(const base::Context& ctx) override;
  // Review, research, outputs, highlights, picks, toolkit and plug-ins
  // (api_review.cpp).
  base::Result<zibapi::TodoList> Todos(const base::Context& ctx) override;
  // Gives back a to-do rather than plain success, so the caller can use the returned record
  // without reading the list again.
  base::Result<zibapi::Todo> CloseTodo(const base::Context& ctx, int64_t todo,
                                       std::string_view note) override;
  base::Result<zibapi::ReviewInfo> ReviewInfo(const base::Context& ctx) override;
  // Searching and listing recent entries give the same ReviewSearch type, so the same code can
  // show both. The difference is the query, which RecentReview does not take.
  base::Result<zibapi::ReviewSearch> SearchReview(const base::Context& ctx, std::string_view query,
                                                  int days) override;
  base::Result<zibapi::ReviewSearch> RecentReview(const base::Context& ctx, int days) override;
  base::Result<std::vector<zibapi::Project>> Projects(const base::Context& ctx,
                                                      std::string_view query) override;
  // Takes a project and gives one back. Use the returned record from then on, since it is the
  // engine's answer and the argument is only what was asked for.
  base::Result<zibapi::Project> SaveProject(const base::Context& ctx,
                                            const zibapi::Project& project) override;
  // The result is a number and not a description. `folder` names the project here as it does in
  // DeleteProject, and `again` is a separate choice of the caller.
  base::Result<int64_t> DescribeProject(const base::Context& ctx, std::string_view folder,
                                        std::string_view name, bool again) override;
  base::Result<void> DeleteProject(const base::Context& ctx, std::string_view folder) override;
  base::Result<std::vector<zibapi::ResearchReport>> ResearchReports(
      const base::Context& ctx) override;
  // One report by its slug. The name differs from the list call before it by a single letter, and
  // it equals its result type, so the type keeps its zibapi:: prefix.
  base::Result<zibapi::ResearchReport> ResearchReport(const base::Context& ctx,
                                                      std::string_view slug) override;
  // Slug, title, question and body are four string views in a row. Nothing but the order tells
  // them apart, so check it at each call.
  base::Result<zibapi::ResearchSaved> SaveResearch(const base::Context& ctx, std::string_view slug,
                                                   std::string_view title,
                                                   std::string_view question,
                                                   std::string_view body) override;
  base::Result<zibapi::ResearchTakedown> DeleteResearch(const base::Context& ctx,
                                                        std::string_view slug) override;
  // Gives the same result type as deleting, so both outcomes can be handled alike. Publishing has
  // a different type and needs its own handling.
  base::Result<zibapi::ResearchTakedown> UnpublishResearch(const base::Context& ctx,
                                                           std::string_view slug) override;
  base::Result<zibapi::ResearchPublished> PublishResearch(const base::Context& ctx,
                                                          std::string_view slug) override;
  // Returns a number and not a report. The finished text is read with the report calls, which go
  // by slug.
  base::Result<int64_t> StartResearch(const base::Context& ctx, std::string_view question) override;
  base::Result<std::vector<zibapi::Output>> Outputs(const base::Context& ctx) override;
  base::Result<zibapi::Highlights> Highlights(const base::Context& ctx) override;
  // Takes the highlight item itself instead of an id, so the caller passes on an item as it got
  // it.
  base::Result<void> DismissHighlight(const base::Context& ctx,
                                      const zibapi::HighlightItem& item) override;
  base::Result<std::vector<zibapi::GitHubDay>> GitHubDaily(const base::Context& ctx) override;
  base::Result<zibapi::Toolkit> Toolkit(const base::Context& ctx) override;
  // The content goes to `write` instead of being returned, so the file need not be held in memory
  // as one string. The result says only whether the whole read succeeded.
  base::Result<void> OutputFile(const base::Context& ctx, std::string_view path,
                                const zibapi::ChunkWriter& write) override;
  base::Result<std::vector<std::string>> Plugins(const base::Context& ctx) override;
  // Four string views follow the context: method, plug-in, path and body. The reply is text that
  // the caller has to interpret.
  base::Result<std::string> Plugin(const base::Context& ctx, std::string_view method,
                                   std::string_view plugin, std::string_view path,
                                   std::string_view body) override;
  // Feedback drafts and the account link (api_link.cpp).
  base::Result<void> SettleFeedback(const base::Context& ctx, int64_t draft,
                                    std::string_view outcome) override;
  // The function has the name of its element type, so the type inside the vector must stay
  // qualified or the declaration would not compile.
  base::Result<std::vector<zibapi::CloudPending>> CloudPending(const base::Context& ctx) override;
  base::Result<void> CloudAllow(const base::Context& ctx, std::string_view device,
                                bool allow) override;
  base::Result<zibapi::CloudUsers> CloudUsersLast(const base::Context& ctx) override;
  // The failure may carry a record, so pass the client's error on unchanged. Wrapping it in a new
  // error could lose the payload that callers look for.
  base::Result<zibapi::CloudUsers> CloudUsers(const base::Context& ctx, bool fresh) override;
  // For code that holds a ClientAPI and needs the client itself. It gives a reference with no null
  // case, unlike engineClient(), and the reference must not outlive this object.
  zibapi::Client& client() { return *client_; }

 private:
  // The single piece of state in this class, set by the constructor and not replaced afterwards.
  // There is no lock here, so concurrent calls rely on the client allowing them. Being a
  // unique_ptr, it also makes a ClientAPI impossible to copy.
  std::unique_ptr<zibapi::Client> client_;
};

}  // namespace kuvo::appstate
