/*
 * Drives windows over the test backend to check how options are adjusted, how windows are
 * numbered, listed and closed, and what platform and page events do to them. Most tests pass a
 * function to runWith, which calls it when the application is ready, waits for queued later steps
 * and holds, destroys the windows that are left and quits. Inside it, t.native finds the test
 * window behind a Window; tests read from it what the platform was told and report events through
 * its handler. WindowApp keeps a reference to every window made, so tests about lifetime must
 * first call forget.
 */
#include "orvo/window/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "orvo/window/registry.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

TEST(WindowOptions, DefaultsAndClampsForThePlatform) {
  WindowApp t;
  // Set before any window is made, because an empty title falls back to the application's name.
  t.app().SetName("Kuvo");
  t.runWith([&] {
    std::shared_ptr<Window> plain = NewWindow({});
    const platform::WindowOptions& p = t.native(*plain).options();
    EXPECT_EQ(p.Width, 800);
    EXPECT_EQ(p.Height, 600);
    EXPECT_TRUE(p.Center);
    EXPECT_EQ(p.Title, "Kuvo");
    EXPECT_EQ(p.Opacity, 1);
    EXPECT_EQ(p.Zoom, 1);
    EXPECT_TRUE(p.Resizable && p.Movable && p.Minimizable && p.Closable && p.HasShadow);
    EXPECT_FALSE(p.DevTools);  // a production build
    EXPECT_FALSE(p.BackgroundColor.has_value());

    // One non-zero coordinate is enough to turn centring off, even with Y at 0. Negative sizes are
    // raised to 0.
    std::shared_ptr<Window> placed =
        NewWindow({.X = 10, .Y = 0, .TitleBarHeight = -4, .CornerRadius = -1});
    EXPECT_FALSE(t.native(*placed).options().Center);
    EXPECT_EQ(t.native(*placed).options().TitleBarHeight, 0);
    EXPECT_EQ(t.native(*placed).options().CornerRadius, 0);

    struct Case {
      double opacity;
      double want;
    };
    // At creation an opacity of 0 means unset and gives 1, as do values outside the range.
    // SetOpacity treats 0 differently: there it is a real value.
    for (Case c : {Case{0, 1}, Case{-1, 1}, Case{1.5, 1}, Case{0.5, 0.5}}) {
      std::shared_ptr<Window> w = NewWindow({.Opacity = c.opacity});
      EXPECT_EQ(t.native(*w).options().Opacity, c.want) << c.opacity;
    }

    // Panel by itself turns on staying on top and leaving the taskbar, and turns off minimising,
    // maximising and fullscreen. None of these is set by the caller.
    std::shared_ptr<Window> panel = NewWindow({.Panel = true, .Page = {.DevTools = 2}});
    const platform::WindowOptions& pp = t.native(*panel).options();
    EXPECT_TRUE(pp.Panel && pp.AlwaysOnTop && pp.SkipTaskbar);
    EXPECT_FALSE(pp.Minimizable || pp.Maximizable || pp.Fullscreenable);
    EXPECT_FALSE(pp.DevTools);
    EXPECT_TRUE(panel->IsPanel());
    EXPECT_TRUE(NewWindow({.Page = {.DevTools = 1}})->native() != nullptr);

    // Frameless wins over the title bar style: a window with no frame has no title bar to hide.
    std::shared_ptr<Window> hidden = NewWindow({.Frameless = true, .TitleBarStyle = "hidden"});
    EXPECT_FALSE(hidden->hasHiddenTitleBar());
    EXPECT_TRUE(NewWindow({.TitleBarStyle = "hiddenInset"})->hasHiddenTitleBar());
  });
}

TEST(WindowRegistry, NumbersKeepRisingAndTheListKeepsCreationOrder) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> a = NewWindow({});
    std::shared_ptr<Window> b = NewWindow({});
    std::shared_ptr<Window> c = NewWindow({});
    // Compared with the ID before it, so the test does not depend on where numbering starts.
    EXPECT_EQ(b->ID(), a->ID() + 1);
    EXPECT_EQ(a->secret().size(), 26u);
    EXPECT_NE(a->secret(), b->secret());
    b->Close();
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_EQ(Windows(), (std::vector<std::shared_ptr<Window>>{a, c}));
    // The closed window's number is not given out again; numbering goes on after c.
    EXPECT_EQ(NewWindow({})->ID(), c->ID() + 1);
    // A closed window answers zero values and ignores setters.
    b->SetTitle("gone");
    EXPECT_EQ(b->Title(), "");
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(b->Opacity(), 0);
  });
}

