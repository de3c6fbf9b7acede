/*
 * Checks what roles supply (labels, keys, submenus, zoom steps, dialog texts) and what performing
 * them does to a window. Lookups are called directly, while steps that need a running application
 * are passed to runWith, with most results read afterwards from the test backend or the fixture's
 * log. Windows supplies one page window and one drawn window, so the same role can be sent to both
 * and the outcomes compared.
 */
#include "orvo/menus/menu_roles.h"

#include <gtest/gtest.h>

#include "orvo/app_test_support.h"
#include "orvo/i18n/l10n/messages.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/testbackend/quiet_window_handler.h"
#include "orvo/internal/platform/testbackend/test_window.h"

namespace orvo {
namespace {

using platform::testbackend::QuietWindowHandler;
using platform::testbackend::TestWindow;
using testing::FrameworkApp;

// Writes a separator as "-", the same notation roleItems uses, so an expected list reads like the
// list of roles it came from.
std::vector<std::string> labels(const MenuItems& items) {
  std::vector<std::string> out;
  for (const std::shared_ptr<MenuItem>& item : items)
    out.push_back(item->Type == "separator" ? "-" : item->Label);
  return out;
}

// The item must exist and have a submenu: at() throws for an index out of range, but the submenu
// is dereferenced unchecked. The returned list is a copy that shares its items with the menu.
MenuItems submenuOf(const std::shared_ptr<Menu>& menu, size_t index) {
  return *menu->Items().at(index)->Submenu;
}

TEST(Roles, DefaultsComeFromTheTable) {
  FrameworkApp t;
  // The name is set first because the labels of "quit", "about" and "appMenu" are built from it at
  // the time of the call.
  t.app().SetName("Kuvo");
  EXPECT_EQ(roleDefaults("copy").Label, "Copy");
  EXPECT_EQ(roleDefaults("copy").Accelerator, "CmdOrCtrl+C");
  EXPECT_EQ(roleDefaults("quit").Label, "Quit Kuvo");
  EXPECT_EQ(roleDefaults("quit").Accelerator, "Cmd+Q");
  EXPECT_EQ(roleDefaults("about").Label, "About Kuvo");
  EXPECT_EQ(roleDefaults("appMenu").Label, "Kuvo");
  EXPECT_EQ(roleDefaults("alignCenter").Accelerator, "Cmd+|");
  EXPECT_EQ(roleDefaults("zoomIn").Accelerator, "CmdOrCtrl+Plus");
  // This label depends on no document layer being set; with one, the role would use the
  // "menuClose" text.
  EXPECT_EQ(roleDefaults("close").Label, "Close Window");

  RoleDefaults unknown = roleDefaults("sparkle");
  EXPECT_EQ(unknown.Label, "sparkle");
  EXPECT_EQ(unknown.Accelerator, "");
  // The fallback label must also reach an item, which is checked once the item has been put in a
  // menu.
  auto item = NewMenuItem({.Role = "sparkle"});
  std::shared_ptr<Menu> menu = NewMenu({item});
  EXPECT_EQ(item->Label, "sparkle");
}

TEST(Roles, DefaultMenuWithoutDocumentsHasCloseWindowAlone) {
  FrameworkApp t;
  t.app().SetName("Kuvo");
  std::shared_ptr<Menu> menu = defaultMenu();
  EXPECT_EQ(labels(menu->Items()),
            (std::vector<std::string>{"Kuvo", "File", "Edit", "View", "Window"}));
  // Index 1 is the File menu. Its single entry shows that the document roles are left out, not
  // merely disabled.
  EXPECT_EQ(labels(submenuOf(menu, 1)), std::vector<std::string>{"Close Window"});
  EXPECT_EQ(labels(submenuOf(menu, 0)),
            (std::vector<std::string>{"About Kuvo", "-", "Services", "-", "Hide Kuvo",
                                      "Hide Others", "Show All", "-", "Quit Kuvo"}));
  EXPECT_EQ(
      labels(submenuOf(menu, 2)),
      (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste",
                                "Paste and Match Style", "Delete", "Select All", "-", "Speech"}));
  EXPECT_EQ(labels(submenuOf(menu, 4)),
            (std::vector<std::string>{"Minimize", "Zoom", "-", "Bring All to Front"}));
}

TEST(Roles, TheApplicationGetsTheDefaultMenuWhenItSetNone) {
  FrameworkApp t;
  // Nothing is set before or during the run, so the menu found afterwards is the framework's own.
  t.runWith([] {});
  ASSERT_TRUE(t.backend().applicationMenu());
  EXPECT_EQ(t.backend().applicationMenu()->Items.size(), 5u);
  ASSERT_TRUE(t.app().Menu());
}

TEST(Roles, LabelsFollowTheShownLanguageUnlessTheApplicationSetThem) {
  FrameworkApp t;
  t.app().SetLanguages({"en", "zh-Hans"});
  auto copy = NewMenuItem({.Role = "copy"});
  // Has the same role as the item above but a label of its own, which is what must protect it from
  // relabelling.
  auto own = NewMenuItem({.Label = "Copy Link", .Role = "copy"});
  t.app().SetMenu(NewMenu({NewMenuItem({.Label = "Edit", .Submenu = MenuItems{copy, own}})}));
  std::string before;
  t.runWith([&] {
    // Read before the switch, to show that the label was English in the running application and
    // changed because of SetLocale.
    before = copy->Label;
    t.app().SetLocale("zh-Hans");
  });
  EXPECT_EQ(before, "Copy");
  EXPECT_EQ(copy->Label, l10n::Messages("zh-Hans").MenuCopy());
  // Without this the previous check would also pass if the catalog's text were "Copy" and nothing
  // had been relabelled.
  EXPECT_NE(copy->Label, "Copy");
  EXPECT_EQ(own->Label, "Copy Link");
  // The change reached the backend as an item update.
  ASSERT_FALSE(t.backend().updatedItems().empty());
  EXPECT_EQ(t.backend().updatedItems().back().Label, copy->Label);
  EXPECT_EQ(t.backend().updatedItems().back().ID, menuItemID(*copy));
}

// The framework's Simplified Chinese catalog says "拷贝" for menuCopy, where
// the menus are to say "复制"; enable once the catalog is corrected.
TEST(Roles, CopyIsLabelledInSimplifiedChinese) {
  FrameworkApp t;
  t.app().SetLanguages({"en", "zh-Hans"});
  auto copy = NewMenuItem({.Role = "copy"});
  t.app().SetMenu(NewMenu({copy}));
  t.runWith([&] { t.app().SetLocale("zh-Hans"); });
  EXPECT_EQ(copy->Label, "复制");
}

TEST(Roles, ZoomSteps) {
  struct Case {
    std::string_view role;
    double from;
    double to;
  };
  // The cases cover an exact level, a zoom within the 0.001 margin, both ends, and values outside
  // the range: 0.1 goes in to 0.25 and 9 goes out to 5. "zoom" is the window role, not a zoom
  // step, so it leaves 2.5 alone.
  const Case cases[] = {
      {"zoomIn", 1, 1.1},    {"zoomIn", 1.0005, 1.1}, {"zoomIn", 5, 5},       {"zoomIn", 0.1, 0.25},
      {"zoomOut", 1, 0.9},   {"zoomOut", 0.25, 0.25}, {"zoomOut", 0.3, 0.25}, {"zoomOut", 9, 5},
      {"resetZoom", 2.5, 1}, {"zoom", 2.5, 2.5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(zoomAfter(c.role, c.from), c.to) << c.role << " " << c.from;
}

TEST(Roles, PlatformTextsInEnglish) {
  platform::Texts texts = platformTexts("en");
  EXPECT_EQ(texts.OK, "OK");
  EXPECT_EQ(texts.Cancel, "Cancel");
  EXPECT_EQ(texts.Open, "Open");
  EXPECT_EQ(texts.Save, "Save");
  EXPECT_EQ(texts.SelectFolder, "Select Folder");
  // The length is given because a string made from the literal alone would end at the NUL: six
  // characters of "About " and the NUL make 7.
  EXPECT_EQ(texts.About, std::string("About \0", 7));
  // Default texts, made without a catalog lookup, must agree with the English catalog, including
  // the NUL.
  EXPECT_EQ(platform::Texts().About, texts.About);
}

// A page window and a drawn window over the test backend's native windows.
struct Windows {
  // Receives the events of both native windows, but only the drawn window is registered with it as
  // its handler, so commands sent by role come from that one.
  QuietWindowHandler events;
  // These two pointers do not own their windows and are null until make has run.
  TestWindow* page = nullptr;
  TestWindow* drawn = nullptr;
  std::shared_ptr<Window> pageWindow;
  std::shared_ptr<Window> drawnWindow;

  // Called inside runWith by the tests here. The casts rely on the test backend creating
  // TestWindow objects.
  void make(FrameworkApp& t) {
    page = static_cast<TestWindow*>(t.backend().NewWindow({}, events).value().get());
    drawn = static_cast<TestWindow*>(t.backend().NewWindow({}, events).value().get());
    pageWindow = t.windows().addWindow({.native = page});
    drawnWindow = t.windows().addWindow({.native = drawn, .drawn = true, .handler = &events});
  }
};

TEST(Roles, EditAndFormatRolesReachThePageOrTheDrawnContent) {
  FrameworkApp t;
  Windows w;
  t.runWith([&] {
    w.make(t);
    // Three of these roles have a different name as a page command and "copy" has the same one, so
    // both paths through the translation are covered.
    for (std::string_view role : {"pasteAndMatchStyle", "copy", "strikethrough", "alignCenter"}) {
      performRole(role, w.pageWindow);
      performRole(role, w.drawnWindow);
    }
  });
  EXPECT_EQ(
      w.page->page().scripts,
      (std::vector<std::string>{"document.execCommand(\"paste\")", "document.execCommand(\"copy\")",
                                "document.execCommand(\"strikeThrough\")",
                                "document.execCommand(\"justifyCenter\")"}));
  std::vector<std::string> commands;
  for (const platform::SurfaceEvent& event : w.events.surfaceEvents) {
    EXPECT_EQ(event.Kind, platform::EventCommand);
    commands.push_back(event.Text);
  }
  // Drawn content gets the untranslated names: "pasteAndMatchStyle" stays distinct here, though
  // the page was sent "paste".
  EXPECT_EQ(commands, (std::vector<std::string>{"pasteAndMatchStyle", "copy", "strikethrough",
                                                "alignCenter"}));
}

TEST(Roles, WindowRolesActOnTheNativeWindow) {
  FrameworkApp t;
  Windows w;
  t.runWith([&] {
    w.make(t);
    performRole("zoom", w.pageWindow);
    EXPECT_TRUE(w.page->maximized);
    // The second call must undo the first, since the role toggles on the window's present state.
    performRole("zoom", w.pageWindow);
    EXPECT_FALSE(w.page->maximized);
    performRole("minimize", w.pageWindow);
    performRole("togglefullscreen", w.pageWindow);
    performRole("toggleDevTools", w.pageWindow);
    performRole("forceReload", w.pageWindow);
    performRole("zoomIn", w.pageWindow);
    performRole("close", w.pageWindow);
  });
  EXPECT_TRUE(w.page->minimized);
  EXPECT_TRUE(w.page->fullScreen);
  EXPECT_TRUE(w.page->page().devToolsOpened);
  // Exactly one reload: "forceReload" replaces the ordinary reload with one that ignores caches
  // and does not add to it.
  EXPECT_EQ(w.page->page().reloads, 1);
  EXPECT_EQ(w.page->page().lastReload, platform::ReloadCaches::kIgnore);
  EXPECT_DOUBLE_EQ(w.page->page().zoom, 1.1);
  // Zooming and closing also go through callbacks of the role target, which leave these entries in
  // the log.
  EXPECT_NE(std::ranges::find(t.log, "zoom changed"), t.log.end());
  EXPECT_NE(std::ranges::find(t.log, "close window"), t.log.end());
}

TEST(Roles, DrawnContentHandlesItsOwnZoomAndInspector) {
  FrameworkApp t;
  Windows w;
  t.runWith([&] {
    w.make(t);
    for (std::string_view role :
         {"zoomIn", "zoomOut", "resetZoom", "reload", "forceReload", "toggleDevTools"}) {
      performRole(role, w.drawnWindow);
    }
  });
  // The native window keeps its initial zoom of 1, no reloads and closed developer tools, because
  // the roles stop before reaching it. Only the developer tools role is passed on, once, to the
  // content.
  EXPECT_DOUBLE_EQ(w.drawn->page().zoom, 1);
  EXPECT_EQ(w.drawn->page().reloads, 0);
  EXPECT_FALSE(w.drawn->page().devToolsOpened);
  EXPECT_EQ(std::ranges::count(t.log, "content devtools"), 1);
}

TEST(Roles, DocumentRolesWithoutDocumentsOnlyRunTheCallback) {
  FrameworkApp t;
  int clicks = 0;
  auto save = NewMenuItem({.Role = "save", .Click = [&](MenuItem&, const auto&) { ++clicks; }});
  std::shared_ptr<Menu> menu = NewMenu({save});
  // With no document layer the role itself does nothing, yet the click must still run the item's
  // callback. The window is null, as for a click with no window open.
  t.runWith([&] { menuItemClicked(menuItemID(*save), nullptr); });
  EXPECT_EQ(clicks, 1);
}

TEST(Roles, QuitQuitsTheApplication) {
  FrameworkApp t;
  // The null window is deliberate: quitting is handled before performRole asks for a window.
  t.app().WhenReady([] { performRole("quit", nullptr); });
  t.run();
  EXPECT_TRUE(t.app().isStopping());
}

}  // namespace
}  // namespace orvo
