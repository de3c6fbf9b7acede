#pragma once

// The C++ state of the stand-in's WebKit objects, shared by its files.
//
// Thread contract: main thread.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standin/appkit/view.h"
#include "standin/darwin/object.h"
#include "standin/webkit/script_engine.h"
#include "standin/webkit/webkit.h"

namespace standin::webkit {

struct PreferencesObject : darwin::Object {
  ~PreferencesObject();
  std::vector<std::pair<std::string, Id>> values;  // key-value coding, retained
};

struct ConfigurationObject : darwin::Object {
  ~ConfigurationObject();
  std::vector<std::pair<std::string, Id>> schemeHandlers;  // retained
};

struct ControllerObject : darwin::Object {
  ~ControllerObject();
  std::vector<UserScriptRecord> scripts;
  std::vector<std::pair<std::string, Id>> handlers;  // retained
};

struct SchemeTaskObject : darwin::Object {
  ~SchemeTaskObject();
  SchemeTaskRecord record;
  Id web = 0;               // not retained; cleared when the view goes
  bool navigation = false;  // the document load of the view
};

struct StoreObject : darwin::Object {
  ~StoreObject();
  std::vector<std::vector<std::string>> removed;  // the types of each removal, sorted
  std::vector<CookieRecord> cookies;
  Id cookieStore = 0;  // made on first use, retained
  std::string file;    // where an identified store keeps its cookies
};

struct CookieStoreObject : darwin::Object {
  StoreObject* store = nullptr;  // cleared when the store goes
};

// The identified store of an NSUUID, read from the data folder the first time.
Id DataStoreForIdentifier(darwin::ClassRec& cls, Id uuid);
Id HttpCookieStore(StoreObject& s);
void ClearStoredCookies(StoreObject& s);
void DefineCookies(darwin::Runtime& rt);

struct ActionObject : darwin::Object {
  bool answersUserInitiated = false;
  bool answersShouldDownload = true;
};

struct WebViewObject : appkit::ViewObject {
  ~WebViewObject();
  std::unique_ptr<ScriptContext> script;
  std::vector<std::pair<Id, std::string>> observers;  // not retained, as KVO keeps them
  std::vector<std::string> back, forward;
  std::vector<Id> tasks;  // retained
  std::string committed;  // the address of the current document
  int pendingKind = 0;    // the kind of load a scheme task serves
  Snapshot snapshot = Snapshot::kImage;
  bool loading = false;
};

// Queues fn to run from the main run loop (or RunPending).
void Post(std::function<void()> fn);
// The view's script context, made for the current document on first use.
ScriptContext& ScriptOf(WebViewObject& web);
// Tells the view's observers that keyPath changed.
void NotifyObservers(WebViewObject& web, std::string_view keyPath);
// The controller's handlers changed: every view on it learns the names.
void HandlersChanged(Id controller);

void DefineConfiguration(darwin::Runtime& rt);
void DefineWebView(darwin::Runtime& rt);
void DefineSchemeTasks(darwin::Runtime& rt);
// respondsToSelector: honouring SetSelectorAvailable, for every class here.
bool AnswersSelector(Id self, darwin::Sel sel);

}  // namespace standin::webkit
