/*
 * Answers proxy questions from settings and PAC results that tests put into one shared state.
 * SetSystemProxySettings and SetAutoConfigAnswer fill that state, CFNetworkCopySystemProxySettings
 * turns it into a dictionary, and CFNetworkCopyProxiesForURL reads such a dictionary to list the
 * proxies for a URL. A PAC script is not evaluated: starting a run looks up its prepared answer
 * and returns a run loop source, which delivers that answer through the callback once the source
 * is scheduled and its loop runs. InstallCFNetwork registers the entry points and constants under
 * their library paths, so it has to run before they can be looked up there.
 */
#include "standin/darwin/cfnetwork.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "base/ascii.h"
#include "base/url.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/darwin/objc_api.h"

// File-local names live in a namespace of their own, as the package's files
// are compiled in batches.
namespace standin::darwin::cfnetwork {
namespace {

constexpr std::string_view kCF =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr std::string_view kCFNetwork = "/System/Library/Frameworks/CFNetwork.framework/CFNetwork";

// The dictionary keys of the system's settings, as kCFNetworkProxies... name them.
constexpr std::string_view kHTTPEnable = "HTTPEnable";
constexpr std::string_view kHTTPProxy = "HTTPProxy";
constexpr std::string_view kHTTPPort = "HTTPPort";
constexpr std::string_view kHTTPSEnable = "HTTPSEnable";
constexpr std::string_view kHTTPSProxy = "HTTPSProxy";
constexpr std::string_view kHTTPSPort = "HTTPSPort";
constexpr std::string_view kSOCKSEnable = "SOCKSEnable";
constexpr std::string_view kSOCKSProxy = "SOCKSProxy";
constexpr std::string_view kSOCKSPort = "SOCKSPort";
constexpr std::string_view kPACEnable = "ProxyAutoConfigEnable";
constexpr std::string_view kPACURL = "ProxyAutoConfigURLString";
constexpr std::string_view kPACScript = "ProxyAutoConfigJavaScript";
constexpr std::string_view kExceptions = "ExceptionsList";
constexpr std::string_view kExcludeSimple = "ExcludeSimpleHostnames";

// The kCFProxy... constants hold their own names, as on macOS.
constexpr std::string_view kTypeKey = "kCFProxyTypeKey";
constexpr std::string_view kHostNameKey = "kCFProxyHostNameKey";
constexpr std::string_view kPortNumberKey = "kCFProxyPortNumberKey";
constexpr std::string_view kAutoConfigURLKey = "kCFProxyAutoConfigurationURLKey";
constexpr std::string_view kAutoConfigScriptKey = "kCFProxyAutoConfigurationJavaScriptKey";
constexpr std::string_view kTypeNone = "kCFProxyTypeNone";
constexpr std::string_view kTypeHTTP = "kCFProxyTypeHTTP";
constexpr std::string_view kTypeHTTPS = "kCFProxyTypeHTTPS";
constexpr std::string_view kTypeSOCKS = "kCFProxyTypeSOCKS";
constexpr std::string_view kTypeAutoConfigURL = "kCFProxyTypeAutoConfigurationURL";
constexpr std::string_view kTypeAutoConfigScript = "kCFProxyTypeAutoConfigurationJavaScript";

// Core Foundation's type identifiers; only their being distinct matters.
constexpr unsigned long kOtherTypeID = 1;
constexpr unsigned long kStringTypeID = 7;
constexpr unsigned long kDictionaryTypeID = 18;
constexpr unsigned long kArrayTypeID = 19;
constexpr unsigned long kNumberTypeID = 22;
constexpr unsigned long kURLTypeID = 29;

constexpr uint32_t kUTF8 = 0x08000100;
// kCFErrorDomainCFNetwork's code for a PAC file that could not be used.
constexpr std::int64_t kPACFileError = 311;

struct State {
  std::mutex mu;  // guards everything below
  std::optional<SystemProxySettings> settings;
  // Keyed by the PAC file's URL or the script's text, paired with the target URL's text.
  std::map<std::pair<std::string, std::string>, AutoConfigAnswer> answers;
};

State& state() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static auto* s = new State();
  return *s;
}

// Owned references made here, released together.
class Owned {
 public:
  Owned() = default;
  // Copying is ruled out because two holders of the same list would release each reference twice.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    for (Id id : ids_) Release(id);
  }
  // Takes over the caller's reference and hands the id straight back, so a new object can be
  // wrapped inside the expression that uses it.
  Id operator()(Id id) {
    ids_.push_back(id);
    return id;
  }

