// kuvo_state_demo: the state model, headless, against the stand-in engine.
// It starts the engine on loopback with a world of tasks and pending cards
// and its command line in a temporary source folder, then starts the real
// State with an empty configuration folder, so that the state pairs on its
// own through the engine's command line, waits for the fingerprint to be
// confirmed (the engine confirms it, as the user at the terminal would), goes
// online and loads its lists. Then the engine changes a task and the change
// arrives in the next snapshot, and a chat message sent through the state
// shows as an outgoing row until the engine's echo takes its place. Each step
// is printed from the snapshots.
//
//   kuvo_state_demo [--world FILE]
//
// The command line is found the way the application finds it: ZIB_MAC_REPO
// names the temporary source folder and ZIB_MAC_NODE the stand-in node in the
// stand-in tools folder (KUVO_STANDIN_TOOLS, when set, names that folder).
// The state's own texts (connection states, errors) are in the language that
// ORVO_LOCALE names, English when it is unset: no application is running to
// choose one. Exits 0 when every step worked, 1 with the failing step
// otherwise; every wait is bounded, so it never hangs.

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/credfile/store.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/system_tools.h"
#include "orvo/i18n/catalog.h"
#include "standin/zib/engine.h"
#include "standin/zib/events.h"
#include "standin/zib/state.h"

namespace {

using namespace kuvo;
using appstate::Connection;

// A bound against a hang, not a timing assumption: each step ends with a
// change long before it.
constexpr auto kStepBound = std::chrono::seconds(45);
constexpr size_t kMaxWorldBytes = 64 << 20;
constexpr std::string_view kReport =
    "Found it: the test server closed the upload before the last chunk.";

// The language of the state's texts: ORVO_LOCALE, else English.
std::string demoLocale() {
  const char* chosen = std::getenv("ORVO_LOCALE");
  return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string("en");
}

// The step that failed, and why.
struct StepFailure {
  std::string step;
  std::string reason;
};

using Step = std::expected<void, StepFailure>;

std::unexpected<StepFailure> failStep(std::string_view step, std::string reason) {
  return std::unexpected(StepFailure{std::string(step), std::move(reason)});
}

// Follows the state through its change hook: every change takes a snapshot
// on the changing task (the hook may call back into the state), notes a new
// connection state in the journal and wakes the waiting step.
class Observer {
 public:
  std::function<void()> Hook() {
    return [this] { onChange(); };
  }
  // Set once, before the state starts; cleared before it is destroyed.
  void Watch(const appstate::State* state) {
    std::lock_guard lock(mu_);
    state_ = state;
  }

  // Waits until `done` holds for a snapshot, printing the connection states
  // passed on the way. Fails when the pairing failed, the device was removed
  // or disabled, or the bound passed first.
  std::expected<appstate::Snapshot, StepFailure> WaitFor(
      std::string_view step, const std::function<bool(const appstate::Snapshot&)>& done) {
    const auto until = std::chrono::steady_clock::now() + kStepBound;
    std::unique_lock lock(mu_);
    for (;;) {
      printJournalLocked();
      const uint64_t seen = changes_;
      const appstate::State* state = state_;
      lock.unlock();
      appstate::Snapshot now = state->Snapshot();
      lock.lock();
      if (done(now)) {
        printJournalLocked();
        return now;
      }
      if (!now.Pairing && !now.PairingError.empty())
        return failStep(step, "the pairing failed: " + now.PairingError);
      if (now.Connection == Connection::Expired || now.Connection == Connection::Disabled) {
        return failStep(step, fmt::format("the connection went \"{}\": {}",
                                          appstate::Label(now.Connection), now.Note));
      }
      if (!cv_.wait_until(lock, until, [&] { return changes_ != seen; })) {
        return failStep(step,
                        fmt::format("nothing more happened within {} s (the connection is \"{}\")",
                                    kStepBound.count(), appstate::Label(now.Connection)));
      }
    }
  }

 private:
  void onChange() {
    std::unique_lock lock(mu_);
    const appstate::State* state = state_;
    lock.unlock();
    if (state == nullptr) return;
    const Connection connection = state->Snapshot().Connection;
    lock.lock();
    ++changes_;
    if (journal_.empty() || journal_.back() != connection) journal_.push_back(connection);
    cv_.notify_all();
  }

  void printJournalLocked() {
    for (; printed_ < journal_.size(); ++printed_) {
      fmt::print("   connection: {}\n", appstate::Label(journal_[printed_]));
    }
  }

