#pragma once

// Client is the one HTTP client of the local engine. Every engine operation
// passes through its core (client_core.h): the request is built and signed
// afresh for each attempt, sent through one of four HTTP clients chosen by the
// kind of request, its reply bounded to 16 MiB, retried while the engine says
// it is starting (or, where allowed, busy), and a refusal turned into an
// engine Error (errors.h). Each attempt is reported to the Log hook.
//
//   base::Result<std::unique_ptr<zibapi::Client>> client =
//       zibapi::NewClient(creds.URL, *creds.Signer());
//   base::Result<zibapi::MeResponse> me = (*client)->Me(ctx);
//
// Redirects are never followed: a 3xx reply is an engine Error. Requests whose
// signer carries an access token are refused before sending when they would
// go over plain http to a host other than 127.0.0.1 or localhost (those
// headers are secrets); a transport put in by UseTransport (the relay tunnel,
// which encrypts end to end) is trusted with them.
//
// Thread contract: a client is shared by many tasks and has no lock; set its
// fields, SetDeviceID and UseTransport before it is shared. Log is called on
// the requesting task and must be safe for concurrent calls.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/zibapi/forward.h"
#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/internal/zibapi/record_values.h"
#include "apps/mac/internal/zibapi/records/device_replies.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/http.h"

namespace kuvo::zibapi {

// A wait of the retry loop: null when d passed, the context's error when it
// ended first.
using SleepFunc = std::function<base::Error(const base::Context& ctx, base::Duration d)>;
// Receives a streamed reply body piece by piece; an error stops the copy.
using ChunkWriter = std::function<base::Error(std::string_view bytes)>;
// Called once per attempt: status 0 with the failure when no reply came.
using LogHook = std::function<void(std::string_view method, std::string_view path, int status,
                                   base::Duration took, const base::Error& failure)>;

class Client {
 public:
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sets the signer's device id (after pairing); before first use only.
  void SetDeviceID(std::string deviceID);
  // Puts `transport` into all four HTTP clients; before first use only.
  void UseTransport(std::shared_ptr<base::HttpTransport> transport);

  // Asks the engine who this device is ("GET /api/me").
  [[nodiscard]] base::Result<MeResponse> Me(const base::Context& ctx) const;
  // The engine's relay details ("GET /api/relay"); none, without failure,
  // when the engine has no relay (404). Details that are not Valid fail with
  // ErrMalformedPairing detailed "relay details are not in shape".
  [[nodiscard]] base::Result<std::optional<RelayInfo>> Relay(const base::Context& ctx) const;
  // Claims a pairing code with this signer's public key under `name`. Signed
  // without a device id. Fails with ErrMalformedResponse detailed "pair reply
  // has no device" when the reply lacks the device id or the fingerprint.
  [[nodiscard]] base::Result<PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                                std::string_view name) const;

  // --- Engine operations ---------------------------------------------------
  // Each checks its arguments (a failed check is ErrInvalidRequest with a
  // detail, and nothing is sent), sends one request through the core and reads
  // the reply into its record (a reply that is not that record is
  // ErrMalformedResponse with a detail). Transport failures and engine
  // refusals come back as the core gives them, except where a line says
  // otherwise. The records live in the records_*.h headers.

  // Chat and pending items (endpoints_chat.cpp). History: before and limit
  // are sent only when above 0; limit at most 100.
  [[nodiscard]] base::Result<HistoryPage> History(const base::Context& ctx, int64_t before,
                                                  int64_t limit) const;
  // The engine's request id. Client ids are lower-case UUID v4; attachments
  // at most 20 distinct ids of 32 lower-case hex digits. Retried while busy.
  [[nodiscard]] base::Result<std::string> SendMessage(
      const base::Context& ctx, std::string_view clientID, std::string_view text,
      std::span<const std::string> attachments) const;
  [[nodiscard]] base::Result<std::string> SendHandoff(const base::Context& ctx,
                                                      std::string_view clientID,
                                                      std::string_view text, int64_t task,
                                                      std::string_view ref) const;
  [[nodiscard]] base::Result<std::vector<PendingItem>> Pending(const base::Context& ctx) const;
  // A card settled elsewhere (409 with a status) is a CardResult with
  // Conflict set; a 409 about an attachment is ErrAttachmentGone.
  [[nodiscard]] base::Result<CardResult> Approve(const base::Context& ctx,
                                                 std::string_view approvalID) const;
  [[nodiscard]] base::Result<CardResult> Reject(const base::Context& ctx,
                                                std::string_view approvalID,
                                                std::string_view reason) const;
  [[nodiscard]] base::Result<CardResult> AnswerQuestion(const base::Context& ctx,
                                                        std::string_view questionID,
                                                        const QuestionAnswer& answer) const;
  // The suggested continuation; empty when the engine has none now (503).
  [[nodiscard]] base::Result<std::string> Suggest(const base::Context& ctx,
                                                  std::string_view text) const;
  // The engine's status document, byte for byte.
  [[nodiscard]] base::Result<std::string> Status(const base::Context& ctx) const;

