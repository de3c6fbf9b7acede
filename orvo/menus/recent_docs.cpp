/*
 * Keeps recent document paths in memory and in a JSON file, passes additions and clearing on to
 * the platform, and builds the submenu that shows them. Add and Clear change the list and write
 * the file under the mutex, then release it before waiting for the platform call on the main
 * thread. Each save also posts a menu rebuild, which asks the application for the list again.
 * Choosing a document ends in openRecentDocument, which picks between the document layer and the
 * open-file listeners.
 */
#include "orvo/menus/recent_docs.h"

#include <algorithm>
#include <utility>

#include "base/filepath.h"
#include "base/files.h"
#include "base/go.h"
#include "base/json.h"
#include "base/os_error.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/appfile.h"
#include "orvo/i18n/l10n/format_args.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/locale.h"
#include "orvo/menus/document_layer.h"
#include "orvo/window_layer.h"

namespace orvo {
namespace {

constexpr std::string_view kRecentFileName = "recent-documents.json";
// How many documents the list keeps.
constexpr size_t kMaxDocuments = 10;

base::Result<std::string> listFile(Application& app) {
  base::Result<std::string> folder = app.Path("userData");
  if (!folder) return base::Fail(folder.error());
  return base::filepath::Join({*folder, kRecentFileName});
}

// Text that does not parse, or whose top level is not an array, gives an empty list. Entries that
// are not strings are skipped: ["a",1,"b"] gives a and b.
std::vector<std::string> decode(const std::string& text) {
  std::vector<std::string> paths;
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc || !doc->is_array()) return paths;
  for (const base::Json& entry : *doc) {
    if (entry.is_string()) paths.push_back(entry.get<std::string>());
  }
  return paths;
}

std::string encode(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ",";
    base::AppendJSONString(out, paths[i]);
  }
  return out + "]";
}

// Whether the system says the path is gone; other failures of the check keep it.
bool isGone(const std::string& path) {
  base::Result<base::FileInfo> info = base::Stat(path);
  return !info && base::Is(info.error(), base::ErrNotExist());
}

// With at most one failure the other error is returned as it is. With two, the messages are joined
// by a newline and the first is the one wrapped.
base::Error joinErrors(const base::Error& first, const base::Error& second) {
  if (!first) return second;
  if (!second) return first;
  return base::Error::Wrapping(first.Message() + "\n" + second.Message(), first);
}

}  // namespace

void RecentDocumentList::loadLocked() {
  if (loaded) return;
  // Set before the read, so a missing folder, a failed read or bad JSON leaves the list empty and
  // the file is not tried again.
  loaded = true;
  base::Result<std::string> file = listFile(app_);
  if (!file) return;
  base::Result<std::string> text = readAppFile(*file);
  if (text) paths = decode(*text);
}

base::Result<void> RecentDocumentList::saveLocked() {
  Application& app = app_;
  // Posted, not called, because the caller still holds mu while the rebuild asks for the list. It
  // comes before the write, so the menus follow the list in memory even when saving fails.
  app.post([] { updateRecentMenus(); });
  base::Result<std::string> file = listFile(app);
  if (!file) return base::Fail(file.error());
  std::string json = encode(paths);
  return writeAppFile(*file, [&json](base::File& out) { return out.Write(json); });
}

std::vector<std::string> RecentDocumentList::List() {
  std::vector<std::string> copy;
  {
    std::lock_guard<std::mutex> lock(mu);
    loadLocked();
    copy = paths;
  }
  // The file checks run on the copy once mu is released, so a slow disk does not hold up other
  // users of the list. A path left out now shows again if its file returns.
  std::erase_if(copy, isGone);
  return copy;
}

