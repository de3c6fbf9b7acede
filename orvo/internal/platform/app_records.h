#pragma once

// The records that the backend-level part of the platform contract passes:
// start-up options, installed applications, package and region facts, web data
// stores and cookies, notifications and the network status.
//
// Thread contract: plain values, except DataStore and ContentRuleList, which
// are native objects used on the main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

// How the backend starts the application (`Init` of Backend).
struct AppOptions {
  // The application name shown by the system.
  std::string Name;
  // "accessory": no Dock icon and no menu bar of its own; "prohibited": no user
  // interface at all; anything else ("regular" or empty): a normal Dock application.
  std::string ActivationPolicy;
  // A renderer setting of other platforms; the macOS backend ignores it.
  std::string DMABUFRenderer;
};

// One installed application.
struct Application {
  std::string Name;
  std::string ID;    // the bundle identifier
  std::string Path;  // absolute path of the application bundle
};

// What the running application's own bundle declares.
struct PackageInfo {
  std::string Name;
  std::string Version;
  std::string Identifier;
};

// The system's region settings.
struct Region {
  // The current locale identifier, spelled as the system spells it.
  std::string Locale;
  // 0 Sunday to 6 Saturday; -1 when the system answers outside that range.
  int FirstWeekday = 0;
  // 12 or 24 after the system's preferred hour pattern; 0 when it has neither.
  int HourCycle = 0;
  friend bool operator==(const Region&, const Region&) = default;
};

// The texts of the standard About panel.
struct AboutPanelOptions {
  std::string ApplicationName;
  std::string ApplicationVersion;
  std::string Version;
  std::string Copyright;
  std::string Credits;
};

struct JumpListTask {
  std::string Title;
  std::string Description;
  std::string Path;
  std::vector<std::string> Args;
  std::string WorkingDir;
  std::string IconPath;
  int IconIndex = 0;
};

// A list of tasks for platforms that have one (not macOS).
struct JumpList {
  std::vector<JumpListTask> Tasks;
};

// How to make a web data store (`NewDataStore` of AppController).
struct DataStoreOptions {
  // Stable identity of a persistent store.
  std::string ID;
  // Keep nothing on disk.
  bool Ephemeral = false;
  // Folders for other platforms.
  std::string DataDir;
  std::string CacheDir;
};

// The handle of a web data store, passed to the cookie and browsing-data
// operations and in WindowOptions. Main thread only.
class DataStore {
 public:
  virtual ~DataStore() = default;
  // Releases the store; nothing else is called on it afterwards.
  virtual void Close() = 0;
};

// Compiled content-blocking rules (`CompileContentRules` of AppController):
// opaque to the framework, handed back to `SetContentRules` of a page.
class ContentRuleList {
 public:
  virtual ~ContentRuleList() = default;
};

struct Cookie {
  std::string Name;
  std::string Value;
  std::string Domain;
  std::string Path;
  // The default (zero) time point means a session cookie.
  base::TimePoint Expires;
  bool Secure = false;
  bool HTTPOnly = false;
  std::string SameSite;
};

// Identifies one cookie for deletion.
struct CookieKey {
  std::string Name;
  std::string Domain;
  std::string Path;
};

// Kinds of web data, as a bit set.
struct SiteData {
  static constexpr uint32_t kCookies = 1;
  static constexpr uint32_t kStorage = 2;    // local and session storage
  static constexpr uint32_t kDatabases = 4;  // IndexedDB and WebSQL
  static constexpr uint32_t kCaches = 8;     // disk, memory, offline and fetch caches
  static constexpr uint32_t kServiceWorkers = 16;
  static constexpr uint32_t kOther = 1u << 31;  // every other kind

  uint32_t Bits = 0;

  // True when all six bits are set; the backend then clears every kind it
  // knows, including kinds it has no bit for.
  bool All() const {
    constexpr uint32_t kAll = kCookies | kStorage | kDatabases | kCaches | kServiceWorkers | kOther;
    return (Bits & kAll) == kAll;
  }
};

struct NotificationSender {
  std::string ID;
  std::string Name;
  Bytes Avatar;  // a picture
};

struct Notification {
  std::string ID;
  std::string Title;
  std::string Subtitle;
  std::string Body;
  bool Silent = false;  // no sound
  // Thread identifier: notifications of one group are shown together.
  std::string Group;
  // A picture attached to the notification; empty for none.
  Bytes Image;
  std::optional<NotificationSender> Sender;
};

// The network status, reported through `NetworkChanged` of AppHandler.
struct NetworkStatus {
  bool Online = false;
  // The connection is expensive or constrained.
  bool Metered = false;
  friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;
};

}  // namespace orvo::platform
