/*
 * Plays the platform and the page to a window's handler and checks its answer to a context menu
 * request: the platform's own menu, no menu, or a replacement. A listener added through
 * OnContextMenu gets an event with an editable menu, and what it leaves there decides the answer.
 * What the page reports about a click arrives beforehand as a message and is kept for the next
 * menu.
 */
#include "orvo/window/context_menu.h"

#include <gtest/gtest.h>

#include "orvo/menus/menu.h"
#include "orvo/window/page.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

std::shared_ptr<const platform::MenuItem> standard(
    int64_t native, const char* name,
    platform::MenuItemType type = platform::MenuItemType::kNormal) {
  auto item = std::make_shared<platform::MenuItem>();
  item->Native = native;
  item->Name = name;
  item->Label = name;
  item->Type = type;
  return item;
}

// Copy, separator, Open Link, separator, Inspect: the page's own menu.
platform::ContextMenu request() {
  const auto sep = platform::MenuItemType::kSeparator;
  return {.Items = {standard(1, "copy"), standard(2, "", sep), standard(3, "openLink"),
                    standard(4, "", sep), standard(5, "inspect")}};
}

// The shown items as "name" for standard items, "-" for separators and the
// label for the application's own; hidden items are left out.
std::vector<std::string> shown(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const std::shared_ptr<const platform::MenuItem>& item : menu.Items) {
    if (!item->Visible) continue;
    // The type is tested first because separators carry a Native number here too (2 and 4 in
    // request()), so the test below would print their empty names.
    if (item->Type == platform::MenuItemType::kSeparator)
      out.push_back("-");
    else
      out.push_back(item->Native != 0 ? item->Name : item->Label);
  }
  return out;
}

// The leading comma is already written, so json must hold at least one member and no outer braces.
void report(Window& w, const std::string& json) {
  w.handler()->Message(w.secret() + R"({"t":"context-menu",)" + json + "}");
}

TEST(ContextMenu, AnswersByWhatTheListenersDid) {
  struct Case {
    const char* name;
    std::function<void(ContextMenuEvent&)> listener;
    bool useDefault;
    std::vector<std::string> items;  // of the replacement; empty: none
  };
  // Hiding the middle item leaves two separators side by side, and one must go; hiding the first
  // leaves one at the top, which must go too. Relabelling changes the answer but not the list,
  // since shown() prints the name of a standard item, not its label.
  const Case cases[] = {
      {"passive", [](ContextMenuEvent&) {}, true, {}},
      {"prevented", [](ContextMenuEvent& e) { e.PreventDefault(); }, false, {}},
      {"no menu", [](ContextMenuEvent& e) { e.Menu = nullptr; }, false, {}},
      {"hidden middle item",
       [](ContextMenuEvent& e) { e.Menu->ItemByID("openLink")->SetVisible(false); },
       false,
       {"copy", "-", "inspect"}},
      {"hidden first item",
       [](ContextMenuEvent& e) { e.Menu->ItemByID("copy")->SetVisible(false); },
       false,
       {"openLink", "-", "inspect"}},
      {"duplicated standard item",
       [](ContextMenuEvent& e) {
         // The copy item is already in the menu, so appending it again adds nothing and only Mine
         // is new. In the next case nothing new remains, and the platform keeps its own menu.
         e.Menu->Append({e.Menu->ItemByID("copy"), NewMenuItem({.Label = "Mine"})});
       },
       false,
       {"copy", "-", "openLink", "-", "inspect", "Mine"}},
      {"only a duplicate",
       [](ContextMenuEvent& e) { e.Menu->Append({e.Menu->ItemByID("inspect")}); },
       true,
       {}},
      {"relabelled",
       [](ContextMenuEvent& e) { e.Menu->ItemByID("copy")->SetLabel("Copy it"); },
       false,
       {"copy", "-", "openLink", "-", "inspect"}},
  };
  // A fresh application for each case keeps its listener away from the others. A failed ASSERT
  // leaves just the lambda, so the remaining cases still run.
  for (const Case& c : cases) {
    WindowApp t;
    t.runWith([&] {
      std::shared_ptr<Window> w = NewWindow({});
      w->Page()->OnContextMenu(c.listener);
      ASSERT_TRUE(w->handler()->HandlesContextMenu());
      platform::ContextMenuResponse answer = w->handler()->ContextMenu(request());
      EXPECT_EQ(answer.Default, c.useDefault) << c.name;
      if (c.items.empty()) {
        EXPECT_EQ(answer.Menu, nullptr) << c.name;
        return;
      }
      ASSERT_NE(answer.Menu, nullptr) << c.name;
      EXPECT_EQ(shown(*answer.Menu), c.items) << c.name;
    });
  }
}

