// Cookies of data stores over the stand-in's WebKit cookie store.

#include "orvo/internal/darwin/backend/webview/cookies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/webview/session.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/unsupported.h"
#include "standin/webkit/webkit.h"

namespace orvo::darwin::backend {
namespace {

namespace wk = standin::webkit;
using testing::theBackend;

// Every store of the fixture carries this one identifier. That lets two `store(false)` calls meet
// over the same saved cookies, while ephemeral stores must stay apart in spite of it.
constexpr const char* kStoreID = "5A2C7D3E-8A61-4B5F-9E0D-2F4C6B8A1D3F";

class CookieTest : public ::testing::Test {
 protected:
  // Each test gets a fresh data folder, so an identified store starts without cookies from an
  // earlier test even though the identifier is the same.
  void SetUp() override {
    theBackend();
    folder_ = base::MkdirTemp("", "orvo-cookies-*").value();
    wk::SetDataFolder(folder_);
  }
  // Runs even when an ASSERT has ended the test early, so a selector that was switched off or a
  // store still in memory does not reach the next test.
  void TearDown() override {
    wk::ResetSelectors();
    wk::ForgetIdentifiedStores();
    (void)base::RemoveAll(folder_);
  }
  platform::AppController& app() { return theBackend().App(); }
  std::shared_ptr<platform::DataStore> store(bool ephemeral = true) {
    return app().NewDataStore({.ID = kStoreID, .Ephemeral = ephemeral}).value();
  }
  // A default `base::Error` means success, so the result starts as "no answer": a completion that
  // never runs then shows up as a failure. The callback writes to a local by reference, which is
  // why the pending work has to run before the return.
  base::Error set(platform::DataStore* s, const platform::Cookie& c) {
    base::Error got = base::Error::New("no answer");
    app().SetCookie(s, c, [&](base::Error err) { got = err; });
    wk::RunPending();
    return got;
  }
  base::Error remove(platform::DataStore* s, const platform::CookieKey& k) {
    base::Error got = base::Error::New("no answer");
    app().DeleteCookie(s, k, [&](base::Error err) { got = err; });
    wk::RunPending();
    return got;
  }
  // Keeps the order and the duplicates of the list. The "no answer" entry tells a list that never
  // came from one that came back empty; `err` is written only when the callback runs.
  std::vector<std::string> names(platform::DataStore* s, const std::string& url,
                                 base::Error* err = nullptr) {
    std::vector<std::string> got{"no answer"};
    app().ListCookies(s, url, [&](std::vector<platform::Cookie> list, base::Error e) {
      got.clear();
      for (const auto& c : list) got.push_back(c.Name);
      if (err != nullptr) *err = e;
    });
    wk::RunPending();
    return got;
  }
  // Sees only cookies that apply to plain http at the root of example.com, so secure ones or ones
  // with a deeper path do not appear. Cookies of the same name collapse into one entry, the last
  // listed winning.
  std::map<std::string, std::string> values(platform::DataStore* s) {
    std::map<std::string, std::string> got{{"no answer", ""}};
    app().ListCookies(s, "http://example.com/",
                      [&](std::vector<platform::Cookie> list, base::Error) {
                        got.clear();
                        for (const auto& c : list) got[c.Name] = c.Value;
                      });
    wk::RunPending();
    return got;
  }
  std::string folder_;
};

// `sys_days` counts in UTC, so the result does not depend on the TZ variable: at(2030, 1, 2, 3, 4,
// 5) is 03:04:05 UTC on 2 January 2030.
base::TimePoint at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  return std::chrono::sys_days(std::chrono::year(y) / mo / d) + std::chrono::hours(h) +
         std::chrono::minutes(mi) + std::chrono::seconds(s);
}

TEST_F(CookieTest, SetReadsBackWhatWasAsked) {
  struct Case {
    const char* name;
    platform::Cookie cookie;
    std::string header;  // the Set-Cookie text sent for parsing
    std::string error;   // empty: stored
  };
  // A leading dot in the domain yields a Domain attribute; a host-only cookie sends none. The last
  // case asks for "Lax" but the made cookie reads "lax", so the comparison fails; the expected
  // message shows both records with an empty Value, so the cookie's "secret" must not appear in
  // it.
  const Case cases[] = {
      {"dot domain sends the attribute",
       {.Name = "sid", .Value = "v1", .Domain = ".example.com", .Path = "/", .SameSite = "lax"},
       "n=v; Path=/; SameSite=lax; Domain=.example.com",
       ""},
      {"host only, secure, http only, strict",
       {.Name = "tok",
        .Value = "v2",
        .Domain = "example.com",
        .Path = "/app",
        .Secure = true,
        .HTTPOnly = true,
        .SameSite = "strict"},
       "n=v; Path=/app; SameSite=strict; Secure; HttpOnly",
       ""},
      {"expiry in GMT",
       {.Name = "keep",
        .Value = "v3",
        .Domain = "example.com",
        .Path = "/",
        .Expires = at(2030, 1, 2, 3, 4, 5),
        .SameSite = "none"},
       "n=v; Path=/; SameSite=none; Expires=Wed, 02 Jan 2030 03:04:05 GMT",
       ""},
      {"upper-case same-site",
       {.Name = "sid", .Value = "secret", .Domain = "example.com", .Path = "/", .SameSite = "Lax"},
       "n=v; Path=/; SameSite=Lax",
       "orvo: cookies: Set made NSHTTPCookie {Name:sid Value: Domain:example.com Path:/ "
       "Expires:0001-01-01 00:00:00 +0000 UTC Secure:false HTTPOnly:false SameSite:lax} of "
       "{Name:sid Value: Domain:example.com Path:/ Expires:0001-01-01 00:00:00 +0000 UTC "
       "Secure:false HTTPOnly:false SameSite:Lax}"},
  };
  // A local zone must not shift the instant sent.
  const char* tz = std::getenv("TZ");
  // Copied because `setenv` may invalidate the text `getenv` returned. Afterwards `tz` is only
  // compared with null.
  std::string saved = tz != nullptr ? tz : "";
  // New York is five hours behind UTC in January, so formatting in local time would send 22:04:05
  // on 1 January instead of 03:04:05 on 2 January.
  setenv("TZ", "America/New_York", 1);
  tzset();
  auto s = store();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(setCookieHeader(c.cookie), c.header);
    base::Error err = set(s.get(), c.cookie);
    EXPECT_EQ(err ? err.Message() : "", c.error);
    // A refused cookie has nothing to read back. The first case also left a "sid" in this shared
    // store, so a search by name would find that one instead.
    if (!c.error.empty()) continue;
    std::vector<platform::Cookie> got;
    app().ListCookies(s.get(), "", [&](std::vector<platform::Cookie> list, base::Error) {
      got = std::move(list);
    });
    wk::RunPending();
    auto it = std::ranges::find(got, c.cookie.Name, &platform::Cookie::Name);
    ASSERT_NE(it, got.end());
    EXPECT_EQ(it->Domain, c.cookie.Domain);
    EXPECT_EQ(it->Path, c.cookie.Path);
    EXPECT_EQ(it->Value, c.cookie.Value);
    EXPECT_EQ(it->SameSite, c.cookie.SameSite);
    EXPECT_EQ(it->Expires, c.cookie.Expires);
  }
  // An unset TZ and an empty one mean different things to the C library, so the variable is
  // removed again if it was not there before.
  if (tz != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  s->Close();
}

// The steps build on one store: three cookies are set, listed by address, joined by a fourth
// planted directly, then deleted and cleared. Moving a step changes the lists expected after it.
TEST_F(CookieTest, ListDeleteAndClear) {
  auto s = store();
  ASSERT_FALSE(set(
      s.get(),
      {.Name = "wide", .Value = "1", .Domain = ".example.com", .Path = "/", .SameSite = "lax"}));
  ASSERT_FALSE(set(s.get(), {.Name = "safe",
                             .Value = "2",
                             .Domain = "example.com",
                             .Path = "/",
                             .Secure = true,
                             .SameSite = "lax"}));
  ASSERT_FALSE(set(
      s.get(),
      {.Name = "deep", .Value = "3", .Domain = "example.com", .Path = "/docs", .SameSite = "lax"}));
  struct List {
    const char* url;
    std::vector<std::string> names;
  };
  const List lists[] = {
      {"", {"wide", "safe", "deep"}},
      {"http://www.example.com/", {"wide"}},
      {"http://example.com/docs/a", {"wide", "deep"}},
      {"https://example.com/", {"wide", "safe"}},
      {"https://example.org/", {}},
  };
  for (const List& l : lists) {
    SCOPED_TRACE(l.url);
    base::Error err;
    EXPECT_EQ(names(s.get(), l.url, &err), l.names);
    EXPECT_FALSE(err);
  }
  base::Error bad;
  // The IPv6 bracket is never closed, so the address cannot be parsed: the call must answer with
  // an error and an empty list.
  EXPECT_TRUE(names(s.get(), "http://[::1", &bad).empty());
  EXPECT_TRUE(bad);

  // A cookie with an upper-case domain, planted as a page could, makes the
  // lower-case key ambiguous.
  Id cookieStore = send(websiteDataStoreOf(s.get()), "httpCookieStore");
  withPool([&] {
    Id props = send(classNamed("NSMutableDictionary"), "dictionary");
    for (auto [k, v] : {std::pair{"Name", "deep"},
                        {"Value", "4"},
                        {"Domain", "Example.com"},
                        {"Path", "/docs"}}) {
      send(props, "setObject:forKey:", nsString(v), nsString(k));
    }
    // Goes straight to the native store, past `SetCookie` and its demand for a lower-case domain.
    // No completion is passed, so the pending work is run below before the deletes rely on the
    // cookie.
    send(cookieStore, "setCookie:completionHandler:",
         send(classNamed("NSHTTPCookie"), "cookieWithProperties:", props), Id{0});
  });
  wk::RunPending();
  struct Delete {
    const char* name;
    platform::CookieKey key;
    std::string error;
    std::vector<std::string> left;
  };
  // The rows run in order on the same store, and `left` is what remains after each. The ambiguous
  // key must remove neither "deep" cookie, and a key with "Example.com" matches nothing, not even
  // the planted cookie spelled that way.
  const Delete deletes[] = {
      {"nothing", {"gone", "example.com", "/"}, "", {"wide", "safe", "deep", "deep"}},
      {"ambiguous",
       {"deep", "example.com", "/docs"},
       "orvo: cookies: ambiguous cookie key",
       {"wide", "safe", "deep", "deep"}},
      {"upper-case domain needs a lower-case key",
       {"deep", "Example.com", "/docs"},
       "",
       {"wide", "safe", "deep", "deep"}},
      {"one", {"wide", ".example.com", "/"}, "", {"safe", "deep", "deep"}},
  };
  for (const Delete& d : deletes) {
    SCOPED_TRACE(d.name);
    base::Error err = remove(s.get(), d.key);
    EXPECT_EQ(err ? err.Message() : "", d.error);
    EXPECT_EQ(names(s.get(), ""), d.left);
  }

  // Clearing caches keeps cookies; clearing cookies removes them.
  app().ClearBrowsingData(s.get(), {platform::SiteData::kCaches}, nullptr);
  wk::RunPending();
  // Three remain after the deletes: "safe" and both "deep" cookies.
  EXPECT_EQ(names(s.get(), "").size(), 3u);
  base::Error cleared = base::Error::New("no answer");
  app().ClearCookies(s.get(), [&](base::Error err) { cleared = err; });
  wk::RunPending();
  EXPECT_FALSE(cleared);
  EXPECT_TRUE(names(s.get(), "").empty());
  s->Close();
}

TEST_F(CookieTest, IdentifiedStoresKeepCookiesAcrossRuns) {
  auto first = store(false);
  ASSERT_FALSE(
      set(first.get(),
          {.Name = "kept", .Value = "1", .Domain = "example.com", .Path = "/", .SameSite = "lax"}));
  first->Close();
  wk::ForgetIdentifiedStores();  // as a later run of the program starts
  auto later = store(false);
  EXPECT_EQ(names(later.get(), "http://example.com/"), std::vector<std::string>{"kept"});
  later->Close();

  // Ephemeral stores share nothing, even when both are open at once under the same identifier.
  auto a = store(), b = store();
  ASSERT_FALSE(
      set(a.get(),
          {.Name = "mine", .Value = "1", .Domain = "example.com", .Path = "/", .SameSite = "lax"}));
  EXPECT_TRUE(names(b.get(), "").empty());
  a->Close();
  b->Close();
}

// The test binary runs this test again as a second program over the same data
// folder; the variable tells the second run which folder and role it has.
constexpr const char* kPeerFolderVariable = "ORVO_COOKIES_PEER_FOLDER";

TEST_F(CookieTest, IdentifiedStoresShareCookiesBetweenProcesses) {
  // Values a cookie made through its properties may hold, the characters the
  // store's own file uses among them.
  const std::map<std::string, std::string> written = {
      {"plain", "1"},
      {"tab", "a\tb"},
      {"breaks", "line\nnext\rend"},
      {"escapes", "back\\slash\\t\\"},
  };
  // The second run takes this branch and returns before the code that starts a process, so the
  // test does not start itself endlessly.
  if (const char* peer = std::getenv(kPeerFolderVariable)) {
    // `SetUp` gave this run a temporary folder of its own. Only the data folder is redirected;
    // `folder_` still names the run's own folder, so its `TearDown` leaves the first run's data in
    // place.
    wk::SetDataFolder(peer);
    auto s = store(false);
    EXPECT_EQ(values(s.get()), written);
    EXPECT_FALSE(set(s.get(), {.Name = "peer",
                               .Value = "from the second run",
                               .Domain = "example.com",
                               .Path = "/",
                               .SameSite = "lax"}));
    s->Close();
    return;
  }

  auto s = store(false);
  for (const auto& [name, value] : written) {
    ASSERT_FALSE(set(
        s.get(),
        {.Name = name, .Value = value, .Domain = "example.com", .Path = "/", .SameSite = "lax"}))
        << name;
  }
  s->Close();

  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  // The filter selects just this test in the second run. The program's path is read from /proc,
  // which ties the test to systems that have it, and both output streams are captured together for
  // the failure message.
  base::Command peer{
      .Path = std::filesystem::read_symlink("/proc/self/exe").string(),
      .Args = {std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name()},
      .Env = base::Environment::InheritWith({std::string(kPeerFolderVariable) + "=" + folder_}),
      .Stdout = base::Output::Capture(),
      .Stderr = base::Output::SameAsStdout(),
  };
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(peer));
  ASSERT_TRUE(ran.has_value()) << ran.error().Message();
  // Failed expectations in the second run make its exit status nonzero, which is how they fail
  // this run too.
  ASSERT_TRUE(ran->Status.Success()) << ran->Stdout;

