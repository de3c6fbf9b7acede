#include "orvo/internal/darwin/backend/windows/dialogs.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "base/ascii.h"
#include "base/filepath.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/texts.h"

namespace orvo::darwin::backend {
namespace {

// AppKit's answers: a panel's OK, an alert's first button (the next ones
// count up from it).
constexpr std::int64_t kPanelOK = 1;
constexpr std::int64_t kFirstButton = 1000;
constexpr Word kKeyDownMask = 1024;

// Escape and Command-period press the cancel button of the alert showing in
// a window; entries live while their alert shows. Main thread only.
struct AlertKeys {
  std::map<Id, Id> cancelButtons;  // alert window to button
  Owned monitor;                   // installed once, never removed
};

AlertKeys& alertKeys() {
  static auto* keys = new AlertKeys();
  return *keys;
}

const std::map<std::string, std::string, std::less<>>& mimeWildcardTypes() {
  static const auto* table = new std::map<std::string, std::string, std::less<>>{
      {"image/*", "public.image"}, {"audio/*", "public.audio"}, {"video/*", "public.movie"},
      {"text/*", "public.text"},   {"font/*", "public.font"},
  };
  return *table;
}

window* asWindow(platform::Window* w) { return dynamic_cast<window*>(w); }

// Shows panel (a panel or an alert) as a sheet of an open, visible parent,
// else application-modal; fn hears the response code inside a pool of its own
// for a sheet. A quit that arrived during a modal run is carried out after fn.
void runPanel(Id panel, window* parent, std::function<void(std::int64_t)> fn) {
  if (parent != nullptr && !parent->closed && sendBool(parent->win, "isVisible")) {
    retain(panel);
    Id block = newBlock<void(std::int64_t)>([panel, fn = std::move(fn)](std::int64_t response) {
      withPool([&] { fn(response); });
      release(panel);
    });
    send(panel, "beginSheetModalForWindow:completionHandler:", parent->win, block);
    releaseBlock(block);
    return;
  }
  Backend* b = current();
  if (b != nullptr) send(b->app.load(), "activateIgnoringOtherApps:", boolArg(true));
  fn(sendInt(panel, "runModal"));
  if (b != nullptr) b->afterModal();
}

struct PanelSetup {
  const std::string& title;
  const std::string& message;
  const std::string& buttonLabel;
  const std::string& defaultPath;
  const std::vector<platform::FileFilter>& filters;
  bool showHidden;
  bool createDirectories;
  bool packagesAsDirectories;
};

// The panel's file types from the filters; a "*" extension or a "*/*" or
// "*" MIME type anywhere lifts every restriction.
void applyFilters(Id panel, const std::vector<platform::FileFilter>& filters) {
  std::vector<std::string> extensions;
  std::vector<std::string> mimeTypes;
  for (const platform::FileFilter& f : filters) {
    for (const std::string& e : f.Extensions) {
      if (e == "*") return;
      extensions.push_back(e.starts_with('.') ? e.substr(1) : e);
    }
  }
  for (const platform::FileFilter& f : filters) {
    for (const std::string& m : f.MIMETypes) {
      if (m == "*/*" || m == "*") return;
      mimeTypes.push_back(base::ToLowerASCII(m));
    }
  }
  if (extensions.empty() && mimeTypes.empty()) return;
  // Systems before UTType take the older list of extensions and identifiers.
  if (hasClass("UTType")) {
    Id cls = classNamed("UTType");
    std::vector<Id> types;
    for (const std::string& e : extensions) {
      if (Id t = send(cls, "typeWithFilenameExtension:", nsString(e))) types.push_back(t);
    }
    for (const std::string& m : mimeTypes) {
      auto wildcard = mimeWildcardTypes().find(m);
      Id t = wildcard != mimeWildcardTypes().end()
                 ? send(cls, "typeWithIdentifier:", nsString(wildcard->second))
                 : send(cls, "typeWithMIMEType:", nsString(m));
      if (t != 0) types.push_back(t);
    }
    send(panel, "setAllowedContentTypes:", nsArray(types));
    return;
  }
  std::vector<Id> names;
  for (const std::string& e : extensions) names.push_back(nsString(e));
  for (const std::string& m : mimeTypes) {
    auto wildcard = mimeWildcardTypes().find(m);
    if (wildcard != mimeWildcardTypes().end()) names.push_back(nsString(wildcard->second));
  }
  if (!names.empty()) send(panel, "setAllowedFileTypes:", nsArray(names));
}

void setupSavePanel(Id panel, const PanelSetup& s) {
  if (!s.title.empty()) send(panel, "setTitle:", nsString(s.title));
  if (!s.message.empty()) send(panel, "setMessage:", nsString(s.message));
  if (!s.buttonLabel.empty()) send(panel, "setPrompt:", nsString(s.buttonLabel));
  send(panel, "setShowsHiddenFiles:", boolArg(s.showHidden));
  send(panel, "setCanCreateDirectories:", boolArg(s.createDirectories));
  send(panel, "setTreatsFilePackagesAsDirectories:", boolArg(s.packagesAsDirectories));
  if (!s.defaultPath.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(s.defaultPath, ec)) {
      send(panel, "setDirectoryURL:", fileURL(s.defaultPath));
    } else {
      send(panel, "setDirectoryURL:", fileURL(base::filepath::Dir(s.defaultPath)));
      send(panel, "setNameFieldStringValue:", nsString(base::filepath::Base(s.defaultPath)));
    }
  }
  applyFilters(panel, s.filters);
}

// A new autoreleased alert; Return presses only the default button.
Id newAlert(const std::string& type, const std::string& message, const std::string& detail,
            const std::vector<std::string>& buttons, int defaultIndex,
            const std::vector<int>& destructive) {
  Id alert = send(send(send(classNamed("NSAlert"), "alloc"), "init"), "autorelease");
  std::int64_t style = type == "error" ? 2 : type == "warning" ? 0 : 1;
  send(alert, "setAlertStyle:", style);
  send(alert, "setMessageText:", nsString(message));
  if (!detail.empty()) send(alert, "setInformativeText:", nsString(detail));
  for (const std::string& title : buttons) send(alert, "addButtonWithTitle:", nsString(title));
  std::vector<Id> made = arrayItems(send(alert, "buttons"));
  for (std::size_t i = 0; i < made.size(); ++i) {
    bool isDefault = defaultIndex >= 0 && static_cast<std::size_t>(defaultIndex) == i;
    send(made[i], "setKeyEquivalent:", nsString(isDefault ? "\r" : ""));
  }
  for (int index : destructive) {
    if (index < 0 || static_cast<std::size_t>(index) >= made.size()) continue;
    if (respondsTo(made[index], "setHasDestructiveAction:")) {
      send(made[index], "setHasDestructiveAction:", boolArg(true));
    }
  }
  return alert;
}

// The monitor's handler: the cancel keys of a showing alert press its cancel
// button, unless an input method is composing in the alert.
Id alertKeyEvent(Id event) {
  Id win = send(event, "window");
  auto entry = alertKeys().cancelButtons.find(win);
  if (entry == alertKeys().cancelButtons.end()) return event;
  Id responder = send(win, "firstResponder");
  if (responder != 0 && respondsTo(responder, "hasMarkedText") &&
      sendBool(responder, "hasMarkedText")) {
    return event;
  }
  platform::Modifiers mods = eventMods(event);
  std::string characters = goString(send(event, "charactersIgnoringModifiers"));
  bool escape = mods == platform::ModNone && characters == "\x1b";
  bool commandPeriod =
      (mods == platform::ModSuper || mods == (platform::ModSuper | platform::ModShift)) &&
      characters == ".";
  if (!escape && !commandPeriod) return event;
  send(entry->second, "performClick:", Id{0});
  return 0;
}

void watchAlertKeys() {
  AlertKeys& keys = alertKeys();
  if (keys.monitor.get() != 0) return;
  Id handler = newBlock<Id(Id)>([](Id event) { return alertKeyEvent(event); });
  keys.monitor =
      Owned::retained(send(classNamed("NSEvent"),
                           "addLocalMonitorForEventsMatchingMask:handler:", kKeyDownMask, handler));
  releaseBlock(handler);
}

void runAlert(Id alert, window* parent, int cancelIndex, std::function<void(std::int64_t)> answer) {
  Id win = send(alert, "window");
  std::vector<Id> buttons = arrayItems(send(alert, "buttons"));
  if (cancelIndex >= 0 && static_cast<std::size_t>(cancelIndex) < buttons.size()) {
    alertKeys().cancelButtons[win] = buttons[cancelIndex];
    watchAlertKeys();
  }
  runPanel(alert, parent, [win, answer = std::move(answer)](std::int64_t response) {
    alertKeys().cancelButtons.erase(win);
    answer(response);
  });
}

// WebKit's handler, copied for as long as the dialog may answer.
Id holdHandler(Id handler) {
  return darwin::detail::copyBlock(reinterpret_cast<const void*>(handler));
}

}  // namespace

