/*
 * Builds a generated work history as JSON in memory and puts it into an engine's world.
 * LoadScaledWorld checks the counts, then runs one Generator inside a single Edit call. The
 * Generator makes the tasks with their timelines, then the chat, then the sessions with their
 * messages. They share one Draw, whose state moves on with the values taken, so adding, dropping
 * or reordering a draw changes what a seed gives from that point on. Times are reckoned back from
 * the options' `now`; no clock is read.
 */
#include "standin/zib/scaled_world.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;
// A task begins every forty minutes or so, the pace of a busy user: 10,000
// tasks reach back about nine months.
constexpr int64_t kTaskSpacing = 40 * kMinute;
// The newest tasks are the ones still at work.
constexpr int64_t kRunningTasks = 8;
// Unseen reports are recent ones.
constexpr int64_t kUnseenWindow = 40;
// Tasks still waiting for the user or in error are among these.
constexpr int64_t kRecentTasks = 300;

// The elements of this and the lists below deduce to const char*, so a pick copies a pointer to a
// literal that outlives the generator. A pick is a raw number modulo the list's size: growing or
// reordering a list gives other texts for the same seed.
constexpr std::array kVerbs = {"Fix",    "Refactor", "Write",    "Profile",  "Migrate", "Tidy",
                               "Review", "Bump",     "Document", "Speed up", "Trace",   "Port",
                               "Test",   "Split",    "Rename",   "Harden",   "Remove",  "Add",
                               "Check",  "Clean up", "Simplify", "Upgrade",  "Debug",   "Measure"};
constexpr std::array kObjects = {"the upload retries",
                                 "the settings store",
                                 "the sync loop",
                                 "the parser",
                                 "the release notes",
                                 "the login page",
                                 "the search index",
                                 "the image cache",
                                 "the billing export",
                                 "the onboarding flow",
                                 "the crash reporter",
                                 "the nightly backup",
                                 "the date formatting",
                                 "the CSV import",
                                 "the push notifications",
                                 "the dark theme",
                                 "the API client",
                                 "the rate limiter",
                                 "the session store",
                                 "the build scripts",
                                 "the test fixtures",
                                 "the error messages",
                                 "the font loading",
                                 "the PDF export",
                                 "the webhook handler",
                                 "the audit log",
                                 "the permissions check",
                                 "the database schema",
                                 "the queue worker",
                                 "the deploy pipeline",
                                 "the markdown renderer",
                                 "the file watcher",
                                 "the password reset",
                                 "the invoice emails",
                                 "the map tiles",
                                 "the locale files",
                                 "the health checks",
                                 "the cache headers",
                                 "the mobile layout",
                                 "the keyboard shortcuts",
                                 "the undo stack",
                                 "the thumbnail service",
                                 "the retry policy",
                                 "the feature flags",
                                 "the metrics dashboard",
                                 "the access tokens",
                                 "the offline mode",
                                 "the drag and drop",
                                 "the print styles",
                                 "the timezone handling",
                                 "the sitemap",
                                 "the changelog",
                                 "the dependency lock",
                                 "the memory leak",
                                 "the slow query",
                                 "the flaky test",
                                 "the startup time"};
constexpr std::array kQualifiers = {"",
                                    "",
                                    "",
                                    " for 1.4",
                                    " on Linux",
                                    " in the API",
                                    " before the release",
                                    " on slow networks",
                                    " for large accounts",
                                    " in Safari",
                                    " after the migration",
                                    " for the beta",
                                    " on the staging server",
                                    " under load",
                                    " 并补上测试"};
constexpr std::array kDirs = {"/Users/demo/src/app",    "/Users/demo/src/api",
                              "/Users/demo/src/site",   "/Users/demo/src/sync",
                              "/Users/demo/src/docs",   "/Users/demo/src/ops",
                              "/Users/demo/src/mobile", "/Users/demo/src/infra"};
constexpr std::array kSteps = {"Reading the code",      "Running the tests", "Writing the fix",
                               "Waiting for the build", "Checking the logs", "Comparing the traces",
                               "Updating the docs",     "Reviewing the diff"};
