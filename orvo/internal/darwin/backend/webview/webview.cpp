// The web view of a page window: its making and configuration from the
// options, the user scripts, and the WebKit callbacks of the window delegate
// that become calls of the window's handler.

#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "base/unicode_space.h"
#include "orvo/internal/bridge/config.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/webview/context_menu.h"
#include "orvo/internal/darwin/backend/webview/scheme.h"
#include "orvo/internal/darwin/backend/webview/session.h"
#include "orvo/internal/darwin/backend/windows/dialogs.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_class.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {
namespace {

// Builds a window's WebKit view and turns what WebKit reports into calls of the window's handler.
// window::createWebView fills a configuration, makes the view from it, then sets delegate and
// observers; the callbacks listed by webDelegateMethods find their window through liveByDelegate.
// A page load runs through decideNavigation, didStartProvisional, decideResponse, didCommit and
// didFinish, or ends in loadFailed, and a download branches off at either decision. State that
// spans callbacks, such as provisionalURL, programmatic and downloads, lives in the window.
// Decision blocks must be answered even when the window is gone.
constexpr std::int64_t kPolicyCancel = 0;
constexpr std::int64_t kPolicyAllow = 1;
constexpr std::int64_t kPolicyDownload = 2;
// These are values of WKPermissionDecision, whose 0 would leave the question to WebKit's own
// prompt.
constexpr std::int64_t kGrant = 1;
constexpr std::int64_t kDeny = 2;
constexpr std::int64_t kNavigationBackForward = 2;
constexpr std::int64_t kNavigationReload = 3;

// Posts whether the document shows picture in picture to the page's handler.
constexpr std::string_view kPictureInPictureWatcher = R"((() => {
  const post = () => window.webkit.messageHandlers.orvoPictureInPicture.postMessage(
      String(!!document.pictureInPictureElement));
  window.addEventListener('enterpictureinpicture', post, true);
  window.addEventListener('leavepictureinpicture', post, true);
  window.addEventListener('pageshow', post);
})();)";

// One WebKit preference that slows hidden pages: its accessor pair and the value that turns the
// slowing off. The boolean flag picks the calling form, because a BOOL and a 64-bit integer are
// passed and returned differently.
struct throttlePreference {
  std::string_view getter;
  std::string_view setter;
  std::int64_t unthrottled;
  bool boolean;
};

// The names with a leading underscore are private WebKit selectors that a system may lack, so
// setBackgroundThrottling probes both accessors of a row before it uses them.
constexpr throttlePreference kThrottlePreferences[] = {
    {"inactiveSchedulingPolicy", "setInactiveSchedulingPolicy:", 2, false},
    {"_hiddenPageDOMTimerThrottlingEnabled", "_setHiddenPageDOMTimerThrottlingEnabled:", 0, true},
    {"_hiddenPageCSSAnimationSuspensionEnabled", "_setHiddenPageCSSAnimationSuspensionEnabled:", 0,
     true},
    {"_pageVisibilityBasedProcessSuppressionEnabled",
     "_setPageVisibilityBasedProcessSuppressionEnabled:", 0, true},
};

// Brings both kinds of preference to one integer form, a boolean as 0 or 1, so that a caller can
// compare the result with the unthrottled column.
std::int64_t readPreference(Id prefs, const throttlePreference& row) {
  if (row.boolean) return sendBool(prefs, row.getter) ? 1 : 0;
  return sendInt(prefs, row.getter);
}

// Gives null when there is no backend, when no window has this delegate, or when the window is
// closed. The callbacks hold the returned shared_ptr while they call the handler, so a handler
// that closes the window does not free it under them; closed is therefore tested again after such
// calls where more work follows.
std::shared_ptr<window> liveByDelegate(Id self) {
  Backend* b = current();
  if (b == nullptr) return nullptr;
  std::shared_ptr<window> w = b->windowByDelegate(self);
  return w != nullptr && !w->closed ? w : nullptr;
}

// Whether the user started the navigation: WebKit's own answer where it
// gives one, else a link click or a form submission.
bool userInitiated(Id action, std::int64_t type) {
  if (respondsTo(action, "_isUserInitiated")) return sendBool(action, "_isUserInitiated");
  return type == 0 || type == 1;
}

std::string absolute(Id url) { return url == 0 ? "" : goString(send(url, "absoluteString")); }

// ---- delegate methods ----

