/*
 * Sends a prepared answer piece by piece into the engine's state, as if an agent were writing it.
 * Start checks the request, cuts the text once and creates a Run, whose timer callbacks then drive
 * it: a beginning that marks the work as started, then one chunk a tick until the last. Every
 * chunk rewrites the whole text so far in the chat reply and the task's report, so readers see one
 * growing entry. The list of runs and each run have separate mutexes, which are not held together.
 * Serve puts the same Start and List behind two control paths.
 */
#include "standin/zib/answer_stream.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <utility>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "standin/zib/serve.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

// How often a stream that waits for a follower looks again.
constexpr base::Duration kFollowerPoll = 100ms;
// As large as the answer limit, so the largest chunk size sends any accepted answer in one piece.
constexpr int64_t kMostChunkBytes = 1 << 20;
// Puts the shortest interval between ticks at 1 ms.
constexpr double kMostPerSecond = 1000;
constexpr int64_t kMostAnswerBytes = 1 << 20;

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// The entry with this number in a timeline, from the end, or null.
base::Json* entryOf(base::Json& timeline, int64_t id) {
  // Searched backwards because the report is appended, so it is usually near the end. The pointer
  // holds only until the timeline gains or loses entries.
  for (auto it = timeline.rbegin(); it != timeline.rend(); ++it) {
    if (it->is_object() && it->value("id", int64_t{0}) == id) return &*it;
  }
  return nullptr;
}

// Counts from the highest number and not from the size, so gaps cause no duplicates: entries 1 and
// 5 give 6, an empty timeline gives 1.
int64_t nextEntryID(const base::Json& timeline) {
  int64_t highest = 0;
  for (const base::Json& entry : timeline) {
    if (entry.is_object()) highest = std::max(highest, entry.value("id", int64_t{0}));
  }
  return highest + 1;
}

base::Json statusJSON(const AnswerStreamStatus& status) {
  return {{"id", status.id},     {"chunks", status.chunks}, {"sent", status.sent},
          {"done", status.done}, {"event", status.event},   {"task", status.task}};
}

}  // namespace

std::vector<std::string> AnswerChunks(std::string_view markdown, int64_t bytes) {
  // Clamped before the cast, since a negative size would become a huge unsigned one.
  const size_t most = static_cast<size_t>(std::max<int64_t>(1, bytes));
  std::vector<std::string> chunks;
  size_t at = 0;
  while (at < markdown.size()) {
    size_t end = std::min(markdown.size(), at + most);
    // A rest that fits is taken whole, with no search for a blank.
    if (end < markdown.size()) {
      while (end > at && !base::RuneStart(static_cast<unsigned char>(markdown[end]))) --end;
      if (end == at) {
        // A character longer than a chunk goes whole.
        end = at + 1;
        // For a three-byte character and a chunk size of 1, end first falls back to at, then moves
        // forward to at + 3.
        while (end < markdown.size() && !base::RuneStart(static_cast<unsigned char>(markdown[end])))
          ++end;
      } else {
        // Looks for a blank in the second half only, so chunks do not get very short. "The cause
        // was a race" at 8 bytes: the first search covers offsets 7 down to 4 and misses the blank
        // at 3, giving "The caus"; the next covers 15 down to 12 and ends after the blank at 15,
        // giving "e was a ". As i stays above half, end stays above at and the loop advances.
        const size_t half = at + (end - at) / 2;
        for (size_t i = end; i > half; --i) {
          if (!isBlank(markdown[i - 1])) continue;
          end = i;
          break;
        }
      }
    }
    chunks.emplace_back(markdown.substr(at, end - at));
    at = end;
  }
  return chunks;
}

// One stream's state. The runs_ list owns it, and it stays there after it finishes so that List
// can still report it.
struct AnswerStreams::Run {
  Run(EngineState& state, EventStream& events, AnswerStreamRequest request)
      : state(state), events(events), request(std::move(request)) {}