  // Tasks (endpoints_tasks.cpp). Task numbers must be above 0. The task
  // actions, task messages and reopening answer a refusal of the task's state
  // (409 "task-state") with Conflict set, and a bad reply reference (409
  // "reply") with the engine Error 409 "reply".
  [[nodiscard]] base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) const;
  [[nodiscard]] base::Result<TaskDetail> Task(const base::Context& ctx, int64_t task) const;
  // The detail with the timeline from entry `from` on; from 0 is sent too.
  [[nodiscard]] base::Result<TaskDetail> TaskFrom(const base::Context& ctx, int64_t task,
                                                  int64_t from) const;
  // The reply of Task (from 0) or TaskFrom (from above 0) as the engine sent
  // it, not decoded: for a reader that decodes only the entries that changed
  // since it read the task last, which must fail as decoding the reply as a
  // TaskDetail fails (ErrMalformedResponse with the cause).
  [[nodiscard]] base::Result<std::string> TaskReply(const base::Context& ctx, int64_t task,
                                                    int64_t from) const;
  [[nodiscard]] base::Result<zibapi::TaskTerminal> TaskTerminal(const base::Context& ctx,
                                                                int64_t task) const;
  [[nodiscard]] base::Result<TaskDirsResponse> TaskDirs(const base::Context& ctx) const;
  [[nodiscard]] base::Result<zibapi::TaskLockOptions> TaskLockOptions(
      const base::Context& ctx) const;
  // The new task's number.
  [[nodiscard]] base::Result<int64_t> CreateTask(const base::Context& ctx,
                                                 const CreateTaskRequest& request) const;
  // `report` is the latest report the user has now seen; it must not be empty.
  [[nodiscard]] base::Result<void> MarkTaskSeen(const base::Context& ctx, int64_t task,
                                                std::string_view report) const;
  // `reply` and `quote` are left out when empty. Retried while busy.
  [[nodiscard]] base::Result<TaskMutation> SendTaskMessage(
      const base::Context& ctx, int64_t task, std::string_view clientID, std::string_view text,
      std::string_view reply, std::string_view quote,
      std::span<const std::string> attachments) const;
  [[nodiscard]] base::Result<TaskMutation> StopTask(const base::Context& ctx, int64_t task) const;
  [[nodiscard]] base::Result<TaskMutation> CloseTask(const base::Context& ctx, int64_t task) const;
  [[nodiscard]] base::Result<TaskMutation> InterruptTask(const base::Context& ctx,
                                                         int64_t task) const;
  // `action` is "interrupt" or "go".
  [[nodiscard]] base::Result<TaskMutation> TaskAction(const base::Context& ctx, int64_t task,
                                                      std::string_view action) const;
  [[nodiscard]] base::Result<TaskReopened> ReopenTask(const base::Context& ctx, int64_t task) const;
  [[nodiscard]] base::Result<void> PinTask(const base::Context& ctx, int64_t task, bool on) const;
  [[nodiscard]] base::Result<void> LaterTask(const base::Context& ctx, int64_t task, bool on) const;
  // Empty effort and model are left out.
  [[nodiscard]] base::Result<TaskSeatSwitched> SwitchTaskSeat(const base::Context& ctx,
                                                              int64_t task, std::string_view seat,
                                                              std::string_view effort,
                                                              std::string_view model) const;
  [[nodiscard]] base::Result<TaskMoved> MoveTask(const base::Context& ctx, int64_t task,
                                                 std::string_view folder) const;
  // The send queue: ErrAlreadySent when the item was delivered meanwhile.
  [[nodiscard]] base::Result<Withdrawn> Withdraw(const base::Context& ctx, int64_t item) const;
  [[nodiscard]] base::Result<void> SendNow(const base::Context& ctx, int64_t item) const;

  // Agent sessions and seats (endpoints_sessions.cpp). Session ids are 16
  // lower-case hex digits.
  [[nodiscard]] base::Result<SessionsResponse> Sessions(const base::Context& ctx) const;
  [[nodiscard]] base::Result<OwnerSession> Session(const base::Context& ctx,
                                                   std::string_view session) const;
  // `since` from 0 to 2^53 - 1.
  [[nodiscard]] base::Result<void> MarkSessionSeen(const base::Context& ctx,
                                                   std::string_view session, int64_t since) const;
  // With the entity tag of the messages held (empty: none), a reply 304 gives
  // NotModified and that tag; otherwise the tag is the reply's "ETag".
  [[nodiscard]] base::Result<zibapi::SessionMessages> SessionMessages(const base::Context& ctx,
                                                                      std::string_view session,
                                                                      std::string_view etag) const;
  // The image's bytes; `index` from 0 to 3.
  [[nodiscard]] base::Result<std::string> SessionImage(const base::Context& ctx,
                                                       std::string_view session,
                                                       std::string_view image, int index) const;
  [[nodiscard]] base::Result<SeatsResponse> Seats(const base::Context& ctx) const;
  [[nodiscard]] base::Result<SeatStatusResponse> SeatStatus(const base::Context& ctx) const;
  [[nodiscard]] base::Result<void> SetSeatRoles(const base::Context& ctx,
                                                const SeatRoles& roles) const;
  [[nodiscard]] base::Result<SeatModelResponse> SetSeatModel(const base::Context& ctx,
                                                             std::string_view seat,
                                                             std::string_view model,
                                                             std::string_view effort) const;
  // `until` ("2h", "midnight", "forever") is sent only when off is true.
  [[nodiscard]] base::Result<DispatchState> SetDispatch(const base::Context& ctx, bool off,
                                                        std::string_view until) const;

  // Agent team, AI sources and skills (endpoints_team.cpp).
  [[nodiscard]] base::Result<zibapi::Team> Team(const base::Context& ctx) const;
  [[nodiscard]] base::Result<std::vector<AISource>> AIs(const base::Context& ctx) const;
  [[nodiscard]] base::Result<RuleDraft> DraftTeamRule(const base::Context& ctx,
                                                      std::string_view text) const;
  // Any change of the team or the AI sources: `fields` is sent as one JSON
  // object, its members in key order, each value JSON text (an empty one is
  // written as null).
  [[nodiscard]] base::Result<void> ChangeTeam(const base::Context& ctx, std::string_view method,
                                              std::string_view path,
                                              const std::map<std::string, RawJSON>& fields) const;
  [[nodiscard]] base::Result<SkillsResponse> Skills(const base::Context& ctx) const;
  [[nodiscard]] base::Result<SkillsResponse> RefreshSkills(const base::Context& ctx) const;
  [[nodiscard]] base::Result<SkillPlan> PlanSkill(const base::Context& ctx,
                                                  const SkillPlanRequest& request) const;
  // The installed skill's name.
  [[nodiscard]] base::Result<std::string> ApplySkill(const base::Context& ctx,
                                                     std::string_view planID,
                                                     std::span<const std::string> confirmed) const;
  [[nodiscard]] base::Result<void> SetSkillEnabled(const base::Context& ctx, std::string_view name,
                                                   bool enabled) const;
  [[nodiscard]] base::Result<void> RemoveSkill(const base::Context& ctx,
                                               std::string_view name) const;

  // AI accounts (endpoints_accounts.cpp). A refusal with 400, 404 or 409 is
  // an AccountError; the account name travels as one escaped path segment.
  [[nodiscard]] base::Result<AccountsResponse> Accounts(const base::Context& ctx) const;
  // The new account's name.
  [[nodiscard]] base::Result<std::string> AddAccount(const base::Context& ctx,
                                                     const NewAccount& account) const;
  [[nodiscard]] base::Result<void> RenameAccount(const base::Context& ctx, std::string_view name,
                                                 std::string_view label) const;
  // `action`: "enable", "disable", "login" or "remove"; else
  // ErrUnknownAccountAction.
  [[nodiscard]] base::Result<void> AccountAction(const base::Context& ctx, std::string_view name,
                                                 std::string_view action) const;
  [[nodiscard]] base::Result<void> InstallDispatch(const base::Context& ctx) const;

  // Review and research (endpoints_review.cpp). Research slugs match
  // ^[a-z0-9-]{1,100}$.
  [[nodiscard]] base::Result<TodoList> Todos(const base::Context& ctx) const;
  // The closed to-do; `note` must not be blank and is sent untrimmed.
  [[nodiscard]] base::Result<Todo> CloseTodo(const base::Context& ctx, int64_t todo,
                                             std::string_view note) const;
  [[nodiscard]] base::Result<zibapi::ReviewInfo> ReviewInfo(const base::Context& ctx) const;
  // `days` from 0 to 3650, sent only when above 0.
  [[nodiscard]] base::Result<ReviewSearch> SearchReview(const base::Context& ctx,
                                                        std::string_view query, int days) const;
  [[nodiscard]] base::Result<ReviewSearch> RecentReview(const base::Context& ctx, int days) const;
  [[nodiscard]] base::Result<std::vector<Project>> Projects(const base::Context& ctx,
                                                            std::string_view query) const;
  [[nodiscard]] base::Result<Project> SaveProject(const base::Context& ctx,
                                                  const Project& project) const;
  // The number of the task that describes the project.
  [[nodiscard]] base::Result<int64_t> DescribeProject(const base::Context& ctx,
                                                      std::string_view folder,
                                                      std::string_view name, bool again) const;
  [[nodiscard]] base::Result<void> DeleteProject(const base::Context& ctx,
                                                 std::string_view folder) const;
  [[nodiscard]] base::Result<std::vector<zibapi::ResearchReport>> ResearchReports(
      const base::Context& ctx) const;
  [[nodiscard]] base::Result<zibapi::ResearchReport> ResearchReport(const base::Context& ctx,
                                                                    std::string_view slug) const;
  [[nodiscard]] base::Result<ResearchSaved> SaveResearch(const base::Context& ctx,
                                                         std::string_view slug,
                                                         std::string_view title,
                                                         std::string_view question,
                                                         std::string_view body) const;
  [[nodiscard]] base::Result<ResearchTakedown> DeleteResearch(const base::Context& ctx,
                                                              std::string_view slug) const;
  [[nodiscard]] base::Result<ResearchTakedown> UnpublishResearch(const base::Context& ctx,
                                                                 std::string_view slug) const;
  [[nodiscard]] base::Result<ResearchPublished> PublishResearch(const base::Context& ctx,
                                                                std::string_view slug) const;
  // The number of the research task.
  [[nodiscard]] base::Result<int64_t> StartResearch(const base::Context& ctx,
                                                    std::string_view question) const;

  // Outputs, highlights, search, picks and the toolkit (endpoints_outputs.cpp).
  [[nodiscard]] base::Result<std::vector<Output>> Outputs(const base::Context& ctx) const;
  // Streams the output file at `path` (which begins with "/") into `write`,
  // once, without retries, at most 1 GiB ("output too large" beyond).
  [[nodiscard]] base::Result<void> OutputFile(const base::Context& ctx, std::string_view path,
                                              const ChunkWriter& write) const;
  [[nodiscard]] base::Result<zibapi::Highlights> Highlights(const base::Context& ctx) const;
  [[nodiscard]] base::Result<void> DismissHighlight(const base::Context& ctx,
                                                    const HighlightItem& item) const;
  // `query` not blank, at most 200 characters.
  [[nodiscard]] base::Result<AppSearch> Search(const base::Context& ctx,
                                               std::string_view query) const;
  [[nodiscard]] base::Result<std::vector<GitHubDay>> GitHubDaily(const base::Context& ctx) const;
  [[nodiscard]] base::Result<zibapi::Toolkit> Toolkit(const base::Context& ctx) const;

  // Plug-ins, the account link and feedback drafts (endpoints_link.cpp).
  [[nodiscard]] base::Result<std::vector<std::string>> Plugins(const base::Context& ctx) const;
  // Passes a plug-in's request through and hands back the reply bytes. The
  // name must be a plain name and the path (before any "?") must begin with
  // "/" and hold no empty or ".." segment and no "#"; the query stays as given.
  [[nodiscard]] base::Result<std::string> Plugin(const base::Context& ctx, std::string_view method,
                                                 std::string_view plugin, std::string_view path,
                                                 std::string_view body) const;
  [[nodiscard]] base::Result<std::vector<zibapi::CloudPending>> CloudPending(
      const base::Context& ctx) const;
  [[nodiscard]] base::Result<void> CloudAllow(const base::Context& ctx, std::string_view device,
                                              bool accept) const;
  // ErrNoCloudUsersPage when the engine has no such page.
  [[nodiscard]] base::Result<zibapi::CloudUsers> CloudUsers(const base::Context& ctx,
                                                            bool fresh) const;
  [[nodiscard]] base::Result<zibapi::CloudUsers> CloudUsersLast(const base::Context& ctx) const;
  // `status` is "sent" or "dismissed"; a draft gone (404) or settled (409)
  // counts as settled.
  [[nodiscard]] base::Result<void> SettleFeedback(const base::Context& ctx, int64_t draft,
                                                  std::string_view status) const;

  // The event stream (events.h): follows "GET /api/events" through
  // StreamHTTP, reconnecting by itself, until a fatal refusal (an engine Error
  // with status 400, 404 or 410, or 403 with the code "revoked", "pending" or
  // one beginning "account-") or the end of ctx. Returns only with that
  // failure, or with a failure of Sleep.
  [[nodiscard]] base::Error Events(const base::Context& ctx, const EventHandlers& handlers) const;

  // Uploads (uploads.cpp). The streamed ones hash their content first, sign
  // with that digest and open it afresh for every attempt, so a busy retry
  // sends it again from its first byte. Every upload answers the engine's
  // Attachment, whose id must be 32 lower-case hex digits and whose size must
  // be the size sent (else ErrMalformedResponse).
  //
  // A regular file of at least one byte, sent as it was when hashed; a file
  // missing, empty, unreadable or changing length while hashed fails with
  // ErrInvalidRequest detailed "not a readable file". `name` may be empty.
  [[nodiscard]] base::Result<Attachment> UploadFile(const base::Context& ctx, std::string_view path,
                                                    std::string_view name) const;
  // Bytes held in memory; an empty buffer fails with ErrInvalidRequest.
  [[nodiscard]] base::Result<Attachment> UploadBytes(const base::Context& ctx,
                                                     std::string_view name,
                                                     std::string_view bytes) const;
  // An image of 1 to 8 MiB bytes of the kind "image/png", "image/gif",
  // "image/jpeg" or "image/webp", sent as an ordinary signed request; else
  // ErrInvalidRequest before any request. The reply must name the same kind.
  [[nodiscard]] base::Result<Attachment> UploadAttachment(const base::Context& ctx,
                                                          std::string_view kind,
                                                          std::string_view bytes) const;
  // The bytes of attachment `id` (at most 16 MiB); ErrInvalidRequest for an id
  // that is not 32 lower-case hex digits.
  [[nodiscard]] base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                                             std::string_view id) const;
  // Uploads 1 to 20 images (each of 1 to 8 MiB, sent as "image/jpeg") one
  // after another and sends them in one main-chat message (SendMessage); the
  // result is the message's request id. Refused with ErrInvalidRequest before
  // any request when the client id or the images are not fit. When the engine
  // answers the message with 409 "attachment" (it no longer has the uploads),
  // every image is uploaded and the message sent once more; that second
  // answer is the result. The first failing upload is returned as it is.
  [[nodiscard]] base::Result<std::string> SendImages(const base::Context& ctx,
                                                     std::string_view clientID,
                                                     std::string_view text,
                                                     std::span<const std::string> images) const;

  // True until UseTransport hands the exchanges to another transport.
  bool usesNetworkTransport() const { return networkTransport_; }

  std::string BaseURL;                     // the normalised engine origin
  std::shared_ptr<zibapi::Signer> Signer;  // never null
  base::HttpClient HTTP;                   // ordinary requests; 30 seconds in all
  base::HttpClient StreamHTTP;             // the event stream; no limit
  base::HttpClient UploadHTTP;     // streamed uploads; 60 seconds from sent to reply headers
  base::HttpClient SlowHTTP;       // requests marked slow; 300 seconds in all
  SleepFunc Sleep;                 // empty: wait on the context's clock
  int StartingRetries = 0;         // 0 or less: 3
  int BusyRetries = 0;             // 0 or less: 3
  base::Duration MaxRetryWait{0};  // 0 or less: 60 seconds
  LogHook Log;                     // empty: nothing is called

 private:
  Client(std::string baseURL, std::shared_ptr<zibapi::Signer> signer);
  friend base::Result<std::unique_ptr<Client>> NewClient(std::string_view baseURL,
                                                         std::shared_ptr<zibapi::Signer> signer);

  bool networkTransport_ = true;
};

// A client of the engine at baseURL (normalised as an origin) signing with
// `signer`. Fails with ErrBaseURL for an address that is not an http(s)
// origin, and ErrInvalidDeviceKey when the signer or its key is absent.
[[nodiscard]] base::Result<std::unique_ptr<Client>> NewClient(
    std::string_view baseURL, std::shared_ptr<zibapi::Signer> signer);

// A new client id for a message: a random version-4 UUID in lower case;
// "zibapi: make client id: <cause>" when the random source fails.
[[nodiscard]] base::Result<std::string> NewClientID();

namespace detail {
// True for exactly the shape NewClientID makes (lower-case, version 4,
// variant 8, 9, a or b).
bool validClientID(std::string_view id);
}  // namespace detail

}  // namespace kuvo::zibapi