 private:
  std::vector<Id> ids_;
};

// Takes over one reference on each value, so callers must pass values they own and retain borrowed
// ones first. The keys are created here. Keys and values are released when owned goes out of
// scope, after the dictionary is built, and the caller owns the result.
Id dictionaryOf(const std::vector<std::pair<std::string_view, Id>>& entries) {
  Owned owned;
  std::vector<std::pair<Id, Id>> pairs;
  for (const auto& [key, value] : entries) pairs.emplace_back(owned(NewString(key)), owned(value));
  return NewDictionary(pairs);
}

void addServer(std::vector<std::pair<std::string_view, Id>>& entries, std::string_view enable,
               std::string_view host, std::string_view port,
               const std::optional<ProxyServer>& server) {
  // An unset server adds none of its three keys, which integerFor later reads as switched off. One
  // with port 8080 adds enable 1, the host and port 8080. Each value added carries a reference
  // that dictionaryOf releases.
  if (!server) return;
  entries.emplace_back(enable, NewNumber(std::int64_t{1}));
  entries.emplace_back(host, NewString(server->host));
  entries.emplace_back(port, NewNumber(std::int64_t{server->port}));
}

Id settingsDictionary(const SystemProxySettings& s) {
  std::vector<std::pair<std::string_view, Id>> entries;
  addServer(entries, kHTTPEnable, kHTTPProxy, kHTTPPort, s.http);
  addServer(entries, kHTTPSEnable, kHTTPSProxy, kHTTPSPort, s.https);
  addServer(entries, kSOCKSEnable, kSOCKSProxy, kSOCKSPort, s.socks);
  // One enable flag serves both the URL and the script, so either of them turns it on.
  if (!s.autoConfigURL.empty() || !s.autoConfigScript.empty())
    entries.emplace_back(kPACEnable, NewNumber(std::int64_t{1}));
  if (!s.autoConfigURL.empty()) entries.emplace_back(kPACURL, NewString(s.autoConfigURL));
  if (!s.autoConfigScript.empty()) entries.emplace_back(kPACScript, NewString(s.autoConfigScript));
  if (!s.exceptions.empty()) {
    // The scope ends after NewArray has run, so the names are released only once the array has
    // been built from them.
    Owned owned;
    std::vector<Id> names;
    for (const std::string& e : s.exceptions) names.push_back(owned(NewString(e)));
    entries.emplace_back(kExceptions, NewArray(names));
  }
  // Written in every case, as 1 or 0, unlike the other keys, which appear only when there is
  // something to say.
  entries.emplace_back(kExcludeSimple, NewNumber(std::int64_t{s.excludeSimpleHostnames ? 1 : 0}));
  return dictionaryOf(entries);
}

// The value of a dictionary for a string key (borrowed), or nil.
Id valueFor(Id dict, std::string_view key) {
  // Nil or an object of another class is treated like a dictionary without the key, so callers
  // need no check of their own.
  if (dict == 0 || !IsInstanceOf<DictionaryObject>(dict)) return 0;
  for (const auto& [k, v] : ObjectAs<DictionaryObject>(dict).Entries()) {
    // Keys that are not strings are skipped; the class test has to come before the cast.
    if (IsInstanceOf<StringObject>(k) && ObjectAs<StringObject>(k).Text() == key) return v;
  }
  return 0;
}

// An absent key and a value that is not a number both read as 0, so an enable flag counts as off
// unless it is present and nonzero.
std::int64_t integerFor(Id dict, std::string_view key) {
  Id v = valueFor(dict, key);
  return v != 0 && IsInstanceOf<NumberObject>(v) ? ObjectAs<NumberObject>(v).Integer() : 0;
}

// An absent key and a value that is not a string both read as empty text, which callers treat as
// not configured.
std::string textFor(Id dict, std::string_view key) {
  Id v = valueFor(dict, key);
  return v != 0 && IsInstanceOf<StringObject>(v) ? ObjectAs<StringObject>(v).Text() : "";
}

