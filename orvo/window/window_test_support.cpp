#include "orvo/window/window_test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orvo::testing {

WindowApp::WindowApp() {
  Application::Options options;
  options.newBackend = [this] {
    auto made = std::make_unique<TestBackend>();
    backend_ = made.get();
    return made;
  };
  options.exit = [this](int) { backend_->StopLoop(); };
  app_ = std::make_unique<Application>(std::move(options));
  scoped_ = std::make_unique<ScopedApp>(*app_);
  app_->backend();  // made here: this thread is the main thread
  // A test window keeps a reference to its framework window's handler, which
  // lives as long as that window: every window made lives as long as the test.
  app_->OnWindowCreated([this](const std::shared_ptr<Window>& w) { made_.push_back(w); });
}

WindowApp::~WindowApp() = default;

void RunPending() {
  bool done = false;
  App().post([&] { done = true; });
  while (!done) App().backend().Step();
}

TestWindow& WindowApp::native(Window& w) {
  // Closed windows too: by the handler the window was made with.
  // By address alone, newest first: the handler of a window the test forgot
  // may be gone and its address taken by a later window's.
  const std::vector<std::shared_ptr<TestWindow>>& made = backend_->windows();
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (&(*it)->handler() == w.handler()) return **it;
  ADD_FAILURE() << "no test window for window " << w.ID();
  return *backend_->windows().front();
}

void WindowApp::forget(const Window& w) {
  std::erase_if(made_, [&](const std::shared_ptr<Window>& kept) { return kept.get() == &w; });
}

void RecordingContent::AttachContent(ui::Conn& conn) const {
  std::shared_ptr<ContentLog> log = log_;
  log->conn = &conn;
  conn.Changed = [log] { ++log->changed; };
  conn.ThemeChanged = [log] { ++log->themeChanged; };
  conn.LocaleChanged = [log] { ++log->localeChanged; };
  conn.ActiveChanged = [log] { ++log->activeChanged; };
  conn.TitleBarChanged = [log] { ++log->titleBarChanged; };
  conn.Detach = [log] {
    ++log->detached;
    log->conn = nullptr;
  };
  conn.Capture = [log] { return log->picture; };
  conn.ToggleDevTools = [log] { ++log->devToolsToggled; };
  conn.Event = [log](const platform::SurfaceEvent& event) {
    log->events.push_back(event.Kind);
    return log->consume ? log->consume(event) : false;
  };
}

ContentWindow NewContentWindow(WindowOptions options) {
  auto log = std::make_shared<ContentLog>();
  options.Content = std::make_shared<RecordingContent>(log);
  return {NewWindow(std::move(options)), log};
}

void WindowApp::later(std::function<void()> fn) {
  ++pending_;
  // Two hops: a task posted by the first hop's neighbours runs before fn.
  app_->post([this, fn = std::move(fn)]() mutable {
    app_->post([this, fn = std::move(fn)] {
      fn();
      --pending_;
    });
  });
}

std::function<void()> WindowApp::hold() {
  ++held_;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  return [this, ended] {
    if (ended->exchange(true)) return;
    app_->post([this] {
      if (--held_ == 0 && finishing_) finish();
    });
  };
}

void WindowApp::finish() {
  // Waits for the test's own later steps, which may post further ones.
  if (pending_ > 0) {
    app_->post([this] { finish(); });
    return;
  }
  // The loop idles meanwhile: the last hold's end calls this again.
  if (held_ > 0) {
    finishing_ = true;
    return;
  }
  for (const std::shared_ptr<Window>& w : Windows()) w->destroy();
  app_->Quit();
}

void WindowApp::runWith(std::function<void()> fn) {
  app_->WhenReady([this, fn = std::move(fn)] {
    fn();
    app_->post([this] { finish(); });
  });
  base::Result<void> ran = app_->Run();
  ASSERT_TRUE(ran.has_value()) << ran.error().Message();
}

}  // namespace orvo::testing
