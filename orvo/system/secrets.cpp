/*
 * Checks a secret's names and size, then calls the backend's store off the main thread. Set, Get
 * and Delete share one path: check validates the key and picks the service, withStore runs the
 * call, and store errors get a common prefix. A rejected name or size returns before the store is
 * reached.
 */
#include "orvo/system/secrets.h"

#include <utility>

#include "base/quote.h"
#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"

namespace orvo {
namespace {

BASE_DEFINE_ERROR(ErrNoSecretStore, "the platform has no secret store");

base::Result<void> checkName(std::string_view kind, std::string_view name) {
  if (name.empty()) return base::Fail(base::Errorf("orvo: empty secret {}", kind));
  // The limit counts bytes, not characters, and a name of exactly that size passes. Checking it
  // before the NUL test also bounds the name quoted in that message.
  if (name.size() > kMaxSecretNameSize) {
    return base::Fail(base::Errorf("orvo: secret {} has {} bytes, more than {}", kind, name.size(),
                                   kMaxSecretNameSize));
  }
  if (name.find('\0') != std::string_view::npos) {
    return base::Fail(base::Errorf("orvo: secret {} {} contains NUL", kind, base::Quote(name)));
  }
  return base::Ok();
}

// The store's not-found error stays as it is, so that callers can compare it.
base::Error wrapStoreError(const base::Error& err) {
  if (!err || base::Is(err, ErrSecretNotFound())) return err;
  return base::Wrap(err, "orvo: secrets");
}

// Wraps errors from the store path only; the errors of checkName and the size check already carry
// their own "orvo:" prefix.
template <class T>
base::Result<T> wrapped(base::Result<T> result) {
  if (result) return result;
  return base::Fail(wrapStoreError(result.error()));
}

// Runs call with the backend's store off the main thread (see the header).
template <class T, class F>
base::Result<T> withStore(Application& app, F call) {
  // The callers' lambdas capture locals such as service by reference, so the call must have
  // finished before withStore returns.
  return wrapped(app.offMain([&app, call = std::move(call)]() -> base::Result<T> {
    platform::Secrets* store = app.backend().Secrets();
    if (store == nullptr) return base::Fail(ErrNoSecretStore());
    return call(*store);
  }));
}

}  // namespace

base::Result<std::string> SecretsModule::check(std::string_view key) const {
  if (base::Result<void> ok = checkName("key", key); !ok) return base::Fail(ok.error());
  // An empty service means the application's identifier, and a failure to get that is returned to
  // the caller as it is.
  if (service_.empty()) return app_->appID();
  if (base::Result<void> ok = checkName("service", service_); !ok) return base::Fail(ok.error());
  return service_;
}

base::Result<void> SecretsModule::Set(std::string_view key, const SecretBytes& value) const {
  base::Result<std::string> service = check(key);
  if (!service) return base::Fail(service.error());
  // A value of exactly MaxSecretSize bytes is accepted. The message names the key and the sizes,
  // never the value.
  if (value.size() > MaxSecretSize) {
    return base::Fail(base::Errorf("orvo: secret {} has {} bytes, more than MaxSecretSize ({})",
                                   base::Quote(key), value.size(), MaxSecretSize));
  }
  return withStore<void>(*app_, [&](platform::Secrets& store) {
    return store.SetSecret(*service, std::string(key), value);
  });
}

base::Result<SecretBytes> SecretsModule::Get(std::string_view key) const {
  base::Result<std::string> service = check(key);
  if (!service) return base::Fail(service.error());
  return withStore<SecretBytes>(
      *app_, [&](platform::Secrets& store) { return store.Secret(*service, std::string(key)); });
}

base::Result<void> SecretsModule::Delete(std::string_view key) const {
  base::Result<std::string> service = check(key);
  if (!service) return base::Fail(service.error());
  return withStore<void>(*app_, [&](platform::Secrets& store) {
    return store.DeleteSecret(*service, std::string(key));
  });
}

SecretsModule Secrets() { return SecretsModule(App()); }

}  // namespace orvo