// Whether an exceptions entry covers host: a plain name matches itself, and
// "*.domain" (or ".domain") matches the domain and every name below it.
bool covers(std::string_view pattern, std::string_view host) {
  // Both sides are lowered first, so case never decides a match between ASCII names.
  std::string p = base::ToLowerASCII(pattern);
  std::string h = base::ToLowerASCII(host);
  std::string_view domain = p;
  if (domain.starts_with("*.")) {
    domain.remove_prefix(2);
  } else if (domain.starts_with('.')) {
    domain.remove_prefix(1);
  } else {
    // Without a leading dot or star there is no suffix match: "lan" covers "lan" but not
    // "nas.lan".
    return p == h;
  }
  // The character before the suffix must be a dot. With "*.lan" the domain is "lan": for "nas.lan"
  // index 7 - 3 - 1 = 3 holds the dot and it matches, while for "atlan" index 1 holds a 't' and it
  // does not. The size test keeps that index from wrapping below zero.
  return h == domain || (h.size() > domain.size() && h.ends_with(domain) &&
                         h[h.size() - domain.size() - 1] == '.');
}

bool reachedDirectly(Id settings, std::string_view host) {
  // A simple name has no dot. The colon test keeps IPv6 addresses, which may have no dot either,
  // from passing as simple names. An empty host also counts as simple here.
  if (integerFor(settings, kExcludeSimple) != 0 && host.find('.') == std::string_view::npos &&
      host.find(':') == std::string_view::npos) {
    return true;
  }
  Id list = valueFor(settings, kExceptions);
  if (list == 0 || !IsInstanceOf<ArrayObject>(list)) return false;
  return std::ranges::any_of(ObjectAs<ArrayObject>(list).Items(),
                             [&](Id name) { return covers(TextOf(name), host); });
}

// Builds one entry of a proxy list, owned by the caller. ConstantString's result is retained
// because dictionaryOf releases every value it is given. With an empty host both the host and the
// port are left out, which is how a direct connection is described.
Id proxyDictionary(std::string_view type, std::string_view host, std::int64_t port) {
  std::vector<std::pair<std::string_view, Id>> entries = {
      {kTypeKey, Retained(ConstantString(type))}};
  if (!host.empty()) {
    entries.emplace_back(kHostNameKey, NewString(host));
    entries.emplace_back(kPortNumberKey, NewNumber(port));
  }
  return dictionaryOf(entries);
}

std::string_view typeName(ProxyKind kind) {
  switch (kind) {
    case ProxyKind::None:
      return kTypeNone;
    case ProxyKind::HTTP:
      return kTypeHTTP;
    case ProxyKind::HTTPS:
      return kTypeHTTPS;
    case ProxyKind::SOCKS:
      return kTypeSOCKS;
  }
  // Reached only by a value outside the enumerators; it is then treated as a direct connection.
  return kTypeNone;
}

// Takes over the caller's reference on each item: the array is built first and the items are
// released afterwards, so the array is the one thing left for the caller to release.
Id arrayOf(const std::vector<Id>& owned_items) {
  Id array = NewArray(owned_items);
  for (Id id : owned_items) Release(id);
  return array;
}

std::string urlText(Id url) {
  // Nil and objects that are not URLs give empty text; in a PAC run that text simply becomes part
  // of the lookup key.
  if (url == 0 || !IsInstanceOf<UrlObject>(url)) return {};
  return ObjectAs<UrlObject>(url).Text();
}

// The caller's context of a PAC run (CFStreamClientContext); only its info
// is used, passed back to the callback as it is.
struct StreamClientContext {
  // The caller passes a pointer to its own structure, so the order and types of these fields must
  // stay as they are, even for those that are not read; info is found by its offset.
  CFIndex version = 0;
  void* info = nullptr;
  void* retain = nullptr;
  void* release = nullptr;
  void* copyDescription = nullptr;
};

// One PAC run: the source's info, alive as long as its source.
struct AutoConfigRun {
  using Callback = void (*)(void* info, Id proxies, Id error);
  Callback callback = nullptr;
  void* info = nullptr;
  // A copy taken when the run starts, so changing or resetting the shared answers later does not
  // affect a run under way.
  AutoConfigAnswer answer;
  Id source = 0;  // borrowed: the source owns this run
  std::mutex mu;  // guards the two fields below
  bool invalid = false;
  std::vector<std::pair<Id, std::string>> scheduled;  // loops and modes
};