TEST(ContextMenu, WithoutListenersThePlatformMenuShowsAndTheReportIsDropped) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    EXPECT_FALSE(w->handler()->HandlesContextMenu());
    std::string selection = "unset";
    Unsubscribe stop =
        w->Page()->OnContextMenu([&](ContextMenuEvent& e) { selection = e.SelectionText; });
    report(*w, R"("x":0,"y":0,"s":"kept until the next menu")");
    stop();
    platform::ContextMenuResponse answer = w->handler()->ContextMenu(request());
    EXPECT_TRUE(answer.Default);
    EXPECT_EQ(answer.Menu, nullptr);
    EXPECT_EQ(selection, "unset");

    w->Page()->OnContextMenu([&](ContextMenuEvent& e) { selection = e.SelectionText; });
    // The menu before this one had no listener but still used up the report, so the text is empty
    // here, not the earlier selection.
    w->handler()->ContextMenu(request());
    EXPECT_EQ(selection, "");
  });
}

TEST(ContextMenu, PageReportMergesWhenItIsTheSameClick) {
  struct Case {
    const char* name;
    platform::ContextMenu request;
    bool merged;
  };
  const platform::ContextMenuTarget fromPlatform = {.LinkURL = "https://platform.link/",
                                                    .FrameURL = "https://frame/"};
  // At zoom 2 the page's point (100, 50) is (200, 100) for the platform. (201, 99) is one off on
  // each axis and merges; (206, 100) is six off and does not. A keyboard menu merges whatever its
  // position, and a complete target takes nothing from the page even at the exact point.
  const Case cases[] = {
      {"within the zoomed slack",
       {.Pointer = true, .X = 201, .Y = 99, .Target = fromPlatform},
       true},
      {"outside it", {.Pointer = true, .X = 206, .Y = 100, .Target = fromPlatform}, false},
      {"keyboard menu", {.Pointer = false, .X = 900, .Y = 900, .Target = fromPlatform}, true},
      {"complete target",
       {.Pointer = true, .X = 200, .Y = 100, .Target = fromPlatform, .Complete = true},
       false},
  };
  for (const Case& c : cases) {
    WindowApp t;
    t.runWith([&] {
      std::shared_ptr<Window> w = NewWindow({});
      t.native(*w).page().zoom = 2;
      std::vector<platform::ContextMenuTarget> seen;
      w->Page()->OnContextMenu([&](ContextMenuEvent& e) { seen.push_back(e); });
      report(*w,
             R"("x":100,"y":50,"s":"chosen words","e":true,"l":"https://page.link/","lt":"Link")");
      w->handler()->ContextMenu(c.request);
      // The report serves one menu at most.
      w->handler()->ContextMenu(c.request);
      ASSERT_EQ(seen.size(), 2u) << c.name;
      const platform::ContextMenuTarget& first = seen[0];
      // The platform's own link wins over the page's, merged or not; the report only adds the
      // fields the platform left empty.
      EXPECT_EQ(first.LinkURL, "https://platform.link/") << c.name;
      EXPECT_EQ(first.FrameURL, "https://frame/") << c.name;
      EXPECT_EQ(first.SelectionText, c.merged ? "chosen words" : "") << c.name;
      EXPECT_EQ(first.LinkText, c.merged ? "Link" : "") << c.name;
      EXPECT_EQ(first.Editable, c.merged) << c.name;
      EXPECT_EQ(seen[1].SelectionText, "") << c.name;
    });
  }
}

TEST(ContextMenu, ReplacementItemsAreClickedThroughTheWindow) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    std::shared_ptr<Window> clickedFor;
    w->Page()->OnContextMenu([&](ContextMenuEvent& e) {
      e.Menu = NewMenu({NewMenuItem(
          {.Label = "Look Up",
           .Click = [&](MenuItem&, const std::shared_ptr<Window>& on) { clickedFor = on; }})});
    });
    platform::ContextMenuResponse answer = w->handler()->ContextMenu(request());
    ASSERT_NE(answer.Menu, nullptr);
    ASSERT_EQ(answer.Menu->Items.size(), 1u);
    // The click comes back as an ID alone, so the window must still know the replacement after
    // handing it out, and must pass itself to Click.
    w->handler()->MenuItemClicked(answer.Menu->Items[0]->ID);
    EXPECT_EQ(clickedFor, w);
  });
}

}  // namespace
}  // namespace orvo
