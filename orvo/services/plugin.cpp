/*
 * Keeps a process-wide set of plug-in names and words the error for a call that reaches no method.
 * A registration checks the name, binds the optional service in the service registry under
 * "plugin:" plus the name, records the name, and last runs the set-up step. The lock on the names
 * is taken before the service registry's own lock, so code holding the latter must not call in
 * here.
 */
#include "orvo/services/plugin.h"

#include <mutex>
#include <set>

#include "base/quote.h"

namespace orvo {

namespace {

struct pluginRegistry {
  std::mutex mu;  // guards names; held while a plug-in's service is bound
  std::set<std::string> names;
};

pluginRegistry& plugins() {
  static pluginRegistry* shared = new pluginRegistry();  // lives for the process
  return *shared;
}

bool validName(std::string_view name) {
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

base::Result<void> use(const std::string& name, const std::optional<boundValue>& service,
                       const std::function<base::Error()>& setup) {
  if (!validName(name)) {
    return base::Fail(base::Errorf(
        "orvo: plugin name {} must be lowercase letters, digits and hyphens, starting with a "
        "letter",
        base::Quote(name)));
  }
  if (name == "orvo")
    return base::Fail(base::Errorf("orvo: plugin name {} is reserved", base::Quote(name)));
  {
    pluginRegistry& reg = plugins();
    // Duplicate check, binding and insert share one lock, so two threads using the same name
    // cannot both pass the check.
    std::lock_guard<std::mutex> lock(reg.mu);
    if (reg.names.contains(name))
      return base::Fail(base::Errorf("orvo: plugin {} is already used", name));
    if (service) {
      base::Result<void> bound = orvo::bind("plugin:" + name, *service, /*internal=*/true);
      if (!bound) {
        std::string_view text = bound.error().Message();
        if (text.starts_with("orvo: ")) text.remove_prefix(6);
        return base::Fail(base::Errorf("orvo: plugin {}: {}", name, text));
      }
    }
    // Recorded only after binding succeeded, so a name whose service was refused can be tried
    // again.
    reg.names.insert(name);
  }
  // Runs with the lock released, so a set-up step can itself call use or notBound without
  // deadlock.
  if (setup) {
    if (base::Error err = setup(); err) {
      return base::Fail(
          base::Error::Wrapping(fmt::format("orvo: plugin {}: {}", name, err.Message()), err));
    }
  }
  return base::Ok();
}

void Use(const std::vector<Plugin>& list) {
  for (const Plugin& p : list) {
    base::Result<void> used = use(p.Name, p.Service, p.Setup);
    if (!used) base::Fatal(used.error().Message());
  }
}

base::Error notBound(const std::string& method) {
  std::string_view m = method;
  if (m.starts_with("plugin:")) {
    // The name ends at the first dot, which validName never admits: in "plugin:nb-x.Check" the dot
    // is at 11, so 11 - 7 = 4 characters give "nb-x". Without a dot the rest is taken.
    std::string_view plugin = m.substr(
        7, m.find('.') == std::string_view::npos ? std::string_view::npos : m.find('.') - 7);
    pluginRegistry& reg = plugins();
    std::lock_guard<std::mutex> lock(reg.mu);
    if (!reg.names.contains(std::string(plugin))) {
      return base::Errorf("the {} plugin is not used: call orvo.Use with it before App.Run",
                          plugin);
    }
  }
  return base::Errorf("method {} is not bound", method);
}

}  // namespace orvo
