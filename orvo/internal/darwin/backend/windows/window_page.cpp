// The page operations of a window: loading, history, page scripts, zoom and
// user agent, audio and capture devices, picture in picture, session state,
// the inspector, snapshots and printing. Most are one WebKit message; optional
// and private WebKit selectors are used only where the view answers them.

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/files.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/system/image_types.h"
#include "orvo/internal/darwin/backend/windows/print_jobs.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_block.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo::darwin::backend {
namespace {

// Both tables are indexed by platform::CaptureKind, so their order must match that enum and each
// other.
constexpr std::string_view kCaptureGetters[] = {"cameraCaptureState", "microphoneCaptureState",
                                                "_displayCaptureState"};
constexpr std::string_view kCaptureSetters[] = {
    "setCameraCaptureState:completionHandler:", "setMicrophoneCaptureState:completionHandler:",
    "_setDisplayCaptureState:completionHandler:"};

// Leaves picture in picture, or asks it for the largest playing video.
constexpr std::string_view kTogglePictureInPicture = R"((() => {
  if (document.pictureInPictureElement) {
    document.exitPictureInPicture().catch(() => {});
    return;
  }
  let best = null, bestScore = -1;
  for (const v of document.querySelectorAll('video')) {
    if (v.disablePictureInPicture || v.readyState === 0) continue;
    const r = v.getBoundingClientRect();
    const score = r.width * r.height + (v.paused ? 0 : 1e9);
    if (score > bestScore) { best = v; bestScore = score; }
  }
  if (best) best.requestPictureInPicture().catch(() => {});
})();)";

// Muting reads the state, changes one bit and writes it back, so both selectors are needed.
bool canMute(Id web) {
  return respondsTo(web, "_mediaMutedState") && respondsTo(web, "_setPageMuted:");
}

// The bytes of a PNG of a snapshot image; an error when it cannot become one.
base::Result<platform::Bytes> pngFromImage(Id image) {
  // A zero from any step is carried down the chain to the single error at the end. The
  // intermediate objects are autoreleased, so the caller provides the pool.
  Id tiff = send(image, "TIFFRepresentation");
  Id rep = tiff == 0 ? 0 : send(classNamed("NSBitmapImageRep"), "imageRepWithData:", tiff);
  Id png = rep == 0 ? 0
                    : send(rep, "representationUsingType:properties:", kPNGFileType,
                           send(classNamed("NSDictionary"), "dictionary"));
  std::optional<platform::Bytes> bytes = png == 0 ? std::nullopt : goBytes(png);
  if (!bytes) return base::Fail(base::Error::New("orvo: cannot convert the page snapshot to PNG"));
  return *bytes;
}

}  // namespace

void window::LoadURL(const std::string& url) {
  if (!web) return;
  // Set before the request goes out, so the flag already stands when WebKit's navigation callbacks
  // arrive. LoadHTML and LoadFile do the same.
  programmatic = true;
  withPool([&] {
    send(web.get(),
         "loadRequest:", send(classNamed("NSURLRequest"), "requestWithURL:", nsURL(url)));
  });
}

void window::LoadHTML(const std::string& markup, const std::string& baseURL) {
  if (!web) return;
  programmatic = true;
  withPool([&] {
    // An empty base URL is passed as nil instead of being parsed as a URL.
    send(web.get(), "loadHTMLString:baseURL:", nsString(markup),
         baseURL.empty() ? Id{0} : nsURL(baseURL));
  });
}

void window::LoadFile(const std::string& path, const std::string& folder) {
  if (!web) return;
  programmatic = true;
  withPool([&] {
    // The folder is what WebKit lets the page read from, so images and scripts beside the file
    // load only if it covers them.
    send(web.get(), "loadFileURL:allowingReadAccessToURL:", fileURL(path), fileURL(folder));
  });
}

void window::Reload(platform::ReloadCaches caches) {
  // reloadFromOrigin revalidates the content end to end instead of relying on cached copies.
  send(web.get(), caches == platform::ReloadCaches::kIgnore ? "reloadFromOrigin" : "reload");
}

