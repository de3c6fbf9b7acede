#pragma once

// Forward declarations of the platform contract, the seam between the
// framework and a native backend. Headers that only name these types include
// this file instead of the full declarations.

#include <cstdint>
#include <vector>

#include "base/forward.h"

namespace orvo::platform {

// Encoded bytes: pictures (PNG unless a method says otherwise), session state.
using Bytes = std::vector<uint8_t>;

// Geometry and colour (geometry.h).
using Point = base::IntPoint;
struct Size;
struct Rect;
struct RectF;
using Color = base::StraightRGBA8;

// The backend and the application (backend.h, app_records.h).
class Backend;
class AppController;
class AppHandler;
struct AppOptions;
struct Application;
struct PackageInfo;
struct Region;
struct AboutPanelOptions;
struct JumpList;
struct JumpListTask;
struct DataStoreOptions;
class DataStore;
struct Cookie;
struct CookieKey;
struct SiteData;
struct Notification;
struct NotificationSender;
struct NetworkStatus;
class ContentRuleList;

// Windows, pages and web views (window.h).
class Page;
class WebView;
class Window;
class WindowHandler;
struct WindowOptions;
struct TitleBar;
struct Flyout;
struct FlyoutGravities;
struct FlyoutPlacement;
struct Gravity;
struct UserScript;
struct PDFOptions;
struct Navigation;
struct NewWindowRequest;
struct AuthRequest;
struct AuthResponse;
struct CertificateError;
struct ContextMenuTarget;
struct ContextMenu;
struct ContextMenuResponse;
struct SchemeRequest;
class SchemeResponder;

// Drawing surfaces and their events (surface.h, surface_event.h, text_input.h).
class Surface;
struct SurfaceNative;
struct SurfaceSize;
struct WebViewPlacement;
struct GlassPlacement;
struct SurfaceEvent;
struct TextRange;
struct TextSelection;
struct TextInputState;
class TextInputClient;

// Data drags, whose payload is transfer data (data_drag.h).
struct DataDragEvent;
struct DragRequest;

// Menu snapshots handed to the backend (menu.h). Snapshots are immutable and
// shared: `std::shared_ptr<const Menu>`.
struct Menu;
struct MenuItem;
struct MenuIcon;
enum class MenuItemType : uint8_t;

// The accessibility tree (access.h).
struct AccessTree;
// The accessibility action of a surface event; numbered in access.h.
enum class AccessActionKind : uint8_t;

// System services handed out by the backend (services.h, tray.h,
// file_watch.h) and their records (service_records.h).
class Clipboard;
class LaterClipboard;
class Dialogs;
class Network;
class NowPlaying;
class Power;
class Screen;
class Secrets;
class Shell;
class Theme;
class Tray;
class TrayHandler;
class FileWatch;
struct FileWatchTarget;
struct FileWatchNotice;
struct Display;
struct MessageBoxOptions;
struct MessageBoxResult;
struct FileFilter;
struct OpenDialogOptions;
struct SaveDialogOptions;
struct Preferences;
struct FontRendering;
struct NowPlayingInfo;
enum class PointerAccuracy : uint8_t;
// A bit set of media remote commands.
enum class MediaCommand : uint32_t;

}  // namespace orvo::platform
