/*
 * Keeps one process-wide map from lower-cased URL scheme to bundle identifier, guarded by a mutex.
 * The C entry points turn string objects into std::string on the way in and back on the way out.
 */
#include "standin/darwin/launch_services.h"

#include <map>
#include <mutex>

#include "base/ascii.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

constexpr OSStatus kLaunchParamErr = -50;

struct Handlers {
  std::mutex mu;
  std::map<std::string, std::string> bundleByScheme;
};

Handlers& getHandlers() {
  static auto* handlers = new Handlers();
  return *handlers;
}

}  // namespace

std::optional<std::string> DefaultUrlSchemeHandler(std::string_view scheme) {
  Handlers& h = getHandlers();
  std::lock_guard lock(h.mu);
  auto it = h.bundleByScheme.find(base::ToLowerASCII(scheme));
  if (it == h.bundleByScheme.end()) return std::nullopt;
  return it->second;
}

void ResetUrlSchemeHandlers() {
  Handlers& h = getHandlers();
  std::lock_guard lock(h.mu);
  h.bundleByScheme.clear();
}

namespace abi {

OSStatus LSSetDefaultHandlerForURLScheme(Id scheme, Id bundleId) {
  if (scheme == 0 || bundleId == 0) return kLaunchParamErr;
  Handlers& h = getHandlers();
  std::lock_guard lock(h.mu);
  // Lower-casing here and in the lookup must match: setting "HTTP" and then "http" writes one
  // entry, and the later bundle wins.
  h.bundleByScheme[base::ToLowerASCII(TextOf(scheme))] = TextOf(bundleId);
  return 0;
}

Id LSCopyDefaultHandlerForURLScheme(Id scheme) {
  if (scheme == 0) return 0;
  // The lock is released inside this call, so the new string is made without it.
  std::optional<std::string> bundle = DefaultUrlSchemeHandler(TextOf(scheme));
  return bundle ? NewString(*bundle) : 0;
}

}  // namespace abi
}  // namespace standin::darwin