base::Result<void> RecentDocumentList::Clear() {
  app_.needsApp("App.ClearRecentDocuments");
  base::Error saveError;
  {
    std::lock_guard<std::mutex> lock(mu);
    // The old contents are about to go, so they need no reading. Without this, a later load after
    // a failed save would bring them back from the file.
    loaded = true;
    paths.clear();
    if (base::Result<void> saved = saveLocked(); !saved) saveError = saved.error();
  }
  // Runs even when the save failed, and outside mu: the main thread may need the list to build its
  // menus, and waiting for it under the lock could deadlock.
  base::Error platformError = app_.onMainValue([this] {
    base::Result<void> cleared = app_.backend().App().ClearRecentDocuments();
    return cleared ? base::Error() : cleared.error();
  });
  if (base::Error err = joinErrors(saveError, platformError)) return base::Fail(err);
  return base::Ok();
}

base::Result<void> RecentDocumentList::Add(const std::string& path) {
  base::Error saveError;
  {
    std::lock_guard<std::mutex> lock(mu);
    loadLocked();
    // Erasing first moves a known path instead of doubling it: adding a to [b, a] gives [a, b].
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kMaxDocuments) paths.resize(kMaxDocuments);
    if (base::Result<void> saved = saveLocked(); !saved) saveError = saved.error();
  }
  base::Error platformError = app_.onMainValue([this, &path] {
    base::Result<void> added = app_.backend().App().AddRecentDocument(path);
    return added ? base::Error() : added.error();
  });
  if (base::Error err = joinErrors(saveError, platformError)) return base::Fail(err);
  return base::Ok();
}

// ---- The "Open Recent" submenus ----

MenuItems recentMenuItems() {
  std::vector<std::string> documents = App().RecentDocuments();
  MenuItems items;
  // Two more for the separator and the clear item.
  items.reserve(documents.size() + 2);
  for (const std::string& path : documents) {
    items.push_back(NewMenuItem({.Label = base::filepath::Base(path),
                                 .ToolTip = path,
                                 .Click = [path](MenuItem&, const std::shared_ptr<Window>&) {
                                   openRecentDocument(path);
                                 }}));
  }
  if (!documents.empty()) items.push_back(NewMenuItem({.Type = "separator"}));
  items.push_back(NewMenuItem(
      {.Label = l10n::FormatKey(l10n::FrameworkCatalog(), shownLocaleTag(), "menuClearRecent"),
       .Disabled = documents.empty(),
       .Click = [](MenuItem&, const std::shared_ptr<Window>&) {
         // Clearing writes the file and waits for the platform call, so it is moved off the thread
         // that handles the click.
         base::Go([] {
           if (base::Result<void> cleared = App().ClearRecentDocuments(); !cleared) {
             base::Printf("orvo: recent documents: {}", cleared.error());
           }
         });
       }}));
  return items;
}

void updateRecentMenus() {
  Application& app = App();
  if (!app.IsReady()) return;
  std::vector<std::shared_ptr<Menu>> menus;
  if (std::shared_ptr<Menu> menu = app.Menu()) menus.push_back(std::move(menu));
  if (WindowLayer* windows = app.windows()) {
    for (const WindowMenu& entry : windows->windowMenus()) {
      if (entry.Menu) menus.push_back(entry.Menu);
    }
  }
  bool rebuilt = false;
  for (const std::shared_ptr<Menu>& menu : menus) {
    walkMenu(*menu, [&rebuilt](const std::shared_ptr<MenuItem>& item) {
      if (item->Role != "openRecent") return;
      replaceSubmenu(*item, recentMenuItems());
      rebuilt = true;
    });
  }
  // One install covers all the replaced submenus, and none is made when no menu has an openRecent
  // item.
  if (rebuilt) installMenus();
}

void openRecentDocument(const std::string& path) {
  std::optional<DocumentLayer> documents = linkedDocuments();
  if (documents && documents->Open) {
    // Both the callback and the path are copied into the task, since the local documents value and
    // the caller's string may be gone when it runs.
    base::Go([open = documents->Open, path] { open(path); });
    return;
  }
  App().lists().onOpenFile.fire(path);
}

}  // namespace orvo
