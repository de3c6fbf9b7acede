// NSHTTPCookie with Set-Cookie parsing after RFC 6265, NSUUID, and the
// cookie store of each website data store; identified stores keep their
// cookies in a file under the data folder, so one identifier finds the same
// cookies in a later run.

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "base/std_log.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/webkit/objects.h"

namespace standin::webkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::Object;

constexpr std::string_view kFoundationPath =
    "/System/Library/Frameworks/Foundation.framework/Foundation";

// Foundation's property keys and their values.
constexpr std::pair<std::string_view, std::string_view> kPropertyKeys[] = {
    {"NSHTTPCookieName", "Name"},
    {"NSHTTPCookieValue", "Value"},
    {"NSHTTPCookieDomain", "Domain"},
    {"NSHTTPCookiePath", "Path"},
    {"NSHTTPCookieExpires", "Expires"},
    {"NSHTTPCookieSecure", "Secure"},
    {"NSHTTPCookieSameSitePolicy", "SameSite"},
};

// The object is a thin shell around a record. Stores keep the records, so cookie objects are made
// on demand and changing a store does not alter ones already handed out.
struct CookieObject : Object {
  CookieRecord rec;
};

// Holds the lower-case form, which also serves as the map key and folder name of an identified
// store.
struct UuidObject : Object {
  std::string text;
};

