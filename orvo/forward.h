#pragma once

// Forward declarations of the framework's application layer.

#include "orvo/internal/platform/forward.h"

namespace orvo {

// A rectangle in screen points, whole numbers: window bounds, display areas
// and flyout anchors are the platform contract's rectangles.
using Rectangle = platform::Rect;

// The application core.
class Application;
class Dock;
class MainLoop;
template <class T>
class Completion;
struct NativeResult;
struct ModuleHooks;
class WindowLayer;
class Updater;

// Listener lists and their event records (events.h).
template <class... Args>
class Listeners;
class Preventable;
struct QuitEvent;
struct CloseEvent;
struct TitleEvent;
struct NavigateEvent;
struct DownloadEvent;
struct ContextMenuEvent;
struct FileDropEvent;
struct Download;
struct LoadError;

// Built by the window layer and the menu model.
class Window;
class Menu;
class MenuItem;
class MenuIcon;
struct WindowMenu;
struct RoleTarget;
struct DocumentLayer;

// The modules (shell.h, screen.h, theme.h, locale.h, recent_docs.h).
class ShellModule;
class ClipboardModule;
class ScreenModule;
class ThemeModule;
class LocaleModule;
class RecentDocumentList;
class PowerModule;
class NetworkModule;
class DialogModule;
class GlobalShortcutModule;
class FileWatcher;
class FileWatchRegistry;
struct FileWatchOptions;
struct Display;
struct ThemePreferences;
struct ShownLocale;

}  // namespace orvo
