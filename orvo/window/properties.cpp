/*
 * Implements the window's property setters and getters by handing small callbacks to run and get,
 * which supply the platform window. Some values are also stored in the Window, such as the title,
 * the edited mark, the background and the menu, and are written in the same callback that tells
 * the platform. Many callbacks capture parameters by reference, so they rely on run and get
 * finishing the callback before they return. A few reads of stored values use onMainValue instead
 * and so need no platform window.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "base/filepath.h"
#include "orvo/menus/menu.h"
#include "orvo/window/registry.h"
#include "orvo/window/window.h"

namespace orvo {

bool Window::IsVisible() {
  return get([](platform::Window& n) { return n.IsVisible(); });
}

void Window::Focus() {
  run([](platform::Window& n) { n.Focus(); });
}
void Window::Blur() {
  run([](platform::Window& n) { n.Blur(); });
}
bool Window::IsFocused() {
  return get([](platform::Window& n) { return n.IsFocused(); });
}
void Window::Minimize() {
  run([](platform::Window& n) { n.Minimize(); });
}
void Window::Maximize() {
  run([](platform::Window& n) { n.Maximize(); });
}
void Window::Unmaximize() {
  run([](platform::Window& n) { n.Unmaximize(); });
}
void Window::Restore() {
  run([](platform::Window& n) { n.Restore(); });
}
// The state is asked of the platform in the same callback that changes it, not kept in a flag
// here, so a maximize that came from elsewhere is still toggled correctly.
void Window::ToggleMaximize() {
  run([](platform::Window& n) {
    if (n.IsMaximized()) {
      n.Unmaximize();
    } else {
      n.Maximize();
    }
  });
}
bool Window::IsMinimized() {
  return get([](platform::Window& n) { return n.IsMinimized(); });
}
bool Window::IsMaximized() {
  return get([](platform::Window& n) { return n.IsMaximized(); });
}
void Window::SetFullScreen(bool on) {
  run([on](platform::Window& n) { n.SetFullScreen(on); });
}
// Like ToggleMaximize, this flips the platform's current state, not a remembered one.
void Window::ToggleFullScreen() {
  run([](platform::Window& n) { n.SetFullScreen(!n.IsFullScreen()); });
}
bool Window::IsFullScreen() {
  return get([](platform::Window& n) { return n.IsFullScreen(); });
}
void Window::Center() {
  run([](platform::Window& n) { n.Center(); });
}

// Going through get means a closed window answers an empty string, even though title_ is still a
// member.
std::string Window::Title() {
  // The stored title: what the platform shows may carry an edited mark.
  return get([this](platform::Window&) { return title_; });
}

void Window::SetTitle(const std::string& title) {
  run([&](platform::Window& n) {
    // Stored along with the platform call because SetDocumentEdited sends title_ again when the
    // mark changes.
    title_ = title;
    n.SetTitle(title);
  });
}

namespace {

// Relative to the working directory, cleaned; the path
// itself when the working directory is unknown.
std::string absolutePath(const std::string& path) {
  // An absolute path needs no working directory and is only cleaned: "/a/../b.md" becomes "/b.md".
  if (base::filepath::IsAbs(path)) return base::filepath::Clean(path);
  std::error_code ec;
  // The error_code overload reports a missing or unreadable working directory through ec instead
  // of throwing.
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return path;
  return base::filepath::Join({cwd.string(), path});
}

}  // namespace

void Window::SetRepresentedFile(const std::string& path) {
  // An empty path stays empty, which clears the file; made absolute it would name the working
  // directory. The path is resolved before run, so it follows the working directory at the time of
  // the call.
  std::string file = path.empty() ? path : absolutePath(path);
  run([&](platform::Window& n) {
    representedFile_ = file;
    n.SetRepresentedFile(file);
  });
}

// Reads the stored copy without going through get, so asking does not bring up a window whose show
// is still pending.
std::string Window::RepresentedFile() {
  return App().onMainValue([this] { return representedFile_; });
}

void Window::SetDocumentEdited(bool edited) {
  run([&](platform::Window& n) {
    // An unchanged mark ends here, so neither the mark nor the title is sent again and a title the
    // platform shows stays as it is.
    if (edited == documentEdited_) return;
    documentEdited_ = edited;
    n.SetDocumentEdited(edited);
    // The platform draws the edited mark with the title.
    n.SetTitle(title_);
  });
}

// Uses onMainValue for the same reason as RepresentedFile.
bool Window::IsDocumentEdited() {
  return App().onMainValue([this] { return documentEdited_; });
}

void Window::SetBounds(Rectangle bounds) {
  run([&](platform::Window& n) { n.SetBounds(bounds); });
}
void Window::SetContentBounds(Rectangle bounds) {
  run([&](platform::Window& n) { n.SetContentBounds(bounds); });
}
Rectangle Window::Bounds() {
  return get([](platform::Window& n) { return n.Bounds(); });
}
Rectangle Window::ContentBounds() {
  return get([](platform::Window& n) { return n.ContentBounds(); });
}

void Window::SetSize(int width, int height) {
  run([&](platform::Window& n) {
    // True means the size was taken care of there, and the frame must then be left alone.
    if (setFlyoutSize(width, height)) return;
    // Starting from the current frame keeps the origin: {10, 20, 300, 200} resized to 640x480
    // becomes {10, 20, 640, 480}.
    platform::Rect r = n.Bounds();
    r.Width = width;
    r.Height = height;
    n.SetBounds(r);
  });
}

// Works like SetSize but on the content rectangle, so the size excludes whatever the frame adds
// around it.
void Window::SetContentSize(int width, int height) {
  run([&](platform::Window& n) {
    if (setFlyoutSize(width, height)) return;
    platform::Rect r = n.ContentBounds();
    r.Width = width;
    r.Height = height;
    n.SetContentBounds(r);
  });
}

std::pair<int, int> Window::Size() {
  return get([](platform::Window& n) {
    // One Bounds call supplies both numbers, so width and height belong to the same moment.
    platform::Rect r = n.Bounds();
    return std::pair<int, int>(r.Width, r.Height);
  });
}

std::pair<int, int> Window::ContentSize() {
  return get([](platform::Window& n) {
    platform::Rect r = n.ContentBounds();
    return std::pair<int, int>(r.Width, r.Height);
  });
}

// Replaces only the origin of the current frame; the size read from the platform goes back
// unchanged.
void Window::SetPosition(int x, int y) {
  run([&](platform::Window& n) {
    platform::Rect r = n.Bounds();
    r.X = x;
    r.Y = y;
    n.SetBounds(r);
  });
}

std::pair<int, int> Window::Position() {
  return get([](platform::Window& n) {
    platform::Rect r = n.Bounds();
    return std::pair<int, int>(r.X, r.Y);
  });
}

void Window::SetMinimumSize(int width, int height) {
  run([&](platform::Window& n) { n.SetMinimumSize({.Width = width, .Height = height}); });
}
void Window::SetMaximumSize(int width, int height) {
  run([&](platform::Window& n) { n.SetMaximumSize({.Width = width, .Height = height}); });
}

void Window::SetResizable(bool on) {
  run([on](platform::Window& n) { n.SetResizable(on); });
}
void Window::SetMovable(bool on) {
  run([on](platform::Window& n) { n.SetMovable(on); });
}
void Window::SetMinimizable(bool on) {
  run([on](platform::Window& n) { n.SetMinimizable(on); });
}
void Window::SetMaximizable(bool on) {
  run([on](platform::Window& n) { n.SetMaximizable(on); });
}
void Window::SetClosable(bool on) {
  run([on](platform::Window& n) { n.SetClosable(on); });
}
void Window::SetAlwaysOnTop(bool on) {
  run([on](platform::Window& n) { n.SetAlwaysOnTop(on); });
}
bool Window::IsResizable() {
  return get([](platform::Window& n) { return n.IsResizable(); });
}
bool Window::IsMovable() {
  return get([](platform::Window& n) { return n.IsMovable(); });
}
bool Window::IsMinimizable() {
  return get([](platform::Window& n) { return n.IsMinimizable(); });
}
bool Window::IsMaximizable() {
  return get([](platform::Window& n) { return n.IsMaximizable(); });
}
bool Window::IsClosable() {
  return get([](platform::Window& n) { return n.IsClosable(); });
}
bool Window::IsAlwaysOnTop() {
  return get([](platform::Window& n) { return n.IsAlwaysOnTop(); });
}

void Window::SetHasShadow(bool on) {
  run([on](platform::Window& n) { n.SetHasShadow(on); });
}
bool Window::HasShadow() {
  return get([](platform::Window& n) { return n.HasShadow(); });
}
void Window::SetIgnoreMouseEvents(bool ignore) {
  run([ignore](platform::Window& n) { n.SetIgnoreMouseEvents(ignore); });
}
void Window::SetWindowButtonsTheme(const std::string& source) {
  // An empty source stands for "system", so the platform receives a named theme in that case too.
  std::string theme = source.empty() ? "system" : source;
  run([&](platform::Window& n) { n.SetWindowButtonsTheme(theme); });
}
void Window::SetContentProtection(bool on) {
  run([on](platform::Window& n) { n.SetContentProtection(on); });
}
void Window::SetVibrancy(const std::string& material) {
  run([&](platform::Window& n) { n.SetVibrancy(material); });
  // Drawn content shows the material through its transparent parts.
  Invalidate();
}
void Window::FlashFrame(bool flash) {
  run([flash](platform::Window& n) { n.FlashFrame(flash); });
}
void Window::SetSkipTaskbar(bool skip) {
  run([skip](platform::Window& n) { n.SetSkipTaskbar(skip); });
}
void Window::SetVisibleOnAllWorkspaces(bool on) {
  run([on](platform::Window& n) { n.SetVisibleOnAllWorkspaces(on); });
}
base::Result<void> Window::SetIcon(const std::vector<uint8_t>& picture) {
  // Two layers tell the outcomes apart: an empty optional means the callback did not run, as on a
  // closed window, and an empty Error means the platform took the icon. Both count as success;
  // only a filled Error is returned as a failure.
  std::optional<base::Error> err = get([&](platform::Window& n) {
    base::Result<void> set = n.SetIcon(picture);
    return std::optional<base::Error>(set ? base::Error() : set.error());
  });
  if (err && *err) return base::Fail(*err);
  return base::Ok();
}
void Window::SetAutoHideMenuBar(bool hide) {
  run([hide](platform::Window& n) { n.SetAutoHideMenu(hide); });
}
uintptr_t Window::NativeHandle() {
  return get([](platform::Window& n) { return n.Handle(); });
}

void Window::SetOpacity(double opacity) {
  // Unlike the option at creation, 0 here means fully transparent.
  double value = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
  run([&](platform::Window& n) { n.SetOpacity(value); });
}

double Window::Opacity() {
  return get([](platform::Window& n) { return n.Opacity(); });
}

void Window::SetProgressBar(ProgressBar progress) {
  double value = std::isnan(progress.Value) ? 0 : std::clamp(progress.Value, 0.0, 1.0);
  // The test uses the clamped value: an empty state with 0.4 becomes "normal", while an empty
  // state with 0 or -1 stays empty. A state the caller gave is never replaced.
  if (progress.State.empty() && value > 0) progress.State = "normal";
  run([&](platform::Window& n) { n.SetProgressBar(progress.State, value); });
}

base::Result<void> Window::SetBackgroundColor(std::string_view text) {
  // Parsed before run, so text that does not parse returns its error and leaves both the stored
  // background and the window as they were.
  base::Result<Background> pair = parseBackground(text);
  if (!pair) return base::Fail(pair.error());
  run([&](platform::Window& n) {
    // Stored before backgroundColor() is asked, so that the colour sent can follow the new value.
    background_ = *pair;
    n.SetBackgroundColor(*backgroundColor());
  });
  return base::Ok();
}

// Unlike SetBackgroundColor, the parsed option may hold no colour at all, which is a valid request
// and not an error.
base::Result<void> Window::SetVibrancyTint(std::string_view text) {
  base::Result<std::optional<Background>> pair = backgroundOption(text);
  if (!pair) return base::Fail(pair.error());
  run([&](platform::Window& n) {
    vibrancyTint_ = *pair;
    std::optional<platform::Color> tint = vibrancyTintColor();
    // A null pointer takes the tint away. Otherwise the pointer refers to the local above, which
    // lives until the callback ends.
    n.SetVibrancyTint(tint ? &*tint : nullptr);
  });
  return base::Ok();
}

void Window::SetActiveAppearance(bool active) {
  run([&](platform::Window& n) {
    // Set before the platform call and scheduleActive, so the new choice is already in place when
    // they run.
    keepActive_ = active;
    n.SetActiveAppearance(active);
    scheduleActive();
  });
}

// The type is written orvo::Menu because inside Window the plain name Menu means the getter below.
// This goes through onMain instead of run, so the menu is stored even when there is no platform
// window, and Menu() then returns it.
void Window::SetMenu(std::shared_ptr<orvo::Menu> menu) {
  App().onMain([&] {
    menu_ = std::move(menu);
    if (native_ == nullptr) return;
    if (menu_ == nullptr) {
      native_->SetMenu(nullptr);
    } else {
      // The platform gets a snapshot of the menu, not the shared object. The temporary that get()
      // is called on lasts until the end of this statement, so it covers the whole call.
      native_->SetMenu(snapshot(*menu_).get());
    }
  });
}

std::shared_ptr<orvo::Menu> Window::Menu() {
  return App().onMainValue([&] { return menu_; });
}

}  // namespace orvo