// Runs when the source is added to a loop. It records the loop and mode so that invalidation can
// find them again, then signals the source and wakes the loop so that runPerform gets its turn.
void runSchedule(void* info, Id loop, Id mode) {
  auto* run = static_cast<AutoConfigRun*>(info);
  {
    std::lock_guard lock(run->mu);
    run->scheduled.emplace_back(loop, TextOf(mode));
  }
  // The loop is recorded but the source is not signalled here, so the callback is never called and
  // the program's own timeout has to end the wait.
  if (run->answer.outcome == AutoConfigAnswer::Outcome::Never) return;
  // Signal and WakeUp are called after the lock is released, so they never run while this run's
  // mutex is held.
  ObjectAs<RunLoopSourceObject>(run->source).Signal();
  ObjectAs<RunLoopObject>(loop).WakeUp();
}

// The reverse of runSchedule: drops the matching loop and mode, so that a later invalidation does
// not try to remove the source from there again.
void runCancel(void* info, Id loop, Id mode) {
  auto* run = static_cast<AutoConfigRun*>(info);
  std::lock_guard lock(run->mu);
  std::string name = TextOf(mode);
  std::erase_if(run->scheduled,
                [&](const auto& entry) { return entry.first == loop && entry.second == name; });
}

// Delivers the answer, on whichever thread runs the loop. The callback gets either a proxy list
// and no error, or no list and an error.
void runPerform(void* info) {
  auto* run = static_cast<AutoConfigRun*>(info);
  {
    std::lock_guard lock(run->mu);
    // Covers a run that was invalidated after it was signalled, and a source signalled a second
    // time; in both cases the callback stays silent.
    if (run->invalid) return;
    run->invalid = true;  // a run answers once
  }
  if (run->answer.outcome == AutoConfigAnswer::Outcome::Error) {
    Id error = NewError("kCFErrorDomainCFNetwork", kPACFileError, 0);
    // The lock is already released, because the callback may invalidate the source and that takes
    // the same mutex. After the callback nothing reads run again, only the local error or list.
    run->callback(run->info, 0, error);
    Release(error);
    return;
  }
  std::vector<Id> items;
  for (const ProxyEntry& p : run->answer.proxies)
    items.push_back(proxyDictionary(typeName(p.kind), p.host, p.port));
  Id list = arrayOf(items);
  run->callback(run->info, list, 0);
  // The list was only lent to the callback, which has to retain it to keep it longer. An answer
  // without proxies arrives as an empty array, not as nil.
  Release(list);
}

// The source calls this when it gives up its context, so a run is freed with its source and nobody
// else may delete it.
void runRelease(const void* info) { delete static_cast<const AutoConfigRun*>(info); }

// Starts a PAC run and returns its source, which the caller owns. Nothing is delivered until the
// caller adds the source to a run loop, as it is runSchedule that signals it.
Id startAutoConfig(std::string pac, Id target, AutoConfigRun::Callback callback, void* info) {
  if (callback == nullptr) base::Fatal("standin: a PAC run needs a callback");
  auto* run = new AutoConfigRun();
  run->callback = callback;
  run->info = info;
  {
    State& s = state();
    std::lock_guard lock(s.mu);
    // Both texts must match exactly what SetAutoConfigAnswer was given. A pair without a prepared
    // answer ends in the Error outcome, so the callback still comes, with an error.
    auto it = s.answers.find({pac, urlText(target)});
    run->answer = it != s.answers.end()
                      ? it->second
                      : AutoConfigAnswer{.outcome = AutoConfigAnswer::Outcome::Error};
  }
  CFRunLoopSourceContext context;
  context.info = run;
  context.release = &runRelease;
  context.schedule = &runSchedule;
  context.cancel = &runCancel;
  context.perform = &runPerform;
  // The source needs the run as its info and the run needs the source for signalling, so this link
  // is closed last, before the caller has the source and can schedule it.
  run->source = abi::CFRunLoopSourceCreate(0, 0, &context);
  return run->source;
}

// A thread's own run loop, released when the thread ends.
struct ThreadLoop {
  Id loop = 0;
  ~ThreadLoop() {
    if (loop != 0) Release(loop);
  }
};

// The main thread shares the one main loop. Any other thread gets a loop of its own the first time
// it asks, and the same one on later calls.
RunLoopObject& currentLoop() {
  if (abi::pthread_main_np() != 0) return MainRunLoop();
  thread_local ThreadLoop own;
  if (own.loop == 0) {
    auto& loop = Make<RunLoopObject>(*GetRuntime().FindClass("CFRunLoop"));
    // Taking over the main loop's clock keeps the timeouts of all loops on the same time.
    loop.SetClock(MainRunLoop().Clock());
    own.loop = loop.AsId();
  }
  return ObjectAs<RunLoopObject>(own.loop);
}

