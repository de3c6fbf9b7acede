// The operations of a created window: geometry, style flags, states,
// appearance, materials and the title bar.

#include <cmath>

#include "base/quote.h"
#include "base/std_log.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/windows/materials.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/backend/windows/window_drag.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

constexpr double kNoLimit = 3.4028234663852886e38;  // the largest 32-bit float

Word styleMask(Id win) { return static_cast<Word>(send(win, "styleMask")); }

// Reads the mask afresh and puts it back with one bit changed, so the other bits survive, the
// full-screen bit that AppKit sets itself among them. With mask 15, turning off kStyleResizable
// (8) gives 7.
void setStyleBit(Id win, Word bit, bool on) {
  Word mask = styleMask(win);
  send(win, "setStyleMask:", on ? mask | bit : mask & ~bit);
}

}  // namespace

// The buttons are laid out after the title is set, not before: AppKit may redo the title bar on
// such a change and put them back in their default places. SetRepresentedFile and
// SetDocumentEdited keep the same order.
void window::SetTitle(const std::string& title) {
  withPool([&] { send(win, "setTitle:", nsString(title)); });
  layoutTrafficLights();
}

std::string window::Title() {
  return withPool([&] { return goString(send(win, "title")); });
}

// An empty path sends nil, which clears the represented file.
void window::SetRepresentedFile(const std::string& path) {
  withPool([&] { send(win, "setRepresentedURL:", path.empty() ? Id{0} : fileURL(path)); });
  layoutTrafficLights();
}

void window::SetDocumentEdited(bool edited) {
  send(win, "setDocumentEdited:", boolArg(edited));
  layoutTrafficLights();
}

// Bounds count down from the top of the primary screen, AppKit frames up from its bottom, so the
// rectangle is flipped on the way in and back out in Bounds.
void window::SetBounds(platform::Rect bounds) {
  sendTyped<void(NSRect, bool)>(win, "setFrame:display:", rectToMac(bounds), true);
}

platform::Rect window::Bounds() { return rectFromMac(sendTyped<NSRect()>(win, "frame")); }

// AppKit sets frames only, so the content rectangle is first grown by the title bar. Content {200,
// 128, 500, 372} under a 28-point bar becomes the frame {200, 100, 500, 400}.
void window::SetContentBounds(platform::Rect bounds) {
  NSRect frame = sendTyped<NSRect(NSRect)>(win, "frameRectForContentRect:", rectToMac(bounds));
  sendTyped<void(NSRect, bool)>(win, "setFrame:display:", frame, true);
}

platform::Rect window::ContentBounds() {
  NSRect frame = sendTyped<NSRect()>(win, "frame");
  return rectFromMac(sendTyped<NSRect(NSRect)>(win, "contentRectForFrameRect:", frame));
}

void window::SetMinimumSize(platform::Size size) {
  sendTyped<void(NSSize)>(win, "setMinSize:", NSSize{double(size.Width), double(size.Height)});
}

// Zero or less means no limit, for each axis on its own: {0, 500} leaves the width free and caps
// the height at 500.
void window::SetMaximumSize(platform::Size size) {
  NSSize s{size.Width > 0 ? double(size.Width) : kNoLimit,
           size.Height > 0 ? double(size.Height) : kNoLimit};
  sendTyped<void(NSSize)>(win, "setMaxSize:", s);
}

void window::SetResizable(bool on) { setStyleBit(win, kStyleResizable, on); }
bool window::IsResizable() { return (styleMask(win) & kStyleResizable) != 0; }
void window::SetMinimizable(bool on) { setStyleBit(win, kStyleMiniaturizable, on); }
bool window::IsMinimizable() { return (styleMask(win) & kStyleMiniaturizable) != 0; }
void window::SetClosable(bool on) { setStyleBit(win, kStyleClosable, on); }
bool window::IsClosable() { return (styleMask(win) & kStyleClosable) != 0; }
void window::SetMovable(bool on) { send(win, "setMovable:", boolArg(on)); }
bool window::IsMovable() { return sendBool(win, "isMovable"); }