// The parameter is unsigned char because tolower is undefined for the negative values a plain char
// can hold in non-ASCII text.
std::string lowerAscii(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Strips spaces and tabs only, the whitespace RFC 6265 names, and leaves those inside the text
// alone.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

Id autoreleasedText(std::string_view s) {
  Id t = darwin::NewString(s);
  darwin::Autorelease(t);
  return t;
}

// The date comes from a "dateWith" constructor, so it belongs to the autorelease pool and callers
// must not release it.
Id newDateAt(double seconds) {
  Id cls = darwin::GetRuntime().FindClass("NSDate")->AsId();
  return darwin::Send<Id>(cls, "dateWithTimeIntervalSince1970:", seconds);
}

double secondsOf(Id date) { return darwin::Send<double>(date, "timeIntervalSince1970"); }

// Cookie dates in the form servers send ("Wed, 21 Oct 2015 07:28:00 GMT",
// also with dashes); nothing for anything else, which leaves the attribute
// ignored as RFC 6265 asks.
std::optional<double> parseCookieDate(const std::string& text) {
  for (const char* layout :
       {"%a, %d %b %Y %H:%M:%S GMT", "%a, %d-%b-%Y %H:%M:%S GMT", "%a, %d-%b-%y %H:%M:%S GMT"}) {
    struct tm tm {};
    const char* end = strptime(text.c_str(), layout, &tm);
    // The layout has to use up the whole text; anything after "GMT" rejects it. timegm reads the
    // fields as UTC whatever the machine's time zone, so "Wed, 21 Oct 2015 07:28:00 GMT" gives
    // 1445412480.
    if (end != nullptr && *end == '\0') return static_cast<double>(timegm(&tm));
  }
  return std::nullopt;
}

// Expects both names in lower case already, as its caller passes them.
bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  // The dot keeps the match on a label boundary. For "app.example.com" and "example.com" it looks
  // at index 15 - 11 - 1 = 3, a dot; for "badexample.com" index 2 is "d" and the match fails.
  // Testing the size first keeps the subtraction from wrapping below zero.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// Drops everything from the last slash on: "/a/b" gives "/a" and "/a" gives "/". Without a leading
// slash the result is "/" too.
std::string defaultPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return "/";
  auto slash = path.rfind('/');
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// One Set-Cookie line for a request to host and path; nothing when RFC 6265
// says to ignore it.
std::optional<CookieRecord> parseSetCookie(std::string_view line, const std::string& host,
                                           std::string_view path, double now) {
  // With no semicolon the find returns npos and the pair is the whole line. The first "=" divides
  // it, so "a=b=c" has the name "a" and the value "b=c".
  std::string_view pair = line.substr(0, line.find(';'));
  auto eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  CookieRecord c{.name = trimmed(pair.substr(0, eq)), .value = trimmed(pair.substr(eq + 1))};
  if (c.name.empty()) return std::nullopt;
  // Without a Domain attribute the cookie keeps the bare host. The missing leading dot is what
  // tells it from a cookie meant for subdomains too.
  c.domain = host;
  c.path = defaultPath(path);
  // Kept apart from expires until the loop ends, because Max-Age wins over Expires whichever comes
  // first.
  std::optional<double> maxAge;
  // The size test matters: with no semicolon, pair.size() + 1 lies beyond the end and substr would
  // throw. For "a=1; Path=/x" the rest is " Path=/x". The loop guards its own step in the same
  // way.
  std::string_view rest = line.size() > pair.size() ? line.substr(pair.size() + 1) : "";
  while (!rest.empty()) {
    std::string_view attr = rest.substr(0, rest.find(';'));
    rest = attr.size() < rest.size() ? rest.substr(attr.size() + 1) : "";
    auto aeq = attr.find('=');
    std::string key = lowerAscii(trimmed(attr.substr(0, aeq)));
    std::string val = aeq == std::string_view::npos ? "" : trimmed(attr.substr(aeq + 1));
    if (key == "expires") {
      // A date that does not parse leaves an earlier Expires in force; of several readable ones
      // the last counts.
      if (auto t = parseCookieDate(val)) c.expires = *t;
    } else if (key == "max-age") {
      char* end = nullptr;
      long long n = std::strtoll(val.c_str(), &end, 10);
      // The number must fill the whole value, or the attribute is ignored. With now at 1000,
      // "3600" gives 4600, while zero or less gives 0, a time long past.
      if (!val.empty() && end != nullptr && *end == '\0') maxAge = n <= 0 ? 0.0 : now + n;
    } else if (key == "domain" && !val.empty()) {
      std::string d = lowerAscii(val.front() == '.' ? val.substr(1) : val);
      // A domain that does not cover the host rejects the whole cookie, so a server cannot set one
      // for an unrelated site.
      if (!domainMatches(host, d)) return std::nullopt;
      // The leading dot marks a domain cookie. From host "app.example.com", "Domain=.Example.com"
      // is stripped and lowered to "example.com", matches, and is stored as ".example.com".
      c.domain = "." + d;
    } else if (key == "path") {
      // A value not starting with a slash is ignored and the path found so far stays.
      if (!val.empty() && val.front() == '/') c.path = val;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    } else if (key == "samesite") {
      std::string s = lowerAscii(val);
      // Other values, "none" included, leave the field as it was, and sameSitePolicy then answers
      // nil unless an earlier attribute set it.
      if (s == "lax" || s == "strict") c.sameSite = s;
    }
  }
  if (maxAge) c.expires = *maxAge;
  return c;
}

// The caller owns the result and must release or autorelease it. The record is copied in, so the
// object does not depend on the store it came from.
Id newCookie(const CookieRecord& rec) {
  auto& c = darwin::Make<CookieObject>(*darwin::GetRuntime().FindClass("NSHTTPCookie"));
  c.rec = rec;
  return c.AsId();
}

Id cookieName(CookieObject& c) { return autoreleasedText(c.rec.name); }
Id cookieValue(CookieObject& c) { return autoreleasedText(c.rec.value); }
Id cookieDomain(CookieObject& c) { return autoreleasedText(c.rec.domain); }
Id cookiePath(CookieObject& c) { return autoreleasedText(c.rec.path); }
bool cookieSecure(CookieObject& c) { return c.rec.secure; }
bool cookieHTTPOnly(CookieObject& c) { return c.rec.httpOnly; }
// A cookie without an expiry is a session cookie; nothing else decides it.
bool cookieSessionOnly(CookieObject& c) { return !c.rec.expires; }
Id cookieExpires(CookieObject& c) { return c.rec.expires ? newDateAt(*c.rec.expires) : 0; }
Id cookieSameSite(CookieObject& c) {
  return c.rec.sameSite.empty() ? 0 : autoreleasedText(c.rec.sameSite);
}

// The reverse of cookieWithProperties: both use the same keys, so a cookie can be rebuilt from its
// own dictionary.
Id cookieProperties(CookieObject& c) {
  std::vector<std::pair<Id, Id>> entries;
  auto add = [&](std::string_view key, Id value) {
    // Absent values are left out, so a session cookie has no "Expires" entry. The list owns a
    // reference to each key and value until the dictionary has been built, and the loop after it
    // gives them back.
    if (value != 0) entries.emplace_back(darwin::NewString(key), darwin::Retained(value));
  };
  add("Name", cookieName(c));
  add("Value", cookieValue(c));
  add("Domain", cookieDomain(c));
  add("Path", cookiePath(c));
  add("Expires", cookieExpires(c));
  if (c.rec.secure) add("Secure", autoreleasedText("TRUE"));
  if (c.rec.httpOnly) add("HttpOnly", autoreleasedText("TRUE"));
  add("SameSite", cookieSameSite(c));
  Id dict = darwin::NewDictionary(entries);
  for (auto& [k, v] : entries) {
    darwin::Release(k);
    darwin::Release(v);
  }
  darwin::Autorelease(dict);
  return dict;
}

// Compares keys by their text, so a constant and an equal string made by the program both match.
// The value is borrowed from the dictionary, with 0 for a missing key.
Id entryOf(Id dict, std::string_view key) {
  for (const auto& [k, v] : darwin::ObjectAs<darwin::DictionaryObject>(dict).Entries()) {
    if (darwin::TextOf(k) == key) return v;
  }
  return 0;
}

// Foundation wants a name, a value, a domain and a path; nil otherwise.
Id cookieWithProperties(ClassRec&, Id props) {
  if (props == 0) return 0;
  Id name = entryOf(props, "Name"), value = entryOf(props, "Value");
  Id domain = entryOf(props, "Domain"), path = entryOf(props, "Path");
  if (name == 0 || value == 0 || domain == 0 || path == 0) return 0;
  CookieRecord rec{.name = darwin::TextOf(name),
                   .value = darwin::TextOf(value),
                   .domain = darwin::TextOf(domain),
                   .path = darwin::TextOf(path)};
  if (Id e = entryOf(props, "Expires")) rec.expires = secondsOf(e);
  // The key's presence decides, not its text. This fits cookieProperties, which omits the key for
  // a cookie that is not secure.
  rec.secure = entryOf(props, "Secure") != 0;
  rec.httpOnly = entryOf(props, "HttpOnly") != 0;
  if (Id s = entryOf(props, "SameSite")) rec.sameSite = lowerAscii(darwin::TextOf(s));
  Id c = newCookie(rec);
  darwin::Autorelease(c);
  return c;
}

// Reads host and path from the URL's text, then turns each Set-Cookie entry that parses into a
// cookie object. Rejected entries are skipped without affecting the others.
Id cookiesWithHeaders(ClassRec&, Id headers, Id url) {
  std::vector<Id> made;
  std::string address = darwin::TextOf(darwin::Send<Id>(url, "absoluteString"));
  std::string host, path = "/";
  if (auto s = address.find("://"); s != std::string::npos) {
    std::string rest = address.substr(s + 3);
    auto p = rest.find('/');
    host = rest.substr(0, p);
    if (p != std::string::npos) path = rest.substr(p);
    if (!host.empty() && host.front() == '[') {
      // An IPv6 host has colons of its own, so the cut is made after the bracket: "[::1]:8080"
      // becomes "[::1]", where cutting at the first colon would leave "[".
      host = host.substr(0, host.find(']') + 1);
    } else {
      host = host.substr(0, host.find(':'));
    }
  }
  host = lowerAscii(host);
  double now =
      secondsOf(darwin::Send<Id>(darwin::GetRuntime().FindClass("NSDate")->AsId(), "date"));
  for (const auto& [k, v] : darwin::ObjectAs<darwin::DictionaryObject>(headers).Entries()) {
    // HTTP header names ignore letter case, so "Set-Cookie" and "set-cookie" both count.
    if (lowerAscii(darwin::TextOf(k)) != "set-cookie") continue;
    if (auto rec = parseSetCookie(darwin::TextOf(v), host, path, now))
      made.push_back(newCookie(*rec));
  }
  Id array = darwin::NewArray(made);
  for (Id c : made) darwin::Release(c);
  darwin::Autorelease(array);
  return array;
}

// Accepts 36 characters: hex digits with dashes at positions 8, 13, 18 and 23. Lowering the text
// first makes both spellings of an identifier lead to the same store.
Id uuidInit(UuidObject& u, Id text) {
  std::string s = lowerAscii(darwin::TextOf(text));
  bool ok = s.size() == 36;
  for (std::size_t i = 0; ok && i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    ok = dash ? s[i] == '-' : std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
  }
  if (!ok) {
    // A failing init gives up the object that alloc made, because the caller replaces its pointer
    // with the nil result and could no longer release it.
    darwin::Release(u.AsId());
    return 0;
  }
  u.text = s;
  return u.AsId();
}

// Foundation prints identifiers in capitals, while the stored text is lower case.
Id uuidString(UuidObject& u) {
  std::string upper = u.text;
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return autoreleasedText(upper);
}

// HOME is read once, at first use. The reference lets SetDataFolder replace the result; stores
// opened before that keep the path they were given.
std::string& dataFolder() {
  static std::string folder = [] {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/Library/WebKit/WebsiteDataStore";
  }();
  return folder;
}

// Each entry owns its store's creation reference, so a store lives on even after the program lets
// go of it.
std::map<std::string, Id>& identifiedStores() {
  static std::map<std::string, Id> stores;
  return stores;
}

// A cookie made through its properties may hold any character, a tab or a
// line break too, so the text fields escape the backslash, tab and line
// breaks that would split a record.
std::string escapedCookieField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      // Doubling the backslash keeps the text reversible: a typed backslash followed by "t" is
      // written with two backslashes and does not come back as a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// The field as written, or nullopt for an escape no writer makes.
std::optional<std::string> unescapedCookieField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the field is refused before text[i]
    // would be read past the end.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// One cookie a line: name, value, domain, path, expiry (empty for a session
// cookie), secure, http-only and same-site, separated by tabs.
void saveCookies(const StoreObject& s) {
  // A store without a file keeps its cookies in memory.
  if (s.file.empty()) return;
  std::filesystem::create_directories(std::filesystem::path(s.file).parent_path());
  // The whole file is rewritten on each save, so the list in memory must already hold what was on
  // disk.
  std::ofstream out(s.file, std::ios::trunc);
  for (const CookieRecord& c : s.cookies) {
    out << escapedCookieField(c.name) << '\t' << escapedCookieField(c.value) << '\t'
        << escapedCookieField(c.domain) << '\t' << escapedCookieField(c.path) << '\t'
        << (c.expires ? std::to_string(static_cast<long long>(*c.expires)) : "") << '\t' << c.secure
        << '\t' << c.httpOnly << '\t' << c.sameSite << '\n';
  }
}

// A file that does not exist yet simply gives no lines, leaving a new store empty.
void loadCookies(StoreObject& s) {
  std::ifstream in(s.file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    // Splitting comes before unescaping, while a tab inside a field is still a backslash and a
    // "t". Seven tabs give seven pieces here and the push after the loop adds the eighth, even if
    // it is empty.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() != 8) continue;  // a damaged line is dropped, as a browser drops bad records
    std::optional<std::string> name = unescapedCookieField(f[0]);
    std::optional<std::string> value = unescapedCookieField(f[1]);
    std::optional<std::string> domain = unescapedCookieField(f[2]);
    std::optional<std::string> path = unescapedCookieField(f[3]);
    if (!name || !value || !domain || !path) continue;
    CookieRecord c{.name = std::move(*name),
                   .value = std::move(*value),
                   .domain = std::move(*domain),
                   .path = std::move(*path)};
    if (!f[4].empty()) c.expires = std::strtod(f[4].c_str(), nullptr);
    c.secure = f[5] == "1";
    c.httpOnly = f[6] == "1";
    c.sameSite = f[7];
    s.cookies.push_back(std::move(c));
  }
}

}  // namespace