constexpr std::array kFindings = {"the retry counter was never reset after a success",
                                  "two writers raced on the same file",
                                  "the cache kept entries past their expiry",
                                  "a time zone was assumed to be UTC",
                                  "the query scanned the whole table",
                                  "an error was swallowed in the callback",
                                  "the fixture depended on the order of a map",
                                  "a timeout was shorter than the slowest step",
                                  "the config was read before it was written",
                                  "an old flag still switched the new code off"};
constexpr std::array kOwnerLines = {"Can you look at this today?",
                                    "Keep the change small, please.",
                                    "Is there a test that shows it?",
                                    "What did you find so far?",
                                    "Go ahead and open a pull request.",
                                    "Please also check the other platforms.",
                                    "Let's wait for the review before merging.",
                                    "这个问题昨天又出现了，能看一下吗？",
                                    "How long will this take?",
                                    "Thanks, that looks right."};
constexpr std::array kAgentLines = {"I reproduced it locally and I'm reading the code around it.",
                                    "The tests pass now; I'm checking the edge cases.",
                                    "I found the cause and I'm writing the fix.",
                                    "The build is running; I'll report when it finishes.",
                                    "I opened a pull request with the change and a test.",
                                    "Done. The summary is in the task's report.",
                                    "I need a decision before I go on: see the question above.",
                                    "好的，我先跑一遍完整的测试。",
                                    "I compared the two traces; the second one is 40% faster.",
                                    "Nothing changed on the other platforms."};
constexpr std::array kTrackers = {"APP", "API", "WEB", "OPS", "SYNC"};
constexpr std::array kSessionAgents = {"claude", "codex"};
// Repeated entries are weights: "local" holds two of four places and is picked about half the
// time, and "app" in kOutlets holds four of five, about 80%.
constexpr std::array kHosts = {"local", "local", "studio", "air"};
constexpr std::array kOutlets = {"app", "app", "app", "app", "discord-dm"};

// std::mt19937_64's output is fixed by the standard; distributions are not,
// so draws use its raw output.
class Draw {
 public:
  explicit Draw(uint64_t seed) : engine_(seed) {}
  // A number in [0, n).
  uint64_t below(uint64_t n) { return n == 0 ? 0 : engine_() % n; }
  // chance(30) holds for the values 0 to 29 out of 0 to 99. `percent` must not be negative: the
  // cast to unsigned would make it huge, and the answer would be true for every draw.
  bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
  template <class List>
  auto pick(const List& list) {
    // The list must have an element, because below(0) answers 0 and list[0] would then read
    // outside it.
    return list[below(list.size())];
  }

 private:
  std::mt19937_64 engine_;
};

// A title may look like "Fix the parser on Linux (API-214)". The tracker number lies between 100
// and 9999, and about 30 titles in 100 carry one. Titles are not unique, so records refer to each
// other by id.
std::string titleOf(Draw& draw) {
  std::string title =
      fmt::format("{} {}{}", draw.pick(kVerbs), draw.pick(kObjects), draw.pick(kQualifiers));
  // Some tasks come from the tracker and carry its key (not "#N", which
  // the application shows for task numbers).
  if (draw.chance(30))
    title += fmt::format(" ({}-{})", draw.pick(kTrackers), 100 + draw.below(9900));
  return title;
}

// Markdown with a heading, a list and a fenced block, so that a long report exercises more than
// plain text. The test count lies between 200 and 1999.
std::string reportOf(Draw& draw, const std::string& title) {
  return fmt::format(
      "## {}\n\nThe cause: {}.\n\n- Changed the code and added a test that fails without the "
      "fix\n- Ran the whole suite: {} tests pass\n- Left a note in the changelog\n\n```sh\nmake "
      "test\n```",
      title, draw.pick(kFindings), 200 + draw.below(1800));
}

// Both pointers must be non-null, since task() dereferences `display` and builds string views from
// both.
struct Status {
  const char* status;
  const char* display;  // empty: none
};