// Button 2 is the zoom button, and its enabled state is the only record of this flag. Maximize
// sends zoom: to the window without looking at it.
void window::SetMaximizable(bool on) {
  send(send(win, "standardWindowButton:", Word{2}), "setEnabled:", boolArg(on));
}

bool window::IsMaximizable() {
  return sendBool(send(win, "standardWindowButton:", Word{2}), "isEnabled");
}

// The wish is stored before a level is set, because IsAlwaysOnTop answers from it for a child
// window.
void window::SetAlwaysOnTop(bool on) {
  onTop = on;
  // A window with a host and a flyout get their level straight from levelFor, 3 or 0, and skip the
  // reordering of children.
  if (host != nullptr || opts.Flyout) {
    send(win, "setLevel:", levelFor(on));
    return;
  }
  applyLevel();
  if (onScreen()) orderChildrenLater();
}

// A child's level follows its parent's, so only its own wish tells.
bool window::IsAlwaysOnTop() {
  if (parent != nullptr && isChildOf(*parent)) return onTop;
  // Any level other than 0 counts, not just the floating level 3.
  return sendInt(win, "level") != 0;
}

bool window::IsVisible() { return sendBool(win, "isVisible"); }

// Ordering the window front also shows it, so the mark that it was hidden along with its parent
// must go. A closed window is left alone.
void window::Focus() {
  if (closed) return;
  hiddenWithParent = false;
  send(win, "makeKeyAndOrderFront:", Id{0});
  // A panel takes the keyboard without activating the application, in line with its non-activating
  // style bit.
  if (!opts.Panel) send(b.app, "activateIgnoringOtherApps:", boolArg(true));
}

void window::Blur() { send(win, "orderBack:", Id{0}); }
bool window::IsFocused() { return sendBool(win, "isKeyWindow"); }
void window::Minimize() { send(win, "miniaturize:", Id{0}); }
bool window::IsMinimized() { return sendBool(win, "isMiniaturized"); }

// zoom: is a toggle, so the state is checked first; without that, a second Maximize would shrink
// the window again.
void window::Maximize() {
  if (!IsMaximized()) send(win, "zoom:", Id{0});
}

void window::Unmaximize() {
  if (IsMaximized()) send(win, "zoom:", Id{0});
}

// A full-screen window may also report itself as zoomed, so it is ruled out here.
bool window::IsMaximized() {
  return sendBool(win, "isZoomed") && (styleMask(win) & kStyleFullScreen) == 0;
}

void window::Restore() {
  if (IsMinimized()) send(win, "deminiaturize:", Id{0});
}

// AppKit offers only a toggle; comparing first makes a repeated call do nothing instead of leaving
// full screen.
void window::SetFullScreen(bool on) {
  if (IsFullScreen() != on) send(win, "toggleFullScreen:", Id{0});
}

bool window::IsFullScreen() { return (styleMask(win) & kStyleFullScreen) != 0; }
void window::Center() { send(win, "center"); }

// With rounded corners the content view's layer paints the background, since a window background
// would fill the corners too. Clearing systemBacking records that a chosen colour has replaced the
// system one.
void window::SetBackgroundColor(platform::Color color) {
  withPool([&] {
    if (radius <= 0) {
      send(win, "setBackgroundColor:", nsColor(color));
    } else {
      systemBacking = false;
      send(send(view.get(), "layer"), "setBackgroundColor:", send(nsColor(color), "CGColor"));
    }
  });
}

