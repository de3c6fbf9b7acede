#pragma once

// The recent documents: one list per application, stored as a JSON array of
// paths in "recent-documents.json" of the userData folder, read on first use,
// and shown in every "Open Recent" submenu with a "Clear Menu" item. Saving
// the list rebuilds those submenus on the main thread.
//
// Thread contract: the list's operations may be called from any thread; the
// recent-documents lock guards the list and is held while the file is
// written. The menu work runs on the main thread.

#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"
#include "orvo/menus/menu.h"

namespace orvo {

class RecentDocumentList {
 public:
  explicit RecentDocumentList(Application& app) : app_(app) {}
  RecentDocumentList(const RecentDocumentList&) = delete;
  RecentDocumentList& operator=(const RecentDocumentList&) = delete;

  // The documents that still exist, in stored order. The stored list and the
  // file are not changed by this.
  std::vector<std::string> List();
  // Empties the list, its file and the system's list; the failures joined,
  // the save's first. Called on the main thread before App.Run, stops the
  // program.
  [[nodiscard]] base::Result<void> Clear();
  // Puts the path first (once), keeps the ten most recent, saves, and adds
  // it to the system's list.
  [[nodiscard]] base::Result<void> Add(const std::string& path);

 private:
  void loadLocked();
  [[nodiscard]] base::Result<void> saveLocked();

  Application& app_;
  std::mutex mu;  // the recent-documents lock: guards paths and loaded
  std::vector<std::string> paths;
  bool loaded = false;
};

// The items of an "Open Recent" submenu of App(): one per recent document
// (labelled with its file name, the full path as tool tip), a separator when
// there is one, and the "Clear Menu" item, disabled when the list is empty.
MenuItems recentMenuItems();
// Main thread: rebuilds every "Open Recent" submenu of the application menu
// and the window menus, then installs the menus. Nothing before ready.
void updateRecentMenus();
// Opens a recent document: the document layer's open callback on a
// background task, else the open-file listeners on the calling thread.
void openRecentDocument(const std::string& path);

}  // namespace orvo
