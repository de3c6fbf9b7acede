// The page operations of a window. The web page inside a window comes with
// the web-view part of the backend; until a window holds one (web is nil),
// loading and scripting have nothing to act on, queries answer their neutral
// values and completions report that the platform cannot do it.

#include "orvo/internal/darwin/backend/window.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {

void window::LoadURL(const std::string&) {}
void window::LoadHTML(const std::string&, const std::string&) {}
void window::LoadFile(const std::string&, const std::string&) {}
void window::Reload(platform::ReloadCaches) {}
void window::StopLoading() {}
bool window::IsLoading() { return false; }
bool window::CanGoBack() { return false; }
bool window::CanGoForward() { return false; }
void window::GoBack() {}
void window::GoForward() {}
std::string window::URL() { return ""; }
platform::Bytes window::SessionState() { return {}; }
bool window::RestoreSessionState(const platform::Bytes&) { return false; }
void window::Eval(const std::string&) {}

void window::CallAsyncFunction(const std::string&,
                               std::function<void(std::string, base::Error)> done) {
  if (done) done("", platform::ErrUnsupported());
}

void window::SetUserScripts(const std::vector<platform::UserScript>&) {}
void window::SetContentRules(const std::vector<std::shared_ptr<platform::ContentRuleList>>&) {}
std::string window::UserAgent() { return ""; }
void window::SetUserAgent(const std::string&) {}
double window::Zoom() { return 1; }
void window::SetZoom(double) {}

void window::CapturePage(std::function<void(platform::Bytes, base::Error)> done) {
  if (done) done({}, platform::ErrUnsupported());
}

void window::PrintToPDF(const platform::PDFOptions&,
                        std::function<void(platform::Bytes, base::Error)> done) {
  if (done) done({}, platform::ErrUnsupported());
}

void window::Print() {}
bool window::IsAudible() { return false; }
bool window::IsAudioMuted() { return false; }
void window::SetAudioMuted(bool) {}
platform::CaptureState window::CaptureState(platform::CaptureKind) { return platform::CaptureNone; }
void window::SetCaptureState(platform::CaptureKind, platform::CaptureState) {}

void window::PictureInPictureActive(std::function<void(bool)> done) {
  if (done) done(false);
}

void window::TogglePictureInPicture() {}
void window::OpenDevTools() {}
void window::CloseDevTools() {}
bool window::IsDevToolsOpened() { return false; }

std::vector<std::string> window::DroppedFiles() { return std::exchange(dropped, {}); }

int window::ProcessID() { return 0; }

}  // namespace orvo::darwin::backend
