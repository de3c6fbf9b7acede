#include <algorithm>

#include "base/filepath.h"
#include "base/files.h"
#include "orvo/plugins/updater/plugin_internal.h"
#include "orvo/window/window.h"

namespace orvo::updater {

namespace {

constexpr int kReleaseWidth = 620;
constexpr int kReleaseHeight = 440;
constexpr int kStatusWidth = 480;
constexpr int kStatusHeight = 148;

}  // namespace

session::session(std::shared_ptr<updater> owner, std::shared_ptr<const frontend::text> texts,
                 bool userCheck)
    : u(std::move(owner)),
      t(std::move(texts)),
      user(userCheck),
      changed(std::make_shared<frontend::changeSignal>()) {
  std::tie(ctx, cancel) = base::WithCancel(base::Background());
  // wait wakes when the context ends.
  ctx.AfterDone([q = responses] {
    std::lock_guard lock(q->mu);
    q->cv.notify_all();
  });
}

std::pair<View, std::shared_ptr<frontend::changeSignal>> session::Current() {
  std::lock_guard lock(mu);
  return {view, changed};
}

void session::Fit(int width, int height) {
  std::shared_ptr<sessionWindow> w;
  bool withRelease;
  {
    std::lock_guard lock(mu);
    w = win;
    withRelease = release_;
  }
  int baseWidth = withRelease ? kReleaseWidth : kStatusWidth;
  width = std::max(std::min(width, 1000), baseWidth);
  height = withRelease ? kReleaseHeight : std::clamp(height, 80, 600);
  if (w) w->SetContentSize(width, height);
}

std::string session::Icon() {
  if (!u->opts().Icon.empty()) return u->opts().Icon;
  base::Result<std::string> folder = u->h().resources();
  if (!folder) return {};
  base::Result<std::string> bytes = base::ReadFile(base::filepath::Join({*folder, "icon.png"}));
  return bytes ? *bytes : std::string();
}

std::shared_ptr<orvo::Window> session::NewWindow(std::shared_ptr<const ui::Content> content) {
  View first;
  {
    std::lock_guard lock(mu);
    first = view;
  }
  orvo::WindowOptions options{
      .Title = t->Title,
      .Width = first.Release ? kReleaseWidth : kStatusWidth,
      .Height = first.Release ? kReleaseHeight : kStatusHeight,
      .UseContentSize = true,
      .Hidden = true,
      .DisableResize = true,
      .DisableMaximize = true,
      .DisableFullScreen = true,
      .BackgroundColor = "light-dark(#ececec, #1e1e1e)",
  };
  std::shared_ptr<sessionWindow> w = u->h().newWindow(options, std::move(content));
  bool refit = false;
  bool withRelease;
  {
    std::lock_guard lock(mu);
    win = w;
    release_ = view.Release;
    withRelease = release_;
    refit = release_ != first.Release;
  }
  if (refit) fit(w, withRelease);
  w->OnClosed([cancel = cancel] { cancel(); });
  return w->framework();
}

void session::Respond(int prompt, const Action& action, bool automaticDownloads) {
  {
    std::lock_guard lock(mu);
    if (prompt != view.Prompt) return;
    auto offered =
        std::find_if(view.Buttons.begin(), view.Buttons.end(),
                     [&](const frontend::Button& b) { return b.action == action && !b.Disabled; });
    if (offered == view.Buttons.end()) return;
    view.Prompt++;
  }
  if (action == "cancel") {
    cancel();
    return;
  }
  std::lock_guard lock(responses->mu);
  if (responses->slot) return;
  responses->slot = response{action, automaticDownloads};
  responses->cv.notify_all();
}

bool session::User() {
  std::lock_guard lock(mu);
  return user;
}

bool session::isShown() {
  std::lock_guard lock(mu);
  return shown;
}

std::shared_ptr<sessionWindow> session::window() {
  std::lock_guard lock(mu);
  return win;
}

void session::set(View v) {
  std::shared_ptr<sessionWindow> resize;
  bool withRelease = false;
  std::shared_ptr<frontend::changeSignal> old;
  {
    std::lock_guard lock(mu);
    v.Prompt = view.Prompt;
    if (v.Buttons != view.Buttons) v.Prompt++;
    view = std::move(v);
    old = std::exchange(changed, std::make_shared<frontend::changeSignal>());
    if (win && view.Release != release_) {
      release_ = view.Release;
      resize = win;
      withRelease = release_;
    }
  }
  old->close();
  if (resize) fit(resize, withRelease);
}

void session::fit(const std::shared_ptr<sessionWindow>& w, bool withRelease) {
  w->SetContentSize(withRelease ? kReleaseWidth : kStatusWidth,
                    withRelease ? kReleaseHeight : kStatusHeight);
  w->Center();
}

void session::show() {
  std::lock_guard showLock(showMu);
  std::shared_ptr<sessionWindow> w;
  bool wasShown;
  bool isUser;
  {
    std::lock_guard lock(mu);
    if (ended) return;
    w = win;
    isUser = user;
    wasShown = std::exchange(shown, true);
  }
  if (!wasShown) {
    u->open()(shared_from_this());
    return;
  }
  if (isUser && w) {
    w->Show();
    w->Focus();
  }
}

void session::promote() {
  {
    std::lock_guard lock(mu);
    user = true;
  }
  show();
}

std::pair<Action, bool> session::wait() {
  std::unique_lock lock(responses->mu);
  responses->cv.wait(lock, [&] { return responses->slot.has_value() || ctx.Done(); });
  if (responses->slot) {
    response r = *std::exchange(responses->slot, std::nullopt);
    return {r.action, r.automaticDownloads};
  }
  return {"close", false};
}

void session::close() {
  cancel();
  std::shared_ptr<sessionWindow> w;
  {
    std::lock_guard showLock(showMu);
    std::lock_guard lock(mu);
    ended = true;
    w = win;
  }
  if (w) w->Close();
}

}  // namespace orvo::updater
