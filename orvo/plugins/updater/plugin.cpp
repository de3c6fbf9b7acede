#include <atomic>

#include "base/filepath.h"
#include "base/files.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/plugins/updater/web_window.h"

namespace orvo::updater {

namespace {

constexpr base::Duration kDefaultInterval = std::chrono::hours(24);
constexpr base::Duration kFirstCheck = std::chrono::seconds(10);
// The state is a few short members. It is read without following a link or
// waiting on a pipe, so that a hand-made file in its place reads as none
// rather than holding every check (and the caller of savedState) or filling
// memory.
constexpr int64_t kStateFileCap = 64 << 10;

// The process's single active updater, set once at setup.
std::atomic<updater*> activeUpdater{nullptr};
std::mutex activeMu;  // guards activeShared
std::weak_ptr<updater> activeShared;

Options withDefaults(Options opts) {
  if (opts.Interval <= base::Duration::zero()) opts.Interval = kDefaultInterval;
  return opts;
}

}  // namespace

updater::updater(Options opts, Opener open, hooks h)
    : opts_(withDefaults(std::move(opts))), open_(std::move(open)), h_(std::move(h)) {}

updater::~updater() {
  updater* self = this;
  activeUpdater.compare_exchange_strong(self, nullptr);
}

std::shared_ptr<updater> updater::active() {
  if (activeUpdater.load() == nullptr) return nullptr;
  std::lock_guard lock(activeMu);
  return activeShared.lock();
}

base::Error updater::setup() {
  if (base::Error err = frontend::checkStrings(opts_.Strings)) return err;
  updater* none = nullptr;
  {
    std::lock_guard lock(activeMu);
    if (!activeUpdater.compare_exchange_strong(none, this)) {
      return base::Error::New("another updater plugin is used");
    }
    activeShared = weak_from_this();
  }
  h_.whenReady([self = shared_from_this()] { self->h_.go([self] { self->start(); }); });
  return {};
}

std::shared_ptr<const frontend::text> updater::text() {
  std::string lang = opts_.Language.empty() ? h_.locale() : opts_.Language;
  std::lock_guard lock(textMu);
  if (!txt || txtLang != lang) {
    txt = std::make_shared<const frontend::text>(frontend::newText(lang, opts_.Strings));
    txtLang = lang;
  }
  return txt;
}

std::shared_ptr<session> updater::current() {
  std::lock_guard lock(mu);
  return session_;
}

state updater::savedState() {
  load();
  std::lock_guard lock(mu);
  return state_;
}

void updater::load() {
  std::call_once(loadOnce, [this] {
    base::Result<std::string> folder = h_.userData();
    if (!folder) return;
    std::lock_guard lock(mu);
    file = base::filepath::Join({*folder, "updater.json"});
    base::Result<std::string> bytes = base::ReadFileCapped(file, kStateFileCap);
    if (!bytes) return;
    // A malformed file is left as it is until the next save replaces it.
    if (base::Result<state> read = decodeState(*bytes)) state_ = *read;
  });
}

void updater::update(const std::function<void(state&)>& change) {
  load();
  std::lock_guard lock(mu);
  change(state_);
  saveLocked();
}

void updater::saveLocked() {
  if (file.empty()) return;
  std::string tmp = file + ".tmp";
  // A failed write keeps the old file; the state lives on in memory.
  if (!base::WriteFile(tmp, encodeState(state_), 0644)) return;
  (void)base::Rename(tmp, file);  // a failure leaves the old file, as above
}

bool updater::automaticChecks() const {
  return state_.AutomaticChecks ? *state_.AutomaticChecks : !opts_.DisableAutomaticChecks;
}

void updater::start() {
  if (!h_.enabled()) return;
  load();
  {
    std::lock_guard lock(mu);
    running = true;
  }
  std::weak_ptr<updater> weak = weak_from_this();
  std::function<void()> remove = h_.onResume([weak] {
    if (auto self = weak.lock()) self->h_.go([self] { self->schedule(); });
  });
  {
    std::lock_guard lock(mu);
    removeResume = std::move(remove);
  }
  schedule();
}

void updater::schedule() {
  std::lock_guard lock(mu);
  if (timer) timer->Stop();
  timer.reset();
  if (!running || session_ || installed || !automaticChecks()) return;
  base::Duration delay = kFirstCheck;
  if (launchChecked) {
    base::TimePoint now = h_.clock->Now();
    delay = std::max(nextCheck(state_.LastCheck, failed, opts_.Interval, now) - now, kFirstCheck);
  }
  std::weak_ptr<updater> weak = weak_from_this();
  timer = h_.clock->AfterFunc(delay, [weak] {
    if (auto self = weak.lock()) self->h_.go([self] { self->begin(false); });
  });
}

void updater::begin(bool user) {
  load();
  std::shared_ptr<const frontend::text> t = text();
  std::shared_ptr<session> s;
  {
    std::unique_lock lock(mu);
    if (std::shared_ptr<session> open = session_) {
      lock.unlock();
      if (user) open->promote();
      return;
    }
    if (!user && installed) return;
    s = std::make_shared<session>(shared_from_this(), t, user);
    session_ = s;
    launchChecked = true;
    if (timer) timer->Stop();
    timer.reset();
  }
  run(s);
}

void updater::run(const std::shared_ptr<session>& s) {
  const frontend::text& t = s->texts();
  if (!h_.enabled()) {
    s->set(frontend::unavailableView(t, h_.app()));
    s->show();
    s->wait();
    end(s);
    return;
  }
  std::optional<release> ready;
  {
    std::lock_guard lock(mu);
    ready = installed;
  }
  if (ready) {
    offerRelaunch(s, *ready);
    end(s);
    return;
  }
  s->set(frontend::checkingView(t));
  if (s->User()) s->show();
  base::Result<std::optional<release>> found = h_.checkRelease(s->context());
  if (s->context().Done()) {
    end(s);
    return;
  }
  checked(found ? base::Error() : found.error());
  if (!found) {
    if (s->User()) {
      s->set(frontend::errorView(t, t.CheckError, found.error()));
      s->wait();
    }
    end(s);
    return;
  }
  if (!*found) {
    if (s->User()) {
      s->set(frontend::upToDateView(t, h_.app()));
      s->wait();
    }
    end(s);
    return;
  }
  const release& r = **found;
  bool skipped;
  bool automaticDownloads;
  {
    std::lock_guard lock(mu);
    skipped = r.version == state_.SkippedVersion;
    automaticDownloads = state_.AutomaticDownloads;
  }
  if (!s->User() && skipped) {
    end(s);
    return;
  }
  if (!s->User() && automaticDownloads) {
    install(s, r);
    end(s);
    return;
  }
  s->set(frontend::availableView(t, h_.app(), r, automaticDownloads));
  s->show();
  auto [action, choice] = s->wait();
  if (action == "close") {
    end(s);
    return;
  }
  update([&, choice = choice, action = action](state& st) {
    st.AutomaticDownloads = choice;
    if (action == "skip") st.SkippedVersion = r.version;
  });
  if (action == "install") install(s, r);
  end(s);
}

void updater::checked(const base::Error& err) {
  if (err) {
    std::lock_guard lock(mu);
    failed = h_.clock->Now();
    saveLocked();
    return;
  }
  {
    std::lock_guard lock(mu);
    failed.reset();
  }
  base::TimePoint now = h_.clock->Now();
  update([now](state& st) { st.LastCheck = now; });
}

void updater::install(const std::shared_ptr<session>& s, const release& r) {
  const frontend::text& t = s->texts();
  s->set(frontend::downloadingView(t, 0, 0));
  base::Result<void> done = r.install(s->context(), [&](int64_t got, int64_t total) {
    s->set(got < total ? frontend::downloadingView(t, got, total) : frontend::installingView(t));
  });
  if (s->context().Done()) return;
  bool visible = s->User() || s->isShown();
  if (done) {
    {
      std::lock_guard lock(mu);
      installed = r;
    }
    if (visible) offerRelaunch(s, r);
    return;
  }
  if (!visible) return;
  s->set(frontend::errorView(t, t.InstallError, done.error()));
  s->show();
  s->wait();
}

void updater::offerRelaunch(const std::shared_ptr<session>& s, const release& r) {
  s->set(frontend::readyView(s->texts(), h_.app(), r));
  s->show();
  if (s->wait().first == "relaunch") h_.relaunch();
}

void updater::end(const std::shared_ptr<session>& s) {
  {
    std::lock_guard lock(mu);
    if (session_ == s) session_.reset();
  }
  s->close();
  schedule();
}

orvo::Plugin newPlugin(Options options, Opener open) {
  auto u = std::make_shared<updater>(std::move(options), std::move(open), appHooks());
  return orvo::Plugin{
      .Name = "updater", .Service = serviceFor(u), .Setup = [u] { return u->setup(); }};
}

void CheckForUpdates() {
  std::shared_ptr<updater> u = updater::active();
  if (!u)
    base::Fatal("updater: the plugin is not used: call orvo.Use(updater.Plugin) before App.Run");
  u->h().go([u] { u->begin(true); });
}

}  // namespace orvo::updater