void window::StopLoading() { send(web.get(), "stopLoading"); }
bool window::IsLoading() { return sendBool(web.get(), "isLoading"); }
bool window::CanGoBack() { return sendBool(web.get(), "canGoBack"); }
bool window::CanGoForward() { return sendBool(web.get(), "canGoForward"); }
void window::GoBack() { send(web.get(), "goBack"); }
void window::GoForward() { send(web.get(), "goForward"); }

std::string window::URL() {
  if (!web) return "";
  // The text is copied into a std::string inside the pool, before the autoreleased objects can go
  // away.
  return withPool([&] {
    Id url = send(web.get(), "URL");
    return url == 0 ? std::string() : goString(send(url, "absoluteString"));
  });
}

platform::Bytes window::SessionState() {
  if (!web || !respondsTo(web.get(), "interactionState")) return {};
  return withPool([&] {
    Id state = send(web.get(), "interactionState");
    // WebKit declares the state as an opaque object of no fixed class. Only NSData can be turned
    // into bytes, so anything else counts as no state.
    if (state == 0 || !sendBool(state, "isKindOfClass:", classNamed("NSData"))) {
      return platform::Bytes{};
    }
    return goBytes(state).value_or(platform::Bytes{});
  });
}

bool window::RestoreSessionState(const platform::Bytes& state) {
  if (!web || !respondsTo(web.get(), "setInteractionState:")) return false;
  return withPool([&] {
    send(web.get(), "setInteractionState:", nsData(state));
    // WebKit reports no error for a state it cannot use; a missing current item afterwards is
    // taken as the failure.
    Id item = send(send(web.get(), "backForwardList"), "currentItem");
    if (item == 0) return false;
    // Bit 2 is the visible flag of the occlusion state. For a window not on screen the item's
    // scroll position is remembered, for keepRestoredScroll to apply.
    bool visible = (static_cast<Word>(send(win, "occlusionState")) & 2) != 0;
    if (!visible && respondsTo(item, "_scrollPosition")) {
      restoredScroll = sendTyped<NSPoint()>(item, "_scrollPosition");
    }
    return true;
  });
}

void window::keepRestoredScroll() {
  // Taken and cleared in one step, so a remembered position is applied at most once. The zero
  // point doubles as nothing remembered.
  NSPoint p = std::exchange(restoredScroll, NSPoint{});
  if ((p.X == 0 && p.Y == 0) || closed || !web) return;
  // Whole numbers go into the script, so 120.7 becomes 120.
  auto x = static_cast<long long>(std::trunc(p.X));
  auto y = static_cast<long long>(std::trunc(p.Y));
  // Doubled braces are literal ones for fmt. The script leaves pages alone that manage scrolling
  // themselves, and jumps only from the very top, so a position the page has reached is kept. It
  // then waits for one scroll that ends elsewhere, undoes it if it went to the top, and removes
  // its listeners. A key, pointer, wheel or touch event ends the watch early, so the user is not
  // pulled back.
  std::string script = fmt::format(
      R"((() => {{
  if (history.scrollRestoration !== 'auto') return;
  const back = () => {{ if (window.scrollX === 0 && window.scrollY === 0) window.scrollTo({0}, {1}); }};
  const inputs = ['keydown', 'pointerdown', 'wheel', 'touchstart'];
  const done = () => {{
    window.removeEventListener('scroll', onScroll);
    for (const t of inputs) window.removeEventListener(t, done, true);
  }};
  const onScroll = () => {{
    if (window.scrollX !== {0} || window.scrollY !== {1}) {{ back(); done(); }}
  }};
  back();
  window.addEventListener('scroll', onScroll);
  for (const t of inputs) window.addEventListener(t, done, true);
}})();)",
      x, y);
  withPool([&] {
    // The client world shares the document with the page but not its script globals, so page code
    // that redefines them does not disturb this script.
    send(web.get(),
         "evaluateJavaScript:inFrame:inContentWorld:completionHandler:", nsString(script), Id{0},
         send(classNamed("WKContentWorld"), "defaultClientWorld"), Id{0});
  });
}