void dialogs::ShowOpenDialog(platform::Window* parent, const platform::OpenDialogOptions& o,
                             std::function<void(std::vector<std::string>, base::Error)> done) {
  withPool([&] {
    Id panel = send(classNamed("NSOpenPanel"), "openPanel");
    send(panel, "setCanChooseFiles:", boolArg(o.OpenFiles));
    send(panel, "setCanChooseDirectories:", boolArg(o.OpenDirectories));
    send(panel, "setAllowsMultipleSelection:", boolArg(o.Multiple));
    setupSavePanel(panel, {o.Title, o.Message, o.ButtonLabel, o.DefaultPath, o.Filters,
                           o.ShowHiddenFiles, o.CreateDirectories, o.TreatPackagesAsDirectories});
    runPanel(panel, asWindow(parent), [panel, done = std::move(done)](std::int64_t response) {
      std::vector<std::string> paths;
      if (response == kPanelOK) {
        for (Id url : arrayItems(send(panel, "URLs"))) paths.push_back(goString(send(url, "path")));
      }
      done(std::move(paths), base::Error());
    });
  });
}

void dialogs::ShowSaveDialog(platform::Window* parent, const platform::SaveDialogOptions& o,
                             std::function<void(std::string, base::Error)> done) {
  withPool([&] {
    Id panel = send(classNamed("NSSavePanel"), "savePanel");
    if (!o.NameFieldLabel.empty()) send(panel, "setNameFieldLabel:", nsString(o.NameFieldLabel));
    setupSavePanel(panel, {o.Title, o.Message, o.ButtonLabel, o.DefaultPath, o.Filters,
                           o.ShowHiddenFiles, o.CreateDirectories, o.TreatPackagesAsDirectories});
    runPanel(panel, asWindow(parent), [panel, done = std::move(done)](std::int64_t response) {
      std::string path;
      if (response == kPanelOK) path = goString(send(send(panel, "URL"), "path"));
      done(std::move(path), base::Error());
    });
  });
}

