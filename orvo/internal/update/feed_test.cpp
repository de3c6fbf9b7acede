/*
 * Runs both feed resolvers against a fake releases API that answers from a list in memory, so no
 * network is used. Each test gives the fake a list of releases, passes its fetch function to a
 * resolver and compares the resulting address or error text. The fake also records the addresses
 * requested, which shows how many pages a search has read.
 */
#include "orvo/internal/update/feed.h"

#include <gtest/gtest.h>

#include <map>

#include "base/json.h"
#include "base/quote.h"

namespace orvo::update {
namespace {

// The defaults describe a published stable release, so {"v2.0.0"} is enough for one.
struct Rel {
  std::string tag;
  bool draft = false;
  bool pre = false;
};

// Serves pages of releases for one repository, newest first, 100 a page,
// and records what was asked.
class FakeAPI {
 public:
  explicit FakeAPI(std::vector<Rel> releases) : releases_(std::move(releases)) {}

  // The returned function keeps a pointer to this object, which must outlive it.
  FetchFunc fetch() {
    return [this](const base::Context&,
                  const std::string& url) -> base::Result<std::unique_ptr<Stream>> {
      asked.push_back(url);
      std::string prefix = std::string(kGitHubAPI) + "/repos/o/r/releases?per_page=100&page=";
      // Any other host, repository or page size is answered with an error, so a change in how the
      // page address is built makes the tests fail.
      if (!url.starts_with(prefix)) return base::Fail(base::Errorf("GET {}: 404 Not Found", url));
      size_t page = std::stoul(url.substr(prefix.size()));
      base::Json list = base::Json::array();
      // Pages count from 1. With 250 releases, page 3 holds entries 200 to 249 and page 4 would be
      // an empty list.
      for (size_t i = (page - 1) * 100; i < std::min(releases_.size(), page * 100); ++i) {
        const Rel& r = releases_[i];
        // "id" is a member the resolver doesn't read; it must be ignored, not refused.
        list.push_back({{"tag_name", r.tag}, {"draft", r.draft}, {"prerelease", r.pre}, {"id", i}});
      }
      return NewBytesStream(*base::EncodeJSON(list));
    };
  }

  std::vector<std::string> asked;

 private:
  std::vector<Rel> releases_;
};

constexpr const char* kTagged =
    "https://github.com/o/r/releases/download/v{version}/update-darwin-arm64.json";
constexpr const char* kLatest =
    "https://github.com/o/r/releases/latest/download/update-darwin-arm64.json";

std::string download(std::string_view tag) {
  return fmt::format("https://github.com/o/r/releases/download/{}/update-darwin-arm64.json", tag);
}

TEST(Feed, ResolvesTaggedAndLatestForms) {
  // The draft has the highest version and must lose in both modes. The beta may win only when
  // pre-releases are admitted.
  std::vector<Rel> releases = {
      {"v3.0.0", /*draft=*/true}, {"v2.1.0-beta.1", false, /*pre=*/true}, {"v2.0.0"}};
  struct Case {
    const char* feed;
    bool prerelease;
    std::string want;
  };
  // The stable check leaves the "latest" form as it is. "{x}" is not the placeholder, and a fixed
  // tag leaves nothing to resolve, so these feeds come back unchanged.
  const Case cases[] = {
      {kTagged, false, download("v2.0.0")},
      {kTagged, true, download("v2.1.0-beta.1")},
      {kLatest, false, kLatest},
      {kLatest, true, download("v2.1.0-beta.1")},
      {"https://updates.example.com/{x}/feed.json", false,
       "https://updates.example.com/{x}/feed.json"},
      {"https://github.com/o/r/releases/download/v1/feed.json", false,
       "https://github.com/o/r/releases/download/v1/feed.json"},
  };
  for (const Case& c : cases) {
    FakeAPI api(releases);
    base::Result<std::string> got =
        c.prerelease ? ResolvePrereleaseFeed(base::Background(), c.feed, api.fetch())
                     : ResolveFeed(base::Background(), c.feed, api.fetch());
    ASSERT_TRUE(got) << c.feed << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.feed << " prerelease=" << c.prerelease;
  }
}

TEST(Feed, CandidatesAndPages) {
  // Exactly one full page, so the search has to go on to the next.
  std::vector<Rel> only_pre(100, Rel{"v9.0.0-rc.1", false, true});
  only_pre[0] = {"v10.0.0", /*draft=*/true};
  // This tag and the next are neither drafts nor pre-releases, but no digit follows the "v". If
  // they counted as stable, the search would stop on page 1 with v9.0.0-rc.1.
  only_pre[1] = {"v-next"};
  only_pre[2] = {"vlatest"};
  std::vector<Rel> many = only_pre;
  many.push_back({"v8.0.0"});
  many.push_back({"v9.5.0"});  // on page 2 too: not beyond the first stable page
  // Pads the list to 250 entries: page 2 is full and a third page exists, which must not be
  // requested.
  many.resize(250, Rel{"v0.1"});
  FakeAPI api(many);
  base::Result<std::string> got = ResolvePrereleaseFeed(base::Background(), kLatest, api.fetch());
  ASSERT_TRUE(got) << got.error().Message();
  // v9.5.0 is listed after v8.0.0 on the same page and still wins, so the page is read to its end
  // after a stable match.
  EXPECT_EQ(*got, download("v9.5.0"));
  EXPECT_EQ(api.asked.size(), 2u);  // stops after the page with a stable candidate

  // The stable resolver accepts a tag equal to the prefix, skips drafts.
  FakeAPI bare({{"v", true}, {"v"}});
  // The draft "v" is passed over and the published "v" taken, with nothing after the prefix. The
  // pre-release search would want a digit there.
  got = ResolveFeed(base::Background(), kTagged, bare.fetch());
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, download("v"));

