#pragma once

// What the "Software Update" window shows and how it answers: a View is a
// plain record (title, message, detail, release notes, progress bar,
// checkbox and a row of buttons) that a window renders as it stands; a
// Button names the Action its press answers. Session is what a window opener
// may use of the check's session; window is what the show functions need of
// a window. The view builders make the views of one check's dialogue from
// the session's texts.
//
//   View v = availableView(t, app, {"2.0", "- faster"}, /*automaticDownloads=*/false);
//   std::string json = viewJSON(v);  // what the web page receives
//
// Thread contract: records and pure functions; Session and window say their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "orvo/plugins/updater/internal/frontend/texts.h"
#include "orvo/plugins/updater/internal/markdown/markdown.h"

namespace orvo {
class Window;
namespace ui {
struct Content;
}  // namespace ui
}  // namespace orvo

namespace orvo::updater::frontend {

// "ok", "cancel", "skip", "later", "install", "relaunch", or "close", which
// no button offers: wait's answer once the session's context has ended.
using Action = std::string;

struct Button {
  Action action;
  std::string Label;
  bool Default = false;
  bool Cancel = false;
  bool Aside = false;
  bool Disabled = false;

  bool operator==(const Button&) const = default;
};

struct View {
  int Prompt = 0;
  bool Release = false;
  std::string Title;
  std::string Message;
  std::string Detail;
  std::vector<markdown::Block> Notes;  // never written to JSON
  bool Bar = false;
  double Progress = 0;  // 0 to 1, or -1 for an indeterminate bar
  bool Checkbox = false;
  bool Checked = false;
  std::vector<Button> Buttons;
};

// The view's JSON object members, false, empty and 0 values left out except
// for "prompt", "title", "buttons", "action" and "label"; extra members are
// appended before the closing brace (the web page adds "notes").
std::string viewJSON(const View& view, std::string_view extra = {});

// The fixed texts a window needs besides the view.
struct Texts {
  std::string Title;
  std::string ReleaseNotes;
  std::string AutomaticDownloads;
  std::string Lang;
  bool RTL = false;
};
Texts texts(const text& t);

// What the views need of the application.
struct appInfo {
  std::string name;
  std::string version;
  bool production = false;  // a production build, or ORVO_ENV=production
};

// An offered update: its version, release notes and installation.
struct release {
  std::string version;
  std::string notes;
  std::function<base::Result<void>(const base::Context&,
                                   const std::function<void(int64_t, int64_t)>&)>
      install;
};

Button ok(const text& t);
Button cancel(const text& t, bool disabled);

View checkingView(const text& t);
View upToDateView(const text& t, const appInfo& app);
View unavailableView(const text& t, const appInfo& app);
View errorView(const text& t, const std::string& message, const base::Error& err);
View availableView(const text& t, const appInfo& app, const release& r, bool automaticDownloads);
View downloadingView(const text& t, int64_t done, int64_t total);
View installingView(const text& t);
View readyView(const text& t, const appInfo& app, const release& r);

// A queue that is closed once: watchers wait for the view after the current one.
class changeSignal {
 public:
  changeSignal();
  void close();
  // The context that ends when the signal is closed.
  const base::Context& done() const { return ctx_; }

 private:
  base::Context ctx_;
  base::CancelFunc cancel_;
};

// Blocks until either context ends: a watcher waits for the next view or
// the end of its session or call.
void waitEither(const base::Context& a, const base::Context& b);

// What the show functions need of a window; the plug-in adapts the framework
// Window to it.
class window {
 public:
  virtual ~window() = default;
  virtual void Focus() = 0;
  virtual bool IsVisible() = 0;
  virtual std::function<void()> OnClosed(std::function<void()> fn) = 0;
  virtual void Show() = 0;
  virtual void ShowInactive() = 0;
};

// What an opener may use of the check's session. Current, Fit, Respond and
// User are safe from any thread.
class Session {
 public:
  virtual ~Session() = default;
  // A copy of the current view and the signal closed at its next change.
  virtual std::pair<View, std::shared_ptr<changeSignal>> Current() = 0;
  // Ends when the session is cancelled or closed.
  virtual base::Context Done() = 0;
  virtual void Fit(int width, int height) = 0;
  // The icon's bytes; empty for none.
  virtual std::string Icon() = 0;
  // Creates the hidden update window around content (null: a web page).
  virtual std::shared_ptr<orvo::Window> NewWindow(std::shared_ptr<const ui::Content> content) = 0;
  virtual void Respond(int prompt, const Action& action, bool automaticDownloads) = 0;
  virtual frontend::Texts Texts() = 0;
  virtual bool User() = 0;
};

// What the show functions ask of the application.
struct activation {
  std::function<bool()> isActive;
  std::function<std::string()> policy;  // "regular", "accessory" or "prohibited"
  std::function<void()> focus;
  std::function<std::function<void()>(std::function<void()>)> onDidBecomeActive;
  bool macOS = true;
};
// The application's own.
activation appActivation();

// Makes a new window visible: at once when forced or when the application is
// active; else, with a Dock icon, once the user activates the application.
void show(const std::shared_ptr<window>& w, bool force, const activation& app);
// Shows and focuses the window the first time the application becomes
// active, unless the window closes first.
void showWhenActive(const std::shared_ptr<window>& w, const activation& app);

}  // namespace orvo::updater::frontend