void didReceiveScriptMessage(Id self, Sel, Id, Id message) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  Id frame = send(message, "frameInfo");
  Id body = send(message, "body");
  // Messages from subframes are dropped here, so a user script that runs in all frames can reach
  // the application from the main frame alone.
  if (frame == 0 || !sendBool(frame, "isMainFrame")) return;
  // goString needs an NSString, while a page may post a number, an array or an object.
  if (body == 0 || !sendBool(body, "isKindOfClass:", classNamed("NSString"))) return;
  std::string name = goString(send(message, "name"));
  std::string text = goString(body);
  // The watcher script posts the text "true" or "false" under its own handler name. It updates
  // pipActive and is not forwarded to the application as a message.
  if (name == "orvoPictureInPicture") {
    w->pipActive = text == "true";
    return;
  }
  w->h.Message(text);
}

void decideNavigation(Id self, Sel, Id, Id action, Id decide) {
  // Asked before the window lookup, so a link marked as a download gets the download policy
  // without WillNavigate being called. If the window is gone, decideDestination later answers with
  // no path.
  if (respondsTo(action, "shouldPerformDownload") && sendBool(action, "shouldPerformDownload")) {
    callBlock(decide, kPolicyDownload);
    return;
  }
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) {
    callBlock(decide, kPolicyAllow);
    return;
  }
  platform::Navigation n;
  std::int64_t type = sendInt(action, "navigationType");
  withPool([&] { n.URL = absolute(send(send(action, "request"), "URL")); });
  // A navigation meant for a new window has no target frame, so it counts as not being in the main
  // frame.
  Id target = send(action, "targetFrame");
  n.IsMainFrame = target != 0 && sendBool(target, "isMainFrame");
  n.UserInitiated = userInitiated(action, type);
  n.Reload = type == kNavigationReload;
  // Going back, going forward and reloading repeat an address the page already had, which the
  // handler can tell from a new destination by Unasked.
  n.Unasked = type == kNavigationBackForward || type == kNavigationReload;
  // The programmatic mark serves one main-frame navigation and is cleared by it. A subframe that
  // navigates first leaves the mark in place for the main frame.
  if (n.IsMainFrame && w->programmatic) {
    w->programmatic = false;
    n.Unasked = true;
  }
  bool allowed = w->h.WillNavigate(n);
  // WillNavigate may have closed the window, so closed is read again. A refused navigation or one
  // in a subframe leaves the current page where it is and must not trigger leavingPage.
  if (allowed && n.IsMainFrame && !w->closed) w->leavingPage();
  callBlock(decide, allowed ? kPolicyAllow : kPolicyCancel);
}

// Whether a Content-Disposition value marks an attachment.
bool isAttachment(const std::string& disposition) {
  // Trimming and lowering come first, so " Attachment; filename=a.txt" becomes "attachment;
  // filename=a.txt" and matches, while "inline" or an empty value does not.
  std::string d = base::ToLowerASCII(base::TrimSpace(disposition));
  return d.size() >= 10 && d.starts_with("attachment");
}

void decideResponse(Id self, Sel, Id, Id navResponse, Id decide) {
  Id response = send(navResponse, "response");
  std::string url;
  std::string disposition;
  bool fromScheme = false;
  withPool([&] {
    url = absolute(send(response, "URL"));
    // Being in the cache is what marks an answer as coming from the application's scheme, even if
    // the cached value is empty. Such a response takes its disposition from the cache and not from
    // the response's headers.
    if (std::optional<std::string> cached = cachedDisposition(url)) {
      disposition = *cached;
      // Other answers have headers only when they are HTTP responses; a file response, for
      // example, lacks allHeaderFields and keeps the empty disposition.
      fromScheme = true;
    } else if (respondsTo(response, "allHeaderFields")) {
      Id value =
          send(send(response, "allHeaderFields"), "objectForKey:", nsString("Content-Disposition"));
      disposition = goString(value);
    }
  });
  bool attachment = isAttachment(disposition);
  // An attachment goes on to the download branch even when WebKit could display its type. A PDF
  // marked "inline" is shown, and the same PDF marked "attachment" is not.
  if (!attachment && sendBool(navResponse, "canShowMIMEType")) {
    callBlock(decide, kPolicyAllow);
    return;
  }
  if (!fromScheme) {
    // Systems without WKDownload cannot take the download policy, so the response is cancelled
    // there.
    callBlock(decide, hasClass("WKDownload") ? kPolicyDownload : kPolicyCancel);
    return;
  }
  // A scheme response is cancelled in WebKit and handed to the application by its address, so it
  // does not pass through decideDestination and the downloads map.
  callBlock(decide, kPolicyCancel);
  if (std::shared_ptr<window> w = liveByDelegate(self)) w->h.SchemeDownload(url);
}

