/*
 * Carries out desktop requests through NSWorkspace and NSFileManager: opening URLs and paths,
 * revealing files, moving them to the trash and fetching icons. The opening methods end in
 * openWith, which turns a refusal into an error. Both icon methods find an image and hand it to
 * pngOfImage, which draws it and encodes it. Objective-C work runs inside a pool, and results are
 * converted to C++ values before the pool ends.
 */
#include "orvo/internal/darwin/backend/system/shell.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/os_error.h"
#include "base/quote.h"
#include "orvo/internal/darwin/backend/system/image_types.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

constexpr Word kHighInterpolation = 3;
constexpr Word kSourceOver = 2;

Id workspace() { return send(classNamed("NSWorkspace"), "sharedWorkspace"); }

base::Result<void> openWith(Id url, std::string_view failure, const std::string& what) {
  if (!sendBool(workspace(), "openURL:", url)) {
    return base::Fail(base::Error::New(fmt::format("{} {}", failure, base::Quote(what))));
  }
  return base::Ok();
}

// The image drawn into an N by N sRGB bitmap, as PNG; none when the system
// cannot make the bitmap or its context.
std::optional<platform::Bytes> pngOfImage(Id image, int size) {
  // With no planes given the bitmap allocates its own memory, and the zeros for bytes per row and
  // bits per pixel let it work out its layout.
  Id rep = send(send(classNamed("NSBitmapImageRep"), "alloc"),
                "initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:samplesPerPixel:"
                "hasAlpha:isPlanar:colorSpaceName:bytesPerRow:bitsPerPixel:",
                Id{0}, Word(size), Word(size), Word{8}, Word{4}, boolArg(true), boolArg(false),
                nsString("NSCalibratedRGBColorSpace"), Word{0}, Word{0});
  if (rep == 0) return std::nullopt;
  // alloc and init leave the object owned here; autorelease passes it to the surrounding pool,
  // which callers must therefore provide.
  send(rep, "autorelease");
  // Retagging changes the colour space without converting pixels. It comes before drawing, so the
  // image is drawn as sRGB.
  Id srgb = send(rep, "bitmapImageRepByRetaggingWithColorSpace:",
                 send(classNamed("NSColorSpace"), "sRGBColorSpace"));
  Id context = send(classNamed("NSGraphicsContext"), "graphicsContextWithBitmapImageRep:", srgb);
  if (context == 0) return std::nullopt;
  Id contexts = classNamed("NSGraphicsContext");
  // Saved and restored around the drawing so that the thread's earlier graphics context becomes
  // current again.
  send(contexts, "saveGraphicsState");
  send(contexts, "setCurrentContext:", context);
  send(context, "setImageInterpolation:", kHighInterpolation);
  // An empty source rectangle means the whole image, which is scaled to fill the square.
  sendTyped<void(NSRect, NSRect, Word, double)>(image, "drawInRect:fromRect:operation:fraction:",
                                                NSRect{{0, 0}, {double(size), double(size)}},
                                                NSRect{}, kSourceOver, 1.0);
  send(contexts, "restoreGraphicsState");
  return goBytes(send(srgb, "representationUsingType:properties:", kPNGFileType,
                      send(classNamed("NSDictionary"), "dictionary")));
}

}  // namespace

void shell::Beep() { cf().NSBeep(); }

base::Result<void> shell::OpenExternal(const std::string& url) {
  return withPool([&]() -> base::Result<void> {
    Id u = send(classNamed("NSURL"), "URLWithString:", nsString(url));
    // Text that does not parse as a URL gives nil, which is told apart here from a URL no
    // application handles.
    if (u == 0) return base::Fail(base::Error::New("orvo: invalid URL " + base::Quote(url)));
    return openWith(u, "orvo: no application can open", url);
  });
}

base::Result<void> shell::OpenPath(const std::string& path) {
  return withPool([&] { return openWith(fileURL(path), "orvo: cannot open", path); });
}

base::Result<void> shell::OpenApplication(const std::string& application) {
  // The argument is a path, since it is turned into a file URL like any other.
  return OpenPath(application);
}

void shell::ShowItemInFolder(const std::string& path) {
  withPool([&] {
    std::vector<Id> urls = {fileURL(path)};
    send(workspace(), "activateFileViewerSelectingURLs:", nsArray(urls));
  });
}

base::Result<void> shell::TrashItem(const std::string& path) {
  return withPool([&]() -> base::Result<void> {
    Id error = 0;
    // The zero says that the item's new place in the trash is not wanted; error receives the
    // reason for a failure.
    if (sendBool(send(classNamed("NSFileManager"), "defaultManager"),
                 "trashItemAtURL:resultingItemURL:error:", fileURL(path), Id{0}, &error)) {
      return base::Ok();
    }
    if (error != 0) return base::Fail(nsError(error));
    return base::Fail(base::Error::New("orvo: cannot move to trash"));
  });
}

base::Result<platform::Bytes> shell::FileIcon(const std::string& path, int size) {
  char real[PATH_MAX];
  // Follows symbolic links, so the icon is that of the target, and reports a path that does not
  // exist instead of asking for an icon.
  if (::realpath(path.c_str(), real) == nullptr) {
    return base::Fail(base::NewOSError("lstat", path, errno));
  }
  std::string resolved = real;
  return withPool([&]() -> base::Result<platform::Bytes> {
    Id icon = send(workspace(), "iconForFile:", nsString(resolved));
    std::optional<platform::Bytes> png = icon == 0 ? std::nullopt : pngOfImage(icon, size);
    if (!png) return base::Fail(base::Error::New("orvo: no icon for " + base::Quote(resolved)));
    return *png;
  });
}

base::Result<platform::Bytes> shell::TypeIcon(const std::string& type, int size) {
  return withPool([&]() -> base::Result<platform::Bytes> {
    Id icon = 0;
    if (hasClass("UTType")) {
      Id ut = send(classNamed("UTType"), "typeWithFilenameExtension:", nsString(type));
      if (ut != 0) icon = send(workspace(), "iconForContentType:", ut);
    }
    // Reached without UTType, and also when it finds no type or icon for the extension.
    if (icon == 0) icon = send(workspace(), "iconForFileType:", nsString(type));
    std::optional<platform::Bytes> png = icon == 0 ? std::nullopt : pngOfImage(icon, size);
    if (!png) {
      return base::Fail(base::Error::New("orvo: no icon for files of type " + base::Quote(type)));
    }
    return *png;
  });
}

}  // namespace orvo::darwin::backend