  // Schedules the next tick after d; under mu.
  void scheduleLocked(base::Duration d);
  // One tick: waits for a follower, or sends the next chunk; under mu.
  void tickLocked();
  void beginLocked();
  void chunkLocked();

  EngineState& state;
  EventStream& events;
  const AnswerStreamRequest request;
  // Weak, because the run holds its timer: a callback owning the run would keep both alive in a
  // cycle.
  std::weak_ptr<Run> self;
  base::Duration interval{0};
  // Filled in before the first tick and only read afterwards, as is the interval, so neither needs
  // mu.
  std::vector<std::string> chunks;

  std::mutex mu;  // guards the fields below; held while a chunk is written
  bool stopped = false;
  bool begun = false;
  AnswerStreamStatus status;
  // The text sent so far, written out in full with every chunk.
  std::string written;
  int64_t entry = 0;  // the report's timeline entry
  int64_t startedAt = 0;
  std::shared_ptr<base::Timer> timer;
};

// The callback locks mu itself, so the clock must not run it inside AfterFunc, where the caller
// still holds that lock.
void AnswerStreams::Run::scheduleLocked(base::Duration d) {
  timer = state.clock().AfterFunc(d, [weak = self] {
    std::shared_ptr<Run> run = weak.lock();
    if (!run) return;
    std::lock_guard lock(run->mu);
    // A timer that had already fired when the destructor stopped it gets here late and must do
    // nothing.
    if (!run->stopped) run->tickLocked();
  });
}

// The next timer is set only once this tick's work is done, so a run has at most one pending. The
// beginning takes a tick of its own, and the first chunk follows one interval later.
void AnswerStreams::Run::tickLocked() {
  if (!begun) {
    // Asked only before the beginning; a follower that leaves later does not pause the stream.
    if (request.awaitFollower && events.OpenStreams() == 0) {
      scheduleLocked(kFollowerPoll);
      return;
    }
    beginLocked();
    scheduleLocked(interval);
    return;
  }
  chunkLocked();
  if (!status.done) scheduleLocked(interval);
}

// The turn starts: the chat shows the agent at work, the task works on its
// report.
void AnswerStreams::Run::beginLocked() {
  begun = true;
  state.Edit([&](StateEdit& edit) {
    startedAt = edit.Now();
    if (request.chat) {
      edit.Member("progress", base::Json::object()) = {
          {"outlet", "app"},
          {"startedAt", startedAt},
          {"phase", "working"},
          {"step", {{"summary", "Writing the answer"}, {"at", startedAt}}}};
      edit.Touch("progress");
    }
    if (base::Json* task = request.task != 0 ? edit.Task(request.task) : nullptr) {
      (*task)["status"] = "running";
      (*task)["displayState"] = "working";
      (*task)["step"] = {{"summary", "Writing the report"}, {"at", startedAt}};
      edit.Touch("tasks", request.task);
    }
  });
}

