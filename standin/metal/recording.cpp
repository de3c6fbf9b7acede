/*
 * Keeps one process-wide state behind a mutex, written by the Metal classes as they are called and
 * set up and read back by tests. Refusals and failures are stored as text, with an empty string
 * meaning none. A hold makes other threads block in WaitPipelineHold or WaitDrawableHold;
 * WaitHeldPipelines or WaitHeldDrawables returns once enough of them are blocked, and a release or
 * ResetRecording lets them go.
 */
#include "standin/metal/recording.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"
#include "standin/metal/metal.h"

namespace standin::metal {
namespace {

struct State {
  std::mutex mu;
  // Shared by both holds, and by blocked threads as well as the tests that wait for them to block.
  // Waiters have different conditions, so signals must use notify_all.
  std::condition_variable released;
  std::vector<std::string> lines;
  std::map<std::string, int, std::less<>> counts;
  bool device = false;
  bool fromData = true;
  std::string refusedFragment;
  std::string pipelineRefusal;
  std::string refusedSource;
  std::string libraryRefusal;
  std::string commandFailure;
  bool held = false;
  std::thread::id holder;
  int waiting = 0;
  std::map<darwin::Id, std::string> labels;  // of living objects
  bool drawablesHeld = false;
  std::thread::id drawableHolder;
  int drawablesWaiting = 0;
};

State& state() {
  // Never deleted, so a MetalObject destroyed late in program exit can still lock the mutex and
  // remove its label.
  static State* s = new State();
  return *s;
}

}  // namespace

std::string NextLabel(std::string_view kind) {
  State& s = state();
  std::lock_guard lock(s.mu);
  auto it = s.counts.find(kind);
  if (it == s.counts.end()) it = s.counts.emplace(std::string(kind), 0).first;
  return std::string(kind) + "#" + std::to_string(++it->second);
}

void Name(MetalObject& obj, std::string_view kind) {
  // NextLabel locks the same mutex, which is not recursive, so it has to finish before the lock
  // below is taken.
  obj.label = NextLabel(kind);
  State& s = state();
  std::lock_guard lock(s.mu);
  s.labels[obj.AsId()] = obj.label;
}

MetalObject::~MetalObject() {
  if (label.empty()) return;
  State& s = state();
  std::lock_guard lock(s.mu);
  // Memory can be reused: without this, a later object at the same address would answer to the
  // dead one's label.
  s.labels.erase(AsId());
}

// Objects are found by address: C++ subclasses of MetalObject are not
// visible through the runtime's instance kinds.
std::string LabelOf(darwin::Id obj) {
  if (obj == 0) return "nil";
  {
    State& s = state();
    std::lock_guard lock(s.mu);
    if (auto it = s.labels.find(obj); it != s.labels.end()) return it->second;
  }
  return darwin::ObjectAt(obj).ClassName();
}

void Record(std::string line) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.lines.push_back(std::move(line));
}

bool LibraryFromData() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.fromData;
}

bool DeviceOn() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.device;
}

std::string PipelineRefusal(std::string_view fragmentName) {
  State& s = state();
  std::lock_guard lock(s.mu);
  // The fragment name must match in full here, while LibraryRefusal matches a piece of the source
  // text.
  if (s.refusedFragment.empty() || s.refusedFragment != fragmentName) return "";
  return s.pipelineRefusal;
}

std::string LibraryRefusal(std::string_view source) {
  State& s = state();
  std::lock_guard lock(s.mu);
  // An empty string is found in any text, so the empty check keeps an unset refusal from rejecting
  // all sources.
  if (s.refusedSource.empty() || source.find(s.refusedSource) == std::string_view::npos) return "";
  return s.libraryRefusal;
}

void WaitPipelineHold() {
  State& s = state();
  std::unique_lock lock(s.mu);
  // The holding thread passes through, or it would block itself and never reach the release.
  if (!s.held || s.holder == std::this_thread::get_id()) return;
  s.waiting++;
  // Wakes WaitHeldPipelines, which watches the count just raised.
  s.released.notify_all();
  s.released.wait(lock, [&] { return !s.held; });
  s.waiting--;
}

void WaitDrawableHold() {
  State& s = state();
  std::unique_lock lock(s.mu);
  if (!s.drawablesHeld || s.drawableHolder == std::this_thread::get_id()) return;
  s.drawablesWaiting++;
  s.released.notify_all();
  s.released.wait(lock, [&] { return !s.drawablesHeld; });
  s.drawablesWaiting--;
}

void HoldDrawables() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.drawablesHeld = true;
  s.drawableHolder = std::this_thread::get_id();
}

void ReleaseDrawables() {
  State& s = state();
  {
    std::lock_guard lock(s.mu);
    s.drawablesHeld = false;
  }
  s.released.notify_all();
}

void WaitHeldDrawables(int n) {
  State& s = state();
  std::unique_lock lock(s.mu);
  s.released.wait(lock, [&] { return s.drawablesWaiting >= n; });
}

void UseRecordingDevice(DeviceOptions options) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.device = true;
  s.fromData = options.libraryFromData;
}

void UseNoDevice() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.device = false;
}

std::vector<std::string> Recorded() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.lines;
}

void ResetRecording() {
  State& s = state();
  {
    std::lock_guard lock(s.mu);
    // Labels of living objects, the device switch and the library option survive a reset. Ending
    // both holds here frees threads a test left blocked.
    s.lines.clear();
    s.counts.clear();
    s.refusedFragment.clear();
    s.pipelineRefusal.clear();
    s.refusedSource.clear();
    s.libraryRefusal.clear();
    s.commandFailure.clear();
    s.held = false;
    s.drawablesHeld = false;
  }
  s.released.notify_all();
}

void RefusePipeline(std::string_view fragmentName, std::string_view description) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.refusedFragment = fragmentName;
  s.pipelineRefusal = description;
}

void RefuseLibrary(std::string_view sourceText, std::string_view description) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.refusedSource = sourceText;
  s.libraryRefusal = description;
}

void FailNextCommandBuffer(std::string_view description) {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.commandFailure = description;
}

std::string TakeCommandBufferFailure() {
  State& s = state();
  std::lock_guard lock(s.mu);
  // Taking the text also empties it, so one call to FailNextCommandBuffer fails one command
  // buffer.
  return std::exchange(s.commandFailure, {});
}

void HoldPipelines() {
  State& s = state();
  std::lock_guard lock(s.mu);
  s.held = true;
  s.holder = std::this_thread::get_id();
}

void ReleasePipelines() {
  State& s = state();
  {
    std::lock_guard lock(s.mu);
    s.held = false;
  }
  s.released.notify_all();
}

void WaitHeldPipelines(int n) {
  State& s = state();
  std::unique_lock lock(s.mu);
  s.released.wait(lock, [&] { return s.waiting >= n; });
}

}  // namespace standin::metal