// Serves both the action and the response form of the callback, which have the same shape. Without
// the delegate WebKit would neither ask for a destination nor report the end of the download.
void becameDownload(Id self, Sel, Id, Id, Id download) { send(download, "setDelegate:", self); }

void decideDestination(Id self, Sel, Id download, Id, Id suggested, Id done) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) {
    // A nil destination tells WebKit to cancel the download.
    callBlock(done, Id{0});
    return;
  }
  std::string source =
      withPool([&] { return absolute(send(send(download, "originalRequest"), "URL")); });
  std::string path = w->h.DownloadStarted(source, goString(suggested));
  // An empty path is the handler's refusal. The window may also have been closed inside
  // DownloadStarted, and then nothing may be recorded in it.
  if (path.empty() || w->closed) {
    callBlock(done, Id{0});
    return;
  }
  std::error_code ignored;
  // WebKit fails a download whose destination already exists, so an old file at the path goes
  // first. A missing file is the normal case, and a failed removal shows up later as a failed
  // download.
  std::filesystem::remove(path, ignored);
  // Recorded before WebKit gets the path, so that the finish and failure callbacks find the source
  // and path under the same download object.
  w->downloads[download] = {source, path};
  withPool([&] { callBlock(done, fileURL(path)); });
}

void downloadFinished(Id self, Sel, Id download) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  // Taking the entry out before calling the handler means a download is reported once at most. A
  // download that was refused a destination has no entry and ends silently.
  auto node = w->downloads.extract(download);
  if (node.empty()) return;
  w->h.DownloadFinished(node.mapped().first, node.mapped().second, {});
}

void downloadFailed(Id self, Sel, Id download, Id error, Id) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  auto node = w->downloads.extract(download);
  if (node.empty()) return;
  std::string text = withPool([&] { return goString(send(error, "localizedDescription")); });
  w->h.DownloadFinished(node.mapped().first, node.mapped().second, base::Error::New(text));
}

void didStartProvisional(Id self, Sel, Id, Id) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  // Kept for didFailProvisional, which reports this address if the error names none.
  w->provisionalURL = w->URL();
  w->h.NavigationStarted(w->provisionalURL);
}

void didCommit(Id self, Sel, Id, Id) {
  if (std::shared_ptr<window> w = liveByDelegate(self)) w->h.NavigationCommitted(w->URL());
}

void didFinish(Id self, Sel, Id, Id) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  // Runs before the handler hears of the finished load. It may leave the window closed, so closed
  // is read once more.
  w->keepRestoredScroll();
  if (!w->closed) w->h.LoadFinished();
}

void didFailProvisional(Id self, Sel, Id, Id, Id error) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  // The scroll position belonged to the load that just failed and must not be applied to the next
  // page.
  w->restoredScroll = {};
  w->loadFailed(error, w->provisionalURL);
}

void didFail(Id self, Sel, Id, Id, Id error) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return;
  w->restoredScroll = {};
  w->loadFailed(error, w->URL());
}

void processTerminated(Id self, Sel, Id) {
  if (std::shared_ptr<window> w = liveByDelegate(self)) w->h.RenderProcessGone("terminated");
}

void pageClosed(Id self, Sel, Id) {
  if (std::shared_ptr<window> w = liveByDelegate(self)) w->h.ClosedByPage();
}

void mediaCapture(Id self, Sel, Id, Id origin, Id, std::int64_t type, Id decide) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) {
    callBlock(decide, kDeny);
    return;
  }
  std::vector<std::string> names;
  // The values are those of WKMediaCaptureType: 0 is the camera, 1 the microphone and 2 both, so
  // type 2 pushes two names.
  if (type == 0 || type == 2) names.push_back("camera");
  if (type == 1 || type == 2) names.push_back("microphone");
  std::string text = withPool([&] {
    std::string t = goString(send(origin, "protocol")) + "://" + goString(send(origin, "host"));
    std::int64_t port = sendInt(origin, "port");
    if (port != 0) t += ":" + std::to_string(port);
    return t;
  });
  callBlock(decide, w->h.PermissionRequested(names, text) ? kGrant : kDeny);
}

