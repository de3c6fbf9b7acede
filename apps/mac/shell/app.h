#pragma once

// App is the one application object: it owns the main window, the engine
// state model, the preference values and drafts. Each screen's members stand
// in its own folder (nav/app_nav.inc, chat/app_chat.inc, ...), included in the
// class body below where they belong in the member order; what stays here is
// the hand-off, start-up, the main window and the shared pieces. The members
// that other parts of the application write are declared below and defined in
// hooks.cpp until those parts land (hooks.h). Background work reaches the UI
// thread through uiUpdate; the UI thread starts background work with run;
// the state model's change hook is stateChanged.
//
//   std::unique_ptr<App> app = newAppWith(deps, options);
//   orvo::App().WhenReady([&] { app->ready(); });
//
// Thread contract: view state (every field without a note) belongs to the UI
// thread. `mu` guards ctx, cancel, win, settingsWin, guideWin, quitting, tray and trayTitle
// and is never held while a window is called, except by createMainWindow.
// frames and signedOut are atomics. Operations say which threads may call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "apps/mac/account/accounts.h"
#include "apps/mac/account/cloud_invites.h"
#include "apps/mac/account/cloud_state.h"
#include "apps/mac/account/cloud_users.h"
#include "apps/mac/account/devices.h"
#include "apps/mac/chat/chat_rows.h"
#include "apps/mac/chat/composer.h"
#include "apps/mac/chat/conversation.h"
#include "apps/mac/chat/conversation_copy.h"
#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/chat/image_viewer.h"
#include "apps/mac/chat/quick_replies.h"
#include "apps/mac/chat/session_image.h"
#include "apps/mac/config/drafts.h"
#include "apps/mac/config/preferences.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/features/features.h"
#include "apps/mac/nav/nav_records.h"
#include "apps/mac/newtask/starters.h"
#include "apps/mac/onboarding/agreement.h"
#include "apps/mac/onboarding/onboarding.h"
#include "apps/mac/plugins/feature_pages.h"
#include "apps/mac/plugins/side_pane.h"
#include "apps/mac/reports/reports.h"
#include "apps/mac/review/github.h"
#include "apps/mac/review/outputs_fetch.h"
#include "apps/mac/review/research.h"
#include "apps/mac/review/review.h"
#include "apps/mac/review/toolkit.h"
#include "apps/mac/search/find_records.h"
#include "apps/mac/sessions/session_page.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/settings/permissions.h"
#include "apps/mac/settings/skills.h"
#include "apps/mac/shell/frame_watch.h"
#include "apps/mac/shell/hooks.h"
#include "apps/mac/shell/retired_lists.h"
#include "apps/mac/task/task_dispatch.h"
#include "apps/mac/task/task_header.h"
#include "apps/mac/task/task_model.h"
#include "apps/mac/task/task_reopen.h"
#include "apps/mac/task/task_send.h"
#include "apps/mac/task/task_timeline.h"
#include "apps/mac/task/tasks.h"
#include "apps/mac/team/team_rule.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/dialogs.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/function_ref.h"
#include "base/log.h"
#include "base/versioned_text.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/list/list_state.h"

namespace orvo {
struct NotificationOptions;
class Menu;
class MenuItem;
class Tray;
class Window;
}  // namespace orvo
namespace orvo::ui {
class Context;
class Element;
}  // namespace orvo::ui
namespace orvo::ui {
class SVG;
}  // namespace orvo::ui
namespace orvo::markdown {
struct Options;
struct Theme;
}  // namespace orvo::markdown
namespace kuvo::zibapi {
class Store;
}