  wk::ForgetIdentifiedStores();  // this program's store was read before the peer wrote
  auto later = store(false);
  std::map<std::string, std::string> expected = written;
  expected["peer"] = "from the second run";
  EXPECT_EQ(values(later.get()), expected);
  later->Close();
}

// The stand-in's Set-Cookie parsing, which SetCookie relies on.
TEST_F(CookieTest, SetCookieHeadersParseAsBrowsersDo) {
  struct Case {
    const char* header;
    const char* url;
    int count;
    const char* domain;
    const char* path;
    bool session;
  };
  // Without a usable Path attribute the path comes from the address: /x/y gives "/x". An
  // unreadable Expires is ignored and leaves a session cookie, while Max-Age=60 ends that. A
  // foreign domain, a missing equals sign or an empty name yields no cookie.
  const Case cases[] = {
      {"a=1", "http://Example.com/x/y", 1, "example.com", "/x", true},
      {"a=1; Path=relative", "http://example.com/", 1, "example.com", "/", true},
      {"a=1; Domain=.Example.com; Max-Age=60", "http://www.example.com/", 1, ".example.com", "/",
       false},
      {"a=1; Expires=soon", "http://example.com/", 1, "example.com", "/", true},
      {"a=1; Domain=other.org", "http://example.com/", 0, "", "", true},
      {"no-equals", "http://example.com/", 0, "", "", true},
      {"=1", "http://example.com/", 0, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    withPool([&] {
      // The key is `first` and the value `second`; their addresses are passed below as C arrays of
      // one element, matching the count of 1.
      std::pair<Id, Id> entry{nsString("Set-Cookie"), nsString(c.header)};
      Id headers =
          send(classNamed("NSDictionary"), "dictionaryWithObjects:forKeys:count:", &entry.second,
               &entry.first, std::uint64_t{1});
      std::vector<Id> made =
          arrayItems(send(classNamed("NSHTTPCookie"),
                          "cookiesWithResponseHeaderFields:forURL:", headers, nsURL(c.url)));
      // Inside the lambda a failed ASSERT leaves only the lambda, so the remaining cases still
      // run.
      ASSERT_EQ(static_cast<int>(made.size()), c.count);
      if (made.empty()) return;
      platform::Cookie got = readCookie(made[0]);
      EXPECT_EQ(got.Domain, c.domain);
      EXPECT_EQ(got.Path, c.path);
      EXPECT_EQ(got.Expires == base::TimePoint{}, c.session);
    });
  }
}

TEST_F(CookieTest, WithoutCookieStoreEveryOperationIsUnsupported) {
  auto s = store();
  struct Case {
    const char* cls;
    const char* selector;
  };
  // Either selector missing on its own must turn off all four operations, including those that
  // never read a same-site policy themselves.
  for (Case c :
       {Case{"WKWebsiteDataStore", "httpCookieStore"}, Case{"NSHTTPCookie", "sameSitePolicy"}}) {
    SCOPED_TRACE(c.selector);
    wk::SetSelectorAvailable(c.cls, c.selector, false);
    std::vector<base::Error> errs;
    auto keep = [&](base::Error err) { errs.push_back(err); };
    app().ListCookies(s.get(), "", [&](auto, base::Error err) { keep(err); });
    app().SetCookie(s.get(), {.Name = "a", .Domain = "example.com", .Path = "/"}, keep);
    app().DeleteCookie(s.get(), {"a", "example.com", "/"}, keep);
    app().ClearCookies(s.get(), keep);
    ASSERT_EQ(errs.size(), 4u);  // at once, before WebKit could answer
    for (const base::Error& err : errs) {
      EXPECT_TRUE(base::Is(err, platform::ErrUnsupported()));
      EXPECT_TRUE(err.Message().starts_with("orvo: cookies: requires macOS 10.15 or newer: "));
    }
    // Restored within the loop so that the next case lacks only its own selector.
    wk::ResetSelectors();
  }
  s->Close();
}

}  // namespace
}  // namespace orvo::darwin::backend
