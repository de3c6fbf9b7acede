/*
 * Drives windows whose content is drawn rather than a page, and checks what passes between window,
 * content and platform. The tests build a WindowApp, work on its main loop inside runWith, and
 * pass t.later whatever can be seen only on a later turn. Platform events go in through the
 * window's handler, calls from the content go through log->conn, and ContentLog counts what the
 * content was told. Variables that a later callback writes or reads by reference are declared
 * outside the runWith lambda, or captured by value, because the lambda has returned by then.
 */
#include "orvo/window/content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/testing/patience.h"
#include "orvo/internal/png/png.h"
#include "orvo/locale.h"
#include "orvo/menus/menu.h"
#include "orvo/window/layer.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::ContentLog;
using testing::NewContentWindow;
using testing::WindowApp;

// Builds drag data with one item per URL, each holding just the file list format, so two URLs give
// two items.
transfer::Data fileListData(const std::vector<std::string>& urls) {
  std::vector<transfer::Item> items;
  for (const std::string& url : urls)
    items.push_back(transfer::NewItem({transfer::Bytes(transfer::kFileList, url)}));
  return transfer::New(std::move(items));
}

// Two threads make 500 calls each, and the 1000 calls must collapse into a single change on the
// next turn.
TEST(ContentRedraw, ManyInvalidatesBeforeTheLoopRunsGiveOneChange) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    // The main thread is held here, so no redraw step can run meanwhile.
    auto invalidate = [w = w] {
      for (int i = 0; i < 500; ++i) w->Invalidate();
    };
    std::thread a(invalidate), b(invalidate);
    // Both threads are joined before the count is read, so the zero below means that the calls
    // were made and the change is still waiting.
    a.join();
    b.join();
    EXPECT_EQ(log->changed, 0);
    t.later([&t, w = w, log = log] {
      EXPECT_EQ(log->changed, 1);
      // The flag was cleared when the step ran: a later call queues another.
      w->Invalidate();
      w->Invalidate();
      // Nested so that it runs after the redraw step the two calls above queued. The count goes
      // from 1 to 2, not 3, because those two calls share one step.
      t.later([log] { EXPECT_EQ(log->changed, 2); });
    });
  });
}

// The function given to Update records the change count it sees. Zero there and one afterwards
// shows that it ran before the redraw, so the redraw can draw what it changed.
TEST(ContentRedraw, UpdateRunsThenRedrawsAndPageWindowsIgnoreBoth) {
  WindowApp t;
  std::vector<std::string> order;
  bool ran = false;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    w->Update(
        [&order, log = log] { order.push_back("fn changed=" + std::to_string(log->changed)); });
    std::shared_ptr<Window> page = NewWindow({});
    page->Invalidate();
    // A page window still runs the function; it has no connection, so there is no drawn content to
    // tell of a change.
    page->Update([&ran] { ran = true; });
    t.later([&order, &ran, log = log, page] {
      EXPECT_EQ(order, (std::vector<std::string>{"fn changed=0"}));
      EXPECT_EQ(log->changed, 1);
      EXPECT_TRUE(ran);
      EXPECT_EQ(page->conn(), nullptr);
    });
  });
}

TEST(ContentRedraw, WithoutAChangedCallbackTheSurfaceIsAskedForAFrame) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    // With the callback cleared, contentChanged has to fall back to asking the surface for a
    // frame. It is called directly here, so the effect is checked at once and not on a later turn.
    log->conn->Changed = nullptr;
    // Compared as a difference, since creating the window may already have asked for frames.
    int before = t.native(*w).surface()->framesRequested;
    w->contentChanged();
    EXPECT_EQ(t.native(*w).surface()->framesRequested, before + 1);
  });
}

