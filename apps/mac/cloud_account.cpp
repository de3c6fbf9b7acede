// This Mac's identity at the account service: the device name it signs in
// under and the region that orders the service's nodes.

#include "apps/mac/cloud_account.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "apps/mac/distribution.h"
#include "apps/mac/hooks.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/cloud/session.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/keychain/item.h"
#include "apps/mac/internal/zibapi/device_key.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/preferences.h"
#include "base/context.h"
#include "base/process.h"
#include "base/unicode_space.h"
#include "base/user_dirs.h"
#include "base/utf8.h"
#include "orvo/secrets.h"

namespace kuvo::mac {
namespace {

// The account service's limit on a device name, in code points.
constexpr size_t kDeviceNameLimit = 40;

base::Result<std::string> systemHostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) {
    return base::Fail(base::Error::New("gethostname failed"));
  }
  return std::string(name.data());
}

std::string thisMac() { return locales::Text(locales::Message("devicesThisMac")); }

}  // namespace

std::string deviceNameFrom(const base::Result<std::string>& host) {
  if (!host) return thisMac();
  std::string_view name = base::TrimSpace(*host);
  if (name.empty()) return thisMac();
  if (name.size() >= 6 && name.ends_with(".local")) name.remove_suffix(6);
  name = base::TrimSpace(name);
  if (name.empty()) return thisMac();
  if (base::RuneCount(name) > kDeviceNameLimit) {
    name = name.substr(0, base::ByteOffsetOfRune(name, kDeviceNameLimit));
  }
  return std::string(name);
}

std::string zoneOfLink(std::string_view target) {
  constexpr std::string_view kMarker = "zoneinfo/";
  const size_t at = target.find(kMarker);
  if (at == std::string_view::npos) return "";
  return std::string(target.substr(at + kMarker.size()));
}

bool sessionInFile(bool fileStores, std::string_view home) {
  return fileStores && home.starts_with('/');
}

std::shared_ptr<cloud::Blob> cloudBlob() {
  base::Result<std::string> home = base::UserHomeDir();
  if (home && sessionInFile(built::fileStores, *home)) {
    return std::make_shared<credfile::Blob>(prefFile(*home, "cloud.json"));
  }
  return std::make_shared<keychain::Item>(orvo::Secrets(), "cloud");
}

std::function<base::Result<zibapi::DeviceKey>()> cloudKey(std::shared_ptr<cloud::Blob> blob) {
  return [blob = std::move(blob)]() -> base::Result<zibapi::DeviceKey> {
    // The engine pairing and the account share one device key while a
    // session is stored; an unreadable one leaves the engine its own new key.
    if (blob != nullptr) {
      base::Result<std::optional<cloud::Session>> session = cloud::LoadSession(*blob);
      if (session && *session) {
        base::Result<zibapi::DeviceKey> key = cloud::ParseKey((*session)->Key);
        if (key) return key;
      }
    }
    return zibapi::GenerateKey();
  };
}

std::string deviceName() { return deviceNameFrom(systemHostName()); }

std::string macRegion() {
  base::Command defaults{.Path = "/usr/bin/defaults", .Args = {"read", "-g", "AppleLocale"}};
  defaults.Stdout = base::Output::Capture();
  // The tool answers at once; a hung one must not hold the start-up.
  auto [ctx, cancel] = base::WithTimeout(base::Background(), std::chrono::seconds(5));
  base::Result<base::ProcessResult> run = base::Run(ctx, std::move(defaults));
  cancel();
  std::string locale;
  if (run && !run->Err()) locale = std::move(run->Stdout);
  std::error_code failed;
  const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", failed);
  const std::string zone = failed ? std::string() : zoneOfLink(link.string());
  return cloud::Region(locale, zone);
}

}  // namespace kuvo::mac
