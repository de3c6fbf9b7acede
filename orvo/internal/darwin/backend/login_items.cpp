// The application controller's login items and URL schemes.

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/quote.h"
#include "orvo/internal/darwin/backend/app_controller.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

// The service's status numbers: 0 is not registered, 1 is enabled and 2 waits for the user's
// approval.
constexpr std::int64_t kServiceEnabled = 1;

// Equal under Unicode simple case folding.
bool equalFold(const std::string& a, const std::string& b) {
  // The comparison does not depend on the user's locale, so "KUVO" equals "kuvo" everywhere.
  // Schemes and bundle identifiers are both compared this way.
  return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                     U_FOLD_CASE_DEFAULT) == 0;
}
constexpr std::int64_t kServiceRequiresApproval = 2;

// The path is copied into a std::string inside the pool, so it stays valid after the pool has
// drained.
base::Result<std::string> bundlePath() {
  std::string path = withPool(
      [] { return goString(send(send(classNamed("NSBundle"), "mainBundle"), "bundlePath")); });
  // For a program run outside a bundle, NSBundle names the folder of the executable, such as
  // /opt/kuvo/bin. There is no app to start at login then, and the caller gets an error it can
  // show.
  if (path.size() <= 3 || !path.ends_with(".app")) {
    return base::Fail(base::Error::New(
        "orvo: starting at login needs an app bundle; run the app with orvo dev or build it with "
        "orvo build"));
  }
  return path;
}

// The login-item service of the main application; nil on systems without it.
Id mainAppService() {
  // The class exists from macOS 13 on. A zero here is what sends the callers to the launch agent
  // file instead.
  if (!hasClass("SMAppService")) return 0;
  return send(classNamed("SMAppService"), "mainAppService");
}

// The label doubles as the file's name, so enabling, disabling and asking meet the same file only
// when they pass the same label.
std::string launchAgentPath(const std::string& label) {
  const char* home = std::getenv("HOME");
  return base::filepath::Join(
      {home == nullptr ? "" : home, "Library", "LaunchAgents", label + ".plist"});
}

base::Result<void> setLaunchAgent(bool enable, const std::string& label, const std::string& bundle,
                                  const std::string& argument) {
  std::string path = launchAgentPath(label);
  if (!enable) {
    // A file that is already gone is the wanted state, so disabling twice succeeds; other failures
    // are reported with their reason.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return base::Ok();
    return base::Fail(base::Errorf("remove {}: {}", path, std::strerror(errno)));
  }
  // A new user account may not have the LaunchAgents folder yet.
  base::Result<void> folder = base::MkdirAll(base::filepath::Dir(path), 0755);
  if (!folder) return folder;
  return base::WriteFile(path, launchAgentPlist(label, bundle, argument), 0644);
}

}  // namespace

// Copies the text in runs between tabs and line ends: each run goes through the HTML escaper and
// each separator becomes its reference, so "a\tb&" gives "a&#x9;b&amp;".
std::string xmlEscape(std::string_view text) {
  std::string out;
  // Tabs and line ends go as character references too: a property list's
  // reader may normalise them as raw whitespace, and a path or argument has
  // to come back byte for byte.
  for (size_t from = 0;;) {
    // When no separator is left, at is npos and the length at - from is larger than what remains.
    // substr cuts it to the rest, so the last run needs no case of its own.
    size_t at = text.find_first_of("\t\n\r", from);
    base::AppendHTMLEscaped(out, text.substr(from, at - from));
    if (at == std::string_view::npos) return out;
    out += text[at] == '\t' ? "&#x9;" : text[at] == '\n' ? "&#xA;" : "&#xD;";
    // After a separator at the very end, from equals the size; the next round then appends an
    // empty run and returns.
    from = at + 1;
  }
}

std::string launchAgentPlist(const std::string& label, const std::string& bundle,
                             const std::string& argument) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  out += "\t<key>Label</key>\n";
  out += "\t<string>" + xmlEscape(label) + "</string>\n";
  out += "\t<key>ProgramArguments</key>\n";
  out += "\t<array>\n";
  // The bundle is started through open, and what follows --args is passed to the app itself. Each
  // argument has its own element, so a path with spaces needs no quoting.
  for (const std::string& arg :
       {std::string("/usr/bin/open"), std::string("-a"), bundle, std::string("--args"), argument}) {
    out += "\t\t<string>" + xmlEscape(arg) + "</string>\n";
  }
  out += "\t</array>\n";
  // Makes launchd start the job when it loads the agent, which happens at login. Writing the file
  // does not start the app now.
  out += "\t<key>RunAtLoad</key>\n";
  out += "\t<true/>\n";
  out += "</dict>\n";
  out += "</plist>\n";
  return out;
}

