/*
 * Runs an event loop over a signal flag and two queues, which tests turn one piece at a time with
 * Step or until it is told to stop with Run. Threads hand in work through calls such as Signal,
 * Inject and PostInternal, which change the shared state under mu and then notify cv. handleOne
 * takes one piece of work out under the same lock and runs it after letting go. Init has to
 * succeed before Run, which needs the bound handler. The contract calls further down mostly check
 * the thread, then record their arguments or hand out a member.
 */
#include "orvo/internal/platform/testbackend/test_backend.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform::testbackend {
namespace {

// How long Step waits for a native event, as the macOS backend does.
constexpr std::chrono::milliseconds kStepPatience(500);

}  // namespace

TestBackend::TestBackend() : TestBackend(Options()) {}

// The constructing thread becomes the main thread. controller_ receives a reference to a backend
// that is still being built, which works because its constructor only stores it.
TestBackend::TestBackend(Options options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()), controller_(*this) {}

TestBackend::~TestBackend() = default;

void TestBackend::BindMainThread() { mainThread_.store(std::this_thread::get_id()); }

bool TestBackend::IsMainThread() { return std::this_thread::get_id() == mainThread_.load(); }

void TestBackend::requireMain(const char* method) {
  if (IsMainThread()) return;
  base::Fatal(fmt::format("testbackend: {} called off the main thread", method));
}

base::Result<void> TestBackend::Init(AppHandler& handler, const AppOptions& options) {
  requireMain("Init");
  if (handler_ != nullptr) base::Fatal("testbackend: Init called twice");
  // Fails before handler_ is set, so after a configured error the backend stays unbound and a
  // later Run ends in Fatal.
  if (options_.initError) return base::Fail(options_.initError);
  // Only the address is kept, so the handler must outlive every later turn of the loop.
  handler_ = &handler;
  initOptions_ = options;
  return base::Ok();
}

// ---- The loop ----

void TestBackend::Signal() {
  signals_.fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(mu);
    sourceSignalled = true;
  }
  cv.notify_all();
}

void TestBackend::Wake() {
  wakes_.fetch_add(1);
  // An empty native event ends the wait without marking the source, so no Dispatch follows from
  // it.
  Inject([] {});
}

void TestBackend::Inject(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mu);
    events.push_back(std::move(fn));
  }
  cv.notify_all();
}

void TestBackend::PostInternal(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mu);
    // Queued before Signal: in the other order the source could fire on an empty queue and leave
    // fn waiting for some later signal.
    internal.push_back(std::move(fn));
  }
  Signal();
}

void TestBackend::FinishLaunching() {
  Inject([this] {
    // handler_ is read when the event runs, not when it is queued, so this may be called before
    // Init. With readyAtStart left on, the handler gets a second Ready.
    if (handler_ != nullptr) handler_->Ready();
  });
}

bool TestBackend::handleOne(bool untilQuit) {
  std::function<void()> event;
  bool source = false;
  {
    std::unique_lock<std::mutex> lock(mu);
    // Quit counts as a reason to wake only for Run; a Step ignores it and keeps waiting for work
    // or the timeout.
    auto due = [&] { return sourceSignalled || !events.empty() || (untilQuit && quitRequested); };
    if (untilQuit) {
      cv.wait(lock, due);
    } else if (!cv.wait_for(lock, kStepPatience, due)) {
      return false;
    }
    // The source goes ahead of native events, and one call handles one or the other. With the flag
    // set and two events queued, three calls are needed: source, first event, second event.
    if (sourceSignalled) {
      sourceSignalled = false;
      source = true;
    } else if (!events.empty()) {
      event = std::move(events.front());
      events.pop_front();
    } else {
      // Reached only when a quit request alone ended the wait.
      return false;
    }
  }
  // The lock is released by now, so the work may itself call Inject, Signal or Quit, which lock
  // the same non-recursive mutex.
  if (source) {
    fireSource();
  } else {
    event();
  }
  return true;
}

void TestBackend::fireSource() {
  sourceFirings_.fetch_add(1);
  // Takes one closure per lock, so closures posted during the drain still run before Dispatch.
  // Their Signal has set the flag again, though, so one more firing with its own Dispatch follows.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (internal.empty()) break;
      fn = std::move(internal.front());
      internal.pop_front();
    }
    fn();
  }
  if (handler_ != nullptr) handler_->Dispatch();
}

base::Result<void> TestBackend::Run() {
  requireMain("Run");
  if (handler_ == nullptr) base::Fatal("testbackend: Run called before Init");
  running_.store(true);
  // As the system's run does: launching finishes before the loop turns.
  if (options_.readyAtStart) handler_->Ready();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu);
      // Checked before every turn, so events queued behind the one that quit stay unhandled.
      // Nothing here clears the flag: a second Run would report Ready and return at once.
      if (quitRequested) break;
    }
    handleOne(/*untilQuit=*/true);
  }
  running_.store(false);
  return base::Ok();
}

void TestBackend::Step() {
  requireMain("Step");
  steps_.fetch_add(1);
  handleOne(/*untilQuit=*/false);
}

void TestBackend::Quit() {
  requireMain("Quit");
  quitCalls_.fetch_add(1);
  // The call is counted even when it is not honoured, so a test can see the request while the loop
  // keeps running; StopLoop then ends it.
  if (!options_.honourQuit) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    quitRequested = true;
  }
  cv.notify_all();
}

void TestBackend::StopLoop() {
  {
    std::lock_guard<std::mutex> lock(mu);
    quitRequested = true;
  }
  cv.notify_all();
}

