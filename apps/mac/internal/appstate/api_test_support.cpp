/*
 * Gives test doubles a failing answer for engine calls they don't script. Each method ignores its
 * arguments and returns the error built by one shared helper, so a forgotten override shows up as
 * a failed result instead of made-up data. The classes keep no state here, so calls can come in
 * any order and number. The core calls are defined in a second class built on the first, which
 * lets a double choose how much it inherits.
 */
#include "apps/mac/internal/appstate/api_test_support.h"

namespace kuvo::appstate {
namespace {

// Builds a fresh error for each call, so no error object is shared between doubles or tests.
// Keeping the text in one place means that every method here fails with the same message, and a
// test that meets it knows that the double lacks an override.
base::Error notScripted() { return base::Error::New("test: operation not scripted"); }

}  // namespace

// The parameters are unnamed because nothing reads them, which also avoids unused-parameter
// warnings. base::Fail turns the plain error into a failed result, and the same expression fits
// whatever type the result would hold.
base::Result<zibapi::HistoryPage> UnscriptedAPI::History(const base::Context&, int64_t, int64_t) {
  return base::Fail(notScripted());
}
// The message isn't recorded before the failure, so a test that wants to inspect what was sent has
// to override this method.
base::Result<std::string> UnscriptedAPI::SendMessage(const base::Context&, std::string_view,
                                                     std::string_view,
                                                     std::span<const std::string>) {
  return base::Fail(notScripted());
}
base::Result<std::string> UnscriptedAPI::SendHandoff(const base::Context&, std::string_view,
                                                     std::string_view, int64_t, std::string_view) {
  return base::Fail(notScripted());
}
// The path is never opened, so a test can pass one that doesn't exist and still get this same
// failure.
base::Result<zibapi::Attachment> UnscriptedAPI::UploadFile(const base::Context&, std::string_view,
                                                           std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::Attachment> UnscriptedAPI::UploadBytes(const base::Context&, std::string_view,
                                                            std::string_view) {
  return base::Fail(notScripted());
}
// The failure differs from a successful download of an empty string, so a caller that checks the
// result can tell the two apart.
base::Result<std::string> UnscriptedAPI::DownloadAttachment(const base::Context&,
                                                            std::string_view) {
  return base::Fail(notScripted());
}
base::Result<std::string> UnscriptedAPI::SessionImage(const base::Context&, std::string_view,
                                                      std::string_view, int) {
  return base::Fail(notScripted());
}
base::Result<std::string> UnscriptedAPI::TaskReply(const base::Context&, int64_t, int64_t) {
  return base::Fail(notScripted());
}
// For a void result the failure is the whole answer; code under test that ignores the result of
// such a call won't reveal the missing override.
base::Result<void> UnscriptedAPI::MarkTaskSeen(const base::Context&, int64_t, std::string_view) {
  return base::Fail(notScripted());
}
// No task number is made up, so code under test can't go on with a number that no task has.
base::Result<int64_t> UnscriptedAPI::CreateTask(const base::Context&,
                                                const zibapi::CreateTaskRequest&) {
  return base::Fail(notScripted());
}
// TaskAction, StopTask and CloseTask fail independently. Overriding TaskAction in a double doesn't
// make the other two succeed, because neither calls it.
base::Result<zibapi::TaskMutation> UnscriptedAPI::TaskAction(const base::Context&, int64_t,
                                                             std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::TaskMutation> UnscriptedAPI::StopTask(const base::Context&, int64_t) {
  return base::Fail(notScripted());
}
base::Result<zibapi::TaskMutation> UnscriptedAPI::CloseTask(const base::Context&, int64_t) {
  return base::Fail(notScripted());
}
// Seat, effort and model are ignored, so a wrong argument order goes unnoticed until a double
// overrides this and looks at them.
base::Result<zibapi::TaskSeatSwitched> UnscriptedAPI::SwitchTaskSeat(const base::Context&, int64_t,
                                                                     std::string_view,
                                                                     std::string_view,
                                                                     std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::Withdrawn> UnscriptedAPI::Withdraw(const base::Context&, int64_t) {
  return base::Fail(notScripted());
}
base::Result<void> UnscriptedAPI::SendNow(const base::Context&, int64_t) {
  return base::Fail(notScripted());
}
base::Result<std::string> UnscriptedAPI::Suggest(const base::Context&, std::string_view) {
  return base::Fail(notScripted());
}
// Even a call with empty text and no attachments fails in this way; the arguments don't affect the
// outcome.
base::Result<zibapi::TaskMutation> UnscriptedAPI::SendTaskMessage(
    const base::Context&, int64_t, std::string_view, std::string_view, std::string_view,
    std::string_view, std::span<const std::string>) {
  return base::Fail(notScripted());
}
base::Result<zibapi::TaskTerminal> UnscriptedAPI::TaskTerminal(const base::Context&, int64_t) {
  return base::Fail(notScripted());
}
// The three card calls, Approve, Reject and AnswerQuestion, each need their own override in a
// double that settles cards in more than one way.
base::Result<zibapi::CardResult> UnscriptedAPI::Approve(const base::Context&, std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::CardResult> UnscriptedAPI::Reject(const base::Context&, std::string_view,
                                                       std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::CardResult> UnscriptedAPI::AnswerQuestion(const base::Context&,
                                                               std::string_view,
                                                               const zibapi::QuestionAnswer&) {
  return base::Fail(notScripted());
}
base::Result<zibapi::AppSearch> UnscriptedAPI::Search(const base::Context&, std::string_view) {
  return base::Fail(notScripted());
}
// Sessions and Session are separate overrides: a double that scripts only Sessions still answers
// Session with "test: operation not scripted".
base::Result<zibapi::SessionsResponse> UnscriptedAPI::Sessions(const base::Context&) {
  return base::Fail(notScripted());
}
base::Result<zibapi::OwnerSession> UnscriptedAPI::Session(const base::Context&, std::string_view) {
  return base::Fail(notScripted());
}
base::Result<void> UnscriptedAPI::MarkSessionSeen(const base::Context&, std::string_view, int64_t) {
  return base::Fail(notScripted());
}
// The etag is ignored too, so this never stands for an unchanged answer; it is a plain failure.
base::Result<zibapi::SessionMessages> UnscriptedAPI::SessionMessages(const base::Context&,
                                                                     std::string_view,
                                                                     std::string_view) {
  return base::Fail(notScripted());
}
base::Result<zibapi::SeatStatusResponse> UnscriptedAPI::SeatStatus(const base::Context&) {
  return base::Fail(notScripted());
}
base::Result<void> UnscriptedAPI::SetSeatRoles(const base::Context&, const zibapi::SeatRoles&) {
  return base::Fail(notScripted());
}
// The failure is returned directly, with no SeatModelResponse involved, since the API's result
// type is void.
base::Result<void> UnscriptedAPI::SetSeatModel(const base::Context&, std::string_view,
                                               std::string_view, std::string_view) {
  return base::Fail(notScripted());
}
base::Result<void> UnscriptedAPI::SetDispatch(const base::Context&, bool, std::string_view) {
  return base::Fail(notScripted());
}

// From here on the core calls fail as well. They belong to the derived class, so a double built
// directly on UnscriptedAPI doesn't inherit these answers.
base::Result<zibapi::MeResponse> UnscriptedCoreAPI::Me(const base::Context&) {
  return base::Fail(notScripted());
}
// Events returns a bare base::Error and not a Result, so the error goes back without base::Fail.
// None of the handlers is called, so code under test gets no event before the error.
base::Error UnscriptedCoreAPI::Events(const base::Context&, const zibapi::EventHandlers&) {
  return notScripted();
}
// This is a failed result, not an empty list, so a test for "nothing pending" needs an override
// that returns an empty vector.
base::Result<std::vector<zibapi::PendingItem>> UnscriptedCoreAPI::Pending(const base::Context&) {
  return base::Fail(notScripted());
}
base::Result<std::vector<zibapi::Task>> UnscriptedCoreAPI::Tasks(const base::Context&) {
  return base::Fail(notScripted());
}
base::Result<zibapi::SeatsResponse> UnscriptedCoreAPI::Seats(const base::Context&) {
  return base::Fail(notScripted());
}
base::Result<zibapi::TaskDirsResponse> UnscriptedCoreAPI::TaskDirs(const base::Context&) {
  return base::Fail(notScripted());
}
// Pairing fails whatever code is given, so a test of successful pairing has to override this.
base::Result<zibapi::PairResponse> UnscriptedCoreAPI::Pair(const base::Context&, std::string_view,
                                                           std::string_view) {
  return base::Fail(notScripted());
}

}  // namespace kuvo::appstate
