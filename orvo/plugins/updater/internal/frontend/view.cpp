/*
 * Fills the records that an update window renders, writes them as JSON, and decides when a new
 * window may come to the front. Each stage of an update has its own builder, which combines the
 * session's texts with the application's name and version. show settles the visible cases itself
 * and hands a regular application in the background to showWhenActive, where an activation
 * listener and a close listener race for one shared record. waitEither lets a watcher block on two
 * contexts at once, typically a changeSignal and the end of a session.
 */
#include "orvo/plugins/updater/internal/frontend/view.h"

#include <condition_variable>
#include <mutex>

#include "base/json.h"
#include "orvo/app.h"

namespace orvo::updater::frontend {

namespace {

// The size test works because every object starts as the single character "{": the first key finds
// size 1 and gets no comma, each later key gets one.
void member(std::string& out, std::string_view key) {
  if (out.size() > 1) out += ',';
  base::AppendJSONString(out, key);
  out += ':';
}

void textMember(std::string& out, std::string_view key, std::string_view value, bool always) {
  if (value.empty() && !always) return;
  member(out, key);
  base::AppendJSONString(out, value);
}

void boolMember(std::string& out, std::string_view key, bool value) {
  if (!value) return;
  member(out, key);
  out += "true";
}

View statusView(std::string title, std::string message, Button button) {
  return View{
      .Title = std::move(title), .Message = std::move(message), .Buttons = {std::move(button)}};
}

}  // namespace

std::string viewJSON(const View& view, std::string_view extra) {
  std::string out = "{";
  member(out, "prompt");
  out += std::to_string(view.Prompt);
  boolMember(out, "release", view.Release);
  textMember(out, "title", view.Title, true);
  textMember(out, "message", view.Message, false);
  textMember(out, "detail", view.Detail, false);
  boolMember(out, "bar", view.Bar);
  // Zero is left out while -1 is written, so a download at 0 of 5000000 bytes sends "bar" without
  // "progress".
  if (view.Progress != 0) {
    member(out, "progress");
    base::AppendJSONFloat(out, view.Progress);
  }
  boolMember(out, "checkbox", view.Checkbox);
  boolMember(out, "checked", view.Checked);
  member(out, "buttons");
  out += '[';
  for (size_t k = 0; k < view.Buttons.size(); k++) {
    const Button& b = view.Buttons[k];
    if (k > 0) out += ',';
    // Each button is built in its own string, as member() decides on the comma from the length of
    // the string it is given; written straight into out, the first key would follow "{" with a
    // comma.
    std::string one = "{";
    textMember(one, "action", b.action, true);
    textMember(one, "label", b.Label, true);
    boolMember(one, "default", b.Default);
    boolMember(one, "cancel", b.Cancel);
    boolMember(one, "aside", b.Aside);
    boolMember(one, "disabled", b.Disabled);
    out += one + '}';
  }
  out += ']';
  // Copied as it stands, right after the "buttons" array, so a non-empty extra must begin with a
  // comma and hold finished JSON members.
  out += extra;
  out += '}';
  return out;
}

Texts texts(const text& t) {
  return Texts{.Title = t.Title,
               .ReleaseNotes = t.ReleaseNotes,
               .AutomaticDownloads = t.AutomaticDownloads,
               .Lang = t.lang,
               .RTL = t.rtl};
}

// The status views offer this button alone, so it carries both the default and the cancel role.
Button ok(const text& t) {
  return Button{.action = "ok", .Label = t.OK, .Default = true, .Cancel = true};
}

Button cancel(const text& t, bool disabled) {
  return Button{.action = "cancel", .Label = t.Cancel, .Cancel = true, .Disabled = disabled};
}

View checkingView(const text& t) {
  return View{.Title = t.Checking, .Bar = true, .Progress = -1, .Buttons = {cancel(t, false)}};
}

View upToDateView(const text& t, const appInfo& app) {
  return statusView(t.UpToDate, text::format(t.UpToDateMessage, {app.name, app.version}), ok(t));
}

View unavailableView(const text& t, const appInfo& app) {
  std::string message =
      app.production ? text::format(t.UnavailableMessage, {app.name}) : t.DevelopmentBuild;
  return statusView(t.Unavailable, std::move(message), ok(t));
}

View errorView(const text& t, const std::string& message, const base::Error& err) {
  View v = statusView(t.Error, message, ok(t));
  v.Detail = err.Message();
  return v;
}

View availableView(const text& t, const appInfo& app, const release& r, bool automaticDownloads) {
  // Parsed before the view is built because Release depends on the result: notes of blank lines
  // give no blocks, and Release stays false.
  std::vector<markdown::Block> notes = markdown::Parse(r.notes);
  bool hasNotes = !notes.empty();
  return View{
      .Release = hasNotes,
      .Title = text::format(t.Available, {app.name}),
      .Message = text::format(t.AvailableMessage, {app.name, r.version, app.version}),
      .Notes = std::move(notes),
      .Checkbox = true,
      .Checked = automaticDownloads,
      .Buttons = {Button{.action = "skip", .Label = t.Skip, .Aside = true},
                  Button{.action = "later", .Label = t.RemindLater, .Cancel = true},
                  Button{.action = "install", .Label = t.Install, .Default = true}},
  };
}

View downloadingView(const text& t, int64_t done, int64_t total) {
  View v{.Title = t.Downloading, .Bar = true, .Progress = -1, .Buttons = {cancel(t, false)}};
  // A total of 0 or less means the size is not known: the bar stays at -1 and no message is set.
  // The test also guards the division; 1234567 of 2500000 gives about 0.49.
  if (total > 0) {
    v.Message = text::format(t.Progress, {t.megabytes(done), t.megabytes(total)});
    v.Progress = static_cast<double>(done) / static_cast<double>(total);
  }
  return v;
}

View installingView(const text& t) {
  return View{.Title = t.Installing, .Bar = true, .Progress = -1, .Buttons = {cancel(t, true)}};
}

View readyView(const text& t, const appInfo& app, const release& r) {
  return View{.Title = t.Ready,
              .Message = text::format(t.ReadyMessage, {app.name, r.version}),
              .Buttons = {Button{.action = "later", .Label = t.Later, .Cancel = true},
                          Button{.action = "relaunch", .Label = t.Relaunch, .Default = true}}};
}

changeSignal::changeSignal() { std::tie(ctx_, cancel_) = base::WithCancel(base::Background()); }

void changeSignal::close() { cancel_(); }

activation appActivation() {
  return activation{
      .isActive = [] { return App().IsActive(); },
      .policy = [] { return App().ActivationPolicy(); },
      .focus = [] { App().Focus(); },
      .onDidBecomeActive =
          [](std::function<void()> fn) { return App().OnDidBecomeActive(std::move(fn)); },
      // This build is the macOS one, over the stand-in frameworks elsewhere.
      .macOS = true,
  };
}

void waitEither(const base::Context& a, const base::Context& b) {
  struct waker {
    std::mutex mu;
    std::condition_variable cv;
    bool woken = false;
  };
  // Shared with both callbacks, so one that runs after this function has returned still finds a
  // live mutex and flag.
  auto w = std::make_shared<waker>();
  auto wake = [w] {
    std::lock_guard lock(w->mu);
    w->woken = true;
    w->cv.notify_all();
  };
  std::function<bool()> stopA = a.AfterDone(wake);
  std::function<bool()> stopB = b.AfterDone(wake);
  {
    std::unique_lock lock(w->mu);
    // The flag outlasts the notification, so a context that ended before this wait is not missed,
    // and a spurious wake goes back to sleep.
    w->cv.wait(lock, [&] { return w->woken; });
  }
  stopA();
  stopB();
}

void show(const std::shared_ptr<window>& w, bool force, const activation& app) {
  if (force || app.isActive()) {
    w->Show();
    w->Focus();
    return;
  }
  if (!app.macOS) {
    w->ShowInactive();
    return;
  }
  if (app.policy() == "regular") {
    showWhenActive(w, app);
    return;
  }
  // Reached on macOS for any policy but "regular": the application is brought forward first, then
  // its window.
  app.focus();
  w->Show();
  w->Focus();
}

void showWhenActive(const std::shared_ptr<window>& w, const activation& app) {
  struct record {
    std::mutex mu;
    bool done = false;
    std::vector<std::function<void()>> removers;
  };
  auto r = std::make_shared<record>();
  auto finish = [r, w](bool showing) {
    std::vector<std::function<void()>> removers;
    {
      std::lock_guard lock(r->mu);
      // Whichever listener comes first wins; a second activation, or a close after it, ends here.
      if (r->done) return;
      r->done = true;
      removers = std::move(r->removers);
    }
    // The removers and the window are called with the lock released, so a call that leads back
    // into finish cannot deadlock.
    for (auto& remove : removers) remove();
    if (showing && !w->IsVisible()) {
      w->Show();
      w->Focus();
    }
  };
  // Registered outside the lock: a listener may fire at once, on this thread.
  std::function<void()> removeActive = app.onDidBecomeActive([finish] { finish(true); });
  std::function<void()> removeClosed = w->OnClosed([finish] { finish(false); });
  bool done;
  {
    std::lock_guard lock(r->mu);
    done = r->done;
    if (!done) r->removers = {removeActive, removeClosed};
  }
  // A listener that fired during registration found no removers stored, so they are run here
  // instead.
  if (done) {
    removeActive();
    removeClosed();
    return;
  }
  // Covers an activation that came between the caller's check and the registration, for which no
  // listener would fire. If finish has already run, this call does nothing.
  if (app.isActive()) finish(true);
}

}  // namespace orvo::updater::frontend
