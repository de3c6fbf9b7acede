// Cookies of website data stores through WebKit's cookie store.

#include "orvo/internal/darwin/backend/webview/cookies.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "base/ascii.h"
#include "base/url.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/webview/session.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/cookie.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kCookieFoundationPath =
    "/System/Library/Frameworks/Foundation.framework/Foundation";

// The framework is opened on the first call and the handle is kept for the rest of the process.
void* cookieFoundation() {
  static void* handle = mustDlopen(kCookieFoundationPath);
  return handle;
}

// WebKit may answer off the main thread; completions always run on it.
void cookieOnMain(std::function<void()> fn) {
  Backend* b = current();
  // Already on the main thread, fn runs before this returns. Without a backend there is no queue
  // to hand it to, so it also runs at once.
  if (onMainThread() || b == nullptr) {
    fn();
  } else {
    b->runOnMain(std::move(fn));
  }
}

std::string cookieLower(std::string_view s) { return base::ToLowerASCII(s); }

// The cookie store of the chosen store, or the unsupported error where the
// system lacks it or same-site policies.
base::Result<Id> cookieStoreOf(platform::DataStore* store) {
  Id native = websiteDataStoreOf(store);
  // A throwaway cookie is made only to ask whether this system's NSHTTPCookie knows same-site
  // policies, and is released right after the question.
  Id cookie = send(send(classNamed("NSHTTPCookie"), "alloc"), "init");
  bool sameSite = cookie != 0 && respondsTo(cookie, "sameSitePolicy");
  release(cookie);
  if (!respondsTo(native, "httpCookieStore") || !sameSite) {
    return std::unexpected(base::Error::Wrapping(
        "orvo: cookies: requires macOS 10.15 or newer: " + platform::ErrUnsupported().Message(),
        platform::ErrUnsupported()));
  }
  // The store is borrowed. A caller that uses it after its pool has ended must retain it, as
  // deleteCookie does.
  return Id(send(native, "httpCookieStore"));
}

std::string timeText(base::TimePoint t, const char* layout) {
  std::time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
  // Broken down in UTC, because the layouts used here print a literal UTC or GMT after the time.
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, layout, &tm);
  return buf;
}

// A cookie as a record with its field names, its value left out.
std::string describe(platform::Cookie c) {
  // The cookie is taken by value, so clearing it leaves the caller's copy alone and keeps the
  // secret part out of error messages.
  c.Value.clear();
  std::string expires = c.Expires == base::TimePoint{}
                            ? "0001-01-01 00:00:00 +0000 UTC"
                            : timeText(c.Expires, "%Y-%m-%d %H:%M:%S +0000 UTC");
  return fmt::format(
      "{{Name:{} Value:{} Domain:{} Path:{} Expires:{} Secure:{} HTTPOnly:{} SameSite:{}}}", c.Name,
      c.Value, c.Domain, c.Path, expires, c.Secure, c.HTTPOnly, c.SameSite);
}

// Expires is not compared. readCookie gives whole seconds, so a finer time would count as a
// difference.
bool sameCookie(const platform::Cookie& a, const platform::Cookie& b) {
  return a.Name == b.Name && a.Domain == b.Domain && a.Path == b.Path && a.Value == b.Value &&
         a.Secure == b.Secure && a.HTTPOnly == b.HTTPOnly && a.SameSite == b.SameSite;
}

base::Error setCookieError() {
  return base::Error::New("orvo: cookies: Set could not construct NSHTTPCookie");
}

}  // namespace

// Domain and policy are lower-cased, so they can be compared directly with the framework's cookies
// and keys. A cookie without a policy reads as "none".
platform::Cookie readCookie(Id cookie) {
  platform::Cookie c{.Name = goString(send(cookie, "name")),
                     .Value = goString(send(cookie, "value")),
                     .Domain = cookieLower(goString(send(cookie, "domain"))),
                     .Path = goString(send(cookie, "path")),
                     .Secure = sendBool(cookie, "isSecure"),
                     .HTTPOnly = sendBool(cookie, "isHTTPOnly")};
  Id sameSite = send(cookie, "sameSitePolicy");
  c.SameSite = sameSite == 0 ? "none" : cookieLower(goString(sameSite));
  Id expires = send(cookie, "expiresDate");
  // A session cookie keeps the zero Expires. Otherwise fractions are cut off: 12.9 seconds becomes
  // 12.
  if (expires != 0 && !sendBool(cookie, "isSessionOnly")) {
    auto secs = static_cast<std::int64_t>(sendTyped<double()>(expires, "timeIntervalSince1970"));
    c.Expires = base::TimePoint(std::chrono::seconds(secs));
  }
  return c;
}

// "n=v" is a placeholder that setCookie replaces later, so a name or value containing ";" cannot
// break the header apart. Domain is written only with a leading dot; without one the cookie
// belongs to the URL's host alone. ".example.org" with path "/" and "lax" gives "n=v; Path=/;
// SameSite=lax; Domain=.example.org".
std::string setCookieHeader(const platform::Cookie& c) {
  std::string h = "n=v; Path=" + c.Path + "; SameSite=" + c.SameSite;
  if (c.Domain.starts_with('.')) h += "; Domain=" + c.Domain;
  if (c.Expires != base::TimePoint{})
    h += "; Expires=" + timeText(c.Expires, "%a, %d %b %Y %H:%M:%S GMT");
  if (c.Secure) h += "; Secure";
  if (c.HTTPOnly) h += "; HttpOnly";
  return h;
}