TEST(WindowCreation, OnTheMainThreadBeforeReadyStops) {
  // The whole application is built inside the statement, which runs in a child process, so the
  // parent's state is untouched. WindowApp makes its constructing thread the main thread. Waiting
  // for ready there could not end, since that same thread has to run the loop, so the call stops
  // the process instead.
  EXPECT_DEATH(
      {
        WindowApp t;
        NewWindow({});
      },
      "orvo: NewWindow called before the application is ready; create windows in App.WhenReady");
}

TEST(WindowCreation, FromABackgroundThreadWaitsForReady) {
  WindowApp t;
  std::atomic<bool> readyAtReturn = false;
  std::shared_ptr<Window> made;
  std::thread maker([&] {
    // Blocks this thread until the loop started by Run below has made the application ready.
    made = NewWindow({.Title = "late"});
    readyAtReturn = t.app().IsReady();
    made->Destroy();
    // Without this Run would not return, since no runWith is here to quit the application.
    t.app().Quit();
  });
  base::Result<void> ran = t.app().Run();
  // Joined after Run, because the maker needs the running loop to get its window; joining first
  // would deadlock. After the join, made can be read without a race.
  maker.join();
  ASSERT_TRUE(ran.has_value());
  EXPECT_TRUE(readyAtReturn);
  EXPECT_TRUE(made->IsDestroyed());
  EXPECT_EQ(t.native(*made).options().Title, "late");
  EXPECT_TRUE(t.native(*made).calls.size() > 0);
}

// A test whose background task needs the main thread on its way keeps the
// loop running until the task says it is done, however long the main
// thread's queue stays empty meanwhile.
TEST(WindowCreation, RunWithKeepsRunningWhileWorkIsHeld) {
  WindowApp t;
  std::thread worker;
  std::shared_ptr<Window> made;
  t.runWith([&] {
    // Taken on the main thread before the worker starts, so runWith cannot finish before the hold
    // is counted.
    std::function<void()> done = t.hold();
    // done is copied because the enclosing function returns while the worker is still running.
    // worker and made live outside runWith, so references to them stay valid.
    worker = std::thread([&, done] {
      for (int i = 0; i < 3; i++) made = NewWindow({.Title = "held " + std::to_string(i)});
      done();
      // A second call must do nothing: lowering the count twice for one hold would upset the count
      // for the others.
      done();
    });
  });
  worker.join();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(t.native(*made).options().Title, "held 2");
  EXPECT_TRUE(made->IsDestroyed()) << "closed by runWith once the hold ended";
}

// light-dark needs two colours. The expected text is a regular expression, so its parentheses are
// escaped. A bad colour given at creation stops the process, whereas SetBackgroundColor returns an
// error.
TEST(WindowCreation, BadColoursStopNewWindow) {
  EXPECT_DEATH(
      {
        WindowApp t;
        t.runWith([] { NewWindow({.BackgroundColor = "light-dark(#fff)"}); });
      },
      "orvo: invalid color \"light-dark\\(#fff\\)\"");
}

TEST(WindowBackground, PairsFollowTheAppearance) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> pair = NewWindow({.BackgroundColor = "light-dark(#fff, #000)"});
    std::shared_ptr<Window> single = NewWindow({.BackgroundColor = "#f00"});
    std::shared_ptr<Window> clear =
        NewWindow({.Transparent = true, .BackgroundColor = "light-dark(#fff, #000)"});
    const platform::Color white{255, 255, 255, 255}, black{0, 0, 0, 255}, red{255, 0, 0, 255};
    // The test theme starts light, so the first colour of the pair is used.
    EXPECT_EQ(t.native(*pair).options().BackgroundColor, white);
    EXPECT_EQ(t.native(*clear).options().BackgroundColor, white);
    EXPECT_EQ(t.native(*single).options().BackgroundColor, red);

    // Setting the flag tells no window, so updateBackgrounds has to be called to apply the new
    // appearance.
    t.backend().theme().dark = true;
    updateBackgrounds();
    EXPECT_EQ(t.native(*pair).background, black);
    EXPECT_EQ(t.native(*single).background, red);   // one colour is never re-applied
    EXPECT_EQ(t.native(*clear).background, white);  // a transparent window keeps none

    // A colour that cannot be parsed leaves the current background in place.
    EXPECT_FALSE(pair->SetBackgroundColor("nope").has_value());
    EXPECT_EQ(t.native(*pair).background, black);
    // The new pair is applied at once for the current appearance: dark is on, so the second
    // colour, red, is used.
    ASSERT_TRUE(pair->SetBackgroundColor("light-dark(#fff, #f00)").has_value());
    EXPECT_EQ(t.native(*pair).background, red);
  });
}

