#include "standin/zib/events.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "base/json.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {

namespace {

using namespace std::chrono_literals;

// How long a stream waits for news before it looks again whether it should
// stop, and how many such idle waits pass before a keep-alive comment.
constexpr auto kPoll = 100ms;
constexpr int kPollsPerPing = 10;

// One frame in the stream's wire form; each line of `data` is a data line.
std::string frameText(std::string_view name, std::string_view data, int64_t id = 0) {
  std::string text;
  if (id > 0) text += "id: " + std::to_string(id) + "\n";
  text += "event: ";
  text += name;
  text += "\n";
  size_t start = 0;
  while (true) {
    const size_t feed = data.find('\n', start);
    text += "data: ";
    text +=
        data.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    text += "\n";
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return text + "\n";
}

// The chat's watermark (its highest event number) and, oldest first, the
// events numbered above the number `after` picks given the watermark. Only
// those are written out, so a stream opening on a long chat costs the events
// it replays, not the whole history.
struct Replay {
  int64_t watermark = 0;
  std::vector<std::pair<int64_t, std::string>> events;
};

Replay chatReplay(EngineState& state, const std::function<int64_t(int64_t watermark)>& after) {
  Replay replay;
  state.Edit([&](StateEdit& edit) {
    const base::Json& list = edit.Member("events");
    auto numberOf = [](const base::Json& event) -> std::optional<int64_t> {
      if (!event.is_object() || !event.contains("id") || !event["id"].is_number_integer())
        return std::nullopt;
      return event["id"].get<int64_t>();
    };
    for (const base::Json& event : list) {
      if (std::optional<int64_t> id = numberOf(event))
        replay.watermark = std::max(replay.watermark, *id);
    }
    const int64_t from = after(replay.watermark);
    for (const base::Json& event : list) {
      const std::optional<int64_t> id = numberOf(event);
      if (!id || *id <= from) continue;
      base::Result<std::string> text = base::EncodeJSON(event);
      if (text) replay.events.emplace_back(*id, std::move(*text));
    }
  });
  std::ranges::stable_sort(replay.events, {}, &std::pair<int64_t, std::string>::first);
  return replay;
}

// The world's current alerts as an "alerts" frame; empty when there are none.
// Alerts stand until they clear, so every new stream starts with them.
std::string standingAlerts(const EngineState& state) {
  base::Result<base::Json> list = base::ParseJSON(state.Read("alerts"));
  if (!list || !list->is_array() || list->empty()) return "";
  base::Json payload = base::Json::object();
  payload["alerts"] = *list;
  base::Result<std::string> text = base::EncodeJSON(payload);
  return text ? frameText("alerts", *text) : "";
}

std::optional<int64_t> eventNumber(std::string_view text) {
  std::optional<int64_t> number = NumberOf(text);
  if (!number || *number < 0) return std::nullopt;
  return number;
}

}  // namespace

struct EventStream::Subscriber {
  enum class End { kNone, kEnd, kBreak };