  // More than 1,000 releases: only the newest 1,000 are read.
  std::vector<Rel> old_stable(1000, Rel{"v1.0.0-rc", false, true});
  // Entry 1001 would be on page 11, just out of reach.
  old_stable.push_back({"v1.0.0"});
  FakeAPI deep(old_stable);
  got = ResolveFeed(base::Background(), kTagged, deep.fetch());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "no release is published in o/r tagged v");
  EXPECT_TRUE(base::Is(got.error(), ErrNoRelease()));
  // Each of the ten pages was full, so only the page limit ended the search.
  EXPECT_EQ(deep.asked.size(), 10u);
}

// The newest tag becomes a folder of the download address; one that a URL
// path would climb with or read otherwise is refused, not sent.
TEST(Feed, RefusesATagThatWouldNotStayOneFolder) {
  // With an empty prefix every tag matches, even "" and ".", so the stable resolver gets as far as
  // checking the tag itself.
  constexpr const char* kAnyTag =
      "https://github.com/o/r/releases/download/{version}/update-darwin-arm64.json";
  struct Case {
    std::string tag;
    bool prerelease;
  };
  // The flag both marks the release and picks the resolver. The pre-release search runs on the
  // "latest" form and accepts only "v" and a digit, which is why those tags begin with "v1".
  const Case cases[] = {
      {".", false},    {"..", false},     {"", false},      {"/", false},   {"..\\", false},
      {"%2e", false},  {"%2E%2e", false}, {"?", false},     {"#", false},   {"v1/..", true},
      {"v1%2e", true}, {"v1\\..", true},  {"v1?x=1", true}, {"v1#x", true},
  };
  for (const Case& c : cases) {
    FakeAPI api({{c.tag, false, c.prerelease}});
    base::Result<std::string> got =
        c.prerelease ? ResolvePrereleaseFeed(base::Background(), kLatest, api.fetch())
                     : ResolveFeed(base::Background(), kAnyTag, api.fetch());
    ASSERT_FALSE(got) << c.tag << " gave " << *got;
    EXPECT_EQ(got.error().Message(), fmt::format("the release tag {} in o/r cannot be part of a "
                                                 "download address",
                                                 base::Quote(c.tag)));
  }
  // Dots within a tag are harmless; only a tag that is nothing but "." or ".." is refused.
  FakeAPI dotted({{"v1.2.3"}});
  base::Result<std::string> got = ResolveFeed(base::Background(), kAnyTag, dotted.fetch());
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, download("v1.2.3"));
}

TEST(Feed, RefusesWhatIsNotAFeed) {
  // These feeds must fail before any request. Had the empty list been asked for, the error would
  // say that no release is published.
  FakeAPI api({});
  struct Case {
    const char* feed;
    bool prerelease;
    std::string want;
  };
  // The first has "tags" in place of "releases"; the second has five segments and no file. In the
  // third "%zz" is no valid escape, so the prefix can't be decoded and the cause is added to the
  // message.
  const Case cases[] = {
      {"https://github.com/o/r/tags/download/v{version}/f", false,
       "https://github.com/o/r/tags/download/v{version}/f is not a feed of GitHub releases"},
      {"https://github.com/o/r/releases/download/{version}", true,
       "https://github.com/o/r/releases/download/{version} is not a feed of GitHub releases"},
      {"https://github.com/o/r/releases/download/%zz{version}/f", false,
       "https://github.com/o/r/releases/download/%zz{version}/f is not a feed of GitHub releases: "
       "invalid URL escape "
       "\"%zz\""},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got =
        c.prerelease ? ResolvePrereleaseFeed(base::Background(), c.feed, api.fetch())
                     : ResolveFeed(base::Background(), c.feed, api.fetch());
    ASSERT_FALSE(got) << c.feed;
    EXPECT_EQ(got.error().Message(), c.want);
  }
  // A web page in place of the JSON list, as a server or proxy may send it.
  FetchFunc garbage = [](const base::Context&,
                         const std::string&) -> base::Result<std::unique_ptr<Stream>> {
    return NewBytesStream("<html>");
  };
  base::Result<std::string> got = ResolveFeed(base::Background(), kTagged, garbage);
  ASSERT_FALSE(got);
  // Only the start is compared: it must name the page that was read, while the rest is the JSON
  // check's own wording.
  EXPECT_TRUE(got.error().Message().starts_with(
      "reading the releases of https://api.github.com/repos/o/r/releases?per_page=100&page=1: "))
      << got.error().Message();
}

}  // namespace
}  // namespace orvo::update