// The entry points with the frameworks' names.
namespace exports {

// The caller owns the dictionary. Nil means that no settings were set, which is different from
// settings without a proxy: those still give a dictionary.
Id CFNetworkCopySystemProxySettings() {
  State& s = state();
  std::lock_guard lock(s.mu);
  return s.settings ? settingsDictionary(*s.settings) : 0;
}

// Picks the proxies in a fixed order: a PAC URL, then a PAC script, then the exceptions, then the
// server for the URL's scheme followed by SOCKS. With PAC in use the exceptions are not consulted.
// The caller owns the returned array.
Id CFNetworkCopyProxiesForURL(Id url, Id settings) {
  if (url == 0 || settings == 0) base::Fatal("standin: CFNetworkCopyProxiesForURL given NULL");
  if (integerFor(settings, kPACEnable) != 0) {
    if (std::string pac = textFor(settings, kPACURL); !pac.empty()) {
      // The temporary Owned lives until the end of the full expression, so the string is released
      // only after the message has returned.
      Id pacURL = Send<Id>(GetRuntime().FindClass("NSURL")->AsId(),
                           "URLWithString:", Owned()(NewString(pac)));
      // Text that NSURL does not accept falls through to the script and then to the plain servers.
      if (pacURL != 0) {
        // The URL object is borrowed, so it is retained before dictionaryOf takes over a
        // reference.
        std::vector<std::pair<std::string_view, Id>> entries = {
            {kTypeKey, Retained(ConstantString(kTypeAutoConfigURL))},
            {kAutoConfigURLKey, Retained(pacURL)}};
        return arrayOf({dictionaryOf(entries)});
      }
    }
    if (std::string script = textFor(settings, kPACScript); !script.empty()) {
      std::vector<std::pair<std::string_view, Id>> entries = {
          {kTypeKey, Retained(ConstantString(kTypeAutoConfigScript))},
          {kAutoConfigScriptKey, NewString(script)}};
      return arrayOf({dictionaryOf(entries)});
    }
  }
  base::Result<base::URL> target = base::ParseURL(urlText(url));
  // A URL that does not parse leaves the host empty and skips both scheme tests below, so only
  // SOCKS or a direct connection can result.
  std::string host = target ? target->Hostname() : "";
  if (reachedDirectly(settings, host)) return arrayOf({proxyDictionary(kTypeNone, "", 0)});
  std::vector<Id> items;
  auto add = [&](std::string_view enable, std::string_view proxy, std::string_view port,
                 std::string_view type) {
    // A server is listed only if its flag is on and its host is not empty; an enabled entry
    // without a host is passed over.
    if (integerFor(settings, enable) == 0) return;
    std::string name = textFor(settings, proxy);
    if (name.empty()) return;
    items.push_back(proxyDictionary(type, name, integerFor(settings, port)));
  };
  // The order of the list is the order of preference. For an https URL with all three servers
  // enabled, the result is the HTTPS entry followed by the SOCKS entry, and the HTTP server is
  // left out.
  if (target && target->Scheme == "https") add(kHTTPSEnable, kHTTPSProxy, kHTTPSPort, kTypeHTTPS);
  if (target && target->Scheme == "http") add(kHTTPEnable, kHTTPProxy, kHTTPPort, kTypeHTTP);
  // SOCKS does not depend on the scheme, so it is also offered for URLs that are neither http nor
  // https.
  add(kSOCKSEnable, kSOCKSProxy, kSOCKSPort, kTypeSOCKS);
  // Keeps the result from being empty: with no usable server the single entry says to connect
  // directly.
  if (items.empty()) items.push_back(proxyDictionary(kTypeNone, "", 0));
  return arrayOf(items);
}

Id CFNetworkExecuteProxyAutoConfigurationURL(Id pacURL, Id target, AutoConfigRun::Callback cb,
                                             StreamClientContext* client) {
  // The client structure is optional; without it the callback receives a null info.
  return startAutoConfig(urlText(pacURL), target, cb, client != nullptr ? client->info : nullptr);
}

Id CFNetworkExecuteProxyAutoConfigurationScript(Id script, Id target, AutoConfigRun::Callback cb,
                                                StreamClientContext* client) {
  return startAutoConfig(TextOf(script), target, cb, client != nullptr ? client->info : nullptr);
}

// Finds the identifier by testing the object's class. A class not tested for here shares
// kOtherTypeID, so two objects with that identifier need not be of the same type.
unsigned long CFGetTypeID(Id object) {
  if (object == 0) base::Fatal("standin: CFGetTypeID(NULL)");
  if (IsInstanceOf<StringObject>(object)) return kStringTypeID;
  if (IsInstanceOf<DictionaryObject>(object)) return kDictionaryTypeID;
  if (IsInstanceOf<ArrayObject>(object)) return kArrayTypeID;
  if (IsInstanceOf<NumberObject>(object)) return kNumberTypeID;
  if (IsInstanceOf<UrlObject>(object)) return kURLTypeID;
  return kOtherTypeID;
}
unsigned long CFStringGetTypeID() { return kStringTypeID; }
unsigned long CFNumberGetTypeID() { return kNumberTypeID; }
unsigned long CFDictionaryGetTypeID() { return kDictionaryTypeID; }

// UTF-8 takes at most three bytes per UTF-16 unit.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, uint32_t) { return length * 3; }

Boolean CFStringGetCString(Id string, char* buffer, CFIndex size, uint32_t encoding) {
  if (encoding != kUTF8) return 0;
  std::string text = TextOf(string);
  // The size is checked for zero and below before the cast, which would turn a negative number
  // into a huge one. The terminator needs a byte too: "abc" fits a buffer of 4, while with 3 the
  // answer is 0 and the buffer is left untouched.
  if (size <= 0 || static_cast<size_t>(size) < text.size() + 1) return 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  return 1;
}

Id CFURLCreateWithString(Id, Id string, Id baseURL) {
  if (baseURL != 0) base::Fatal("standin: CFURLCreateWithString with a base URL not implemented");
  // The message answers a reference that the caller does not own, while a Create function hands
  // one over, so the result is retained.
  return Retained(Send<Id>(GetRuntime().FindClass("NSURL")->AsId(), "URLWithString:", string));
}

// The loop is borrowed: it belongs to the thread or, on the main thread, to the process, and
// callers must not release it.
Id CFRunLoopGetCurrent() { return currentLoop().AsId(); }

void CFRunLoopRemoveSource(Id loop, Id source, Id mode) {
  ObjectAs<RunLoopObject>(loop).RemoveSource(source, TextOf(mode));
}

// Only the PAC runs' sources are invalidated by the program.
void CFRunLoopSourceInvalidate(Id source) {
  const CFRunLoopSourceContext& context = ObjectAs<RunLoopSourceObject>(source).Context();
  // The perform function shows that info really points to an AutoConfigRun; without this test the
  // cast below could reinterpret another source's data.
  if (context.perform != &runPerform)
    base::Fatal("standin: CFRunLoopSourceInvalidate of this source not implemented");
  auto* run = static_cast<AutoConfigRun*>(context.info);
  std::vector<std::pair<Id, std::string>> scheduled;
  {
    std::lock_guard lock(run->mu);
    // Marked before the source is removed, so a runPerform that has not started yet returns
    // without calling back. One that is already past its own check still finishes its callback.
    run->invalid = true;
    // Removal works from a copy with the lock released, because runCancel takes the same mutex and
    // erases from the same list.
    scheduled = run->scheduled;
  }
  for (const auto& [loop, mode] : scheduled)
    ObjectAs<RunLoopObject>(loop).RemoveSource(source, mode);
}

std::int32_t CFRunLoopRunInMode(Id mode, double seconds, Boolean returnAfterSourceHandled) {
  // Beyond a century is forever, and stays clear of overflowing nanoseconds.
  double limit = std::clamp(seconds, 0.0, 100.0 * 365 * 24 * 3600);
  // 0.25 seconds become 250,000,000 nanoseconds and a negative time becomes 0, a run without
  // waiting. The upper limit of 3,153,600,000 seconds is about 3.15e18 nanoseconds, which a signed
  // 64-bit count still holds.
  auto wait =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(limit));
  RunResult result = currentLoop().RunInMode(
      TextOf(mode), wait,
      returnAfterSourceHandled != 0 ? ReturnAfter::SourceHandled : ReturnAfter::Timeout);
  // The enumerator's number goes to the caller unchanged, so the values of RunResult are part of
  // this function's interface.
  return static_cast<std::int32_t>(result);
}

