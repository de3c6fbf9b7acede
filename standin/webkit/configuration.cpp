// WKPreferences, WKWebViewConfiguration, WKUserContentController, WKUserScript,
// WKContentWorld, WKWebsiteDataStore and the small records WebKit hands its
// delegates; the switchable selectors and the queue of load callbacks.

#include <algorithm>
#include <set>

#include "base/clock.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/message.h"
#include "standin/darwin/run_loop_timers.h"
#include "standin/webkit/objects.h"
#include "standin/webkit/security.h"

namespace standin::webkit {

using darwin::ClassBuilder;
using darwin::Hold;
using darwin::Object;
using darwin::Sel;
using darwin::Word;

namespace {

// "Class selector" keys.
std::set<std::string>& switchedOff() {
  // The set is built at first use, so a caller running before the program's globals are ready
  // still finds it. A key is class name, one space, selector, as in "WKWebsiteDataStore
  // dataStoreForIdentifier:"; SetSelectorAvailable, AnswersSelector and classAnswers must keep
  // building it alike.
  static std::set<std::string> off;
  return off;
}

// Callbacks wait here in the order posted until RunPending runs them. Neither the queue nor
// timerScheduled has a lock, so Post, pendingFired and RunPending belong on one thread, the main
// run loop's.
std::deque<std::function<void()>>& pending() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

// True from the moment Post adds a timer until that timer fires, so a burst of posts shares one
// timer.
bool timerScheduled = false;

void pendingFired(Id, void*) {
  // Cleared before the queue runs: a callback that posts again then gets a fresh timer. If the
  // flag were cleared afterwards, it would wipe out the record of that new timer.
  timerScheduled = false;
  RunPending();
}

// The entries own one reference to each object, and an Id is a plain number that releases nothing
// by itself. Clearing the list without this loop would leak them.
void releaseAll(std::vector<std::pair<std::string, Id>>& entries) {
  for (auto& [k, v] : entries) darwin::Release(v);
  entries.clear();
}

// The preferences' boolean and number properties; copyWithZone: copies them.
constexpr std::string_view kBoolPreferences[] = {
    "tabFocusesLinks",
    "elementFullscreenEnabled",
    "_hiddenPageDOMTimerThrottlingEnabled",
    "_hiddenPageCSSAnimationSuspensionEnabled",
    "_pageVisibilityBasedProcessSuppressionEnabled",
    "_allowsPictureInPictureMediaPlayback",
    "shouldPrintBackgrounds",
    "_usesPageCache",
};

// Backs setValue:forKey:. The list keeps at most one entry per key, because a known key has its
// value replaced in place.
void preferencesSetValue(PreferencesObject& p, Id value, Id key) {
  std::string k = darwin::TextOf(key);
  auto it = std::ranges::find(p.values, k, &std::pair<std::string, Id>::first);
  // The new value is retained before the old one is released. If both are the same object and the
  // list holds its last reference, the other order would free it while it is being stored.
  darwin::Retained(value);
  if (it != p.values.end()) {
    darwin::Release(it->second);
    it->second = value;
  } else {
    p.values.emplace_back(k, value);
  }
}

// Looks only at what setValue:forKey: stored, not at the typed properties declared in
// DefineConfiguration. The result is borrowed, and 0 stands for a key that was not set.
Id preferencesValue(PreferencesObject& p, Id key) {
  std::string k = darwin::TextOf(key);
  auto it = std::ranges::find(p.values, k, &std::pair<std::string, Id>::first);
  return it == p.values.end() ? 0 : it->second;
}

// The copy gets its own list with its own references, so later setValue:forKey: calls on either
// object leave the other alone.
Id preferencesCopy(PreferencesObject& p, Word) {
  auto& copy = darwin::Make<PreferencesObject>(p.Class());
  for (auto& [k, v] : p.values) copy.values.emplace_back(k, darwin::Retained(v));
  // The typed properties live outside the values list and have to be carried over by name. A new
  // property missing from kBoolPreferences, or from the line below, would fall back to its initial
  // value in a copy.
  for (std::string_view name : kBoolPreferences) copy.SetValue(name, p.GetValue(name));
  copy.SetValue("inactiveSchedulingPolicy", p.GetValue("inactiveSchedulingPolicy"));
  return copy.AsId();
}

// Gives each new configuration its own preferences and content controller, while the data store is
// the one shared by the process.
Id configurationInit(ConfigurationObject& c) {
  darwin::Runtime& rt = darwin::GetRuntime();
  Id prefs = darwin::Send<Id>(rt.FindClass("WKPreferences")->AsId(), "new");
  Id ucc = darwin::Send<Id>(rt.FindClass("WKUserContentController")->AsId(), "new");
  c.SetValue("preferences", prefs);
  c.SetValue("userContentController", ucc);
  c.SetValue("websiteDataStore",
             darwin::Send<Id>(rt.FindClass("WKWebsiteDataStore")->AsId(), "defaultDataStore"));
  // "new" handed over one reference and the retaining property took another, so the first is given
  // up here. The default store came without a reference to give up and is left out.
  darwin::Release(prefs);
  darwin::Release(ucc);
  return c.AsId();
}

void setSchemeHandler(ConfigurationObject& c, Id handler, Id scheme) {
  std::string s = darwin::TextOf(scheme);
  // A second handler for one scheme ends the program, since WebKit treats it as a programming
  // error too. Replacing the handler quietly would hide that error from a test.
  if (std::ranges::find(c.schemeHandlers, s, &std::pair<std::string, Id>::first) !=
      c.schemeHandlers.end()) {
    base::Fatal("standin: a handler for the scheme " + s + " is registered already");
  }
  c.schemeHandlers.emplace_back(s, darwin::Retained(handler));
}

// Returns a borrowed handler, or 0 when none was registered. The scheme has to match the
// registered text exactly, letter case included.
Id schemeHandlerFor(ConfigurationObject& c, Id scheme) {
  std::string s = darwin::TextOf(scheme);
  auto it = std::ranges::find(c.schemeHandlers, s, &std::pair<std::string, Id>::first);
  return it == c.schemeHandlers.end() ? 0 : it->second;
}

// Builds the copy behind copyWithZone:. Scheme handlers are retained again because each
// configuration's destructor releases its own list.
Id configurationCopy(ConfigurationObject& c, Word) {
  auto& copy = darwin::Make<ConfigurationObject>(c.Class());
  for (auto& [k, v] : c.schemeHandlers) copy.schemeHandlers.emplace_back(k, darwin::Retained(v));
  // This is a shallow copy: the preferences, controller and store properties retain, so both
  // configurations point at the same three objects. A script message handler added through one is
  // therefore seen through the other.
  for (std::string_view name : {"preferences", "userContentController", "websiteDataStore",
                                "applicationNameForUserAgent"}) {
    copy.SetValue(name, c.GetValue(name));
  }
  copy.SetValue("mediaTypesRequiringUserActionForPlayback",
                c.GetValue("mediaTypesRequiringUserActionForPlayback"));
  return copy.AsId();
}

// Keeps the script's text and flags as a plain record instead of holding the object, so the list
// needs no releases and UserScripts can return it as it is.
void addUserScript(ControllerObject& c, Id script) {
  Object& s = darwin::ObjectAt(script);
  c.scripts.push_back({darwin::TextOf(s.Get<Word>("source")), s.Get<std::int64_t>("injectionTime"),
                       s.Get<bool>("forMainFrameOnly")});
}

void removeAllUserScripts(ControllerObject& c) { c.scripts.clear(); }

// Handler names are unique within a controller; a duplicate ends the program, as WebKit raises an
// exception for it.
void addHandler(ControllerObject& c, Id handler, Id name) {
  std::string n = darwin::TextOf(name);
  if (std::ranges::find(c.handlers, n, &std::pair<std::string, Id>::first) != c.handlers.end()) {
    base::Fatal("standin: a script message handler named " + n + " exists already");
  }
  c.handlers.emplace_back(n, darwin::Retained(handler));
  // Announced after the list has changed, so that whoever reacts reads the new set of names. The
  // two removal methods keep the same order.
  HandlersChanged(c.AsId());
}

void removeHandler(ControllerObject& c, Id name) {
  std::string n = darwin::TextOf(name);
  auto it = std::ranges::find(c.handlers, n, &std::pair<std::string, Id>::first);
  // Removing an unknown name is allowed and announces nothing, because the list stays as it was.
  if (it == c.handlers.end()) return;
  darwin::Release(it->second);
  c.handlers.erase(it);
  HandlersChanged(c.AsId());
}

// Announces the change even if the list was already empty.
void removeAllHandlers(ControllerObject& c) {
  releaseAll(c.handlers);
  HandlersChanged(c.AsId());
}

// Writes the properties through SetValue, since they are declared read-only and the program gets
// no setters for them. The source is held as a copy, so later edits to a mutable string do not
// reach the script.
Id userScriptInit(Object& s, Id source, std::int64_t time, bool mainFrameOnly) {
  s.SetValue("source", source);
  s.SetValue("injectionTime", time);
  s.SetValue("forMainFrameOnly", mainFrameOnly);
  return s.AsId();
}

// Makes one object per class and label and returns that same object from then on. The page world,
// for example, is found under "WKContentWorld.page" and the client world under
// "WKContentWorld.client".
Id sharedOf(darwin::ClassRec& cls, std::string_view which) {
  static std::vector<std::pair<std::string, Id>> made;
  std::string key = cls.name + "." + std::string(which);
  auto it = std::ranges::find(made, key, &std::pair<std::string, Id>::first);
  if (it != made.end()) return it->second;
  Id obj = darwin::Send<Id>(cls.AsId(), "new");
  // The table hands this Id out for the rest of the process and callers get no reference of their
  // own, so the object is marked constant before anyone sees it.
  darwin::ObjectAt(obj).MakeConstant();
  made.emplace_back(key, obj);
  return obj;
}

Id pageWorld(darwin::ClassRec& cls) { return sharedOf(cls, "page"); }
Id defaultClientWorld(darwin::ClassRec& cls) { return sharedOf(cls, "client"); }

constexpr std::string_view kWebKitPath = "/System/Library/Frameworks/WebKit.framework/WebKit";

// WebKit's data types: the ones the program names, then some it has no name
// for.
constexpr std::string_view kDataTypes[] = {
    "WKWebsiteDataTypeCookies",         "WKWebsiteDataTypeLocalStorage",
    "WKWebsiteDataTypeSessionStorage",  "WKWebsiteDataTypeIndexedDBDatabases",
    "WKWebsiteDataTypeWebSQLDatabases", "WKWebsiteDataTypeDiskCache",
    "WKWebsiteDataTypeMemoryCache",     "WKWebsiteDataTypeOfflineWebApplicationCache",
    "WKWebsiteDataTypeFetchCache",      "WKWebsiteDataTypeServiceWorkerRegistrations",
    "WKWebsiteDataTypeFileSystem",      "WKWebsiteDataTypeSearchFieldRecentSearches",
    "WKWebsiteDataTypeMediaKeys",       "WKWebsiteDataTypeHashSalt",
};

// Builds a new set on each call, so a caller that changes its set does not affect the next one.
// The "set" constructor returns an object the caller does not own.
Id allDataTypes(darwin::ClassRec&) {
  Id set = darwin::Send<Id>(darwin::GetRuntime().FindClass("NSMutableSet")->AsId(), "set");
  for (std::string_view t : kDataTypes)
    darwin::Send<void>(set, "addObject:", darwin::ConstantString(t));
  return set;
}

// Records the request for RemovedDataTypes and answers through the queue. Cookies are the one type
// with stored data to clear here, and the date argument is unnamed and plays no part.
void removeData(StoreObject& s, Id types, Id, Id completion) {
  std::vector<std::string> names;
  for (Id t : darwin::ObjectAs<darwin::ArrayObject>(types).Items())
    names.push_back(darwin::TextOf(t));
  // Sorting serves twice: binary_search below requires it, and tests can compare the recorded
  // names without depending on the set's order.
  std::ranges::sort(names);
  if (std::ranges::binary_search(names, std::string("WKWebsiteDataTypeCookies")))
    ClearStoredCookies(s);
  s.removed.push_back(std::move(names));
  // A block passed as an argument may live on the caller's stack, which is gone by the time the
  // queue runs. The copy survives until the callback has invoked it, and is then released.
  Id block = darwin::Id(darwin::BlockCopy(reinterpret_cast<void*>(completion)));
  Post([block] {
    darwin::InvokeBlock<void()>(block);
    darwin::BlockRelease(block);
  });
}

// Sets the flag again on each call, which changes nothing after the first. No file is assigned, so
// saveCookies writes nothing for this store and its cookies stay in memory.
Id defaultDataStore(darwin::ClassRec& cls) {
  Id store = sharedOf(cls, "default");
  darwin::ObjectAt(store).SetValue("persistent", true);
  return store;
}

// Each call yields a separate store, so two of them share no cookies. The autorelease balances
// "new"; a caller that wants to keep the store must retain it.
Id nonPersistentDataStore(darwin::ClassRec& cls) {
  Id store = darwin::Send<Id>(cls.AsId(), "new");
  darwin::ObjectAt(store).SetValue("persistent", false);
  darwin::Autorelease(store);
  return store;
}

// Class methods such as dataStoreForIdentifier: switch off under the class's
// own name.
bool classAnswers(darwin::ClassRec& cls, Sel sel) {
  // AnswersSelector starts from the class of the class object, so the key under the class's own
  // name is looked up here first. A null selector skips this test and gets its false from
  // AnswersSelector.
  if (sel != nullptr && switchedOff().contains(cls.name + " " + sel)) return false;
  return AnswersSelector(cls.AsId(), sel);
}

// Lets a single action deny a selector through its own flags, while the switches in switchedOff
// apply to whole classes. The program can thus meet actions with and without these two properties
// in one run.
bool actionResponds(Id self, Sel sel) {
  auto& a = darwin::ObjectAs<ActionObject>(self);
  std::string_view name(sel);
  if (name == "_isUserInitiated" && !a.answersUserInitiated) return false;
  if (name == "shouldPerformDownload" && !a.answersShouldDownload) return false;
  return AnswersSelector(self, sel);
}

}  // namespace

// The lists of these three types hold counted references as bare numbers, so their destructors
// have to release them by hand.
PreferencesObject::~PreferencesObject() { releaseAll(values); }
ConfigurationObject::~ConfigurationObject() { releaseAll(schemeHandlers); }
ControllerObject::~ControllerObject() { releaseAll(handlers); }

// Answers respondsToSelector: for instances. Switching a selector off changes this answer alone:
// the method stays defined and a direct send still reaches it.
bool AnswersSelector(Id self, Sel sel) {
  if (sel == nullptr) return false;
  const darwin::ClassRec& cls = darwin::ClassOf(self);
  // The superclasses are checked as well, so a selector switched off for a base class is also
  // denied by its subclasses.
  for (const darwin::ClassRec* c = &cls; c != nullptr; c = c->superclass) {
    if (switchedOff().contains(c->name + " " + sel)) {
      return false;
    }
  }
  return darwin::GetRuntime().FindMethod(cls, sel) != nullptr;
}

// Repeating a call has no further effect, since the set holds a key once and erasing an absent key
// does nothing. The names are not checked, so a misspelt one simply matches nothing.
void SetSelectorAvailable(std::string_view cls, std::string_view selector, bool available) {
  std::string key = std::string(cls) + " " + std::string(selector);
  if (available) {
    switchedOff().erase(key);
  } else {
    switchedOff().insert(key);
  }
}

// The switches are shared by the whole process, so a test that sets one needs this call to keep it
// from reaching the next test.
void ResetSelectors() { switchedOff().clear(); }

// Defers fn to a later turn of the main run loop, so completion handlers do not run inside the
// call that asked for them.
void Post(std::function<void()> fn) {
  pending().push_back(std::move(fn));
  if (timerScheduled) return;
  timerScheduled = true;
  darwin::RunLoopObject& loop = darwin::MainRunLoop();
  darwin::CFRunLoopTimerContext context{};
  // The fire time is the loop's present time and the interval is 0, which makes a timer that is
  // due at once and fires a single time.
  Id timer = darwin::abi::CFRunLoopTimerCreate(0, darwin::AbsoluteTime(loop.Clock()), 0, 0, 0,
                                               &pendingFired, &context);
  // The common modes let the callbacks run in modes such as event tracking as well, not just the
  // default one. After adding, the reference from creation is given up.
  loop.AddTimer(timer, darwin::kCommonModes);
  darwin::Release(timer);
  // A loop already asleep would otherwise go on waiting without noticing the new timer.
  loop.WakeUp();
}

// Runs until the queue is empty, including callbacks posted by the ones it runs. It may be called
// directly; the timer that fires later then finds nothing to do.
void RunPending() {
  while (!pending().empty()) {
    // Taken off the queue before it runs, so a callback that itself calls RunPending continues
    // with the next entry instead of running this one again.
    std::function<void()> fn = std::move(pending().front());
    pending().pop_front();
    // Each callback gets its own autorelease pool, so its temporary objects go when it ends and do
    // not pile up over a long queue.
    void* token = darwin::PoolPush();
    fn();
    darwin::PoolPop(token);
  }
}

// One sorted list of names per removal call, oldest first.
std::vector<std::vector<std::string>> RemovedDataTypes(Id store) {
  return darwin::ObjectAs<StoreObject>(store).removed;
}

std::vector<UserScriptRecord> UserScripts(Id controller) {
  return darwin::ObjectAs<ControllerObject>(controller).scripts;
}

// Names come in the order they were added; a handler removed and added again moves to the end.
std::vector<std::string> MessageHandlers(Id controller) {
  std::vector<std::string> names;
  for (auto& [n, h] : darwin::ObjectAs<ControllerObject>(controller).handlers) names.push_back(n);
  return names;
}

// The same lookup as valueForKey:, for callers without a string object. The value is borrowed from
// the preferences.
Id PreferenceValue(Id preferences, std::string_view key) {
  for (auto& [k, v] : darwin::ObjectAs<PreferencesObject>(preferences).values) {
    if (k == key) return v;
  }
  return 0;
}

void DefineConfiguration(darwin::Runtime& rt) {
  auto prefs = ClassBuilder<PreferencesObject>(rt, "WKPreferences", "NSObject");
  for (std::string_view name : kBoolPreferences) {
    std::string getter = name == "elementFullscreenEnabled" ? "isElementFullscreenEnabled" : "";
    // For a private name the underscore has to precede "set": "_usesPageCache" loses its
    // underscore, SetterName's leading "set" is cut off, and the result begins
    // "_setUsesPageCache".
    std::string setter =
        name.starts_with('_') ? "_set" + darwin::detail::SetterName(name.substr(1)).substr(3) : "";
    // Three preferences start off and the other five start on.
    bool initial = name != "tabFocusesLinks" && name != "elementFullscreenEnabled" &&
                   name != "shouldPrintBackgrounds";
    // A deque does not move its elements when it grows at the end, so earlier views stay valid. In
    // a vector, growth would move the strings and leave views of short ones dangling.
    static std::deque<std::string> keep;  // the builder keeps views of these
    keep.push_back(getter);
    std::string_view g = keep.back();
    keep.push_back(setter);
    std::string_view s = keep.back();
    prefs.Property<bool>({.name = name, .initial = initial, .getter = g, .setter = s});
  }
  prefs.Property<std::int64_t>({.name = "inactiveSchedulingPolicy", .initial = 0})
      .Method<&AnswersSelector>("respondsToSelector:")
      .Method<&preferencesSetValue>("setValue:forKey:")
      .Method<&preferencesValue>("valueForKey:")
      .Method<&preferencesCopy>("copyWithZone:");

  ClassBuilder<ControllerObject>(rt, "WKUserContentController", "NSObject")
      .Method<&addUserScript>("addUserScript:")
      .Method<&removeAllUserScripts>("removeAllUserScripts")
      .Method<&addHandler>("addScriptMessageHandler:name:")
      .Method<&removeHandler>("removeScriptMessageHandlerForName:")
      .Method<&removeAllHandlers>("removeAllScriptMessageHandlers");

  ClassBuilder<Object>(rt, "WKUserScript", "NSObject")
      .Property<Word>({.name = "source", .hold = Hold::Copy, .readOnly = true})
      .Property<std::int64_t>({.name = "injectionTime", .readOnly = true})
      .Property<bool>(
          {.name = "forMainFrameOnly", .getter = "isForMainFrameOnly", .readOnly = true})
      .Method<&userScriptInit>("initWithSource:injectionTime:forMainFrameOnly:");

  ClassBuilder<Object>(rt, "WKContentWorld", "NSObject")
      .ClassMethod<&pageWorld>("pageWorld")
      .ClassMethod<&defaultClientWorld>("defaultClientWorld");

  ClassBuilder<StoreObject>(rt, "WKWebsiteDataStore", "NSObject")
      .Method<&AnswersSelector>("respondsToSelector:")
      .ClassMethod<&classAnswers>("respondsToSelector:")
      .Property<bool>({.name = "persistent", .getter = "isPersistent", .readOnly = true})
      .Method<&removeData>("removeDataOfTypes:modifiedSince:completionHandler:")
      .Method<&HttpCookieStore>("httpCookieStore")
      .ClassMethod<&DataStoreForIdentifier>("dataStoreForIdentifier:")
      .ClassMethod<&allDataTypes>("allWebsiteDataTypes")
      .ClassMethod<&defaultDataStore>("defaultDataStore")
      .ClassMethod<&nonPersistentDataStore>("nonPersistentDataStore");

  // The media types start with all bits set, WebKit's value for requiring a user action for every
  // kind of media.
  ClassBuilder<ConfigurationObject>(rt, "WKWebViewConfiguration", "NSObject")
      .Property<Word>({.name = "preferences", .hold = Hold::Retain})
      .Property<Word>({.name = "userContentController", .hold = Hold::Retain})
      .Property<Word>({.name = "websiteDataStore", .hold = Hold::Retain})
      .Property<Word>({.name = "applicationNameForUserAgent", .hold = Hold::Copy})
      .Property<Word>({.name = "mediaTypesRequiringUserActionForPlayback", .initial = ~Word(0)})
      .Method<&AnswersSelector>("respondsToSelector:")
      .Method<&configurationInit>("init")
      .Method<&setSchemeHandler>("setURLSchemeHandler:forURLScheme:")
      .Method<&schemeHandlerFor>("urlSchemeHandlerForURLScheme:")
      .Method<&configurationCopy>("copyWithZone:");

  ClassBuilder<Object>(rt, "WKSecurityOrigin", "NSObject")
      .Property<Word>({.name = "protocol", .hold = Hold::Copy})
      .Property<Word>({.name = "host", .hold = Hold::Copy})
      .Property<std::int64_t>({.name = "port"});
  ClassBuilder<Object>(rt, "WKFrameInfo", "NSObject")
      .Property<bool>({.name = "mainFrame", .getter = "isMainFrame"})
      .Property<Word>({.name = "request", .hold = Hold::Retain})
      .Property<Word>({.name = "securityOrigin", .hold = Hold::Retain});
  ClassBuilder<ActionObject>(rt, "WKNavigationAction", "NSObject")
      .Property<Word>({.name = "request", .hold = Hold::Retain})
      .Property<Word>({.name = "targetFrame", .hold = Hold::Retain})
      .Property<Word>({.name = "sourceFrame", .hold = Hold::Retain})
      .Property<std::int64_t>({.name = "navigationType"})
      .Property<bool>({.name = "_isUserInitiated"})
      .Property<bool>({.name = "shouldPerformDownload"})
      .Method<&actionResponds>("respondsToSelector:");
  ClassBuilder<Object>(rt, "WKNavigationResponse", "NSObject")
      .Property<Word>({.name = "response", .hold = Hold::Retain})
      .Property<bool>({.name = "canShowMIMEType"})
      .Property<bool>({.name = "forMainFrame", .getter = "isForMainFrame"});
  ClassBuilder<Object>(rt, "WKNavigation", "NSObject");
  ClassBuilder<Object>(rt, "WKWindowFeatures", "NSObject")
      .Property<Word>({.name = "x", .hold = Hold::Retain})
      .Property<Word>({.name = "y", .hold = Hold::Retain})
      .Property<Word>({.name = "width", .hold = Hold::Retain})
      .Property<Word>({.name = "height", .hold = Hold::Retain});
  ClassBuilder<Object>(rt, "WKBackForwardListItem", "NSObject")
      .Property<Word>({.name = "URL", .hold = Hold::Retain})
      .Property<darwin::CGPoint>({.name = "_scrollPosition"});
  ClassBuilder<Object>(rt, "WKBackForwardList", "NSObject")
      .Property<Word>({.name = "currentItem", .hold = Hold::Retain});
  // The delegate is declared without a hold, unlike the request beside it, following the Cocoa
  // custom that an object does not own its delegate.
  ClassBuilder<Object>(rt, "WKDownload", "NSObject")
      .Property<Word>({.name = "originalRequest", .hold = Hold::Retain, .readOnly = true})
      .Property<Word>({.name = "delegate"});
  ClassBuilder<Object>(rt, "WKScriptMessage", "NSObject")
      .Property<Word>({.name = "name", .hold = Hold::Copy})
      .Property<Word>({.name = "body", .hold = Hold::Retain})
      .Property<Word>({.name = "frameInfo", .hold = Hold::Retain})
      .Property<Word>({.name = "webView"});
}

void Install() {
  // The static's initialiser runs once however often Install is called, so classes and constants
  // are not defined twice.
  static bool installed = [] {
    darwin::Runtime& rt = darwin::GetRuntime();
    // Each constant's text equals its own name, which is why removeData can compare against the
    // literal "WKWebsiteDataTypeCookies".
    for (std::string_view t : kDataTypes) darwin::AddLibraryConstant(kWebKitPath, t, t);
    // Foundation's authentication methods, which only challenges of pages use.
    for (std::string_view method :
         {"NSURLAuthenticationMethodDefault", "NSURLAuthenticationMethodHTTPBasic",
          "NSURLAuthenticationMethodHTTPDigest", "NSURLAuthenticationMethodNTLM",
          "NSURLAuthenticationMethodNegotiate", "NSURLAuthenticationMethodServerTrust",
          "NSURLAuthenticationMethodClientCertificate"}) {
      darwin::AddLibraryConstant("/System/Library/Frameworks/Foundation.framework/Foundation",
                                 method, method);
    }
    DefineCookies(rt);
    DefineConfiguration(rt);
    InstallSecurity();
    DefineSchemeTasks(rt);
    DefineWebView(rt);
    return true;
  }();
  (void)installed;
}

}  // namespace standin::webkit