TEST(ContentConnection, FilledFieldsAndTheirLifetime) {
  WindowApp t;
  bool posted = false;
  int closedPosts = 0;
  t.runWith([&] {
    auto [w, log] = NewContentWindow({.TitleBarStyle = "hidden"});
    ui::Conn& conn = *log->conn;
    EXPECT_EQ(conn.Surface, t.native(*w).surface());
    // The connection holds the window weakly, so content that keeps its connection does not keep
    // the window alive. The any_cast must name exactly this weak_ptr type, or it throws.
    EXPECT_EQ(std::any_cast<std::weak_ptr<Window>>(conn.Window).lock(), w);
    // Set after the connection was made: the 28 read back shows that TitleBar asks the native
    // window at the time of the call and keeps no copy.
    t.native(*w).titleBar = {.Height = 28, .Left = 70, .Right = 0};
    EXPECT_EQ(conn.TitleBar().Height, 28);
    EXPECT_TRUE(conn.Active());
    conn.StartDrag();
    conn.TitleBarDoubleClicked();
    std::vector<std::string>& calls = t.native(*w).calls;
    EXPECT_NE(std::ranges::find(calls, "StartDrag"), calls.end());
    EXPECT_NE(std::ranges::find(calls, "TitleBarDoubleClicked"), calls.end());

    // The system's settings come from the application and the backend's theme.
    t.backend().theme().dark = true;
    EXPECT_TRUE(conn.IsDark());
    t.backend().theme().dark = false;
    EXPECT_FALSE(conn.IsDark());
    EXPECT_EQ(conn.Locale(), t.app().Locale());
    EXPECT_EQ(conn.Region(), t.app().Region());
    EXPECT_EQ(conn.RightToLeft(), t.app().locale().appRightToLeft());
    EXPECT_EQ(conn.Clipboard, t.backend().Clipboard());

    // An ordinary title bar reports no geometry.
    auto [plain, plainLog] = NewContentWindow();
    // The native window reports 28 here too, but this window was not created with a hidden title
    // bar, so its content gets 0.
    t.native(*plain).titleBar = {.Height = 28};
    EXPECT_EQ(plainLog->conn->TitleBar().Height, 0);

    int readies = 0;
    // Ready may be called repeatedly by the content; the listener hears of the first call alone.
    w->OnReadyToShow([&readies] { ++readies; });
    conn.Ready();
    conn.Ready();
    EXPECT_EQ(readies, 1);

    // Broadcasts and forwarded platform events.
    FrameworkWindows layer;
    // The layer object is made here, after both windows, and still reaches them, so the set of
    // open windows does not belong to one layer object.
    layer.contentThemeChanged();
    layer.contentLocaleChanged();
    t.native(*w).handler().TitleBarChanged();
    EXPECT_EQ(log->themeChanged, 1);
    EXPECT_EQ(log->localeChanged, 1);
    EXPECT_EQ(log->titleBarChanged, 1);
    // The window starts active, as checked above. The first call is a change and the second is
    // not, so the content is told once.
    w->setActive(false);
    w->setActive(false);
    EXPECT_EQ(log->activeChanged, 1);

    // Both functions are posted before the close. Closing a window drops what its content had
    // posted but not yet run, while the other window's function still runs.
    conn.Post([&posted] { posted = true; });
    plainLog->conn->Post([&closedPosts] { ++closedPosts; });
    plain->Close();
    EXPECT_EQ(plainLog->detached, 1);
    EXPECT_EQ(plain->conn(), nullptr);
    // After the close the window never calls the content again.
    layer.contentThemeChanged();
    // The count of 1 comes from the first broadcast, when this window was still open; the second
    // broadcast must not add to it.
    EXPECT_EQ(plainLog->themeChanged, 1);
    t.later([&posted, &closedPosts] {
      EXPECT_TRUE(posted);
      EXPECT_EQ(closedPosts, 0);
    });
  });
}

// Runs then on the main loop once ready() holds, checking on each turn. The
// work waited for runs on another thread, which a busy machine may leave
// unscheduled for many turns: only the patience deadline, a safety net
// against a hang, ends the wait without it.
void whenReady(WindowApp& t, std::function<bool()> ready, std::function<void()> then,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                base::testing::Patience()) {
  // Past the deadline, then still runs, so a wait that failed shows up as failed expectations in
  // then and not as a test that hangs.
  if (ready() || std::chrono::steady_clock::now() > deadline) {
    then();
    return;
  }
  // The deadline is handed on unchanged, because taking the default again would push it back on
  // each turn. The lambda is mutable so that the two functions are moved along and not copied.
  t.later([&t, ready = std::move(ready), then = std::move(then), deadline]() mutable {
    whenReady(t, std::move(ready), std::move(then), deadline);
  });
}