void window::Eval(const std::string& script) {
  if (!web) return;
  // No completion handler is passed, so the script's result and any error are dropped.
  withPool(
      [&] { send(web.get(), "evaluateJavaScript:completionHandler:", nsString(script), Id{0}); });
}

void window::CallAsyncFunction(const std::string& script,
                               std::function<void(std::string, base::Error)> done) {
  constexpr std::string_view kCall =
      "callAsyncJavaScript:arguments:inFrame:inContentWorld:completionHandler:";
  // On this path done runs before the method returns; otherwise it runs later, from WebKit's
  // callback.
  if (!web || !respondsTo(web.get(), kCall)) {
    if (done) done("", base::Error::New("orvo: Eval requires macOS 11 or later"));
    return;
  }
  withPool([&] {
    // The block takes over done, since the call returns before the script has finished.
    Id block = newBlock<void(Id, Id)>([done = std::move(done)](Id result, Id error) {
      if (!done) return;
      if (error != 0) {
        done("", nsError(error));
        return;
      }
      // The result is read as a string, so a script should return one, as PictureInPictureActive
      // does with String(...). No result gives an empty string.
      done(result == 0 ? "" : goString(result), {});
    });
    // The text is used as a function body, so a value comes back only through return. The zero
    // frame means the main frame.
    send(web.get(), kCall, nsString(script), Id{0}, Id{0},
         send(classNamed("WKContentWorld"), "pageWorld"), block);
    // WebKit keeps its own copy of the completion block, so the reference made here can go.
    releaseBlock(block);
  });
}

// No rule installer exists in this system (CompileContentRules answers the
// unsupported error), so there is nothing to install.
void window::SetContentRules(const std::vector<std::shared_ptr<platform::ContentRuleList>>&) {}

std::string window::UserAgent() {
  if (!web) return "";
  return withPool([&] {
    std::string agent = goString(send(web.get(), "customUserAgent"));
    // Without a custom agent, the one WebKit really sends is asked for where the view offers it.
    if (agent.empty() && respondsTo(web.get(), "_userAgent")) {
      agent = goString(send(web.get(), "_userAgent"));
    }
    return agent;
  });
}

void window::SetUserAgent(const std::string& agent) {
  if (!web) return;
  withPool([&] {
    if (agent.empty()) {
      // Nil brings back WebKit's default agent; the suffix is not added on this path.
      send(web.get(), "setCustomUserAgent:", Id{0});
      return;
    }
    std::string text = agent;
    // Agent "A/1" with suffix "B/2" is set as "A/1 B/2", and UserAgent then returns the joined
    // text.
    if (!opts.UserAgentSuffix.empty()) text += " " + opts.UserAgentSuffix;
    send(web.get(), "setCustomUserAgent:", nsString(text));
  });
}

// Without a web view the zoom reads as 1, the unscaled size.
double window::Zoom() { return web ? sendTyped<double()>(web.get(), "pageZoom") : 1; }

void window::SetZoom(double zoom) {
  if (web) sendTyped<void(double)>(web.get(), "setPageZoom:", zoom);
}

void window::CapturePage(std::function<void(platform::Bytes, base::Error)> done) {
  if (!web || !respondsTo(web.get(), "takeSnapshotWithConfiguration:completionHandler:")) {
    if (done) done({}, platform::ErrUnsupported());
    return;
  }
  withPool([&] {
    Id block = newBlock<void(Id, Id)>([done = std::move(done)](Id image, Id error) {
      if (!done) return;
      if (error != 0 || image == 0) {
        done({}, error != 0 ? nsError(error) : base::Error());
        return;
      }
      // The callback comes after CapturePage's own pool is gone, so the conversion gets one here,
      // drained before done receives the bytes.
      base::Result<platform::Bytes> png = withPool([&] { return pngFromImage(image); });
      if (!png) {
        done({}, png.error());
        return;
      }
      done(std::move(*png), {});
    });
    // A nil configuration captures the visible part of the view.
    send(web.get(), "takeSnapshotWithConfiguration:completionHandler:", Id{0}, block);
    releaseBlock(block);
  });
}

