/*
 * Passes clipboard, link and redraw requests on to the host of an engine that it does not keep
 * alive. Calls other than Invalidate go through open(), so once the engine is gone, closed or
 * without a host, reads return empty values and writes do nothing. The URL check at the end works
 * on the text alone.
 */
#include "orvo/ui/services.h"

#include "orvo/ui/runtime.h"

namespace orvo::ui {

// The returned pointer owns the engine, so it cannot be destroyed while the caller is still using
// its host.
std::shared_ptr<engine> Services::open() const {
  std::shared_ptr<engine> rt = owner.lock();
  if (rt == nullptr || rt->closed.load() || rt->host == nullptr) return nullptr;
  return rt;
}

std::vector<transfer::Format> Services::ClipboardFormats() const {
  auto rt = open();
  return rt != nullptr ? rt->host->clipboardFormats() : std::vector<transfer::Format>{};
}

void Services::Invalidate() const {
  std::shared_ptr<engine> rt = owner.lock();
  if (rt != nullptr && rt->host != nullptr) rt->host->invalidate();
}

void Services::OpenURL(const std::string& url) const {
  if (auto rt = open()) rt->host->openURL(url, nullptr);
}

std::string Services::ReadClipboard() const {
  auto rt = open();
  return rt != nullptr ? rt->host->readClipboard() : std::string();
}

transfer::Data Services::ReadClipboardData(const std::vector<transfer::Format>& formats) const {
  auto rt = open();
  return rt != nullptr ? rt->host->readClipboardData(formats) : transfer::Data();
}

void Services::WriteClipboard(const std::string& text) const {
  if (auto rt = open()) rt->host->writeClipboard(text);
}

void Services::WriteClipboardData(const transfer::Data& data) const {
  if (auto rt = open()) rt->host->writeClipboardData(data);
}

bool SafeToOpen(std::string_view url) {
  for (char ch : url) {
    // As a signed char, a UTF-8 byte above 127 would be negative and count as a control character.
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