TEST(WindowLifecycle, AParentClosesItsChildrenInCreationOrder) {
  WindowApp t;
  std::vector<std::string> log;
  t.app().OnWindowAllClosed([&] { log.push_back("all closed"); });
  t.runWith([&] {
    // Stays open while the parent's family closes, which holds back the all-closed event until its
    // own turn.
    std::shared_ptr<Window> other = NewWindow({});
    std::shared_ptr<Window> parent = NewWindow({});
    std::shared_ptr<Window> first = NewWindow({.Parent = parent});
    // Made between first and second. The expected order shows that a child's own children close
    // before it and that its whole branch is done before the next child starts.
    std::shared_ptr<Window> grandchild = NewWindow({.Parent = first});
    std::shared_ptr<Window> second = NewWindow({.Parent = parent});
    for (auto [w, name] : {std::pair{parent, "parent"}, std::pair{first, "first"},
                           std::pair{grandchild, "grandchild"}, std::pair{second, "second"},
                           std::pair{other, "other"}}) {
      // name is copied because it changes with each turn of the loop, while log outlives the
      // listeners' use of it.
      w->OnClosed([&log, name] { log.push_back(std::string(name) + " closed"); });
    }
    parent->Close();
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild closed", "first closed", "second closed",
                                             "parent closed"}));
    EXPECT_EQ(Windows(), std::vector<std::shared_ptr<Window>>{other});
    log.clear();
    other->Close();
    EXPECT_EQ(log, (std::vector<std::string>{"other closed", "all closed"}));
    // The platform reports the close too: still one onClosed.
    EXPECT_EQ(t.native(*other).calls.back(), "Close");
    // The window has already fired its closed event in Close, so this report must add nothing to
    // the log.
    t.native(*other).handler().Closed();
    EXPECT_EQ(log.size(), 2u);
  });
}

// Closing the parent takes both children along and leaves no window open. The application must
// hear of that once for the family, and before Destroy returns.
TEST(WindowLifecycle, ALastChildClosingWithItsParentTellsTheApplicationOnce) {
  WindowApp t;
  int allClosed = 0;
  t.app().OnWindowAllClosed([&] { ++allClosed; });
  t.runWith([&] {
    std::shared_ptr<Window> parent = NewWindow({});
    NewWindow({.Parent = parent});
    NewWindow({.Parent = parent});
    parent->Destroy();
    EXPECT_EQ(allClosed, 1);
    EXPECT_TRUE(Windows().empty());
  });
}

TEST(WindowLifecycle, APageClosesAWindowThatOnlyTheFrameworkHolds) {
  WindowApp t;
  t.runWith([&] {
    // As a pop-up that a page opened: the application holds none of it.
    std::shared_ptr<Window> w = NewWindow({});
    std::weak_ptr<Window> weak = w;
    int closed = 0;
    w->OnClosed([&] { ++closed; });
    // Taken while w is still held, since the handler belongs to the window. It must not be used
    // after ClosedByPage, which ends the window's life.
    platform::WindowHandler& h = *w->handler();
    // WindowApp's own reference would otherwise keep the window alive and hide a handler that runs
    // on after its window is gone.
    t.forget(*w);
    w.reset();
    h.ClosedByPage();
    EXPECT_EQ(closed, 1);
    // The framework has let go of its last reference as well, so nothing leaks.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(Windows().empty());
  });
}

