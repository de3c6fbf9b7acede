#pragma once

// TestAppController is the test backend's application controller: a property
// bag that records what the framework asked (activations, badge, Dock menu,
// recent documents, login item, URL schemes, saved locale) and answers what a
// test set (package, languages, region, activity). Cookie and data-store
// operations keep cookies per store in memory; their completions are called
// as native events of the test backend's loop.
//
// Thread contract: main thread only, as the contract says.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "orvo/internal/platform/app_controller.h"

namespace orvo::platform::testbackend {

class TestBackend;

class TestAppController final : public AppController {
 public:
  explicit TestAppController(TestBackend& backend) : backend_(backend) {}

  void Activate() override;
  void AllowForeground() override { ++allowForegroundCalls; }
  void Hide() override { hidden = true; }
  void Unhide() override { hidden = false; }
  bool IsActive() override { return active; }
  bool IsHidden() override { return hidden; }
  void SetActivationPolicy(const std::string& value) override;
  void WithActivationToken(const std::string& token, std::function<void()> fn) override;

  std::string Badge() override { return badge; }
  void SetBadge(const std::string& text) override { badge = text; }
  int Bounce(AttentionRequest request) override;
  void CancelBounce(int id) override { bounces.erase(id); }
  base::Result<void> SetDockIcon(const Bytes& picture) override;
  void SetDockMenu(const Menu* menu) override;
  base::Result<void> SetJumpList(const JumpList&) override { return base::Ok(); }
  void ShowAboutPanel(const AboutPanelOptions& options) override { aboutPanel = options; }

  base::Result<void> AddRecentDocument(const std::string& path) override;
  base::Result<void> ClearRecentDocuments() override;

  bool OpenAtLogin(const std::string&, const std::string&, const std::string&) override {
    return openAtLogin;
  }
  base::Result<void> SetOpenAtLogin(bool on, const std::string&, const std::string&,
                                    const std::string&) override;
  bool OpenedAtLogin() override { return openedAtLogin; }

  bool IsURLSchemeRegistered(const std::string& scheme, const std::string&,
                             const std::string&) override {
    return schemes.contains(scheme);
  }
  base::Result<void> RegisterURLScheme(const std::string& scheme, const std::string&,
                                       const std::string&) override;
  base::Result<void> UnregisterURLScheme(const std::string&, const std::string&,
                                         const std::string&) override;

  std::optional<PackageInfo> Package() override { return package; }
  std::vector<std::string> PreferredLanguages() override { return languages; }
  platform::Region Region() override { return region; }
  bool SaveLocale(const std::string& tag) override;
  std::optional<std::string> SavedLocale() override { return savedLocale; }
  void SetLanguages(const std::vector<std::string>& list, LanguageChoice choice) override;

  base::Result<std::shared_ptr<platform::DataStore>> NewDataStore(
      const DataStoreOptions& options) override;
  void ClearBrowsingData(platform::DataStore* store, SiteData kinds, ErrorCallback done) override;
  void ListCookies(platform::DataStore* store, const std::string& url,
                   std::function<void(std::vector<Cookie>, base::Error)> done) override;
  void SetCookie(platform::DataStore* store, const Cookie& cookie, ErrorCallback done) override;
  void DeleteCookie(platform::DataStore* store, const CookieKey& key, ErrorCallback done) override;
  void ClearCookies(platform::DataStore* store, ErrorCallback done) override;
  void CompileContentRules(
      const std::string& id, const std::string& rules, const std::string& extra,
      std::function<void(std::shared_ptr<ContentRuleList>, base::Error)> done) override;

  // Recorded and configured state.
  int activations = 0;
  int allowForegroundCalls = 0;
  bool active = false;
  bool hidden = false;
  std::string activationPolicy;
  std::string badge;
  std::set<int> bounces;
  Bytes dockIcon;
  int dockMenus = 0;  // SetDockMenu calls with a menu
  std::optional<AboutPanelOptions> aboutPanel;
  std::vector<std::string> recentDocuments;
  bool openAtLogin = false;
  bool openedAtLogin = false;
  std::set<std::string> schemes;
  std::optional<PackageInfo> package;
  std::vector<std::string> languages;
  platform::Region region;
  std::optional<std::string> savedLocale;
  // Whether SaveLocale keeps the choice; false plays a platform that cannot.
  bool keepsLocale = true;
  int setLanguagesCalls = 0;
  std::vector<std::string> appLanguages;
  LanguageChoice languageChoice = LanguageChoice::kSystem;
  // Cookies by store (null: the default store).
  std::map<platform::DataStore*, std::vector<Cookie>> cookies;
  std::vector<SiteData> clearedBrowsingData;
  std::vector<DataStoreOptions> madeStores;  // NewDataStore's options, in order

 private:
  // Calls fn later, as a native event.
  void complete(std::function<void()> fn);

  TestBackend& backend_;
  int nextBounce_ = 0;
};

}  // namespace orvo::platform::testbackend