// Runs a silent print job that saves to a temporary file. The job's finish step reads the file
// back, removes it and calls done; early failures call done before returning.
void window::PrintToPDF(const platform::PDFOptions& o,
                        std::function<void(platform::Bytes, base::Error)> done) {
  if (!web || !respondsTo(web.get(), "printOperationWithPrintInfo:")) {
    if (done) done({}, base::Error::New("orvo: printing to PDF needs macOS 11 or later"));
    return;
  }
  std::string path = (std::filesystem::temp_directory_path() / "orvo-XXXXXX.pdf").string();
  // The 4 is the length of ".pdf", which must stay behind the replaced X characters. The call
  // creates the file and writes the final name into path, so the name is reserved until the job
  // writes to it.
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) {
    if (done)
      done({}, base::Error::New(
                   fmt::format("orvo: cannot make the PDF file: {}", std::strerror(errno))));
    return;
  }
  ::close(fd);
  withPool([&] {
    // The shared print info belongs to the whole application, so the settings below go to a copy.
    // The autorelease balances the copy.
    Id info = send(send(send(classNamed("NSPrintInfo"), "sharedPrintInfo"), "copy"), "autorelease");
    send(info, "setJobDisposition:", appKitString("NSPrintSaveJob"));
    send(send(info, "dictionary"), "setObject:forKey:", fileURL(path),
         appKitString("NSPrintJobSavingURL"));
    // Landscape swaps the sides and 72 points make an inch: 8.5 by 11 becomes 11 by 8.5, a paper
    // of 792 by 612 points.
    double width = o.Landscape ? o.PageHeight : o.PageWidth;
    double height = o.Landscape ? o.PageWidth : o.PageHeight;
    sendTyped<void(NSSize)>(info, "setPaperSize:", NSSize{width * 72, height * 72});
    send(info, "setOrientation:", std::int64_t{o.Landscape ? 1 : 0});
    sendTyped<void(double)>(info, "setTopMargin:", o.MarginTop * 72);
    sendTyped<void(double)>(info, "setRightMargin:", o.MarginRight * 72);
    sendTyped<void(double)>(info, "setBottomMargin:", o.MarginBottom * 72);
    sendTyped<void(double)>(info, "setLeftMargin:", o.MarginLeft * 72);
    // Mode 1 fits the content to one page in width; mode 0 lets it run over as many pages as its
    // height needs.
    send(info, "setHorizontalPagination:", std::int64_t{1});
    send(info, "setVerticalPagination:", std::int64_t{0});
    send(info, "setHorizontallyCentered:", boolArg(false));
    send(info, "setVerticallyCentered:", boolArg(false));
    // Retained because the finish step puts the background setting back after this method has
    // returned, perhaps without the window.
    Id prefs = retain(send(send(web.get(), "configuration"), "preferences"));
    bool changed = false;
    bool saved = false;
    if (respondsTo(prefs, "setShouldPrintBackgrounds:")) {
      saved = sendBool(prefs, "shouldPrintBackgrounds");
      send(prefs, "setShouldPrintBackgrounds:", boolArg(o.Background));
      changed = true;
    }
    // Retained for the length of the job; the finish step releases it.
    Id op = retain(send(web.get(), "printOperationWithPrintInfo:", info));
    send(op, "setShowsPrintPanel:", boolArg(false));
    send(op, "setShowsProgressPanel:", boolArg(false));
    // The operation's view comes without a usable size, so it takes the web view's bounds.
    sendTyped<void(NSRect)>(send(op, "view"),
                            "setFrame:", sendTyped<NSRect()>(web.get(), "bounds"));
    // The job's finish step reads and removes the file whatever became of
    // the window; the completion runs only while the job still has it.
    auto completion = std::make_shared<PrintCompletion>(std::move(done));
    Word job = addPrintJob(
        this,
        [op, prefs, changed, saved, path, completion](bool success) {
          release(op);
          if (changed) send(prefs, "setShouldPrintBackgrounds:", boolArg(saved));
          release(prefs);
          // Read before the removal, and done even when the completion is already gone, so the
          // temporary file does not stay behind.
          base::Result<std::string> bytes = base::ReadFile(path);
          std::error_code ignored;
          std::filesystem::remove(path, ignored);
          if (!*completion) return;
          // Both callbacks share the completion. Whichever comes first takes it out before calling
          // it, so done runs at most once, even if it leads back here.
          PrintCompletion fn = std::exchange(*completion, nullptr);
          // A read error is passed on as it is. A job that reports success but leaves an empty
          // file still counts as failed.
          if (!bytes) {
            fn({}, bytes.error());
          } else if (!success || bytes->empty()) {
            fn({}, base::Error::New("orvo: printing to PDF failed"));
          } else {
            fn(platform::Bytes(bytes->begin(), bytes->end()), {});
          }
        },
        [completion](platform::Bytes data, base::Error err) {
          if (!*completion) return;
          PrintCompletion fn = std::exchange(*completion, nullptr);
          fn(std::move(data), std::move(err));
        });
    // The call returns while the job goes on. The application delegate gets the result instead of
    // anything tied to the window, and the job number travels as the context.
    send(op, "runOperationModalForWindow:delegate:didRunSelector:contextInfo:", win,
         send(send(classNamed("NSApplication"), "sharedApplication"), "delegate"),
         sel("orvoPrintOperationDidRun:success:contextInfo:"), job);
  });
}