  std::string pending;  // bytes still to go out
  // The newest chat event of the world when the stream opened, given in its
  // replay or known to its client; every later one comes as a change, once.
  int64_t replayed = 0;
  End end = End::kNone;
  int idlePolls = 0;
};

namespace {

// Held by the stream's body writer; when the server lets go of the writer the
// stream leaves the list.
struct Lease {
  std::function<void()> release;
  ~Lease() { release(); }
};

}  // namespace

EventStream::EventStream(EngineState& state) : state_(state) {
  token_ = state_.Subscribe([this](const Change& change) { onChange(change); });
}

EventStream::~EventStream() {
  Close();
  state_.Unsubscribe(token_);
}

Answer EventStream::Serve(const Call& call) {
  auto subscriber = std::make_shared<Subscriber>();
  {
    std::lock_guard lock(mu_);
    if (closed_) return Refusal(503, "stopping");
    // Read under mu_ so that no change slips between the replay and the
    // subscription; a change that lands in both is sent once, by its number.
    const std::string asked = call.header("Last-Event-ID");
    bool reset = false;
    // The chat events this stream is given again; none without a position.
    const Replay replay = chatReplay(state_, [&](int64_t watermark) {
      if (asked.empty()) return watermark;
      const std::optional<int64_t> position = eventNumber(asked);
      if (position && *position <= watermark) return *position;
      reset = true;
      return watermark;
    });
    const int64_t watermark = replay.watermark;
    if (reset) subscriber->pending += frameText("reset", "{}");
    subscriber->pending += frameText("hello", "{\"watermark\":" + std::to_string(watermark) + "}");
    subscriber->pending += standingAlerts(state_);
    for (const auto& [id, text] : replay.events)
      subscriber->pending += frameText("event", text, id);
    subscriber->replayed = watermark;
    subscribers_.push_back(subscriber);
  }
  changed_.notify_all();

  // The writer and its lease hold `this` plainly: the engine closes this
  // stream and stops its server, whose threads run every writer, before the
  // stream goes.
  auto lease = std::make_shared<Lease>();
  lease->release = [this, subscriber] {
    {
      std::lock_guard lock(mu_);
      std::erase(subscribers_, subscriber);
    }
    changed_.notify_all();
  };
  Answer answer;
  answer.contentType = "text/event-stream";
  answer.headers.emplace_back("Cache-Control", "no-cache");
  answer.stream = [this, subscriber, lease](std::string& out) {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, kPoll, [&] {
      return closed_ || !subscriber->pending.empty() || subscriber->end != Subscriber::End::kNone;
    });
    out = std::move(subscriber->pending);
    subscriber->pending.clear();
    if (closed_ || subscriber->end == Subscriber::End::kBreak) return StreamStep::kBreak;
    if (subscriber->end == Subscriber::End::kEnd) return StreamStep::kEnd;
    if (!out.empty()) {
      subscriber->idlePolls = 0;
    } else if (++subscriber->idlePolls >= kPollsPerPing) {
      subscriber->idlePolls = 0;
      out = ": ping\n\n";
    }
    return StreamStep::kMore;
  };
  return answer;
}

void EventStream::onChange(const Change& change) {
  {
    std::lock_guard lock(mu_);
    if (change.frame != "event") {
      broadcastLocked(frameText(change.frame, change.data));
    } else {
      const std::string text = frameText("event", change.data, change.id);
      for (const std::shared_ptr<Subscriber>& subscriber : subscribers_) {
        // A revised event goes to every stream, which replaces the one it
        // holds; a new one only to streams whose replay did not hold it.
        // Two routes' edits may be heard of out of their numbers' order, so
        // nothing above the replay is taken as sent already.
        if (change.id <= subscriber->replayed && !change.revised) continue;
        subscriber->pending += text;
      }
    }
  }
  changed_.notify_all();
}

void EventStream::broadcastLocked(const std::string& bytes) {
  for (const std::shared_ptr<Subscriber>& subscriber : subscribers_) subscriber->pending += bytes;
}

void EventStream::DropStreams() {
  {
    std::lock_guard lock(mu_);
    for (const std::shared_ptr<Subscriber>& subscriber : subscribers_) {
      if (subscriber->end == Subscriber::End::kNone) subscriber->end = Subscriber::End::kBreak;
    }
  }
  changed_.notify_all();
}

void EventStream::EndStreams() {
  {
    std::lock_guard lock(mu_);
    for (const std::shared_ptr<Subscriber>& subscriber : subscribers_) {
      if (subscriber->end == Subscriber::End::kNone) subscriber->end = Subscriber::End::kEnd;
    }
  }
  changed_.notify_all();
}

void EventStream::Push(std::string_view frame, std::string_view data) {
  {
    std::lock_guard lock(mu_);
    broadcastLocked(frameText(frame, data));
  }
  changed_.notify_all();
}

void EventStream::SendReset() { Push("reset", "{}"); }

int EventStream::openLocked() const {
  return static_cast<int>(std::ranges::count_if(subscribers_, [](const auto& subscriber) {
    return subscriber->end == Subscriber::End::kNone;
  }));
}

int EventStream::OpenStreams() const {
  std::lock_guard lock(mu_);
  return openLocked();
}

bool EventStream::WaitForOpenStreams(int count, base::Duration timeout) const {
  std::unique_lock lock(mu_);
  return changed_.wait_for(lock, timeout, [&] { return openLocked() == count; });
}

void ServeEvents(Engine& engine) {
  EventStream& events = engine.Events();
  engine.Route("GET", "/api/events", [&events](const Call& call) { return events.Serve(call); });
}

void EventStream::Close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  changed_.notify_all();
}

}  // namespace standin::zib
