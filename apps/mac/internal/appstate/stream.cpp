// The event stream's handlers: what each pushed frame and chat event does to
// the state, which refreshes it asks for and which notifications it raises.
// All run on the connection loop's task, one at a time, in stream order; each
// takes mu_ for its change only.

#include <algorithm>
#include <chrono>
#include <utility>

#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/zibapi/record_codec.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

// How old a pushed sessions list is taken to be: the engine gathered it a
// little before sending.
constexpr base::Duration kPushedSessionsAge = 5s;

// A new agent reply in the main chat, worth a notification.
bool isChatReply(const zibapi::Event& event) {
  return event.Kind == "out" && event.Outlet == "app" && event.Type == "reply" &&
         event.Tasks.empty() && !event.Text.empty();
}

}  // namespace

void State::streamOpened() {
  std::lock_guard lock(mu_);
  ++streamArea_.streamEpoch;
  streamArea_.sessionsPushed = false;
  streamArea_.seatsPushed = false;
}

void State::startSessionsPoll(const base::Context& ctx) {
  auto [pollCtx, cancel] = base::WithCancel(ctx);
  {
    std::lock_guard lock(mu_);
    if (sessionsArea_.sessionsPollCancel) sessionsArea_.sessionsPollCancel();
    sessionsArea_.sessionsPollCancel = cancel;
  }
  sessionsPoll(pollCtx);
}

zibapi::EventHandlers State::streamHandlers(const base::Context& ctx) {
  zibapi::EventHandlers handlers;
  handlers.Connection = [this, ctx](bool up) { onStreamUp(ctx, up); };
  handlers.Event = [this](const zibapi::StreamEvent& event) { HandleEvent(event); };
  handlers.Frame = [this, ctx](const zibapi::StreamFrame& frame) {
    HandleFrame(ctx, frame.Name, frame.Data);
  };
  handlers.Reset = [this, ctx] { HandleReset(ctx); };
  handlers.Undecodable = [this](const std::string& name, const base::Error& err) {
    noteUndecodable(name, err);
  };
  return handlers;
}

void State::onStreamUp(const base::Context& ctx, bool up) {
  {
    std::lock_guard lock(mu_);
    if (sessionsArea_.sessionsPollCancel)
      std::exchange(sessionsArea_.sessionsPollCancel, nullptr)();
  }
  if (!up) {
    setConnection(Connection::Reconnecting, "");
    return;
  }
  setConnection(Connection::Online, "");
  streamOpened();
  startSessionsPoll(ctx);
}

void State::HandleEvent(const zibapi::StreamEvent& streamEvent) {
  if (streamEvent.ID <= 0) return;
  const zibapi::Event& event = streamEvent.Event;
  bool notify = false;
  {
    std::lock_guard lock(mu_);
    chatArea_.events.Merge(streamEvent.ID, event);
    chatArea_.watermark = std::max(chatArea_.watermark, streamEvent.ID);
    if (std::optional<zibapi::Decision> decision = event.Decision())
      applyDecisionLocked(*decision, event.Text);
    if (event.Kind == "in" && !event.ClientID.empty()) dropEchoedLocked(event.ClientID);
    if (chatArea_.chatReady && streamEvent.ID > chatArea_.chatBoundary && isChatReply(event) &&
        !chatArea_.chatNotified.contains(streamEvent.ID)) {
      chatArea_.chatNotified[streamEvent.ID] = true;
      notify = true;
    }
  }
  changed();
  markHighlightsStale(baseContext());
  if (notify && deps_.NotifyChat) deps_.NotifyChat(event);
}

void State::applyDecisionLocked(const zibapi::Decision& decision, const std::string& text) {
  std::vector<Card> cards = taskArea_.pending;
  const bool question = decision.Target == "question";
  for (Card& card : cards) {
    if (card.Item.Target != decision.Target || card.Item.ID != decision.TargetID) continue;
    if (question && !decision.Index) {
      if (!card.Status.empty() || card.Item.Answered) continue;
      card.Status = decision.Status;
      card.StatusText = text;
      continue;
    }
    if (question && card.Item.Index.value_or(0) != *decision.Index) continue;
    card.Status = decision.Status;
    card.StatusText = text;
    if (question && decision.Status == "answered") card.Item.Answered = true;
  }
  taskArea_.pending = std::move(cards);
}