// `fromNewest` is 0 for the newest task. The eight newest return before the roll and so use no
// draw. Otherwise, of 100 rolls, 55 close the task, 32 leave it idle and done, 5 stopped and 3
// failed. The last 5 are waiting or in error for a recent task, but closed for one 300 or more
// places back, which makes 60 closed there.
Status statusOf(Draw& draw, int64_t fromNewest) {
  if (fromNewest < kRunningTasks) return {"running", "working"};
  const uint64_t roll = draw.below(100);
  if (roll < 55) return {"closed", ""};
  if (roll < 87) return {"idle", "done"};
  if (roll < 92) return {"stopped", ""};
  if (roll < 95) return {"failed", ""};
  // What still needs the user is recent; older questions were answered and
  // older errors dealt with.
  if (fromNewest >= kRecentTasks) return {"closed", ""};
  // Rolls 95 to 97 wait for the user; 98 and 99 fall through to the error below.
  if (roll < 98) return {"idle", "waiting"};
  return {"idle", "error"};
}

// Good for one write(): a second call would go on from where the draws stopped and give a
// different history.
class Generator {
 public:
  // A count of -1 is replaced here by its default, while 0 is kept as zero. With 3 tasks the
  // defaults are 30 events, one session (3 / 5 is 0, raised to 1) and 6 entries in the long
  // timeline. The history starts one task spacing per task before `now`, here two hours.
  explicit Generator(const ScaleOptions& options)
      : options_(options),
        draw_(options.seed),
        events_(options.chatEvents < 0 ? 10 * options.tasks : options.chatEvents),
        sessions_(options.sessions < 0 ? std::max<int64_t>(1, options.tasks / 5)
                                       : options.sessions),
        longTimeline_(options.longTimeline < 0 ? 2 * options.tasks : options.longTimeline),
        start_(options.now - options.tasks * kTaskSpacing) {}

  // Tasks, chat and sessions are made in this order, which fixes the share of the draws each gets.
  // Assigning to a member replaces what it held, so no old record mixes with the new ones.
  void write(StateEdit& edit) {
    base::Json tasks = base::Json::array();
    base::Json timelines = base::Json::object();
    for (int64_t id = 1; id <= options_.tasks; ++id) {
      // task() fills this through its reference parameter, so it may be moved into `timelines`
      // only after that call.
      base::Json timeline = base::Json::array();
      tasks.push_back(task(id, timeline));
      // The keys are new: appended, not looked up, as an ordered object's
      // operator[] would, once per key.
      auto& members = timelines.get_ref<base::Json::object_t&>();
      members.emplace_back(std::to_string(id), std::move(timeline));
    }
    edit.Member("tasks") = std::move(tasks);
    edit.Member("timelines") = std::move(timelines);
    edit.Member("events") = chat();
    base::Json messages = base::Json::object();
    // sessions() returns the list and fills `messages` on the side, so it has to run before
    // `messages` is moved from below.
    edit.Member("sessions") = sessions(messages);
    edit.Member("sessionMessages") = std::move(messages);
  }

