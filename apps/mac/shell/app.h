#pragma once

// App is the one application object: it owns the main window, the engine
// state model, the preference values and drafts. The members that other
// parts of the application write are declared below and defined in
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
#include <utility>
#include <vector>

#include "apps/mac/account/accounts.h"
#include "apps/mac/account/cloud_invites.h"
#include "apps/mac/account/cloud_state.h"
#include "apps/mac/account/cloud_users.h"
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
#include "apps/mac/review/toolkit.h"
#include "apps/mac/search/find_records.h"
#include "apps/mac/sessions/session_page.h"
#include "apps/mac/sessions/sessions.h"
#include "apps/mac/settings/permissions.h"
#include "apps/mac/settings/skills.h"
#include "apps/mac/shell/frame_watch.h"
#include "apps/mac/shell/hooks.h"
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
#include "base/log.h"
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
  std::string relative(int64_t ms);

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
  void focusCard(int64_t eventID);
  // Selects the agent session with that id, when the snapshot has it. Any
  // thread; it does not open the window.
  void showSession(const std::string& sessionID);
  void openNotificationPage(std::function<void()> select);
  void mainView(const orvo::ui::Context& ctx);
  // Ends the focus of a card once its time is over. UI thread.
  void expireFocus();
  // The devices page's Unpair: asks on a background task, unpairs on yes.
  void confirmUnpair();
  // Brings the main window forward from a background task; nothing unless
  // desktop is set. Any thread.
  void showMain();

  // ---- Shared pieces of the pages (UI thread, in a build) ----
  // The finished markdown text drawn with md, in the frame's palette;
  // shareSelection joins the view's text to an enclosing selection.
  orvo::ui::Element markdownView(const orvo::ui::Context& ctx, std::string_view text,
                                 bool shareSelection);
  // The Devices tab's connection row: the current route and a button that
  // asks the state model for the other one on a background task.
  void routeRow(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);

  // ---- Small pieces of the task rows and the task page (UI thread, in a build) ----
  // The 32 x 32 tile of a task or agent session row: a glyph for the state
  // word ("error", "unknown", "waiting", "working", else done), on the
  // accent when attention is set.
  orvo::ui::Element statusTile(const orvo::ui::Context& ctx, std::string_view state,
                               bool attention);
  // The owner's running hand-offs ("2 handoffs"), or nothing.
  void dispatchCount(const orvo::ui::Context& ctx, const zibapi::DispatchOwner& owner,
                     const appstate::Snapshot& snap);
  // The owner's hand-off line under a composer.
  void dispatchStatus(const orvo::ui::Context& ctx, const zibapi::DispatchOwner& owner,
                      const appstate::Snapshot& snap);
  // The chip of a running or idle task that waits for its folder, whose
  // menu lets it start at once.
  void taskDirWaitChip(const orvo::ui::Context& ctx, const zibapi::Task& task);
  // The foldable block of a task's background work: the summary, and the
  // lines while unfolded.
  void taskBackgroundView(const orvo::ui::Context& ctx, int64_t taskID, std::string_view summary,
                          const std::vector<backgroundLine>& lines);
  // The foldable plan card of a task with plan steps, then its "then" lines.
  void taskPlanView(const orvo::ui::Context& ctx, const zibapi::Task& task);

  // ---- The Skills tab (ui_skills*.cpp; UI thread, in a build unless noted) ----
  // The tab's page from the skills view.
  void skillsPage(const orvo::ui::Context& ctx, const appstate::SkillsView& view);
  void skillsFeatured(const orvo::ui::Context& ctx, const zibapi::SkillsResponse& list, bool busy);
  void skillsInstalled(const orvo::ui::Context& ctx, const zibapi::SkillsResponse& list, bool busy);
  void skillGrid(const orvo::ui::Context& ctx, const std::vector<skillItem>& items);
  void skillCard(const orvo::ui::Context& ctx, const skillItem& item);
  void skillAdd(const orvo::ui::Context& ctx, bool busy);
  // The details of skills.detail, and the confirm dialog of a waiting plan;
  // the settings window draws both after the page.
  void skillDetailModal(const orvo::ui::Context& ctx);
  void skillDetailHeader(const orvo::ui::Context& ctx, const skillItem& item, bool managed,
                         bool busy, bool* closing);
  void skillDetailBody(const orvo::ui::Context& ctx, const skillItem& item, bool managed, bool busy,
                       bool* closing);
  void skillConfirmModal(const orvo::ui::Context& ctx);
  // Asks the state model for a plan on a background task. UI thread.
  void planSkill(std::optional<zibapi::SkillSource> source, std::string update);
  // Starts a task that asks an AI about the skill. UI thread.
  void askSkill(const zibapi::InstalledSkill& skill);
  // Hands the removal question to the question dialog. UI thread.
  void askRemoveSkill(const std::string& name, const std::string& title, const std::string& message,
                      const std::string& detail, const std::string& yes);
  // What leaving the Skills tab does: the details close and a waiting plan
  // is dropped. The settings window calls it when another tab shows. UI thread.
  void skillsTabLeft();

  // ---- Theme and appearance files (ui_settings_theme.cpp; UI thread) ----
  // The theme file into the current theme; an unreadable file keeps it, an
  // unknown name gives the first theme.
  void loadTheme();
  // Selects the theme at index, redraws and stores its name.
  void setTheme(int index);
  // The appearance file into appearance ("light" and "dark" only, else
  // "system"), handed to the framework unless it is "system".
  void loadAppearance();
  // Applies source and stores it; "system" removes the file.
  void setAppearance(const std::string& source);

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

  // ---- The navigation column (nav_*.cpp; UI thread) ----
  // The selection: which page the right pane shows (sel) and the row that
  // stands for it. Every select function refreshes the tray title.
  // The task id of a "task:" selection; 0 otherwise.
  int64_t selectedTask();
  void selectNew();
  // selectNew, with the composer taking the focus.
  void newTask();
  void selectChat();
  // The Highlights page, read afresh.
  void selectHighlights();
  // A task page; selecting the task already shown keeps its page as it is.
  void selectTask(int64_t taskID);
  // The page of a needs-you card, marking the card's event for 2 seconds.
  void selectCard(const appstate::Card& card);
  // The main conversation at one event, marked for 2 seconds.
  void showChatEvent(int64_t eventID);
  // Asks the state model for the task's detail on a background task.
  void openTask(int64_t taskID);
  // The key of the row that stands for the current page.
  std::string navCurrent();
  // selCard while that card is still open; else empty.
  std::string liveCard();
  // The selectable row of key; the caller fills it and acts on its click.
  orvo::ui::Element navRow(const orvo::ui::Context& ctx, const std::string& key);
  orvo::ui::Element cardRowNav(const orvo::ui::Context& ctx, const appstate::Card& card,
                               const appstate::Snapshot& snap);
  // The Highlights row of the column's top group.
  void highlightsRow(const orvo::ui::Context& ctx, bool needsYou, const appstate::Snapshot& snap);
  // Shows the main window and selects the highlights page. Any thread.
  void openHighlights();

  // A task's row: as a report row (report set) in the needs-you and
  // new-reports groups, else in the task groups with its pin and later menu.
  void taskNavRow(const orvo::ui::Context& ctx, bool openCard, bool unread, bool report,
                  const zibapi::Task& task, const appstate::Snapshot& snap);
  void taskTile(const orvo::ui::Context& ctx, std::string_view look, bool attention, bool quiet);
  void taskRowLabel(const orvo::ui::Context& ctx, const taskLooks& looks, const std::string& word,
                    bool attention, const zibapi::Task& task);

  // The groups and the keyboard order.
  void navColumn(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void earlierTasks(const orvo::ui::Context& ctx, const taskRefs& earlier, bool afterRecent,
                    const appstate::Snapshot& snap);
  // The needs-you group (folded to three asking items) and the reports to read.
  void needsGroup(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void newReportsGroup(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // The order button at the end of the first task heading, with its menu.
  void taskSortButton(const orvo::ui::Context& ctx);
  // (active, closed), each in the column's order; the same list as last
  // time gives the cached answer. Both point into lastSplit.
  std::pair<taskRefs, taskRefs> splitTasks(const appstate::SharedList<zibapi::Task>& tasks);
  // (recent, earlier): done tasks quiet for a day go into the earlier fold.
  std::pair<taskRefs, taskRefs> splitEarlierTasks(const taskRefs& done,
                                                  const appstate::Snapshot& snap);
  // (later, active, closed): the tasks put aside and resting move to later.
  std::tuple<taskRefs, taskRefs, taskRefs> splitLater(const taskRefs& active,
                                                      const taskRefs& closed);
  // Every task group of the column for this snapshot.
  navTaskGroups taskGroups(const appstate::Snapshot& snap);
  // The keys of the rows the arrow keys step through, top to bottom.
  std::vector<std::string> navOrder(const appstate::Snapshot& snap);
  // Moves the navigation selection by step, clamped to the first and last row.
  void navMove(int step, const appstate::Snapshot& snap);
  // Opens the page of a row key; nothing for a key that chooses nothing.
  void navChoose(const std::string& key, const appstate::Snapshot& snap);
  void newTaskRow(const orvo::ui::Context& ctx);
  void connectionLine(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);

  // Pins and later.
  // Attaches the row's pin and later menu (none on report rows); whether
  // the row shows the pin mark.
  bool taskMenu(const orvo::ui::Context& ctx, orvo::ui::Element row, bool report,
                const zibapi::Task& task);
  using markFunc = std::function<base::Result<void>(const base::Context&, int64_t)>;
  // Runs mark in the background; a failure becomes the pin error line.
  void markTask(int64_t taskID, std::string action, markFunc mark);
  void markErrorLine(const orvo::ui::Context& ctx);

  // The column's width and the task order, each kept in a preference file.
  // The width in use: navW, or 320 while it is not set.
  float navWidth() const;
  void loadNavWidth();
  void saveNavWidth();
  void navResizer(const orvo::ui::Context& ctx);
  void loadTaskSort();
  // Changes the order and saves it; the current order writes nothing.
  void setTaskSort(const std::string& order);

  // The needs-you order, on top of askOrder.
  std::vector<std::string> needsOrder(const appstate::Snapshot& snap);
  // The keys the needs-you group shows; unfolds it when the current row is hidden.
  std::vector<std::string> visibleNeeds(const std::vector<std::string>& keys);
  // The needs-you keys the arrow keys step through.
  std::vector<std::string> needsNav(const appstate::Snapshot& snap);

  // Search jumps: whether the message row of a page is ringed now; the
  // first time it is met it is scrolled to with scroll.
  bool findRings(const std::string& selKey, int64_t at, const std::string& kind, int seq,
                 const std::function<void()>& scroll);
  void expireFindSpot(const orvo::ui::Context& ctx);

  // ---- Account settings pages (ui_cloud_devices.cpp, ui_devices.cpp,
  // ui_main_mac.cpp; UI thread, in a build unless noted) ----
  // The account block of the Devices tab: who is signed in and how, the
  // approve block and Sign out; the sign-in body while signed out.
  void cloudTab(const orvo::ui::Context& ctx);
  // The engine's join failure with Retry, while it stands.
  void cloudZibSection(const orvo::ui::Context& ctx);
  // This Mac's reachability line.
  std::string selfReach();
  // The account's devices, with the main-Mac rows unless standby is missing.
  void cloudDevices(const orvo::ui::Context& ctx, const appstate::StandbyView& standby);
  void cloudDeviceRow(const orvo::ui::Context& ctx, const cloud::Device& device, bool thisRuns);
  // The whole Devices tab from the frame's snapshot.
  void devicesTab(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void connAdvancedRows(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Who the host is, with its switch; refresh adds a Refresh button.
  void mainMacRows(const orvo::ui::Context& ctx, const appstate::StandbyView& standby,
                   bool refresh);
  // Where the account pool runs, with its switch; nothing without a status.
  void zevPoolSection(const orvo::ui::Context& ctx, const appstate::ZevPoolView& pool);
  // Ask on a background task, then switch. Any thread.
  void confirmMakeMain(appstate::StandbyStatus s);
  void confirmHandOver(appstate::StandbyStatus s);
  // target: "local" or "remote".
  void confirmZevPool(appstate::ZevPoolStatus s, std::string target);

  // Invite codes (cloud_invites.cpp, ui_invites.cpp; UI thread). Each
  // does nothing without a session.
  // Resets invites when the signed-in account is not theirs; whether they
  // were.
  bool matchInvites();
  void refreshInvites();
  // Makes a code for invites.forWhom, copies it and reloads the list.
  void makeInvite();
  void invitesSection(const orvo::ui::Context& ctx);
  void invitesList(const orvo::ui::Context& ctx);
  // The account users page's name for an account id; empty when unknown.
  std::string inviteUser(const std::string& id);
  // The account users page (cloud_users.cpp, ui_cloud_users.cpp; UI thread
  // unless noted). Reads the engine's users, the kept copy first unless
  // forced; one read at a time.
  void refreshCloudUsers(bool forced);
  // Inside the read's task: shows the engine's kept copy when it is newer;
  // whether the engine has no users page. Background tasks.
  bool cloudUsersLast(const base::Context& ctx);
  void cloudUsersTab(const orvo::ui::Context& ctx);
  // AI accounts (ui_accounts.cpp, ui_accounts_local.cpp; UI thread, in a
  // build unless noted). Every change runs through the state model's
  // one-at-a-time account change on a background task.
  // Reads the account list on a background task under ctx.
  void refreshAccounts(const base::Context& ctx);
  void dispatchCard(const orvo::ui::Context& ctx, const zibapi::AccountDispatch& dispatch,
                    bool busy);
  // Asks on a background task, then runs action ("login", "remove") on the
  // account. Any thread.
  void confirmAccount(std::string action, std::string title, std::string message, std::string yes,
                      zibapi::Account account);
  void accountAdd(const orvo::ui::Context& ctx, const zibapi::AccountsResponse& reply, bool busy,
                  bool signingIn);
  void accountChatGPTForm(const orvo::ui::Context& ctx, bool disabled);
  void accountAPIForm(const orvo::ui::Context& ctx, bool busy);
  // Tries the key as the first-run check does and adds it when it works;
  // the form keeps its values after a failure. UI thread.
  void testAccountAPI(std::string agent, std::string provider, std::string address,
                      std::string model, std::string key, std::string name);
  // The tools found on this Mac, with Add for those that are ready.
  void accountLocalCLIs(const orvo::ui::Context& ctx, const std::vector<zibapi::LocalCLI>& tools,
                        bool disabled);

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
  std::vector<zibapi::Task> reportTasks(const appstate::Snapshot& snap);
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

  // ---- The main chat (chat_pane.cpp, chat_row_views.cpp, chat_cards.cpp,
  // chat_footer.cpp; UI thread, in a build unless noted) ----
  // The page: header, the list of rows, the footer.
  void chatPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void chatBar(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // The rows at the App's current time.
  std::vector<chatRow> chatRows(const appstate::Snapshot& snap);
  std::vector<appstate::Card> unlistedChatCards(const appstate::Snapshot& snap);
  // The main composer's send: checked first, a refusal kept in chatSendErr
  // with the draft left as it is; sent, the draft loses the sent text and ids.
  void chatSend(const std::string& text, const std::vector<std::string>& ids);
  // Sends in the background without the check and without the composer.
  void sendChat(const std::string& text, const std::vector<std::string>& ids);
  void retryChat(const std::string& clientID);
  // The newest history page, or the page before the oldest loaded event.
  void loadHistory(bool older);
  // The rows.
  void chatRowView(const orvo::ui::Context& ctx, const std::optional<replyOffer>& offer,
                   const chatRow& row, const appstate::Snapshot& snap);
  void systemLine(const orvo::ui::Context& ctx, const std::string& text, const std::string& clock);
  void zibRow(const orvo::ui::Context& ctx, const std::optional<replyOffer>& offer,
              const zibapi::Event& event);
  void ownerRow(const orvo::ui::Context& ctx, const std::string& key,
                const std::vector<std::string>& tags, const std::string& text,
                const std::string& clock, const std::string& status,
                const std::vector<zibapi::Attachment>& attachments, const palette& p);
  // The user's own message: its pictures and its selectable text on sand.
  void ownerBubble(const orvo::ui::Context& ctx, const std::string& key, const std::string& text,
                   const std::vector<zibapi::Attachment>& attachments, const palette& p);
  void cardRow(const orvo::ui::Context& ctx, const std::string& outcome, const zibapi::Event& event,
               const appstate::Snapshot& snap);
  void taskJumpRow(const orvo::ui::Context& ctx, const std::string& line, const std::string& clock,
                   int64_t taskID);
  void taskBlock(const orvo::ui::Context& ctx, const std::vector<chatRow>& items);
  // The cards: the panel with its head line, and its bodies.
  void cardView(const orvo::ui::Context& ctx, bool showHead, const appstate::Card& card,
                const appstate::Snapshot& snap);
  void approvalBody(const orvo::ui::Context& ctx, const std::string& key,
                    const appstate::Card& card);
  void questionBody(const orvo::ui::Context& ctx, const std::string& key,
                    const appstate::Card& card);
  void planBody(const orvo::ui::Context& ctx, const std::string& key, const appstate::Card& card);
  // The collapsible preview block of an approval.
  void preview(const orvo::ui::Context& ctx, const std::string& text, const std::string& key);
  // Answers in the background; the card shows the outcome or the error.
  void approve(bool allow, const std::string& reason, const appstate::Card& card);
  void answer(int64_t index, std::vector<int64_t> selected, std::string text,
              std::optional<bool> approve, std::vector<std::string> ids,
              const appstate::Card& card);
  // The footer: unlisted cards, progress, queue, composer, refusal, hand-offs.
  void chatFooter(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void progressRow(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void progressMark(const orvo::ui::Context& ctx, const std::string& mark, const palette& p);
  // Agent sessions and review.
  void ownerSessionPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void reviewPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void selectOwnerSession(const zibapi::OwnerSession& session);
  // The chosen folder's path; empty when cancelled or failed. Background
  // tasks only: dialogFolder unless a test replaces it.
  std::function<std::string(const std::string& title, const std::string& button)> pickFolder;
  // Account (cloud_signin.cpp, cloud_approve.cpp, cloud_account.cpp). UI
  // thread unless noted; each does nothing without `cloud`.
  // Asks for the sign-in methods; only the latest request's reply applies.
  void loadMethods();
  // The device that signs in: this Mac's name and the engine pairing key
  // (fresh: always a new key). Background tasks.
  [[nodiscard]] base::Result<cloud::NewDevice> newDevice(bool fresh);
  void sendCode();
  void finishCode();
  // Starts the browser sign-in for "github" or "google"; open is handed the
  // provider's page.
  void startOAuth(const std::string& method, std::function<void(const std::string&)> open);
  // The application's open-URL listener: a "kuvo://login" link finishes the
  // browser sign-in in progress. Any thread.
  void oauthURL(const std::string& url);
  // One sign-in attempt: finish is called on a background task with the
  // device (and its invite) and gives the login; who labels the session.
  using signInFinish = std::function<base::Result<cloud::Login>(const base::Context& ctx,
                                                                const cloud::NewDevice& device)>;
  void signIn(signInFinish finish, std::string who);
  void cancelSignIn();
  // Whether attempt is still the current one; background tasks only.
  bool sameAttempt(int64_t attempt);
  // Reads the account and its devices.
  void refreshCloud();
  // Signs out when the engine confirms that its device was revoked.
  void zibRemovedSignOut(cloud::Session session);
  // Pairs the engine again under the session's key when its key differs.
  void rekeyPairing();
  // Signs out after the user confirms.
  void signOut();
  // Approve codes.
  void startCodeSignIn();
  void showApproveCode();
  void answerApprove(bool approve);
  // The housekeeping loop: a 2-second ticker whose steps run on the UI thread
  // until ctx ends. Background task.
  void watchCloud(const base::Context& ctx);
  void cloudTick(const base::Context& ctx, const appstate::Snapshot& snap);
  // Whether the step was the disabled engine's (connection 7).
  bool lockedTick(base::TimePoint now, const appstate::Snapshot& snap);
  void joinZib();
  void renameDevice(const std::string& id, const std::string& name);
  void removeDevice(const cloud::Device& device);
  // The answer to a waiting device; no choice allows it.
  enum class allowChoice { none, allow, refuse };
  void answerAllow(const zibapi::CloudPending& device, allowChoice choice);
  // The views (ui_cloud.cpp, ui_locked.cpp; UI thread, in a build): the
  // full-window sign-in gate, the sign-in body and its four states, the view
  // while the engine is disabled with its joining content, the new-device
  // dialog and the approve block.
  void signInGate(const orvo::ui::Context& ctx);
  void cloudSignIn(const orvo::ui::Context& ctx);
  void cloudMethods(const orvo::ui::Context& ctx);
  void cloudCode(const orvo::ui::Context& ctx);
  void cloudBrowserWait(const orvo::ui::Context& ctx);
  void cloudCodeWait(const orvo::ui::Context& ctx);
  void lockedView(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void lockedJoin(const orvo::ui::Context& ctx);
  void cloudAllowModal(const orvo::ui::Context& ctx);
  void cloudApprove(const orvo::ui::Context& ctx);
  // Settings, first-run setup and pairing.
  // ---- First-run setup, the guide's screens and pairing (ui_setup.cpp,
  // ui_onboarding*.cpp; UI thread) ----
  // The guide's state and whether the setup layout stands in for the main
  // window; once setup is over it never comes back in this run.
  std::pair<firstrun::Snapshot, bool> setupShown(const appstate::Snapshot& snap);
  void setupView(const orvo::ui::Context& ctx, const firstrun::Snapshot& g,
                 const appstate::Snapshot& snap);
  void setupCard(const orvo::ui::Context& ctx, const firstrun::Snapshot& g,
                 const appstate::Snapshot& snap);
  void setupPane(const orvo::ui::Context& ctx, const firstrun::Snapshot& g,
                 const appstate::Snapshot& snap);
  void setupConnecting(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void pairingView(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Asks the state model to pair again, once however often it is clicked
  // before the first request ends.
  void pairAgain();
  // The account sign-in comes before choosing an AI: signed out, nothing
  // fixed, the guide idle on step 1 and the API-key form closed.
  bool guideSignsInFirst(const firstrun::Snapshot& g) const;
  void guideView(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideSteps(const orvo::ui::Context& ctx, const std::vector<guideStepEntry>& entries);
  void guideMove(const orvo::ui::Context& ctx);
  void guideChoose(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideInstall(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideLogin(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideStart(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideAPICard(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideAPIView(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideFreeCard(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  void guideFree(const orvo::ui::Context& ctx, const firstrun::Snapshot& g);
  // The frame of the choose step's cards: disabled unless enabled, the
  // border in accentLine while hovered.
  orvo::ui::Element guideCard(const orvo::ui::Context& ctx, float radius, bool enabled,
                              const std::function<void()>& content);
  std::string guideCode;            // the code typed on the sign-in step
  firstrun::guideAPIForm guideAPI;  // the API-key form of the choose step
  bool setupOver = false;           // setup finished in this run
  bool pairClicked = false;         // a pairing request from a click is under way
  // ---- end of first-run setup ----
  // ---- The settings window, its sidebar, the General and Permissions tabs
  // (ui_settings_window.cpp, ui_settings_nav.cpp, ui_settings_theme.cpp,
  // ui_permissions.cpp; UI thread unless noted) ----
  // Makes the settings window once and brings it forward; a background task
  // under settingsMake. Nothing without desktop.
  void showSettingsWindow();
  // Marks Settings open and in front and starts what the tabs show.
  void selectSettings();
  // Starts what the tab shows when it is chosen.
  void refreshSettingsTab(const std::string& key);
  void closeSettings();
  void settingsView(const orvo::ui::Context& ctx);
  void settingsPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // The sidebar; a pick moves *selected, which settingsPane compares after
  // the frame's children were built.
  void settingsSidebar(const orvo::ui::Context& ctx, const std::vector<std::string>& keys,
                       int* selected);
  void fullRecordLink(const orvo::ui::Context& ctx);
  void appearanceTab(const orvo::ui::Context& ctx);
  void appearanceMode(const orvo::ui::Context& ctx, const std::string& mode);
  void languageSetting(const orvo::ui::Context& ctx);
  void permissionsTab(const orvo::ui::Context& ctx, const std::vector<appstate::Privacy>& records);
  // Any thread: points the guide at a permission and floats it (made once,
  // under settingsMake); nothing for a program there is nothing to drag of.
  void showPrivacyGuide(const std::string& responsible, const std::string& key,
                        const std::string& label);
  void closePrivacyGuide();  // any thread
  void privacyGuideView(const orvo::ui::Context& ctx);
  std::string settingsTab = "ais";  // the chosen tab's key
  // Held by the background task that makes the settings or the guide window.
  std::mutex settingsMake;
  privacyGuide grant;  // under mu: what the guide helps with
  // ---- end of the settings window ----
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

  // ---- The AI team's assignment, advanced part and rule dialog
  // (ui_team_lanes*.cpp, ui_team_rule*.cpp; UI thread, in a build unless
  // noted) ----
  // "How to assign work": the preference chips and, unless simple, the guards.
  void howToSplit(const orvo::ui::Context& ctx, const appstate::TeamView& team, bool simple);
  // The folded "Advanced" part: default roles, the user's rules, recent picks.
  void teamAdvanced(const orvo::ui::Context& ctx, const appstate::TeamView& team);
  void defaultSplitSection(const orvo::ui::Context& ctx, const appstate::TeamView& team);
  void recentSection(const orvo::ui::Context& ctx, const appstate::TeamView& team);
  void teamRuleRow(const orvo::ui::Context& ctx, const appstate::TeamView& team,
                   const zibapi::TeamRule& rule);
  // A titled row that folds what follows it under key of teamMore; whether
  // it was unfolded before this frame's click.
  bool foldRow(const orvo::ui::Context& ctx, const std::string& key, std::string_view title,
               std::string_view note);
  // "Collapse" while key is unfolded, else text; the state after the click.
  bool teamMoreToggle(const orvo::ui::Context& ctx, const std::string& key, std::string_view text,
                      std::string_view label);
  // The open flag of the drop-down menu key, made closed on first use.
  bool* modelMenu(const std::string& key);
  // For a new rule, the revision of the base rule with the same trimmed
  // kind and lane (none without one); an edit keeps its own.
  void ruleRevision();
  // Asks the engine for a draft of the form's sentence on a background task.
  void draftTeamRule();
  // Sends the form's rule on a background task; the answer closes the dialog
  // or leaves the error on the form.
  void saveTeamForm();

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
  // ---- Crash reports, feedback and the draft card (reports.cpp, ai_feedback.cpp) ----
  // The start-up check: reads the crash choice, then looks for crash files
  // on a background task. Nothing without a report endpoint. UI thread.
  void startReports();
  // The crash offer, the feedback form and the draft card, each frame of
  // the main and settings windows. UI thread, in a build.
  void reportModals(const orvo::ui::Context& ctx);
  // Reads the crash choice again after its file changed. UI thread.
  void reloadCrashChoice();
  // Background tasks: sends, marks or offers the pending crash files.
  void checkCrashes(report::Choice choice);
  void sendCrashes(const std::vector<std::string>& names);
  void crashesDone(const std::vector<std::string>& names);
  // UI thread: keeps the choice and saves it.
  void setCrashChoice(report::Choice choice);
  // Sends r to the report endpoints in the order for this Mac's region.
  base::Result<void> postReport(const base::Context& ctx, const report::Report& r);
  void crashModal(const orvo::ui::Context& ctx);
  void feedbackModal(const orvo::ui::Context& ctx);
  // Shows the main window, then the feedback form. Any thread.
  void openFeedback();
  // Opens the feedback form with diagnostics on. UI thread.
  void openFeedbackForm();
  void sendFeedback();
  // The Feedback tab of the settings window. UI thread, in a build.
  void feedbackTab(const orvo::ui::Context& ctx);
  void aiFeedbackModal(const orvo::ui::Context& ctx);
  std::string owedFile();
  void readOwed();
  void saveOwed();
  void settleAIFeedback(int64_t id, const std::string& outcome);
  void sendAIFeedback(const aiCard& card);
  // ---- The side pane (side_pane.cpp; UI thread) ----
  // Reads the side-pane file at start: a usable right-pane feature opens.
  void loadSidePane();
  void saveSidePane();
  // Opens name in the pane, or closes the pane when it shows name.
  void toggleSide(const std::string& name);
  // Tells the side page it is hidden.
  void hideSide();
  // Toggles the first enabled right-pane feature.
  void toggleRightPane();
  // The pane at the right end of the row of columns. In a build.
  void sidePane(const orvo::ui::Context& ctx);
  // The work area of the display holding most of r.
  orvo::Rectangle workAreaOf(orvo::Rectangle r);
  // Makes room for the pane; narrowAfterSide undoes it unless the user
  // changed the window since.
  void widenForSide();
  void narrowAfterSide();
  // The feature shown in the pane when it may show: registered, right-pane,
  // with a page, and (with enabledOnly) enabled; null otherwise.
  const features::Feature* sideFeature(bool enabledOnly) const;
  // The page of a feature, made on first use and kept; null without one.
  std::shared_ptr<features::Page> appPage(const std::string& name);
  // Menus, tray and notifications.
  // The menu bar (app_menu.cpp), with "Check for Updates…" when updatesOn.
  std::shared_ptr<orvo::Menu> appMenu(bool updatesOn);
  std::vector<std::shared_ptr<orvo::MenuItem>> menuItems(bool updatesOn);
  std::shared_ptr<orvo::MenuItem> appMenuItem(bool updatesOn);
  // Asks the framework updater to check now.
  void checkForUpdates();
  // The report feature's Help menus ("Send Feedback…"); asked only with a
  // report endpoint.
  std::vector<std::shared_ptr<orvo::MenuItem>> helpMenus();
  // Shows the main window, then toggles the first enabled right-pane feature. Any thread.
  void openSideToggle();
  void relabel();
  // The tray (tray.cpp): made once in ready; its title refreshed from any thread.
  void createTray();
  void updateTray();
  // A fresh tray menu in the current language.
  std::shared_ptr<orvo::Menu> trayMenu();
  // Whether a notification may show: the desktop program, signed in, with
  // the system's notifications. Any thread.
  bool notifyGate();
  // Shows n unless the application is active with page in front; logs the
  // outcome as kind. Any thread: the page is looked at on the UI thread.
  void notifyPage(orvo::NotificationOptions n, std::string page, std::string kind);
  // The tray's "Send Test Notification". Main thread.
  void sendTestNotification();
  // Logs how showing a notification of that kind went. Any thread.
  void notificationResult(std::string_view kind, const base::Result<void>& shown);
  void notify(const appstate::Notice& notice);
  void notifyTask(const zibapi::Task& task);
  void notifyDone(const zibapi::OwnerSession& session);
  void notifyChat(const zibapi::Event& event);
  void notifyCircle(const std::string& title, const std::string& body);

  // ---- Attachments and sends (draft_attachments.cpp, send_quiet.cpp; UI thread) ----
  // The attachment draft of a composer, made empty on first use; drafts
  // are kept for the life of the process.
  std::shared_ptr<attachDraft> attachFor(const std::string& draftID);
  // Adds a file from disk (drop, pasted files, the chooser): refusals go to
  // the draft's note; a picture up to 8 MiB gets a thumbnail.
  void addPath(const std::shared_ptr<attachDraft>& d, const std::string& path);
  // Adds in-memory bytes (a pasted picture).
  void addBytes(const std::shared_ptr<attachDraft>& d, const std::string& name, std::string bytes);
  // Starts, or starts again, the upload of one item: tried once, then again
  // after 2, 4 and 8 s while the engine is unreachable.
  void upload(const std::shared_ptr<attachDraft>& d, int64_t key, attachSend send);
  // Puts the attachments of a withdrawn queued message back, with no limit
  // check; pictures get their thumbnails in the background.
  void restore(const std::shared_ptr<attachDraft>& d, const std::vector<std::string>& ids,
               const std::vector<zibapi::FileInfo>& files);
  // A paste into a composer: the clipboard's files, else its picture;
  // false when it holds neither, so that the ordinary paste goes on.
  bool pasted(const std::shared_ptr<attachDraft>& d);
  bool pastedFrom(const std::shared_ptr<attachDraft>& d,
                  const std::function<std::vector<std::string>()>& files,
                  const std::function<std::string()>& image);
  // Opens the system's file chooser and adds the chosen files.
  void chooseFiles(const std::shared_ptr<attachDraft>& d);
  // After a successful send: empties text when it still holds the sent
  // text, and forgets the sent items of the draft.
  void sentFrom(const std::string& draftID, std::string& text, const std::string& sentText,
                const std::vector<std::string>& sentIDs);
  // The strip of chips and thumbnails under a composer: names and sizes,
  // upload spinners, retry buttons, remove badges and the draft's notes.
  // Nothing for an empty draft without a note. In a build.
  void attachStrip(const orvo::ui::Context& ctx, const std::shared_ptr<attachDraft>& d);
  // True during the first 1.5 s after key was first seen; asks for the
  // frame that ends the quiet.
  bool quietly(const orvo::ui::Context& ctx, const std::string& key);

  // Loads the image's thumbnail in the background, by its box: 440 x 320
  // when none, the short side with at most 768,000 pixels, or the box.
  void loadThumb(const std::shared_ptr<sessionImage>& img);

  // ---- The shared composer and the queue bar (ui_composer.cpp, ui_queue.cpp; UI thread) ----
  // Draws c in the current container: the box with the attachment strip and
  // the text area, then the bar with the attach button, the page's chips,
  // the working line, the stop square, quick replies, the suggestion and the
  // send button. Calls c's send, stop and chips inside the build. In a build.
  void composerView(const orvo::ui::Context& ctx, const composer& c);
  // "Copied" over the top-right corner of the enclosing box for 1.5 s after
  // copiedAt, with a frame asked for when it goes. In a build.
  void copiedHint(const orvo::ui::Context& ctx, const palette& p);
  // The ghost completion over a composer's text area; the composer's
  // completion state, or null when there is none. Shared, since the text
  // area's key handler keeps it until the key arrives, after the build.
  // Written by the completion part; hooks.cpp until it lands. In a build.
  std::shared_ptr<composerCompletion> composerGhost(const orvo::ui::Context& ctx,
                                                    orvo::ui::Element area, const composer& c);
  // The queue of messages not yet delivered, above a composer: nothing
  // without items. draft is where Edit puts a message back (none: no
  // draft); taskPage words a waking queue for a task rather than the chat.
  // In a build.
  void queueBar(const orvo::ui::Context& ctx, bool paused, std::string_view waiting,
                const std::vector<zibapi::QueueItem>& items, const draftRef& draft, bool taskPage);
  void queueRow(const orvo::ui::Context& ctx, const draftRef& draft, const zibapi::QueueItem& item);
  // Asks the engine to interrupt the turn and deliver the queue now.
  void sendQueuedNow(int64_t item);
  // Takes a queued message back: into draft (Edit), which must be empty, or
  // nowhere when draft has no text (Delete). The text must live as long as
  // App, which the pages' drafts of App do.
  void withdrawQueued(int64_t item, const draftRef& draft);

  std::string queueNote;     // the last failed or refused queue action; a deferred or plain text
  bool withdrawing = false;  // a take-back is on its way

  // The two picture caches, sharing the 48 MiB budget (trimImages).
  std::map<std::string, std::shared_ptr<sessionImage>> sessionImages;
  std::map<std::string, std::shared_ptr<sessionImage>> attachmentThumbs;
  std::map<std::string, std::shared_ptr<attachDraft>> attachments;  // by draft identity
  std::map<std::string, std::shared_ptr<attachDraft>> cardFiles;    // by card key
  std::map<std::string, base::TimePoint> sendSeen;  // first sightings of pending sends
  base::TimePoint copiedAt;                         // the last copy, for "Copied"

  // ---- Sending to a task, its timeline entries, and the header's buttons
  // and notes (ui_task_send.cpp, ui_task_timeline.cpp, ui_task_reopen.cpp;
  // UI thread, the views in a build) ----
  // Records the message with the state model and delivers it in the
  // background; the draft gives up the sent text and attachments (kept in
  // taskSent until delivered) and the reply target it answered. A refusal
  // goes to taskSendErr with the draft left as it is.
  void sendTaskMessage(int64_t taskID, const std::string& text, const std::vector<std::string>& ids,
                       const std::optional<zibapi::TaskReply>& reply);
  // Delivers a failed message again in the background.
  void retryTaskMessage(const std::string& clientID);
  // A failed message back into the task's blank draft, with its
  // attachments in front and its reply target.
  void putBackTaskMessage(int64_t taskID, const std::string& clientID);
  // Forgets what a delivered message took, unless it failed after all.
  void forgetDelivered(const std::string& clientID);
  // The task's reply target equals target in all five fields.
  bool repliedTo(int64_t taskID, const zibapi::TaskReply& target);
  // The pending row of a local message: its state, and for a failed one the
  // error with Put back and Retry.
  void taskMessageRow(const orvo::ui::Context& ctx, int64_t taskID,
                      const appstate::TaskMessage& message);
  // Every message of the task still sending is in its quiet period.
  bool taskSendQuiet(const orvo::ui::Context& ctx, int64_t taskID);
  // One timeline row; key names the entry's text block, took is the turn's
  // time (0: none), reply (may be empty) replies to the entry with a quote.
  void timelineEntry(const orvo::ui::Context& ctx, int64_t taskID, const std::string& key,
                     int64_t took, const std::optional<replyOffer>& offer,
                     const std::function<void(const std::string&)>& reply,
                     const zibapi::TaskTimelineEntry& entry);
  void ownerEntry(const orvo::ui::Context& ctx, const std::string& key,
                  const zibapi::TaskTimelineEntry& entry);
  void zibNoteLine(const orvo::ui::Context& ctx, const std::string& key,
                   const zibapi::TaskTimelineEntry& entry);
  // "Send to Kuvo" for a proposed command, and how its hand-off went.
  void handoffButton(const orvo::ui::Context& ctx, int64_t taskID,
                     const zibapi::TaskTimelineEntry& entry);
  // Reopen, or Open in Terminal and Close, at the end of the title line.
  void taskHeaderButtons(const orvo::ui::Context& ctx, int64_t taskID, bool found, int64_t queued,
                         const zibapi::Task& task);
  // Asks on a background task; on yes closes the task there.
  void confirmClose(int64_t taskID, int64_t queued);
  void reopenTask(int64_t taskID);
  // The task's terminal error and reopen note.
  void taskHeaderNotes(const orvo::ui::Context& ctx, int64_t taskID, const zibapi::Task& task);

  std::map<std::string, sentMessage> taskSent;        // client id: what a send took
  std::map<int64_t, std::string> taskSendErr;         // task: why its last send did not begin
  std::map<int64_t, zibapi::TaskReply> taskReplying;  // task: its composer's reply target
  std::map<std::string, handoffState> handoffs;       // entry reference: its hand-off
  std::string taskJump;          // the entry reference the task list scrolls to once; empty: none
  int64_t taskReopening = 0;     // the task whose reopen is on its way; 0: none
  int64_t taskReopenNoteID = 0;  // the task the reopen note belongs to; 0: none
  std::string taskReopenNote;    // a plain or deferred text
  taskPagePrefs taskPage;        // the task page's switches

  // ---- Session conversations, copying and the image viewer
  //      (conversation*.cpp, conversation_images.cpp, image_viewer.cpp; UI thread) ----
  // The transcript of a session as a followed list of blocks and the sends
  // it does not show yet; the caller makes it grow and fill the width. In a build.
  orvo::ui::Element sessionConversation(const orvo::ui::Context& ctx, const std::string& sessionID,
                                        const std::vector<zibapi::SessionMessage>& messages);
  void conversationBlockView(const orvo::ui::Context& ctx, const std::string& sessionID,
                             const conversationBlock& block);
  // The selectable, copyable frame of one message, with Reply, around content.
  void messageBlock(const orvo::ui::Context& ctx, const std::string& sessionID,
                    const zibapi::SessionMessage& message, const std::string& replyText,
                    const std::function<void()>& content);
  // The user's bubble: clock and status line, then quote, extra and body.
  void sessionBubble(const orvo::ui::Context& ctx, const std::string& clock,
                     const std::string& status, const std::string& quote, const std::string& body,
                     const std::function<void()>& extra);
  void pendingBubble(const orvo::ui::Context& ctx, const pendingSend& send);
  // The session's pending sends still to show; the rest are forgotten.
  std::vector<pendingSend> pendingSends(const std::string& sessionID,
                                        const std::vector<zibapi::SessionMessage>& messages);
  // Makes element a selectable text scope under key with a copy menu for
  // text, builds content into it and copies a settled selection; returns it.
  orvo::ui::Element textBlock(const orvo::ui::Context& ctx, const std::string& key,
                              orvo::ui::Element element, const std::string& text,
                              const std::function<void()>& content);
  // The same with "Reply" and "Reply to selection"; reply gets "" for the
  // whole message, else the trimmed selection.
  orvo::ui::Element replyBlock(const orvo::ui::Context& ctx, const std::string& key,
                               orvo::ui::Element element, const std::string& text,
                               const std::function<void(const std::string&)>& reply,
                               const std::function<void()>& content);
  // "Copy" of the selection, else "Copy all" of text (disabled when blank).
  void copyItem(const orvo::ui::Context& ctx, kuvoMenu& menu, orvo::ui::Element element,
                const std::string& text);
  // Copy-on-select for the scope: copySettled reads the element's selection
  // and hands it to settleSelection.
  void copySettled(const orvo::ui::Context& ctx, const std::string& key, orvo::ui::Element element);
  void settleSelection(const orvo::ui::Context& ctx, const std::string& key,
                       const std::vector<orvo::ui::SelectedText>& texts);
  // The viewer: steps within imageSet (no wrap-around); loads the shown
  // picture at full size in the background.
  void stepImage(int delta);
  void loadFullImage();
  // The tiles of an agent-session message's pasted pictures and of a
  // message's attached files. In a build.
  void pastedImages(const orvo::ui::Context& ctx, const std::string& sessionID,
                    const zibapi::SessionMessage& message, int count);
  void attachedFiles(const orvo::ui::Context& ctx, const std::vector<std::string>& paths);
  // The right-click menu of a picture with load: "Copy image".
  void imageMenu(const orvo::ui::Context& ctx, orvo::ui::Element element, const attachLoad& load);
  // Copies the picture as PNG in the background; failures are logged.
  void copyImage(const attachLoad& load);

  std::map<std::string, std::vector<pendingSend>> sessionPending;  // by session id
  orvo::ui::ListState sessionList;
  std::map<std::string, bool> commandsOpen;         // command and thinking runs unfolded
  std::map<std::string, std::string> sessionQuote;  // session id: the text replied to
  std::string copiedFrom;  // the text scope whose selection was copied by itself
  std::string copied;      // that selection's span
  std::optional<pendingCopy> selecting;
  bool imageOpen = false;
  orvo::ui::Bitmap imageShown;
  attachLoad imageLoad;
  ::kuvo::mac::imageZoom imageZoom;
  uint8_t imageFull = 0;  // 0 nothing pending, 1 loading, 2 failed
  uint64_t imageRequest = 0;
  std::vector<std::shared_ptr<sessionImage>> imageSet;  // empty for a single picture
  size_t imageAt = 0;
  // Writes PNG bytes to the clipboard as a picture; tests replace it.
  std::function<base::Result<void>(std::string_view png)> copyPNG = writeClipboardPNG;

  // ---- Core fields ----
  std::shared_ptr<applog::Logs> logs;  // null when opening it failed
  base::Logger log;                    // discards until the log store opened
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

  // ---- Crash reports, feedback and the draft card ----
  reportState rep;

  // Navigation.
  std::string sel = "new";
  // The report the user opened from the needs list (0: none): it stays a
  // report while it is read, even once it is no longer unread.
  int64_t needsReport = 0;
  bool focusNew = false;  // the new-task field asks for focus
  bool arrowed = false;   // the user moves through the navigation with the arrow keys

  // ---- The navigation column's fields (nav_*.cpp) ----
  std::string selCard;       // the needs-you card the user chose; empty: none
  std::string cardFocusKey;  // the card that takes the focus on its page
  int64_t scrollCard = 0;    // the conversation event to scroll to once; 0: none
  bool historyAsk = false;   // the chat history was asked for once
  orvo::ui::Handle cardFocus;
  orvo::ui::ListState chatList;
  orvo::ui::ListState taskList;
  taskSplit lastSplit;
  bool tasksEarlierOpen = false;
  bool closedOpen = false;
  bool needsOpen = false;
  // The last failed pin or later mark as an "m1:" note; empty: none.
  std::string markError;
  float navW = 0;  // 0: not set, 320 is used
  bool navWidthDirty = false;
  std::string taskSort;  // "created", or empty for recent activity
  bool taskSortMenu = false;
  mac::findSpot findSpot;
  // The new-task form's open menus: folder, seat and dispatch, with the role
  // whose list the dispatch menu shows (empty: the top list).
  bool dirMenu = false;
  bool seatMenu = false;
  bool dispatchMenu = false;
  std::string dispatchRole;
  completionHistory completions;
  std::string sessionFiles;
  bool widenLater = false;  // the side pane's widening waits for a normal window

  // ---- Feature pages: the registered list, the enabled names, the pages made ----
  std::vector<features::Feature> featureList;
  std::vector<std::string> names;
  std::map<std::string, std::shared_ptr<features::Page>> pages;
  // ---- The side pane ----
  std::string side;  // the feature in the pane; empty: no pane
  bool sideShowing = false;
  std::optional<sideWidening> widened;
  std::string sidePaneFile;

  // Task rows and the task page: folds and menus of this run, not saved.
  std::map<int64_t, bool> backgroundFolded;  // task id: its background block is folded
  std::map<int64_t, bool> planFolded;        // task id: its plan card is folded
  bool taskDirWaitMenu = false;              // the folder-wait chip's menu is open
  std::vector<std::string> recentDirs;       // folders chosen in this run, latest first

  // Preferences.
  prefPaths files;
  std::string appearance = "system";
  std::string language;
  std::function<void(const std::string&)> setSource;
  std::function<void(const std::string&)> setLocale;

  // ---- The main chat's view state (chat_*.cpp) ----
  std::vector<galleryPic> gallery;          // the chat's pictures, set while a row is built
  std::string chatSendErr;                  // the refusal of the last send from the main composer
  std::map<std::string, bool> previewOpen;  // message and preview keys shown whole
  std::map<std::string, bool> rejectOpen;   // card key: its reason panel is open
  std::map<std::string, std::string> rejectReason;
  std::map<std::string, std::map<int64_t, bool>> multiPick;  // card key: picked options

  // Drafts.
  std::string chatDraft;
  std::string newDraft;
  std::map<int64_t, std::string> taskDrafts;
  std::map<std::string, std::string> sessionDrafts;
  std::map<std::string, std::string> cardDraft;
  std::shared_ptr<draftFile> drafts;

  // Window state.
  bool front = false;
  bool settingsOpen = false;
  bool settingsFront = false;
  int64_t imageFrame = 0;
  bool terminalHidden = false;
  // The last task-terminal error and its task.
  int64_t taskTermErrID = 0;
  std::string taskTermErr;
  // The in-app question being shown; empty: none.
  std::optional<question> asking;
  bool askingOpen = false;  // the shown dialog's open flag, cleared by Escape or the backdrop
  askFunc ask;              // dialogAsk unless a test replaces it
  askFunc confirm;          // dialogConfirm unless a test replaces it
  // The agreement record of this run.
  std::shared_ptr<agreementGate> agreement;
  // The card focused after a notification or a jump, and until when.
  int64_t focusEventID = 0;
  base::TimePoint focusUntil;
  bool focusArmed = false;
  // Focus handles: a neutral element that takes the focus away from fields,
  // and the navigation column.
  orvo::ui::Handle blur;
  orvo::ui::Handle navFocus;
  // The options of every markdownView, made on first use, and the theme
  // they point at, rewritten in each call.
  std::shared_ptr<orvo::markdown::Options> md;
  std::shared_ptr<orvo::markdown::Theme> mdTheme;

  // ---- The Skills tab ----
  skillForm skills;
  // ---- Account settings pages ----
  bool connAdvanced = false;  // the Devices tab's Advanced rows are open
  invitesView invites;
  cloudUsersView cloudUsers;
  accountFormState accountForm;
  // Writes a text to the system clipboard; tests replace it.
  std::function<void(const std::string&)> copyText;

  // ---- The task page's AI, model, lock, usage, terminal and folder, and the
  // new-task seat (ui_task_model.cpp, ui_task_lock.cpp, ui_task_team.cpp,
  // ui_task_usage.cpp, ui_task_terminal.cpp, ui_task_cwd.cpp; UI thread) ----
  // The seat a new task asks for: newSeat while it is available and can
  // lead (unchecked while the snapshot has no seats), else empty.
  std::string taskSeat(const appstate::Snapshot& snap);
  // The seat a new task will run on and whether it has model options; an
  // empty seat when none.
  std::pair<zibapi::Seat, bool> modelSeat(const appstate::Snapshot& snap);
  // modelSeat's seat and the model override that applies to it.
  taskModelChoice taskModel(const appstate::Snapshot& snap);
  // Writes seat, model and effort into request when the override changes
  // what the seat would run; returns them, or three empty texts.
  std::tuple<std::string, std::string, std::string> withTaskModel(
      zibapi::CreateTaskRequest& request, const appstate::Snapshot& snap);
  // The new-task page's "AI · " chip and its popover, over the lead seats.
  void seatChip(const orvo::ui::Context& ctx, const std::vector<zibapi::Seat>& leads,
                const appstate::Snapshot& snap);
  // Chooses the seat for new tasks; a lock whose maker does not cover it
  // switches off.
  void setSeat(const std::string& seat);
  // Keeps the choice and writes the seat file.
  void saveSeat(const std::string& seat, const std::string& overrideSeat, const std::string& model,
                const std::string& effort);
  // The lock choice (maker, label) that lists the seat; empty without one.
  std::pair<std::string, std::string> seatMaker(const std::string& seat);
  // Reads the lock options on a background task unless a read is under way.
  void fetchLockOptions();
  // fetchLockOptions while no options were read; after a failed read the
  // next one waits 5 s of frame time.
  void loadLockOptions(const orvo::ui::Context& ctx);
  void lockChip(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void lockArea(const orvo::ui::Context& ctx);
  void lockNoticeView(const orvo::ui::Context& ctx);
  // Puts the lock into request; false (with the form error set) when the
  // lock is on and the seat has no maker.
  bool lockRequest(zibapi::CreateTaskRequest& request, const appstate::Snapshot& snap);
  // The task page's model chip and the rule offer of the task header.
  void taskModelChip(const orvo::ui::Context& ctx, const std::vector<zibapi::Seat>& seats,
                     const zibapi::Task& task, const appstate::Snapshot& snap);
  void switchTaskModel(const zibapi::Task& task, const std::string& seat, const std::string& effort,
                       const std::string& model, const appstate::Snapshot& snap);
  void taskTeam(const orvo::ui::Context& ctx, const zibapi::Task& task,
                const appstate::Snapshot& snap);
  // answer is "accept" or "dismiss".
  void answerRuleOffer(int64_t taskID, const zibapi::RuleOffer& offer, const std::string& answer,
                       const appstate::TeamView& team);
  // The header's fact line with the usage button and popover.
  void taskMetaLine(const orvo::ui::Context& ctx, std::string_view text,
                    const std::optional<zibapi::TaskUsage>& usage);
  // Opens the task's live terminal in Ghostty or Terminal; a failure becomes
  // taskTermErr for the task.
  void openTaskTerminal(int64_t taskID, const std::string& dir);
  // The folder-wait chip and the folder chip of a task's composer.
  void taskDirChip(const orvo::ui::Context& ctx, const zibapi::Task& task,
                   const appstate::Snapshot& snap);
  // Moves the task to folder, unless it is the task's own undetected folder.
  void moveTaskTo(const zibapi::Task& task, const std::string& folder);
  // Asks for a folder with the open dialog; receive gets it on the UI thread.
  void chooseFolderFor(std::function<void(const std::string&)> receive);

  std::string newSeat;      // the seat chosen for new tasks; empty: Default
  taskModelPick newModel;   // the model override for new tasks and its seat
  newTaskLock lock;         // the new task's model lock
  std::string taskFormErr;  // the new-task form's error: a text or "l10n:" and a key
  bool taskModelMenu = false;
  std::map<int64_t, zibapi::RuleOffer> taskRuleOffers;  // task id: the offer answered
  bool taskUsageOpen = false;
  bool taskDirMenu = false;
  int64_t taskTermOpening = 0;  // the task whose terminal is being opened; 0: none

  // ---- Agent sessions: the Sessions group and the session page
  //      (ui_sessions.cpp, ui_session_page.cpp; UI thread) ----
  // (current, earlier) in the group's order; done and seen sessions fold
  // into earlier unless opened in this run or selected. Both point into sessions.
  std::pair<sessionRefs, sessionRefs> splitSessions(
      const std::vector<zibapi::OwnerSession>& sessions);
  // One terminal action on a background task: types text (typed is what the
  // user wrote), or interrupts, or brings the terminal forward; done, when
  // given, hears whether a send went through.
  void ownerTerminalAction(const std::string& text, const std::string& typed, bool interrupt,
                           bool bringForward, std::function<void(bool)> done,
                           const zibapi::OwnerSession& session);
  // The reply steps of the composer: quote and attachment lines added, the
  // attachments put back when the terminal refused it.
  void sendSessionReply(const zibapi::OwnerSession& session, const std::string& text,
                        const std::vector<std::string>& paths);
  // Approve, Always allow and Reject for the prompt's options. In a build.
  void sessionApproval(const orvo::ui::Context& ctx, const orcacli::Prompt& prompt,
                       const appstate::TerminalView& term, const zibapi::OwnerSession& session);
  // Answers the prompt on a background task (decision 0 to 3, as Decide).
  void ownerDecision(int decision, const std::string& key, const std::string& option,
                     const std::string& message, const zibapi::OwnerSession& session);
  // Asks, then closes the session's Orca terminal on a background task.
  void closeSessionTerminal(const zibapi::OwnerSession& session);
  // The page's parts. In a build.
  void sessionHeader(const orvo::ui::Context& ctx, bool conversation, bool hasMessages,
                     const appstate::TerminalView& term, const zibapi::OwnerSession& session,
                     const appstate::Snapshot& snap);
  void sessionTerminalView(const orvo::ui::Context& ctx, const appstate::TerminalView& term,
                           const zibapi::OwnerSession& session);
  void sessionReplyArea(const orvo::ui::Context& ctx, const appstate::TerminalView& term,
                        const zibapi::OwnerSession& session);

  bool sessionsClosed = false;                      // the Sessions group is folded
  bool earlierOpen = false;                         // its earlier list is unfolded
  std::map<std::string, int64_t> openedHere;        // session id: its since when opened in this run
  std::map<std::string, bool> showTerminal;         // session id: the terminal view was chosen
  std::map<std::string, bool> sessionBusy;          // session id: an action or decision runs
  std::map<std::string, sessionNote> sessionNotes;  // session id: what replaced the buttons
  // ---- The task page: header, list of the timeline and footer (ui_task_header.cpp,
  // ui_tasks.cpp, ui_task_footer.cpp; UI thread, in a build unless noted) ----
  // The page switches from their file (at start and when the watch sees it
  // change), and back into it; not in a build.
  void saveTaskPage();
  // The header: found tells whether the task is loaded or listed, task is
  // the best record the page has.
  void taskHeader(const orvo::ui::Context& ctx, int64_t taskID, bool found,
                  const appstate::Snapshot& snap, const zibapi::Task& task);
  void taskHeaderFold(const orvo::ui::Context& ctx, bool folded);
  // The "Task page" section of the Appearance settings.
  void taskPageSettings(const orvo::ui::Context& ctx);
  // The list's rows of this frame; detail is the task's when loaded.
  taskRows taskPageRows(int64_t taskID, std::shared_ptr<const zibapi::TaskDetail> detail,
                        const appstate::Snapshot& snap);
  // The "Do as suggested" row of a task that asks the user to decide.
  void adviceButton(const orvo::ui::Context& ctx, int64_t taskID);
  void taskFooter(const orvo::ui::Context& ctx, int64_t taskID, const zibapi::TaskDetail* detail,
                  const appstate::Snapshot& snap);
  void taskComposer(const orvo::ui::Context& ctx, const zibapi::TaskDetail& detail, bool paused,
                    std::string_view waiting, const std::vector<zibapi::QueueItem>& items,
                    const appstate::Snapshot& snap);
  // Tells the engine the user is typing, at most once a minute per task,
  // and only while the draft holds something.
  void warmTyping(int64_t taskID, const std::string& draft);
  void interruptTask(int64_t taskID);
  std::string taskPageDefault;  // where the switches' file goes once loaded; empty: nowhere
  std::map<int64_t, base::TimePoint> taskWarmed;  // task id: when it was last warmed
  // ---- Seats and the AI team's current roles (ui_seats*.cpp, ui_seat_roles.cpp,
  // ui_team*.cpp; UI thread, in a build unless noted) ----
  // The hand-off switch, and while hand-offs are off the spans to keep them off for.
  void dispatchRows(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // Switches hand-offs on, or off for span ("midnight", "2h", "forever"), on
  // a background task; the team is read again afterwards. Any thread.
  void switchDispatch(bool on, std::string span);
  // A seat's model and effort chip with its menu; a choice switches the
  // seat's model on a background task unless a seat switch is under way.
  void modelMenu(const orvo::ui::Context& ctx, const appstate::Snapshot& snap,
                 const zibapi::Seat& seat);
  // "Use for chat" and "New task" for a seat that may chat or lead.
  void seatSessionActions(const orvo::ui::Context& ctx, const appstate::Snapshot& snap,
                          const zibapi::Seat& seat);
  // The "Current roles" section; simple keeps only who chats with the user.
  void splitSummary(const orvo::ui::Context& ctx, bool simple, const appstate::Snapshot& snap);
  // The lane's "Choose another" chip: moves the AI chosen to the front of
  // the lane's order, the other lanes as orders has them.
  void swapMenu(const orvo::ui::Context& ctx,
                const std::map<std::string, std::vector<std::string>>& orders,
                const std::string& lane, std::string_view label, const appstate::Snapshot& snap);
  // Sends a team change on a background task; its outcome shows in the
  // team view. Any thread.
  void changeTeam(std::string method, std::string path,
                  std::map<std::string, zibapi::RawJSON> body);

  // ---- The AIs tab (ui_ais_tab.cpp, ui_ais_rows.cpp; UI thread, in a build) ----
  // The tab over the frame's snapshot: errors, current roles, the AI sources
  // in their groups, the account pool, the account notes and cards, and how
  // work is split.
  void aisTab(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // A source's kind, quotas, pause switch, credits chips and Manage area;
  // working is the account change in flight.
  void aiSourceRow(const orvo::ui::Context& ctx, const zibapi::AccountsResponse* reply,
                   const std::string& working, const std::string& accountError,
                   const appstate::Snapshot& snap, const zibapi::AISource& source);
  // Rename, sign in again and delete for one AI account.
  void aiAccountActions(const orvo::ui::Context& ctx, bool disabled, bool signingIn,
                        const zibapi::Account& account);
  // A model's cost and state, its switch, job, last work and seat.
  void aiModelRow(const orvo::ui::Context& ctx, const appstate::Snapshot& snap,
                  const zibapi::AISource& source, const zibapi::AIModel& model);
  std::map<std::string, bool> aiManage;  // source id: its Manage area is open
  // ---- The AI team's fold states, menus and rule form (ui_team_lanes*.cpp,
  // ui_team_rule*.cpp); kept for the run ----
  std::map<std::string, bool> teamMore;    // fold and show-more key: unfolded
  std::map<std::string, bool> modelMenus;  // drop-down menu key: open
  teamRuleForm teamForm;

  // ---- The Review section (ui_review*.cpp, ui_toolkit*.cpp; UI thread, in a build unless noted)
  // ---- One row of the Review group; a click selects the page.
  void reviewRow(const orvo::ui::Context& ctx, const std::string& key, const orvo::ui::SVG& icon,
                 std::string_view title, std::string_view note);
  // The pages the router draws.
  void todosPane(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  void searchPane(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  void projectsPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void toolkitPane(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  void githubPane(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  void outputsPane(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  void researchPane(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // To-dos: one row, and the close request of the form's note.
  void todoRow(const orvo::ui::Context& ctx, const zibapi::Todo& todo);
  void closeTodo(int64_t id);
  // Search: the words over searchDays, and the line over the recent records.
  void search();
  void recentNote(const orvo::ui::Context& ctx, const appstate::ReviewView& view);
  // Projects: the open card and its actions, each one background task.
  void projectDetail(const orvo::ui::Context& ctx);
  void findProjects();
  void addProject();
  void saveProject();
  void redescribeProject();
  void deleteProject();
  // Ends the watch of the describing task once it reported or ended.
  void watchProjectTask(const appstate::SharedList<zibapi::Task>& tasks);
  // Opens this check's upgrade task, or creates it.
  void askToolkitUpgrade(const zibapi::Toolkit& toolkit);
  // Outputs: a row, the timeline's button that opens the page for a task,
  // the page narrowed to a task, and acting on an output (fetching a copy
  // first when it is not here).
  void outputRow(const orvo::ui::Context& ctx, const zibapi::Output& output);
  void reportOutputs(const orvo::ui::Context& ctx, int64_t taskID,
                     const zibapi::TaskTimelineEntry& entry);
  void showOutputs(int64_t taskID);
  using outputDo = std::function<base::Error(const std::string& path)>;
  void withOutput(const zibapi::Output& output, outputDo action);
  void outputAction(const outputDo& action, const std::string& path);
  // A present copy's path, by view's callbacks and cache taken on the UI
  // thread. Background tasks only.
  [[nodiscard]] base::Result<std::string> fetchOutput(const base::Context& ctx,
                                                      const zibapi::Output& output,
                                                      const outputsView& view);
  // Closes the open research report (not a running action).
  void closeResearch();
  // Research: the list's row and new-research form, the open report with
  // its editor, busy line and notes, and their actions.
  void researchRow(const orvo::ui::Context& ctx, const zibapi::ResearchReport& report);
  void researchNewForm(const orvo::ui::Context& ctx);
  void startResearch();
  void watchResearchTask(const appstate::SharedList<zibapi::Task>& tasks);
  void openResearch(const zibapi::ResearchReport& report);
  void researchDetail(const orvo::ui::Context& ctx);
  void researchEditor(const orvo::ui::Context& ctx);
  void researchBusyLine(const orvo::ui::Context& ctx);
  void researchNotes(const orvo::ui::Context& ctx);
  void saveResearch();
  void publishResearch();
  void unpublishResearch();
  void deleteResearch();
  // A confirmed action: asked on a background task; on yes, action runs
  // there and gives what to do on the UI thread.
  using researchAction = std::function<std::function<void()>(const base::Context& ctx)>;
  void researchConfirm(std::string title, std::string question, std::string detail, std::string yes,
                       std::string busyText, researchAction action);
  // The open report's status, dates and address from the state's list, its
  // loaded body kept.
  void researchListed(const std::string& slug);
  // The framework's folder dialog as a sheet of the main window; empty when
  // cancelled or failed. Background tasks only.
  std::string dialogFolder(const std::string& title, const std::string& button);

  // To-dos: expanded rows, the closing form's to-do, note, error and request.
  std::map<int64_t, bool> todoOpen;
  int64_t todoClosing = 0;
  std::string todoNote;
  std::string todoErr;
  bool todoBusy = false;
  // Search: the words and the day range (0: not chosen yet, 90 is used).
  std::string searchText;
  int searchDays = 0;
  // Projects: the find words, the open card's path and draft, the last
  // action's text, whether an action runs, and the describing task.
  std::string projectQuery;
  std::string projectOpen;
  zibapi::Project projectDraft;
  std::string projectErr;
  bool projectBusy = false;
  int64_t projectTask = 0;
  // Research: the filter, the new-research form and its question, the
  // watched research task, the running action's deferred busy text.
  std::string researchQuery;
  bool researchNew = false;
  std::string researchQuestion;
  int64_t researchTask = 0;
  std::string researchBusy;
  // Research: the open report, as shown and as edited.
  std::string researchOpen;
  zibapi::ResearchReport researchShown;
  zibapi::ResearchReport researchDraft;
  bool researchEditing = false;
  bool researchLoading = false;
  bool researchFromTop = false;  // the editor's body caret goes back to the start
  std::string researchErr;
  std::string researchNote;  // may be a deferred text
  // Outputs: the task the page is narrowed to (0: all), and the last failed
  // get or open as a deferred text.
  outputsView outputs;
  std::string outputsErr;
  // The GitHub picks page's chosen day; emptied when the page is selected.
  std::string githubDay;
  // Toolkit: the upgrade request of this run.
  toolkitRequest toolkitAsk;

  // ---- Feature pages, the Highlights page and the GitHub picks (ui_apps.cpp,
  // ui_highlights*.cpp, ui_github.cpp; UI thread, in a build unless noted) ----
  // Keeps names in step with the engine's plug-ins; every frame.
  void askApps(const appstate::Snapshot& snap);
  // The answer of the plug-in question started on link.
  void appsAnswered(int link, base::Result<std::vector<std::string>> answer);
  // The first reported right-pane feature with a page; empty when none.
  std::string sideShortcutFeature() const;
  void appRow(const orvo::ui::Context& ctx, const features::Feature& f);
  // The Highlights page's sections and rows.
  void pendingSection(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void alertRow(const orvo::ui::Context& ctx, const zibapi::HighlightItem& item,
                const appstate::SharedList<zibapi::Task>& tasks,
                const appstate::HighlightsView& view);
  void digestSection(const orvo::ui::Context& ctx,
                     const std::vector<zibapi::HighlightItem>& digests,
                     const appstate::SharedList<zibapi::Task>& tasks);
  void recordSection(const orvo::ui::Context& ctx,
                     const std::vector<zibapi::HighlightItem>& records,
                     const appstate::SharedList<zibapi::Task>& tasks);
  void highlightActions(const orvo::ui::Context& ctx, const zibapi::HighlightItem& item,
                        const std::string& label, bool expanded, float left,
                        const appstate::SharedList<zibapi::Task>& tasks);
  // A reply to the item's running task, else a quote in the main chat.
  void replyHighlight(const zibapi::HighlightItem& item, const std::string& label,
                      const appstate::SharedList<zibapi::Task>& tasks);
  // "3/7 2:05 PM", or "Time unknown" for 0 or less.
  std::string highlightDay(int64_t ms);
  // The clock on the day of now, else "3/7"; empty for 0 or less.
  std::string highlightTime(int64_t ms);
  void inTaskLink(const orvo::ui::Context& ctx, int64_t taskID);
  // The GitHub picks page's parts.
  void githubDays(const orvo::ui::Context& ctx, const std::vector<zibapi::GitHubDay>& days,
                  int shown);
  void githubPicks(const orvo::ui::Context& ctx, const zibapi::GitHubDay& day);
  void githubPickRow(const orvo::ui::Context& ctx, const githubPick& pick,
                     const std::string& intro);
  // A new-task draft: newDraft becomes text and the new-task page opens
  // with its composer focused.
  void githubNewTask(const std::string& text);

  appsView apps;
  // ---- The new-task page, its starters and roles, the composers' ghost
  //      completion and the picture preview (ui_new_task.cpp, ui_starters.cpp,
  //      ui_task_dispatch.cpp, ui_composer_ghost.cpp, ui_preview.cpp; UI
  //      thread, in a build unless noted) ----
  // The composer's bar chips: folder, then seat, roles and lock.
  void newTaskChips(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // The folder dialog for the new task, on a background task.
  void chooseFolder();
  // Creates the task from the page's choices; nothing while one is being
  // created or with nothing to send. Not in a build.
  void submitTask(const std::string& text, const std::vector<std::string>& ids,
                  const appstate::Snapshot& snap);
  // "Task #N started" for 3 s of frame time after a success; a click opens it.
  void startedToast(const orvo::ui::Context& ctx, const palette& p);
  // The "Roles · " chip and its popover.
  void dispatchChip(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  // The request's "allow" from newAllow.
  std::optional<zibapi::TaskAllow> taskAllow(const appstate::Snapshot& snap);
  // The starter cards under the new-task composer while the task list is
  // loaded and empty.
  void startersView(const orvo::ui::Context& ctx, const appstate::Snapshot& snap);
  void starterCard(const orvo::ui::Context& ctx, const starter& card,
                   const appstate::Snapshot& snap);
  // Fills the composer with a template, or asks for a folder when the card
  // needs one and creates its task. Not in a build.
  void startStarter(const starter& card, const appstate::Snapshot& snap);
  // Asks the engine for the continuation of text after a pause; the answer
  // lands in the composer draftID's state while it still asks about text.
  void askGuess(const std::string& draftID, const std::string& text);

  std::string newDir;         // the new task's folder; empty: the engine's task folder
  bool taskCreating = false;  // a create request is on its way
  int64_t startedTask = 0;    // the task created last, for the toast; 0: none
  base::TimePoint startedAt;  // the toast's first frame; zero until drawn
  roleAllow newAllow;         // handoff roles of the new task; empty: the role rules
  // Completion states by the composer's draft identity; dropped with the
  // history while the engine connection is unpaired or expired.
  std::map<std::string, std::shared_ptr<composerCompletion>> ghosts;
  base::CancelFunc guessCancel;  // cancels the pending suggestion request
  // ---- The search (find_*.cpp; UI thread, in a build unless noted) ----
  // What the scope "here" searches, by name; empty when the open page has
  // nothing to search.
  std::string findPlace(const appstate::Snapshot& snap);
  // A hit's time: the clock today, month, day and clock this year, else the
  // date; empty for 0 or less.
  std::string findWhen(int64_t ms);
  // The open page's hits, newest first: the main chat's, the open task's
  // timeline or the open session's transcript.
  std::vector<findHit> findHere(const std::vector<std::string>& terms,
                                const appstate::Snapshot& snap);
  std::vector<findHit> findChat(const std::vector<std::string>& terms, const std::string& place,
                                const appstate::Snapshot& snap);
  std::vector<findHit> findTask(const std::vector<std::string>& terms,
                                const appstate::Snapshot& snap);
  std::vector<findHit> findSession(const std::vector<std::string>& terms,
                                   const appstate::Snapshot& snap);
  // Starts the engine's search once the query has rested for 300 ms.
  void askFind(const orvo::ui::Context& ctx);
  // The engine's hits for the current query; none for an older answer.
  std::vector<findHit> findRemote(const std::vector<std::string>& terms, bool here,
                                  const appstate::Snapshot& snap);
  // Task titles and folders, then agent sessions.
  std::vector<findHit> findTitles(const std::vector<std::string>& terms,
                                  const appstate::Snapshot& snap);
  // The results of this frame, at most 60; sets findWider, findHidden,
  // findMainHidden and findDirHits.
  std::vector<findHit> findResults(const appstate::Snapshot& snap);
  // The folder chips, at most 8; after findResults of the same frame.
  std::vector<findFolder> findFolders(const appstate::Snapshot& snap);
  // Closes the modal, then runs the hit's open.
  void openHit(const findHit& hit);
  // An engine hit's jumps: the main chat loaded through the event, or the
  // task read from the entry's time with the entry ringed.
  void openChatHit(int64_t eventID);
  void openTaskHit(int64_t taskID, int64_t at, const std::string& kind);
  // The note over the results; empty for none.
  std::string findNote(size_t count, const appstate::Snapshot& snap);
  // The preview pane of hit; the entry chosen in this frame, or null.
  const findHit* findSide(const orvo::ui::Context& ctx, const std::vector<std::string>& terms,
                          const findHit& hit, const palette& p);
  void findResultRow(const orvo::ui::Context& ctx, size_t index, const findHit& hit,
                     const std::vector<std::string>& terms, const palette& p);
  void findScopeRow(const orvo::ui::Context& ctx, const std::string& place, const palette& p);
  void findFolderRow(const orvo::ui::Context& ctx, const std::vector<findFolder>& folders);

  // The query and its filters; the modal's own state; the outputs of the
  // last findResults; the engine search's asked query and the last edit.
  std::string findText;
  std::string findScope = "all";  // "here" or "all"
  bool findClosed = false;
  bool findOnlyClosed = false;
  bool findMain = false;
  std::string findDir;
  bool findOpen = false;
  int findPick = 0;
  orvo::ui::Handle findField;
  bool findFocus = false;
  bool findSelect = false;
  bool findReveal = false;
  bool findWider = false;
  int64_t findHidden = 0;
  int64_t findMainHidden = 0;
  std::optional<std::map<std::string, int64_t>> findDirHits;
  std::string findAsked;
  base::TimePoint findTypedAt;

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
  void taskSection(const orvo::ui::Context& ctx, const navTaskGroups& groups,
                   const std::set<int64_t>& carded, const appstate::Snapshot& snap);

  std::mutex mu;  // guards the fields below; taken alone
  base::Context ctx_;
  base::CancelFunc cancel_;
  std::shared_ptr<orvo::Window> win;
  std::shared_ptr<orvo::Window> settingsWin;
  std::shared_ptr<orvo::Window> guideWin;
  bool quitting = false;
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