void State::HandleReset(const base::Context& ctx) {
  {
    std::lock_guard lock(mu_);
    chatArea_.events.Replace(nullptr);
    chatArea_.oldest = 0;
    chatArea_.hasOlder = false;
    chatArea_.historyLoaded = false;
    chatArea_.historyError.clear();
  }
  changed();
  ensureHistory(ctx);
  markHighlightsStale(ctx);
}

void State::HandleFrame(const base::Context& ctx, const std::string& name, std::string_view data) {
  if (name == "hello") {
    if (base::Result<int64_t> watermark = detail::DecodeHelloWatermark(data)) {
      std::lock_guard lock(mu_);
      chatArea_.chatBoundary = *watermark;
      chatArea_.chatReady = true;
    } else {
      noteUndecodable(name, watermark.error());
    }
    setConnection(Connection::Online, "");
    return;
  }
  if (name == "queue") {
    base::Result<zibapi::Queue> queue = zibapi::DecodeRecord<zibapi::Queue>(data);
    if (!queue) {
      noteUndecodable(name, queue.error());
      return;
    }
    auto stored = std::make_shared<const zibapi::Queue>(std::move(*queue));
    bool openChanged = false;
    {
      std::lock_guard lock(mu_);
      openChanged = taskArea_.taskID != 0 &&
                    detail::TaskQueueChanged(seatArea_.queue.get(), *stored, taskArea_.taskID);
      seatArea_.queue = stored;
    }
    changed();
    if (openChanged)
      RefreshOff(ctx, "task", [this](const base::Context& c) { refreshOpenTask(c); });
    return;
  }
  if (name == "tasks") {
    base::Result<zibapi::TaskList> list = zibapi::DecodeRecord<zibapi::TaskList>(data);
    if (!list) {
      noteUndecodable(name, list.error());
      return;
    }
    handleTasksFrame(ctx, list->Tasks.value_or(std::vector<zibapi::Task>{}));
    return;
  }
  if (name == "alerts") {
    base::Result<zibapi::AlertsFrame> frame = zibapi::DecodeRecord<zibapi::AlertsFrame>(data);
    if (!frame) {
      noteUndecodable(name, frame.error());
      return;
    }
    auto alerts = std::make_shared<const std::vector<zibapi::Alert>>(
        frame->Alerts.value_or(std::vector<zibapi::Alert>{}));
    {
      std::lock_guard lock(mu_);
      highlightsArea_.alerts = std::move(alerts);
    }
    changed();
    markHighlightsStale(ctx);
    return;
  }
  if (name == "notice") {
    base::Result<detail::NoticeFrame> notice = detail::DecodeNotice(data);
    if (!notice) {
      noteUndecodable(name, notice.error());
      return;
    }
    if (notice->Title.empty() || !deps_.NotifyCircle) return;
    deps_.NotifyCircle(notice->Title, notice->Body);
    return;
  }
  if (name == "pending") {
    base::Result<int64_t> count = detail::DecodePendingCount(data);
    if (!count) {
      noteUndecodable(name, count.error());
      return;
    }
    HandlePendingCount(ctx, static_cast<int>(*count));
    markHighlightsStale(ctx);
    return;
  }
  if (name == "session") {
    base::Result<detail::SessionFrame> session = detail::DecodeSessionFrame(data);
    if (!session) {
      noteUndecodable(name, session.error());
      return;
    }
    bool wasRotating = false;
    {
      std::lock_guard lock(mu_);
      wasRotating = chatArea_.session.Rotating;
      chatArea_.session.Rotating = session->State == "rotating";
      chatArea_.session.Reason = session->Reason;
    }
    changed();
    if (wasRotating && session->State == "ready") {
      spawn("seats after rotation", [this, ctx] { RefreshSeats(ctx); });
    }
    return;
  }
  if (name == "sessions") {
    base::Result<zibapi::SessionsResponse> reply =
        zibapi::DecodeRecord<zibapi::SessionsResponse>(data);
    if (!reply) {
      noteUndecodable(name, reply.error());
      return;
    }
    {
      std::lock_guard lock(mu_);
      streamArea_.sessionsPushed = true;
    }
    const int64_t stamp =
        nowMillis() -
        std::chrono::duration_cast<std::chrono::milliseconds>(kPushedSessionsAge).count();
    applySessions(*reply, base::Error(), stamp);
    return;
  }
  if (name == "settings") {
    base::Result<int64_t> rev = detail::DecodeSettingsRev(data);
    if (!rev) {
      noteUndecodable(name, rev.error());
      return;
    }
    bool differs = false;
    {
      std::lock_guard lock(mu_);
      differs = seatArea_.teamSettingsRev != *rev;
      seatArea_.teamSettingsRev = *rev;
    }
    if (differs) spawn("reads after settings", [this, ctx] { readAfterSettings(ctx); });
    return;
  }
  if (name == "feedback") {
    handFeedback(data);
    return;
  }
  if (name == "progress") {
    base::Result<Progress> progress = detail::DecodeProgress(data);
    if (!progress) {
      noteUndecodable(name, progress.error());
      return;
    }
    {
      std::lock_guard lock(mu_);
      chatArea_.progress = std::move(*progress);
    }
    changed();
    return;
  }
  if (name == "seat-status") handleSeatStatusFrame(ctx, data);
}