void CFRunLoopStop(Id loop) { ObjectAs<RunLoopObject>(loop).Stop(); }

}  // namespace exports

// Binds each entry point to a library path and symbol name. A function added to exports can be
// looked up only once it has a line here, and its signature must match what callers cast the
// symbol to.
void install() {
  AddLibraryFunction(kCF, "CFGetTypeID", &exports::CFGetTypeID);
  AddLibraryFunction(kCF, "CFStringGetTypeID", &exports::CFStringGetTypeID);
  AddLibraryFunction(kCF, "CFNumberGetTypeID", &exports::CFNumberGetTypeID);
  AddLibraryFunction(kCF, "CFDictionaryGetTypeID", &exports::CFDictionaryGetTypeID);
  AddLibraryFunction(kCF, "CFStringGetMaximumSizeForEncoding",
                     &exports::CFStringGetMaximumSizeForEncoding);
  AddLibraryFunction(kCF, "CFStringGetCString", &exports::CFStringGetCString);
  AddLibraryFunction(kCF, "CFURLCreateWithString", &exports::CFURLCreateWithString);
  AddLibraryFunction(kCF, "CFRunLoopGetCurrent", &exports::CFRunLoopGetCurrent);
  AddLibraryFunction(kCF, "CFRunLoopRemoveSource", &exports::CFRunLoopRemoveSource);
  AddLibraryFunction(kCF, "CFRunLoopSourceInvalidate", &exports::CFRunLoopSourceInvalidate);
  AddLibraryFunction(kCF, "CFRunLoopRunInMode", &exports::CFRunLoopRunInMode);
  AddLibraryFunction(kCF, "CFRunLoopStop", &exports::CFRunLoopStop);
  AddLibraryFunction(kCFNetwork, "CFNetworkCopySystemProxySettings",
                     &exports::CFNetworkCopySystemProxySettings);
  AddLibraryFunction(kCFNetwork, "CFNetworkCopyProxiesForURL",
                     &exports::CFNetworkCopyProxiesForURL);
  AddLibraryFunction(kCFNetwork, "CFNetworkExecuteProxyAutoConfigurationURL",
                     &exports::CFNetworkExecuteProxyAutoConfigurationURL);
  AddLibraryFunction(kCFNetwork, "CFNetworkExecuteProxyAutoConfigurationScript",
                     &exports::CFNetworkExecuteProxyAutoConfigurationScript);
  for (std::string_view name :
       {kTypeKey, kHostNameKey, kPortNumberKey, kAutoConfigURLKey, kAutoConfigScriptKey, kTypeNone,
        kTypeHTTP, kTypeHTTPS, kTypeSOCKS, kTypeAutoConfigURL, kTypeAutoConfigScript}) {
    // The name is passed twice because each of these constants has its own name as its value.
    AddLibraryConstant(kCFNetwork, name, name);
  }
}

}  // namespace
}  // namespace standin::darwin::cfnetwork

namespace standin::darwin {

void SetSystemProxySettings(std::optional<SystemProxySettings> settings) {
  auto& s = cfnetwork::state();
  std::lock_guard lock(s.mu);
  // An empty optional clears the settings, after which CFNetworkCopySystemProxySettings answers
  // nil.
  s.settings = std::move(settings);
}

void SetAutoConfigAnswer(std::string_view pac, std::string_view target, AutoConfigAnswer answer) {
  auto& s = cfnetwork::state();
  std::lock_guard lock(s.mu);
  // Replaces an earlier answer for the same pair. It has to be set before the run is started,
  // since a run copies its answer at that moment.
  s.answers[{std::string(pac), std::string(target)}] = std::move(answer);
}

// Clears settings and answers only; runs already started keep their copies, and the registered
// library functions stay in place.
void ResetCFNetwork() {
  auto& s = cfnetwork::state();
  std::lock_guard lock(s.mu);
  s.settings.reset();
  s.answers.clear();
}

void InstallCFNetwork() {
  static std::once_flag once;
  // Repeated calls do nothing, and a thread that arrives while the first call is still installing
  // waits until it is done.
  std::call_once(once, &cfnetwork::install);
}

}  // namespace standin::darwin
