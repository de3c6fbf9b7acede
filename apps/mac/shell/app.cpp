/*
 * Builds the App, joins the state model's callbacks to it and carries work between background
 * threads and the UI thread. newAppWith fills the hooks first and makes the state model last; from
 * then on changes come in through stateChanged, which redraws the windows and updates the tray.
 * Methods that need a window copy its pointer under mu and call it after letting go. The
 * relative-time methods note the earliest instant at which a shown text will change, and
 * askTurnFrame asks for one frame then.
 */
#include "apps/mac/shell/app.h"

#include <algorithm>
#include <utility>

#include "apps/mac/chat/session_files.h"
#include "apps/mac/config/distribution.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/internal/keychain/store.h"
#include "apps/mac/internal/zibapi/identity/store.h"
#include "apps/mac/views/formatting.h"
#include "apps/mac/views/shared_values.h"
#include "base/go.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/system/clipboard.h"
#include "orvo/system/secrets.h"
#include "orvo/system/theme.h"
#include "orvo/ui/core/element.h"
#include "orvo/window/window.h"

namespace kuvo::mac {

std::shared_ptr<zibapi::Store> credentialStore(const std::string& home) {
  // Emptiness is tested first because front() on an empty string is undefined. An empty or
  // relative home falls through to the keychain even when file stores are on.
  if (built::fileStores && !home.empty() && home.front() == '/') {
    return std::make_shared<credfile::Store>(prefFile(home, "credentials.json"));
  }
  return std::make_shared<keychain::Store>(orvo::Secrets());
}

std::unique_ptr<App> newAppWith(appstate::Deps deps, appOptions options) {
  // The constructor is private and only this function's friendship reaches it, so make_unique
  // cannot be used. The hooks below keep the raw pointer, which stays valid when the unique_ptr is
  // returned because the object itself does not move.
  std::unique_ptr<App> a(new App());
  App* app = a.get();
  app->clock = options.clock != nullptr ? options.clock : &base::RealClock();
  app->dispatch = [](std::function<void()> fn) { base::Go(std::move(fn)); };
  app->now = [clock = app->clock] { return clock->Now(); };
  app->sessionFiles = defaultSessionFilesDir(options.home);
  app->files = defaultPrefPaths(options.home);
  app->taskPageDefault = defaultTaskPageFile(options.home);
  app->setSource = options.setSource ? std::move(options.setSource) : [](const std::string& s) {
    orvo::App().Theme().SetSource(s);
  };
  app->setLocale = options.setLocale ? std::move(options.setLocale)
                                     : [](const std::string& tag) { orvo::App().SetLocale(tag); };
  app->drafts = std::make_shared<draftFile>(defaultDraftsFile(options.home));
  app->ask = [app](const std::string& title, const std::string& message, const std::string& detail,
                   const std::string& yes) { return app->dialogAsk(title, message, detail, yes); };
  app->confirm = [app](const std::string& title, const std::string& message,
                       const std::string& detail, const std::string& yes) {
    return app->dialogConfirm(title, message, detail, yes);
  };
  app->copyText = [](const std::string& text) { orvo::App().Clipboard().WriteText(text); };
  app->pickFolder = [app](const std::string& title, const std::string& button) {
    return app->dialogFolder(title, button);
  };
  app->agreement = std::make_shared<agreementGate>(defaultAgreementFile(options.home));
  app->newGuide = options.firstRun ? std::move(options.firstRun) : [](firstrun::Options o) {
    return firstrun::Needed() ? firstrun::New(std::move(o)) : nullptr;
  };
  // A clock or device name already in deps is kept, while the callbacks that follow replace
  // whatever deps held.
  if (deps.Clock == nullptr) deps.Clock = options.clock;
  if (!deps.DeviceName) deps.DeviceName = deviceName;
  deps.OnChange = [app] { app->stateChanged(); };
  deps.Notify = [app](const appstate::Notice& n) { app->notify(n); };
  deps.NotifyCircle = [app](const std::string& title, const std::string& body) {
    app->notifyCircle(title, body);
  };
  deps.NotifyDone = [app](const zibapi::OwnerSession& s) { app->notifyDone(s); };
  deps.NotifyChat = [app](const zibapi::Event& e) { app->notifyChat(e); };
  deps.NotifyTask = [app](const zibapi::Task& t) { app->notifyTask(t); };
  // Taken before deps is moved into the state model below.
  app->credStore = deps.Store;
  // Reports: sent through postReport; the build and log folder come with the log store.
  app->rep.sendReport = [app](const base::Context& ctx, const report::Report& r) {
    return app->postReport(ctx, r);
  };
  app->rep.crashChoiceFile = crashChoiceFileIn(options.home);
  app->featureList = featurePages();
  app->sidePaneFile = sidePaneFileIn(options.home);
  app->state = std::make_unique<appstate::State>(std::move(deps));
  return a;
}

App::~App() {
  // Only tests end an App; the program keeps it until the process ends. The
  // background work that calls back into it ends first, while every member is
  // still there: the tasks of the application context (never cancelled
  // otherwise) and the state model's, whose change hook is stateChanged.
  base::CancelFunc cancel;
  {
    std::lock_guard<std::mutex> lock(mu);
    cancel = cancel_;
  }
  if (cancel) cancel();
  // Done by hand because members are destroyed in reverse order of declaration: the windows, the
  // mutex and other fields declared after state would be gone before it.
  state.reset();
}

void App::run(std::function<void()> fn) {
  if (dispatch) return dispatch(std::move(fn));
  base::Go(std::move(fn));
}

void App::uiUpdate(std::function<void()> fn) {
  std::shared_ptr<orvo::Window> w = mainWindow();
  if (!w) {
    fn();
    return;
  }
  w->Update([this, fn = std::move(fn)] {
    // Runs before mu is taken, so fn may call methods that lock it. The settings window is read
    // only now, not when the work was posted, so one opened or closed in between is handled.
    fn();
    std::shared_ptr<orvo::Window> settings;
    {
      std::lock_guard<std::mutex> lock(mu);
      settings = settingsWin;
    }
    if (settings) settings->Invalidate();
  });
}

void App::uiStep(std::function<bool()> fn) {
  if (!mainWindow()) {
    // The answer is ignored, as there is no main window to redraw.
    fn();
    return;
  }
  orvo::App().post([this, fn = std::move(fn)] {
    if (fn()) invalidateWindows();
  });
}

void App::stateChanged() {
  if (state) {
    const appstate::Connection now = state->ConnectionNow();
    // Swapping and comparing in one atomic step lets a single caller act on each change. From
    // Starting to Online the old value differs and the block runs; the next report of Online gets
    // Online back and skips it.
    if (seenConnection.exchange(now) != now) {
      if (now == appstate::Connection::Online && phases) phases->Reached("online");
      // The account's housekeeping acts on these two at once (a join, the
      // waiting devices) rather than at its next tick.
      if (now == appstate::Connection::Online || now == appstate::Connection::Disabled) {
        wakeCloud();
      }
    }
  }
  frames.change(clock->Now());
  invalidateWindows();
  updateTray();
}

void App::invalidateWindows() {
  std::shared_ptr<orvo::Window> windows[3];
  {
    std::lock_guard<std::mutex> lock(mu);
    windows[0] = win;
    windows[1] = settingsWin;
    windows[2] = guideWin;
  }
  for (const auto& w : windows) {
    if (w) w->Invalidate();
  }
}

base::Context App::context() {
  std::lock_guard<std::mutex> lock(mu);
  return ctx_;
}

void App::setQuitting(bool q) {
  std::lock_guard<std::mutex> lock(mu);
  quitting = q;
}

bool App::quittingNow() {
  std::lock_guard<std::mutex> lock(mu);
  return quitting;
}

std::shared_ptr<orvo::Window> App::mainWindow() {
  std::lock_guard<std::mutex> lock(mu);
  return win;
}

void App::setSettingsWindow(std::shared_ptr<orvo::Window> w) {
  std::lock_guard<std::mutex> lock(mu);
  settingsWin = std::move(w);
}

void App::setFront(bool f) {
  // The state model is told every time, even when nothing changed; only the redraw below is
  // spared.
  if (state) state->SetFront(f);
  if (f == front) return;
  front = f;
  invalidateWindows();
}

void App::setSettingsFront(bool f) {
  // settingsOpen is read when the update runs, so a late report cannot mark a closed settings
  // window as being in front.
  uiUpdate([this, f] { settingsFront = f ? settingsOpen : false; });
  // Also reaches the guide window, which uiUpdate leaves out.
  invalidateWindows();
}

void App::sharedModals(const orvo::ui::Context& ctx) {
  teamRuleModal(ctx);
  questionModal(ctx);
  cloudAllowModal(ctx);
}

void App::redrawAt(std::optional<base::TimePoint> at) {
  // The window draws again when the text would read otherwise, not on a
  // timer of its own; a past instant would ask for frames without end.
  if (!at || *at <= now()) return;
  // The earliest instant wins: with texts that turn in 40 s and in 5 s, the frame is asked for in
  // 5 s, and the later one is noted again by that build.
  if (!relativeTurn || *at < *relativeTurn) relativeTurn = at;
}

void App::askTurnFrame(const orvo::ui::Context& ctx) {
  // The instant may have passed while the view was being built; the wait is then zero, not
  // negative.
  if (relativeTurn) ctx.After(std::max(*relativeTurn - now(), base::Duration(0)));
}

base::TimePoint App::relativeNow(int64_t ms) {
  const base::TimePoint t = now();
  redrawAt(relativeTextTurn(ms, t));
  return t;
}

std::string App::relative(int64_t ms) {
  // Called even when the text below comes from the table, since the turn has to be noted anew in
  // each build.
  const base::TimePoint t = relativeNow(ms);
  const std::optional<base::TimePoint> turn = relativeTextTurn(ms, t);
  relativeWords& words = relativeWords_;
  if (!turn) {
    words.made++;
    return relativeText(ms, t);
  }
  if (std::string language = formatLanguage(); language != words.language) {
    words.of.clear();
    words.language = std::move(language);
  }
  // Bounded by what a window shows between two changes of language; a
  // screenful is far below it.
  constexpr size_t kMaxWords = 4096;
  if (auto found = words.of.find(ms); found != words.of.end()) {
    const relativeWord& word = found->second;
    // The start counts and the end does not: a text made at second 100 that turns at 160 serves
    // 159 and is made again at 160. The lower bound matters when the clock is set back.
    if (word.from <= t && t < word.until) return word.text;
  } else if (words.of.size() >= kMaxWords) {
    // Only a new instant clears a full table; a stale entry that was found is overwritten in
    // place.
    words.of.clear();
  }
  relativeWord& word = words.of[ms];
  word = {.text = relativeText(ms, t), .from = t, .until = *turn};
  words.made++;
  return word.text;
}

void App::dropMainQuestion() {
  if (settingsFront || !asking) return;
  // Taken out before the question is cleared and called last, so the callback finds no question
  // showing and may ask another. While the settings window is in front the question stays.
  std::function<void(bool)> answer = std::move(asking->answer);
  asking.reset();
  askingOpen = false;
  if (answer) answer(false);
}

}  // namespace kuvo::mac