void window::SetOpacity(double opacity) { sendTyped<void(double)>(win, "setAlphaValue:", opacity); }
double window::Opacity() { return sendTyped<double()>(win, "alphaValue"); }
void window::SetHasShadow(bool on) { send(win, "setHasShadow:", boolArg(on)); }
bool window::HasShadow() { return sendBool(win, "hasShadow"); }
void window::SetIgnoreMouseEvents(bool ignore) {
  send(win, "setIgnoresMouseEvents:", boolArg(ignore));
}
// 0 is NSWindowSharingNone and 1 is NSWindowSharingReadOnly, so protection on means sharing off.
void window::SetContentProtection(bool on) { send(win, "setSharingType:", Word{on ? 0u : 1u}); }

// Keeps at most one request open, with 0 for none. The old one is cancelled before its number is
// overwritten, as it could not be cancelled afterwards.
void window::FlashFrame(bool flash) {
  if (attention != 0) {
    send(b.app, "cancelUserAttentionRequest:", attention);
    attention = 0;
  }
  if (flash) attention = sendInt(b.app, "requestUserAttention:", std::int64_t{10});
}

// Full-screen none gives way to auxiliary while the window joins all spaces, and the auxiliary
// field remembers that swap. So 512 becomes 257 and returns to 512, while 128 becomes 129 and
// returns to 128. A panel starts with its own auxiliary bit and keeps it: 329 goes to 328.
void window::SetVisibleOnAllWorkspaces(bool on) {
  Word behaviour = static_cast<Word>(send(win, "collectionBehavior"));
  if (on) {
    behaviour |= kCanJoinAllSpaces;
    if ((behaviour & kFullScreenNone) != 0) {
      behaviour = (behaviour & ~kFullScreenNone) | kFullScreenAuxiliary;
      auxiliary = true;
    }
  } else if (auxiliary) {
    auxiliary = false;
    behaviour = (behaviour & ~(kCanJoinAllSpaces | kFullScreenAuxiliary)) | kFullScreenNone;
  } else {
    behaviour &= ~kCanJoinAllSpaces;
  }
  send(win, "setCollectionBehavior:", behaviour);
}

// The Dock tile shows no progress yet: the backend draws no Dock tile view.
void window::SetProgressBar(const std::string& mode, double value) {
  withPool([&] { b.updateDockProgress(mode, value); });
}

// 1 keeps the material looking active; 0 lets it follow the window's active state.
std::int64_t window::effectState() const { return keepActive || opts.Panel || opts.Flyout ? 1 : 0; }

// The superview holds its own reference, so the view must be taken out before ours is dropped or
// it would stay on screen. Resetting glass keeps it true only while a glass view exists.
void window::removeEffect() {
  if (!effect) return;
  send(effect.get(), "removeFromSuperview");
  effect.reset();
  glass = false;
}

// Only the glass view takes a tint, and nil clears it. Without one the stored tint just waits for
// the next glass view.
void window::applyTint() {
  if (!effect || !glass) return;
  send(effect.get(), "setTintColor:", tint ? nsColor(*tint) : Id{0});
}

// The name resolves to a material or a glass style; an unknown or empty one removes the effect,
// and only the unknown one is logged.
void window::SetVibrancy(const std::string& name) {
  withPool([&] {
    std::optional<std::int64_t> material = materialFor(name);
    std::optional<glassStyle> glassEntry = glassFor(name);
    bool isGlass = glassEntry && hasClass("NSGlassEffectView");
    // Where the system has no glass class, a glass name falls back to a material and takes the
    // ordinary path below.
    if (glassEntry && !isGlass) material = glassEntry->fallbackMaterial;
    if (!material && !isGlass) {
      if (!name.empty()) base::Printf("orvo: unknown vibrancy {}", base::Quote(name));
      removeEffect();
      return;
    }
    // The two kinds are different classes, so a change of kind needs a new view; within a kind the
    // view is reused.
    if (effect && glass != isGlass) removeEffect();
    if (!effect) {
      NSRect bounds = sendTyped<NSRect()>(view.get(), "bounds");
      effect = Owned::adopt(sendTyped<Id(NSRect)>(
          send(classNamed(isGlass ? "NSGlassEffectView" : "NSVisualEffectView"), "alloc"),
          "initWithFrame:", bounds));
      glass = isGlass;
      if (!glass) {
        send(effect.get(), "setBlendingMode:", std::int64_t{0});
        send(effect.get(), "setState:", effectState());
      }
      // 18 is width-sizable (2) plus height-sizable (16), so the effect follows the content view's
      // size.
      send(effect.get(), "setAutoresizingMask:", Word{18});
      // -1 with a nil sibling puts the effect below all other subviews. The web view must then
      // stop drawing its background, or it would cover the effect.
      send(view.get(), "addSubview:positioned:relativeTo:", effect.get(), std::int64_t{-1}, Id{0});
      if (web) send(web.get(), "setValue:forKey:", nsBool(false), nsString("drawsBackground"));
      roundEffect();
    }
    if (glass) {
      send(effect.get(), "setStyle:", glassEntry->style);
      applyTint();
    } else {
      send(effect.get(), "setMaterial:", *material);
    }
  });
}

