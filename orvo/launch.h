#pragma once

// Package information and launch arguments. The package information (name,
// version, bundle identifier) is the running bundle's when there is one, else
// the values this program was built with. Launch arguments that are URLs of
// the application's schemes ("kuvo:") or paths of its document types become
// the open-URL and open-file events a running application gets from the
// system, once the application is ready.
//
// Thread contract: pure functions, except packageInfo (any thread) and
// deliverArgs (main thread: it fires the application's listeners).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/forward.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo {

// What the build says of the program; see package_info.cpp.
struct BuildInfo {
  std::string Name;
  std::string Version;
  std::string Identifier;
  // Comma-separated URL schemes the application handles.
  std::string URLSchemes;
  // Comma-separated document extensions, lower case, without dots.
  std::string DocumentExtensions;
  // The updater's settings: the default feed's manifest URL and the base64
  // public key that signs updates; both empty in a build that never updates.
  std::string UpdateFeedURL;
  std::string UpdatePublicKey;
};
const BuildInfo& buildInfo();

// The bundle's facts when it runs from one (bundle: the platform's answer),
// else the build's when it has an identifier, else nullopt.
std::optional<platform::PackageInfo> packageInfo(const std::optional<platform::PackageInfo>& bundle,
                                                 const BuildInfo& build);

// Whether the scheme is one of the application's (ignoring case).
bool handlesScheme(std::string_view scheme, std::string_view schemes);
// The arguments that are URLs of the application's schemes, whole, in order.
std::vector<std::string> urlArgs(const std::vector<std::string>& args, std::string_view schemes);
// The arguments that name existing regular files of the document extensions,
// absolute (relative ones joined to the start folder), in order.
std::vector<std::string> fileArgs(const std::vector<std::string>& args,
                                  std::string_view startFolder, std::string_view extensions);
// Fires the open-URL listeners of app once per URL argument, then the
// open-file listeners once per document argument. args holds the program's
// own path first; an empty list delivers nothing.
void deliverArgs(Application& app, const std::vector<std::string>& args,
                 std::string_view startFolder, const BuildInfo& build);

}  // namespace orvo
