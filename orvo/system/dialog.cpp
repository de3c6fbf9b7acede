/*
 * Shows the system's open panel and turns its callback into the return value of a blocking call.
 * Open translates the options, posts a task that shows the panel, and waits on a Completion which
 * that task or the panel's callback fills.
 */
#include "orvo/system/dialog.h"

#include <utility>

#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/window_layer.h"

namespace orvo {
namespace {

// Carries both outcomes through one Completion; err decides, and paths count only without it.
struct openAnswer {
  std::vector<std::string> paths;
  base::Error err;
};

// The single Directory flag sets two opposite ones, so the panel offers either files or folders,
// never both.
platform::OpenDialogOptions backendOptions(const OpenDialogOptions& o) {
  platform::OpenDialogOptions out{.Title = o.Title,
                                  .DefaultPath = o.DefaultPath,
                                  .ButtonLabel = o.ButtonLabel,
                                  .Message = o.Message,
                                  .OpenFiles = !o.Directory,
                                  .OpenDirectories = o.Directory,
                                  .Multiple = o.Multiple,
                                  .ShowHiddenFiles = o.ShowHiddenFiles,
                                  .CreateDirectories = o.CreateDirectories,
                                  .TreatPackagesAsDirectories = o.TreatPackagesAsDirectories};
  for (const FileFilter& f : o.Filters) {
    out.Filters.push_back(
        platform::FileFilter{.Name = f.Name, .Extensions = f.Extensions, .MIMETypes = f.MIMETypes});
  }
  return out;
}

}  // namespace

base::Result<std::vector<std::string>> DialogModule::Open(const OpenDialogOptions& options) {
  app_.needsApp("Dialog.Open");
  Completion<openAnswer> completion;
  platform::OpenDialogOptions native = backendOptions(options);
  // Everything is captured by value: the panel's callback needs the completion after this task has
  // returned, and the shared parent keeps the window object alive until the task runs.
  bool posted = app_.post([this, completion, native, parent = options.Parent] {
    platform::Dialogs* dialogs = app_.backend().Dialogs();
    if (dialogs == nullptr) {
      // Each path through the task has to deliver, or await would have nothing to wake it.
      app_.deliver(completion, openAnswer{.err = platform::ErrUnsupported()});
      return;
    }
    // A closed window has no native window any more.
    WindowLayer* windows = app_.windows();
    platform::Window* window =
        parent != nullptr && windows != nullptr ? windows->nativeWindow(*parent) : nullptr;
    dialogs->ShowOpenDialog(
        window, native, [this, completion](std::vector<std::string> paths, base::Error err) {
          app_.deliver(completion, openAnswer{.paths = std::move(paths), .err = err});
        });
  });
  // A refused task never runs, so waiting for its answer would not end.
  if (!posted) return base::Fail(ErrEventLoopStopped());
  openAnswer answer = app_.await(completion);
  if (answer.err) return base::Fail(answer.err);
  return std::move(answer.paths);
}

}  // namespace orvo
