#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/uuid.h"
#include "orvo/app.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/window/session.h"

namespace orvo {

namespace {

// The name space of the stores' identities; fixed, so that a session's name
// reaches the same persistent store in every run of the application.
constexpr std::string_view kSessionSpace = "8d1b6f0e-3c52-4a9e-b7f1-5e2a90c4d613";

BASE_DEFINE_ERROR(ErrCookiesStopped, "orvo: cookies: the application's main loop has stopped");

platform::AppController& controller() { return App().backend().App(); }

platform::Cookie toPlatform(const Cookie& c) {
  return {.Name = c.Name,
          .Value = c.Value,
          .Domain = c.Domain,
          .Path = c.Path,
          .Expires = c.Expires,
          .Secure = c.Secure,
          .HTTPOnly = c.HTTPOnly,
          .SameSite = c.SameSite};
}

Cookie fromPlatform(platform::Cookie c) {
  return {.Name = std::move(c.Name),
          .Value = std::move(c.Value),
          .Domain = std::move(c.Domain),
          .Path = std::move(c.Path),
          .Expires = c.Expires,
          .Secure = c.Secure,
          .HTTPOnly = c.HTTPOnly,
          .SameSite = std::move(c.SameSite)};
}

// The URL goes to the platform, which applies the domain, path and secure
// rules; the other fields of the filter are exact, the domain without case.
bool matches(const Cookie& c, const CookieFilter& f) {
  return (f.Name.empty() || c.Name == f.Name) && (f.Path.empty() || c.Path == f.Path) &&
         (f.Domain.empty() || base::ToLowerASCII(c.Domain) == base::ToLowerASCII(f.Domain));
}

// Runs start on the main thread with the module's store (null: the default
// one) and a completion, and waits for the one answer the platform gives.
// A store that cannot be made answers at once with its error.
template <class T>
base::Result<T> ask(
    Session* s,
    std::function<void(platform::DataStore*, std::function<void(base::Result<T>)>)> start) {
  Completion<base::Result<T>> done;
  bool ran = false;
  App().onMain([&] {
    ran = true;
    auto answer = [done](base::Result<T> r) { deliver(done, std::move(r)); };
    std::shared_ptr<platform::DataStore> store;
    if (s != nullptr) {
      base::Result<std::shared_ptr<platform::DataStore>> made = s->dataStore();
      if (!made) return answer(base::Fail(made.error()));
      store = *made;
    }
    start(store.get(), std::move(answer));
  });
  if (!ran) return base::Fail(ErrCookiesStopped());
  return await(done);
}

// A platform completion of an error alone, as a result.
std::function<void(base::Error)> asResult(std::function<void(base::Result<void>)> answer) {
  return [answer = std::move(answer)](base::Error err) {
    if (err) return answer(base::Fail(std::move(err)));
    answer(base::Ok());
  };
}

std::shared_ptr<const CookieCalls> platformCookies() {
  auto calls = std::make_shared<CookieCalls>();
  calls->list = [](const CookiesModule& m, const CookieFilter& filter) {
    return ask<std::vector<Cookie>>(m.s, [filter](platform::DataStore* store, auto answer) {
      controller().ListCookies(
          store, filter.URL,
          [filter, answer](std::vector<platform::Cookie> found, base::Error err) {
            if (err) return answer(base::Fail(std::move(err)));
            std::vector<Cookie> out;
            for (platform::Cookie& c : found) {
              Cookie cookie = fromPlatform(std::move(c));
              if (matches(cookie, filter)) out.push_back(std::move(cookie));
            }
            answer(std::move(out));
          });
    });
  };
  calls->set = [](const CookiesModule& m, const Cookie& cookie) {
    return ask<void>(m.s, [c = toPlatform(cookie)](platform::DataStore* store, auto answer) {
      controller().SetCookie(store, c, asResult(std::move(answer)));
    });
  };
  calls->remove = [](const CookiesModule& m, const Cookie& cookie) {
    platform::CookieKey key{.Name = cookie.Name, .Domain = cookie.Domain, .Path = cookie.Path};
    return ask<void>(m.s, [key](platform::DataStore* store, auto answer) {
      controller().DeleteCookie(store, key, asResult(std::move(answer)));
    });
  };
  calls->clear = [](const CookiesModule& m) {
    return ask<void>(m.s, [](platform::DataStore* store, auto answer) {
      controller().ClearCookies(store, asResult(std::move(answer)));
    });
  };
  calls->clearData = [](Session& s, SiteData kinds) {
    return ask<void>(&s, [kinds](platform::DataStore* store, auto answer) {
      controller().ClearBrowsingData(store, kinds, asResult(std::move(answer)));
    });
  };
  return calls;
}

}  // namespace

void usePlatformSessions() {
  setDataStoreFactory([](Session& s) {
    return controller().NewDataStore(
        {.ID = base::NameUUIDv5(kSessionSpace, s.Name()), .Ephemeral = s.IsEphemeral()});
  });
  setCookieCalls(platformCookies());
}

}  // namespace orvo
