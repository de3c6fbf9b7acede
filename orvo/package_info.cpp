#include "orvo/launch.h"

// The values this program is built with come from the build (orvo's
// CMakeLists.txt passes them from the root project); a build without them has
// no package information of its own.
#ifndef ORVO_BUILD_NAME
#define ORVO_BUILD_NAME ""
#endif
#ifndef ORVO_BUILD_VERSION
#define ORVO_BUILD_VERSION ""
#endif
#ifndef ORVO_BUILD_IDENTIFIER
#define ORVO_BUILD_IDENTIFIER ""
#endif
#ifndef ORVO_BUILD_URL_SCHEMES
#define ORVO_BUILD_URL_SCHEMES ""
#endif
#ifndef ORVO_BUILD_DOCUMENT_EXTENSIONS
#define ORVO_BUILD_DOCUMENT_EXTENSIONS ""
#endif
#ifndef ORVO_UPDATE_FEED_URL
#define ORVO_UPDATE_FEED_URL ""
#endif
#ifndef ORVO_UPDATE_PUBLIC_KEY
#define ORVO_UPDATE_PUBLIC_KEY ""
#endif

namespace orvo {

const BuildInfo& buildInfo() {
  static const auto* info = new BuildInfo{
      .Name = ORVO_BUILD_NAME,
      .Version = ORVO_BUILD_VERSION,
      .Identifier = ORVO_BUILD_IDENTIFIER,
      .URLSchemes = ORVO_BUILD_URL_SCHEMES,
      .DocumentExtensions = ORVO_BUILD_DOCUMENT_EXTENSIONS,
      .UpdateFeedURL = ORVO_UPDATE_FEED_URL,
      .UpdatePublicKey = ORVO_UPDATE_PUBLIC_KEY,
  };
  return *info;
}

std::optional<platform::PackageInfo> packageInfo(const std::optional<platform::PackageInfo>& bundle,
                                                 const BuildInfo& build) {
  if (bundle) return bundle;
  if (build.Identifier.empty()) return std::nullopt;
  return platform::PackageInfo{
      .Name = build.Name, .Version = build.Version, .Identifier = build.Identifier};
}

}  // namespace orvo