void dialogs::ShowMessageBox(platform::Window* parent, const platform::MessageBoxOptions& o,
                             std::function<void(platform::MessageBoxResult, base::Error)> done) {
  withPool([&] {
    Id alert = newAlert(o.Type, o.Message.empty() ? o.Title : o.Message, o.Detail, o.Buttons,
                        o.DefaultID, o.DestructiveIDs);
    bool checkbox = !o.CheckboxLabel.empty();
    if (checkbox) {
      send(alert, "setShowsSuppressionButton:", boolArg(true));
      Id box = send(alert, "suppressionButton");
      send(box, "setTitle:", nsString(o.CheckboxLabel));
      send(box, "setState:", std::int64_t{o.CheckboxChecked ? 1 : 0});
    }
    runAlert(alert, asWindow(parent), o.CancelID,
             [alert, checkbox, done = std::move(done)](std::int64_t response) {
               platform::MessageBoxResult result{
                   .Response = static_cast<int>(response - kFirstButton),
                   .CheckboxChecked =
                       checkbox && sendInt(send(alert, "suppressionButton"), "state") == 1};
               done(result, base::Error());
             });
  });
}

void jsAlert(window* w, const std::string& message, Id handler) {
  Id held = holdHandler(handler);
  withPool([&] {
    std::shared_ptr<const platform::Texts> texts = platform::CurrentTexts();
    Id alert = newAlert("info", message, "", {texts->OK}, 0, {});
    runAlert(alert, w, 0, [held](std::int64_t) {
      callBlock(held);
      releaseBlock(held);
    });
  });
}

void jsConfirm(window* w, const std::string& message, Id handler) {
  Id held = holdHandler(handler);
  withPool([&] {
    std::shared_ptr<const platform::Texts> texts = platform::CurrentTexts();
    Id alert = newAlert("info", message, "", {texts->OK, texts->Cancel}, 0, {});
    runAlert(alert, w, 1, [held](std::int64_t response) {
      callBlock(held, boolArg(response == kFirstButton));
      releaseBlock(held);
    });
  });
}

void jsPrompt(window* w, const std::string& prompt, const std::string& defaultText, Id handler) {
  Id held = holdHandler(handler);
  withPool([&] {
    std::shared_ptr<const platform::Texts> texts = platform::CurrentTexts();
    Id alert = newAlert("info", prompt, "", {texts->OK, texts->Cancel}, 0, {});
    Id field = send(sendTyped<Id(NSRect)>(send(classNamed("NSTextField"), "alloc"),
                                          "initWithFrame:", NSRect{{0, 0}, {280, 24}}),
                    "autorelease");
    send(field, "setStringValue:", nsString(defaultText));
    send(alert, "setAccessoryView:", field);
    send(send(alert, "window"), "setInitialFirstResponder:", field);
    runAlert(alert, w, 1, [held, field](std::int64_t response) {
      callBlock(held, response == kFirstButton ? send(field, "stringValue") : Id{0});
      releaseBlock(held);
    });
  });
}

void jsFileInput(window* w, Id parameters, Id handler) {
  Id held = holdHandler(handler);
  withPool([&] {
    Id panel = send(classNamed("NSOpenPanel"), "openPanel");
    send(panel, "setCanChooseFiles:", boolArg(true));
    send(panel,
         "setAllowsMultipleSelection:", boolArg(sendBool(parameters, "allowsMultipleSelection")));
    if (respondsTo(parameters, "allowsDirectories")) {
      send(panel, "setCanChooseDirectories:", boolArg(sendBool(parameters, "allowsDirectories")));
    }
    runPanel(panel, w, [held, panel](std::int64_t response) {
      callBlock(held, response == kPanelOK ? send(panel, "URLs") : Id{0});
      releaseBlock(held);
    });
  });
}

}  // namespace orvo::darwin::backend
