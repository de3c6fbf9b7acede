/*
 * Checks the recent documents against a file in a temporary home and the test backend's
 * controller. RecentFixture writes the starting file, and the FrameworkApp made after it loads
 * that file on first use. The assertions then compare the list, the stored text, the submenu's
 * items and what reached the backend. Adding and clearing happen inside runWith, because clearing
 * before the run stops the program.
 */
#include "orvo/menus/recent_docs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "orvo/app_test_support.h"
#include "orvo/appfile.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/testbackend/test_app_controller.h"

namespace orvo {
namespace {

using testing::FrameworkApp;
using testing::TempHome;

struct RecentFixture {
  TempHome home;
  // home must stay declared before folder, and folder before file, as each is initialised from the
  // one above it.
  std::string folder = home.path() + "/.config/Kuvo";
  std::string file = folder + "/recent-documents.json";

  // Made up front so that store can write before an application exists.
  RecentFixture() { EXPECT_TRUE(base::MkdirAll(folder, 0755).has_value()); }
  void store(std::string_view json) { EXPECT_TRUE(base::WriteFile(file, json, 0644).has_value()); }
  // A failed read gives the word missing, which no stored JSON array can equal.
  std::string stored() { return base::ReadFile(file).value_or("missing"); }
  // An empty file is enough, since the list checks that a path exists and not what it holds.
  std::string existing(std::string_view name) {
    std::string path = home.path() + "/" + std::string(name);
    EXPECT_TRUE(base::WriteFile(path, "", 0644).has_value());
    return path;
  }
  // Stores a list of one existing document and returns its path.
  std::string storeOne(std::string_view name) {
    std::string path = existing(name);
    store("[\"" + path + "\"]");
    return path;
  }
};

// Turns items into comparable text: a separator becomes "-" and a disabled item gets " (off)"
// after its label.
std::vector<std::string> labelsWithState(const MenuItems& items) {
  std::vector<std::string> out;
  for (const std::shared_ptr<MenuItem>& item : items) {
    out.push_back(item->Type == "separator" ? "-" : item->Label + (item->Disabled ? " (off)" : ""));
  }
  return out;
}

TEST(RecentDocuments, ListsOnlyDocumentsThatStillExist) {
  RecentFixture f;
  std::string a = f.existing("a.md");
  std::string json = "[\"" + a + "\",\"" + f.home.path() + "/missing.md\"]";
  f.store(json);
  FrameworkApp t;
  EXPECT_EQ(t.app().RecentDocuments(), std::vector<std::string>{a});
  // The missing path is left out of the answer, yet the file still holds both entries.
  EXPECT_EQ(f.stored(), json);
}

TEST(RecentDocuments, ABrokenFileReadsAsNoDocuments) {
  RecentFixture f;
  f.store("{not json");
  FrameworkApp t;
  EXPECT_TRUE(t.app().RecentDocuments().empty());
}

TEST(RecentDocuments, AFifoOrAnOversizeFileReadsAsNoDocuments) {
  for (bool fifo : {true, false}) {
    RecentFixture f;
    if (fifo) {
      // A plain blocking open of a FIFO for reading waits for a writer, and there is none here.
      ASSERT_EQ(::mkfifo(f.file.c_str(), 0600), 0);
    } else {
      // Still valid JSON naming an existing document: the spaces stand before the closing bracket,
      // so it is the size alone that makes the list empty.
      f.store("[\"" + f.existing("a.md") + "\"" + std::string(kMaxAppFileBytes, ' ') + "]");
    }
    FrameworkApp t;
    EXPECT_TRUE(t.app().RecentDocuments().empty()) << fifo;  // and start-up did not hang
  }
}

TEST(RecentDocuments, WithoutDocumentsTheSubmenuHoldsOnlyTheDisabledClearItem) {
  RecentFixture f;
  FrameworkApp t;
  EXPECT_EQ(labelsWithState(recentMenuItems()), std::vector<std::string>{"Clear Menu (off)"});
}

TEST(RecentDocuments, TheSubmenuOpensADocumentThroughTheOpenFileListeners) {
  RecentFixture f;
  std::string a = f.storeOne("a.md");
  FrameworkApp t;
  std::vector<std::string> opened;
  t.app().OnOpenFile([&](const std::string& path) { opened.push_back(path); });
  MenuItems items = recentMenuItems();
  EXPECT_EQ(labelsWithState(items), (std::vector<std::string>{"a.md", "-", "Clear Menu"}));
  EXPECT_EQ(items[0]->ToolTip, a);
  items[0]->Click(*items[0], nullptr);
  // The listener has the path as soon as Click returns, because this branch fires on the calling
  // thread.
  EXPECT_EQ(opened, std::vector<std::string>{a});
}

TEST(RecentDocuments, ClearingEmptiesTheFileAndRebuildsTheOpenRecentSubmenus) {
  RecentFixture f;
  std::string a = f.storeOne("a.md");
  FrameworkApp t;
  // The system's list is filled by hand, as nothing here adds a document and clearing needs
  // something to remove.
  t.backend().controller().recentDocuments = {a};
  auto openRecent = NewMenuItem({.Role = "openRecent"});
  t.app().SetMenu(NewMenu({NewMenuItem({.Label = "File", .Submenu = MenuItems{openRecent}})}));
  std::vector<std::string> before;
  t.runWith([&] {
    // Read before clearing, to show that the submenu had been filled from the stored file.
    before = labelsWithState(*openRecent->Submenu);
    ASSERT_TRUE(t.app().ClearRecentDocuments().has_value());
  });
  EXPECT_EQ(before, (std::vector<std::string>{"a.md", "-", "Clear Menu"}));
  EXPECT_EQ(f.stored(), "[]");
  EXPECT_TRUE(t.backend().controller().recentDocuments.empty());
  // The save posts the rebuild instead of running it, so the new items are checked after the run
  // has ended.
  EXPECT_EQ(labelsWithState(*openRecent->Submenu), std::vector<std::string>{"Clear Menu (off)"});
  // The rebuilt submenu reached the backend.
  const platform::Menu& installed = *t.backend().applicationMenu();
  const platform::Menu& file = *installed.Items[0]->Submenu;
  ASSERT_TRUE(file.Items[0]->Submenu);
  ASSERT_EQ(file.Items[0]->Submenu->Items.size(), 1u);
  EXPECT_FALSE(file.Items[0]->Submenu->Items[0]->Enabled);
}

TEST(RecentDocuments, AddingPutsTheDocumentFirstOnce) {
  RecentFixture f;
  std::string a = f.existing("a.md");
  std::string b = f.existing("b.md");
  FrameworkApp t;
  t.runWith([&] {
    ASSERT_TRUE(t.app().AddRecentDocument(a).has_value());
    ASSERT_TRUE(t.app().AddRecentDocument(b).has_value());
    // The list goes from [a] to [b, a] and then to [a, b].
    ASSERT_TRUE(t.app().AddRecentDocument(a).has_value());
  });
  EXPECT_EQ(t.app().RecentDocuments(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(f.stored(), "[\"" + a + "\",\"" + b + "\"]");
  // The platform is told of each addition, so the repeated a shows here although the stored list
  // holds it once.
  EXPECT_EQ(t.backend().controller().recentDocuments, (std::vector<std::string>{a, b, a}));
}

TEST(RecentDocumentsDeathTest, ClearingBeforeRunStops) {
  FrameworkApp t;
  EXPECT_DEATH((void)t.app().ClearRecentDocuments(),
               "orvo: App.ClearRecentDocuments called before App.Run; call it once the application "
               "is ready");
}

}  // namespace
}  // namespace orvo
