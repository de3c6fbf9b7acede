#include "orvo/plugins/updater/updater_test_support.h"

#include <gtest/gtest.h>

#include "base/filepath.h"
#include "base/files.h"
#include "base/go.h"
#include "orvo/window/window.h"

namespace orvo::updater::testing {

void FakeWindow::Focus() {
  std::lock_guard lock(mu);
  calls_.push_back("focus");
}

bool FakeWindow::IsVisible() {
  std::lock_guard lock(mu);
  return visible;
}

std::function<void()> FakeWindow::OnClosed(std::function<void()> fn) {
  auto held = std::make_shared<std::function<void()>>(std::move(fn));
  std::lock_guard lock(mu);
  closed.push_back(held);
  return [this, held] {
    std::lock_guard lock(mu);
    std::erase(closed, held);
  };
}

void FakeWindow::Show() {
  std::lock_guard lock(mu);
  visible = true;
  calls_.push_back("show");
}

void FakeWindow::ShowInactive() {
  std::lock_guard lock(mu);
  visible = true;
  calls_.push_back("show inactive");
}

void FakeWindow::SetContentSize(int width, int height) {
  std::lock_guard lock(mu);
  calls_.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
}

void FakeWindow::Center() {
  std::lock_guard lock(mu);
  calls_.push_back("center");
}

void FakeWindow::Close() {
  std::vector<std::shared_ptr<std::function<void()>>> listeners;
  {
    std::lock_guard lock(mu);
    calls_.push_back("close");
    visible = false;
    listeners = closed;
  }
  for (auto& fn : listeners) (*fn)();
}

std::vector<std::string> FakeWindow::calls() {
  std::lock_guard lock(mu);
  return calls_;
}

Harness::Harness(Options options, base::TimePoint start)
    : clock(start), options_(std::move(options)) {
  base::Result<std::string> dir = base::MkdirTemp("", "updater-test-*");
  EXPECT_TRUE(dir.has_value());
  dir_ = dir.value_or("");
  outcome = [] { return std::optional<release>(); };
}

Harness::~Harness() {
  if (u_) {
    if (std::shared_ptr<session> s = u_->current()) s->close();
  }
  waitIdle();
  opened.clear();
  u_.reset();
  (void)base::RemoveAll(dir_);  // a temporary folder of this test only
}

hooks Harness::makeHooks() {
  hooks made{
      .enabled = [this] { return enabled; },
      .relaunch =
          [this] {
            std::lock_guard lock(mu_);
            relaunches++;
          },
      .app =
          [this] {
            return frontend::appInfo{"Kuvo", version, true};
          },
      .locale = [this] { return locale; },
      .checkRelease = [this](const base::Context&) -> base::Result<std::optional<release>> {
        std::unique_lock lock(mu_);
        checks++;
        cv_.wait(lock, [&] { return gateOpen; });
        auto answer = outcome;
        lock.unlock();
        return answer();
      },
      .clock = &clock,
      .userData = [this]() -> base::Result<std::string> { return dir_; },
      .resources = []() -> base::Result<std::string> {
        return base::Fail(base::Error::New("no resources"));
      },
      .whenReady = [](std::function<void()>) {},
      .onResume =
          [this](std::function<void()> fn) {
            std::lock_guard lock(mu_);
            resumeListeners_.push_back(std::move(fn));
            return std::function<void()>([] {});
          },
      .go =
          [this](std::function<void()> fn) {
            {
              std::lock_guard lock(mu_);
              running_++;
            }
            base::Go([this, fn = std::move(fn)] {
              fn();
              std::lock_guard lock(mu_);
              running_--;
              cv_.notify_all();
            });
          },
      .newWindow =
          [this](const orvo::WindowOptions& o, std::shared_ptr<const ui::Content>) {
            auto w = std::make_shared<FakeWindow>();
            w->options = o;
            std::lock_guard lock(mu_);
            windows.push_back(w);
            return std::shared_ptr<sessionWindow>(w);
          },
      .activation = {.isActive = [] { return true; },
                     .policy = [] { return std::string("regular"); },
                     .focus = [] {},
                     .onDidBecomeActive =
                         [](std::function<void()>) { return std::function<void()>([] {}); }},
  };
  if (adjustHooks) adjustHooks(made);
  return made;
}

updater& Harness::u() { return *shared(); }

std::shared_ptr<updater> Harness::shared() {
  if (!u_) {
    u_ = std::make_shared<updater>(
        options_,
        [this](const std::shared_ptr<frontend::Session>& s) {
          if (opener) {
            opener(s);
            std::lock_guard lock(mu_);
            opened.push_back(s);
            cv_.notify_all();
            return;
          }
          {
            std::lock_guard lock(mu_);
            opened.push_back(s);
            cv_.notify_all();
          }
          s->NewWindow(nullptr);
          std::shared_ptr<FakeWindow> w;
          {
            std::lock_guard lock(mu_);
            w = windows.back();
          }
          frontend::show(w, s->User(), makeHooks().activation);
        },
        makeHooks());
  }
  return u_;
}

std::string Harness::statePath() const { return base::filepath::Join({dir_, "updater.json"}); }

std::string Harness::stateBytes() const { return base::ReadFile(statePath()).value_or(""); }

void Harness::writeState(const std::string& bytes) {
  ASSERT_TRUE(base::WriteFile(statePath(), bytes, 0644));
}

void Harness::waitIdle() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return running_ == 0; });
}

View Harness::waitView(const std::string& title) {
  for (;;) {
    std::shared_ptr<session> s = u().current();
    if (!s) {
      std::unique_lock lock(mu_);
      cv_.wait_for(lock, std::chrono::milliseconds(5));
      continue;
    }
    auto [view, changed] = s->Current();
    if (view.Title == title) return view;
    changed->done().WaitFor(std::chrono::milliseconds(50));
  }
}

void Harness::respond(const Action& action, bool automaticDownloads) {
  std::shared_ptr<session> s = u().current();
  ASSERT_NE(s, nullptr);
  s->Respond(s->Current().first.Prompt, action, automaticDownloads);
}

size_t Harness::waitOpened(size_t n) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return opened.size() >= n; });
  return opened.size();
}

void Harness::beginAsync(bool user) {
  std::shared_ptr<updater> self = shared();
  self->h().go([self, user] { self->begin(user); });
}

void Harness::resume() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard lock(mu_);
    listeners = resumeListeners_;
  }
  for (auto& fn : listeners) fn();
}

void Harness::openGate() {
  std::lock_guard lock(mu_);
  gateOpen = true;
  cv_.notify_all();
}

release Harness::offer(const std::string& version, const std::string& notes) {
  return release{.version = version,
                 .notes = notes,
                 .install = [this](const base::Context&,
                                   const std::function<void(int64_t, int64_t)>& progress) {
                   progress(0, 2000000);
                   progress(1000000, 2000000);
                   progress(2000000, 2000000);
                   std::lock_guard lock(mu_);
                   installs++;
                   return base::Ok();
                 }};
}

}  // namespace orvo::updater::testing
