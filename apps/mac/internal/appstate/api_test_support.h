/*
 * Declares two layers of engine doubles for tests, where a call without an override fails with an
 * error. The first layer covers the chat, task, card, search, session and seat calls; the second
 * inherits those answers and adds the core calls. A test derives from the layer that leaves it the
 * calls it wants to script, and virtual dispatch through API sends the rest to the failing
 * defaults. Neither class holds data, so scripted replies and recorded arguments belong in the
 * derived double.
 */
#pragma once

// Test helper: an engine double that answers every operation of API beyond
// the ones a scripted engine gives with a "not scripted" failure, so a double
// overrides only what its tests use.

#include "apps/mac/internal/appstate/api.h"

namespace kuvo::appstate {

// The core calls such as Me, Events and Tasks aren't overridden here and stay as API declares
// them. The override keyword ties each signature to the API: if one changes there, this class
// stops compiling until it follows. For example, a double that overrides only History answers
// History itself, while SendMessage on the same object fails.
class UnscriptedAPI : public API {
 public:
  base::Result<zibapi::HistoryPage> History(const base::Context& ctx, int64_t before,
                                            int64_t limit) override;
  // A double that records its arguments should copy the text and the attachment strings, because
  // the views and the span only borrow the caller's memory.
  base::Result<std::string> SendMessage(const base::Context& ctx, std::string_view clientID,
                                        std::string_view text,
                                        std::span<const std::string> attachments) override;
  base::Result<std::string> SendHandoff(const base::Context& ctx, std::string_view clientID,
                                        std::string_view text, int64_t task,
                                        std::string_view ref) override;
  // The first view is a path here and a name in UploadBytes, so a double that scripts both must
  // not share code that reads them by position.
  base::Result<zibapi::Attachment> UploadFile(const base::Context& ctx, std::string_view path,
                                              std::string_view name) override;
  base::Result<zibapi::Attachment> UploadBytes(const base::Context& ctx, std::string_view name,
                                               std::string_view bytes) override;
  base::Result<std::string> DownloadAttachment(const base::Context& ctx,
                                               std::string_view id) override;
  // The index is an int while the numbers in the task calls are int64_t; an override must match
  // this exactly or it won't compile.
  base::Result<std::string> SessionImage(const base::Context& ctx, std::string_view session,
                                         std::string_view name, int index) override;
  base::Result<std::string> TaskReply(const base::Context& ctx, int64_t task,
                                      int64_t from) override;
  base::Result<void> MarkTaskSeen(const base::Context& ctx, int64_t task,
                                  std::string_view report) override;
  // Success is a bare number, so a scripted override chooses the number that the code under test
  // will see.
  base::Result<int64_t> CreateTask(const base::Context& ctx,
                                   const zibapi::CreateTaskRequest& request) override;
  // StopTask and CloseTask don't route through this method, so a double has to script each one
  // that its test reaches.
  base::Result<zibapi::TaskMutation> TaskAction(const base::Context& ctx, int64_t task,
                                                std::string_view action) override;
  base::Result<zibapi::TaskMutation> StopTask(const base::Context& ctx, int64_t task) override;
  base::Result<zibapi::TaskMutation> CloseTask(const base::Context& ctx, int64_t task) override;
  // Effort comes before model here but after it in SetSeatModel. A double that checks both calls
  // should compare by parameter and not by position.
  base::Result<zibapi::TaskSeatSwitched> SwitchTaskSeat(const base::Context& ctx, int64_t task,
                                                        std::string_view seat,
                                                        std::string_view effort,
                                                        std::string_view model) override;
  base::Result<zibapi::Withdrawn> Withdraw(const base::Context& ctx, int64_t item) override;
  base::Result<void> SendNow(const base::Context& ctx, int64_t item) override;
  base::Result<std::string> Suggest(const base::Context& ctx, std::string_view text) override;
  // The views in order are clientID, text, reply and quote; a recording double should keep them
  // apart, since they share one type.
  base::Result<zibapi::TaskMutation> SendTaskMessage(
      const base::Context& ctx, int64_t task, std::string_view clientID, std::string_view text,
      std::string_view reply, std::string_view quote,
      std::span<const std::string> attachments) override;
  base::Result<zibapi::TaskTerminal> TaskTerminal(const base::Context& ctx, int64_t task) override;
  // The card calls share one result type, so a double can build its CardResult in one helper and
  // return it from Approve, Reject and AnswerQuestion.
  base::Result<zibapi::CardResult> Approve(const base::Context& ctx,
                                           std::string_view approvalID) override;
  base::Result<zibapi::CardResult> Reject(const base::Context& ctx, std::string_view approvalID,
                                          std::string_view reason) override;
  base::Result<zibapi::CardResult> AnswerQuestion(const base::Context& ctx,
                                                  std::string_view questionID,
                                                  const zibapi::QuestionAnswer& answer) override;
  base::Result<zibapi::AppSearch> Search(const base::Context& ctx, std::string_view query) override;
  base::Result<zibapi::SessionsResponse> Sessions(const base::Context& ctx) override;
  base::Result<zibapi::OwnerSession> Session(const base::Context& ctx,
                                             std::string_view session) override;
  base::Result<void> MarkSessionSeen(const base::Context& ctx, std::string_view session,
                                     int64_t since) override;
  // An override receives the etag as the caller gave it, so a test can check that one from an
  // earlier answer is passed back.
  base::Result<zibapi::SessionMessages> SessionMessages(const base::Context& ctx,
                                                        std::string_view session,
                                                        std::string_view etag) override;
  base::Result<zibapi::SeatStatusResponse> SeatStatus(const base::Context& ctx) override;
  base::Result<void> SetSeatRoles(const base::Context& ctx,
                                  const zibapi::SeatRoles& roles) override;
  // The result is void, so a double scripts success with base::Ok() and has no response to fill
  // in.
  base::Result<void> SetSeatModel(const base::Context& ctx, std::string_view seat,
                                  std::string_view model, std::string_view effort) override;
  // The until view borrows the caller's memory; copy it if the test looks at it after the call.
  base::Result<void> SetDispatch(const base::Context& ctx, bool off,
                                 std::string_view until) override;
};

// An engine double for tests of one optional caller (feedback, accounts,
// account links): it answers the core calls a scripted engine gives with
// "not scripted" as well, so such a double overrides only its caller's calls.
class UnscriptedCoreAPI : public UnscriptedAPI {
 public:
  // Each core call fails on its own, so a double that scripts Me still fails on Tasks or Seats
  // until those are overridden too.
  base::Result<zibapi::MeResponse> Me(const base::Context& ctx) override;
  // The return type is base::Error, so an override ends by returning an error value and not a
  // Result. A test that needs events has to call the given handlers itself before returning, since
  // the default never does.
  base::Error Events(const base::Context& ctx, const zibapi::EventHandlers& handlers) override;
  base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context& ctx) override;
  base::Result<std::vector<zibapi::Task>> Tasks(const base::Context& ctx) override;
  base::Result<zibapi::SeatsResponse> Seats(const base::Context& ctx) override;
  base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context& ctx) override;
  // The code comes before the name, both as string views, so an override that mixes them up still
  // compiles.
  base::Result<zibapi::PairResponse> Pair(const base::Context& ctx, std::string_view code,
                                          std::string_view name) override;
};

}  // namespace kuvo::appstate