Id createWebView(Id self, Sel, Id, Id configuration, Id action, Id features) {
  std::shared_ptr<window> w = liveByDelegate(self);
  if (w == nullptr) return 0;
  platform::NewWindowRequest r;
  withPool([&] { r.URL = absolute(send(send(action, "request"), "URL")); });
  auto feature = [&](std::string_view name) {
    // WebKit leaves a feature nil when the page did not name it. It becomes 0 here, the same as an
    // explicit 0.
    Id n = send(features, name);
    return n == 0 ? 0 : static_cast<int>(sendInt(n, "integerValue"));
  };
  r.X = feature("x");
  r.Y = feature("y");
  r.Width = feature("width");
  r.Height = feature("height");
  r.UserInitiated = userInitiated(action, sendInt(action, "navigationType"));
  // WebKit requires the returned view to be made with this very configuration, which is why it
  // travels in the request; window::createWebView takes such an object from opts.Native.
  r.Native = configuration;
  std::shared_ptr<platform::Window> made = w->h.NewWindow(r);
  // No window, or one of another backend, yields 0, and WebKit then opens nothing.
  auto* mine = dynamic_cast<window*>(made.get());
  return mine == nullptr ? 0 : mine->web.get();
}

window* panelOwner(Id self) { return liveByDelegate(self).get(); }

void alertPanel(Id self, Sel, Id, Id message, Id, Id done) {
  jsAlert(panelOwner(self), goString(message), done);
}

void confirmPanel(Id self, Sel, Id, Id message, Id, Id done) {
  jsConfirm(panelOwner(self), goString(message), done);
}

void promptPanel(Id self, Sel, Id, Id prompt, Id defaultText, Id, Id done) {
  jsPrompt(panelOwner(self), goString(prompt), goString(defaultText), done);
}

void openPanel(Id self, Sel, Id, Id parameters, Id, Id done) {
  jsFileInput(panelOwner(self), parameters, done);
}

}  // namespace

// The selectors pair with functions whose parameters must match in number and kind, because the
// Objective-C runtime calls them without checking. The capture callback has its encoding written
// out: three objects, a 64-bit type, then a block.
std::vector<objcMethod> webDelegateMethods() {
  return {
      method("userContentController:didReceiveScriptMessage:", &didReceiveScriptMessage),
      method("webView:decidePolicyForNavigationAction:decisionHandler:", &decideNavigation),
      method("webView:decidePolicyForNavigationResponse:decisionHandler:", &decideResponse),
      method("webView:navigationAction:didBecomeDownload:", &becameDownload),
      method("webView:navigationResponse:didBecomeDownload:", &becameDownload),
      method("download:decideDestinationUsingResponse:suggestedFilename:completionHandler:",
             &decideDestination),
      method("downloadDidFinish:", &downloadFinished),
      method("download:didFailWithError:resumeData:", &downloadFailed),
      method("webView:didStartProvisionalNavigation:", &didStartProvisional),
      method("webView:didCommitNavigation:", &didCommit),
      method("webView:didFinishNavigation:", &didFinish),
      method("webView:didFailProvisionalNavigation:withError:", &didFailProvisional),
      method("webView:didFailNavigation:withError:", &didFail),
      method("webViewWebContentProcessDidTerminate:", &processTerminated),
      authChallengeMethod(),
      method("webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:",
             &createWebView),
      method("webViewDidClose:", &pageClosed),
      method("webView:requestMediaCapturePermissionForOrigin:initiatedByFrame:type:"
             "decisionHandler:",
             &mediaCapture, "v@:@@@q@?"),
      method("webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler:",
             &alertPanel),
      method("webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler:",
             &confirmPanel),
      method("webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:"
             "completionHandler:",
             &promptPanel),
      method("webView:runOpenPanelWithParameters:initiatedByFrame:completionHandler:", &openPanel),
  };
}

// Returns false for a key path that is not the web view's, so the caller can try other observers.
// The values are read afresh from the view, not from the change that was delivered.
bool webObserved(window& w, const std::string& keyPath) {
  if (keyPath == "title") {
    w.h.TitleChanged(withPool([&] { return goString(send(w.web.get(), "title")); }));
  } else if (keyPath == "_isPlayingAudio") {
    w.h.AudibleChanged(w.IsAudible());
  } else if (keyPath == "cameraCaptureState") {
    // Kinds 0, 1 and 2 follow the order of kCapturePaths and of the observesCapture flags; the
    // three have to change together.
    w.captureChanged(platform::CaptureKind(0));
  } else if (keyPath == "microphoneCaptureState") {
    w.captureChanged(platform::CaptureKind(1));
  } else if (keyPath == "_displayCaptureState") {
    w.captureChanged(platform::CaptureKind(2));
  } else {
    return false;
  }
  return true;
}