// Uses the system's service where there is one and the launch agent file otherwise. The bundle
// check comes first for both, so even disabling fails for a program outside a bundle.
base::Result<void> appController::SetOpenAtLogin(bool enable, const std::string& label,
                                                 const std::string& displayName,
                                                 const std::string& argument) {
  base::Result<std::string> bundle = bundlePath();
  if (!bundle) return base::Fail(bundle.error());
  return withPool([&]() -> base::Result<void> {
    Id service = mainAppService();
    if (service == 0) return setLaunchAgent(enable, label, *bundle, argument);
    // Status 0 means not registered: there is nothing to undo, and success is reported without
    // asking the service.
    if (!enable && sendInt(service, "status") == 0) return base::Ok();
    // Filled in by the call when it fails. The message is copied into the result while the pool is
    // still open.
    Id error = 0;
    bool done =
        sendBool(service, enable ? "registerAndReturnError:" : "unregisterAndReturnError:", &error);
    if (!done) {
      return base::Fail(base::Errorf("orvo: {}", goString(send(error, "localizedDescription"))));
    }
    // Registering can succeed and still leave the item waiting for the user. That is reported as
    // an error too, because the app would not open at login until the user allows it.
    if (enable && sendInt(service, "status") == kServiceRequiresApproval) {
      return base::Fail(
          base::Errorf("orvo: allow {} to open at login in System Settings > General > Login Items",
                       displayName));
    }
    return base::Ok();
  });
}

// An item that waits for approval counts as off. On the launch agent path the file's presence
// decides and its contents are not read.
bool appController::OpenAtLogin(const std::string& label, const std::string&, const std::string&) {
  if (!bundlePath()) return false;
  return withPool([&] {
    Id service = mainAppService();
    if (service != 0) return sendInt(service, "status") == kServiceEnabled;
    return base::Lstat(launchAgentPath(label)).has_value();
  });
}

bool appController::OpenedAtLogin() { return b_.openedAtLogin; }

// Walks the URL types of the bundle's Info.plist and the schemes within each. A missing list at
// either level counts as empty, so a bundle without URL types declares nothing.
bool declaresScheme(Id bundle, const std::string& scheme) {
  Id types = send(bundle, "objectForInfoDictionaryKey:", nsString("CFBundleURLTypes"));
  std::int64_t n = types == 0 ? 0 : sendInt(types, "count");
  for (std::int64_t i = 0; i < n; ++i) {
    Id entry = send(types, "objectAtIndex:", i);
    Id schemes = send(entry, "objectForKey:", nsString("CFBundleURLSchemes"));
    std::int64_t m = schemes == 0 ? 0 : sendInt(schemes, "count");
    for (std::int64_t j = 0; j < m; ++j) {
      if (equalFold(goString(send(schemes, "objectAtIndex:", j)), scheme)) return true;
    }
  }
  return false;
}

base::Result<void> appController::RegisterURLScheme(const std::string& scheme, const std::string&,
                                                    const std::string&) {
  return withPool([&]() -> base::Result<void> {
    Id bundle = send(classNamed("NSBundle"), "mainBundle");
    // Checked before Launch Services is called, so that the developer learns which setting is
    // missing instead of getting a bare status number.
    if (!declaresScheme(bundle, scheme)) {
      return base::Fail(
          base::Errorf("orvo: the app does not declare the URL scheme {}: list it in urlSchemes in "
                       "orvo.config.ts",
                       base::Quote(scheme)));
    }
    OSStatus status =
        cf().LSSetDefaultHandlerForURLScheme(nsString(scheme), send(bundle, "bundleIdentifier"));
    if (status != 0) {
      return base::Fail(
          base::Errorf("orvo: cannot handle the URL scheme {} (Launch Services error {})",
                       base::Quote(scheme), status));
    }
    return base::Ok();
  });
}

// Fails for each scheme without touching Launch Services, so a registration made earlier stays in
// place.
base::Result<void> appController::UnregisterURLScheme(const std::string&, const std::string&,
                                                      const std::string&) {
  return base::Fail(platform::ErrUnsupported());
}

bool appController::IsURLSchemeRegistered(const std::string& scheme, const std::string&,
                                          const std::string&) {
  return withPool([&] {
    // A Copy function hands over a reference that the pool does not release. Past the zero check
    // it has to reach the CFRelease below.
    Id handler = cf().LSCopyDefaultHandlerForURLScheme(nsString(scheme));
    if (handler == 0) return false;
    std::string ours =
        goString(send(send(classNamed("NSBundle"), "mainBundle"), "bundleIdentifier"));
    // The identifier may come back in another case than the bundle spells it, so "APP.Kuvo.MAC"
    // still counts as "app.kuvo.mac". The comparison needs the handler string and must come before
    // its release.
    bool same = equalFold(goString(handler), ours);
    cf().CFRelease(handler);
    return same;
  });
}

}  // namespace orvo::darwin::backend
