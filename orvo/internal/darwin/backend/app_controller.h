#pragma once

// appController is the macOS application controller: activation and hiding,
// the Dock (badge, attention requests, menu, icon), the About panel, the
// running bundle's information, recent documents and removal of website
// data. It holds the backend and no state of its own.
//
// The Dock menu is built by the menu builder (menuBuilder); until one is
// installed, SetDockMenu leaves the Dock without a custom menu. ClearBrowsingData
// removes data through the store (session.cpp) unless a test installed a
// website-data remover in its place. Data stores come from session.cpp; the
// cookie and content-rule operations answer ErrUnsupported.
//
// Thread contract: main thread, as the platform contract says.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/darwin/objc_types.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo::darwin::backend {

class Backend;

// Builds an autoreleased NSMenu titled title from a menu, tracking its native
// items under owner; for tests that watch the Dock menu's items (none: the
// backend's own builder).
using MenuBuilder =
    std::function<Id(const platform::Menu& menu, const std::string& title, std::int64_t owner)>;
void setMenuBuilder(MenuBuilder builder);

// Removes the given kinds of website data of a store (null: the default
// store) in place of WebKit's removal, for tests; unset, WebKit removes them.
using WebsiteDataRemover =
    std::function<void(platform::DataStore* store, platform::SiteData kinds)>;
void setWebsiteDataRemover(WebsiteDataRemover remover);

// The clock style of a date pattern: the first of h, K (12) or H, k (24)
// outside quoted text decides; 0 when there is none.
int hourCycle(std::string_view pattern);

// The launch agent property list that opens the bundle at login with the
// argument; the texts are escaped as XML character data.
std::string launchAgentPlist(const std::string& label, const std::string& bundle,
                             const std::string& argument);
std::string xmlEscape(std::string_view text);
// Whether the bundle's CFBundleURLTypes list the scheme, ignoring case.
bool declaresScheme(Id bundle, const std::string& scheme);

// The activation policy of a policy text: exactly "accessory" 1, exactly
// "prohibited" 2, anything else 0 (regular).
std::int64_t activationPolicyOf(const std::string& policy);

class appController final : public platform::AppController {
 public:
  explicit appController(Backend& b) : b_(b) {}

  void Activate() override;
  void AllowForeground() override {}
  void Hide() override;
  void Unhide() override;
  bool IsActive() override;
  bool IsHidden() override;
  void SetActivationPolicy(const std::string& policy) override;
  void WithActivationToken(const std::string& token, std::function<void()> fn) override;

  std::string Badge() override;
  void SetBadge(const std::string& text) override;
  int Bounce(platform::AttentionRequest request) override;
  void CancelBounce(int id) override;
  base::Result<void> SetDockIcon(const platform::Bytes& picture) override;
  void SetDockMenu(const platform::Menu* menu) override;
  base::Result<void> SetJumpList(const platform::JumpList& list) override;
  void ShowAboutPanel(const platform::AboutPanelOptions& options) override;

  base::Result<void> AddRecentDocument(const std::string& path) override;
  base::Result<void> ClearRecentDocuments() override;

  // Login items and URL schemes (login_items.cpp): a login item through the
  // system's login-item service where it exists, else a launch agent file
  // under ~/Library/LaunchAgents; schemes the bundle declares.
  bool OpenAtLogin(const std::string& label, const std::string& displayName,
                   const std::string& argument) override;
  base::Result<void> SetOpenAtLogin(bool enable, const std::string& label,
                                    const std::string& displayName,
                                    const std::string& argument) override;
  bool OpenedAtLogin() override;
  bool IsURLSchemeRegistered(const std::string& scheme, const std::string& first,
                             const std::string& second) override;
  base::Result<void> RegisterURLScheme(const std::string& scheme, const std::string& first,
                                       const std::string& second) override;
  base::Result<void> UnregisterURLScheme(const std::string& scheme, const std::string& first,
                                         const std::string& second) override;

  std::optional<platform::PackageInfo> Package() override;
  // Languages and region (app_locale.cpp): the system's preferences under
  // "AppleLanguages"; SavedLocale always answers (the platform keeps the
  // choice), "" when none was saved.
  std::vector<std::string> PreferredLanguages() override;
  platform::Region Region() override;
  bool SaveLocale(const std::string& tag) override;
  std::optional<std::string> SavedLocale() override;
  void SetLanguages(const std::vector<std::string>& languages,
                    platform::LanguageChoice choice) override;

  base::Result<std::shared_ptr<platform::DataStore>> NewDataStore(
      const platform::DataStoreOptions& options) override;
  void ClearBrowsingData(platform::DataStore* store, platform::SiteData kinds,
                         ErrorCallback done) override;
  void ListCookies(platform::DataStore* store, const std::string& url,
                   std::function<void(std::vector<platform::Cookie>, base::Error)> done) override;
  void SetCookie(platform::DataStore* store, const platform::Cookie& cookie,
                 ErrorCallback done) override;
  void DeleteCookie(platform::DataStore* store, const platform::CookieKey& key,
                    ErrorCallback done) override;
  void ClearCookies(platform::DataStore* store, ErrorCallback done) override;
  void CompileContentRules(
      const std::string& id, const std::string& rules, const std::string& extra,
      std::function<void(std::shared_ptr<platform::ContentRuleList>, base::Error)> done) override;

 private:
  Backend& b_;
};

}  // namespace orvo::darwin::backend
