/*
 * Forwards requests from any thread to the window's host through the engine link they share. The
 * requests other than Invalidate go through one gate, which checks the link, locks it and runs a
 * callback on the host; results start out empty and are assigned inside that callback, so a
 * refused call returns them untouched. The URL check at the end stands apart: OpenURL does not
 * call it, so callers with untrusted text must.
 */
#include "orvo/ui/host/services.h"

#include <mutex>

#include "orvo/ui/core/element.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {

// The host reference is good only while fn runs, because the lock ends with this call; fn must not
// keep it.
template <class F>
bool Services::withOpenHost(F&& fn) const {
  if (owner == nullptr) return false;
  std::lock_guard lock(owner->mu);
  // The order matters: closed is read through rt, so rt must be known to be set first.
  if (owner->rt == nullptr || owner->rt->closed.load() || owner->windowHost == nullptr)
    return false;
  fn(*owner->windowHost);
  return true;
}

std::vector<transfer::Format> Services::ClipboardFormats() const {
  std::vector<transfer::Format> formats;
  withOpenHost([&](host& h) { formats = h.clipboardFormats(); });
  return formats;
}

void Services::Invalidate() const {
  if (owner == nullptr) return;
  std::lock_guard lock(owner->mu);
  // Without a look at closed, a closed engine that is still linked can pass on an invalidation.
  if (owner->windowHost != nullptr) owner->windowHost->invalidate();
}

void Services::OpenURL(const std::string& url) const {
  withOpenHost([&](host& h) { h.openURL(url, nullptr); });
}

std::string Services::ReadClipboard() const {
  std::string text;
  withOpenHost([&](host& h) { text = h.readClipboard(); });
  return text;
}

transfer::Data Services::ReadClipboardData(const std::vector<transfer::Format>& formats) const {
  transfer::Data data;
  withOpenHost([&](host& h) { data = h.readClipboardData(formats); });
  return data;
}

void Services::WriteClipboard(const std::string& text) const {
  withOpenHost([&](host& h) { h.writeClipboard(text); });
}

void Services::WriteClipboardData(const transfer::Data& data) const {
  withOpenHost([&](host& h) { h.writeClipboardData(data); });
}

bool SafeToOpen(std::string_view url) {
  for (char ch : url) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control bytes;
    // unsigned, UTF-8 text passes this test.
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 32 || byte == 127 || ch == '\\') return false;
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  for (char& ch : scheme) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace orvo::ui