TEST(ContentConnection, OpenURLReportsItsOutcomeOnTheMainThread) {
  WindowApp t;
  std::vector<std::string> outcomes;
  bool onMain = false;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    // Makes the opening fail, so the text that arrives in the callback can be traced to this
    // error.
    t.backend().shell().openError = base::Errorf("no browser");
    log->conn->OpenURL("https://example.com/a", [&](base::Error err) {
      onMain = t.app().isMainThread();
      outcomes.push_back(err ? err.Message() : "opened");
    });
    // A null callback is allowed: the URL still goes to the shell, but nothing is reported.
    log->conn->OpenURL("https://example.com/b", nullptr);
    // Waits for both shell calls, not just the first outcome, so the second open has also happened
    // before the list is checked for exactly one entry.
    whenReady(
        t, [&] { return !outcomes.empty() && t.backend().shell().calls.size() == 2; },
        [&] {
          EXPECT_EQ(outcomes, std::vector<std::string>{"no browser"});
          EXPECT_TRUE(onMain);
        });
  });
}

// The content asks for visibility while it handles the frame and must hear false. The same
// question after the event returns gives true without another turn of the loop.
TEST(ContentShow, AFrameHoldsTheDeferredShowAndAskingVisibilitySettlesIt) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    std::vector<bool> seen;
    log->consume = [&seen, weak = std::weak_ptr<Window>(w)](const platform::SurfaceEvent& event) {
      if (event.Kind == platform::EventFrame) seen.push_back(weak.lock()->IsVisible());
      return false;
    };
    platform::SurfaceEvent frame{.Kind = platform::EventFrame};
    t.native(*w).handler().SurfaceEvent(frame);
    EXPECT_EQ(seen, std::vector<bool>{false});
    EXPECT_TRUE(w->IsVisible());
  });
}

// The content destroys the window from inside its own event callback. The window has to stay alive
// until SurfaceEvent returns, then skip the file drop listener and be freed.
TEST(ContentConnection, ContentThatClosesItsWindowWhileHandlingAnEvent) {
  struct Case {
    const char* name;
    platform::SurfaceEventKind kind;
  };
  const Case cases[] = {
      {"frame", platform::EventFrame},
      {"file drop", platform::EventFileDrop},
      {"data drop of files", platform::EventDataDrop},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The application holds none of the window: the framework's references alone keep it.
      auto [w, log] = NewContentWindow();
      int dropped = 0;
      w->OnFileDrop([&dropped](const FileDropEvent&) { ++dropped; });
      // Captured weakly because log outlives the event and holds this callback; a strong reference
      // would keep the window alive and fail the last check.
      log->consume = [weak = std::weak_ptr<Window>(w)](const platform::SurfaceEvent&) {
        if (std::shared_ptr<Window> live = weak.lock()) live->Destroy();
        return false;
      };
      std::weak_ptr<Window> weak = w;
      // Taken before the references are dropped, since w is empty afterwards. It must not be used
      // once the event below has returned, because the window is gone by then.
      platform::WindowHandler& h = *w->handler();
      t.forget(*w);
      w.reset();
      // The operation starts as copy, so finding none afterwards proves that it was cleared and
      // not merely left unset.
      platform::DataDragEvent drag{.Offer = {.Operations = transfer::OperationCopy},
                                   .Operation = transfer::OperationCopy,
                                   .HasFiles = true};
      platform::SurfaceEvent event{.Kind = c.kind,
                                   .Files = {"/tmp/a"},
                                   .Drag = c.kind == platform::EventDataDrop ? &drag : nullptr};
      EXPECT_FALSE(h.SurfaceEvent(event));
      EXPECT_EQ(dropped, 0);
      if (event.Drag != nullptr) {
        EXPECT_TRUE(drag.Operation.IsNone());
      }
      EXPECT_TRUE(weak.expired());
    }
  });
}

