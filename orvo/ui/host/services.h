#pragma once

// Services is the handle through which code outside the view function
// (background tasks that load images, copy code blocks, or just want the
// window redrawn) reaches its window: a small value taken from the window's
// Context, holding only the engine's link (element.h), which never keeps the
// window alive.
//
//   ui::Services services = ctx.Services();
//   base::Go([services] { services.WriteClipboard(code); services.Invalidate(); });
//
// Once the window's engine is closed every operation but Invalidate does
// nothing and answers the zero value; once the engine is gone Invalidate does
// nothing as well. The zero Services refers to no window.
//
// Thread contract: any thread. The host operation runs on the calling thread
// under the link's lock, which keeps the host alive for the call (the engine
// clears the link before its host goes); the window layer's invalidation and
// URL opening accept calls from any thread, and the platform clipboard is
// called directly on the calling thread. Host operations never call back into
// the engine, so the lock cannot be taken twice.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/transfer/data.h"

namespace orvo::ui {

struct engineLink;

class Services {
 public:
  Services() = default;
  explicit Services(std::shared_ptr<engineLink> owner) : owner(std::move(owner)) {}

  std::vector<transfer::Format> ClipboardFormats() const;
  // A full frame soon.
  void Invalidate() const;
  // Opens the URL outside the application, without an outcome.
  void OpenURL(const std::string& url) const;
  std::string ReadClipboard() const;
  transfer::Data ReadClipboardData(const std::vector<transfer::Format>& formats) const;
  template <class... F>
  transfer::Data ReadClipboardData(const F&... formats) const {
    return ReadClipboardData(std::vector<transfer::Format>{formats...});
  }
  void WriteClipboard(const std::string& text) const;
  void WriteClipboardData(const transfer::Data& data) const;

  std::shared_ptr<engineLink> owner;

 private:
  // Runs fn with the host while the engine is open; false otherwise.
  template <class F>
  bool withOpenHost(F&& fn) const;
};

// Whether a URL may be handed to OpenURL without further thought: no control
// byte, DEL or backslash, and a scheme (before the first ":") that is, in any
// letter case, "http", "https" or "mailto". Nothing else is examined.
bool SafeToOpen(std::string_view url);

}  // namespace orvo::ui
