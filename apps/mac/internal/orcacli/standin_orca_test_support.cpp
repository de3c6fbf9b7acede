/*
 * Keeps a pretend Orca whose whole state is one JSON file, the world, in a temporary folder. The
 * command-line program and the socket server are separate processes that are given its path. Tests
 * seed the file through the constructor, act through a client and read back what was recorded.
 * After the constructor, this code reaches the file through withWorld, which holds an exclusive
 * lock from reading to writing. The server runs only after StartRuntime and must end before the
 * folder is removed.
 */
#include "apps/mac/internal/orcacli/standin_orca_test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/system_tools.h"
#include "base/testing/patience.h"

namespace kuvo::orcacli {
namespace {

// For failures of the test setup itself: it ends the process, so callers need no error path.
[[noreturn]] void stop(std::string_view what) {
  base::Fatal(std::string("stand-in Orca: ") + std::string(what));
}

std::string toolsDir() {
  std::optional<std::string> dir = base::StandinToolsDir();
  if (!dir) stop("no standin/tools folder");
  return *dir;
}

// Runs `change` on the world under the lock the stand-ins take.
void withWorld(const std::string& path, const std::function<void(base::Json&)>& change) {
  // Opened without O_CREAT, so the constructor must have written the file. Closing the descriptor
  // at the end also gives up the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) stop("cannot open the world");
  ::flock(fd, LOCK_EX);
  std::string text;
  char chunk[65536];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof(chunk))) > 0;)
    text.append(chunk, static_cast<size_t>(n));
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc) stop("the world is not JSON");
  // Kept for comparison: when `change` only looks, as in Member and TypedInto, the file is not
  // rewritten.
  base::Json before = *doc;
  change(*doc);
  if (*doc != before) {
    base::Result<std::string> out = base::EncodeJSON(*doc);
    if (!out) stop("cannot write the world");
    // Truncating first keeps the tail of a longer old text from staying behind a shorter new one.
    // pwrite names offset 0 because reading has moved the file position to the end.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, out->data(), out->size(), 0) < 0)
      stop("cannot write the world");
  }
  ::close(fd);
}

}  // namespace

// `terminals` is the text of a JSON object keyed by handle; it becomes the world's "terminals"
// member.
StandinOrca::StandinOrca(std::string_view terminals, std::string_view runtimeID) {
  base::Result<std::string> folder = base::MkdirTemp("", "orca-*");
  if (!folder) stop("no temporary folder");
  folder_ = *folder;
  home_ = folder_ + "/home";
  world_ = folder_ + "/world.json";
  base::Result<base::Json> parsed = base::ParseJSON(terminals);
  if (!parsed) stop("terminals are not JSON");
  base::Json doc = base::Json::object();
  doc["runtimeId"] = std::string(runtimeID);
  doc["terminals"] = *parsed;
  base::Result<std::string> text = base::EncodeJSON(doc);
  if (!text || !base::WriteFile(world_, *text, 0600) || !base::MkdirAll(home_, 0700))
    stop("cannot write the world");
}

StandinOrca::~StandinOrca() {
  if (runtime_ != nullptr) {
    // Closing its input is what tells the server to end, so it must come before the wait, which
    // could otherwise last for good.
    runtime_->CloseStdin();
    (void)runtime_->Wait();  // how the server ended does not matter here
  }
  (void)base::RemoveAll(folder_);  // a leftover temporary folder harms no test
}