namespace kuvo::mac {

// The system sound of a task's error or report.
std::string taskSoundFile(bool failed);
// Plays it with "/usr/bin/afplay" and waits for the player to end.
base::Error playTaskSound(bool failed);

// The title and body of a card's desktop notification.
struct cardText {
  std::string title;
  std::string body;
};
cardText notificationText(const appstate::Card& card);

// One line of a task's background work (ui_task_background.h).
struct backgroundLine;
// The colours of the frame's theme (palette.h).
struct palette;

// The menu being drawn by menuOn (page_menus.h).
class kuvoMenu;

// What newAppWith takes beyond the state model's Deps.
struct appOptions {
  std::string home;  // the home folder; empty: unknown (no preference is read or written)
  base::Clock* clock = nullptr;  // null: the real clock
  // The framework's setters; null: orvo::App()'s theme source and locale.
  std::function<void(const std::string&)> setSource;
  std::function<void(const std::string&)> setLocale;
  // Makes the first-run guide when one is needed; null: firstrun::Needed,
  // then firstrun::New.
  std::function<std::shared_ptr<firstrun::Guide>(firstrun::Options)> firstRun;
};

// A yes-or-no question: title, message, detail and the confirming label.
using askFunc = std::function<bool(const std::string& title, const std::string& message,
                                   const std::string& detail, const std::string& yes)>;

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // ---- Hand-off (any thread unless noted) ----
  // Starts fn in the background through dispatch; never waits.
  void run(std::function<void()> fn);
  // Before the main window exists runs fn at once on this thread; afterwards
  // posts it to the UI thread, where the settings and main windows redraw
  // after it. Dropped once the framework's queue has shut.
  void uiUpdate(std::function<void()> fn);
  // uiUpdate for work that often changes nothing, such as a periodic step or
  // a poll's answer: the windows redraw only when fn answers true, that is
  // when it changed something a view reads.
  void uiStep(std::function<bool()> fn);
  // The state model's change hook.
  void stateChanged();
  void invalidateWindows();
  base::Context context();
  void setQuitting(bool quitting);
  bool quittingNow();
  std::shared_ptr<orvo::Window> mainWindow();
  void setSettingsWindow(std::shared_ptr<orvo::Window> w);
  // UI thread.
  void setFront(bool front);
  void setSettingsFront(bool front);
  void dropMainQuestion();
  // The modals that show in whichever window is in front, in order: team
  // rules, the question, the allow-device request. UI thread, in a build.
  void sharedModals(const orvo::ui::Context& ctx);
  // How long ago the Unix-millisecond instant was, against now. UI thread.
  // Notes in relativeTurn when the text changes next.
  std::string relative(int64_t ms);
  // Now, for a view that shows relativeText of ms itself: notes the turn as
  // relative does.
  base::TimePoint relativeNow(int64_t ms);
  // For a view that shows a text or grouping read against the clock: the
  // window being built draws again at that instant, when the text reads
  // otherwise. Nothing for none or an instant not after now. UI thread.
  void redrawAt(std::optional<base::TimePoint> at);
  // The earliest instant noted by redrawAt (relative and relativeNow
  // included) in the current build of a window; each window's view resets
  // it first and asks for a frame then at its end.
  std::optional<base::TimePoint> relativeTurn;
  // The relative texts relative made, each with the instants between which
  // it reads the same, in the language they were made in: every row of a
  // long list asks for one each frame, and a frame between two turns
  // formats none. A date (a week or more ago) has no turn and is made
  // afresh.
  struct relativeWord {
    std::string text;
    base::TimePoint from, until;
  };
  struct relativeWords {
    std::string language;
    std::unordered_map<int64_t, relativeWord> of;
    int64_t made = 0;  // texts formatted since the App was made
  };
  relativeWords relativeWords_;
  // The end of a window's view: asks ctx for the frame at relativeTurn.
  void askTurnFrame(const orvo::ui::Context& ctx);

  // ---- Start-up and the listeners (main thread) ----
  void ready();
  void registerListeners();
  void onSignals();
  void watchFrames(const base::Context& ctx);
  // Starts watchFrames on a thread of its own when the log store is open;
  // whether it did.
  bool startWatchFrames();

