#pragma once

// Page is the web page a Window shows: loading (URLs, files, HTML),
// history, zoom, developer tools, script evaluation, capture, the policy for
// pages that open windows, and the page's events. A window that shows drawn
// content has no Page (Window::Page answers null).
//
//   orvo::Page* page = window->Page();
//   page->OnDidNavigate([](const std::string& url) { log(url); });
//   if (base::Result<void> loaded = page->LoadURL("https://example.com/"); !loaded) ...
//   base::Result<std::optional<base::Json>> two = page->Eval("1+1");
//
// Thread contract: every operation may be called from any thread; it runs its
// platform call on the main thread and waits for it. Operations on a closed
// window do nothing and answer zero values; only evaluation and capture
// report ErrWindowDestroyed. Listeners run on the main thread.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "orvo/events.h"
#include "orvo/internal/tsgen/codec.h"
#include "orvo/internal/tsgen/describe.h"
#include "orvo/window/page_state.h"

namespace orvo {

class ContentRules;

// An exception the page's script threw (or a promise it rejected).
struct EvalError {
  std::string Message;
};
base::Error NewEvalError(std::string message);

struct FindOptions {
  bool MatchCase = false;
  bool Backward = false;
  bool FindNext = false;
};

// Paper in inches; either side 0 or below prints on 8.5 by 11.
struct PageSize {
  double Width = 0;
  double Height = 0;
};

// Margins in inches; absent margins are 0.4 inch on every side.
struct Margins {
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Left = 0;
};

struct PDFOptions {
  ::orvo::PageSize PageSize;
  bool Landscape = false;
  std::optional<::orvo::Margins> Margins;
  bool Background = false;  // print background colours and images
};

struct FindResult {
  int Matches = 0;
  int Active = 0;  // 1-based; 0 when there is no match
};

}  // namespace orvo

template <>
struct orvo::tsgen::Record<orvo::FindResult> {
  static constexpr std::string_view kName = "FindResult";
  static void Fields(FieldList<FindResult>& f) {
    f.Add("Matches", &FindResult::Matches, "matches");
    f.Add("Active", &FindResult::Active, "active");
  }
};

namespace orvo {

class Page {
 public:
  explicit Page(Window& window) : w_(window) {}
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // A URL, or a file path resolved against the working directory, the
  // executable and its bundle. Loading failures arrive at OnDidFailLoad.
  [[nodiscard]] base::Result<void> LoadURL(const std::string& url);
  [[nodiscard]] base::Result<void> LoadFile(const std::string& path);
  // An empty base URL gives the page the address "about:blank".
  void LoadHTML(const std::string& html, const std::string& baseURL);
  void Reload();
  void ReloadIgnoringCache();
  void Stop();
  void GoBack();
  void GoForward();
  bool CanGoBack();
  bool CanGoForward();
  bool IsLoading();
  std::string URL();
  // A factor not above 0 is ignored.
  void SetZoomFactor(double factor);
  double ZoomFactor();
  void SetUserAgent(const std::string& agent);
  std::string UserAgent();
  int ProcessID();
  void OpenDevTools();
  void CloseDevTools();
  void ToggleDevTools();
  bool IsDevToolsOpened();
  void Print();
  // PNG bytes of the visible page.
  [[nodiscard]] base::Result<std::string> CapturePage();
  // The page printed to PDF, its CJK text maps repaired (pdf_text.h; the
  // printed bytes when the repair fails). Errors: ErrNotWebPage at once for
  // a window of drawn content, ErrWindowDestroyed, the platform's own.
  [[nodiscard]] base::Result<std::string> PrintToPDF(const PDFOptions& options);

  // The script's value: none for undefined. Errors: EvalError for an
  // exception, ErrWindowDestroyed, "orvo: the event loop has stopped", the
  // context's error when it ends first (a late answer is dropped).
  [[nodiscard]] base::Result<std::optional<nlohmann::ordered_json>> Eval(std::string_view script);
  [[nodiscard]] base::Result<std::optional<nlohmann::ordered_json>> EvalContext(
      const base::Context& ctx, std::string_view script);