void window::Print() {
  if (!web || !respondsTo(web.get(), "printOperationWithPrintInfo:")) return;
  withPool([&] {
    Id op =
        send(web.get(),
             "printOperationWithPrintInfo:", send(classNamed("NSPrintInfo"), "sharedPrintInfo"));
    sendTyped<void(NSRect)>(send(op, "view"),
                            "setFrame:", sendTyped<NSRect()>(web.get(), "bounds"));
    // No delegate and no selector are given, so the outcome of this print is not reported.
    send(op, "runOperationModalForWindow:delegate:didRunSelector:contextInfo:", win, Id{0}, Sel{},
         Word{0});
  });
}

bool window::IsAudible() {
  return web && respondsTo(web.get(), "_isPlayingAudio") && sendBool(web.get(), "_isPlayingAudio");
}

bool window::IsAudioMuted() {
  // Bit 1 of the state is audio; bit 2 belongs to capture and has no say here.
  return web && canMute(web.get()) && (sendInt(web.get(), "_mediaMutedState") & 1) != 0;
}

void window::SetAudioMuted(bool muted) {
  if (!web || !canMute(web.get())) return;
  std::int64_t state = sendInt(web.get(), "_mediaMutedState");
  // Changes the audio bit and keeps the others: muting turns 2 into 3, unmuting turns 3 back into
  // 2.
  state = muted ? (state | 1) : (state & ~std::int64_t{1});
  send(web.get(), "_setPageMuted:", state);
  // Writing the state with the capture bit mutes both devices: the one the
  // program did not mute comes back.
  if ((state & 2) != 0 && captureMuted[0] != captureMuted[1]) {
    // Picks the device the program left on: with the camera muted, index 0, it is 1, the
    // microphone. State 1 makes it active again.
    int other = captureMuted[0] ? 1 : 0;
    if (respondsTo(web.get(), kCaptureSetters[other])) {
      send(web.get(), kCaptureSetters[other], std::int64_t{1}, Id{0});
    }
  }
}

platform::CaptureState window::CaptureState(platform::CaptureKind kind) {
  if (!web || !respondsTo(web.get(), kCaptureGetters[kind])) return platform::CaptureNone;
  // The number is cast as it comes, so the platform enum has to keep WebKit's values.
  return static_cast<platform::CaptureState>(sendInt(web.get(), kCaptureGetters[kind]));
}