void registerWebClasses() {
  // The static makes this run once per process, since a class name can be registered a single
  // time. Where WebKit is not loaded nothing is defined, and the result is not tried again later.
  static bool registered = [] {
    if (!hasClass("WKWebView")) return false;
    std::vector<objcMethod> methods = contextMenuMethods();
    for (objcMethod& m : embeddedPressMethods()) methods.push_back(std::move(m));
    for (objcMethod& m : embeddedPointerMethods()) methods.push_back(std::move(m));
    methods.push_back(embeddedAccessParentMethod());
    classDef("OrVoWebView", "WKWebView", {}, methods);
    registerSchemeHandler();
    return true;
  }();
  (void)registered;
}

// ---- creation ----

namespace {

void setBackgroundThrottling(Id config, Id prefs, bool throttle, bool inherited) {
  Owned defaults;
  // A fresh WKPreferences supplies the system's own defaults. It is needed just for throttling;
  // otherwise the table's unthrottled column gives the wanted values and defaults stays empty.
  if (throttle) defaults = Owned::adopt(send(classNamed("WKPreferences"), "new"));
  bool copied = false;
  for (const throttlePreference& row : kThrottlePreferences) {
    if (!respondsTo(prefs, row.setter) || !respondsTo(prefs, row.getter)) continue;
    std::int64_t want = throttle ? readPreference(defaults.get(), row) : row.unthrottled;
    if (readPreference(prefs, row) == want) continue;
    // Inherited preferences are shared with the page that opened this one, so the first differing
    // row swaps in a copy before writing. If the opener has policy 2 and the default is another
    // value, the copy gets the default and the opener keeps 2. With no difference no copy is made.
    if (inherited && !copied && respondsTo(prefs, "copyWithZone:")) {
      Id copy = send(prefs, "copyWithZone:", Id{0});
      send(config, "setPreferences:", copy);
      release(copy);
      // Read back from the configuration, so that the remaining rows change the object the view
      // will really use.
      prefs = send(config, "preferences");
      copied = true;
    }
    if (row.boolean) {
      send(prefs, row.setter, boolArg(want != 0));
    } else {
      send(prefs, row.setter, want);
    }
  }
}

void setAutoplay(Id config, bool autoplay, bool inherited) {
  if (!respondsTo(config, "setMediaTypesRequiringUserActionForPlayback:")) return;
  if (autoplay) {
    // An empty mask means that no media type needs a user action before it plays.
    send(config, "setMediaTypesRequiringUserActionForPlayback:", Word{0});
  } else if (inherited) {
    Owned fresh = Owned::adopt(send(classNamed("WKWebViewConfiguration"), "new"));
    send(config, "setMediaTypesRequiringUserActionForPlayback:",
         send(fresh.get(), "mediaTypesRequiringUserActionForPlayback"));
  }
}

void addScript(Id ucc, std::string_view source, std::int64_t time, bool mainFrameOnly) {
  Id script = send(send(classNamed("WKUserScript"), "alloc"),
                   "initWithSource:injectionTime:forMainFrameOnly:", nsString(source), time,
                   boolArg(mainFrameOnly));
  send(ucc, "addUserScript:", script);
  release(script);
}

}  // namespace

