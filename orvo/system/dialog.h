#pragma once

// The dialog module: the system's open panel, shown as a sheet of a parent
// window when there is one. The call waits for the user's choice; on the
// main thread the native loop keeps turning meanwhile, so other windows keep
// drawing.
//
//   base::Result<std::vector<std::string>> chosen =
//       app.Dialog().Open({.Title = "Choose a folder", .Directory = true});
//
// A cancelled dialog answers an empty list; callers treat an error or an
// empty list as a choice of nothing.
//
// Thread contract: any thread; the dialog itself runs on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"

namespace orvo {

struct FileFilter {
  std::string Name;
  // Without the dot; "*" lifts every restriction.
  std::vector<std::string> Extensions;
  // "image/*" and the like; "*/*" or "*" lift every restriction.
  std::vector<std::string> MIMETypes;
};

struct OpenDialogOptions {
  // The window the dialog is a sheet of; none (or a closed one): free-standing.
  std::shared_ptr<Window> Parent;
  std::string Title;
  std::string DefaultPath;
  std::string ButtonLabel;
  std::string Message;
  std::vector<FileFilter> Filters;
  // Choose folders instead of files.
  bool Directory = false;
  bool Multiple = false;
  bool ShowHiddenFiles = false;
  // Offer a button for a new folder.
  bool CreateDirectories = false;
  bool TreatPackagesAsDirectories = false;
};

class DialogModule {
 public:
  explicit DialogModule(Application& app) : app_(app) {}

  // The chosen paths in the panel's order. Once the application has finished:
  // ErrEventLoopStopped, without showing anything; otherwise the backend's
  // error unchanged (platform::ErrUnsupported without dialogs). Called on the
  // main thread before the application runs, it stops the program.
  [[nodiscard]] base::Result<std::vector<std::string>> Open(const OpenDialogOptions& options);

 private:
  Application& app_;
};

}  // namespace orvo
