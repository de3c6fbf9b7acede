#pragma once

// AppController holds the application-level operations of the platform
// contract that are not about windows: activation, the Dock, the login item,
// URL schemes, languages and region, web data stores and cookies, recent
// documents. It is reached through `App` of the Backend.
//
// The framework itself calls Activate, ClearRecentDocuments, IsActive, Package,
// PreferredLanguages, Region, SaveLocale, SavedLocale, SetDockMenu and
// SetLanguages; the others are offered to applications through the
// framework's modules.
//
// Thread contract: main thread only, after Init, except that Package,
// PreferredLanguages, Region and SavedLocale may also be asked before Init
// (the application's locale can be computed early on the main thread).
// Completions are called once, on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

// How insistently Bounce asks for the user's attention.
enum class AttentionRequest {
  kOnce,      // once
  kCritical,  // until the application is activated
};

// Whether the language list given to SetLanguages was chosen by the user.
enum class LanguageChoice {
  kSystem,
  kUser,
};

class AppController {
 public:
  using ErrorCallback = std::function<void(base::Error)>;

  virtual ~AppController() = default;

  // Brings the application to the front.
  virtual void Activate() = 0;
  // Lets the next activation take the foreground where the system asks for
  // permission; the macOS backend does nothing.
  virtual void AllowForeground() = 0;
  virtual void Hide() = 0;
  virtual void Unhide() = 0;
  virtual bool IsActive() = 0;
  virtual bool IsHidden() = 0;
  // Changes the activation policy at run time (values as in AppOptions);
  // "regular" also brings the application to the front.
  virtual void SetActivationPolicy(const std::string& policy) = 0;
  // Runs fn with an activation token where the platform uses one; the macOS
  // backend simply runs it.
  virtual void WithActivationToken(const std::string& token, std::function<void()> fn) = 0;

  // The Dock tile: badge text (empty: none), attention requests, icon (empty
  // bytes restore the bundle's; bytes that are no picture fail with
  // "orvo: invalid image data") and the extra menu (null: none).
  virtual std::string Badge() = 0;
  virtual void SetBadge(const std::string& text) = 0;
  // Returns the request's id, for CancelBounce.
  virtual int Bounce(AttentionRequest request) = 0;
  virtual void CancelBounce(int id) = 0;
  [[nodiscard]] virtual base::Result<void> SetDockIcon(const Bytes& picture) = 0;
  virtual void SetDockMenu(const Menu* menu) = 0;
  // A task list for platforms that have one; macOS does nothing, no error.
  [[nodiscard]] virtual base::Result<void> SetJumpList(const JumpList& list) = 0;
  virtual void ShowAboutPanel(const AboutPanelOptions& options) = 0;

  // The system's recent-documents list.
  [[nodiscard]] virtual base::Result<void> AddRecentDocument(const std::string& path) = 0;
  [[nodiscard]] virtual base::Result<void> ClearRecentDocuments() = 0;

  // Opening at login, for the application named by the three strings.
  virtual bool OpenAtLogin(const std::string& name, const std::string& identifier,
                           const std::string& path) = 0;
  [[nodiscard]] virtual base::Result<void> SetOpenAtLogin(bool on, const std::string& name,
                                                          const std::string& identifier,
                                                          const std::string& path) = 0;
  // Whether this launch was an open at login.
  virtual bool OpenedAtLogin() = 0;

  // URL schemes. The two identifying strings are for other platforms; the
  // macOS backend uses only the scheme. RegisterURLScheme fails with
  // "orvo: the app does not declare the URL scheme %q: list it in urlSchemes
  // in orvo.config.ts" or "orvo: cannot handle the URL scheme %q (Launch
  // Services error %d)"; macOS answers UnregisterURLScheme with ErrUnsupported.
  virtual bool IsURLSchemeRegistered(const std::string& scheme, const std::string& first,
                                     const std::string& second) = 0;
  [[nodiscard]] virtual base::Result<void> RegisterURLScheme(const std::string& scheme,
                                                             const std::string& first,
                                                             const std::string& second) = 0;
  [[nodiscard]] virtual base::Result<void> UnregisterURLScheme(const std::string& scheme,
                                                               const std::string& first,
                                                               const std::string& second) = 0;

  // The running bundle's name, version and identifier; nullopt when not
  // running from a bundle.
  virtual std::optional<PackageInfo> Package() = 0;
  // The user's preferred languages as language tags, most preferred first.
  virtual std::vector<std::string> PreferredLanguages() = 0;
  virtual platform::Region Region() = 0;
  // Stores the application's own language choice (empty tag: removes it);
  // true on success.
  virtual bool SaveLocale(const std::string& tag) = 0;
  // The stored language choice, nullopt when none is stored.
  virtual std::optional<std::string> SavedLocale() = 0;
  // Tells the backend the application's language list; macOS does nothing.
  virtual void SetLanguages(const std::vector<std::string>& languages, LanguageChoice choice) = 0;

  // Web data stores: persistent under the identity derived from ID, or
  // non-persistent when Ephemeral.
  [[nodiscard]] virtual base::Result<std::shared_ptr<platform::DataStore>> NewDataStore(
      const DataStoreOptions& options) = 0;
  // The operations below take the store to act on; null means the default store.
  // Removes the chosen kinds of web data of a store.
  virtual void ClearBrowsingData(platform::DataStore* store, SiteData kinds,
                                 ErrorCallback done) = 0;
  // The cookies of a store; with a URL, only those that apply to it.
  virtual void ListCookies(platform::DataStore* store, const std::string& url,
                           std::function<void(std::vector<Cookie>, base::Error)> done) = 0;
  virtual void SetCookie(platform::DataStore* store, const Cookie& cookie, ErrorCallback done) = 0;
  virtual void DeleteCookie(platform::DataStore* store, const CookieKey& key,
                            ErrorCallback done) = 0;
  virtual void ClearCookies(platform::DataStore* store, ErrorCallback done) = 0;
  // Compiles web-view content-blocking rules (JSON text) under an id; the
  // third string's meaning is the backend's.
  virtual void CompileContentRules(
      const std::string& id, const std::string& rules, const std::string& extra,
      std::function<void(std::shared_ptr<ContentRuleList>, base::Error)> done) = 0;
};

}  // namespace orvo::platform
