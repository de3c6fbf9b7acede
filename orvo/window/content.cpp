// Drawn content: the surface connection between a window, its platform
// surface and the toolkit's content; redraw requests, surface events and the
// file drags that fall back to the window's listeners, capture, context
// menus, flyouts, and the guards that make page operations harmless here.
//
// [SECTION] Attaching
// [SECTION] Redraws
// [SECTION] Surface events
// [SECTION] Capture
// [SECTION] Menus and URLs
// [SECTION] Flyouts, escape and page guards

#include "orvo/window/content.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/go.h"
#include "orvo/internal/png/png.h"
#include "orvo/locale.h"
#include "orvo/menus/menu.h"
#include "orvo/system/shell.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/registry.h"
#include "orvo/window/window.h"

namespace orvo {

// [SECTION] Attaching

namespace {

// May be null; the callers below then answer with a default.
platform::Theme* backendTheme() { return App().backend().Theme(); }

// Opens the address away from the calling thread and posts the result back to the main loop. done
// is dropped when the window or its native side is gone by then, and an empty done means that
// nobody is told, even of a failure.
void openURL(std::weak_ptr<Window> weak, const std::string& url,
             std::function<void(base::Error)> done) {
  base::Go([weak = std::move(weak), url, done = std::move(done)] {
    base::Result<void> opened = App().Shell().OpenExternal(url);
    if (!done) return;
    base::Error err = opened ? base::Error() : opened.error();
    App().post([weak, done, err] {
      std::shared_ptr<Window> w = weak.lock();
      if (w != nullptr && w->native() != nullptr) done(err);
    });
  });
}

}  // namespace

// Fills in the whole connection before the content sees it, so the content may use any hook as
// soon as it is attached. The hooks hold the window weakly: the window owns the connection, and a
// strong pointer in a hook would keep both alive for good.
void Window::attachContent() {
  platform::Surface* surface = native_->Surface();
  if (surface == nullptr)
    base::Fatal("orvo: the backend " + App().backend().Name() +
                " created no surface for the window's Content");
  auto conn = std::make_shared<ui::Conn>();
  std::weak_ptr<Window> weak = weak_from_this();
  conn->Surface = surface;
  // A std::weak_ptr<orvo::Window>: the content and its embedded web views
  // tell their window by it without keeping it alive.
  conn->Window = weak;
  conn->Clipboard = App().backend().Clipboard();
  conn->StartDataDrag = [weak](const transfer::Data& data, std::any local,
                               const transfer::DragOptions& options, double x,
                               double y) -> base::Error {
    std::shared_ptr<Window> w = weak.lock();
    if (w == nullptr) return ErrWindowDestroyed();
    return w->startDataDrag(data, std::move(local), options, x, y);
  };
  conn->CancelDataDrag = [weak] {
    if (std::shared_ptr<Window> w = weak.lock()) w->cancelDataDrag();
  };
  conn->StartDrag = [weak] {
    std::shared_ptr<Window> w = weak.lock();
    // The Window object can outlive its native window, so a live pointer alone is not enough.
    if (w != nullptr && w->native_ != nullptr) w->native_->StartDrag();
  };
  conn->TitleBarDoubleClicked = [weak] {
    std::shared_ptr<Window> w = weak.lock();
    if (w != nullptr && w->native_ != nullptr) w->native_->TitleBarDoubleClicked();
  };
  conn->Escape = [weak] {
    if (std::shared_ptr<Window> w = weak.lock()) w->escape();
  };
  // The system's settings are read anew on every call.
  conn->IsDark = [] {
    platform::Theme* theme = backendTheme();
    return theme != nullptr && theme->IsDark();
  };
  conn->Preferences = [] {
    platform::Theme* theme = backendTheme();
    return theme != nullptr ? theme->Preferences() : platform::Preferences{};
  };
  conn->Locale = [] { return App().Locale(); };
  conn->Region = [] { return App().Region(); };
  conn->RightToLeft = [] { return App().locale().appRightToLeft(); };
  conn->UIFont = [] {
    platform::Theme* theme = backendTheme();
    return theme != nullptr ? theme->UIFont() : std::string();
  };
  conn->FontRendering = [] {
    platform::Theme* theme = backendTheme();
    return theme != nullptr ? theme->FontRendering() : platform::FontRendering{};
  };
  conn->TitleBar = [weak] {
    std::shared_ptr<Window> w = weak.lock();
    // Without a hidden title bar the content gets empty measures and has nothing to keep clear of.
    if (w == nullptr || !w->hiddenTitleBar_ || w->native_ == nullptr) return platform::TitleBar{};
    return w->native_->TitleBar();
  };
  conn->Active = [weak] {
    std::shared_ptr<Window> w = weak.lock();
    return w != nullptr && w->active_;
  };
  conn->OpenURL = [weak](const std::string& url, std::function<void(base::Error)> done) {
    openURL(weak, url, std::move(done));
  };
  conn->DevTools = devTools_;
  conn->Invalidate = [weak] {
    if (std::shared_ptr<Window> w = weak.lock()) w->Invalidate();
  };
  conn->Ready = [weak] {
    if (std::shared_ptr<Window> w = weak.lock()) w->readyToShow();
  };
  conn->Post = [weak](std::function<void()> fn) {
    // Checked when the step runs and not when it is posted, so work queued before the window
    // closed is dropped.
    App().post([weak, fn = std::move(fn)] {
      std::shared_ptr<Window> w = weak.lock();
      if (w != nullptr && w->native_ != nullptr) fn();
    });
  };
  conn->PlaceWebViews = [weak](const std::vector<platform::WebViewPlacement>& placements) {
    std::shared_ptr<Window> w = weak.lock();
    if (w != nullptr) w->placeWebViews(placements);
  };
  conn->PopupMenu = [weak](std::shared_ptr<const platform::Menu> menu, double x, double y,
                           std::function<void(int)> chosen) {
    if (std::shared_ptr<Window> w = weak.lock())
      w->popupContentMenu(std::move(menu), x, y, std::move(chosen));
  };
  // The window keeps the connection, since the content is handed a plain reference to it.
  conn_ = conn;
  // A fit-to-content flyout would hand the connection to its sizing here; no
  // window is made as one (see IsFlyout).
  content_->AttachContent(*conn);
}

void Window::readyToShow() {
  if (readyShow_) return;
  // Set before the listeners run, so one that calls back in here does not fire the event a second
  // time.
  readyShow_ = true;
  onReadyToShow.fire();
}

// [SECTION] Redraws

void Window::Invalidate() {
  if (!showsContent()) return;
  bool idle = false;
  // Many calls before the next step share one redraw. The exchange is atomic, so of several
  // threads calling at once exactly one posts.
  if (!invalidating_.compare_exchange_strong(idle, true)) return;  // one is queued
  bool posted = App().post([weak = weak_from_this()] {
    std::shared_ptr<Window> w = weak.lock();
    if (w == nullptr) return;
    // Cleared before the content is told, so an Invalidate made during contentChanged queues a new
    // step instead of being lost.
    w->invalidating_.store(false);
    w->contentChanged();
  });
  // A loop that takes no more work never runs the step: later calls must not
  // wait for it.
  if (!posted) invalidating_.store(false);
}

// Runs fn and the redraw in one step, so no other posted work comes between them. fn runs even if
// the window has gone in the meantime; an empty fn just redraws.
void Window::Update(std::function<void()> fn) {
  App().post([weak = weak_from_this(), fn = std::move(fn)] {
    if (fn) fn();
    if (std::shared_ptr<Window> w = weak.lock()) w->contentChanged();
  });
}

void Window::contentChanged() {
  if (conn_ == nullptr || native_ == nullptr) return;
  // Content that set Changed decides for itself what to redraw; otherwise the surface is asked for
  // a plain frame.
  if (conn_->Changed) {
    conn_->Changed();
  } else {
    conn_->Surface->RequestFrame();
  }
}

void contentLocaleChanged() {
  // Walks a snapshot, so a hook that opens or closes a window does not disturb the loop. Windows
  // without a connection are passed over.
  for (const std::shared_ptr<Window>& w : windowreg::snapshot())
    if (ui::Conn* conn = w->conn(); conn != nullptr && conn->LocaleChanged) conn->LocaleChanged();
}

// The hook carries no values: the content reads the new ones through IsDark, Preferences and the
// other theme hooks of its connection.
void contentThemeChanged() {
  for (const std::shared_ptr<Window>& w : windowreg::snapshot())
    if (ui::Conn* conn = w->conn(); conn != nullptr && conn->ThemeChanged) conn->ThemeChanged();
}

// [SECTION] Surface events

namespace {

// Either sign is enough: the platform's flag or a file list among the offered formats.
bool offersFiles(const platform::DataDragEvent& drag) {
  return drag.HasFiles ||
         std::ranges::find(drag.Offer.Formats, transfer::kFileList) != drag.Offer.Formats.end();
}

}  // namespace

// Offers the event to the content first and returns true once someone has taken it. A data drag
// with files that the content declines is offered again as a plain file drag, first to the content
// and then to the window's listeners.
bool Window::surfaceEvent(const platform::SurfaceEvent& event) {
  // The content may close the window while it handles the event: the
  // window's handler holds the window for the report, and the connection is
  // held here.
  // A deferred show waits while a frame is handled.
  bool wasFraming = framing_;
  bool frame = event.Kind == platform::EventFrame;
  // This method calls itself for file drags, and the content may cause nested events, so the
  // earlier value is put back and not simply false.
  if (frame) framing_ = true;
  // A destructor does it because the method returns from many places.
  struct restoreFraming {
    Window& w;
    bool frame;
    bool was;
    ~restoreFraming() {
      if (frame) w.framing_ = was;
    }
  } restore{*this, frame, wasFraming};

  resolveDataDrag(event.Drag);
  std::shared_ptr<ui::Conn> conn = conn_;
  if (conn == nullptr || !conn->Event) return false;
  if (conn->Event(event)) return true;
  // A window the content closed meanwhile takes nothing more of the event.
  if (native_ == nullptr) {
    // An empty operation tells the drag's source that nothing was accepted.
    if (event.Drag != nullptr) event.Drag->Operation = {};
    return false;
  }

  if (platform::DataDragEvent* drag = event.Drag) {
    bool over = event.Kind == platform::EventDataDragOver;
    bool drop = event.Kind == platform::EventDataDrop;
    if ((over || drop) && offersFiles(*drag)) {
      // Files are only ever copied out of the other application.
      drag->Operation = drag->Offer.Operations.Has(transfer::OperationCopy)
                            ? transfer::OperationCopy
                            : transfer::Operation{};
      // A source that offers a move but no copy ends here, before the content or a listener is
      // asked about files.
      if (drag->Operation.IsNone()) return false;
      // The new event leaves Drag unset, so the nested call skips this block and goes on to the
      // file cases at the end.
      platform::SurfaceEvent files;
      files.Kind = platform::EventFileDragOver;
      files.X = event.X;
      files.Y = event.Y;
      if (drop) {
        files.Kind = platform::EventFileDrop;
        files.Files = event.Files;
        // The event's own list is preferred; the drag's data is read when that list is empty, and
        // a failed read counts as no files.
        if (files.Files.empty())
          files.Files = drag->Data.Files().value_or(std::vector<std::string>{});
        if (files.Files.empty()) {
          drag->Operation = {};
          return false;
        }
      }
      drag->Formats = {std::string(transfer::kFileList)};
      // True if the content took the file event or a listener stands behind it; the copy operation
      // and the file list format then stay set as the answer.
      if (surfaceEvent(files)) return true;
    } else if (event.Kind == platform::EventDataDragExit) {
      platform::SurfaceEvent exit;
      exit.Kind = platform::EventFileDragExit;
      // The content may have been following the drag as a file drag, so it is told of the end in
      // those terms too. The hook is looked up again because handling the first event may have
      // removed it.
      if (conn->Event) conn->Event(exit);
    }
    // Nobody wanted the data, so an operation set above is withdrawn.
    drag->Operation = {};
  }

  switch (event.Kind) {
    case platform::EventFileDragOver:
      // Accepting the hover depends on there being a listener, so a window without one does not
      // invite a drop.
      return onFileDrop.len() > 0;
    case platform::EventFileDrop:
      if (onFileDrop.len() == 0) return false;
      filesDropped(event.Files, event.X, event.Y);
      return true;
    default:
      return false;
  }
}

// [SECTION] Capture

base::Result<std::string> Window::captureContent() {
  // The picture is taken on the main thread, where the content lives, and the PNG is encoded after
  // that hop. A missing connection or Capture hook leaves the result empty, which is reported as a
  // destroyed window.
  std::optional<ui::ContentPicture> picture = App().onMainValue([this] {
    std::optional<ui::ContentPicture> taken;
    if (conn_ != nullptr && conn_->Capture) taken = conn_->Capture();
    return taken;
  });
  if (!picture) return base::Fail(ErrWindowDestroyed());
  // Content that has not been laid out has no pixels, and that gets an error of its own.
  if (picture->Width == 0 || picture->Height == 0) return base::Fail(ErrContentHasNoSize());
  return png::Encode(picture->Width, picture->Height, picture->Pixels);
}

// [SECTION] Menus and URLs

MenuItems contentMenu(const platform::Menu& menu, const std::function<void(int)>& chosen) {
  // Rebuilds the platform's tree as the application's own items, level by level. The same chosen
  // goes down to the submenus, so a click at any depth reports to one place.
  MenuItems items;
  items.reserve(menu.Items.size());
  for (const std::shared_ptr<const platform::MenuItem>& from : menu.Items) {
    if (from == nullptr) continue;
    MenuItem item;
    item.Label = from->Label;
    item.Accelerator = from->Accelerator;
    // The platform states what is enabled and visible, the item what is disabled and hidden, so
    // both flags are turned around.
    item.Disabled = !from->Enabled;
    item.Hidden = !from->Visible;
    item.Checked = from->Checked;
    if (from->Icon != nullptr) item.Icon = std::make_shared<MenuIcon>(from->Icon);
    switch (from->Type) {
      case platform::MenuItemType::kSeparator:
        item.Type = "separator";
        break;
      case platform::MenuItemType::kSubmenu:
        item.Type = "submenu";
        // A submenu entry without a menu still becomes a submenu, with nothing in it.
        item.Submenu = from->Submenu != nullptr ? contentMenu(*from->Submenu, chosen) : MenuItems{};
        break;
      case platform::MenuItemType::kCheckbox:
        item.Type = "checkbox";
        break;
      case platform::MenuItemType::kRadio:
        item.Type = "radio";
        break;
      case platform::MenuItemType::kNormal:
        break;
    }
    // The id is copied into the click handler, so the platform's menu may be gone by the time of
    // the click. Clicking an entry with ID 5 calls chosen(5).
    item.Click = [chosen, id = from->ID](MenuItem&, const std::shared_ptr<Window>&) {
      if (chosen) chosen(id);
    };
    items.push_back(NewMenuItem(std::move(item)));
  }
  return items;
}

void Window::popupContentMenu(std::shared_ptr<const platform::Menu> menu, double x, double y,
                              std::function<void(int)> chosen) {
  if (menu == nullptr) return;
  // Rounded to the nearest whole point, halves away from zero: 10.6 gives 11 and -2.5 gives -3.
  platform::Point at{.X = static_cast<int>(std::round(x)), .Y = static_cast<int>(std::round(y))};
  std::shared_ptr<orvo::Menu> shown = NewMenu(contentMenu(*menu, chosen));
  bool rightToLeft = menu->RightToLeft;
  // The items are already built; showing them waits for a later step, so the caller can finish its
  // event first.
  App().post([weak = weak_from_this(), shown, at, rightToLeft] {
    std::shared_ptr<Window> w = weak.lock();
    if (w == nullptr || w->native_ == nullptr) return;
    // The items answer clicks only while their menu lives: the window keeps
    // the last one it showed.
    w->contentMenu_ = shown;
    platform::Menu native = *snapshot(*shown);
    // The items carry no direction, so it is set on the copy handed to the platform.
    native.RightToLeft = rightToLeft;
    App().backend().PopupMenu(native, w->native_.get(), &at);
  });
}

// [SECTION] Flyouts, escape and page guards

bool Window::IsFlyout() {
  return App().onMainValue([this] { return flyout_.has_value(); });
}

void Window::SetAnchor(Rectangle anchor) {
  App().onMain([&] {
    // The new anchor is ignored for an ordinary window and for a flyout whose native window is
    // gone.
    if (!flyout_ || native_ == nullptr) return;
    flyout_->Anchor = anchor;
    native_->PlaceFlyout(*flyout_, flyoutSize_);
  });
}

// Places the flyouts whose direct parent is this window; a flyout opened from another flyout
// belongs to that one.
void Window::placeFlyouts() {
  for (const std::shared_ptr<Window>& w : windowreg::snapshot())
    if (w->parent_.get() == this && w->flyout_ && w->native_ != nullptr)
      w->native_->PlaceFlyout(*w->flyout_, w->flyoutSize_);
}

// False means that the window is no flyout and nothing was stored. Sizes are raised to at least 1,
// so 0 by -5 becomes 1 by 1. Without a native window the size is still kept, for a later
// placement.
bool Window::setFlyoutSize(int width, int height) {
  if (!flyout_) return false;
  flyoutSize_ = platform::Size{.Width = std::max(width, 1), .Height = std::max(height, 1)};
  if (native_ != nullptr) native_->PlaceFlyout(*flyout_, flyoutSize_);
  return true;
}

void Window::escape() {
  if (!flyout_ && !panel_) return;
  // Closing is left to a later step, so the content that reported the key is not torn down while
  // it is still handling it.
  App().post([weak = weak_from_this()] {
    if (std::shared_ptr<Window> w = weak.lock()) w->close();
  });
}

// Does nothing in a window with drawn content, so callers need not ask first whether there is a
// page.
void Window::page(const std::function<void(platform::Page&)>& fn) {
  if (showsContent()) return;
  run([&](platform::Window& n) { fn(n); });
}

}  // namespace orvo
