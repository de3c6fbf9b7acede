#pragma once

// surface is the drawing surface of a drawn window: a layer-backed view of the
// run-time class OrVoSurfaceView and the record that carries its state. It
// paces frames to the display (a display link, or one-shot timers where the
// view offers none), shows software frames as the layer's image, and turns
// the view's mouse, keyboard and input-method callbacks into SurfaceEvents
// for the window's handler (surface_pointer.cpp, surface_keys.cpp,
// surface_text.cpp). The view's methods find the record through the backend's
// bySurface registry; once the window is closed they behave as if there were
// none, and no event is sent.
//
// Thread contract: main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/darwin/owned.h"
#include "orvo/internal/platform/access.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/transfer/drag.h"

namespace orvo::darwin::backend {

class window;
struct macDataSource;
struct accessElement;

// The system's not-found location of an input-method range.
inline constexpr Word kNotFound = 0x7fffffffffffffff;

class surface final : public platform::Surface,
                      public platform::DamageSurface,
                      public platform::FirstFrameSurface,
                      public platform::FrameRateSurface,
                      public platform::PacedSurface,
                      public platform::TimerSurface,
                      public platform::OccludableSurface,
                      public platform::WideGamutSurface,
                      public platform::GlassSurface,
                      public platform::MaterialSurface {
 public:
  explicit surface(window& owner);
  ~surface() override;

  // ---- Surface ----
  platform::SurfaceSize Size() override;
  double RefreshRate() override;
  void RequestFrame() override;
  void PresentPixels(std::span<const uint8_t> pixels, int stride, int width, int height) override;
  // Only the changed rectangles reach the layer, as patches over the last
  // whole image; see showPatches.
  void PresentDamage(std::span<const uint8_t> pixels, int stride, int width, int height,
                     const std::vector<platform::Rect>& changed) override;
  platform::SurfaceNative Native() override;
  void SetCursor(platform::Cursor cursor) override;
  void SetTextInput(const platform::TextInputState& state) override;
  // Native accessibility elements of the tree (access_tree.cpp).
  void UpdateAccessibility(const platform::AccessTree& tree) override;
  // Data drags (surface_drag.cpp).
  void SetDropFormats(const std::vector<std::string>& formats) override;
  void StartDataDrag(const platform::DragRequest& request) override;
  void CancelDataDrag() override;
  base::Result<std::shared_ptr<platform::WebView>> NewWebView(const platform::WindowOptions&,
                                                              platform::WindowHandler&) override;
  // Embedded web views (embedded_webview.cpp).
  void PlaceWebViews(const std::vector<platform::WebViewPlacement>& placements) override;

  // ---- Optional capabilities ----
  void FirstFrame() override { drawn = true; }
  void SetFrameRate(double framesPerSecond) override;
  void FrameNow() override;
  // A timer of the main run loop, made once and moved for each call.
  void CallAfter(std::chrono::nanoseconds delay, std::function<void()> fn) override;
  void CancelCall() override;
  bool Occluded() override;
  bool WideGamut() override;
  // Native glass behind the drawing (glass.cpp).
  bool NativeGlassSupported() override;
  void PlaceGlass(const std::vector<platform::GlassPlacement>& placements) override;
  bool ShowsMaterial() override;

  // ---- Used by the view's methods ----

  // Passes the event to the handler; false without calling it once closed.
  bool sendEvent(const platform::SurfaceEvent& e);
  // Sends one frame event (paced only from display-link ticks).
  void frameNow(bool paced);
  void drawSoon();
  // The frame period in nanoseconds.
  std::int64_t refresh();
  double scale();
  Id metalLayer();
  bool presentsWithTransaction();
  // The embedded web view under a point of the surface (points, top-left
  // origin): the last placement that hits it and names a live embedded web
  // view of this window; null when none.
  window* webViewAt(double x, double y);
  // Tears the surface down; called by the window's teardown.
  void destroy();

  // Software frames (surface.cpp). A whole frame becomes the layer's image;
  // a frame's changed rectangles become sublayers over it, so that neither
  // this process nor the window server copies what stayed. A new patch
  // removes the patches it covers; too many patches, a new size or scale,
  // or a change that is not opaque (a layer blends), and the frame is shown
  // whole again. A rectangle that changes again (a spinner's, frame after
  // frame) takes its new pixels into the patch it has unless a newer patch
  // overlaps it, and a patch taken off the layer is kept for the next
  // rectangle of its size, so that a steady animation makes no layer after
  // its first frames.
  void showWhole(std::span<const uint8_t> pixels, int stride, int width, int height, double at);
  void addPatch(std::span<const uint8_t> pixels, int stride, platform::Rect r, double at);

  // The view's callbacks (surface_view.cpp).
  void tick(Id link);
  void timerFired();
  void updateLayer();
  void resizedNotice();

  // Pointer (surface_pointer.cpp).
  void mouse(platform::SurfaceEventKind kind, Id event, int group);
  void sideButton(platform::SurfaceEventKind kind, bool back, platform::Modifiers mods);
  void tabletPoint(Id event);
  void scrollWheel(Id event);
  void magnify(Id event);
  void swipe(Id event);
  void entered();
  void exited();
  void applyCursor();
  NSPoint location(Id event);

  // Keys (surface_keys.cpp).
  void keyDown(Id event);
  void keyUp(Id event);
  void flagsChanged(Id event);
  void editCommand(std::string_view name, bool repeat);
  bool validateMenuItem(Id item);

  // Drags over the view (surface_drag.cpp): the answer of draggingEntered:
  // and draggingUpdated:, draggingExited: and performDragOperation:.
  Word dataOver(Id info);
  void dataLeft(Id info);
  bool dataDrop(Id info);
  NSPoint dragPoint(Id info);
  // Sends d as a drag over the view at the drag's point and keeps the
  // operation the content chose; false when the content takes no drags.
  bool dragOver(Id info, platform::DataDragEvent& d);
  // The surface goes: its drag, cancelled, no longer refers to it.
  void forgetDataDrag();

  // Input method (surface_text.cpp).
  bool hasMarkedText();
  nsRange markedRange();
  nsRange selectedRange();
  void setMarkedText(const std::string& text, nsRange selection, nsRange replacement);
  void unmarkText();
  Id substring(nsRange range, nsRange* actual);
  void insertText(const std::string& text, nsRange replacement);
  platform::TextRange textRange(nsRange range);
  NSRect firstRect(nsRange range, nsRange* actual);
  Word characterIndex(NSPoint screenPoint);
  void discardComposition();

  // Accessibility (access_tree.cpp): the first query of an assistive client
  // sends kind 22 once; the elements go with the surface.
  void accessRequested();
  void destroyAccess();
  // Numbers the cells of the row at position row of the tree; whether one
  // of them is selected.
  bool placeCells(const platform::AccessTree& tree, int row, int rowNumber,
                  const std::vector<std::uint64_t>& headers);
  void updateAccess(const platform::AccessTree& tree);
  void dropElement(accessElement& e);
  // A rectangle of the surface (points, top-left origin) on the screen.
  NSRect screenRect(const platform::RectF& r);

  // Glass (glass.cpp): orders views directly below the surface view, the
  // first lowest; unless forced, only when they are out of that order.
  void stackGlass(const std::vector<Id>& views, bool force);
  void destroyGlass();

  // ---- The record ----
  window& w;
  Owned view;
  Owned tracking;
  Owned link;  // empty without a display link
  bool linkRunning = false;
  bool due = false;
  bool deferred = false;
  bool timing = false;
  bool soon = false;
  bool drawn = false;
  bool resized = false;
  std::int64_t lastFrame = 0;  // nanoseconds on the system's absolute clock
  std::int64_t soonAfter = 0;
  std::uint64_t framePass = 0;
  Owned callTimer;             // CFRunLoopTimer of CallAfter, made on first use
  std::function<void()> call;  // the pending call, if any
  // The software frame shown: the size and scale of the last whole image,
  // and the patches over it, oldest (lowest) first, in pixels of the frame.
  // A patch's layer stays while its rectangle keeps changing; each change
  // is a new image of its pixels.
  struct patch {
    platform::Rect px;
    Owned layer;
  };
  std::vector<std::uint8_t> patchBytes;  // a patch's rows, packed for its image
  int shownWidth = 0;
  int shownHeight = 0;
  double shownScale = 0;
  std::vector<patch> patches;
  // Patches off the layer, oldest first, kept for a rectangle of their size;
  // at most half a frame's area of them.
  std::vector<patch> sparePatches;
  // Takes p off the layer and keeps it with the spares, dropping the oldest
  // past their bound.
  void retirePatch(patch&& p);
  platform::Cursor cursor = platform::CursorDefault;
  bool inside = false;
  bool secondaryClick = false;
  platform::TextInputState input;
  std::string marked;
  nsRange markedSel;
  bool keyDown_ = false;
  bool refused = false;
  std::vector<platform::WebViewPlacement> placed;
  transfer::Operation dragOperation;  // the content's answer to the last drag over
  macDataSource* dataDrag = nullptr;  // the drag it started, while it runs
  // Accessibility: an assistive client asked (never cleared); the last tree
  // applied, without its announcements and alerts; the elements by node ID;
  // the roots' objects (a retained array); set while an update runs.
  bool accessOn = false;
  platform::AccessTree access;
  std::unordered_map<std::uint64_t, std::unique_ptr<accessElement>> elements;
  Owned topLevel;
  bool updating = false;
  // Scratch of one update, kept for its capacity: the element of each
  // position, the children of each position (childList from childStart[i]
  // to childStart[i + 1]) and the IDs made in it.
  std::uint64_t accessPass = 0;
  std::vector<accessElement*> byPosition, lastByPosition;
  std::size_t linkedElements = 0;  // elements with linked elements
  std::vector<int> childStart;
  std::vector<int> childList;
  std::vector<std::uint64_t> createdIDs;
  // Glass views by placement ID (owned) and those of the last placement, in order.
  std::map<std::uint64_t, Owned> glass;
  std::vector<Id> glassShown;
};

// Makes the surface and its view for a window (width and height in points).
std::unique_ptr<surface> createSurface(window& w, double width, double height);

// The live surface of a view: none when the view has none or its window is
// closed.
surface* surfaceOf(Id view);

// Whether the system offers native glass (NSGlassEffectView); asked once.
bool glassAvailable();

// Defines OrVoSurfaceView (once, from registerClasses).
void registerSurfaceClass();
// Defines OrVoDragSource and OrVoDragProvider (once, from registerSurfaceClass).
void registerDataDragClasses();

// Sends kind 15 or 16 when the window's key state changed and its surface
// view is the first responder.
void surfaceKeyChanged(window& w, bool becameKey);

// The NSCursor shown for a cursor value, with the fallbacks of the cursor
// table for cursors the running system lacks (surface_cursor.cpp).
Id nsCursor(platform::Cursor cursor);

// The key and the physical key of a key event (surface_keys.cpp).
platform::Key keyOfEvent(Id event);
platform::Key physicalKeyOfEvent(Id event);

// The Objective-C methods by which embedded web views hand presses, keys
// and focus back to the drawing (embedded_webview.cpp): OrVoWebView's presses
// and its pointer moves under drawn covers, and OrVoWindow's key-view
// selection leaving an embedded page.
std::vector<objcMethod> embeddedPressMethods();
std::vector<objcMethod> embeddedPointerMethods();
std::vector<objcMethod> embeddedKeyViewMethods(bool panel);
// OrVoWebView's accessibilityParent: the element that claims an embedded web
// view, else the superclass's answer.
objcMethod embeddedAccessParentMethod();

// The modifier set of an event (bits 17 to 20 of its modifierFlags).
platform::Modifiers eventMods(Id event);

namespace detail {
// Core Foundation's CFRunLoopTimerContext.
struct RunLoopTimerContext {
  std::int64_t version = 0;
  void* info = nullptr;
  const void* (*retain)(const void* info) = nullptr;
  void (*release)(const void* info) = nullptr;
  Id (*copyDescription)(const void* info) = nullptr;
};

// The resolved C functions of the surface (surface.cpp).
struct SurfaceFns {
  Id (*CGImageCreate)(std::size_t, std::size_t, std::size_t, std::size_t, std::size_t, Id,
                      std::uint32_t, Id, const double*, bool, std::int32_t) = nullptr;
  void (*CGImageRelease)(Id) = nullptr;
  Id (*CGDataProviderCreateWithCFData)(Id) = nullptr;
  void (*CGDataProviderRelease)(Id) = nullptr;
  Id (*CFDataCreate)(Id, const std::uint8_t*, std::int64_t) = nullptr;
  std::int64_t (*CGEventGetIntegerValueField)(Id, std::uint32_t) = nullptr;
  std::uint32_t (*KBGetLayoutType)(std::int16_t) = nullptr;
  std::uint8_t (*LMGetKbdType)() = nullptr;
  Id (*CFRunLoopObserverCreate)(Id, Word, unsigned char, std::int64_t, void (*)(Id, Word, void*),
                                void*) = nullptr;
  Id (*CFRunLoopTimerCreate)(Id, double, double, Word, std::int64_t, void (*)(Id, void*),
                             RunLoopTimerContext*) = nullptr;
  void (*CFRunLoopAddTimer)(Id, Id, Id) = nullptr;
  void (*CFRunLoopTimerSetNextFireDate)(Id, double) = nullptr;
  void (*CFRunLoopTimerInvalidate)(Id) = nullptr;
  void (*CFRunLoopAddObserver)(Id, Id, Id) = nullptr;
  double (*CFAbsoluteTimeGetCurrent)() = nullptr;
  Id (*object_getClass)(Id) = nullptr;
  void** (*class_copyMethodList)(Id, std::uint32_t*) = nullptr;
  Word (*method_getName)(void*) = nullptr;
  const char* (*sel_getName)(Word) = nullptr;
  Id srgb = 0;
};
const SurfaceFns& surfaceFns();
// The time now in nanoseconds on the system's absolute clock.
std::int64_t nowNanos();
// The number of run-loop passes that ended after drawing a frame.
std::uint64_t passCount();
// The text of an object argument: an attributed string's plain string, a
// number's string value, "" for nil (surface_text.cpp).
std::string stringOf(Id obj);
// Whether an action selector is one of the edit commands (surface_keys.cpp).
bool isEditAction(Sel action);
// The input-method methods of the view (surface_text.cpp).
std::vector<objcMethod> textInputMethods();
}  // namespace detail

}  // namespace orvo::darwin::backend