// A file drag from another application over drawn content that leaves it alone.
TEST(ContentFileDrops, DataDragsOfFilesFallBackToTheWindowListeners) {
  // One row per drag event. An empty wantOperation means the drag is refused.
  struct Case {
    const char* name;
    platform::SurfaceEventKind kind;
    transfer::Operation offered;
    std::vector<std::string> eventFiles;
    transfer::Data dragData;
    bool listener;
    bool wantConsumed;
    transfer::Operation wantOperation;
    // The events the content received, in order. Two entries mean that the window offered the
    // content a plain file event after the data event; a drop without paths, or a drag over that
    // does not allow copying, stops after the first.
    std::vector<int> wantContentSaw;
    std::vector<std::string> wantDropped;  // empty: the listener was not called
  };
  const transfer::Operation copy = transfer::OperationCopy;
  const transfer::Operation move = transfer::OperationMove;
  const std::vector<Case> cases = {
      {"drop with a listener",
       platform::EventDataDrop,
       copy | move,
       {"/tmp/a"},
       {},
       true,
       true,
       copy,
       {28, 21},
       {"/tmp/a"}},
      {"drop without a listener",
       platform::EventDataDrop,
       copy,
       {"/tmp/a"},
       {},
       false,
       false,
       {},
       {28, 21},
       {}},
      {"paths from the drag's data",
       platform::EventDataDrop,
       copy,
       {},
       fileListData({"file:///tmp/b", "file:///tmp/c"}),
       true,
       true,
       copy,
       {28, 21},
       {"/tmp/b", "/tmp/c"}},
      {"no paths anywhere", platform::EventDataDrop, copy, {}, {}, true, false, {}, {28}, {}},
      {"over with a listener",
       platform::EventDataDragOver,
       copy,
       {},
       {},
       true,
       true,
       copy,
       {26, 19},
       {}},
      {"over without a listener",
       platform::EventDataDragOver,
       copy,
       {},
       {},
       false,
       false,
       {},
       {26, 19},
       {}},
      {"over allowing only move",
       platform::EventDataDragOver,
       move,
       {},
       {},
       true,
       false,
       {},
       {26},
       {}},
      {"exit", platform::EventDataDragExit, copy, {}, {}, true, false, {}, {27, 20}, {}},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      auto [w, log] = NewContentWindow();
      std::vector<FileDropEvent> drops;
      if (c.listener) w->OnFileDrop([&drops](const FileDropEvent& e) { drops.push_back(e); });
      // Operation starts as copy in each row, so rows that expect none also check that a stale
      // answer is cleared.
      platform::DataDragEvent drag{.Offer = {.Operations = c.offered},
                                   .Data = c.dragData,
                                   .Operation = copy,
                                   .HasFiles = true};
      platform::SurfaceEvent event{
          .Kind = c.kind, .X = 10.7, .Y = -3.9, .Files = c.eventFiles, .Drag = &drag};
      EXPECT_EQ(t.native(*w).handler().SurfaceEvent(event), c.wantConsumed) << c.name;
      EXPECT_EQ(drag.Operation, c.wantOperation) << c.name;
      EXPECT_EQ(log->events, c.wantContentSaw) << c.name;
      if (c.wantDropped.empty()) {
        EXPECT_TRUE(drops.empty()) << c.name;
      } else {
        // Stops here when the count is wrong, because the lines below index the first drop.
        ASSERT_EQ(drops.size(), 1u) << c.name;
        EXPECT_EQ(drops[0].Paths, c.wantDropped) << c.name;
        // Fractions are cut toward zero: 10.7 becomes 10, where rounding would give 11, and -3.9
        // becomes -3, where rounding down would give -4.
        EXPECT_EQ(drops[0].X, 10) << c.name;
        EXPECT_EQ(drops[0].Y, -3) << c.name;
        EXPECT_EQ(drag.Formats, std::vector<transfer::Format>{std::string(transfer::kFileList)})
            << c.name;
      }
      // The listener refers to this round's drops, so the window is destroyed before that vector
      // goes out of scope.
      w->Destroy();
    }
  });
}