  // The script's JSON value read into T, a type the bridge describes
  // (orvo/internal/tsgen/describe.h), waiting without a deadline: T's zero
  // value for undefined; the errors of Eval, or the reading's.
  template <class T>
  [[nodiscard]] base::Result<T> EvalAs(std::string_view script) {
    base::Result<std::string> raw = evalJSON(w_, base::Background(), std::string(script));
    if (!raw) return base::Fail(raw.error());
    T value{};
    if (raw->empty()) return value;
    if (base::Error err = tsgen::Decode(tsgen::TypeOf<T>(), *raw, &value)) return base::Fail(err);
    return value;
  }

  [[nodiscard]] base::Result<FindResult> FindInPage(std::string_view text,
                                                    const FindOptions& options);
  void StopFindInPage();

  void SetWindowOpenHandler(WindowOpenHandler handler);
  // Answers authentication challenges; none leaves them to the platform.
  void SetAuthHandler(AuthHandler handler);
  // Decides whether to proceed despite a certificate error; none rejects.
  void SetCertificateErrorHandler(CertificateHandler handler);
  // Grants or denies permissions; none grants exactly to trusted origins.
  void SetPermissionHandler(PermissionHandler handler);

  // The history blob of the page (page_services.h), for PageOptions.SessionState.
  // Errors: ErrNotWebPage, ErrWindowDestroyed.
  [[nodiscard]] base::Result<std::string> SessionState();
  // Hands the rules to the installed content-rules applier; without one,
  // nothing happens (the log says so once).
  void SetContentRules(const std::vector<std::shared_ptr<ContentRules>>& rules);

  // The colour the page's theme-color meta element names; false when it
  // names none, or once the window is gone.
  std::pair<platform::Color, bool> ThemeColor();
  // Called with each change: the new colour, or the zero colour and false
  // when the page names none or one that does not parse.
  Unsubscribe OnThemeColorChanged(std::function<void(platform::Color, bool)> fn);

  // The getters ask the platform page; the listeners see changes only.
  bool IsAudible();
  bool IsAudioMuted();
  void SetAudioMuted(bool muted);
  Unsubscribe OnAudibleChanged(std::function<void(bool)> fn);
  // A kind outside camera, microphone and display is none, and a setter with
  // a kind or state out of range does nothing.
  platform::CaptureState CaptureState(platform::CaptureKind kind);
  void SetCaptureState(platform::CaptureKind kind, platform::CaptureState state);
  Unsubscribe OnCaptureStateChanged(
      std::function<void(platform::CaptureKind, platform::CaptureState)> fn);
  void TogglePictureInPicture();
  // Waits for the platform's answer; false for a window that is gone.
  bool IsPictureInPictureActive();

  // Before the page's context menu shows (context_menu.h): a listener may
  // change the event's Menu, set it to null or prevent the default to show none.
  Unsubscribe OnContextMenu(std::function<void(ContextMenuEvent&)> fn);

  Unsubscribe OnPageTitleUpdated(std::function<void(TitleEvent&)> fn);
  Unsubscribe OnWillNavigate(std::function<void(NavigateEvent&)> fn);
  Unsubscribe OnDidNavigate(std::function<void(const std::string&)> fn);
  Unsubscribe OnDOMReady(std::function<void()> fn);
  Unsubscribe OnDidFinishLoad(std::function<void()> fn);
  Unsubscribe OnDidFailLoad(std::function<void(const LoadError&)> fn);
  Unsubscribe OnRenderProcessGone(std::function<void(const std::string&)> fn);
  // Before a download starts: a listener may change the event's Path (empty
  // cancels) or prevent it. An untrusted window without such a listener
  // downloads nothing.
  Unsubscribe OnWillDownload(std::function<void(DownloadEvent&)> fn);
  // After a download ended; Path is empty when no file was made.
  Unsubscribe OnDownloadDone(std::function<void(const Download&)> fn);

 private:
  Window& w_;
};

}  // namespace orvo
