#pragma once

// The application's own update feed. Every download folder (the primary one
// and its mirrors) serves the same names: the manifest
// "update-darwin-arm64.json", full archives "kuvo-<version>-darwin-arm64.tar.gz"
// and ".delta" files. The source tries the folders in turn, remembers which
// one answered the manifest and asks it first for files; it accepts only a
// manifest whose archive lies in the primary folder under the expected name,
// opens only plain names of the primary folder, follows no redirect, and
// checks, while an archive streams to the updater, that the bundle inside
// carries the version its name promises. Sizes and signatures stay the
// updater's to check.
//
//   base::Result<std::shared_ptr<updates::Source>> s = updates::New(primary, mirrors);
//   if (s) orvo::Updates().SetSource(*s);
//
// Errors begin "updates: ". Thread contract: thread-safe.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/duration.h"
#include "base/http.h"
#include "orvo/selfupdate/update_source.h"

namespace kuvo::updates {

inline constexpr std::string_view kManifestName = "update-darwin-arm64.json";
inline constexpr size_t kMaxManifest = 1 << 20;
inline constexpr size_t kMaxInfoPlist = 1 << 20;

class Source final : public orvo::UpdateSource {
 public:
  // How long one GET waits for its answer's headers.
  base::Duration Wait = std::chrono::seconds(15);

  // The folders in the order manifests are tried.
  std::vector<std::string> Dirs() const { return order_; }

  base::Result<std::unique_ptr<orvo::update::Stream>> Manifest(const base::Context& ctx,
                                                               bool prerelease) override;
  base::Result<std::unique_ptr<orvo::update::Stream>> Open(const base::Context& ctx,
                                                           const std::string& url) override;

  // The folders in the order files are tried: the last manifest's first.
  std::vector<std::string> tries();

 private:
  friend base::Result<std::shared_ptr<Source>> newMirrored(const std::string&,
                                                           const std::vector<std::string>&,
                                                           std::shared_ptr<base::HttpTransport>,
                                                           base::Clock*);
  Source() = default;
  base::Result<std::unique_ptr<orvo::update::Stream>> get(const base::Context& ctx,
                                                          const std::string& url);
  base::Result<std::string> manifest(const base::Context& ctx, const std::string& folder);

  std::string dir_;
  std::vector<std::string> order_;
  std::shared_ptr<base::HttpTransport> transport_;
  base::Clock* clock_ = nullptr;
  std::mutex mu_;  // guards from_
  std::string from_;
};

// The source over the proxy-aware transport; fails with
// "updates: \"x\" is not an https directory" for a folder that is not one.
[[nodiscard]] base::Result<std::shared_ptr<Source>> New(const std::string& primary,
                                                        const std::vector<std::string>& mirrors);
// The same over a given transport and clock (null: the real one).
[[nodiscard]] base::Result<std::shared_ptr<Source>> newMirrored(
    const std::string& primary, const std::vector<std::string>& mirrors,
    std::shared_ptr<base::HttpTransport> transport, base::Clock* clock = nullptr);

// The stream of an archive whose bundle must say `version`: the bytes pass
// through unchanged, and a mismatch (or no readable version) turns the read
// that ends the stream, or the first read after the mismatch is known, into
// the error.
std::unique_ptr<orvo::update::Stream> checkVersion(std::unique_ptr<orvo::update::Stream> body,
                                                   std::string version);

// The string under key in an XML property list's top dictionary.
[[nodiscard]] base::Result<std::string> plistString(std::string_view xml, std::string_view key);

}  // namespace kuvo::updates