  std::mutex mu_;  // guards the fields below
  std::condition_variable cv_;
  const appstate::State* state_ = nullptr;
  uint64_t changes_ = 0;
  std::vector<Connection> journal_;  // the connection states seen, in order
  size_t printed_ = 0;
};

void printTasks(const appstate::Snapshot& s) {
  fmt::print("   tasks ({}):\n", s.Tasks->size());
  for (const zibapi::Task& task : *s.Tasks) {
    fmt::print("     #{} {} [{}, {}]{}\n", task.ID, task.Title, task.Status, task.DisplayState,
               task.LatestReport.empty() ? "" : fmt::format(" report: \"{}\"", task.LatestReport));
  }
}

void printPending(const appstate::Snapshot& s) {
  fmt::print("   pending cards ({}):\n", s.Pending.size());
  for (const appstate::Card& card : s.Pending) {
    const zibapi::PendingItem& item = card.Item;
    if (item.Approval) {
      fmt::print("     approval {}: {} \"{}\"{}\n", item.ID, item.Approval->Tool,
                 item.Approval->Preview,
                 item.Approval->Task ? fmt::format(" for task #{}", *item.Approval->Task) : "");
    } else if (item.Question) {
      fmt::print("     question {}: \"{}\"\n", item.ID, item.Question->Item.Question);
    } else {
      fmt::print("     {} {}\n", item.Target, item.ID);
    }
  }
}

// The engine's side of the change: the agent on the first task reports.
Step reportOnFirstTask(standin::zib::Engine& engine, int64_t& taskID) {
  constexpr std::string_view kStep = "report on a task at the engine";
  base::Result<base::Json> tasks = base::ParseJSON(engine.Data().Read("tasks"));
  if (!tasks) return failStep(kStep, tasks.error().Message());
  if (!tasks->is_array() || tasks->empty() || !(*tasks)[0].is_object() ||
      !(*tasks)[0]["id"].is_number_integer()) {
    return failStep(kStep, "the world has no task to report on");
  }
  base::Json& task = (*tasks)[0];
  taskID = task["id"].get<int64_t>();
  task["latestReport"] = kReport;
  task["reportedAt"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                           base::RealClock().Now().time_since_epoch())
                           .count();
  task["unseen"] = true;
  base::Json update = base::Json::object();
  update["tasks"] = std::move(*tasks);
  base::Result<std::string> text = base::EncodeJSON(update);
  if (!text) return failStep(kStep, text.error().Message());
  if (base::Result<void> loaded = engine.Data().Load(*text); !loaded)
    return failStep(kStep, loaded.error().Message());
  engine.Data().Touch("tasks");
  return {};
}

constexpr std::string_view kChatMessage = "Please rerun the upload tests after the fix.";

bool hasReport(const appstate::Snapshot& s, int64_t taskID) {
  for (const zibapi::Task& task : *s.Tasks) {
    if (task.ID == taskID && task.LatestReport == kReport) return true;
  }
  return false;
}

Step run(const std::string& worldPath, const std::string& folder) {
  // The engine, its world and its command line.
  base::Result<std::string> world = base::ReadFileCapped(worldPath, kMaxWorldBytes);
  if (!world) return failStep("read the demo world", world.error().Message());
  base::Result<std::unique_ptr<standin::zib::Engine>> started = standin::zib::Engine::Start({});
  if (!started) return failStep("start the stand-in engine", started.error().Message());
  standin::zib::Engine& engine = **started;
  if (base::Result<void> loaded = engine.Data().Load(*world); !loaded) {
    return failStep("load the demo world", loaded.error().Message());
  }
  const std::string repo = base::filepath::Join({folder, "zib"});
  if (base::Result<void> served = engine.ServeCommandLine(repo); !served) {
    return failStep("serve the engine's command line", served.error().Message());
  }
  std::optional<std::string> tools = base::StandinToolsDir();
  if (!tools) return failStep("find the stand-in tools", "no standin/tools folder was found");
  const std::string node = base::filepath::Join({*tools, "node"});
  setenv("ZIB_MAC_REPO", repo.c_str(), /*overwrite=*/1);
  setenv("ZIB_MAC_NODE", node.c_str(), /*overwrite=*/1);
  fmt::print("1. The stand-in engine listens on {} with the world of {}.\n", engine.Origin(),
             worldPath);
  fmt::print("   Its command line is \"{} {}/src/cli.ts\" (ZIB_MAC_NODE, ZIB_MAC_REPO).\n", node,
             repo);

  // The state model with an empty configuration folder and the real
  // dependencies: the credential file, the engine client, the command line.
  const std::string credentials =
      base::filepath::Join({folder, "config", "kuvo", "credentials.json"});
  Observer observer;
  appstate::Deps deps{.Store = std::make_shared<credfile::Store>(credentials)};
  deps.OnChange = observer.Hook();
  auto state = std::make_unique<appstate::State>(std::move(deps));
  observer.Watch(state.get());
  auto [ctx, cancel] = base::WithCancel(base::Background());
  // Whatever the outcome, the state's tasks end and the observer forgets the
  // state before it is destroyed, so a late change hook never reaches it.
  struct Stop {
    Observer& observer;
    std::unique_ptr<appstate::State>& state;
    base::CancelFunc& cancel;
    ~Stop() {
      cancel();
      observer.Watch(nullptr);
      state.reset();
    }
  } stop{observer, state, cancel};
  fmt::print("2. The state model starts with no credentials (they would be kept in {}).\n",
             credentials);
  state->Start(ctx);

  // Unpaired, it pairs on its own and waits for the confirmation.
  auto waiting = observer.WaitFor("pair automatically", [](const appstate::Snapshot& s) {
    return s.Connection == Connection::Waiting && s.Pairing && !s.Fingerprint.empty();
  });
  if (!waiting) return std::unexpected(waiting.error());
  fmt::print(
      "3. It paired on its own as \"{}\" with {}; the command line waits for fingerprint {}.\n",
      waiting->DeviceName, waiting->BaseURL, waiting->Fingerprint);
  const std::vector<std::string> awaiting = engine.AwaitingConfirmation();
  if (awaiting.size() != 1 || awaiting[0] != waiting->Fingerprint) {
    return failStep("confirm the fingerprint",
                    "the engine does not wait for this device's fingerprint");
  }
  if (!engine.ConfirmFingerprint(waiting->Fingerprint, /*confirmed=*/true)) {
    return failStep("confirm the fingerprint", "the engine refused the confirmation");
  }
  fmt::print("4. The engine confirms the fingerprint, as the user at the terminal would.\n");

  // Approved: online with the initial lists.
  auto online = observer.WaitFor("go online and load the lists", [](const appstate::Snapshot& s) {
    return s.Connection == Connection::Online && !s.Pairing && s.PendingReady && !s.Tasks->empty();
  });
  if (!online) return std::unexpected(online.error());
  base::Result<base::FileInfo> saved = base::Lstat(credentials);
  if (!saved)
    return failStep("go online and load the lists",
                    "no credentials were saved: " + saved.error().Message());
  fmt::print("5. Online. The credentials were saved (mode {:04o}); the initial lists arrived:\n",
             saved->Permissions());
  printTasks(*online);
  printPending(*online);

  // A change on the engine's side arrives in the next snapshot.
  if (!engine.Events().WaitForOpenStreams(1, kStepBound)) {
    return failStep("follow the event stream", "the state never opened the engine's event stream");
  }
  int64_t taskID = 0;
  if (Step reported = reportOnFirstTask(engine, taskID); !reported) return reported;
  fmt::print("6. On the engine's side the agent of task #{} reports: \"{}\"\n", taskID, kReport);
  auto arrived = observer.WaitFor("see the report arrive", [taskID](const appstate::Snapshot& s) {
    return hasReport(s, taskID);
  });
  if (!arrived) return std::unexpected(arrived.error());
  fmt::print("7. The report arrived through the event stream in the next snapshot:\n");
  printTasks(*arrived);

  // The road of one message: a local row while it is delivered, replaced by
  // the engine's own "in" event carrying the same client id.
  base::Result<std::string> sent = state->Send(ctx, std::string(kChatMessage), {});
  if (!sent) return failStep("send a chat message", sent.error().Message());
  fmt::print("8. The user writes \"{}\" in the chat; it leaves as {}.\n", kChatMessage, *sent);
  auto echoed = observer.WaitFor("see the message's echo", [&](const appstate::Snapshot& s) {
    for (const appstate::Outgoing& row : s.Outgoing) {
      if (row.ClientID == *sent && row.Failed) return true;  // reported below
    }
    return s.Outgoing.empty() && std::ranges::any_of(*s.Events, [&](const zibapi::Event& e) {
             return e.Kind == "in" && e.ClientID == *sent;
           });
  });
  if (!echoed) return std::unexpected(echoed.error());
  if (!echoed->Outgoing.empty()) {
    return failStep("send a chat message",
                    "the delivery failed: " + echoed->Outgoing.front().Error);
  }
  fmt::print(
      "9. The engine's echo took the outgoing row's place; the chat holds {} events, the last "
      "\"{}\".\n",
      echoed->Events->size(), echoed->Events->back().Text);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string world = KUVO_DEMO_WORLD;
  if (argc == 3 && std::string_view(argv[1]) == "--world") {
    world = argv[2];
  } else if (argc != 1) {
    std::fputs("usage: kuvo_state_demo [--world FILE]\n", stderr);
    return 2;
  }
  // Each line as it happens, and before any failure on standard error, when
  // the output goes to a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  orvo::i18n::SetLocaleFunc(&demoLocale);
  base::Result<std::string> folder = base::MkdirTemp("", "kuvo-state-demo-*");
  if (!folder) {
    fmt::print(stderr, "kuvo_state_demo: make a temporary folder: {}\n", folder.error().Message());
    return 1;
  }
  Step result = run(world, *folder);
  (void)base::RemoveAll(*folder);
  if (!result) {
    fmt::print(stderr, "kuvo_state_demo: step \"{}\" failed: {}\n", result.error().step,
               result.error().reason);
    return 1;
  }
  fmt::print("Every step worked.\n");
  return 0;
}
