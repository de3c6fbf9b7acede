// Tests of the menu bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/menus/menu.h"

namespace kuvo::mac {
namespace {

class MenuBarTest : public testing::appFixture {
 protected:
  // Pins English for each test, because the expected rows are literal English labels. A test can
  // switch language through this member.
  locales::ScopedLocale language{"en"};
};

// One line per item: its label, role and accelerator; "-" for a separator.
std::vector<std::string> rows(const orvo::MenuItems& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item->Type == "separator") {
      out.push_back("-");
      continue;
    }
    std::string row = item->Label;
    if (!item->Role.empty()) row += "[" + item->Role + "]";
    if (!item->Accelerator.empty()) row += " " + item->Accelerator;
    out.push_back(row);
  }
  return out;
}

TEST_F(MenuBarTest, WithoutUpdatesTheStandardApplicationMenuThenFileEditWindow) {
  make();
  orvo::MenuItems bar = app->menuItems(/*updatesOn=*/false);
  EXPECT_EQ(rows(bar),
            (std::vector<std::string>{"[appMenu]", "File", "[editMenu]", "[windowMenu]"}));
  // A fatal check, because the next statement dereferences the optional.
  ASSERT_TRUE(bar[1]->Submenu.has_value());
  EXPECT_EQ(rows(*bar[1]->Submenu),
            (std::vector<std::string>{
                "New Task CmdOrCtrl+N", "Next in Needs You CmdOrCtrl+J", "Highlights CmdOrCtrl+1",
                "English CmdOrCtrl+E", "Open Kuvo CmdOrCtrl+0", "-", "Search… CmdOrCtrl+K",
                "Find in Conversation CmdOrCtrl+F", "-", "Settings… CmdOrCtrl+,", "-", "[close]"}));
}

TEST_F(MenuBarTest, WithUpdatesTheApplicationMenuChecksForThem) {
  make();
  orvo::MenuItems bar = app->menuItems(/*updatesOn=*/true);
  ASSERT_TRUE(bar[0]->Submenu.has_value());
  EXPECT_EQ(bar[0]->Label, "Kuvo");
  EXPECT_EQ(rows(*bar[0]->Submenu),
            (std::vector<std::string>{"[about]", "Check for Updates…", "-", "[services]", "-",
                                      "[hide]", "[hideOthers]", "[unhide]", "-", "[quit]"}));
  // The item reaches the updater's own check, which here, with no plug-in in
  // use, stops the program.
  orvo::MenuItem& check = *(*bar[0]->Submenu)[1];
  // EXPECT_DEATH runs the click in a child process, so the test itself carries on after the
  // program stops there. The null window is fine because the handler made by command() never looks
  // at it.
  EXPECT_DEATH(check.Click(check, nullptr), "updater: the plugin is not used");
}

TEST_F(MenuBarTest, AReportEndpointAddsTheHelpMenus) {
  make();
  // The u suffix keeps the comparison with the unsigned size() free of a sign mismatch.
  EXPECT_EQ(app->menuItems(false).size(), 4u);
  EXPECT_TRUE(app->helpMenus().empty()) << "no endpoint, no Help menu";
  app->reports = "https://reports.example/";
  // The bar is built again because menuItems() reads reports only while building. The four
  // standard menus hold indexes 0 to 3, so Help lands at 4, and the fatal size check below guards
  // that access.
  orvo::MenuItems bar = app->menuItems(false);
  ASSERT_EQ(bar.size(), 5u);
  EXPECT_EQ(bar[4]->Role, "help");
  ASSERT_TRUE(bar[4]->Submenu.has_value());
  EXPECT_EQ(rows(*bar[4]->Submenu), std::vector<std::string>{"Send Feedback…"});
}

TEST_F(MenuBarTest, InSimplifiedChineseEveryFileLabelChangesButEnglish) {
  make();
  // Copies the submenu out of a temporary bar; the shared pointers keep its items alive after the
  // bar is gone. This has to happen before the language is switched, so that these labels stay
  // English for the comparison.
  orvo::MenuItems english = *app->menuItems(false)[1]->Submenu;
  language.Set("zh-Hans");
  orvo::MenuItems chinese = *app->menuItems(false)[1]->Submenu;
  // Fatal on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(english.size(), chinese.size());
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (english[i]->Label.empty()) continue;  // separators and the close role
    if (english[i]->Label == "English") {
      EXPECT_EQ(chinese[i]->Label, "English");
      continue;
    }
    // Only a difference from the English text is checked, not the translation itself. The streamed
    // label names the entry that failed.
    EXPECT_NE(chinese[i]->Label, english[i]->Label) << english[i]->Label;
  }
}

}  // namespace
}  // namespace kuvo::mac