TEST(ContentFileDrops, ContentThatTakesTheEventAndWindowsWithoutContent) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    int dropped = 0;
    w->OnFileDrop([&dropped](const FileDropEvent&) { ++dropped; });
    // Declines the data drop and takes the plain file drop that follows it. That is enough to
    // consume the whole event and keep the window's listener from being called.
    log->consume = [](const platform::SurfaceEvent& e) {
      return e.Kind == platform::EventFileDrop;
    };
    // Here the files are announced by the offered format, without HasFiles, and no operation is
    // set. The copy found afterwards was therefore filled in by the window.
    platform::DataDragEvent drag{.Offer = {.Formats = {std::string(transfer::kFileList)},
                                           .Operations = transfer::OperationCopy}};
    platform::SurfaceEvent drop{
        .Kind = platform::EventDataDrop, .Files = {"/tmp/a"}, .Drag = &drag};
    EXPECT_TRUE(t.native(*w).handler().SurfaceEvent(drop));
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(drag.Operation, transfer::OperationCopy);

    // A data drag of something other than files is refused after the content saw it.
    platform::DataDragEvent text{
        .Offer = {.Formats = {std::string(transfer::kText)}, .Operations = transfer::OperationCopy},
        .Operation = transfer::OperationCopy};
    // The listener is still in place, but it takes files, so a text drag must end with no
    // operation even though it came in with copy.
    platform::SurfaceEvent over{.Kind = platform::EventDataDragOver, .Drag = &text};
    EXPECT_FALSE(t.native(*w).handler().SurfaceEvent(over));
    EXPECT_TRUE(text.Operation.IsNone());

    // Without a connection nothing is consumed, even with a listener.
    std::shared_ptr<Window> page = NewWindow({});
    page->OnFileDrop([&dropped](const FileDropEvent&) { ++dropped; });
    platform::SurfaceEvent plain{.Kind = platform::EventFileDrop, .Files = {"/tmp/a"}};
    EXPECT_FALSE(t.native(*page).handler().SurfaceEvent(plain));
    EXPECT_EQ(dropped, 0);
  });
}

TEST(ContentCapture, PicturesSizesAndClosedWindows) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    log->picture = {.Width = 0, .Height = 0};
    base::Result<std::string> empty = w->captureContent();
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().Message(), "orvo: the window's content has no size");

    // Opaque red and a half-covered green, premultiplied as the renderer gives them.
    log->picture = {.Width = 2, .Height = 1, .Pixels = {255, 0, 0, 255, 0, 64, 0, 128}};
    base::Result<std::string> png = w->captureContent();
    ASSERT_TRUE(png.has_value()) << png.error().Message();
    base::Result<png::Picture> back = png::Decode(*png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Width, 2);
    EXPECT_EQ(back->Height, 1);
    EXPECT_EQ(back->Pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 64, 0, 128}));

    // A picture shorter than its size says is refused, not read past its end.
    log->picture = {.Width = 2, .Height = 2, .Pixels = {1, 2, 3, 4}};
    base::Result<std::string> torn = w->captureContent();
    ASSERT_FALSE(torn.has_value());
    EXPECT_EQ(torn.error().Message(), "orvo: 4 bytes are too few for a 2x2 picture");

    // The short picture is still set, so the error about the destroyed window shows that the
    // window is checked before its picture.
    w->Close();
    base::Result<std::string> gone = w->captureContent();
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().Message(), "orvo: window has been destroyed");
  });
}

