#pragma once

// The clipboard module is the application's way to the system clipboard: it
// writes and reads transfer::Data, with plain-text, picture and file-list
// conveniences. All work runs on the main thread through the backend's
// platform clipboard; callers on other threads wait for the result.
//
//   app.Clipboard().Write(data, orvo::ClipboardOptions{.OnRelease = [] { dropCache(); }});
//   base::Result<transfer::Data> pasted = app.Clipboard().Read({"text/plain"});
//
// What a write offers stays lazy: the caller's providers run (at most once
// per write) only when someone reads that format. A provider that itself
// uses the clipboard gets ErrClipboardInProvider. OnRelease runs once, on a
// later turn of the main loop, when the system clipboard stops holding the
// write (replaced, flushed or closed), never inside a clipboard operation.
// At quit the application flushes what this process offers, so that it
// survives the process; once the application has finished, every operation
// answers ErrEventLoopStopped and ReadImage answers nothing.
//
// Thread contract: any thread; called on the main thread before App.Run,
// an operation stops the program. Providers run on the main thread and must
// not wait for it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/forward.h"
#include "orvo/transfer/data.h"

namespace orvo {

BASE_DEFINE_ERROR(ErrClipboardInProvider, "orvo: clipboard access from a clipboard provider");

struct ClipboardOptions {
  // Called once when the system clipboard no longer holds the written data;
  // may be empty.
  std::function<void()> OnRelease;
};

class ClipboardModule {
 public:
  explicit ClipboardModule(Application& app);
  ~ClipboardModule();

  // Data offering the reserved drag-session format is refused before
  // anything reaches the main thread. A refused write keeps the clipboard as
  // the platform left it and never calls OnRelease.
  [[nodiscard]] base::Result<void> Write(const transfer::Data& data, ClipboardOptions options = {});
  // The contents restricted to formats (everything with none), every value
  // already read into bytes.
  [[nodiscard]] base::Result<transfer::Data> Read(
      const std::vector<transfer::Format>& formats = {});
  // The paths of the framework's file list, else of "text/uri-list".
  [[nodiscard]] base::Result<std::vector<std::string>> ReadFiles();
  // Makes what this process offers independent of the process.
  [[nodiscard]] base::Result<void> Flush();
  // Write of the text; the write's result is dropped.
  void WriteText(std::string_view text);
  // The bytes must decode as PNG, else the decoder's error and nothing is written.
  [[nodiscard]] base::Result<void> WriteImage(std::string_view png);
  // PNG bytes; empty when there is no picture, inside a provider, or after
  // the application finished.
  std::string ReadImage();

  // ---- Framework-internal, main thread ----
  // At quit, after the will-quit listeners: Flush, its error ignored.
  void flushAtQuit();
  // When the main loop has returned: closes the module for good and the
  // platform clipboard with it.
  void close();

 private:
  struct state;
  template <class T, class F>
  base::Result<T> run(std::string_view name, F&& op);

  Application& app_;
  std::shared_ptr<state> s_;
};

}  // namespace orvo