void window::SetCaptureState(platform::CaptureKind kind, platform::CaptureState state) {
  // With nothing being captured there is nothing to switch, and the wish is not remembered for a
  // later capture.
  if (CaptureState(kind) == platform::CaptureNone) return;
  // SetAudioMuted compares these flags to tell which device to turn back on.
  captureMuted[kind] = state == platform::CaptureMuted;
  if (respondsTo(web.get(), kCaptureSetters[kind])) {
    send(web.get(), kCaptureSetters[kind], static_cast<std::int64_t>(state), Id{0});
  }
}

void window::captureChanged(platform::CaptureKind kind) {
  platform::CaptureState state = CaptureState(kind);
  // The end of a capture clears its mute, so the next one does not start out counted as muted.
  if (state == platform::CaptureNone) captureMuted[kind] = false;
  h.CaptureStateChanged(kind, state);
}

namespace {
bool pictureInPictureActive(Id web) {
  return respondsTo(web, "_isPictureInPictureActive") && sendBool(web, "_isPictureInPictureActive");
}
}  // namespace

void window::PictureInPictureActive(std::function<void(bool)> done) {
  if (!done) return;
  // Answers at once when WebKit reports it active, or when the page cannot or need not be asked;
  // otherwise the answer comes later from the page.
  if (!web || pictureInPictureActive(web.get()) || !opts.PictureInPicture || closed) {
    done(web && pictureInPictureActive(web.get()));
    return;
  }
  CallAsyncFunction("return String(!!document.pictureInPictureElement)",
                    [done](const std::string& result, const base::Error& err) {
                      // A script error counts as not active.
                      done(!err && result == std::string_view("true"));
                    });
}

void window::TogglePictureInPicture() {
  if (!web || !opts.PictureInPicture) return;
  // WebKit's own toggle is used when it exists and says it can act now; the page script is the
  // fallback.
  if (respondsTo(web.get(), "_canTogglePictureInPicture") &&
      respondsTo(web.get(), "_togglePictureInPicture") &&
      sendBool(web.get(), "_canTogglePictureInPicture")) {
    send(web.get(), "_togglePictureInPicture");
    return;
  }
  Eval(std::string(kTogglePictureInPicture));
}

void window::leavingPage() {
  if (!opts.PictureInPicture || closed || !web) return;
  bool active = pipActive || pictureInPictureActive(web.get());
  // pageCacheOff mirrors the last setting written, so WebKit is told only of changes. With picture
  // in picture active and the flag false, the cache goes off; a later departure without it turns
  // the cache on again.
  if (active == pageCacheOff) return;
  Id prefs = send(send(web.get(), "configuration"), "preferences");
  // Tested before pageCacheOff changes, so the flag does not claim a setting that was not made.
  if (!respondsTo(prefs, "_setUsesPageCache:")) return;
  pageCacheOff = active;
  send(prefs, "_setUsesPageCache:", boolArg(!active));
}

namespace {
// The one gate for the developer tools methods below: unless the DevTools option is set they get
// no inspector.
Id inspectorOf(const window& w) {
  if (!w.web || !w.opts.DevTools || !respondsTo(w.web.get(), "_inspector")) return 0;
  return send(w.web.get(), "_inspector");
}
}  // namespace

void window::OpenDevTools() { send(inspectorOf(*this), "show"); }
void window::CloseDevTools() { send(inspectorOf(*this), "close"); }

bool window::IsDevToolsOpened() {
  Id inspector = inspectorOf(*this);
  return inspector != 0 && respondsTo(inspector, "isVisible") && sendBool(inspector, "isVisible");
}

// Hands the list over and leaves it empty, so a second call returns nothing until more files are
// dropped.
std::vector<std::string> window::DroppedFiles() { return std::exchange(dropped, {}); }

int window::ProcessID() {
  // 0 stands for no web view or a view that cannot tell its process.
  if (!web || !respondsTo(web.get(), "_webProcessIdentifier")) return 0;
  return static_cast<int>(sendInt(web.get(), "_webProcessIdentifier"));
}

}  // namespace orvo::darwin::backend
