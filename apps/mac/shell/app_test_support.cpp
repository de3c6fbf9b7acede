/*
 * Builds an App whose surroundings a test can watch and control, and takes it down in the order
 * its threads need. SetUp makes the home folder, the test then sets options such as tuneDeps or
 * agreed, and make reads them once. Dispatched work goes to threads in tasks or, after
 * holdDispatch, to queued. The recorders are written from those threads, so each locks its own
 * mutex and hands out copies.
 */
#include "apps/mac/shell/app_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/internal/zibcli/pair.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac::testing {

base::Logger logLines::logger() {
  // The handler keeps a bare this, so the logLines must outlive every logger taken from it.
  // TearDown drops the App before the fixture's members go.
  return base::Logger(base::NewTextHandler([this](std::string_view line) {
    std::lock_guard<std::mutex> lock(mu);
    lines_.emplace_back(line);
  }));
}

std::vector<std::string> logLines::lines() {
  std::lock_guard<std::mutex> lock(mu);
  return lines_;
}

int logLines::count(const std::string& text) {
  int n = 0;
  // Counts lines, not occurrences: a line holding the text twice adds one.
  for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
  return n;
}

base::Result<std::string> fakeLogStore::Hang(std::string_view detail) {
  std::lock_guard<std::mutex> lock(mu);
  hangs.emplace_back(detail);
  // The number is the size after the append, so the first report is 1.txt. No file is written.
  return "/logs/hangs/" + std::to_string(hangs.size()) + ".txt";
}

base::Result<std::string> fakeLogStore::Heap() {
  std::lock_guard<std::mutex> lock(mu);
  heaps++;
  return "/logs/hangs/" + std::to_string(heaps) + "-heap.pprof";
}

void reachedLog::add(std::string_view reached) {
  std::lock_guard<std::mutex> lock(mu);
  reached_.emplace_back(reached);
}

std::vector<std::string> reachedLog::all() {
  std::lock_guard<std::mutex> lock(mu);
  return reached_;
}

std::vector<std::string> reachedLog::of(const std::vector<std::string>& members) {
  std::vector<std::string> kept;
  for (const std::string& r : all()) {
    // Without a detail there is no space, find gives npos and substr keeps the whole string. Names
    // must match in full, not by prefix.
    std::string member = r.substr(0, r.find(' '));
    if (std::find(members.begin(), members.end(), member) != members.end()) kept.push_back(r);
  }
  return kept;
}

void reachedLog::clear() {
  std::lock_guard<std::mutex> lock(mu);
  reached_.clear();
}

void appFixture::SetUp() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char folder[] = "/tmp/kuvo-mac-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  home = folder;
  // The observer is process-wide and may be called late, so it holds the shared list rather than
  // the fixture.
  setAbsentObserver([log = reached](std::string_view r) { log->add(r); });
}

void appFixture::joinTasks() {
  // A composer's suggestion request first rests 300 ms on the fake clock,
  // which no test advances while it joins: it ends once cancelled.
  if (app != nullptr && app->guessCancel) app->guessCancel();
  // Joined work may have dispatched more. If A starts B, the first round joins A, the second B,
  // and the third finds nothing and stops.
  for (;;) {
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      // Joining with tasksMu held would deadlock as soon as a task dispatched, since dispatch
      // takes the same lock.
      started.swap(tasks);
    }
    if (started.empty()) break;
    for (std::thread& t : started) t.join();
  }
}

// Call it after make, which installs its own dispatch. The list has no lock, so work must be
// dispatched from the test's thread.
void appFixture::holdDispatch() {
  app->dispatch = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); };
}

void appFixture::runQueued() {
  while (!queued.empty()) runFirst();
}

void appFixture::runFirst() {
  // The function leaves the list before it runs, because it may dispatch more and so move the
  // list's storage under itself. The list must not be empty.
  std::function<void()> fn = std::move(queued.front());
  queued.erase(queued.begin());
  fn();
}

