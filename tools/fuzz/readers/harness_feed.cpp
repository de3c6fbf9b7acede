// What the updater reads before any download: the releases feed a release
// tag is chosen from, which becomes one folder of the download address, and
// the base64 texts of the update key and of a signature.

#include "orvo/internal/update/feed.h"
#include "orvo/internal/update/signature.h"
#include "orvo/internal/update/stream.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

constexpr std::string_view kDownloads = "https://github.com/kuvo/app/releases/download/";
constexpr std::string_view kFile = "/update.json";

}  // namespace

std::string updateFeed(std::string_view input) {
  // The first byte picks the feed's form and whether pre-releases count;
  // every page of releases answers the rest.
  if (input.empty()) return "";
  const auto form = static_cast<unsigned char>(input[0]);
  std::string page(input.substr(1));
  orvo::update::FetchFunc fetch =
      [&](const base::Context&,
          const std::string& url) -> base::Result<std::unique_ptr<orvo::update::Stream>> {
    if (!url.starts_with(orvo::update::kGitHubAPI))
      return base::Fail(base::Error::New("elsewhere"));
    return orvo::update::NewBytesStream(page);
  };
  std::string feed;
  switch (form % 3) {
    case 0:
      feed = std::string(kDownloads) + "{version}" + std::string(kFile);
      break;
    case 1:
      feed = std::string(kDownloads) + "v{version}" + std::string(kFile);
      break;
    default:
      feed = "https://github.com/kuvo/app/releases/latest/download/update.json";
      break;
  }
  const bool prerelease = (form & 0x80) != 0 || form % 3 == 2;
  base::Result<std::string> url =
      prerelease ? orvo::update::ResolvePrereleaseFeed(base::Background(), feed, fetch)
                 : orvo::update::ResolveFeed(base::Background(), feed, fetch);
  if (!url) return "";
  if (!url->starts_with(kDownloads) || !url->ends_with(kFile))
    return "the download address left the feed's form: " + *url;
  std::string_view tag(*url);
  tag = tag.substr(kDownloads.size(), tag.size() - kDownloads.size() - kFile.size());
  if (tag.empty() || tag == "." || tag == ".." || tag.find_first_of("/?#") != std::string::npos)
    return "a tag that is not one folder of the address: " + *url;
  return "";
}

std::string updateSignature(std::string_view input) {
  // The first line is the key's text, the rest the signature's.
  size_t line = input.find('\n');
  std::string_view keyText = input.substr(0, line);
  std::string_view signature = line == std::string_view::npos ? "" : input.substr(line + 1);
  base::Result<std::string> key = orvo::update::ParsePublicKey(keyText);
  if (key && key->size() != 32) return "a key of other than 32 bytes";
  // A fixed key for signatures when the text gives none.
  static const std::string fixed(32, '\x42');
  const std::string& used = key ? *key : fixed;
  const std::string digest = orvo::update::Sha256Of(signature);
  if (digest.size() != 32) return "a digest of other than 32 bytes";
  if (orvo::update::Verify(used, digest, signature))
    return "a signature made of the signed bytes themselves verified";
  return "";
}

}  // namespace kuvo::fuzz::detail