// One identifier yields the same object for as long as it stays in the map. The result is
// borrowed, since the map owns the reference.
Id DataStoreForIdentifier(ClassRec& cls, Id uuid) {
  std::string id = darwin::ObjectAs<UuidObject>(uuid).text;
  auto& stores = identifiedStores();
  if (auto it = stores.find(id); it != stores.end()) return it->second;
  auto& s = darwin::Make<StoreObject>(cls);
  s.SetValue("persistent", true);
  s.file = dataFolder() + "/" + id + "/cookies";
  // The file name has to be set first, and loading has to come before any change: a save from an
  // unloaded store would overwrite the cookies on disk.
  loadCookies(s);
  stores[id] = s.AsId();  // kept for the process, as WebKit keeps identified stores
  return s.AsId();
}

// Made at first request and the same object afterwards. The store owns it, while the pointer back
// is plain; retaining in both directions would keep the pair alive for good.
Id HttpCookieStore(StoreObject& s) {
  if (s.cookieStore == 0) {
    Id cls = darwin::GetRuntime().FindClass("WKHTTPCookieStore")->AsId();
    s.cookieStore = darwin::Send<Id>(cls, "new");
    darwin::ObjectAs<CookieStoreObject>(s.cookieStore).store = &s;
  }
  return s.cookieStore;
}