void listCookies(platform::DataStore* store, const std::string& address,
                 std::function<void(std::vector<platform::Cookie>, base::Error)> done) {
  if (!address.empty()) {
    // A malformed address fails before any native call is made. An empty one is valid and lists
    // every cookie.
    if (auto u = base::ParseURL(address); !u) return done({}, u.error());
  }
  withPool([&] {
    auto cs = cookieStoreOf(store);
    if (!cs) return done({}, cs.error());
    // The answer may come after this function has returned, so the block captures its values by
    // copy.
    Id block = newBlock<void(Id)>([address, done](Id cookies) {
      std::vector<platform::Cookie> list;
      // The cookies are turned into C++ values inside the pool; what then moves to the main thread
      // holds no native objects.
      withPool([&] {
        for (Id item : arrayItems(cookies)) {
          platform::Cookie c = readCookie(item);
          if (address.empty() || platform::CookieMatchesURL(c, address))
            list.push_back(std::move(c));
        }
      });
      cookieOnMain(
          [done, list = std::move(list)]() mutable { done(std::move(list), base::Error()); });
    });
    send(*cs, "getAllCookies:", block);
    // Gives up this function's own reference once the call has been made.
    releaseBlock(block);
  });
}

void setCookie(platform::DataStore* store, const platform::Cookie& cookie,
               std::function<void(base::Error)> done) {
  withPool([&] {
    auto cs = cookieStoreOf(store);
    if (!cs) return done(cs.error());
    std::string host = cookie.Domain.starts_with('.') ? cookie.Domain.substr(1) : cookie.Domain;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string url = std::string(cookie.Secure ? "https" : "http") + "://" + host + "/";
    std::pair<Id, Id> entry{nsString("Set-Cookie"), nsString(setCookieHeader(cookie))};
    // The method takes C arrays; with a count of 1, the addresses of the pair's value and key
    // serve as arrays of one element.
    Id headers =
        send(classNamed("NSDictionary"), "dictionaryWithObjects:forKeys:count:", &entry.second,
             &entry.first, std::uint64_t{1});
    Id parsed = send(classNamed("NSHTTPCookie"), "cookiesWithResponseHeaderFields:forURL:", headers,
                     nsURL(url));
    std::vector<Id> made = parsed == 0 ? std::vector<Id>{} : arrayItems(parsed);
    // Anything but exactly one parsed cookie means that the attributes were not accepted.
    if (made.size() != 1) return done(setCookieError());
    Id props = send(send(made[0], "properties"), "mutableCopy");
    // The real name and value replace the placeholders here, without passing through the header
    // parser.
    send(props, "setObject:forKey:", nsString(cookie.Name),
         constString(cookieFoundation(), "NSHTTPCookieName"));
    send(props, "setObject:forKey:", nsString(cookie.Value),
         constString(cookieFoundation(), "NSHTTPCookieValue"));
    Id final = send(classNamed("NSHTTPCookie"), "cookieWithProperties:", props);
    release(props);
    if (final == 0) return done(setCookieError());
    platform::Cookie back = readCookie(final);
    // NSHTTPCookie may adjust or drop what it was given. Reading it back catches that before the
    // cookie reaches the store, so a mismatch changes nothing there.
    if (!sameCookie(back, cookie)) {
      return done(base::Error::New(fmt::format("orvo: cookies: Set made NSHTTPCookie {} of {}",
                                               describe(back), describe(cookie))));
    }
    // WebKit's completion carries no error, so once the cookie is handed over the outcome is
    // reported as success.
    Id block = newBlock<void()>([done] { cookieOnMain([done] { done(base::Error()); }); });
    send(*cs, "setCookie:completionHandler:", final, block);
    releaseBlock(block);
  });
}

void deleteCookie(platform::DataStore* store, const platform::CookieKey& key,
                  std::function<void(base::Error)> done) {
  withPool([&] {
    auto cs = cookieStoreOf(store);
    if (!cs) return done(cs.error());
    // Held across two asynchronous steps. Each of the three outcomes below releases it exactly
    // once.
    Id cookieStore = retain(*cs);
    Id block = newBlock<void(Id)>([cookieStore, key, done](Id cookies) {
      // Keeps the array alive during the hop to the main thread; it is released after the matches
      // have been dealt with.
      Id array = retain(cookies);
      cookieOnMain([cookieStore, array, key, done] {
        withPool([&] {
          std::vector<Id> matches;
          for (Id c : arrayItems(array)) {
            if (goString(send(c, "name")) == key.Name &&
                cookieLower(goString(send(c, "domain"))) == key.Domain &&
                goString(send(c, "path")) == key.Path) {
              matches.push_back(c);
            }
          }
          // With two or more matches nothing is deleted, since the key does not say which one is
          // meant. With no match the cookie is already gone, which counts as success.
          if (matches.size() >= 2) {
            release(cookieStore);
            done(base::Error::New("orvo: cookies: ambiguous cookie key"));
          } else if (matches.size() == 1) {
            // Needs its own reference, because the array is released before the deletion
            // completes.
            Id cookie = retain(matches[0]);
            Id deleted = newBlock<void()>([cookieStore, cookie, done] {
              cookieOnMain([cookieStore, cookie, done] {
                release(cookie);
                release(cookieStore);
                done(base::Error());
              });
            });
            send(cookieStore, "deleteCookie:completionHandler:", cookie, deleted);
            releaseBlock(deleted);
          } else {
            release(cookieStore);
            done(base::Error());
          }
        });
        release(array);
      });
    });
    send(cookieStore, "getAllCookies:", block);
    releaseBlock(block);
  });
}

void clearCookies(platform::DataStore* store, std::function<void(base::Error)> done) {
  bool supported = withPool([&] {
    auto cs = cookieStoreOf(store);
    if (!cs) done(cs.error());
    return cs.has_value();
  });
  // The error has already gone to done, so going on would call it a second time.
  if (!supported) return;
  removeData(store, {platform::SiteData::kCookies}, [done] { done(base::Error()); });
}

}  // namespace orvo::darwin::backend