void window::createWebView(double x, double y, double width, double height) {
  (void)x;
  (void)y;
  // Must come before the alloc of OrVoWebView below, and it also defines the class behind
  // sharedSchemeHandler.
  registerWebClasses();
  withPool([&] {
    Id config = 0;
    if (opts.Native != 0) {
      // The extra reference makes both branches own config, so the single release after the view
      // is made fits either one. Scheme handlers and data store are left as WebKit handed them
      // over.
      config = retain(opts.Native);
    } else {
      config = send(classNamed("WKWebViewConfiguration"), "new");
      for (const std::string& scheme : opts.Schemes) {
        send(config, "setURLSchemeHandler:forURLScheme:", sharedSchemeHandler(), nsString(scheme));
      }
      if (opts.DataStore != nullptr) {
        send(config, "setWebsiteDataStore:", websiteDataStoreOf(opts.DataStore.get()));
      }
    }
    Id prefs = send(config, "preferences");
    send(prefs, "setValue:forKey:", nsBool(opts.DevTools), nsString("developerExtrasEnabled"));
    send(prefs, "setValue:forKey:", nsBool(true), nsString("allowFileAccessFromFileURLs"));
    if (respondsTo(prefs, "setElementFullscreenEnabled:")) {
      send(prefs, "setElementFullscreenEnabled:", boolArg(true));
    }
    if (respondsTo(prefs, "setTabFocusesLinks:")) {
      send(prefs, "setTabFocusesLinks:", boolArg(opts.TabFocusesLinks));
    }
    bool inherited = opts.Native != 0;
    if (opts.NoBackgroundThrottling || inherited) {
      setBackgroundThrottling(config, prefs, !opts.NoBackgroundThrottling, inherited);
      // setBackgroundThrottling may have replaced the preferences by a copy; with the old pointer
      // the next setting would land on the opener's object.
      prefs = send(config, "preferences");
    }
    if (respondsTo(prefs, "_setAllowsPictureInPictureMediaPlayback:")) {
      send(prefs, "_setAllowsPictureInPictureMediaPlayback:", boolArg(opts.PictureInPicture));
    }
    setAutoplay(config, opts.Autoplay, inherited);
    // A new controller is made even for an inherited configuration, whose controller is shared
    // with the opener. Adding the name "orvo" there a second time would raise an exception.
    ucc = Owned::adopt(send(classNamed("WKUserContentController"), "new"));
    send(ucc.get(), "addScriptMessageHandler:name:", delegate.get(), nsString("orvo"));
    if (opts.PictureInPicture) {
      send(ucc.get(), "addScriptMessageHandler:name:", delegate.get(),
           nsString("orvoPictureInPicture"));
    }
    // The view does not exist yet, so the zoom comes from the options, with 1 standing in for an
    // unset or non-positive value.
    addUserScripts(opts.Zoom > 0 ? opts.Zoom : 1);
    send(config, "setUserContentController:", ucc.get());
    // For an inherited configuration the name is set even without a suffix, to nil, which clears
    // what the opener had put there.
    if (!opts.UserAgentSuffix.empty() || inherited) {
      send(config, "setApplicationNameForUserAgent:",
           opts.UserAgentSuffix.empty() ? Id{0} : nsString(opts.UserAgentSuffix));
    }
    // WKWebView copies its configuration at init, so the settings above have to be complete by
    // now.
    web = Owned::adopt(sendTyped<Id(NSRect, Id)>(
        send(classNamed("OrVoWebView"), "alloc"),
        "initWithFrame:configuration:", NSRect{{0, 0}, {width, height}}, config));
    release(config);
    Id v = web.get();
    send(v, "setNavigationDelegate:", delegate.get());
    send(v, "setUIDelegate:", delegate.get());
    // 18 is width-sizable (2) plus height-sizable (16): the view follows both dimensions of its
    // parent.
    send(v, "setAutoresizingMask:", Word{18});
    if (opts.Transparent || opts.BackgroundColor || !opts.Vibrancy.empty()) {
      send(v, "setValue:forKey:", nsBool(false), nsString("drawsBackground"));
      if (opts.BackgroundColor && respondsTo(v, "setUnderPageBackgroundColor:")) {
        send(v, "setUnderPageBackgroundColor:", nsColor(*opts.BackgroundColor));
      }
    }
    if (respondsTo(v, "setInspectable:")) send(v, "setInspectable:", boolArg(opts.DevTools));
    if (opts.NoBackgroundThrottling && respondsTo(v, "_setWindowOcclusionDetectionEnabled:")) {
      send(v, "_setWindowOcclusionDetectionEnabled:", boolArg(false));
    }
    if (opts.SwipeNavigation) send(v, "setAllowsBackForwardNavigationGestures:", boolArg(true));
    if (opts.PinchZoom) send(v, "setAllowsMagnification:", boolArg(true));
    if (!opts.UserAgent.empty()) {
      std::string agent = opts.UserAgent;
      // A custom user agent replaces the whole string, application name included, so the suffix is
      // joined by hand: "A/1" and "App/2" give "A/1 App/2".
      if (!opts.UserAgentSuffix.empty()) agent += " " + opts.UserAgentSuffix;
      send(v, "setCustomUserAgent:", nsString(agent));
    }
    if (opts.Zoom > 0 && opts.Zoom != 1) sendTyped<void(double)>(v, "setPageZoom:", opts.Zoom);
    send(v, "addObserver:forKeyPath:options:context:", delegate.get(), nsString("title"), Word{1},
         Word{0});
    if (respondsTo(v, "_isPlayingAudio")) {
      send(v, "addObserver:forKeyPath:options:context:", delegate.get(),
           nsString("_isPlayingAudio"), Word{0}, Word{0});
      // Remembered because removing an observer that was not added raises an exception; stopPage
      // removes by these flags.
      observesAudio = true;
    }
    constexpr std::string_view kCapturePaths[] = {"cameraCaptureState", "microphoneCaptureState",
                                                  "_displayCaptureState"};
    for (std::size_t i = 0; i < 3; i++) {
      if (!respondsTo(v, kCapturePaths[i])) continue;
      send(v, "addObserver:forKeyPath:options:context:", delegate.get(), nsString(kCapturePaths[i]),
           Word{0}, Word{0});
      observesCapture[i] = true;
    }
  });
}