 private:
  // Makes the task numbered `id`, from 1 for the oldest, and appends its entries to `timeline`,
  // which must come in as an empty array. The status is chosen first, because the report, step,
  // plan and question fields all follow from it.
  base::Json task(int64_t id, base::Json& timeline) {
    const int64_t fromNewest = options_.tasks - id;
    // Each task has a slot of forty minutes and begins in the first half of it, so creation times
    // rise strictly with the id. The newest slot starts forty minutes before now, so even the
    // newest task is more than twenty minutes old.
    const int64_t created = start_ + (id - 1) * kTaskSpacing + draw_.below(kTaskSpacing / 2);
    const std::string title = titleOf(draw_);
    // The oldest task has run all along.
    const Status status = id == 1 ? Status{"running", "working"} : statusOf(draw_, fromNewest);
    // A braced list is evaluated from left to right, so the draws for the directory, kind and seat
    // happen in the order written; moving these fields changes the world.
    base::Json task = {{"id", id},
                       {"title", title},
                       {"status", status.status},
                       {"createdAt", created},
                       {"dir", draw_.pick(kDirs)},
                       {"kind", draw_.chance(80) ? "code" : "write"},
                       {"seat", draw_.chance(75) ? "main" : "codex"},
                       {"latestReport", ""},
                       {"unseen", false}};
    if (*status.display != '\0') task["displayState"] = status.display;
    if (draw_.chance(2)) task["later"] = true;
    // The age test comes first, so a task 400 or more places back uses no draw here.
    if (fromNewest < 400 && draw_.chance(2)) task["pinned"] = true;

    // An ordinary task gets 2 to 7 entries, before any report.
    const int64_t entries = id == 1 ? longTimeline_ : 2 + static_cast<int64_t>(draw_.below(6));
    // A task's work spreads over a few hours; the long task's over its whole life.
    // Neither reaches past now: the newest tasks are younger than that, and
    // the app would show an entry dated later than the clock.
    const int64_t age = options_.now - created;
    // The cap of three quarters of the age keeps the entries before now. A task forty minutes old
    // gets a span of 30 minutes, not 3 hours. For the oldest task the cap applies once it is over
    // four hours old; under an hour, age - kHour is negative and the clamp gives 0.
    const int64_t span = std::clamp<int64_t>(id == 1 ? age - kHour : 3 * kHour, 0, age / 4 * 3);
    int64_t at = created;
    for (int64_t n = 1; n <= entries; ++n) {
      // The time moves on before an entry is written, so with a span of 30 minutes and 3 entries
      // they fall 10, 20 and 30 minutes after creation. The minimum of 1 ms keeps times rising
      // when the span is 0. A single entry stands at the creation time itself.
      at += entries > 1 ? std::max<int64_t>(1, span / entries) : 0;
      // The first entry is what the user asked, so it is the owner's without a draw.
      const bool owner = n == 1 || draw_.chance(35);
      // This reference holds only until the next append to `timeline`, which may move the entries.
      base::Json& entry = timeline.emplace_back(base::Json::object());
      entry["kind"] = owner ? "owner" : "zib";
      entry["id"] = n;
      entry["at"] = at;
      entry["text"] = n == 1  ? fmt::format("{}. {}", title, draw_.pick(kOwnerLines))
                      : owner ? draw_.pick(kOwnerLines)
                              : draw_.pick(kAgentLines);
    }
    const std::string_view display = status.display;
    // Compared as string views, because == on two const char* would compare addresses. Running,
    // waiting, stopped and failed tasks get no report.
    if (display == "done" || display == "error" || std::string_view(status.status) == "closed") {
      const std::string report = reportOf(draw_, title);
      // The report comes twenty minutes after the last entry, but no later than now, and takes the
      // next entry id.
      at = std::min(at + 20 * kMinute, options_.now);
      timeline.push_back({{"kind", "report"}, {"id", entries + 1}, {"at", at}, {"text", report}});
      task["latestReport"] = fmt::format("Fixed: {}.", draw_.pick(kFindings));
      task["reportedAt"] = at;
      // Only a done task among the 40 newest can be unseen, and the draw is made only for those.
      task["unseen"] = display == "done" && fromNewest < kUnseenWindow && draw_.chance(50);
    }
    if (std::string_view(status.status) == "running") {
      // The step is 0 to 19 minutes old. Since every task is more than twenty minutes old, it
      // cannot come before the task's creation.
      const int64_t stepAt = options_.now - static_cast<int64_t>(draw_.below(20)) * kMinute;
      task["step"] = {{"summary", draw_.pick(kSteps)}, {"at", stepAt}};
      task["turnAt"] = stepAt;
      // A plan has 3 to 8 steps, and `done` is drawn below the total, so a running task has at
      // least one step left.
      const int64_t total = 3 + static_cast<int64_t>(draw_.below(6));
      task["plan"] = {{"done", static_cast<int64_t>(draw_.below(total))}, {"total", total}};
    }
    if (display == "waiting") {
      task["decide"] = true;
      task["asks"] = true;
    }
    return task;
  }