void State::handleTasksFrame(const base::Context& ctx, std::vector<zibapi::Task> tasks) {
  bool reported = false;
  {
    std::lock_guard lock(mu_);
    reported = detail::NewReports(*taskArea_.tasks, tasks);
  }
  setTasks(std::move(tasks));
  RefreshOff(ctx, "todos", [this](const base::Context& c) { refreshTodos(c); });
  if (reported) markHighlightsStale(ctx);
  RefreshOff(ctx, "task", [this](const base::Context& c) { refreshOpenTask(c); });
}

void State::handleSeatStatusFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::SeatStatusResponse> status =
      zibapi::DecodeRecord<zibapi::SeatStatusResponse>(data);
  if (!status) {
    noteUndecodable("seat-status", status.error());
    return;
  }
  bool differs = false;
  {
    std::lock_guard lock(mu_);
    streamArea_.seatsPushed = true;
    differs = seatArea_.teamSeatStatus != data;
    seatArea_.teamSeatStatus = std::string(data);
  }
  applySeatStatus(data);
  if (differs) readTeam(ctx);
}

void State::noteUndecodable(const std::string& name, const base::Error& err) {
  {
    std::lock_guard lock(mu_);
    if (!streamArea_.undecodable.insert(name).second) return;
  }
  deps_.Log.Warn("stream frame dropped", "frame", name, "error", err);
}

void State::readAfterSettings(const base::Context& ctx) {
  readTeam(ctx);
  RefreshSeats(ctx);
  readAccounts(ctx);
  readSkills(ctx);
}

void State::RefreshSeats(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  base::Result<zibapi::SeatsResponse> reply = api->Seats(ctx);
  if (!reply) return;
  auto seats = std::make_shared<const std::vector<zibapi::Seat>>(
      reply->Seats.value_or(std::vector<zibapi::Seat>{}));
  std::shared_ptr<const zibapi::MainSeat> main;
  if (reply->Main) main = std::make_shared<const zibapi::MainSeat>(*reply->Main);
  {
    std::lock_guard lock(mu_);
    seatArea_.seats = std::move(seats);
    seatArea_.mainSeat = std::move(main);
    seatArea_.seatRoles = reply->Roles;
    seatArea_.seatPlan = static_cast<const zibapi::SeatPlan&>(*reply);
    seatArea_.seatModels = reply->Models;
  }
  changed();
}

void State::RefreshTaskDirs(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  base::Result<zibapi::TaskDirsResponse> reply = api->TaskDirs(ctx);
  if (!reply) return;
  auto dirs = std::make_shared<const std::vector<std::string>>(
      reply->Dirs.value_or(std::vector<std::string>{}));
  {
    std::lock_guard lock(mu_);
    taskArea_.taskDirs = std::move(dirs);
  }
  changed();
}

void State::loadInitial(const base::Context& ctx) {
  RefreshPending(ctx);
  RefreshTasks(ctx);
  ensureHistory(ctx);
  RefreshSeats(ctx);
  loadSeatStatus(ctx);
  readTeam(ctx);
  readSkills(ctx);
  RefreshTaskDirs(ctx);
  refreshTodos(ctx);
}

}  // namespace kuvo::appstate