TEST(WindowLifecycle, APageListenerClosesAWindowThatOnlyTheFrameworkHolds) {
  // In each case a listener closes the window in the middle of an event. The handler must keep the
  // window alive until it returns, or the code after the listener would use freed memory.
  struct Case {
    const char* name;
    // Adds a listener that calls close, then has the platform report the event.
    std::function<void(Window&, std::function<void()> close)> listen;
    // Gets the secret because the messages sent from the page start with it.
    std::function<void(const std::string& secret, platform::WindowHandler&)> report;
  };
  const Case cases[] = {
      {"title",
       [](Window& w, auto close) {
         w.Page()->OnPageTitleUpdated([close](TitleEvent&) { close(); });
       },
       [](const std::string&, platform::WindowHandler& h) { h.TitleChanged("page"); }},
      {"finished load", [](Window& w, auto close) { w.Page()->OnDidFinishLoad(close); },
       [](const std::string&, platform::WindowHandler& h) { h.LoadFinished(); }},
      {"theme colour dropped before a failed load",
       [](Window& w, auto close) {
         // The listener first runs with a colour and does nothing. After a navigation is committed
         // and its load fails, it runs again with named false, so the close happens inside
         // LoadFailed.
         w.Page()->OnThemeColorChanged([close](platform::Color, bool named) {
           if (!named) close();
         });
       },
       [](const std::string& secret, platform::WindowHandler& h) {
         h.Message(secret + R"({"t":"theme-color","v":"#102030"})");
         h.NavigationCommitted("about:blank");
         h.LoadFailed("about:blank", -1, "gone");
       }},
      {"DOM ready", [](Window& w, auto close) { w.Page()->OnDOMReady(close); },
       [](const std::string& secret, platform::WindowHandler& h) {
         h.Message(secret + R"({"t":"dom-ready"})");
       }},
      {"file drop",
       [](Window& w, auto close) { w.OnFileDrop([close](const FileDropEvent&) { close(); }); },
       [](const std::string& secret, platform::WindowHandler& h) {
         // The message carries just the position; the paths come from the page's droppedFiles,
         // which the loop below fills.
         h.Message(secret + R"({"t":"drop","x":1,"y":2})");
       }},
      {"context menu",
       [](Window& w, auto close) {
         w.Page()->OnContextMenu([close](ContextMenuEvent&) { close(); });
       },
       [](const std::string&, platform::WindowHandler& h) { (void)h.ContextMenu({}); }},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::shared_ptr<Window> w = NewWindow({});
      t.native(*w).page().droppedFiles = {"/tmp/a"};
      std::weak_ptr<Window> weak = w;
      int closed = 0;
      w->OnClosed([&] { ++closed; });
      // Holds the window weakly. The window owns its listeners, so a strong reference here would
      // form a cycle and the window could not expire.
      c.listen(*w, [weak] {
        if (std::shared_ptr<Window> live = weak.lock()) live->Close();
      });
      platform::WindowHandler& h = *w->handler();
      // Copied now, because the window must not be reached through w after the reset.
      std::string secret = w->secret();
      t.forget(*w);
      w.reset();
      // Reported while the framework's references alone keep the window.
      c.report(secret, h);
      EXPECT_EQ(closed, 1);
      EXPECT_TRUE(weak.expired());
    }
  });
}

TEST(WindowLifecycle, PreventDefaultKeepsTheWindow) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    int closed = 0;
    w->OnClosed([&] { ++closed; });
    // Kept so that the veto can be lifted later in the test.
    Unsubscribe veto = w->OnClose([](CloseEvent& e) { e.PreventDefault(); });
    // The close button, close and Close each ask the listeners. The first two report the refusal
    // in their result, and Close returns nothing, so the window's state is checked instead.
    EXPECT_FALSE(t.native(*w).handler().ShouldClose());  // the close button
    EXPECT_FALSE(w->close());
    w->Close();
    EXPECT_FALSE(w->IsDestroyed());
    EXPECT_EQ(closed, 0);
    veto();
    EXPECT_TRUE(t.native(*w).handler().ShouldClose());
    EXPECT_TRUE(w->close());
    // Closing again counts as success but does not fire OnClosed a second time.
    EXPECT_TRUE(w->close());  // already closed
    EXPECT_EQ(closed, 1);
  });
}

TEST(WindowLifecycle, DestroySkipsTheCloseListeners) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    int asked = 0, closed = 0;
    // This listener would refuse the close, so the window could not be destroyed if Destroy asked
    // it.
    w->OnClose([&](CloseEvent& e) {
      ++asked;
      e.PreventDefault();
    });
    w->OnClosed([&] { ++closed; });
    w->Destroy();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(w->IsDestroyed());
  });
}