  base::Json chat() {
    base::Json events = base::Json::array();
    // Leaves before the division by events_ below.
    if (events_ == 0) return events;
    const int64_t span = options_.now - start_;
    for (int64_t id = 1; id <= events_; ++id) {
      // Messages alternate: odd ids come from the user, even ids are the replies.
      const bool owner = id % 2 == 1;
      base::Json& event = events.emplace_back(base::Json::object());
      event["id"] = id;
      event["kind"] = owner ? "in" : "out";
      event["outlet"] = owner ? draw_.pick(kOutlets) : "app";
      // The events are spread evenly and the last falls short of now. With 3 tasks and 30 events
      // the span is 120 minutes and the step 4, so event 30 lies 116 minutes after the start.
      event["createdAt"] = start_ + span / events_ * (id - 1);
      event["text"] = owner ? draw_.pick(kOwnerLines) : draw_.pick(kAgentLines);
      if (!owner) {
        event["type"] = "reply";
        // Some replies are about a task the chat started or followed.
        if (draw_.chance(20)) {
          // The number lies between 1 and the task count, so it names a task that exists.
          event["tasks"] =
              base::Json::array({1 + static_cast<int64_t>(draw_.below(options_.tasks))});
        }
      }
    }
    return events;
  }

  base::Json sessions(base::Json& messages) {
    base::Json list = base::Json::array();
    for (int64_t n = 0; n < sessions_; ++n) {
      // Sixteen hex digits, padded with zeros; the same text is the key in `messages`.
      const std::string id = fmt::format("{:016x}", draw_.below(UINT64_MAX));
      const bool working = n < 3;
      // Sessions start forty minutes apart, two thirds of an hour: three of them start 120, 80 and
      // 40 minutes before now. The loop therefore runs from the oldest to the newest.
      const int64_t since = options_.now - (sessions_ - n) * 2 * kHour / 3;
      const std::string title = titleOf(draw_);
      list.push_back({{"id", id},
                      {"host", draw_.pick(kHosts)},
                      {"agent", draw_.pick(kSessionAgents)},
                      {"repo", draw_.pick(kDirs)},
                      {"state", working ? "working" : "done"},
                      {"since", since},
                      {"tool", working ? "Bash" : ""},
                      {"summary", working ? draw_.pick(kSteps) : draw_.pick(kAgentLines)},
                      {"seen", !working && draw_.chance(80)},
                      {"terminal", "term_scale-" + std::to_string(n)},
                      {"title", title}});
      base::Json said = base::Json::array();
      const int64_t count = 2 + static_cast<int64_t>(draw_.below(3));
      for (int64_t seq = 1; seq <= count; ++seq) {
        const bool owner = seq % 2 == 1;
        // The last message falls on `since` and the earlier ones a minute apart before it: with
        // three messages, at two minutes before, one minute before and `since` itself.
        said.push_back({{"seq", seq},
                        {"at", since - (count - seq) * kMinute},
                        {"role", owner ? "owner" : "agent"},
                        {"text", owner ? draw_.pick(kOwnerLines) : draw_.pick(kAgentLines)}});
      }
      // Appended without a lookup, as with the timelines above.
      messages.get_ref<base::Json::object_t&>().emplace_back(id, std::move(said));
    }
    // The newest first, as the engine lists them.
    std::reverse(list.begin(), list.end());
    return list;
  }

  const ScaleOptions options_;
  Draw draw_;
  const int64_t events_;
  const int64_t sessions_;
  const int64_t longTimeline_;
  const int64_t start_;
};

}  // namespace

// The checks come before the edit, so a refused call leaves the world as it was.
base::Result<void> LoadScaledWorld(EngineState& state, const ScaleOptions& options) {
  if (options.tasks < 1) {
    return base::Fail(base::Errorf("standin_zib: scale: {} tasks, want at least 1", options.tasks));
  }
  // -1 passes as the request for a default, and 0 passes as none.
  if (options.chatEvents < -1 || options.sessions < -1 || options.longTimeline < -1) {
    return base::Fail(base::Errorf("standin_zib: scale: a negative count"));
  }
  Generator generator(options);
  // The callback uses `generator` by reference, so it must have run by the time this function
  // returns.
  state.Edit([&](StateEdit& edit) { generator.write(edit); });
  return base::Ok();
}

}  // namespace standin::zib