namespace {

// The block is copied because it must outlive the caller's stack frame until the queue reaches it.
// Without a completion nothing is posted.
void answerLater(Id completion, std::function<void(Id block)> call) {
  if (completion == 0) return;
  Id block = darwin::Id(darwin::BlockCopy(reinterpret_cast<void*>(completion)));
  Post([block, call = std::move(call)] {
    call(block);
    darwin::BlockRelease(block);
  });
}

// Value and flags do not count. A host cookie for "example.com" and a domain cookie for
// ".example.com" are different cookies and can both be stored.
bool sameKey(const CookieRecord& a, const CookieRecord& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

// The list is taken now, not when the completion runs, so cookies set in between do not appear in
// it. Once the data store is gone the list is empty.
void getAllCookies(CookieStoreObject& cs, Id completion) {
  std::vector<Id> made;
  if (cs.store != nullptr) {
    for (const CookieRecord& c : cs.store->cookies) made.push_back(newCookie(c));
  }
  Id array = darwin::NewArray(made);
  for (Id c : made) darwin::Release(c);
  // The array's creation reference passes to the callback, which releases it after the block has
  // returned.
  answerLater(completion, [array](Id block) {
    darwin::InvokeBlock<void(Id)>(block, array);
    darwin::Release(array);
  });
}

void setCookie(CookieStoreObject& cs, Id cookie, Id completion) {
  if (cs.store != nullptr) {
    const CookieRecord& rec = darwin::ObjectAs<CookieObject>(cookie).rec;
    // The old cookie of the same key goes first, so a key is stored once and a replaced cookie
    // moves to the end. The file is saved before the completion is queued, so it is current when
    // the program hears back.
    std::erase_if(cs.store->cookies, [&](const CookieRecord& c) { return sameKey(c, rec); });
    cs.store->cookies.push_back(rec);
    saveCookies(*cs.store);
  }
  answerLater(completion, [](Id block) { darwin::InvokeBlock<void()>(block); });
}

void deleteCookie(CookieStoreObject& cs, Id cookie, Id completion) {
  if (cs.store != nullptr) {
    const CookieRecord& rec = darwin::ObjectAs<CookieObject>(cookie).rec;
    // Matches by key, so a cookie object with an outdated value still deletes the stored one.
    std::erase_if(cs.store->cookies, [&](const CookieRecord& c) { return sameKey(c, rec); });
    saveCookies(*cs.store);
  }
  answerLater(completion, [](Id block) { darwin::InvokeBlock<void()>(block); });
}

}  // namespace

StoreObject::~StoreObject() {
  if (cookieStore != 0) {
    // The program may still hold the cookie store after its data store is gone. Clearing the
    // pointer turns its later calls into ones that store nothing but still complete.
    darwin::ObjectAs<CookieStoreObject>(cookieStore).store = nullptr;
    darwin::Release(cookieStore);
  }
}

// Saving the empty list truncates the file too; otherwise an identified store would bring its
// cookies back in a later run.
void ClearStoredCookies(StoreObject& s) {
  s.cookies.clear();
  saveCookies(s);
}

void DefineCookies(darwin::Runtime& rt) {
  // Publishes the dictionary keys under Foundation's constant names: the program reads
  // NSHTTPCookieName and gets "Name", the text entryOf looks for.
  for (auto [constant, value] : kPropertyKeys)
    darwin::AddLibraryConstant(kFoundationPath, constant, value);
  ClassBuilder<CookieObject>(rt, "NSHTTPCookie", "NSObject")
      .Method<&AnswersSelector>("respondsToSelector:")
      .Method<&cookieName>("name")
      .Method<&cookieValue>("value")
      .Method<&cookieDomain>("domain")
      .Method<&cookiePath>("path")
      .Method<&cookieSecure>("isSecure")
      .Method<&cookieHTTPOnly>("isHTTPOnly")
      .Method<&cookieSessionOnly>("isSessionOnly")
      .Method<&cookieExpires>("expiresDate")
      .Method<&cookieSameSite>("sameSitePolicy")
      .Method<&cookieProperties>("properties")
      .ClassMethod<&cookieWithProperties>("cookieWithProperties:")
      .ClassMethod<&cookiesWithHeaders>("cookiesWithResponseHeaderFields:forURL:");
  ClassBuilder<UuidObject>(rt, "NSUUID", "NSObject")
      .Method<&uuidInit>("initWithUUIDString:")
      .Method<&uuidString>("UUIDString");
  ClassBuilder<CookieStoreObject>(rt, "WKHTTPCookieStore", "NSObject")
      .Method<&getAllCookies>("getAllCookies:")
      .Method<&setCookie>("setCookie:completionHandler:")
      .Method<&deleteCookie>("deleteCookie:completionHandler:");
}

void SetDataFolder(std::string_view folder) { dataFolder() = std::string(folder); }

// The files stay, so the next request for an identifier builds a new store from disk, much as a
// new run would. A store still retained elsewhere lives on as a separate object.
void ForgetIdentifiedStores() {
  for (auto& [id, store] : identifiedStores()) darwin::Release(store);
  identifiedStores().clear();
}

std::vector<CookieRecord> StoredCookies(Id store) {
  return darwin::ObjectAs<StoreObject>(store).cookies;
}

}  // namespace standin::webkit