  // ---- The main window ----
  void createMainWindow();
  void openMain();
  // openMain, then the new-task page with its field focused. Any thread.
  void openNewTask();
  void notificationClicked(const std::string& id);
  // openMain, then the card of that key, when the snapshot has it. Any thread.
  void focusCard(const std::string& key);
  // Selects the agent session with that id, when the snapshot has it. Any
  // thread; it does not open the window.
  void showSession(const std::string& sessionID);
  void openNotificationPage(std::function<void()> select);
  void mainView(const orvo::ui::Context& ctx);
  // The snapshot the main window's view builds from this frame. Rows that a
  // virtualised list builds late, during layout, read it after the view has
  // returned, so they hold it rather than a copy of their own.
  std::shared_ptr<const appstate::Snapshot> frameSnap;
  // The lists of the frames' snapshots, freed off the UI thread once nothing
  // else holds them.
  retiredLists retired;
  // The frame's snapshot when snap is it; else a copy of snap, counted in
  // snapshotCopies. A view calls it once and hands the result to each list.
  std::shared_ptr<const appstate::Snapshot> keptSnapshot(const appstate::Snapshot& snap);
  int64_t snapshotCopies = 0;
  // Ends the focus of a card once its time is over. UI thread.
  void expireFocus();
  // The devices page's Unpair: asks on a background task, unpairs on yes.
  void confirmUnpair();
  // Brings the main window forward from a background task; nothing unless
  // desktop is set. Any thread.
  void showMain();

  // ---- Shared pieces of the pages (UI thread, in a build) ----
  // The finished markdown text drawn with md, in the frame's palette;
  // shareSelection joins the view's text to an enclosing selection. The
  // text's version spares a frame in which it has not changed a comparison
  // with the last frame's, as long as the caller hands the text of its
  // record (or a copy, which shares the buffer), not a text made anew.
  orvo::ui::Element markdownView(const orvo::ui::Context& ctx, const base::VersionedText& text,
                                 bool shareSelection);
  // The Devices tab's connection row: the current route and a button that
  // asks the state model for the other one on a background task.
  void routeRow(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);

  // Small pieces of the task rows and the task page: task/app_task_pieces.inc.
#include "apps/mac/task/app_task_pieces.inc"

  // The Skills tab: settings/app_skills.inc.
#include "apps/mac/settings/app_skills.inc"

  // The theme and appearance files: settings/app_theme.inc.
#include "apps/mac/settings/app_theme.inc"

  // ---- Preferences and drafts (UI thread) ----
  void loadLanguage();
  void setLanguage(const std::string& tag);
  localStamp localSettingsStamp();
  void watchLocalSettings(const base::Context& ctx);
  void reloadLocalSettings();
  void loadDrafts();
  draftsSaved savedDrafts() const;
  void keepDrafts();

  // ---- Updates (main thread, once at start) ----
  // Whether self-updating is on; when it is, the updater has the mirrors in
  // this Mac's order as its source.
  bool useUpdates();

  // The navigation column: nav/app_nav.inc.
#include "apps/mac/nav/app_nav.inc"

  // The account settings pages, sign-in and the locked view: account/app_account.inc.
#include "apps/mac/account/app_account.inc"