TEST(ContentMenus, ConvertedItemsPopUpAtTheRoundedPointAndReportTheChoice) {
  WindowApp t;
  std::vector<int> chosen;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    // Makes an item with the three fields that differ in each row; the caller sets the rest before
    // the menu is used.
    auto item = [](int id, platform::MenuItemType type, std::string label) {
      auto made = std::make_shared<platform::MenuItem>();
      made->ID = id;
      made->Type = type;
      made->Label = std::move(label);
      return made;
    };
    auto menu = std::make_shared<platform::Menu>();
    auto open = item(41, platform::MenuItemType::kNormal, "Open");
    open->Accelerator = "CmdOrCtrl+O";
    open->Enabled = false;
    auto check = item(42, platform::MenuItemType::kCheckbox, "Wrap");
    check->Checked = true;
    check->Visible = false;
    menu->Items = {open, item(0, platform::MenuItemType::kSeparator, ""), check,
                   item(43, platform::MenuItemType::kSubmenu, "More"),
                   item(44, platform::MenuItemType::kRadio, "One")};
    menu->RightToLeft = true;

    // The callback may be null here because converting does not call it; it matters once an item
    // is chosen.
    MenuItems converted = contentMenu(*menu, nullptr);
    ASSERT_EQ(converted.size(), 5u);
    EXPECT_EQ(converted[0]->Accelerator, "CmdOrCtrl+O");
    EXPECT_TRUE(converted[0]->Disabled);
    EXPECT_EQ(converted[1]->Type, "separator");
    EXPECT_TRUE(converted[2]->Hidden && converted[2]->Checked);
    EXPECT_EQ(converted[2]->Type, "checkbox");
    EXPECT_EQ(converted[3]->Type, "submenu");
    // The platform item was marked as a submenu but had no menu attached. It becomes an empty
    // submenu, not an absent one.
    ASSERT_TRUE(converted[3]->Submenu.has_value());
    EXPECT_TRUE(converted[3]->Submenu->empty());
    EXPECT_EQ(converted[4]->Type, "radio");

    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3, unlike the cut
    // coordinates of a file drop.
    log->conn->PopupMenu(menu, 2.5, -2.5, [&chosen](int id) { chosen.push_back(id); });
    EXPECT_TRUE(t.backend().popups().empty());  // shown on a later turn
    t.later([&t, &chosen, w = w] {
      ASSERT_EQ(t.backend().popups().size(), 1u);
      const auto& popup = t.backend().popups()[0];
      EXPECT_EQ(popup.window, &t.native(*w));
      ASSERT_TRUE(popup.point.has_value());
      EXPECT_EQ(popup.point->X, 3);
      EXPECT_EQ(popup.point->Y, -3);
      EXPECT_TRUE(popup.menu->RightToLeft);
      ASSERT_EQ(popup.menu->Items.size(), 5u);
      EXPECT_EQ(popup.menu->Items[0]->Label, "Open");
      // The click uses the id of the item in the shown menu, while the callback must get 42, the
      // id the content gave it. The hidden item still has its place in the list, so index 2 is the
      // checkbox.
      menuItemClicked(popup.menu->Items[2]->ID, w);
      EXPECT_EQ(chosen, std::vector<int>{42});
    });
  });
}

TEST(ContentFlyouts, OrdinaryWindowsAndPanels) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    EXPECT_FALSE(w->IsFlyout());
    // An ordinary window refuses a flyout size and returns false.
    EXPECT_FALSE(w->setFlyoutSize(0, -5));
    // The anchor is accepted without effect: no placement call may reach the native window.
    w->SetAnchor({.X = 1, .Y = 2, .Width = 3, .Height = 4});
    std::vector<std::string>& calls = t.native(*w).calls;
    EXPECT_EQ(std::ranges::find(calls, "PlaceFlyout"), calls.end());

    // Escape closes a panel on a later turn and leaves other windows alone.
    auto [panel, panelLog] = NewContentWindow({.Panel = true});
    log->conn->Escape();
    panelLog->conn->Escape();
    // Escape has returned and the panel still exists, so content can call it from its own event
    // handling without losing its window in the middle.
    EXPECT_FALSE(panel->IsDestroyed());
    t.later([w = w, panel = panel] {
      EXPECT_TRUE(panel->IsDestroyed());
      EXPECT_FALSE(w->IsDestroyed());
    });
  });
}

TEST(ContentPages, PageOperationsOnDrawnContentDoNothing) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    bool called = false;
    w->page([&called](platform::Page&) { called = true; });
    EXPECT_FALSE(called);
    // Without a page the function is not called and the result is an empty value of its return
    // type. The page window below shows the other path, where 7 comes back from the function.
    EXPECT_EQ(w->pageGet([&called](platform::Page&) {
      called = true;
      return std::string("visited");
    }),
              "");
    EXPECT_FALSE(called);

    std::shared_ptr<Window> page = NewWindow({});
    EXPECT_EQ(page->pageGet([](platform::Page&) { return 7; }), 7);
  });
}

}  // namespace
}  // namespace orvo
