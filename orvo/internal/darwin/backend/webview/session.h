#pragma once

// Website data stores: the backend's DataStore over a WKWebsiteDataStore, the
// store a page or an operation uses, and the data kinds as WebKit's types.
//
// Thread contract: main thread.

#include <memory>

#include "orvo/internal/darwin/owned.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo::darwin::backend {

class dataStore final : public platform::DataStore {
 public:
  explicit dataStore(Owned store) : store_(std::move(store)) {}
  void Close() override { store_.reset(); }
  Id native() const { return store_.get(); }

 private:
  Owned store_;
};

// A new store: persistent under the identifier where the system keeps
// identified stores, else in memory (logged once when persistence was asked).
std::shared_ptr<platform::DataStore> newDataStore(const platform::DataStoreOptions& options);
// The native store of one of this backend's stores; WebKit's default store
// for anything else.
Id websiteDataStoreOf(platform::DataStore* store);
// The WebKit data types of a set of kinds (autoreleased).
Id websiteDataTypes(platform::SiteData kinds);
// Removes the kinds from the store; done runs on the main thread.
void removeData(platform::DataStore* store, platform::SiteData kinds, std::function<void()> done);

}  // namespace orvo::darwin::backend
