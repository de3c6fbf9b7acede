// Website data stores and data removal.

#include "orvo/internal/darwin/backend/webview/session.h"

#include "base/std_log.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// Makes the website data stores behind the application's sessions and removes chosen kinds of data
// from them. newDataStore wraps a native store in a dataStore that owns it, websiteDataStoreOf
// finds the native store again behind the platform interface, and removeData passes that store and
// the types from websiteDataTypes to one WebKit call, then brings the completion back to the main
// thread.
constexpr std::string_view kWebKitPath = "/System/Library/Frameworks/WebKit.framework/WebKit";

// The data-type constants of each kind bit, in bit order.
constexpr std::pair<std::uint32_t, std::string_view> kDataTypes[] = {
    {platform::SiteData::kCookies, "WKWebsiteDataTypeCookies"},
    {platform::SiteData::kStorage, "WKWebsiteDataTypeLocalStorage"},
    {platform::SiteData::kStorage, "WKWebsiteDataTypeSessionStorage"},
    {platform::SiteData::kDatabases, "WKWebsiteDataTypeIndexedDBDatabases"},
    {platform::SiteData::kDatabases, "WKWebsiteDataTypeWebSQLDatabases"},
    {platform::SiteData::kCaches, "WKWebsiteDataTypeDiskCache"},
    {platform::SiteData::kCaches, "WKWebsiteDataTypeMemoryCache"},
    {platform::SiteData::kCaches, "WKWebsiteDataTypeOfflineWebApplicationCache"},
    {platform::SiteData::kCaches, "WKWebsiteDataTypeFetchCache"},
    {platform::SiteData::kServiceWorkers, "WKWebsiteDataTypeServiceWorkerRegistrations"},
};

void* webKit() {
  static void* handle = mustDlopen(kWebKitPath);
  return handle;
}

}  // namespace

std::shared_ptr<platform::DataStore> newDataStore(const platform::DataStoreOptions& options) {
  return withPool([&] {
    Id cls = classNamed("WKWebsiteDataStore");
    if (!options.Ephemeral && respondsTo(cls, "dataStoreForIdentifier:")) {
      Id uuid =
          send(send(classNamed("NSUUID"), "alloc"), "initWithUUIDString:", nsString(options.ID));
      Id store = send(cls, "dataStoreForIdentifier:", uuid);
      // The UUID comes from alloc and is owned here, so it is given back once the store has been
      // asked for. The store is not owned by this call, hence Owned::retained.
      release(uuid);
      return std::make_shared<dataStore>(Owned::retained(store));
    }
    if (!options.Ephemeral) {
      static bool logged = [] {
        base::Print("orvo: sessions keep their data in memory until the app quits before macOS 14");
        return true;
      }();
      (void)logged;
    }
    return std::make_shared<dataStore>(Owned::retained(send(cls, "nonPersistentDataStore")));
  });
}

Id websiteDataStoreOf(platform::DataStore* store) {
  // A store after Close() has a native() of 0, so it ends at the default store just as a null
  // pointer does.
  if (auto* mine = dynamic_cast<dataStore*>(store); mine != nullptr && mine->native() != 0) {
    return mine->native();
  }
  return send(classNamed("WKWebsiteDataStore"), "defaultDataStore");
}

Id websiteDataTypes(platform::SiteData kinds) {
  Id cls = classNamed("WKWebsiteDataStore");
  if (kinds.All()) return send(cls, "allWebsiteDataTypes");
  Id set = send(classNamed("NSMutableSet"), "set");
  for (auto [bit, name] : kDataTypes) {
    // One bit may stand in several rows: kCaches alone adds four types, kCookies with kStorage
    // adds three.
    if ((kinds.Bits & bit) == 0) continue;
    // A constant that comes back as 0 is left out, since a set cannot hold nil.
    if (Id type = constString(webKit(), name)) send(set, "addObject:", type);
  }
  return set;
}

void removeData(platform::DataStore* store, platform::SiteData kinds, std::function<void()> done) {
  withPool([&] {
    Id block = newBlock<void()>([done = std::move(done)] {
      // Looked up when WebKit answers, not when the removal starts, because the backend may be
      // gone by then.
      Backend* b = current();
      if (onMainThread() || b == nullptr) {
        done();
      } else {
        b->runOnMain(done);
      }
    });
    send(websiteDataStoreOf(store),
         "removeDataOfTypes:modifiedSince:completionHandler:", websiteDataTypes(kinds),
         send(classNamed("NSDate"), "distantPast"), block);
    // WebKit keeps its own copy of the block for the later answer, so this reference can end here.
    releaseBlock(block);
  });
}

}  // namespace orvo::darwin::backend