// Needs an unsent chunk: status.sent is the index of the one to write and moves on only after the
// edit.
void AnswerStreams::Run::chunkLocked() {
  written += chunks[static_cast<size_t>(status.sent)];
  const bool last = status.sent + 1 == status.chunks;
  state.Edit([&](StateEdit& edit) {
    const int64_t now = edit.Now();
    if (request.chat) {
      // Zero means no reply yet. If the reply has gone from the state, the lookup gives null and a
      // new one is appended with the full text.
      base::Json* event = status.event != 0 ? edit.Event(status.event) : nullptr;
      if (event == nullptr) {
        status.event = edit.AppendEvent(
            {{"kind", "out"}, {"outlet", "app"}, {"type", "reply"}, {"text", written}});
        // Looked up again so that an answer of a single chunk can also get its "took" below.
        event = edit.Event(status.event);
      } else {
        (*event)["text"] = written;
        edit.ReviseEvent(status.event);
      }
      if (last) {
        if (event != nullptr) (*event)["took"] = now - startedAt;
        edit.Member("progress", base::Json::object()) = {
            {"outlet", "app"}, {"startedAt", startedAt}, {"phase", "done"}, {"endedAt", now}};
        edit.Touch("progress");
      }
    }
    // A task closed or gone meanwhile takes no more of the report.
    if (base::Json* task = request.task != 0 ? edit.Task(request.task) : nullptr) {
      base::Json& timeline = edit.Timeline(request.task);
      // The entry is found by number on each tick, because others may have changed the timeline in
      // between. A missing report is added again under a new number.
      base::Json* report = entry != 0 ? entryOf(timeline, entry) : nullptr;
      if (report == nullptr) {
        entry = nextEntryID(timeline);
        timeline.push_back({{"kind", "report"}, {"id", entry}, {"at", now}, {"text", written}});
      } else {
        (*report)["text"] = written;
      }
      // The agent's output is counted as it writes, so the task's record
      // moves with every chunk: a client reads the open task again when its
      // record changed, and would otherwise see the report only once done.
      base::Json& usage = (*task)["usage"];
      if (!usage.is_object()) usage = base::Json::object();
      // A quarter of the chunk's bytes, rounded up: 16 bytes count 4, 17 count 5. Chunks are not
      // empty, so each adds at least 1 and the record does change.
      const auto words =
          static_cast<int64_t>(chunks[static_cast<size_t>(status.sent)].size() + 3) / 4;
      usage["output"] = usage.value("output", int64_t{0}) + words;
      // Overwritten with the time since the beginning, while "output" adds to whatever total the
      // task already had.
      usage["activeMs"] = now - startedAt;
      if (last) {
        (*task)["latestReport"] = written;
        (*task)["reportedAt"] = now;
        (*task)["unseen"] = true;
        (*task)["status"] = "idle";
        (*task)["displayState"] = "done";
        // Removes the step that the beginning set.
        task->erase("step");
      }
      edit.Touch("tasks", request.task);
    }
  });
  ++status.sent;
  status.done = last;
}

AnswerStreams::~AnswerStreams() {
  std::vector<std::shared_ptr<Run>> runs;
  {
    // Copied so that mu_ is free again before any run is locked. Locking a run waits for the chunk
    // it is writing.
    std::lock_guard lock(mu_);
    runs = runs_;
  }
  for (const std::shared_ptr<Run>& run : runs) {
    std::lock_guard lock(run->mu);
    run->stopped = true;
    if (run->timer) run->timer->Stop();
  }
}

