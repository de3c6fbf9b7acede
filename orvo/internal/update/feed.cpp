/*
 * Turns a feed address with an open release tag into the address of one release's file. Both
 * resolvers split the address into segments, decode the tag prefix and then walk the pages of the
 * releases API, one taking the first stable match and the other the highest version. The chosen
 * tag must pass usableTag before it is escaped into the result. No state is kept between calls,
 * and a page that can't be fetched or read ends the search with an error.
 */
#include "orvo/internal/update/feed.h"

#include <optional>
#include <vector>

#include "base/quote.h"
#include "base/url.h"
#include "orvo/internal/update/strict_json.h"
#include "orvo/internal/update/version.h"

namespace orvo::update {
namespace {

constexpr int kPages = 10;
// Also the sign of the last page: a page with fewer entries ends the search. It must therefore
// stay a page size the API really grants, or the search would stop after the first page.
constexpr int kPerPage = 100;
constexpr size_t kMaxPageBytes = 64 << 20;
constexpr std::string_view kPlaceholder = "{version}";

struct Release {
  std::string TagName;
  bool Draft = false;
  bool Prerelease = false;
};

base::Error notAFeed(std::string_view feed) {
  return base::Errorf("{} is not a feed of GitHub releases", feed);
}

// The path after the GitHub web address split at "/" into at most six
// segments (the sixth keeps any further "/"); nullopt when the URL does not
// start there.
std::optional<std::vector<std::string_view>> segments(std::string_view feed) {
  // The closing slash is part of the match, so a longer host name that merely begins the same way
  // is not taken for GitHub.
  std::string prefix = std::string(kGitHubWeb) + "/";
  if (!feed.starts_with(prefix)) return std::nullopt;
  std::string_view rest = feed.substr(prefix.size());
  std::vector<std::string_view> parts;
  // Cuts at most five times; what remains becomes the last segment, so
  // "o/r/releases/download/v{version}/a/b" ends in "a/b". The pieces are views into the feed,
  // which must outlive them.
  while (parts.size() < 5) {
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    parts.push_back(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
  }
  parts.push_back(rest);
  return parts;
}

// Nine is the length of "{version}". A true result means that the callers can subtract that length
// to get the prefix, which may be empty.
bool isTaggedSegment(std::string_view s) { return s.size() >= 9 && s.ends_with(kPlaceholder); }

// Fetches one page and keeps three members of each release. One malformed release fails the whole
// page; no partial list is returned.
base::Result<std::vector<Release>> getReleases(const base::Context& ctx, const std::string& url,
                                               const FetchFunc& fetch) {
  base::Result<std::unique_ptr<Stream>> stream = fetch(ctx, url);
  if (!stream) return base::Fail(stream.error());
  // The stream is closed before the result is looked at, so a failed read closes it too.
  base::Result<std::string> body = base::ReadUpTo(**stream, kMaxPageBytes);
  (*stream)->Close();
  // Adds the page's address to the message and wraps the cause, so that it can still be
  // recognised.
  auto fail = [&](const base::Error& err) {
    return base::Error::Wrapping(fmt::format("reading the releases of {}: {}", url, err.Message()),
                                 err);
  };
  if (!body) return base::Fail(fail(body.error()));
  if (base::Error err = base::CheckJSON(*body); err) return base::Fail(fail(err));
  base::Result<std::vector<std::string_view>> elements = detail::StrictElements(*body);
  if (!elements) return base::Fail(fail(elements.error()));
  std::vector<Release> releases;
  for (std::string_view element : *elements) {
    base::Result<std::vector<base::RawMember>> members = base::RawMembers(element);
    if (!members) return base::Fail(fail(members.error()));
    Release r;
    // All three reads run, in this order, before any result is checked; the first failure in the
    // list is the one reported.
    base::Result<void> steps[] = {
        detail::ReadMember(*members, "tag_name", r.TagName, detail::ReadString),
        detail::ReadMember(*members, "draft", r.Draft, detail::ReadBool),
        detail::ReadMember(*members, "prerelease", r.Prerelease, detail::ReadBool),
    };
    for (const base::Result<void>& step : steps) {
      if (!step) return base::Fail(fail(step.error()));
    }
    releases.push_back(std::move(r));
  }
  return releases;
}

std::string pageURL(std::string_view repo, int page) {
  return fmt::format("{}/repos/{}/releases?per_page={}&page={}", kGitHubAPI, repo, kPerPage, page);
}

// Wraps ErrNoRelease so that callers can tell "nothing published" from a failed request.
base::Error noRelease(std::string_view repo, std::string_view prefix) {
  return base::Error::Wrapping(
      fmt::format("{} in {} tagged {}", ErrNoRelease().Message(), repo, prefix), ErrNoRelease());
}

// The tag becomes one segment of the download URL. Escaping keeps a "/", "?"
// or "#" inside it, but "." and ".." are dot segments that climb out of the
// release, a percent sign may be decoded once more on the way and a backslash
// read as a slash; a tag like that (or an empty one) names no release folder.
base::Result<std::string> usableTag(std::string_view repo, std::string tag) {
  // Dots matter only when they are the whole tag: "v1..2" passes, ".." does not. The tag is
  // returned unescaped; the caller escapes it.
  const bool dots = tag.empty() || tag == "." || tag == "..";
  if (dots || tag.find_first_of("/\\?#%") != std::string::npos) {
    return base::Fail(base::Errorf("the release tag {} in {} cannot be part of a download address",
                                   base::Quote(tag), repo));
  }
  return tag;
}

base::Result<std::string> latestTagged(const base::Context& ctx, std::string_view repo,
                                       std::string_view prefix, const FetchFunc& fetch) {
  for (int page = 1; page <= kPages; ++page) {
    base::Result<std::vector<Release>> releases = getReleases(ctx, pageURL(repo, page), fetch);
    if (!releases) return base::Fail(releases.error());
    for (const Release& r : *releases) {
      if (!r.Draft && !r.Prerelease && r.TagName.starts_with(prefix)) {
        return usableTag(repo, r.TagName);
      }
    }
    // Counts all entries of the page, drafts included. If there are exactly 100 releases, a
    // second, empty page is requested.
    if (releases->size() < kPerPage) break;
  }
  return base::Fail(noRelease(repo, prefix));
}

// Keeps the highest version across pages and reads each page to its end, but goes no further than
// the first page with a stable candidate.
base::Result<std::string> highestTagged(const base::Context& ctx, std::string_view repo,
                                        std::string_view prefix, const FetchFunc& fetch) {
  std::optional<std::string> best;
  for (int page = 1; page <= kPages; ++page) {
    base::Result<std::vector<Release>> releases = getReleases(ctx, pageURL(repo, page), fetch);
    if (!releases) return base::Fail(releases.error());
    bool stable_seen = false;
    for (const Release& r : *releases) {
      if (r.Draft || !r.TagName.starts_with(prefix)) continue;
      std::string_view rest = std::string_view(r.TagName).substr(prefix.size());
      // A version must follow the prefix: with "v", the tags "v", "v-next" and "vlatest" are
      // passed over, and so don't count as stable either.
      if (rest.empty() || rest[0] < '0' || rest[0] > '9') continue;
      // Only the parts after the prefix are compared. On a tie the tag listed first stays.
      if (!best || Compare(rest, std::string_view(*best).substr(prefix.size())) > 0)
        best = r.TagName;
      // The stable release need not be the best one: v2.0.0 ends the search after its page even
      // when v2.1.0-beta.1 from that page is chosen.
      stable_seen = stable_seen || !r.Prerelease;
    }
    if (stable_seen || releases->size() < kPerPage) break;
  }
  if (!best) return base::Fail(noRelease(repo, prefix));
  return usableTag(repo, std::move(*best));
}

}  // namespace

base::Result<std::string> ResolveFeed(const base::Context& ctx, std::string_view feed,
                                      const FetchFunc& fetch) {
  // Needs no request. The "latest" download form has no placeholder and also returns here, since
  // GitHub itself leads it to the newest stable release.
  if (feed.find(kPlaceholder) == std::string_view::npos) return std::string(feed);
  std::optional<std::vector<std::string_view>> parts = segments(feed);
  // Expected segments: owner, repository, "releases", "download", prefix with placeholder, file.
  // The count is tested first because the indexing relies on it.
  if (!parts || parts->size() != 6 || (*parts)[2] != "releases" || (*parts)[3] != "download" ||
      !isTaggedSegment((*parts)[4])) {
    return base::Fail(notAFeed(feed));
  }
  std::string_view raw_prefix = (*parts)[4].substr(0, (*parts)[4].size() - kPlaceholder.size());
  // Tags come from the API unescaped, so the prefix is decoded to compare with them: "v%2B"
  // becomes "v+". An empty prefix matches every tag.
  base::Result<std::string> prefix = base::PathUnescape(raw_prefix);
  if (!prefix) {
    return base::Fail(base::Error::Wrapping(
        fmt::format("{}: {}", notAFeed(feed).Message(), prefix.error().Message()), prefix.error()));
  }
  std::string repo = fmt::format("{}/{}", (*parts)[0], (*parts)[1]);
  base::Result<std::string> tag = latestTagged(ctx, repo, *prefix, fetch);
  if (!tag) return base::Fail(tag.error());
  std::string out(feed);
  // The slashes on both sides tie the match to a whole segment: "/v{version}/" becomes "/v2.0.0/".
  // The rest of the address stays as written.
  std::string from = "/" + base::PathEscape(*prefix) + std::string(kPlaceholder) + "/";
  if (size_t at = out.find(from); at != std::string::npos) {
    out.replace(at, from.size(), "/" + base::PathEscape(*tag) + "/");
  }
  return out;
}

base::Result<std::string> ResolvePrereleaseFeed(const base::Context& ctx, std::string_view feed,
                                                const FetchFunc& fetch) {
  std::optional<std::vector<std::string_view>> parts = segments(feed);
  // A set prefix marks the feed as recognised. It is set only for an address with six segments,
  // and the file name is then set with it, which the code after the check relies on.
  std::optional<std::string> prefix;
  std::optional<std::string> file;
  if (parts && parts->size() == 6 && (*parts)[2] == "releases") {
    base::Result<std::string> decoded_file = base::PathUnescape((*parts)[5]);
    if (decoded_file) {
      if ((*parts)[3] == "latest" && (*parts)[4] == "download") {
        // The "latest" form names no tag, so versions are looked for behind a "v".
        prefix = "v";
      } else if ((*parts)[3] == "download" && isTaggedSegment((*parts)[4])) {
        base::Result<std::string> p =
            base::PathUnescape((*parts)[4].substr(0, (*parts)[4].size() - kPlaceholder.size()));
        if (p) prefix = std::move(*p);
      }
      if (prefix) file = std::move(*decoded_file);
    }
  }
  if (!prefix) {
    // An open placeholder can't be fetched, so it is an error here; an address without one is
    // passed through unchanged.
    if (feed.find(kPlaceholder) != std::string_view::npos) return base::Fail(notAFeed(feed));
    return std::string(feed);
  }
  std::string repo = fmt::format("{}/{}", (*parts)[0], (*parts)[1]);
  base::Result<std::string> tag = highestTagged(ctx, repo, *prefix, fetch);
  if (!tag) return base::Fail(tag.error());
  // Unlike the stable form, the address is built anew, from the decoded file name. Escaping that
  // restores "a%20b" as it was instead of escaping its percent sign again.
  return fmt::format("{}/{}/releases/download/{}/{}", kGitHubWeb, repo, base::PathEscape(*tag),
                     base::PathEscape(*file));
}

}  // namespace orvo::update
