/*
 * Stands in for the application controller by recording requests in fields that a test can read.
 * Methods without a completion answer directly from those fields or with a fixed result. The
 * cookie and browsing-data methods share one cookie list per store, keyed by the store's pointer;
 * they touch it first and only then pass their completion through complete() to the backend.
 */
#include "orvo/internal/platform/testbackend/test_app_controller.h"

#include <algorithm>

#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::platform::testbackend {
namespace {

// A data store that only knows whether it was closed.
class TestDataStore final : public platform::DataStore {
 public:
  explicit TestDataStore(DataStoreOptions options) : options(std::move(options)) {}
  void Close() override { closed = true; }

  DataStoreOptions options;
  bool closed = false;
};

}  // namespace

// Callers change their state before coming here, so a completion finds the change made whenever
// the backend runs it.
void TestAppController::complete(std::function<void()> fn) { backend_.Inject(std::move(fn)); }

void TestAppController::Activate() {
  ++activations;
  active = true;
}

void TestAppController::SetActivationPolicy(const std::string& value) {
  activationPolicy = value;
  // Only the exact value "regular" activates, and setting it twice counts two activations; other
  // values are just stored.
  if (value == "regular") Activate();
}

// Ignores the token and runs fn before returning, so fn must not be empty.
void TestAppController::WithActivationToken(const std::string&, std::function<void()> fn) { fn(); }

int TestAppController::Bounce(AttentionRequest) {
  // Raised before use: a counter at 4 gives id 5, which is also kept in bounces.
  int id = ++nextBounce_;
  bounces.insert(id);
  return id;
}

base::Result<void> TestAppController::SetDockIcon(const Bytes& picture) {
  dockIcon = picture;
  return base::Ok();
}

void TestAppController::SetDockMenu(const Menu* menu) {
  // A null menu is not counted.
  if (menu != nullptr) ++dockMenus;
}

base::Result<void> TestAppController::AddRecentDocument(const std::string& path) {
  recentDocuments.push_back(path);
  return base::Ok();
}

base::Result<void> TestAppController::ClearRecentDocuments() {
  recentDocuments.clear();
  return base::Ok();
}

base::Result<void> TestAppController::SetOpenAtLogin(bool on, const std::string&,
                                                     const std::string&, const std::string&) {
  openAtLogin = on;
  return base::Ok();
}

base::Result<void> TestAppController::RegisterURLScheme(const std::string& scheme,
                                                        const std::string&, const std::string&) {
  schemes.insert(scheme);
  return base::Ok();
}

base::Result<void> TestAppController::UnregisterURLScheme(const std::string&, const std::string&,
                                                          const std::string&) {
  return base::Fail(ErrUnsupported());
}

bool TestAppController::SaveLocale(const std::string& tag) {
  // Refusing leaves an earlier savedLocale as it was.
  if (!keepsLocale) return false;
  if (tag.empty()) {
    // An empty tag removes the saved choice rather than storing an empty one.
    savedLocale.reset();
  } else {
    savedLocale = tag;
  }
  return true;
}

void TestAppController::SetLanguages(const std::vector<std::string>& list, LanguageChoice choice) {
  ++setLanguagesCalls;
  appLanguages = list;
  languageChoice = choice;
}

base::Result<std::shared_ptr<platform::DataStore>> TestAppController::NewDataStore(
    const DataStoreOptions& options) {
  madeStores.push_back(options);
  return std::make_shared<TestDataStore>(options);
}

void TestAppController::ClearBrowsingData(platform::DataStore* store, SiteData kinds,
                                          ErrorCallback done) {
  clearedBrowsingData.push_back(kinds);
  // Other kinds are recorded above but leave the cookies alone.
  if (kinds.All() || (kinds.Bits & SiteData::kCookies) != 0) cookies.erase(store);
  complete([done] { done(base::Error()); });
}

void TestAppController::ListCookies(platform::DataStore* store, const std::string&,
                                    std::function<void(std::vector<Cookie>, base::Error)> done) {
  // The list is copied now, so cookies set before the completion runs do not appear in it. The
  // string argument does not filter, and an unknown store gives an empty list.
  complete([done, list = cookies[store]] { done(list, base::Error()); });
}

void TestAppController::SetCookie(platform::DataStore* store, const Cookie& cookie,
                                  ErrorCallback done) {
  std::vector<Cookie>& list = cookies[store];
  // Name, domain and path together identify a cookie. Setting a=1 and then a=2 with the same
  // domain and path leaves only a=2, at the end of the list.
  std::erase_if(list, [&](const Cookie& c) {
    return c.Name == cookie.Name && c.Domain == cookie.Domain && c.Path == cookie.Path;
  });
  list.push_back(cookie);
  complete([done] { done(base::Error()); });
}

void TestAppController::DeleteCookie(platform::DataStore* store, const CookieKey& key,
                                     ErrorCallback done) {
  // A key that matches nothing still completes without an error.
  std::erase_if(cookies[store], [&](const Cookie& c) {
    return c.Name == key.Name && c.Domain == key.Domain && c.Path == key.Path;
  });
  complete([done] { done(base::Error()); });
}

void TestAppController::ClearCookies(platform::DataStore* store, ErrorCallback done) {
  cookies.erase(store);
  complete([done] { done(base::Error()); });
}

void TestAppController::CompileContentRules(
    const std::string&, const std::string&, const std::string&,
    std::function<void(std::shared_ptr<ContentRuleList>, base::Error)> done) {
  // The refusal arrives through the completion, with a null list.
  complete([done] { done(nullptr, ErrUnsupported()); });
}

}  // namespace orvo::platform::testbackend
