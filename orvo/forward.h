#pragma once

// Forward declarations of the framework's application layer.

namespace orvo {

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

}  // namespace orvo