TEST(WindowLifecycle, ShowAndHideFireOnlyOnChanges) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Hidden = true});
    int shows = 0, hides = 0;
    w->OnShow([&] { ++shows; });
    w->OnHide([&] { ++hides; });
    // The window was made hidden, so hiding it changes nothing and no event may follow. The second
    // Show below is treated the same way.
    w->Hide();
    EXPECT_EQ(hides, 0);
    w->Show();
    w->Show();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(t.native(*w).visible);
    w->Hide();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(w->IsVisible());
  });
}

TEST(WindowActivity, FocusChangesInOneTurnGiveOneUpdate) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> a = NewWindow({});
    std::shared_ptr<Window> b = NewWindow({});
    std::shared_ptr<Window> panel = NewWindow({.Panel = true});
    // Never focused: drawn as active.
    EXPECT_TRUE(a->isActive() && b->isActive());
    // The counter is compared with its value before the focus changes, because making windows may
    // have raised it already.
    int before = windowreg::registry().activeUpdates;
    t.native(*a).handler().Focused();
    // Focus moves to b with no blur reported for a. FocusedWindow answers at once, while the
    // drawing update waits for a later turn, which lets both changes share one.
    t.native(*b).handler().Focused();
    EXPECT_EQ(FocusedWindow(), b);
    t.later([&, a, b, panel, before] {
      EXPECT_EQ(windowreg::registry().activeUpdates, before + 1);
      EXPECT_FALSE(a->isActive());  // focus known, not focused
      EXPECT_TRUE(b->isActive());
      // A panel is drawn active even while another window has the focus.
      EXPECT_TRUE(panel->isActive());
      t.native(*b).handler().Blurred();
      EXPECT_EQ(FocusedWindow(), nullptr);
    });
  });
}

TEST(WindowActivity, ShownInactiveDrawsInactiveUntilFocused) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Hidden = true});
    // Shows the window without giving it focus, so it must be drawn inactive even though no other
    // window was focused.
    w->ShowInactive();
    t.later([&t, w] {
      EXPECT_FALSE(w->isActive());
      w->SetActiveAppearance(true);
      // Queued from inside a later step: it is counted before the outer step ends, so runWith
      // waits for it too. No focus is reported; SetActiveAppearance alone changes the answer.
      t.later([w] { EXPECT_TRUE(w->isActive()); });
    });
  });
}

TEST(WindowFileDrop, ReachesTheListenersWhenThereArePaths) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    w->filesDropped({"/tmp/a"}, 3, 4);  // no listener: nothing happens
    std::vector<FileDropEvent> drops;
    w->OnFileDrop([&](const FileDropEvent& e) { drops.push_back(e); });
    // A drop without paths is not passed on, so the single event recorded below is the one at 5,
    // 6.
    w->filesDropped({}, 1, 2);
    w->filesDropped({"/tmp/a", "/tmp/b"}, 5, 6);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].Paths, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
    EXPECT_EQ(drops[0].X, 5);
    EXPECT_EQ(drops[0].Y, 6);
  });
}

TEST(WindowProperties, OpacityAndProgressAreClamped) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    struct OpacityCase {
      double set;
      double want;
    };
    // On an existing window 0 means fully transparent, and -1 is raised to 0. At creation both
    // would give 1.
    for (OpacityCase c :
         {OpacityCase{0, 0}, OpacityCase{1.5, 1}, OpacityCase{-1, 0}, OpacityCase{0.25, 0.25}}) {
      w->SetOpacity(c.set);
      EXPECT_EQ(w->Opacity(), c.want) << c.set;
    }
    struct ProgressCase {
      ProgressBar set;
      std::string state;
      double value;
    };
    // With no state named, a value above 0 shows a normal bar and 0 shows none. A named state is
    // kept while its value is clamped to 0 to 1, so 7 becomes 1 and -2 becomes 0.
    const ProgressCase cases[] = {
        {{"", 0.5}, "normal", 0.5},
        {{"", 0}, "", 0},
        {{"error", 7}, "error", 1},
        {{"indeterminate", -2}, "indeterminate", 0},
    };
    for (const ProgressCase& c : cases) {
      w->SetProgressBar(c.set);
      EXPECT_EQ(t.native(*w).progressState, c.state) << c.set.State << " " << c.set.Value;
      EXPECT_EQ(t.native(*w).progressValue, c.value) << c.set.State << " " << c.set.Value;
    }
  });
}

}  // namespace
}  // namespace orvo
