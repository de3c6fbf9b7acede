/*
 * Keeps the process-wide data-store factory and cookie table, and routes sessions and cookie
 * modules through them. A module takes the table when it is made and keeps it, whereas a session
 * looks up the factory when it first needs a store. Pages pair attach with detach, and that count
 * decides when an ephemeral store is closed.
 */
#include "orvo/window/session.h"

#include <mutex>
#include <utility>

#include "base/quote.h"

namespace orvo {

namespace {

struct seams {
  std::mutex mu;
  DataStoreFactory factory;
  std::shared_ptr<const CookieCalls> calls;
};

seams& installed() {
  // Allocated once and never destroyed, so code running during process exit can still lock the
  // mutex.
  static seams* s = new seams();
  return *s;
}

// Returns a shared reference, so a table stays alive for its users after setCookieCalls has
// replaced it.
std::shared_ptr<const CookieCalls> cookieCalls() {
  std::lock_guard<std::mutex> lock(installed().mu);
  return installed().calls;
}

}  // namespace

void setDataStoreFactory(DataStoreFactory factory) {
  std::lock_guard<std::mutex> lock(installed().mu);
  installed().factory = std::move(factory);
}

void setCookieCalls(std::shared_ptr<const CookieCalls> calls) {
  std::lock_guard<std::mutex> lock(installed().mu);
  installed().calls = std::move(calls);
}

// [SECTION] Cookies

base::Result<std::vector<Cookie>> CookiesModule::List(const CookieFilter& filter) const {
  // A table may leave operations out; calling an empty std::function would throw, so a missing
  // entry gives the same error as a missing table.
  if (calls == nullptr || !calls->list) return base::Fail(ErrNoCookieCalls());
  return calls->list(*this, filter);
}

base::Result<void> CookiesModule::Set(const Cookie& cookie) const {
  if (calls == nullptr || !calls->set) return base::Fail(ErrNoCookieCalls());
  return calls->set(*this, cookie);
}

base::Result<void> CookiesModule::Delete(const Cookie& cookie) const {
  if (calls == nullptr || !calls->remove) return base::Fail(ErrNoCookieCalls());
  return calls->remove(*this, cookie);
}

base::Result<void> CookiesModule::Clear() const {
  if (calls == nullptr || !calls->clear) return base::Fail(ErrNoCookieCalls());
  return calls->clear(*this);
}

CookiesModule Cookies() { return CookiesModule{.s = nullptr, .calls = cookieCalls()}; }

// [SECTION] Sessions

Session::Session(std::string name, SessionStorage storage)
    : name(std::move(name)), ephemeral(storage == SessionStorage::kEphemeral) {
  Cookies = CookiesModule{.s = this, .calls = cookieCalls()};
}

std::shared_ptr<Session> NewSession(std::string name, SessionStorage storage) {
  return std::make_shared<Session>(std::move(name), storage);
}

base::Result<void> Session::ClearData(SiteData kinds) {
  const std::shared_ptr<const CookieCalls>& calls = Cookies.calls;
  if (calls == nullptr || !calls->clearData) return base::Fail(ErrNoCookieCalls());
  return calls->clearData(*this, kinds);
}

base::Result<std::shared_ptr<platform::DataStore>> Session::dataStore() {
  if (isDefault()) return std::shared_ptr<platform::DataStore>();
  if (store != nullptr) return store;
  DataStoreFactory factory;
  {
    std::lock_guard<std::mutex> lock(installed().mu);
    // Copied so that the factory runs without the mutex and may itself use the setters above.
    factory = installed().factory;
  }
  // Falling back to the default store would keep an ephemeral session's data
  // on disk and mix a named session's with everyone's.
  if (!factory)
    return base::Fail(base::Errorf("orvo: session {}: no website-data store factory is installed",
                                   base::Quote(name)));
  base::Result<std::shared_ptr<platform::DataStore>> made = factory(*this);
  if (!made) return base::Fail(made.error());
  store = *made;
  return store;
}

base::Result<std::shared_ptr<platform::DataStore>> Session::attach() {
  base::Result<std::shared_ptr<platform::DataStore>> got = dataStore();
  // The default session's null store is not counted, matching detach, which ignores that session.
  if (got && *got != nullptr) ++pages;
  return got;
}

void Session::detach() {
  if (isDefault() || pages == 0) return;
  --pages;
  if (pages > 0 || !ephemeral || store == nullptr) return;
  // The move empties store before Close runs, so the next dataStore call asks the factory for a
  // new one.
  std::shared_ptr<platform::DataStore> closing = std::move(store);
  closing->Close();
}

}  // namespace orvo