// Threads read the App, so they are joined before it is reset. The drafts pointer is taken first
// because it is needed after the App is gone, and the folder goes last, once nothing writes to it.
void appFixture::TearDown() {
  std::shared_ptr<draftFile> drafts = app ? app->drafts : nullptr;
  joinTasks();
  app.reset();
  setAbsentObserver(nullptr);
  // A draft write on a background task may still be under way: flushing
  // waits for it and leaves nothing for later ones.
  if (drafts) drafts->flush();
  // With an error code, a failed removal does not throw out of the teardown.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

void appFixture::make(bool withHome) {
  appstate::Deps deps;
  // The credentials stay in the temporary folder even when withHome is false, which empties only
  // the App's own home option.
  deps.Store = std::make_shared<credfile::Store>(prefFile(home, "credentials.json"));
  deps.Clock = &clock;
  // Pairing asks the engine's command line, which tests have none of.
  deps.RunPairCLI = [](const base::Context&,
                       std::string_view) -> base::Result<std::shared_ptr<zibcli::PairProcess>> {
    return base::Fail(base::Error::New("no engine command line in tests"));
  };
  // Runs after the defaults are set, so a test can replace any of them, the pairing stub included.
  if (tuneDeps) tuneDeps(deps);
  appOptions o;
  o.firstRun = firstRun;
  o.home = withHome ? home : "";
  o.clock = &clock;
  o.setSource = [this](const std::string& s) {
    {
      std::lock_guard<std::mutex> lock(mu);
      sources.push_back(s);
    }
    // The list is filled before the signal, so a test woken by applied finds the entry there. The
    // slot keeps only the latest value; the list keeps them all.
    applied->Put("source " + s);
  };
  o.setLocale = [this](const std::string& tag) {
    {
      std::lock_guard<std::mutex> lock(mu);
      locales.push_back(tag);
    }
    applied->Put("locale " + tag);
  };
  app = newAppWith(std::move(deps), std::move(o));
  if (agreed) {
    // In memory only: the home folder keeps no record the test did not write.
    app->agreement = std::make_shared<agreementGate>("");
    (void)app->agreement->agree(clock.Now());
  }
  app->log = logged.logger();
  app->dispatch = [this](std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(tasksMu);
    // The thread starts at once, and destroying it unjoined would end the process, so every one
    // has to pass through joinTasks.
    tasks.emplace_back(std::move(fn));
  };
}

std::string appFixture::pref(const std::string& name) const { return prefFile(home, name); }

std::string appFixture::read(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  // An empty file reads as "", so a test can tell it from one that is gone.
  if (!in) return "<missing>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void appFixture::write(const std::string& path, const std::string& text) const {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of this statement, so the text can be read back as soon
  // as write returns.
  std::ofstream(path, std::ios::binary) << text;
}

// Both events are routed before the single frame, so the view is drawn after the release, not
// between the two.
void pressKey(orvo::ui::engine& rt, orvo::platform::Key k, orvo::platform::Modifiers mods) {
  orvo::platform::SurfaceEvent ev;
  ev.Kind = orvo::platform::EventKeyDown;
  ev.Mods = mods;
  ev.Key = ev.PhysicalKey = k;
  rt.routeEvent(ev);
  ev.Kind = orvo::platform::EventKeyUp;
  rt.routeEvent(ev);
  rt.changed();
  rt.runFrame();
}

void clickAt(orvo::ui::engine& rt, float x, float y) {
  // The move comes first so that the pointer is already over the target when the press arrives.
  for (auto kind : {orvo::platform::EventPointerMove, orvo::platform::EventPointerDown,
                    orvo::platform::EventPointerUp}) {
    orvo::platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Clicks = 1;
    rt.routeEvent(ev);
  }
  rt.changed();
  rt.runFrame();
}

}  // namespace kuvo::mac::testing
