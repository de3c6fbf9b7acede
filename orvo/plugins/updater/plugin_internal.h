#pragma once

// The plug-in record and the session of one check, shared by the schedule,
// the session and the web window. Everything the plug-in asks of the
// application goes through hooks, which the package fills from the real
// application and tests from their own.
//
// Thread contract: updater and session are thread-safe. Lock order: a
// session's showMu, then its mu; the updater's mu is never held while a
// session's locks are taken, a window is shown, a check runs or a hook that
// may block is called.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "orvo/plugins/updater/internal/frontend/view.h"
#include "orvo/plugins/updater/updater.h"

namespace orvo {
struct WindowOptions;
}  // namespace orvo

namespace orvo::updater {

using frontend::Action;
using frontend::release;
using frontend::View;

// What the session needs of its window, beyond the show functions.
class sessionWindow : public frontend::window {
 public:
  virtual void SetContentSize(int width, int height) = 0;
  virtual void Center() = 0;
  virtual void Close() = 0;
  // The framework window behind it; null for a stand-in.
  virtual std::shared_ptr<orvo::Window> framework() = 0;
};

// The framework window as a sessionWindow.
std::shared_ptr<sessionWindow> windowOf(std::shared_ptr<orvo::Window> w);

struct hooks {
  std::function<bool()> enabled;
  std::function<void()> relaunch;
  std::function<frontend::appInfo()> app;  // name, version, production build
  std::function<std::string()> locale;
  std::function<base::Result<std::optional<release>>(const base::Context&)> checkRelease;
  base::Clock* clock = nullptr;
  std::function<base::Result<std::string>()> userData;
  std::function<base::Result<std::string>()> resources;
  std::function<void(std::function<void()>)> whenReady;
  // Adds a listener to the power module's resume list; returns its removal.
  std::function<std::function<void()>(std::function<void()>)> onResume;
  // Runs a function on a background task.
  std::function<void(std::function<void()>)> go;
  // Makes the hidden update window with these options and content.
  std::function<std::shared_ptr<sessionWindow>(const orvo::WindowOptions&,
                                               std::shared_ptr<const ui::Content>)>
      newWindow;
  frontend::activation activation;
};
// The real application's.
hooks appHooks();

// The saved state, "updater.json".
struct state {
  std::optional<bool> AutomaticChecks;
  bool AutomaticDownloads = false;
  std::string SkippedVersion;
  std::optional<base::TimePoint> LastCheck;
};
// Compact JSON, members in order, unset ones left out.
std::string encodeState(const state& s);
// Unknown members are ignored; a malformed file is an error.
[[nodiscard]] base::Result<state> decodeState(std::string_view text);
// RFC 3339 with the fraction (trailing zeros dropped) and the local offset.
std::string formatTime(base::TimePoint t);
std::optional<base::TimePoint> parseTime(std::string_view text);

// When the next automatic check is due.
base::TimePoint nextCheck(std::optional<base::TimePoint> last,
                          std::optional<base::TimePoint> failed, base::Duration interval,
                          base::TimePoint now);

class session;

// The plug-in record.
class updater : public std::enable_shared_from_this<updater> {
 public:
  updater(Options opts, Opener open, hooks h);
  ~updater();

  // Run by Use: checks the texts, becomes the process's single active
  // updater, and starts the scheduler once the application is ready.
  [[nodiscard]] base::Error setup();
  // The scheduler; on a background task.
  void start();
  // A check, automatic or the user's; blocks for a whole session.
  void begin(bool user);
  // The texts of the current language, built once per language.
  std::shared_ptr<const frontend::text> text();

  const Options& opts() const { return opts_; }
  const hooks& h() const { return h_; }
  const Opener& open() const { return open_; }
  // The open session, or null.
  std::shared_ptr<session> current();
  // A copy of the saved state.
  state savedState();

  // The process's active updater; null when none is used.
  static std::shared_ptr<updater> active();

 private:
  void load();
  void update(const std::function<void(state&)>& change);
  void saveLocked();
  void schedule();
  void run(const std::shared_ptr<session>& s);
  void checked(const base::Error& err);
  void install(const std::shared_ptr<session>& s, const release& r);
  void offerRelaunch(const std::shared_ptr<session>& s, const release& r);
  void end(const std::shared_ptr<session>& s);
  bool automaticChecks() const;

  const Options opts_;
  const Opener open_;
  const hooks h_;

  std::mutex textMu;  // guards txt and txtLang
  std::shared_ptr<const frontend::text> txt;
  std::string txtLang;

  std::once_flag loadOnce;

  std::mutex mu;  // guards every field below
  std::string file;
  state state_;
  bool running = false;
  std::shared_ptr<base::Timer> timer;
  std::optional<base::TimePoint> failed;
  bool launchChecked = false;
  std::shared_ptr<session> session_;
  std::optional<release> installed;
  std::function<void()> removeResume;
};

// One check's window model: the view the window shows, the user's answers
// and the window itself.
class session final : public frontend::Session, public std::enable_shared_from_this<session> {
 public:
  session(std::shared_ptr<updater> u, std::shared_ptr<const frontend::text> t, bool user);

  // frontend::Session.
  std::pair<View, std::shared_ptr<frontend::changeSignal>> Current() override;
  base::Context Done() override { return ctx; }
  void Fit(int width, int height) override;
  std::string Icon() override;
  std::shared_ptr<orvo::Window> NewWindow(std::shared_ptr<const ui::Content> content) override;
  void Respond(int prompt, const Action& action, bool automaticDownloads) override;
  frontend::Texts Texts() override { return frontend::texts(*t); }
  bool User() override;

  // What the check does with it.
  void set(View v);
  void show();
  void promote();
  std::pair<Action, bool> wait();
  void close();
  bool isShown();
  const frontend::text& texts() const { return *t; }
  const base::Context& context() const { return ctx; }
  // The session's window; null until it is opened. For the web window's bridge.
  std::shared_ptr<sessionWindow> window();

 private:
  struct response {
    Action action;
    bool automaticDownloads = false;
  };
  void fit(const std::shared_ptr<sessionWindow>& w, bool withRelease);

  const std::shared_ptr<updater> u;
  const std::shared_ptr<const frontend::text> t;
  base::Context ctx;
  base::CancelFunc cancel;
  // The response queue, with room for one; shared with the context's
  // wake-up, which may run after the session is gone.
  struct queue {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<response> slot;
  };
  const std::shared_ptr<queue> responses = std::make_shared<queue>();

  std::mutex showMu;  // serialises opening and closing the window; before mu
  std::mutex mu;      // guards the fields below
  bool user;
  bool shown = false;
  bool ended = false;
  View view;
  std::shared_ptr<frontend::changeSignal> changed;
  std::shared_ptr<sessionWindow> win;
  bool release_ = false;
};

}  // namespace orvo::updater