// Null clears the tint. The colour is copied, so the pointer need not outlive the call.
void window::SetVibrancyTint(const platform::Color* color) {
  tint = color == nullptr ? std::nullopt : std::optional<platform::Color>(*color);
  applyTint();
}

// keepActive is set first because effectState reads it. The window's selector is private, hence
// the check that it exists.
void window::SetActiveAppearance(bool active) {
  keepActive = active;
  if (respondsTo(win, "_setForceMainAppearance:"))
    send(win, "_setForceMainAppearance:", boolArg(active));
  if (effect && !glass) send(effect.get(), "setState:", effectState());
}

// Gives the room the window buttons take, as height, left and right; all zero when there are no
// buttons to avoid.
platform::TitleBar window::TitleBar() {
  if (opts.Frameless || !hiddenTitleBar(opts) || closed || IsFullScreen()) return {};
  if (opts.HideWindowButtons) return {};
  Id close = send(win, "standardWindowButton:", Word{0});
  Id zoom = send(win, "standardWindowButton:", Word{2});
  if (close == 0 || zoom == 0) return {};
  NSRect c = sendTyped<NSRect()>(close, "frame");
  NSRect z = sendTyped<NSRect()>(zoom, "frame");
  if (trafficLights) {
    // The height is the button plus the same margin above and below: 2 * 10 + 16 = 36. The width
    // uses the distance between the buttons, so it holds wherever they currently sit.
    return {roundHalfAway(2.0 * trafficLights->Y + c.Size.Height),
            static_cast<int>(std::ceil(z.Size.Width + trafficLights->X + z.Origin.X - c.Origin.X)),
            0};
  }
  NSRect frame = sendTyped<NSRect()>(win, "frame");
  NSRect layout = sendTyped<NSRect()>(win, "contentLayoutRect");
  // The height is what the layout rectangle leaves free at the top: 300 - 0 - 272 = 28. Rounding
  // the width up keeps content clear of a fractional button edge.
  return {roundHalfAway(frame.Size.Height - layout.Origin.Y - layout.Size.Height),
          static_cast<int>(std::ceil(z.Origin.X + z.Size.Width)), 0};
}

// Follows the user's system setting: "None" does nothing, "Minimize" minimises, and anything else,
// an unset value included, zooms.
void window::TitleBarDoubleClicked() {
  std::string action = withPool([] {
    Id defaults = send(classNamed("NSUserDefaults"), "standardUserDefaults");
    return goString(send(defaults, "stringForKey:", nsString("AppleActionOnDoubleClick")));
  });
  if (action == "None") return;
  send(win, action == "Minimize" ? "performMiniaturize:" : "performZoom:", Id{0});
}

// Drags the window from the last left mouse-down on it: AppKit's own window
// drag while the pointer has not moved yet, else the backend's (window_drag.h).
void window::StartDrag() { startDrag(*this); }

}  // namespace orvo::darwin::backend