// ---- Native objects ----

base::Result<std::vector<platform::Application>> TestBackend::Applications() {
  requireMain("Applications");
  return std::vector<platform::Application>();
}

base::Result<std::shared_ptr<platform::Window>> TestBackend::NewWindow(const WindowOptions& options,
                                                                       WindowHandler& handler) {
  requireMain("NewWindow");
  auto window = std::make_shared<TestWindow>(*this, options, handler);
  // The backend shares ownership, so a window stays readable through windows() after the caller
  // drops its pointer.
  windows_.push_back(window);
  return window;
}

base::Result<std::shared_ptr<Tray>> TestBackend::NewTray(TrayHandler& handler) {
  requireMain("NewTray");
  if (trayError) return base::Fail(trayError);
  trays_.push_back(std::make_shared<TestTray>(handler));
  return trays_.back();
}

base::Result<std::shared_ptr<FileWatch>> TestBackend::NewFileWatch(
    std::function<void(const FileWatchNotice&)> notice) {
  requireMain("NewFileWatch");
  fileWatches_.push_back(std::make_shared<TestFileWatch>(std::move(notice)));
  return std::shared_ptr<FileWatch>(fileWatches_.back());
}

void TestBackend::SetApplicationMenu(const Menu& menu) {
  requireMain("SetApplicationMenu");
  ++applicationMenus_;
  // Each call makes a new Menu object, so a test that copied the earlier shared pointer still sees
  // the earlier menu.
  applicationMenu_ = std::make_shared<const Menu>(menu);
}

void TestBackend::UpdateMenuItem(const MenuItem& item) {
  requireMain("UpdateMenuItem");
  updatedItems_.push_back(item);
}

void TestBackend::PopupMenu(const Menu& menu, platform::Window* window, const Point* point) {
  requireMain("PopupMenu");
  // The point is copied because the caller's pointer need only be valid during the call; the
  // window pointer is kept as it is, without ownership.
  popups_.push_back(Popup{.menu = std::make_shared<const Menu>(menu),
                          .window = window,
                          .point = point != nullptr ? std::optional<Point>(*point) : std::nullopt});
}

platform::Clipboard* TestBackend::Clipboard() {
  requireMain("Clipboard");
  return &clipboard_;
}

platform::Dialogs* TestBackend::Dialogs() {
  requireMain("Dialogs");
  return &dialogs_;
}

platform::Network* TestBackend::Network() {
  requireMain("Network");
  return &network_;
}

platform::Power* TestBackend::Power() {
  requireMain("Power");
  return &power_;
}

// Any thread, as the keychain is reached off the main thread.
platform::Secrets* TestBackend::Secrets() { return &secrets_; }

platform::Screen* TestBackend::Screen() {
  requireMain("Screen");
  return &screen_;
}

platform::Shell* TestBackend::Shell() {
  requireMain("Shell");
  return &shell_;
}

platform::Theme* TestBackend::Theme() {
  requireMain("Theme");
  return &theme_;
}

base::Result<void> TestBackend::RegisterHotkey(int, const std::string&) {
  requireMain("RegisterHotkey");
  return base::Fail(ErrUnsupported());
}

void TestBackend::UnregisterHotkey(int) { requireMain("UnregisterHotkey"); }

bool TestBackend::NotificationsSupported() {
  requireMain("NotificationsSupported");
  return notifications_.supported;
}

void TestBackend::ShowNotification(const Notification& notification,
                                   std::function<void(base::Error)> done) {
  requireMain("ShowNotification");
  notifications_.show(notification, std::move(done));
}

void TestBackend::RemoveNotification(const std::string& id) {
  requireMain("RemoveNotification");
  notifications_.removed.push_back(id);
}

void TestBackend::RemoveAllNotifications() {
  requireMain("RemoveAllNotifications");
  ++notifications_.removeAlls;
}

std::optional<std::map<char32_t, char32_t>> TestBackend::RadicalIdeographs(
    const std::string& postScriptName, const std::vector<char32_t>& radicals) {
  {
    std::lock_guard<std::mutex> lock(mu);
    radicalCalls_.emplace_back(postScriptName, radicals);
  }
  auto font = radicalFonts.find(postScriptName);
  // The call is already recorded here, even when it is answered with nullopt for an unknown font
  // or an empty request. A known font with no match gives an empty map instead.
  if (font == radicalFonts.end() || radicals.empty()) return std::nullopt;
  std::map<char32_t, char32_t> out;
  for (char32_t r : radicals) {
    auto it = font->second.find(r);
    // Radicals that are missing or map to 0 are left out. With a font of {0x2F00: 0x4E00, 0x2F01:
    // 0}, asking for both returns only 0x2F00 to 0x4E00.
    if (it != font->second.end() && it->second != 0) out[r] = it->second;
  }
  return out;
}

std::vector<std::pair<std::string, std::vector<char32_t>>> TestBackend::radicalCalls() {
  // Returns a copy made under the lock, since RadicalIdeographs may append from another thread.
  std::lock_guard<std::mutex> lock(mu);
  return radicalCalls_;
}

base::Result<void> TestBackend::ReplaceFile(const std::string& target, const std::string& source) {
  requireMain("ReplaceFile");
  // rename takes the source first, the reverse of this method's parameter order.
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    return base::Fail(base::Errorf("rename {} {}: {}", source, target, std::strerror(errno)));
  }
  return base::Ok();
}

}  // namespace orvo::platform::testbackend
