#pragma once

// Sessions give pages a website-data partition of their own: a named,
// persistent one, or an ephemeral one whose data lives in memory and is gone
// once its last page closes. A page without a session, or with a persistent
// session of no name, uses the platform's default store. Each session has a
// cookies module; Cookies() is the module of the default store.
//
//   auto shop = orvo::NewSession("shop", orvo::SessionStorage::kEphemeral);
//   orvo::NewWindow({.URL = "https://shop.example", .Page = {.Session = shop}});
//   base::Result<std::vector<orvo::Cookie>> all = shop->Cookies.List({});
//
// The framework installs neither the data-store factory nor the cookie
// operation table by itself: the application calls usePlatformSessions once
// before Run to put the platform's website-data stores behind them, and a
// test may install its own through setDataStoreFactory and setCookieCalls.
// Without a factory only default sessions can back a window; without a table
// cookie calls fail with ErrNoCookieCalls.
//
// Thread contract: Name, IsEphemeral, the cookie calls and ClearData on any
// thread (the table decides where its work runs); dataStore, attach and
// detach on the main thread. The factory and table are read under a
// process-wide mutex and called outside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo {

class Session;
class CookiesModule;

BASE_DEFINE_ERROR(ErrNoCookieCalls,
                  "orvo: cookies: a CookiesModule of no session; use orvo.Cookies or "
                  "Session.Cookies");

// "", "lax", "strict" or "none".
using CookieSameSite = std::string;

struct Cookie {
  std::string Name;
  std::string Value;
  std::string Domain;
  std::string Path;
  // The zero time point: a cookie of the browsing session.
  base::TimePoint Expires;
  bool Secure = false;
  bool HTTPOnly = false;
  CookieSameSite SameSite;
};

// Empty fields match every cookie.
struct CookieFilter {
  std::string URL;
  std::string Name;
  std::string Domain;
  std::string Path;
};

using SiteData = platform::SiteData;

// The operations behind every cookies module. A session's module passes
// itself (its session is `s`, null for the default store).
struct CookieCalls {
  std::function<base::Result<std::vector<Cookie>>(const CookiesModule&, const CookieFilter&)> list;
  std::function<base::Result<void>(const CookiesModule&, const Cookie&)> set;
  std::function<base::Result<void>(const CookiesModule&, const Cookie&)> remove;
  std::function<base::Result<void>(const CookiesModule&)> clear;
  // A default session's dataStore is null: the platform's default store.
  std::function<base::Result<void>(Session&, SiteData)> clearData;
};

class CookiesModule {
 public:
  [[nodiscard]] base::Result<std::vector<Cookie>> List(const CookieFilter& filter) const;
  [[nodiscard]] base::Result<void> Set(const Cookie& cookie) const;
  // Removes the cookie of the same name, domain and path.
  [[nodiscard]] base::Result<void> Delete(const Cookie& cookie) const;
  [[nodiscard]] base::Result<void> Clear() const;

  // The session (null for the default store) and the table (null for none).
  // The session owns its module, so `s` never outlives it.
  Session* s = nullptr;
  std::shared_ptr<const CookieCalls> calls;
};

enum class SessionStorage { kPersistent, kEphemeral };

class Session {
 public:
  Session(std::string name, SessionStorage storage);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& Name() const { return name; }
  bool IsEphemeral() const { return ephemeral; }
  // Removes the chosen kinds of website data through the cookie table.
  [[nodiscard]] base::Result<void> ClearData(SiteData kinds);

  // ---- Framework-internal, main thread ----

  // Whether pages of this session use the platform's default store.
  bool isDefault() const { return name.empty() && !ephemeral; }
  // The session's store, made on first use by the factory; null for the
  // default session. A factory error keeps nothing.
  [[nodiscard]] base::Result<std::shared_ptr<platform::DataStore>> dataStore();
  // dataStore, counting one more page when there is a store.
  [[nodiscard]] base::Result<std::shared_ptr<platform::DataStore>> attach();
  // One page less; the last page of an ephemeral session closes its store,
  // so that a later page starts from an empty one.
  void detach();
  int pageCount() const { return pages; }

  CookiesModule Cookies;

 private:
  std::string name;
  bool ephemeral = false;
  std::shared_ptr<platform::DataStore> store;
  int pages = 0;
};

std::shared_ptr<Session> NewSession(std::string name, SessionStorage storage);

// The cookies module of the default store.
CookiesModule Cookies();

// ---- Framework-internal: the seams the application or a test fills ----

// Makes the store of a non-default session; null (the default) leaves only
// default sessions usable.
using DataStoreFactory =
    std::function<base::Result<std::shared_ptr<platform::DataStore>>(Session&)>;
void setDataStoreFactory(DataStoreFactory factory);
// The table modules made from now on use; null for none.
void setCookieCalls(std::shared_ptr<const CookieCalls> calls);

// Installs the factory and table over the backend's website-data stores
// (AppController of App()): a named persistent session reaches the same
// store in every run (its identity is a name-based UUID of the name), an
// ephemeral one keeps its data in memory. The cookie calls run the platform
// operation on the main thread and wait for its answer: from another thread
// they block; on the main thread the native loop keeps turning meanwhile.
void usePlatformSessions();

}  // namespace orvo