  // ---- Written by other parts; hooks.cpp until they land ----
  // Navigation, search and feature pages.
  void selectReview(const std::string& key);
  void selectApp(const std::string& name);
  // The column's feature rows (top: those above the needs-you group), the
  // review section, the agent sessions, and the settings button of its foot.
  void appsGroup(const orvo::ui::Context& ctx, bool top, const appstate::Snapshot& snap);
  void reviewGroup(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void sessionsGroup(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void settingsButton(const orvo::ui::Context& ctx);
  // A session's navigation row: the regular one of the Sessions group, or
  // the compact one of the needs-you group when waiting is set; labels come
  // from sessionLabels over every listed session.
  void ownerSessionRow(const orvo::ui::Context& ctx, bool waiting, const sessionLabelSet& labels,
                       const zibapi::OwnerSession& session, const appstate::Snapshot& snap);
  void highlightsPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Shows the main window, then opens the find modal: scoped to the current
  // page when here is set and the page has a place to search, else to everything.
  void openFindWindow(bool here);
  // The same in the main window's build, which is already in front.
  void openFind(bool here);
  void findModal(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void appPane(const orvo::ui::Context& ctx);
  void followApps();
  void hideApp();
  // Task list, task page and the new-task page.
  void taskDetail(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void newTaskPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Puts fill into the new-task composer and focuses it.
  void startStarter(const std::string& fill);
  // The seat new tasks go to; empty: the engine's choice.
  std::string taskSeat();
  // The request with the model and effort picked for new tasks.
  zibapi::CreateTaskRequest withTaskModel(zibapi::CreateTaskRequest request);
  void nextNeeds(const appstate::Snapshot& snap);
  // Shows the main window, then runs nextNeeds on the UI thread. Any thread.
  void openNextNeeds();
  // The tasks that are reports (unread, asking, or the one being read), the
  // asking ones first, then newest first, then the higher id.
  taskRefs reportTasks(const appstate::Snapshot& snap);
  // The keys of everything that asks the user: "card:" + card key of the
  // open cards, "waiting-session:" + id of the waiting agent sessions, then
  // "report:" + id of the asking reports.
  std::vector<std::string> askOrder(const appstate::Snapshot& snap);
  // The number of items that ask the user, as plain decimal digits; empty for none.
  std::string needsTrayTitle(const appstate::Snapshot& snap);
  void previewModal(const orvo::ui::Context& ctx);
  void loadTaskPage();
  void loadSeat();
  // Conversation.
  // Opens the image viewer on images at index (0-based).
  void showImages(std::vector<std::shared_ptr<sessionImage>> images, size_t index);
  void trimImages();
  // A sent message's pictures as a grid of thumbnails: one tile shaped by
  // the picture, or 118 x 118 tiles two to a row. In a build.
  void attachmentImages(const orvo::ui::Context& ctx,
                        const std::vector<zibapi::Attachment>& attachments);
  // A report's pictures in a wrapping row of tiles 240 high, whole.
  void reportImages(const orvo::ui::Context& ctx,
                    const std::vector<zibapi::Attachment>& attachments);
  // The cached thumbnail of an engine attachment in the box (x 0: the short
  // side y), loading it the first time; marked as used in this frame.
  std::shared_ptr<sessionImage> attachmentThumb(const zibapi::Attachment& attachment, int boxX,
                                                int boxY);
  std::vector<std::shared_ptr<sessionImage>> attachmentSet(
      const std::vector<zibapi::Attachment>& attachments, int boxX, int boxY);
  // The full bytes of an engine attachment, on a background task.
  attachLoad attachmentDownload(const std::string& id);
  // One picture of images as a width x height tile that opens the viewer and
  // offers "Copy image"; a placeholder until it is loaded. In a build.
  void thumbTile(const orvo::ui::Context& ctx,
                 const std::vector<std::shared_ptr<sessionImage>>& images, size_t index,
                 uint8_t fit, int width, int height);
  // The viewer at images[index], stepping through the whole chat's gallery
  // when the picture is one of it.
  void openImage(const std::vector<std::shared_ptr<sessionImage>>& images, size_t index);
  // The gallery's pictures: the cached ones, else fresh unloaded records.
  std::vector<std::shared_ptr<sessionImage>> galleryImages(const std::vector<galleryPic>& pictures);

  // The main chat: chat/app_chat.inc.
#include "apps/mac/chat/app_chat.inc"

  // First-run setup, the guide's screens and pairing: onboarding/app_onboarding.inc.
#include "apps/mac/onboarding/app_onboarding.inc"

  // The settings window, its sidebar, the General and Permissions tabs:
  // settings/app_settings_window.inc.
#include "apps/mac/settings/app_settings_window.inc"

  void teamRuleModal(const orvo::ui::Context& ctx);
  void openSettings();
  // Shared widgets: the agreement gate, the question modal, the window's
  // shortcuts and keys.
  // Whether the agreement gate must show (the build's switch and the record).
  bool agreementNeeded();
  // The gate's screen: the agreement in the current language, the language
  // switch, "Disagree and quit" and "Agree and continue". UI thread.
  void agreementView(const orvo::ui::Context& ctx);
  // The two-option language switch of the first screens. UI thread.
  void firstScreenLanguage(const orvo::ui::Context& ctx);
  // Asks q in the main window and blocks until it is answered; no at once
  // without a main window or while another question is shown. Background
  // tasks only: the answer comes from a later frame of the UI thread.
  bool dialogQuestion(question q);
  // dialogQuestion with Cancel, or the confirming button, focused first.
  bool dialogAsk(const std::string& title, const std::string& message, const std::string& detail,
                 const std::string& yes);
  bool dialogConfirm(const std::string& title, const std::string& message,
                     const std::string& detail, const std::string& yes);
  // A question worded anew each frame by text, so that it follows a language
  // switch; without a main window, text once through ask. Background tasks only.
  bool askText(std::function<question()> text);
  // Draws the question being asked, if any, and delivers its answer. UI thread.
  void questionModal(const orvo::ui::Context& ctx);
  // The busy indicator: the toolkit's turning spinner while the application
  // is in front, a still one otherwise. UI thread, in a build.
  orvo::ui::Element spinner(const orvo::ui::Context& ctx);

  // The AI team's assignment, advanced part and rule dialog: team/app_team.inc.
#include "apps/mac/team/app_team.inc"

  // ---- The main window's keys (shortcuts.cpp; UI thread, in a build) ----
  // The window's shortcuts for this frame: Up and Down step through the
  // navigation, Escape leaves menus and fields, Cmd+J, Cmd+N, Cmd+1, Cmd+K
  // and Cmd+F jump.
  void shortcuts(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Moves the navigation selection one row in direction (+1 down, -1 up)
  // and gives the navigation column the keyboard focus.
  void navStep(const orvo::ui::Context& ctx, int direction, const appstate::Snapshot& snap);
  // Closes the new-task form's open menus; when none was open, takes the
  // focus to the neutral element, out of any text field.
  void escape(const orvo::ui::Context& ctx);
  // Gives field its own Escape, doing what escape does, while text is not
  // blank; returns field. Pages call it on their text fields.
  orvo::ui::Element leaveOnEscape(const orvo::ui::Context& ctx, orvo::ui::Element field,
                                  const std::string& text);
  // Gives the selected page's column Up and Down without modifiers, so that
  // arrows pressed in a page never move the navigation.
  void keepArrows(const orvo::ui::Context& ctx, orvo::ui::Element pane);
  // Crash reports, feedback and the draft card: reports/app_reports.inc.
#include "apps/mac/reports/app_reports.inc"

  // The side pane: plugins/app_side_pane.inc.
#include "apps/mac/plugins/app_side_pane.inc"

  // Attachments and sends: chat/app_attachments.inc.
#include "apps/mac/chat/app_attachments.inc"

  // The shared composer and the queue bar: chat/app_composer.inc.
#include "apps/mac/chat/app_composer.inc"

  // Sending to a task, its timeline entries and the header's buttons: task/app_task_send.inc.
#include "apps/mac/task/app_task_send.inc"

  // Session conversations, copying and the image viewer: chat/app_conversations.inc.
#include "apps/mac/chat/app_conversations.inc"

  // ---- Core fields ----
  std::shared_ptr<applog::Logs> logs;  // null when opening it failed
  base::Logger log;                    // discards until the log store opened
  // The start-up phases' records; null without a log store.
  std::shared_ptr<applog::StartupPhases> phases;
  // The connection state the last change hook saw.
  std::atomic<appstate::Connection> seenConnection = appstate::Connection::Starting;
  frameWatch frames;
  std::unique_ptr<appstate::State> state;
  std::function<void(std::function<void()>)> dispatch;
  std::function<base::TimePoint()> now;
  std::atomic<bool> signedOut = false;
  bool desktop = false;
  base::Clock* clock = nullptr;
  std::shared_ptr<zibapi::Store> credStore;
  std::shared_ptr<cloudState> cloud;  // null without the account part
  std::shared_ptr<firstrun::Guide> guide;
  std::function<std::shared_ptr<firstrun::Guide>(firstrun::Options)> newGuide;
  bool updates = false;  // useUpdates' answer, kept for the menu's relabelling
  // Plays the task sound (of an error or of a report) and waits for it; the
  // error is ignored. Tests replace it.
  std::function<base::Error(bool failed)> taskSound = playTaskSound;
  std::string reports;  // the report endpoint; empty: no reports

  // The fields of crash reports, feedback and the draft card: reports/app_reports_fields.inc.
#include "apps/mac/reports/app_reports_fields.inc"

  // The navigation column's fields: nav/app_nav_fields.inc.
#include "apps/mac/nav/app_nav_fields.inc"

  // The feature pages' and the side pane's fields: plugins/app_plugin_fields.inc.
#include "apps/mac/plugins/app_plugin_fields.inc"

  // The main chat's view state: chat/app_chat_fields.inc.
#include "apps/mac/chat/app_chat_fields.inc"

  // ---- The Skills tab ----
  skillForm skills;
  // ---- Account settings pages ----
  bool connAdvanced = false;           // the Devices tab's Advanced rows are open
  orvo::ui::ListState devicesTabList;  // the Devices tab's list in the settings pane
  deviceRowsMade devicesMade;
  invitesView invites;
  cloudUsersView cloudUsers;
  accountFormState accountForm;
  // Writes a text to the system clipboard; tests replace it.
  std::function<void(const std::string&)> copyText;

  // The task page's AI, model, lock, usage, terminal and folder, and the new-task seat:
  // task/app_task_page.inc.
#include "apps/mac/task/app_task_page.inc"

  // Agent sessions: the Sessions group and the session page: sessions/app_sessions.inc.
#include "apps/mac/sessions/app_sessions.inc"

  // The task page's header, timeline and footer: task/app_task_timeline.inc.
#include "apps/mac/task/app_task_timeline.inc"

  // Seats and the AI team's current roles: team/app_seats.inc.
#include "apps/mac/team/app_seats.inc"

  // The AIs tab: team/app_ais.inc.
#include "apps/mac/team/app_ais.inc"

  // ---- The AI team's fold states, menus and rule form (ui_team_lanes*.cpp,
  // ui_team_rule*.cpp); kept for the run ----
  std::map<std::string, bool> teamMore;    // fold and show-more key: unfolded
  std::map<std::string, bool> modelMenus;  // drop-down menu key: open
  teamRuleForm teamForm;

  // The Review section: review/app_review.inc.
#include "apps/mac/review/app_review.inc"

  // Feature pages, the Highlights page and the GitHub picks: review/app_highlights.inc.
#include "apps/mac/review/app_highlights.inc"

  // The new-task page, its starters and roles: newtask/app_newtask.inc.
#include "apps/mac/newtask/app_newtask.inc"

  // The search: search/app_search.inc.
#include "apps/mac/search/app_search.inc"

 private:
  friend std::unique_ptr<App> newAppWith(appstate::Deps deps, appOptions options);
  friend std::unique_ptr<App> newApp();
  App() = default;
  void alertBars(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void rightPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  bool gate(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void columns(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // What every select function but selectTask and selectCard does first:
  // no report being read, no agent-session terminal, no task-terminal error,
  // sel <- key, no card selection, no arrow flag, no open task view.
  void leavePage(const std::string& key);
  // navCurrent and liveCard, taken once while the column is built rather
  // than once per row; outside the column's build they are asked afresh.
  struct navMarks {
    bool held = false;
    std::string current;
    std::string live;
  };
  navMarks marks_;
  std::pair<std::string, std::string> currentMarks();
  // Holds navCurrent and liveCard for the rows built while it lives, then
  // gives back the marks held before (a group built alone, as the
  // Sessions group's frames are, asks once too rather than once per row).
  struct navMarksHold {
    navMarks& marks;
    navMarks before;
    ~navMarksHold() { marks = std::move(before); }
  };
  [[nodiscard]] navMarksHold holdNavMarks();

  std::mutex mu;  // guards the fields below; taken alone
  base::Context ctx_;
  base::CancelFunc cancel_;
  std::shared_ptr<orvo::Window> win;
  std::shared_ptr<orvo::Window> settingsWin;
  std::shared_ptr<orvo::Window> guideWin;
  bool quitting = false;
  base::CancelFunc cloudWake;        // ends the housekeeping loop's wait; null while it steps
  std::shared_ptr<orvo::Tray> tray;  // null until made, or when making it failed
  std::string trayTitle;             // the title last set on the tray
};

// An App from deps: empty tables, the preference paths under options.home,
// the state model with stateChanged as its change hook.
std::unique_ptr<App> newAppWith(appstate::Deps deps, appOptions options);

// The desktop App: the home folder from the environment, the log store when
// it opens ("kuvo: logs: <error>" on the standard logger when it does not),
// the credential store, the account client state when that part is built.
std::unique_ptr<App> newApp();

// The credential store: the file store of "credentials.json" in the
// preference folder when the file stores are on and home is absolute, else
// the keychain's.
std::shared_ptr<zibapi::Store> credentialStore(const std::string& home);

}  // namespace kuvo::mac
