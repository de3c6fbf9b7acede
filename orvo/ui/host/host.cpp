#include "orvo/ui/host/host.h"

#include "orvo/transfer/data.h"
#include "orvo/ui/host/web_view.h"

namespace orvo::ui {

float host::refreshRate() { return 0; }
void host::setFrameRate(float) {}
bool host::framesAtOnce() { return false; }
bool host::occluded() { return false; }
bool host::accelerated() { return false; }
void host::post(std::function<void()>) { invalidate(); }
bool host::active() { return true; }
bool host::rightToLeft() { return false; }
i18n::Region host::region() { return {}; }
void host::escape() {}
void host::startDrag() {}
void host::titleBarDoubleClicked() {}
void host::openURL(const std::string&, std::function<void(base::Error)>) {}
void host::popupMenu(std::shared_ptr<const platform::Menu>, float, float,
                     std::function<void(int)>) {}
base::Error host::startDataDrag(const transfer::Data&, std::any, const transfer::DragOptions&,
                                float, float) {
  return {};
}
void host::setDropFormats(const std::vector<transfer::Format>&) {}
void host::setTextInput(const platform::TextInputState&) {}
void host::updateAccessibility(const platform::AccessTree&) {}
void host::placeWebViews(const std::vector<placedWebView>&) {}
platform::WebView* host::platformWebView(const std::shared_ptr<WebView>&) { return nullptr; }
void host::tabIntoWebView(const std::shared_ptr<WebView>&, bool) {}
bool host::nativeGlass() { return false; }
void host::placeGlass(const std::vector<platform::GlassPlacement>&) {}
std::vector<transfer::Format> host::clipboardFormats() { return {}; }
std::string host::readClipboard() { return {}; }
transfer::Data host::readClipboardData(const std::vector<transfer::Format>&) { return {}; }
void host::writeClipboard(const std::string&) {}
void host::writeClipboardData(const transfer::Data&) {}
void host::writeClipboardThen(const std::string&, std::function<void(base::Error)> done) {
  if (done) done(base::Error::New("ui: the window has no clipboard"));
}

}  // namespace orvo::ui
