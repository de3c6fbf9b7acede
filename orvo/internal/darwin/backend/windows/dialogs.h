#pragma once

// The macOS dialogs: the open and save panels and message boxes of the
// platform's Dialogs, and the alert, confirm, prompt and file-chooser
// dialogs a web page raises through WebKit's UI delegate. A dialog whose
// parent window is open and visible is a sheet of it and answers later, on
// the main thread, when the sheet ends; otherwise it runs application-modal
// (after activating the application) and answers before the call returns.
// Cancelling is an empty answer; no error is ever given.
//
// Message boxes and the page's dialogs bind their cancel button to Escape,
// Command-period and Command-Shift-period through one key monitor of the
// process, installed with the first such dialog; Return presses only the
// default button.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class window;

class dialogs final : public platform::Dialogs {
 public:
  void ShowMessageBox(platform::Window* window, const platform::MessageBoxOptions& options,
                      std::function<void(platform::MessageBoxResult, base::Error)> done) override;
  void ShowOpenDialog(platform::Window* window, const platform::OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>, base::Error)> done) override;
  void ShowSaveDialog(platform::Window* window, const platform::SaveDialogOptions& options,
                      std::function<void(std::string, base::Error)> done) override;
};

// The web page's dialogs. w is the page's window, null once it has closed
// (the dialog then runs modal); handler is WebKit's completion block, which
// each copies, calls once when the dialog ends and releases. The labels are
// the current platform texts' OK and Cancel.
//
// jsAlert calls the handler without arguments.
void jsAlert(window* w, const std::string& message, Id handler);
// jsConfirm calls it with YES when OK was pressed.
void jsConfirm(window* w, const std::string& message, Id handler);
// jsPrompt calls it with the entered text (an NSString), or nil when cancelled.
void jsPrompt(window* w, const std::string& prompt, const std::string& defaultText, Id handler);
// jsFileInput calls it with the array of chosen file URLs, or nil when
// cancelled; parameters are WebKit's open-panel parameters.
void jsFileInput(window* w, Id parameters, Id handler);

}  // namespace orvo::darwin::backend
