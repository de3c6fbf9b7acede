// The cursors a surface shows: the platform's cursor values to NSCursor's
// class methods, with fallbacks for cursors the running system lacks.

#include <cstdlib>
#include <set>
#include <string>

#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/png/png.h"

namespace orvo::darwin::backend {
namespace {

// A row of the two tables below; name views a string literal, so it stays valid for the whole
// process.
struct CursorName {
  platform::Cursor value;
  std::string_view name;
};

// Values 6, 7 and 22 are made specially (nsCursor).
constexpr CursorName kCursorSelectors[] = {
    {platform::CursorDefault, "arrowCursor"},
    {platform::CursorPointer, "pointingHandCursor"},
    {platform::CursorText, "IBeamCursor"},
    {platform::CursorMove, "openHandCursor"},
    {platform::CursorResizeLeftRight, "resizeLeftRightCursor"},
    {platform::CursorResizeUpDown, "resizeUpDownCursor"},
    {platform::CursorNotAllowed, "operationNotAllowedCursor"},
    {platform::CursorCrosshair, "crosshairCursor"},
    {platform::CursorGrab, "openHandCursor"},
    {platform::CursorGrabbing, "closedHandCursor"},
    {platform::CursorResizeUp, "resizeUpCursor"},
    {platform::CursorResizeRight, "resizeRightCursor"},
    {platform::CursorResizeDown, "resizeDownCursor"},
    {platform::CursorResizeLeft, "resizeLeftCursor"},
    {platform::CursorColumnResize, "columnResizeCursor"},
    {platform::CursorRowResize, "rowResizeCursor"},
    {platform::CursorVerticalText, "IBeamCursorForVerticalLayout"},
    {platform::CursorCopy, "dragCopyCursor"},
    {platform::CursorAlias, "dragLinkCursor"},
    {platform::CursorContextMenu, "contextualMenuCursor"},
    {platform::CursorProgress, "busyButClickableCursor"},
    {platform::CursorWait, "_waitCursor"},
    {platform::CursorHelp, "_helpCursor"},
    {platform::CursorCell, "_cellCursor"},
    {platform::CursorZoomIn, "_zoomInCursor"},
    {platform::CursorZoomOut, "_zoomOutCursor"},
    {platform::CursorAllScroll, "openHandCursor"},
    {platform::CursorNoDrop, "operationNotAllowedCursor"},
};

// Second choices for when the name in the table above is missing on the running system. A value
// without a row here ends up as arrowCursor.
constexpr CursorName kCursorFallbacks[] = {
    {platform::CursorColumnResize, "resizeLeftRightCursor"},
    {platform::CursorRowResize, "resizeUpDownCursor"},
    {platform::CursorWait, "busyButClickableCursor"},
    {platform::CursorCell, "crosshairCursor"},
};

// The first matching row wins; an empty view means there is no row.
std::string_view lookup(std::span<const CursorName> table, platform::Cursor c) {
  for (const CursorName& row : table) {
    if (row.value == c) return row.name;
  }
  return {};
}

// Main thread only; filled on first use.
std::set<std::string>* gClassMethods = nullptr;
// The transparent cursor made by noCursor, kept for the life of the process; 0 until it has been
// made.
Id gHiddenCursor = 0;

bool hasCursor(Id cls, std::string_view name) {
  // Names with a leading underscore are looked up among the methods NSCursor itself implements,
  // and the others are asked for with respondsTo.
  if (!name.starts_with('_')) return respondsTo(cls, name);
  if (gClassMethods == nullptr) {
    // Filled from the class of the first call and reused whatever cls is later, so callers must
    // keep passing the same class, as nsCursor does.
    gClassMethods = new std::set<std::string>();
    const detail::SurfaceFns& f = detail::surfaceFns();
    std::uint32_t count = 0;
    // The class of a class object is its metaclass, whose instance methods are the class methods
    // wanted here. The runtime allocates the list and the caller frees it.
    void** list = f.class_copyMethodList(f.object_getClass(cls), &count);
    for (std::uint32_t i = 0; i < count; ++i) {
      gClassMethods->insert(f.sel_getName(f.method_getName(list[i])));
    }
    std::free(list);
  }
  return gClassMethods->contains(std::string(name));
}

// A 1 x 1 fully transparent PNG; empty when encoding fails.
std::vector<std::uint8_t> transparentPixel() {
  const std::uint8_t pixel[4] = {0, 0, 0, 0};
  base::Result<std::string> png = orvo::png::Encode(1, 1, pixel);
  if (!png) return {};
  return std::vector<std::uint8_t>(png->begin(), png->end());
}

// Returns a cached cursor that draws nothing. When the PNG cannot be encoded the arrow is returned
// instead and not cached, so the next call tries again.
Id noCursor(Id cls) {
  if (gHiddenCursor != 0) return gHiddenCursor;
  std::vector<std::uint8_t> png = transparentPixel();
  if (png.empty()) return send(cls, "arrowCursor");
  withPool([&] {
    Id data = nsData(png);
    Id image = send(send(classNamed("NSImage"), "alloc"), "initWithData:", data);
    // Owned through alloc and init, so the cursor outlives the pool around it. The release below
    // gives up just this function's reference to the image.
    gHiddenCursor = sendTyped<Id(Id, NSPoint)>(send(cls, "alloc"), "initWithImage:hotSpot:", image,
                                               NSPoint{0, 0});
    release(image);
  });
  return gHiddenCursor;
}

}  // namespace

Id nsCursor(platform::Cursor c) {
  Id cls = classNamed("NSCursor");
  // The diagonal resizes have no row in the tables. They try the frame resize method, then an
  // underscore-named one, and if both are missing or return nil they fall through to the lookup
  // and become arrowCursor.
  if (c == platform::CursorResizeNWSE || c == platform::CursorResizeNESW) {
    bool nesw = c == platform::CursorResizeNESW;
    if (respondsTo(cls, "frameResizeCursorFromPosition:inDirections:")) {
      Id made =
          send(cls, "frameResizeCursorFromPosition:inDirections:", Word{nesw ? 9u : 3u}, Word{3});
      if (made != 0) return made;
    }
    std::string_view priv =
        nesw ? "_windowResizeNorthEastSouthWestCursor" : "_windowResizeNorthWestSouthEastCursor";
    if (respondsTo(cls, priv)) {
      if (Id made = send(cls, priv)) return made;
    }
  }
  if (c == platform::CursorNone) return noCursor(cls);
  std::string_view name = lookup(kCursorSelectors, c);
  if (name.empty()) name = "arrowCursor";
  // Sending a selector the class lacks would raise, so the fallback is checked too. Where
  // _waitCursor is missing, CursorWait becomes busyButClickableCursor, and arrowCursor if that is
  // missing as well.
  if (!hasCursor(cls, name)) {
    std::string_view fallback = lookup(kCursorFallbacks, c);
    name = !fallback.empty() && hasCursor(cls, fallback) ? fallback : "arrowCursor";
  }
  return send(cls, name);
}

void surface::SetCursor(platform::Cursor c) {
  // Stored even while inside is false, so a later applyCursor sets the latest value.
  cursor = c;
  if (inside) applyCursor();
}

// Embedded web views show their own cursors; none is placed until the
// surface embeds web views.
void surface::applyCursor() { send(nsCursor(cursor), "set"); }

}  // namespace orvo::darwin::backend
