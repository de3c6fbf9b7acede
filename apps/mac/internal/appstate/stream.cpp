// The event stream's handlers: the stream's opening, the chat events, the
// reset, and the table that sends each named frame to the handler of its
// area (the areas' handlers live beside their other work; those of areas
// still to come are here). All run on the connection loop's task, one at a
// time, in stream order; each takes mu_ for its change only, and there drops
// it once the stream's context has ended: Unpair and a new connection end it
// under mu_, so a frame decoded before Unpair and stored after it does not
// bring the forgotten link's lists back.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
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

void State::streamOpened(const base::Context& ctx) {
  std::lock_guard lock(mu_);
  if (ctx.Done()) return;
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
  handlers.Event = [this, ctx](const zibapi::StreamEvent& event) { HandleEvent(ctx, event); };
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
    setConnection(ctx, Connection::Reconnecting, "");
    return;
  }
  setConnection(ctx, Connection::Online, "");
  streamOpened(ctx);
  startSessionsPoll(ctx);
}

void State::HandleEvent(const base::Context& ctx, const zibapi::StreamEvent& streamEvent) {
  if (streamEvent.ID <= 0) return;
  const zibapi::Event& event = streamEvent.Event;
  bool notify = false;
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    const size_t position = chatArea_.events.Merge(streamEvent.ID, event);
    findArea_.index->EventStored(chatArea_.events.List(), position);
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
    if (ctx.Done()) return;
    chatArea_.events.Replace(nullptr);
    findArea_.index->SetEvents(chatArea_.events.List());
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
  // Every named frame the state acts on, by area, with its handler; other
  // names are ignored.
  using Handler = void (State::*)(const base::Context& ctx, std::string_view data);
  static const std::map<std::string, Handler, std::less<>> kFrames = {
      // The engine link and the main chat (chat.cpp).
      {"hello", &State::helloFrame},
      {"progress", &State::progressFrame},
      {"session", &State::sessionFrame},
      // Tasks and cards (lists.cpp).
      {"tasks", &State::tasksFrame},
      {"pending", &State::pendingFrame},
      {"notice", &State::noticeFrame},
      // Seats, the queue and the agent team (seats.cpp).
      {"queue", &State::queueFrame},
      {"seat-status", &State::seatStatusFrame},
      {"settings", &State::settingsFrame},
      // Areas that arrive with their own work (below and area_hooks.cpp).
      {"alerts", &State::alertsFrame},
      {"sessions", &State::sessionsFrame},
      {"feedback", &State::feedbackFrame},
  };
  auto found = kFrames.find(name);
  if (found != kFrames.end()) (this->*found->second)(ctx, data);
}

void State::alertsFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::AlertsFrame> frame = zibapi::DecodeRecord<zibapi::AlertsFrame>(data);
  if (!frame) {
    noteUndecodable("alerts", frame.error());
    return;
  }
  auto alerts = std::make_shared<const std::vector<zibapi::Alert>>(
      std::move(frame->Alerts).value_or(std::vector<zibapi::Alert>{}));
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    highlightsArea_.alerts = std::move(alerts);
  }
  changed();
  markHighlightsStale(ctx);
}

void State::sessionsFrame(const base::Context& ctx, std::string_view data) {
  base::Result<zibapi::SessionsResponse> reply =
      zibapi::DecodeRecord<zibapi::SessionsResponse>(data);
  if (!reply) {
    noteUndecodable("sessions", reply.error());
    return;
  }
  {
    std::lock_guard lock(mu_);
    if (ctx.Done()) return;
    streamArea_.sessionsPushed = true;
    ++streamArea_.sessionsPushes;
  }
  const int64_t stamp =
      nowMillis() -
      std::chrono::duration_cast<std::chrono::milliseconds>(kPushedSessionsAge).count();
  applySessions(std::move(*reply), base::Error(), stamp, {.stream = &ctx});
}

void State::noteUndecodable(const std::string& name, const base::Error& err) {
  {
    std::lock_guard lock(mu_);
    if (!streamArea_.undecodable.insert(name).second) return;
  }
  deps_.Log.Warn("stream frame dropped", "frame", name, "error", err);
}

void State::RefreshTaskDirs(const base::Context& ctx) {
  std::shared_ptr<API> api = currentAPI();
  if (api == nullptr) return;
  base::Result<zibapi::TaskDirsResponse> reply = api->TaskDirs(ctx);
  if (!reply) return;
  auto dirs = std::make_shared<const std::vector<std::string>>(
      std::move(reply->Dirs).value_or(std::vector<std::string>{}));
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
