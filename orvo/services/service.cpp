/*
 * Turns described services into checked method records and keeps them in one process-wide registry
 * that calls look up by "Service.Method". Binding validates a whole service before it takes the
 * lock, then registers it in one step, so a refused service leaves no trace. Lookups share the
 * lock; binding and setting the client generator take it exclusively.
 */
#include "orvo/services/service.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "base/quote.h"

namespace orvo {

namespace {

struct service {
  std::string name;
  std::string typ;
  std::vector<std::shared_ptr<const method>> methods;
  bool internal = false;
};

struct serviceRegistry {
  std::shared_mutex mu;  // guards everything below
  std::vector<service> services;
  // Keyed by service name, dot and method name; shares the records held by services, so a lookup
  // needs no scan.
  std::map<std::string, std::shared_ptr<const method>> methods;
  std::function<base::Error(const std::string&)> generator;
};

serviceRegistry& services() {
  static serviceRegistry* shared = new serviceRegistry();  // lives for the process
  return *shared;
}

// Accepts ASCII letters, "_" and "$", with digits after the first character: "a1" passes, while
// "1a", "my-plugin" and the empty name fail.
bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

base::Error wrapf(std::string prefix, const base::Error& cause) {
  return base::Error::Wrapping(prefix + ": " + cause.Message(), cause);
}

// The duplicate check and the insert happen under one exclusive lock, so of two threads binding
// the same name exactly one succeeds.
base::Result<void> registerService(service s) {
  serviceRegistry& reg = services();
  std::unique_lock lock(reg.mu);
  for (const service& existing : reg.services)
    if (existing.name == s.name)
      return base::Fail(base::Errorf("orvo: a service named {} is already bound", s.name));
  // Must come before the push_back, which moves s and its method list away.
  for (const std::shared_ptr<const method>& m : s.methods) reg.methods[s.name + "." + m->name] = m;
  reg.services.push_back(std::move(s));
  return base::Ok();
}

}  // namespace

// Checks one method's types and derives how it replies. A leading context is not in params, so
// error messages number parameters from the first one after it.
base::Result<method> newMethod(const std::string& serviceName, const methodSpec& spec) {
  std::string full = serviceName + "." + spec.name;
  method m{.service = serviceName,
           .name = spec.name,
           .fn = spec.run,
           .ctx = spec.sig.firstContext,
           .params = spec.sig.params,
           .variadic = spec.sig.variadic,
           .chans = spec.sig.chans};
  for (size_t i = 0; i < m.params.size(); ++i) {
    base::Error err = tsgen::validate(m.params[i]);
    if (err) return base::Fail(wrapf(fmt::format("orvo: {}: parameter {}", full, i + 1), err));
    // One channel parameter is enough to mark the method as streaming; chans runs parallel to
    // params.
    m.streams = m.streams || m.chans[i];
  }
  const std::vector<const tsgen::Type*>& results = spec.sig.results;
  // A lone result is either the error or the value. A base::Result of int arrives as two types,
  // int and error, and sets both result and hasErr; a method returning nothing leaves both unset.
  if (results.size() == 1) {
    if (results[0]->IsError)
      m.hasErr = true;
    else
      m.result = results[0];
  } else if (results.size() == 2) {
    if (!results[1]->IsError)
      return base::Fail(base::Errorf("orvo: {}: the second result must be an error", full));
    m.result = results[0];
    m.hasErr = true;
  } else if (results.size() > 2) {
    return base::Fail(
        base::Errorf("orvo: {}: methods may return at most a value and an error", full));
  }
  if (m.result != nullptr) {
    if (base::Error err = tsgen::validate(m.result); err)
      return base::Fail(wrapf(fmt::format("orvo: {}: result", full), err));
  }
  return m;
}

// An empty name means the type's own name. Every check comes before registerService, so a failure
// at any method registers none of them.
base::Result<void> bind(const std::string& name, const boundValue& value, bool internal) {
  if (value.missing) return base::Fail(base::Error::New("orvo: cannot bind nil"));
  std::string serviceName = name.empty() ? value.typeName : name;
  if (serviceName.empty()) {
    return base::Fail(
        base::Errorf("orvo: cannot bind {}: type has no name, use BindAs", value.typeName));
  }
  // Internal names skip this check because they may hold characters it refuses, such as the colon
  // in "plugin:updater".
  if (!internal && !isIdentifier(serviceName)) {
    return base::Fail(
        base::Errorf("orvo: service name {} is not a valid identifier", base::Quote(serviceName)));
  }
  std::vector<methodSpec> specs = value.methods;
  // Sorts a copy, as value is const. Methods are then checked in name order, so with several bad
  // ones the first by name is reported.
  std::ranges::stable_sort(specs, {}, &methodSpec::name);
  service s{.name = serviceName, .typ = value.typeName, .internal = internal};
  for (const methodSpec& spec : specs) {
    base::Result<method> m = newMethod(serviceName, spec);
    if (!m) return base::Fail(m.error());
    s.methods.push_back(std::make_shared<const method>(std::move(*m)));
  }
  if (s.methods.empty()) {
    return base::Fail(base::Errorf("orvo: {} has no exported methods to bind", value.typeName));
  }
  return registerService(std::move(s));
}

// Unlike bind, keeps the order given, accepts an empty list and does not check the name; the
// service is always internal.
base::Result<void> bindFuncs(const std::string& name, const std::vector<methodSpec>& funcs) {
  service s{.name = name, .internal = true};
  for (const methodSpec& spec : funcs) {
    base::Result<method> m = newMethod(name, spec);
    if (!m) return base::Fail(m.error());
    s.methods.push_back(std::make_shared<const method>(std::move(*m)));
  }
  return registerService(std::move(s));
}

base::Result<void> Bind(const boundValue& value) {
  return orvo::bind("", value, /*internal=*/false);
}

base::Result<void> BindAs(const std::string& name, const boundValue& value) {
  return orvo::bind(name, value, /*internal=*/false);
}

// Returns null for an unknown name. The shared pointer keeps the record alive after the lock is
// released, so a caller can run the method without holding it.
std::shared_ptr<const method> lookupMethod(const std::string& fullName) {
  serviceRegistry& reg = services();
  std::shared_lock lock(reg.mu);
  auto found = reg.methods.find(fullName);
  return found == reg.methods.end() ? nullptr : found->second;
}

// Replaces any generator set earlier; an empty function turns writeClient into a successful no-op.
void SetClientGenerator(std::function<base::Error(const std::string& path)> generator) {
  serviceRegistry& reg = services();
  std::unique_lock lock(reg.mu);
  reg.generator = std::move(generator);
}

base::Result<void> writeClient(const std::string& path) {
  std::function<base::Error(const std::string&)> generator;
  {
    serviceRegistry& reg = services();
    std::shared_lock lock(reg.mu);
    // Copied so that it runs without the lock: a generator that binds or looks up services would
    // otherwise lock the same mutex twice on one thread.
    generator = reg.generator;
  }
  if (!generator) return base::Ok();
  if (base::Error err = generator(path); err) return base::Fail(err);
  return base::Ok();
}

}  // namespace orvo