void window::addUserScripts(double zoom) {
  for (const platform::UserScript& s : opts.UserScripts) {
    // Injection time 0 is document start and 1 is document end.
    addScript(ucc.get(), s.Source, s.AtDocumentEnd ? 1 : 0, !s.AllFrames);
  }
  if (opts.PictureInPicture) addScript(ucc.get(), kPictureInPictureWatcher, 0, true);
  // A page drawn beneath a hidden title bar needs its measures, and these depend on the zoom, so
  // the script is built anew with the zoom passed in.
  if (!opts.Frameless && hiddenTitleBar(opts)) {
    addScript(ucc.get(), bridge::TitleBarScript(TitleBar(), zoom), 0, true);
  }
}

void window::SetUserScripts(const std::vector<platform::UserScript>& scripts) {
  if (!ucc || closed) return;
  const_cast<platform::WindowOptions&>(opts).UserScripts = scripts;
  // This also removes the picture-in-picture and title bar scripts, which addUserScripts puts
  // back. Scripts are injected when a document loads, so the current page keeps what it has.
  send(ucc.get(), "removeAllUserScripts");
  withPool([&] { addUserScripts(Zoom()); });
}

void window::loadFailed(Id error, const std::string& fallback) {
  std::int64_t code = sendInt(error, "code");
  // -999 is a cancelled load and 102 a load interrupted by a policy decision, such as the cancel
  // that decideResponse gives for a scheme download. Neither is a failure to show the user.
  if (code == -999 || code == 102) return;
  std::string url;
  std::string description;
  withPool([&] {
    Id info = send(error, "userInfo");
    // The address is sought in three steps: the string key, then the URL key if it really holds an
    // NSURL, then the caller's fallback.
    url = goString(send(info, "objectForKey:", nsString("NSErrorFailingURLStringKey")));
    if (url.empty()) {
      Id u = send(info, "objectForKey:", nsString("NSErrorFailingURLKey"));
      if (u != 0 && sendBool(u, "isKindOfClass:", classNamed("NSURL"))) url = absolute(u);
    }
    if (url.empty()) url = fallback;
    description = goString(send(error, "localizedDescription"));
  });
  h.LoadFailed(url, static_cast<int>(code), description);
}

// Undoes the observers of createWebView while the view and the delegate still exist. Does nothing
// if no view was made.
void window::stopPage() {
  if (!web) return;
  Id v = web.get();
  withPool([&] {
    send(v, "removeObserver:forKeyPath:", delegate.get(), nsString("title"));
    // The exchange clears the flag as it reads it, so a second pass does not remove this observer
    // again.
    if (std::exchange(observesAudio, false)) {
      send(v, "removeObserver:forKeyPath:", delegate.get(), nsString("_isPlayingAudio"));
    }
    constexpr std::string_view kCapturePaths[] = {"cameraCaptureState", "microphoneCaptureState",
                                                  "_displayCaptureState"};
    for (std::size_t i = 0; i < 3; i++) {
      if (!std::exchange(observesCapture[i], false)) continue;
      send(v, "removeObserver:forKeyPath:", delegate.get(), nsString(kCapturePaths[i]));
    }
  });
}

}  // namespace orvo::darwin::backend
