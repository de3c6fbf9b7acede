#pragma once

// GitHub-releases feeds: a feed URL that points at a file attached to the
// releases of a GitHub repository, with the release tag left open as
// "{version}" (or the "latest" download form), is turned into a concrete
// download URL by asking the releases API for the newest stable tag, or for
// the highest tag when pre-releases are wanted. Any other feed URL is used
// unchanged. Drafts are never chosen, and only the newest 1,000 releases (ten
// pages of 100) are looked at.
//
// The fetch function is the caller's (the updater passes its HTTPS-only
// fetch); every stream it returns is closed here.
//
// Thread contract: pure functions of their arguments and the fetch.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

using FetchFunc =
    std::function<base::Result<std::unique_ptr<Stream>>(const base::Context&, const std::string&)>;

inline constexpr std::string_view kGitHubWeb = "https://github.com";
inline constexpr std::string_view kGitHubAPI = "https://api.github.com";

BASE_DEFINE_ERROR(ErrNoRelease, "no release is published");

// The URL for a stable check.
[[nodiscard]] base::Result<std::string> ResolveFeed(const base::Context& ctx, std::string_view feed,
                                                    const FetchFunc& fetch);
// The URL for a check that admits pre-releases.
[[nodiscard]] base::Result<std::string> ResolvePrereleaseFeed(const base::Context& ctx,
                                                              std::string_view feed,
                                                              const FetchFunc& fetch);

}  // namespace orvo::update
