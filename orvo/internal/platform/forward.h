#pragma once

// Forward declarations of the platform contract, the seam between the
// framework and a native backend. Headers that only name these types include
// this file instead of the full declarations.
//
// Some records of the contract belong to neighbouring parts of the framework
// and are declared here before their full definitions exist: the menu
// snapshots (menu.h), the system services (clipboard, dialogs, tray and the
// rest), the accessibility tree (access.h) and the data-drag records, whose
// payload type comes from the transfer package. Everything here refers to them
// only by reference or pointer, so their owners can define them without
// touching the interfaces.

#include <cstdint>
#include <vector>

namespace orvo::platform {

// Encoded bytes: pictures (PNG unless a method says otherwise), session state.
using Bytes = std::vector<uint8_t>;

// Geometry and colour (geometry.h).
struct Point;
struct Size;
struct Rect;
struct RectF;
struct Color;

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

// Data drags: defined beside the transfer package's payload type.
struct DataDragEvent;
struct DragRequest;

// Menu snapshots handed to the backend (menu.h). Snapshots are immutable and
// shared: `std::shared_ptr<const Menu>`.
struct Menu;
struct MenuItem;
struct MenuIcon;

// The accessibility tree (access.h).
struct AccessTree;
// The accessibility action of a surface event; numbered in access.h.
enum class AccessActionKind : uint8_t;

// System services handed out by the backend.
class Clipboard;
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
struct FileWatchNotice;
// A bit set of media remote commands; its bits are defined with the now-playing service.
enum class MediaCommand : uint32_t;

}  // namespace orvo::platform