void StandinOrca::StartRuntime() {
  // Shared with the output callback, which may run on after this function's frame is gone.
  auto ready = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto seen = std::make_shared<bool>(false);
  base::Command command{.Path = "/usr/bin/python3",
                        .Args = {toolsDir() + "/orca_runtime", "--world", world_, "--home", home_}};
  command.Stdin = base::Input::Pipe();
  command.Stdout = base::Output::Lines([ready, seen](std::string_view line) {
    // Other output is ignored; only this exact line counts.
    if (line != "ready") return;
    std::lock_guard lock(ready->first);
    *seen = true;
    ready->second.notify_all();
  });
  command.Stderr = base::Output::Inherit();
  base::Result<std::unique_ptr<base::Process>> started =
      base::Process::Start(base::Background(), std::move(command));
  if (!started) stop("cannot start orca_runtime");
  runtime_ = std::move(*started);
  std::unique_lock lock(ready->first);
  // The predicate also covers a "ready" that came before the wait began, when the notification
  // found nobody waiting.
  if (!ready->second.wait_for(lock, base::testing::Patience(), [&] { return *seen; }))
    stop("orca_runtime did not get ready");
}

std::string StandinOrca::metadata() const {
  return base::filepath::Join(
      {home_, "Library", "Application Support", "orca", "orca-runtime.json"});
}

std::string StandinOrca::Program() { return toolsDir() + "/orca"; }

// The runner carries its own copy of the world's path, so it does not point back to this object,
// though the file itself goes with the object.
Runner StandinOrca::MakeRunner() const {
  return [world = world_](const base::Context& ctx, const std::string& path,
                          const std::vector<std::string>& args) {
    base::Command command{.Path = path, .Args = args};
    command.Env = base::Environment::InheritWith({"KUVO_ORCA_WORLD=" + world});
    command.Stdout = base::Output::Capture();
    base::Result<base::ProcessResult> run = base::Run(ctx, std::move(command));
    // No result at all leaves only the error; a run that did end keeps its output beside its
    // error.
    if (!run) return RunOutput{.Err = run.error()};
    return RunOutput{.Output = std::move(run->Stdout), .Err = run->Err()};
  };
}

// With `socket` false the client gets no metadata path and works through the command line alone.
// Both limits are set to the tests' patience, so that a slow machine does not fail them.
Client StandinOrca::MakeClient(bool socket) const {
  return Client{.Run = MakeRunner(),
                .Resolve = []() -> base::Result<std::string> { return Program(); },
                .Metadata = socket ? metadata() : "",
                .ShortLimit = base::testing::Patience(),
                .SubmitLimit = base::testing::Patience()};
}

// Returns JSON text, so a string comes with its quotes. An unknown terminal, a missing member and
// a JSON null all give "null".
std::string StandinOrca::Member(std::string_view handle, std::string_view key) const {
  std::string out = "null";
  withWorld(world_, [&](base::Json& doc) {
    auto terminal = doc["terminals"].find(std::string(handle));
    if (terminal == doc["terminals"].end() || !terminal->is_object()) return;
    if (auto value = terminal->find(std::string(key)); value != terminal->end())
      out = base::EncodeJSON(*value).value_or("null");
  });
  return out;
}

// `value` is JSON text as well: a string has to bring its own quotes, while true or 3 stand as
// they are.
void StandinOrca::Set(std::string_view handle, std::string_view key, std::string_view value) {
  base::Result<base::Json> parsed = base::ParseJSON(value);
  if (!parsed) stop("value is not JSON");
  withWorld(world_, [&](base::Json& doc) {
    doc["terminals"][std::string(handle)][std::string(key)] = *parsed;
  });
}

// Gives the entries in the order the world holds them; an unknown terminal and one without a
// "typed" member both give an empty list.
std::vector<Typed> StandinOrca::TypedInto(std::string_view handle) const {
  std::vector<Typed> out;
  withWorld(world_, [&](base::Json& doc) {
    auto terminal = doc["terminals"].find(std::string(handle));
    if (terminal == doc["terminals"].end() || !terminal->is_object()) return;
    auto typed = terminal->find("typed");
    if (typed == terminal->end()) return;
    // An entry without "text" or "enter" reads as empty text or no Enter.
    for (const base::Json& entry : *typed)
      out.push_back(Typed{.text = entry.value("text", ""), .enter = entry.value("enter", false)});
  });
  return out;
}

}  // namespace kuvo::orcacli
