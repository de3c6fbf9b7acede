// NSSavePanel, NSOpenPanel, NSAlert, the controls they are made of
// (NSButton's clicks, NSTextField) and UTType.

#include "standin/appkit/panels.h"

#include <algorithm>
#include <deque>
#include <map>

#include "base/ascii.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/event.h"
#include "standin/appkit/install.h"
#include "standin/appkit/view.h"
#include "standin/appkit/window.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/objc_api.h"

namespace standin::appkit {
namespace {

using darwin::ClassBuilder;
using darwin::ClassRec;
using darwin::Hold;
using darwin::ObjectAs;
using darwin::Send;

constexpr std::int64_t kResponseOK = 1;
constexpr std::int64_t kResponseCancel = 0;
constexpr std::int64_t kFirstButton = 1000;

// A dialog while it shows: modal when parent is nil, else a sheet of parent
// whose copied handler hears the response.
struct Showing {
  Id dialog = 0;  // retained
  Id window = 0;
  Id parent = 0;
  Id handler = 0;  // copied block
};

// Main thread only.
std::vector<Showing>& showing() {
  static auto* list = new std::vector<Showing>();
  return *list;
}
std::deque<std::function<void(Id)>>& scripts() {
  static auto* queue = new std::deque<std::function<void(Id)>>();
  return *queue;
}
Id dialogClass(std::string_view name) { return darwin::GetRuntime().FindClass(name)->AsId(); }

Id dialogText(std::string_view s) {
  Id t = darwin::NewString(s);
  darwin::Autorelease(t);
  return t;
}

void postAction(std::function<void()> action) {
  Id event = NewSystemEvent(std::move(action));
  Application().Post(event, false);
  Send<void>(event, "release");
}

// Hands the dialog to the next script, as an event of the application so
// that it runs inside the modal session or after the sheet is attached.
void announce(Id dialog) {
  if (scripts().empty()) return;
  std::function<void(Id)> script = std::move(scripts().front());
  scripts().pop_front();
  Id held = darwin::Retained(dialog);
  postAction([script = std::move(script), held] {
    void* pool = darwin::PoolPush();
    script(held);
    darwin::PoolPop(pool);
    darwin::Release(held);
  });
}

std::int64_t runModalDialog(Id dialog, Id window) {
  showing().push_back({darwin::Retained(dialog), window, 0, 0});
  announce(dialog);
  std::int64_t response = Send<std::int64_t>(SharedApplication(), "runModalForWindow:", window);
  auto it = std::find_if(showing().begin(), showing().end(),
                         [&](const Showing& s) { return s.dialog == dialog; });
  if (it != showing().end()) {
    darwin::Release(it->dialog);
    showing().erase(it);
  }
  Send<void>(window, "orderOut:", Word{0});
  return response;
}

void beginSheetDialog(Id dialog, Id window, Id parent, Id handler) {
  Id copied = handler == 0 ? 0 : Send<Id>(handler, "copy");
  showing().push_back({darwin::Retained(dialog), window, parent, copied});
  Send<void>(parent, "beginSheet:completionHandler:", window, Word{0});
  announce(dialog);
}

// Ends a showing dialog with response; nothing when it is not showing.
void finishDialog(Id dialog, std::int64_t response) {
  auto it = std::find_if(showing().begin(), showing().end(),
                         [&](const Showing& s) { return s.dialog == dialog; });
  if (it == showing().end()) return;
  Showing s = *it;
  if (s.parent == 0 && Send<Word>(SharedApplication(), "modalWindow") != s.window) return;
  showing().erase(it);
  if (s.parent == 0) {
    Send<void>(SharedApplication(), "stopModalWithCode:", response);
    // The session waits for its next event; an empty one ends the wait.
    postAction(nullptr);
    darwin::Release(s.dialog);
    return;
  }
  Send<void>(s.parent, "endSheet:", s.window);
  if (s.handler != 0) {
    darwin::InvokeBlock<void(std::int64_t)>(s.handler, response);
    darwin::BlockRelease(s.handler);
  }
  darwin::Release(s.dialog);
}

Id newControl(const char* cls, CGRect frame) {
  return Send<Id>(Send<Id>(dialogClass(cls), "alloc"), "initWithFrame:", frame);
}

// A new (+1) push button aimed at target.
Id newButton(Id target, const char* action, std::string_view title, std::int64_t tag) {
  Id button = newControl("NSButton", {{0, 0}, {90, 32}});
  darwin::Object& b = darwin::ObjectAt(button);
  b.SetValue("title", dialogText(title));
  b.SetValue("target", target);
  b.SetValue("action", reinterpret_cast<Word>(darwin::GetRuntime().Intern(action)));
  b.SetValue("tag", tag);
  return button;
}

// ---- NSButton and NSTextField ----

void performClick(ViewObject& b, Id) {
  if (!b.Get<bool>("enabled")) return;
  Id target = b.Get<Word>("target");
  auto action = reinterpret_cast<darwin::Sel>(b.Get<Word>("action"));
  if (target == 0 || action == nullptr) return;
  darwin::SendSel<void>(target, action, b.AsId());
}

bool acceptsFirstResponder(ViewObject&) { return true; }

// ---- NSSavePanel and NSOpenPanel ----

Id newPanel(ClassRec& cls, std::string_view okTitle) {
  auto& p = darwin::Make<WindowObject>(cls);
  Send<Id>(p.AsId(), "initWithContentRect:styleMask:backing:defer:", CGRect{{0, 0}, {640, 400}},
           kStyleTitled, Word{2}, false);
  Id content = p.Get<Word>("contentView");
  for (Id button : {newButton(p.AsId(), "ok:", okTitle, kResponseOK),
                    newButton(p.AsId(), "cancel:", "Cancel", kResponseCancel)}) {
    Send<void>(content, "addSubview:", button);
    Send<void>(button, "release");
  }
  darwin::Autorelease(p.AsId());
  return p.AsId();
}

Id savePanel(ClassRec& cls) { return newPanel(cls, "Save"); }
Id openPanel(ClassRec& cls) { return newPanel(cls, "Open"); }

std::int64_t runPanelModal(WindowObject& p) { return runModalDialog(p.AsId(), p.AsId()); }

void beginPanelSheet(WindowObject& p, Id parent, Id handler) {
  beginSheetDialog(p.AsId(), p.AsId(), parent, handler);
}

void panelOK(WindowObject& p, Id) { finishDialog(p.AsId(), kResponseOK); }
void panelCancel(WindowObject& p, Id) { finishDialog(p.AsId(), kResponseCancel); }

// ---- NSAlert ----

class AlertObject : public darwin::Object {
 public:
  ~AlertObject() {
    for (Id b : buttons) darwin::Release(b);
    darwin::Release(suppression);
    darwin::Release(window);
  }
  Id window = 0;  // owned
  std::vector<Id> buttons;
  Id suppression = 0;  // owned; made on first request
};

Id initAlert(AlertObject& a) {
  a.window = Send<Id>(Send<Id>(dialogClass("NSPanel"), "alloc"),
                      "initWithContentRect:styleMask:backing:defer:", CGRect{{0, 0}, {420, 160}},
                      kStyleTitled, Word{2}, false);
  return a.AsId();
}

// AppKit's own key equivalents: Return for the first button, Escape for one
// titled "Cancel".
Id addButton(AlertObject& a, Id title) {
  std::string name = darwin::TextOf(title);
  Id button = newButton(a.AsId(), "buttonPressed:", name,
                        kFirstButton + static_cast<std::int64_t>(a.buttons.size()));
  std::string key = a.buttons.empty() ? "\r" : name == "Cancel" ? "\x1b" : "";
  darwin::ObjectAt(button).SetValue("keyEquivalent", dialogText(key));
  a.buttons.push_back(button);
  Send<void>(darwin::ObjectAt(a.window).Get<Word>("contentView"), "addSubview:", button);
  return button;
}

Id alertButtons(AlertObject& a) {
  Id array = darwin::NewArray(a.buttons);
  darwin::Autorelease(array);
  return array;
}

Id alertWindow(AlertObject& a) { return a.window; }

Id suppressionButton(AlertObject& a) {
  if (a.suppression == 0) {
    a.suppression = newControl("NSButton", {{0, 0}, {300, 18}});
    darwin::ObjectAt(a.suppression).SetValue("title", dialogText("Do not show this message again"));
  }
  return a.suppression;
}

// What AppKit does as an alert goes up: the single OK button when none was
// added, the accessory view and suppression button in the window, and the
// window's initial first responder.
void prepareAlert(AlertObject& a) {
  if (a.buttons.empty()) addButton(a, dialogText("OK"));
  Id content = darwin::ObjectAt(a.window).Get<Word>("contentView");
  if (Id accessory = a.Get<Word>("accessoryView")) Send<void>(content, "addSubview:", accessory);
  if (a.Get<bool>("showsSuppressionButton")) {
    Send<void>(content, "addSubview:", suppressionButton(a));
  }
  Id initial = darwin::ObjectAt(a.window).Get<Word>("initialFirstResponder");
  Send<bool>(a.window, "makeFirstResponder:", initial);
}

std::int64_t runAlertModal(AlertObject& a) {
  prepareAlert(a);
  return runModalDialog(a.AsId(), a.window);
}

void beginAlertSheet(AlertObject& a, Id parent, Id handler) {
  prepareAlert(a);
  beginSheetDialog(a.AsId(), a.window, parent, handler);
}

void buttonPressed(AlertObject& a, Id sender) {
  finishDialog(a.AsId(), darwin::ObjectAt(sender).Get<std::int64_t>("tag"));
}

// ---- UTType ----

const std::map<std::string, std::string>& extensionTypes() {
  static const auto* table = new std::map<std::string, std::string>{
      {"gif", "com.compuserve.gif"},
      {"htm", "public.html"},
      {"html", "public.html"},
      {"jpeg", "public.jpeg"},
      {"jpg", "public.jpeg"},
      {"json", "public.json"},
      {"md", "net.daringfireball.markdown"},
      {"pdf", "com.adobe.pdf"},
      {"png", "public.png"},
      {"txt", "public.plain-text"},
      {"zip", "public.zip-archive"},
  };
  return *table;
}

const std::map<std::string, std::string>& mimeTypes() {
  static const auto* table = new std::map<std::string, std::string>{
      {"application/json", "public.json"},
      {"application/pdf", "com.adobe.pdf"},
      {"application/zip", "public.zip-archive"},
      {"image/gif", "com.compuserve.gif"},
      {"image/jpeg", "public.jpeg"},
      {"image/png", "public.png"},
      {"text/html", "public.html"},
      {"text/plain", "public.plain-text"},
  };
  return *table;
}

Id newType(ClassRec& cls, std::string_view identifier) {
  Id type = Send<Id>(cls.AsId(), "new");
  darwin::ObjectAt(type).SetValue("identifier", dialogText(identifier));
  darwin::Autorelease(type);
  return type;
}

// As the system does, an extension or MIME type it does not know still gets
// a dynamic type; a MIME text without a slash gets none.
Id typeWithExtension(ClassRec& cls, Id extension) {
  std::string ext = base::ToLowerASCII(darwin::TextOf(extension));
  if (ext.empty()) return 0;
  auto it = extensionTypes().find(ext);
  return newType(cls, it != extensionTypes().end() ? it->second : "dyn.ext." + ext);
}

Id typeWithMIME(ClassRec& cls, Id mime) {
  std::string type = base::ToLowerASCII(darwin::TextOf(mime));
  if (type.find('/') == std::string::npos) return 0;
  auto it = mimeTypes().find(type);
  return newType(cls, it != mimeTypes().end() ? it->second : "dyn.mime." + type);
}

// The MIME type a type identifier stands for: from the table, or the one a
// dynamic type was made for; nil for types without one.
Id preferredMIMEType(darwin::Object& type) {
  std::string id = darwin::TextOf(type.Get<Word>("identifier"));
  if (id.starts_with("dyn.mime.")) return dialogText(id.substr(9));
  for (const auto& [mime, identifier] : mimeTypes()) {
    if (identifier == id) return dialogText(mime);
  }
  return 0;
}

Id typeWithIdentifier(ClassRec& cls, Id identifier) {
  std::string id = darwin::TextOf(identifier);
  return id.empty() ? 0 : newType(cls, id);
}

}  // namespace

void WhenDialogShows(std::function<void(Id dialog)> fn) { scripts().push_back(std::move(fn)); }

void ClearDialogScripts() { scripts().clear(); }

void ChoosePaths(Id panel, const std::vector<std::string>& paths) {
  std::vector<Id> urls;
  for (const std::string& path : paths) {
    urls.push_back(Send<Id>(dialogClass("NSURL"), "fileURLWithPath:", dialogText(path)));
  }
  if (darwin::ObjectAt(panel).IsKindOf("NSOpenPanel")) {
    Id array = darwin::NewArray(urls);
    darwin::ObjectAt(panel).SetValue("URLs", array);
    Send<void>(array, "release");
  }
  darwin::ObjectAt(panel).SetValue("URL", urls.empty() ? Id{0} : urls.front());
}

std::vector<Id> ShowingDialogs() {
  std::vector<Id> out;
  for (const Showing& s : showing()) out.push_back(s.dialog);
  return out;
}

void SetContentTypesAvailable(bool available) {
  darwin::SetClassVisibility(
      "UTType", available ? darwin::ClassVisibility::Shown : darwin::ClassVisibility::Hidden);
}

std::vector<std::string> TypeIdentifiers(Id types) {
  std::vector<std::string> out;
  if (types == 0) return out;
  auto count = Send<Word>(types, "count");
  for (Word i = 0; i < count; ++i) {
    Id type = Send<Id>(types, "objectAtIndex:", i);
    out.push_back(darwin::TextOf(Send<Id>(type, "identifier")));
  }
  return out;
}

void DefinePanels(darwin::Runtime& rt) {
  ClassBuilder<ViewObject>::Reopen(rt, "NSButton")
      .Property<Word>({.name = "title", .hold = Hold::Copy})
      .Property<Word>({.name = "keyEquivalent", .hold = Hold::Copy})
      .Property<Word>({.name = "target"})
      .Property<Word>({.name = "action"})
      .Property<std::int64_t>({.name = "tag"})
      .Property<std::int64_t>({.name = "state"})
      .Property<bool>({.name = "hasDestructiveAction"})
      .Method<&performClick>("performClick:");
  ClassBuilder<ViewObject>(rt, "NSTextField", "NSControl")
      .Property<Word>({.name = "stringValue", .hold = Hold::Copy})
      // Set by tests to play an input method composing in the field.
      .Property<bool>({.name = "hasMarkedText"})
      .Method<&acceptsFirstResponder>("acceptsFirstResponder");
  ClassBuilder<WindowObject>::Reopen(rt, "NSWindow")
      .Property<Word>({.name = "initialFirstResponder"});
  auto panelOptions = [](ClassBuilder<WindowObject>& b) {
    b.Property<Word>({.name = "message", .hold = Hold::Copy})
        .Property<Word>({.name = "prompt", .hold = Hold::Copy})
        .Property<Word>({.name = "nameFieldLabel", .hold = Hold::Copy})
        .Property<Word>({.name = "nameFieldStringValue", .hold = Hold::Copy})
        .Property<Word>({.name = "directoryURL", .hold = Hold::Copy})
        .Property<bool>({.name = "showsHiddenFiles"})
        .Property<bool>({.name = "canCreateDirectories"})
        .Property<bool>({.name = "treatsFilePackagesAsDirectories"})
        .Property<Word>({.name = "allowedContentTypes", .hold = Hold::Copy})
        .Property<Word>({.name = "allowedFileTypes", .hold = Hold::Copy})
        .Property<Word>({.name = "URL", .hold = Hold::Retain, .readOnly = true})
        .Method<&runPanelModal>("runModal")
        .Method<&beginPanelSheet>("beginSheetModalForWindow:completionHandler:")
        .Method<&panelOK>("ok:")
        .Method<&panelCancel>("cancel:");
  };
  ClassBuilder<WindowObject> save(rt, "NSSavePanel", "NSPanel");
  panelOptions(save);
  save.ClassMethod<&savePanel>("savePanel");
  ClassBuilder<WindowObject>(rt, "NSOpenPanel", "NSSavePanel")
      .Property<bool>({.name = "canChooseFiles", .initial = true})
      .Property<bool>({.name = "canChooseDirectories"})
      .Property<bool>({.name = "allowsMultipleSelection"})
      .Property<Word>({.name = "URLs", .hold = Hold::Retain, .readOnly = true})
      .ClassMethod<&openPanel>("openPanel");
  ClassBuilder<AlertObject>(rt, "NSAlert", "NSObject")
      .Property<std::int64_t>({.name = "alertStyle"})
      .Property<Word>({.name = "messageText", .hold = Hold::Copy})
      .Property<Word>({.name = "informativeText", .hold = Hold::Copy})
      .Property<bool>({.name = "showsSuppressionButton"})
      .Property<Word>({.name = "accessoryView", .hold = Hold::Retain})
      .Method<&initAlert>("init")
      .Method<&addButton>("addButtonWithTitle:")
      .Method<&alertButtons>("buttons")
      .Method<&alertWindow>("window")
      .Method<&suppressionButton>("suppressionButton")
      .Method<&runAlertModal>("runModal")
      .Method<&beginAlertSheet>("beginSheetModalForWindow:completionHandler:")
      .Method<&buttonPressed>("buttonPressed:");
  ClassBuilder<darwin::Object>(rt, "UTType", "NSObject")
      .Property<Word>({.name = "identifier", .hold = Hold::Copy, .readOnly = true})
      .Method<&preferredMIMEType>("preferredMIMEType")
      .ClassMethod<&typeWithExtension>("typeWithFilenameExtension:")
      .ClassMethod<&typeWithMIME>("typeWithMIMEType:")
      .ClassMethod<&typeWithIdentifier>("typeWithIdentifier:");
}

}  // namespace standin::appkit
