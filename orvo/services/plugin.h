#pragma once

// Plug-ins: named extensions the application switches on before it runs.
// A plug-in may expose a service whose methods pages call as
// "plugin:<name>.<Method>", and may need a set-up step:
//
//   orvo::Use({.Name = "updater", .Service = orvo::ServiceValue(updater, "Updater", ...)});
//
// Names are lowercase ASCII letters, digits and "-", starting with a letter;
// "orvo" is reserved. A registered name stays registered.
//
// Thread contract: any thread; one lock orders registrations and lookups.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/services/service.h"

namespace orvo {

struct Plugin {
  std::string Name;
  std::optional<boundValue> Service;   // absent: nothing for pages to call
  std::function<base::Error()> Setup;  // absent: no set-up step
};

// Registers each plug-in in turn; the first failure is a programming error
// and stops the program with its message. Call it before App.Run.
void Use(const std::vector<Plugin>& plugins);

// ---- Framework-internal ----

// Registers one plug-in; set-up errors are wrapped, and the plug-in then
// stays registered with its service bound.
[[nodiscard]] base::Result<void> use(const std::string& name,
                                     const std::optional<boundValue>& service,
                                     const std::function<base::Error()>& setup);
// The error a page gets for a method that is not bound.
base::Error notBound(const std::string& method);

}  // namespace orvo