// Every check comes before the run is created, so a refused request leaves no stream and uses up
// no number.
base::Result<int> AnswerStreams::Start(AnswerStreamRequest request) {
  if (request.markdown.empty() || std::ssize(request.markdown) > kMostAnswerBytes) {
    return base::Fail(
        base::Errorf("standin_zib: stream: the answer must hold 1 to {} bytes", kMostAnswerBytes));
  }
  if (!base::ValidUTF8(request.markdown)) {
    return base::Fail(base::Errorf("standin_zib: stream: the answer is not UTF-8"));
  }
  if (request.chunkBytes < 1 || request.chunkBytes > kMostChunkBytes) {
    return base::Fail(base::Errorf("standin_zib: stream: {} bytes a chunk, want 1 to {}",
                                   request.chunkBytes, kMostChunkBytes));
  }
  // NaN compares false with both bounds, so it needs the isfinite test.
  if (!std::isfinite(request.perSecond) || request.perSecond <= 0 ||
      request.perSecond > kMostPerSecond) {
    return base::Fail(base::Errorf("standin_zib: stream: {} chunks a second, want above 0 to {}",
                                   request.perSecond, kMostPerSecond));
  }
  if (!request.chat && request.task == 0) {
    return base::Fail(base::Errorf("standin_zib: stream: neither the chat nor a task to write to"));
  }
  if (request.task != 0) {
    bool known = false;
    state_.Edit([&](StateEdit& edit) { known = edit.Task(request.task) != nullptr; });
    if (!known) return base::Fail(base::Errorf("standin_zib: stream: no task {}", request.task));
  }

  auto run = std::make_shared<Run>(state_, events_, std::move(request));
  // Must be set before the first schedule, or the callback finds no run and the stream never
  // moves.
  run->self = run;
  run->chunks = AnswerChunks(run->request.markdown, run->request.chunkBytes);
  // 10 chunks a second give 100 ms, 0.5 give 2 s.
  run->interval = std::chrono::duration_cast<base::Duration>(
      std::chrono::duration<double>(1.0 / run->request.perSecond));
  {
    std::lock_guard lock(mu_);
    // Numbers are positions in runs_ plus one. They stay valid because runs are not removed, and
    // Serve relies on that to find a stream by its number.
    run->status = {.id = static_cast<int>(runs_.size()) + 1,
                   .chunks = std::ssize(run->chunks),
                   .task = run->request.task};
    runs_.push_back(run);
  }
  std::lock_guard lock(run->mu);
  if (run->request.awaitFollower) {
    // The first look for a follower also goes through the timer, with no delay; later looks are
    // spaced by the poll interval.
    run->scheduleLocked(base::Duration::zero());
  } else {
    run->beginLocked();
    run->scheduleLocked(run->interval);
  }
  return run->status.id;
}

// Each status is consistent in itself, but runs are locked one after another, so the list is not a
// picture of a single instant.
std::vector<AnswerStreamStatus> AnswerStreams::List() const {
  std::vector<std::shared_ptr<Run>> runs;
  {
    std::lock_guard lock(mu_);
    runs = runs_;
  }
  std::vector<AnswerStreamStatus> list;
  for (const std::shared_ptr<Run>& run : runs) {
    std::lock_guard lock(run->mu);
    list.push_back(run->status);
  }
  return list;
}

std::optional<Answer> AnswerStreams::Serve(std::string_view method, std::string_view path,
                                           const std::string& body) {
  // Another method on this path falls through to the nullopt below, while the start path answers
  // 405.
  if (method == "GET" && path == kStreamsControlPath) {
    base::Json streams = base::Json::array();
    for (const AnswerStreamStatus& status : List()) streams.push_back(statusJSON(status));
    return JSONAnswer({{"streams", streams}});
  }
  if (path != kStreamControlPath) return std::nullopt;
  if (method != "POST") return Refusal(405, "method");
  base::Result<base::Json> doc = base::ParseJSON(body);
  if (!doc || !doc->is_object()) return BadRequest();
  auto refused = [](const base::Error& error) {
    return JSONAnswer({{"error", error.Message()}}, 400);
  };
  AnswerStreamRequest request;
  std::string file;
  // All fields are read before the loop looks at the results, and the first failure in this order
  // is reported. Absent keys keep the request's defaults.
  for (base::Result<base::Presence> read :
       {base::Read(*doc, "markdown", request.markdown), base::Read(*doc, "file", file),
        base::Read(*doc, "chat", request.chat), base::Read(*doc, "task", request.task),
        base::Read(*doc, "chunkBytes", request.chunkBytes),
        base::Read(*doc, "perSecond", request.perSecond)}) {
    if (!read) return refused(read.error());
  }
  // A named file replaces any "markdown" given with it, and its text goes through the same checks
  // in Start.
  if (!file.empty()) {
    base::Result<std::string> text = base::ReadFileCapped(file, kMostAnswerBytes);
    if (!text) return refused(text.error());
    request.markdown = std::move(*text);
  }
  base::Result<int> started = Start(std::move(request));
  if (!started) return refused(started.error());
  const std::vector<AnswerStreamStatus> list = List();
  return JSONAnswer({{"stream", *started}, {"chunks", list.at(*started - 1).chunks}});
}

}  // namespace standin::zib
