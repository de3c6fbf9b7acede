// Page windows over the stand-in's WebKit: what the options make, the
// navigation, message, permission and load callbacks as the handler hears
// them, the scheme responder as WebKit sees it, and page scripts run by
// JavaScriptCore.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "base/http_body.h"
#include "base/std_log.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/webview/scheme.h"
#include "orvo/internal/darwin/backend/windows/print_jobs.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/unsupported.h"
#include "standin/appkit/printing.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/networking.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"
#include "standin/webkit/security.h"
#include "standin/webkit/webkit.h"

namespace orvo::darwin::backend {
namespace {

namespace wk = standin::webkit;
using testing::newWindow;
using testing::RecordingWindowHandler;
using testing::theBackend;

// Windows of one test share a single recording handler, so what two windows report lands in the
// same lists. Tests that run a table of cases therefore clear the lists they check before each
// case.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override { theBackend(); }
  void TearDown() override {
    // Windows are closed while the selector switches of the test still apply, then the work that
    // closing queued is run, and only then are the switches reset for the next test. Some tests
    // have already called Close() on a window that is still in made_, so Close() has to tolerate a
    // second call.
    for (auto& w : made_) w->Close();
    wk::RunPending();
    wk::ResetSelectors();
  }
  // Takes the options by value, so the 400 by 300 default, put in for a zero width or height, does
  // not reach the caller's copy. The window also goes into made_, which keeps it alive until the
  // fixture goes, even when the test drops its own pointer.
  std::shared_ptr<window> make(platform::WindowOptions o = {}) {
    o.Width = o.Width == 0 ? 400 : o.Width;
    o.Height = o.Height == 0 ? 300 : o.Height;
    auto w = newWindow(o, handler_);
    made_.push_back(w);
    return w;
  }
  // The window's preferences as the configuration holds them now.
  static Id preferences(const window& w) {
    // Asks the configuration again on each call rather than keeping the object, because a window
    // with an inherited configuration may replace its preferences.
    return send(send(w.web.get(), "configuration"), "preferences");
  }

  // Members are destroyed in reverse order: the windows first, then the handler they were made
  // with, and the pool last. Moving the pool below the others would drain it while windows still
  // exist.
  standin::darwin::testing::ScopedPool pool_;
  RecordingWindowHandler handler_;
  std::vector<std::shared_ptr<window>> made_;
};

// Turns on nearly every creation option at once and checks each on the objects WebKit would see,
// then checks that Close() takes it all away again.
TEST_F(PageTest, CreationConfiguresTheWebView) {
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  o.DevTools = true;
  o.PictureInPicture = true;
  o.UserScripts = {{"a()", true, false}, {"b()", false, true}};
  o.UserAgent = "Agent/1";
  o.UserAgentSuffix = "Kuvo/2";
  o.Zoom = 1.25;
  o.Transparent = true;
  EXPECT_TRUE(theBackend().WebViewAvailable());
  auto w = make(o);
  Id web = w->web.get();
  ASSERT_NE(web, 0u);
  EXPECT_TRUE(sendBool(web, "isKindOfClass:", classNamed("OrVoWebView")));
  EXPECT_EQ(theBackend().byWebView.at(web), w);
  Id config = send(web, "configuration");
  // Compared by identity: the configuration holds the object that sharedSchemeHandler() returns,
  // not a handler made for this window.
  EXPECT_EQ(send(config, "urlSchemeHandlerForURLScheme:", nsString("orvo")), sharedSchemeHandler());
  // The second message handler is there because PictureInPicture is set.
  EXPECT_EQ(wk::MessageHandlers(w->ucc.get()),
            (std::vector<std::string>{"orvo", "orvoPictureInPicture"}));
  std::vector<wk::UserScriptRecord> scripts = wk::UserScripts(w->ucc.get());
  // Two scripts come from the options and the third is the picture-in-picture script, which is
  // added after them.
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].source, "a()");
  // The two option scripts carry opposite flags, so each mapping is seen both ways: {true, false}
  // becomes injection time 1 (document end) in the main frame only, and {false, true} becomes
  // injection time 0 (document start) in all frames.
  EXPECT_EQ(scripts[0].injectionTime, 1);
  EXPECT_TRUE(scripts[0].mainFrameOnly);
  EXPECT_EQ(scripts[1].injectionTime, 0);
  EXPECT_FALSE(scripts[1].mainFrameOnly);
  EXPECT_NE(scripts[2].source.find("orvoPictureInPicture"), std::string::npos);
  EXPECT_TRUE(
      sendBool(wk::PreferenceValue(preferences(*w), "developerExtrasEnabled"), "boolValue"));
  EXPECT_TRUE(sendBool(web, "isInspectable"));
  EXPECT_FALSE(standin::darwin::ObjectAt(web).Get<bool>("drawsBackground"));
  // The suffix is joined to the agent with one space.
  EXPECT_EQ(w->UserAgent(), "Agent/1 Kuvo/2");
  EXPECT_DOUBLE_EQ(w->Zoom(), 1.25);
  // The order of the list is part of the check. The first path feeds the title events, the others
  // the audio and capture state.
  EXPECT_EQ(wk::ObservedKeyPaths(web),
            (std::vector<std::string>{"title", "_isPlayingAudio", "cameraCaptureState",
                                      "microphoneCaptureState", "_displayCaptureState"}));

  w->SetUserScripts({{"c()", false, false}});
  // The new list replaces both earlier option scripts, yet the count is 2 and not 1: the
  // picture-in-picture script has to survive a change of the user's scripts.
  ASSERT_EQ(wk::UserScripts(w->ucc.get()).size(), 2u);
  EXPECT_EQ(wk::UserScripts(w->ucc.get())[0].source, "c()");

  // Both objects are retained so that they can still be examined once the closed window has let go
  // of them. The releases at the end balance this.
  Id ucc = retain(w->ucc.get());
  retain(web);
  w->Close();
  EXPECT_TRUE(wk::ObservedKeyPaths(web).empty());
  EXPECT_TRUE(wk::MessageHandlers(ucc).empty());
  EXPECT_TRUE(wk::UserScripts(ucc).empty());
  // A late call on a closed window must do nothing. The content controller is still alive here, so
  // a script that slipped through would show up.
  w->SetUserScripts({{"d()", false, false}});
  EXPECT_TRUE(wk::UserScripts(ucc).empty());
  release(ucc);
  release(web);
}

// Throttling and autoplay: a new configuration and one inherited from an
// opener, whose preferences are copied before the first write.
TEST_F(PageTest, ThrottlingAndAutoplayPreferences) {
  struct Case {
    const char* name;
    bool noThrottling;
    bool inherited;
    bool autoplay;
    bool openerUnthrottled;
    std::int64_t policy;   // inactiveSchedulingPolicy afterwards
    bool timerThrottling;  // _hiddenPageDOMTimerThrottlingEnabled afterwards
    bool copied;           // the preferences object was replaced
    // The media types that need a user action before they play: all bits set means every type
    // does, 0 means none do, which is what autoplay asks for.
    Word mediaTypes;
  };
  // In the third row the opener has policy 2 with timer throttling off, and the new window does
  // not ask for that. It must write policy 0 and throttling on, so the preferences are copied
  // first and the opener still reads 2. In the fourth row the inherited values already fit,
  // nothing is written, and the object stays the same one.
  const Case cases[] = {
      {"new, throttled", false, false, false, false, 0, true, false, ~Word(0)},
      {"new, unthrottled, autoplay", true, false, true, false, 2, false, false, 0},
      {"inherited unthrottled, throttled again", false, true, false, true, 0, true, true, ~Word(0)},
      {"inherited throttled, nothing to write", false, true, false, false, 0, true, false,
       ~Word(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Id config = send(classNamed("WKWebViewConfiguration"), "new");
    // Retained so that the opener's object outlives a replacement. Otherwise its address could be
    // used again, and the identity comparison below would mean nothing.
    Id openerPrefs = retain(send(config, "preferences"));
    if (c.openerUnthrottled) {
      send(openerPrefs, "setInactiveSchedulingPolicy:", std::int64_t{2});
      send(openerPrefs, "_setHiddenPageDOMTimerThrottlingEnabled:", boolArg(false));
    }
    // Starts from 0, the opposite of what the inherited cases expect, so a window that left the
    // inherited value alone would fail the check.
    if (c.inherited) send(config, "setMediaTypesRequiringUserActionForPlayback:", Word{0});
    platform::WindowOptions o;
    o.NoBackgroundThrottling = c.noThrottling;
    o.Autoplay = c.autoplay;
    if (c.inherited) o.Native = config;
    auto w = make(o);
    Id prefs = preferences(*w);
    EXPECT_EQ(sendInt(prefs, "inactiveSchedulingPolicy"), c.policy);
    EXPECT_EQ(sendBool(prefs, "_hiddenPageDOMTimerThrottlingEnabled"), c.timerThrottling);
    if (c.inherited) {
      // Only an inherited configuration can be compared with the opener's. In the other cases
      // config is not handed to the window at all.
      EXPECT_EQ(prefs != openerPrefs, c.copied);
      // The opener keeps what it had.
      EXPECT_EQ(sendInt(openerPrefs, "inactiveSchedulingPolicy"), c.openerUnthrottled ? 2 : 0);
    }
    EXPECT_EQ(send(send(w->web.get(), "configuration"), "mediaTypesRequiringUserActionForPlayback"),
              c.mediaTypes);
    release(openerPrefs);
    release(config);
  }
}

TEST_F(PageTest, OptionalSelectorsMissing) {
  // The selectors must be switched off before make(), because the window decides at creation what
  // it may set and observe. They stay off until TearDown resets them.
  wk::SetSelectorAvailable("WKPreferences", "_setHiddenPageDOMTimerThrottlingEnabled:", false);
  wk::SetSelectorAvailable("WKWebView", "_isPlayingAudio", false);
  for (const char* s : {"cameraCaptureState", "microphoneCaptureState", "_displayCaptureState"}) {
    wk::SetSelectorAvailable("WKWebView", s, false);
  }
  wk::SetSelectorAvailable("WKWebView", "_userAgent", false);
  wk::SetSelectorAvailable(
      "WKWebView",
      "callAsyncJavaScript:arguments:inFrame:inContentWorld:completionHandler:", false);
  platform::WindowOptions o;
  o.NoBackgroundThrottling = true;
  auto w = make(o);
  Id prefs = preferences(*w);
  // The two throttling settings are independent. The scheduling policy is still written as 2,
  // while the timer setting keeps its default of true because its setter is missing.
  EXPECT_EQ(sendInt(prefs, "inactiveSchedulingPolicy"), 2);
  EXPECT_TRUE(sendBool(prefs, "_hiddenPageDOMTimerThrottlingEnabled"));
  // With the optional state selectors gone only the title is observed. The queries that depend on
  // such selectors then fall back to plain answers: not audible, and an empty user agent.
  EXPECT_EQ(wk::ObservedKeyPaths(w->web.get()), (std::vector<std::string>{"title"}));
  EXPECT_FALSE(w->IsAudible());
  EXPECT_EQ(w->UserAgent(), "");
  std::string err;
  // The callback runs inside the call itself. Nothing drains the queues between here and the
  // check, so an error delivered later would leave err empty.
  w->CallAsyncFunction("return '1'", [&](std::string, base::Error e) { err = e.Message(); });
  EXPECT_EQ(err, "orvo: Eval requires macOS 11 or later");
}

TEST_F(PageTest, NavigationDecisions) {
  // policy is the answer WebKit gets and asked tells whether the handler is consulted at all. When
  // asked is false, want is not looked at.
  struct Case {
    const char* name;
    wk::NavigationSpec spec;
    bool allow;
    std::int64_t policy;
    bool asked;
    platform::Navigation want;
  };
  // An allowed navigation answers 1, a refused one 0, and a link marked for download 2 without
  // asking the handler. A click without a target frame counts as user initiated but not as a
  // main-frame navigation. Back, forward and reload are reported as unasked, and a link that
  // WebKit calls not user initiated loses that flag although its type is a link click.
  const Case cases[] = {
      {"link click",
       {.url = "https://a.test/x", .type = wk::kLinkActivated},
       true,
       1,
       true,
       {"https://a.test/x", true, true, false, false}},
      {"window-opening click",
       {.url = "https://a.test/w", .type = 0, .noTargetFrame = true},
       true,
       1,
       true,
       {"https://a.test/w", false, true, false, false}},
      {"iframe",
       {.url = "https://a.test/f", .type = wk::kOther, .mainFrame = false},
       true,
       1,
       true,
       {"https://a.test/f", false, false, false, false}},
      {"back or forward",
       {.url = "https://a.test/b", .type = wk::kBackForward},
       true,
       1,
       true,
       {"https://a.test/b", true, false, true, false}},
      {"reload",
       {.url = "https://a.test/r", .type = wk::kReload},
       true,
       1,
       true,
       {"https://a.test/r", true, false, true, true}},
      {"WebKit says not user initiated",
       {.url = "https://a.test/n", .type = wk::kLinkActivated, .userInitiated = false},
       true,
       1,
       true,
       {"https://a.test/n", true, false, false, false}},
      {"refused",
       {.url = "https://a.test/no", .type = wk::kLinkActivated},
       false,
       0,
       true,
       {"https://a.test/no", true, true, false, false}},
      {"should download",
       {.url = "https://a.test/d", .shouldPerformDownload = true},
       true,
       2,
       false,
       {}},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.navigations.clear();
    handler_.allowNavigation = c.allow;
    EXPECT_EQ(wk::DecideNavigation(w->web.get(), c.spec), c.policy);
    // An ASSERT, because the code below reads element 0 and must not run on an empty list.
    ASSERT_EQ(handler_.navigations.size(), c.asked ? 1u : 0u);
    if (!c.asked) continue;
    const platform::Navigation& n = handler_.navigations[0];
    EXPECT_EQ(n.URL, c.want.URL);
    EXPECT_EQ(n.IsMainFrame, c.want.IsMainFrame);
    EXPECT_EQ(n.UserInitiated, c.want.UserInitiated);
    EXPECT_EQ(n.Unasked, c.want.Unasked);
    EXPECT_EQ(n.Reload, c.want.Reload);
  }
}

// Leaving a page while picture in picture plays turns the page cache off, and
// on again once it stops; only allowed main-frame navigations count.
TEST_F(PageTest, PageCacheFollowsPictureInPicture) {
  struct Step {
    bool pip;
    wk::NavigationSpec spec;
    bool allow;
    bool pageCache;
  };
  // The steps build on each other in one window, so their order matters. The iframe and the
  // refused link leave the cache on, the first allowed main-frame link turns it off, the second
  // finds it off already, and the last one, made after playback has stopped, turns it on again.
  const Step steps[] = {
      {true, {.url = "https://a.test/f", .type = wk::kOther, .mainFrame = false}, true, true},
      {true, {.url = "https://a.test/no", .type = wk::kLinkActivated}, false, true},
      {true, {.url = "https://a.test/1", .type = wk::kLinkActivated}, true, false},
      {true, {.url = "https://a.test/2", .type = wk::kLinkActivated}, true, false},
      {false, {.url = "https://a.test/3", .type = wk::kLinkActivated}, true, true},
  };
  platform::WindowOptions o;
  o.PictureInPicture = true;
  auto w = make(o);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.spec.url);
    // Sets the flag directly instead of posting the page's message, which has its own test.
    w->pipActive = s.pip;
    handler_.allowNavigation = s.allow;
    wk::DecideNavigation(w->web.get(), s.spec);
    EXPECT_EQ(sendBool(preferences(*w), "_usesPageCache"), s.pageCache);
  }
  // A window made without the PictureInPicture option keeps its page cache, even with the flag
  // forced on and an allowed main-frame navigation.
  auto plain = make();
  plain->pipActive = true;
  wk::DecideNavigation(plain->web.get(), {.url = "https://a.test/", .type = wk::kLinkActivated});
  EXPECT_TRUE(sendBool(preferences(*plain), "_usesPageCache"));
}

// A session restored into a hidden window scrolls back once, after the next
// finished load; a state without a current page restores nothing.
TEST_F(PageTest, SessionState) {
  auto w = make();
  // Two pages are needed: the second is the current one, and the first gives the restored window
  // something to go back to.
  wk::Navigate(w->web.get(), "https://a.test/1");
  wk::Navigate(w->web.get(), "https://a.test/2");
  // A fractional scroll offset is planted in the view, so that the saved state has a position to
  // scroll back to.
  standin::darwin::ObjectAt(w->web.get())
      .SetValue("scrollPosition", standin::darwin::CGPoint{0, 640.7});
  platform::Bytes state = w->SessionState();
  ASSERT_FALSE(state.empty());

  auto empty = make();
  // The window has loaded nothing, so its own saved state has no current page, and restoring it
  // reports false.
  EXPECT_FALSE(empty->RestoreSessionState(empty->SessionState()));

  auto restored = make();
  ASSERT_TRUE(restored->RestoreSessionState(state));
  EXPECT_EQ(restored->URL(), "https://a.test/2");
  EXPECT_TRUE(restored->CanGoBack());
  constexpr const char* kScrollScript =
      "evaluateJavaScript:inFrame:inContentWorld:completionHandler:";
  standin::darwin::Object& view = standin::darwin::ObjectAt(restored->web.get());
  // Forgets the calls made so far, so that the counts below cover only scripts run after the
  // restore.
  view.ClearCalls();
  restored->Reload(platform::ReloadCaches::kUse);
  wk::RunPending();
  EXPECT_EQ(view.CallsTo(kScrollScript).size(), 1u);
  // The call list is not cleared again, so a total that stays at 1 shows that the second finished
  // load did not scroll.
  restored->Reload(platform::ReloadCaches::kUse);
  wk::RunPending();
  EXPECT_EQ(view.CallsTo(kScrollScript).size(), 1u);
}

TEST_F(PageTest, PageOpenedWindows) {
  auto opener = make();
  // Refused: the page opens nothing.
  EXPECT_EQ(wk::OpenWindow(opener->web.get(), "https://a.test/refused", {.width = 300}, true), 0u);
  ASSERT_EQ(handler_.newWindowRequests.size(), 1u);
  // This reference points into the handler's vector. It must not be used after the next
  // OpenWindow, which adds a request and may move the elements.
  const platform::NewWindowRequest& refused = handler_.newWindowRequests[0];
  EXPECT_EQ(refused.URL, "https://a.test/refused");
  EXPECT_EQ(refused.Width, 300);
  // The page gave only a width, and a position it did not give arrives as 0.
  EXPECT_EQ(refused.X, 0);
  EXPECT_TRUE(refused.UserInitiated);
  EXPECT_NE(refused.Native, 0u);

  std::shared_ptr<window> opened;
  // The handler answers from inside WebKit's call, so the new window must exist before this
  // returns.
  handler_.onNewWindow = [&](const platform::NewWindowRequest& r) {
    platform::WindowOptions o;
    // WebKit requires the web view it gets back to be made with the configuration it proposed.
    // Passing Native through achieves that, and the comparison with proposed below verifies it.
    o.Native = r.Native;
    opened = make(o);
    return opened;
  };
  Id proposed = 0;
  Id web = wk::OpenWindow(opener->web.get(), "https://a.test/popup", {.x = 10, .y = 20}, false,
                          &proposed);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(web, opened->web.get());
  EXPECT_EQ(send(web, "configuration"), proposed);
  EXPECT_EQ(handler_.newWindowRequests.back().X, 10);
  EXPECT_EQ(handler_.newWindowRequests.back().Y, 20);
  EXPECT_FALSE(handler_.newWindowRequests.back().UserInitiated);
  // The callback captures locals of this test by reference, while the handler lives on through
  // TearDown. It has to be removed before those locals go out of scope.
  handler_.onNewWindow = nullptr;
}

// A load started by the program marks one navigation as unasked. The mark is used up by that
// navigation, so the one that follows from the page is reported as asked.
TEST_F(PageTest, ProgramLoadsAreUnaskedOnce) {
  auto w = make();
  w->LoadURL("https://a.test/");
  // The program's load has to run its course before the page navigates, or the two navigations
  // could not be told apart by their order.
  wk::RunPending();
  wk::Navigate(w->web.get(), "https://a.test/next");
  ASSERT_EQ(handler_.navigations.size(), 2u);
  EXPECT_TRUE(handler_.navigations[0].Unasked);
  EXPECT_FALSE(handler_.navigations[1].Unasked);
  EXPECT_EQ(w->URL(), "https://a.test/next");
  EXPECT_TRUE(w->CanGoBack());
  EXPECT_EQ(handler_.events,
            (std::vector<std::string>{"NavigationStarted:https://a.test/",
                                      "NavigationCommitted:https://a.test/", "LoadFinished",
                                      "NavigationStarted:https://a.test/next",
                                      "NavigationCommitted:https://a.test/next", "LoadFinished"}));
  handler_.events.clear();
  // History moves made by the program count as unasked too, just like LoadURL.
  w->GoBack();
  wk::RunPending();
  EXPECT_EQ(w->URL(), "https://a.test/");
  EXPECT_TRUE(handler_.navigations.back().Unasked);
  EXPECT_TRUE(w->CanGoForward());
}

TEST_F(PageTest, HTMLAndFileLoadsCommitWithTheirTitle) {
  auto w = make();
  // The title has outer spaces and a line break inside. It is expected to arrive trimmed and with
  // inner white space collapsed, as "Hello page".
  w->LoadHTML("<html><head><title> Hello\n page </title></head></html>", "https://base.test/");
  wk::RunPending();
  EXPECT_EQ(w->URL(), "https://base.test/");
  std::filesystem::path file = std::filesystem::temp_directory_path() / "kuvo-page-test.html";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the load can read it.
  std::ofstream(file) << "<title>From file</title>";
  w->LoadFile(file.string(), file.parent_path().string());
  wk::RunPending();
  // Removed only after the queue has run, since the load may not have read the file before that.
  std::filesystem::remove(file);
  EXPECT_EQ(handler_.count("TitleChanged:Hello page"), 1);
  EXPECT_EQ(handler_.count("TitleChanged:From file"), 1);
  EXPECT_EQ(handler_.count("LoadFinished"), 2);
}

TEST_F(PageTest, ResponsePolicy) {
  struct Case {
    const char* name;
    const char* url;
    const char* schemeDisposition;  // answered by the scheme responder; null: a network response
    std::map<std::string, std::string> headers;
    bool canShow;
    std::int64_t policy;
    bool schemeDownload;
  };
  // For one and the same attachment the answer depends on where it came from. A network response
  // becomes a WebKit download, policy 2. A scheme response is cancelled with 0 and reported as
  // SchemeDownload, so that the application delivers it itself. The network row also has leading
  // spaces and a capital A, so the header value is matched without regard to either.
  const Case cases[] = {
      {"scheme attachment",
       "orvo://app/file.zip",
       "attachment; filename=\"f.zip\"",
       {},
       true,
       0,
       true},
      {"network attachment",
       "https://a.test/f.zip",
       nullptr,
       {{"Content-Disposition", "  Attachment; filename=f.zip"}},
       true,
       2,
       false},
      {"scheme page", "orvo://app/index.html", "", {}, true, 1, false},
      {"scheme type the page cannot show", "orvo://app/x.bin", "", {}, false, 0, true},
      {"network type the page cannot show", "https://a.test/x.bin", nullptr, {}, false, 2, false},
      {"inline disposition",
       "https://a.test/i",
       nullptr,
       {{"Content-Disposition", "inline"}},
       true,
       1,
       false},
  };
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  auto w = make(o);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.events.clear();
    // DecideResponse gets no headers for the scheme cases. The disposition has to be remembered
    // from the responder's answer for the same address, which is why a scheme task must be
    // answered before the decision is asked for.
    if (c.schemeDisposition != nullptr) {
      handler_.onSchemeRequest = [&](platform::SchemeRequest& r) {
        platform::HeaderMap h;
        if (*c.schemeDisposition != 0) h["Content-Disposition"] = {c.schemeDisposition};
        r.Responder->Respond(200, h);
        r.Responder->Finish();
      };
      Id request = standin::darwin::NewUrlRequest(c.url, "GET", {}, 0, 0);
      wk::StartSchemeTask(w->web.get(), request);
      release(request);
    }
    EXPECT_EQ(wk::DecideResponse(
                  w->web.get(), {.url = c.url, .headers = c.headers, .canShowMIMEType = c.canShow}),
              c.policy);
    EXPECT_EQ(handler_.count(std::string("SchemeDownload:") + c.url), c.schemeDownload ? 1 : 0);
  }
}

TEST_F(PageTest, Downloads) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "kuvo-download-test";
  std::filesystem::create_directories(dir);
  std::string existing = (dir / "old.txt").string();
  // path is what the handler answers when asked where to save; the row without one is the
  // cancelled download.
  struct Case {
    const char* name;
    std::string path;
    bool fail;
    std::vector<std::string> events;
  };
  // A cancelled download reports its start and nothing more. One that got a path also reports its
  // end, with the error text after the last bar, or nothing there on success.
  const Case cases[] = {
      {"cancelled", "", false, {"DownloadStarted:https://a.test/f|f.txt"}},
      {"replaces a file",
       existing,
       false,
       {"DownloadStarted:https://a.test/f|f.txt",
        "DownloadFinished:https://a.test/f|" + existing + "|"}},
      {"failed",
       existing,
       true,
       {"DownloadStarted:https://a.test/f|f.txt",
        "DownloadFinished:https://a.test/f|" + existing + "|The network connection was lost."}},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because a successful download replaces it. The old text is
    // longer than "new", so a file written over without being truncated or replaced would leave a
    // visible tail.
    std::ofstream(existing) << "old content that is longer";
    handler_.events.clear();
    handler_.downloadPath = c.path;
    std::string dest = wk::RunDownload(
        w->web.get(),
        {.url = "https://a.test/f", .suggestedName = "f.txt", .content = "new", .fail = c.fail});
    EXPECT_EQ(dest, c.path);
    EXPECT_EQ(handler_.events, c.events);
    // The window's list of running downloads must be empty after each kind of ending, cancelled
    // and failed ones included, or entries would pile up.
    EXPECT_TRUE(w->downloads.empty());
    if (!c.path.empty() && !c.fail) {
      std::ifstream in(existing);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(PageTest, MessagesReachTheHandlerFromTheMainFrameOnly) {
  struct Case {
    const char* name;
    const char* handlerName;
    Id body;
    bool mainFrame;
    std::vector<std::string> messages;
    bool pip;
  };
  Id number = standin::darwin::NewNumber(std::int64_t{5});
  Id hello = standin::darwin::NewString("hello");
  Id upper = standin::darwin::NewString("True");
  Id yes = standin::darwin::NewString("true");
  // Only a string from the main frame gets through to the application. The picture-in-picture
  // handler never forwards its message; it sets the window's flag, and only the exact text "true"
  // turns it on.
  const Case cases[] = {
      {"main frame", "orvo", hello, true, {"hello"}, false},
      {"iframe", "orvo", hello, false, {}, false},
      {"not a string", "orvo", number, true, {}, false},
      {"picture in picture", "orvoPictureInPicture", yes, true, {}, true},
      {"picture in picture, other case", "orvoPictureInPicture", upper, true, {}, false},
  };
  platform::WindowOptions o;
  o.PictureInPicture = true;
  auto w = make(o);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.messages.clear();
    // Starts the flag at the opposite of what is expected, so that the message itself has to
    // change it. For "True" the flag starts at true and must become false: another spelling counts
    // as off rather than being ignored.
    w->pipActive = !c.pip;
    wk::PostMessage(w->web.get(), c.handlerName, c.body, c.mainFrame);
    EXPECT_EQ(handler_.messages, c.messages);
    if (std::string_view(c.handlerName) == "orvoPictureInPicture") {
      EXPECT_EQ(w->pipActive, c.pip);
    }
  }
  // The table only borrows these objects, so they are released once, after the last case has
  // posted them.
  for (Id v : {number, hello, upper, yes}) release(v);
}

TEST_F(PageTest, MediaCapturePermissions) {
  struct Case {
    std::int64_t type;
    std::int64_t port;
    bool grant;
    std::string event;
    std::int64_t answer;
  };
  // Port 0 is left out of the origin, while 8443 is written into it. Type 2 names both devices.
  // The unknown type 7 names none, but the handler is still asked and its answer still counts.
  // Granted gives 1 and denied gives 2.
  const Case cases[] = {
      {0, 0, true, "PermissionRequested:camera,https://a.test", 1},
      {1, 8443, false, "PermissionRequested:microphone,https://a.test:8443", 2},
      {2, 0, true, "PermissionRequested:camera,microphone,https://a.test", 1},
      {7, 0, true, "PermissionRequested:https://a.test", 1},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    handler_.events.clear();
    handler_.grantPermissions = c.grant;
    EXPECT_EQ(wk::RequestMediaCapture(w->web.get(), "https", "a.test", c.port, c.type), c.answer);
    EXPECT_EQ(handler_.events, std::vector<std::string>{c.event});
  }
  // Keeps the view alive after its window is closed, to see that a request made then finds no
  // delegate.
  Id web = retain(w->web.get());
  w->Close();
  EXPECT_EQ(wk::RequestMediaCapture(web, "https", "a.test", 0, 0), -1);  // no delegate left
  release(web);
}

TEST_F(PageTest, FailedLoads) {
  struct Case {
    const char* name;
    bool provisional;
    std::int64_t code;
    const char* failingString;
    const char* failingURL;
    std::string event;  // empty: not reported
  };
  // The reported address is chosen in order: the address text in the error, then the URL in the
  // error, then the address the window was at. The third row gives both text and URL, and the text
  // wins. Cancelled (-999) and interrupted (102) loads are not reported at all.
  const Case cases[] = {
      {"cancelled", true, -999, nullptr, nullptr, ""},
      {"interrupted", false, 102, nullptr, nullptr, ""},
      {"failing address text", true, -1003, "https://x.test/a", "https://y.test/",
       "LoadFailed:https://x.test/a|-1003|"},
      {"failing URL", true, -1003, nullptr, "https://y.test/", "LoadFailed:https://y.test/|-1003|"},
      {"provisional fallback", true, -1004, nullptr, nullptr,
       "LoadFailed:https://start.test/|-1004|"},
      {"committed fallback", false, -1005, nullptr, nullptr,
       "LoadFailed:https://start.test/|-1005|"},
  };
  auto w = make();
  // Gives the window an address, which the two fallback cases expect to see in their events.
  wk::Navigate(w->web.get(), "https://start.test/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.events.clear();
    // The list owns a reference to each key and value, so both are released below once the
    // dictionary has been used.
    std::vector<std::pair<Id, Id>> entries;
    if (c.failingString != nullptr) {
      entries.emplace_back(standin::darwin::NewString("NSErrorFailingURLStringKey"),
                           standin::darwin::NewString(c.failingString));
    }
    if (c.failingURL != nullptr) {
      entries.emplace_back(standin::darwin::NewString("NSErrorFailingURLKey"),
                           standin::darwin::NewUrl(c.failingURL));
    }
    Id info = standin::darwin::NewDictionary(entries);
    wk::FailNavigation(w->web.get(), c.provisional, c.code, info);
    release(info);
    for (auto& [k, v] : entries) {
      release(k);
      release(v);
    }
    // Must stop the test on a mismatch, since the last check reads events[0].
    ASSERT_EQ(handler_.events.size(), c.event.empty() ? 0u : 1u);
    if (c.event.empty()) continue;
    // The description is Foundation's generic text for an error without one.
    EXPECT_TRUE(handler_.events[0].starts_with(c.event)) << handler_.events[0];
  }
}

TEST_F(PageTest, PageLifeEvents) {
  auto w = make();
  wk::SetTitle(w->web.get(), "New title");
  wk::TerminateProcess(w->web.get());
  wk::ClosePage(w->web.get());
  EXPECT_EQ(handler_.events,
            (std::vector<std::string>{"TitleChanged:New title", "RenderProcessGone:terminated",
                                      "ClosedByPage"}));
}

TEST_F(PageTest, UserAgentAndInspector) {
  platform::WindowOptions o;
  o.UserAgentSuffix = "Kuvo/2";
  auto w = make(o);
  w->SetUserAgent("Custom");
  EXPECT_EQ(w->UserAgent(), "Custom Kuvo/2");
  // An empty agent goes back to the engine's default rather than to a blank one, and the suffix is
  // still appended.
  w->SetUserAgent("");
  EXPECT_TRUE(w->UserAgent().starts_with("Mozilla/5.0"));
  EXPECT_TRUE(w->UserAgent().ends_with(" Kuvo/2"));
  w->OpenDevTools();
  // Asking for the inspector does not change this answer, and the process number is likewise
  // reported as 0.
  EXPECT_FALSE(w->IsDevToolsOpened());
  EXPECT_EQ(w->ProcessID(), 0);
}

// Page scripts run in JavaScriptCore: results, exceptions with the engine's
// own text, and messages the script posts.
TEST_F(PageTest, PageScripts) {
  struct Case {
    const char* body;
    std::string result;
    std::string error;  // a prefix
  };
  // A bare return gives an empty result and no error, so an empty string alone does not mean
  // failure. A promise is awaited before the callback is called. The syntax error is compared by
  // its first word only, as the rest is the engine's wording.
  const Case cases[] = {
      {"return JSON.stringify({a: [1, 2]})", R"({"a":[1,2]})", ""},
      {"return await Promise.resolve('later')", "later", ""},
      {"return", "", ""},
      {"throw new Error('boom')", "", "Error: boom"},
      {"return )", "", "SyntaxError"},
  };
  auto w = make();
  // A document is loaded first, so that the scripts run in a finished page.
  w->LoadHTML("<title>t</title>", "");
  wk::RunPending();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    bool called = false;
    std::string result;
    base::Error err;
    w->CallAsyncFunction(c.body, [&](std::string r, base::Error e) {
      called = true;
      result = std::move(r);
      err = std::move(e);
    });
    wk::RunPending();
    ASSERT_TRUE(called);
    EXPECT_EQ(result, c.result);
    // When there is an error the case must name a prefix: every text starts with an empty prefix,
    // so without that condition an unexpected error would pass. When there is none the case must
    // not name one.
    EXPECT_TRUE(err ? err.Message().starts_with(c.error) && !c.error.empty() : c.error.empty())
        << (err ? err.Message() : "no error");
  }
  // This goes the whole way: the script posts through the bridge that WebKit gives the page, and
  // the text must reach the handler unchanged.
  w->Eval("window.webkit.messageHandlers.orvo.postMessage('from script')");
  wk::RunPending();
  EXPECT_EQ(handler_.messages, std::vector<std::string>{"from script"});
}

TEST_F(PageTest, Snapshots) {
  struct Case {
    wk::Snapshot answer;
    bool png;
    std::string error;
  };
  // A snapshot that returns neither an image nor an error still calls back, with no bytes and no
  // error, so callers have to handle an empty success. An image without pixels fails in the
  // conversion and gets the backend's own message.
  const Case cases[] = {
      {wk::Snapshot::kImage, true, ""},
      {wk::Snapshot::kError, false, "The web view could not take a snapshot"},
      {wk::Snapshot::kNothing, false, ""},
      {wk::Snapshot::kNoPixels, false, "orvo: cannot convert the page snapshot to PNG"},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    wk::SetSnapshot(w->web.get(), c.answer);
    bool called = false;
    platform::Bytes png;
    base::Error err;
    w->CapturePage([&](platform::Bytes b, base::Error e) {
      called = true;
      png = std::move(b);
      err = std::move(e);
    });
    wk::RunPending();
    ASSERT_TRUE(called);
    // Bytes 1 to 3 of a PNG file spell "PNG". The size is tested first, which keeps the indexing
    // off an empty result.
    EXPECT_EQ(png.size() > 8 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G', c.png);
    EXPECT_EQ(err ? err.Message() : "", c.error);
  }
}

TEST_F(PageTest, CaptureDevicesAndPageAudio) {
  auto w = make();
  Id web = w->web.get();
  // A device not in use keeps its state.
  w->SetCaptureState(platform::CaptureCamera, platform::CaptureMuted);
  // Muting a camera that nobody uses must not be remembered as a mute: the state stays at none.
  EXPECT_EQ(w->CaptureState(platform::CaptureCamera), platform::CaptureNone);
  wk::SetCaptureState(web, 0, 1);
  wk::SetCaptureState(web, 1, 1);
  w->SetCaptureState(platform::CaptureCamera, platform::CaptureMuted);
  w->SetAudioMuted(true);
  EXPECT_TRUE(w->IsAudioMuted());
  EXPECT_EQ(w->CaptureState(platform::CaptureCamera), platform::CaptureMuted);
  // Neither muting the camera nor muting the page's sound may touch the microphone.
  EXPECT_EQ(w->CaptureState(platform::CaptureMicrophone), platform::CaptureActive);
  w->SetAudioMuted(false);
  EXPECT_FALSE(w->IsAudioMuted());
  // The device stopping clears what the program muted.
  wk::SetCaptureState(web, 0, 0);
  // If this stayed set, the next use of the camera would begin with a mute that belonged to the
  // previous one.
  EXPECT_FALSE(w->captureMuted[0]);
  // Muting and unmuting must neither drop an observed path nor add one twice.
  EXPECT_EQ(wk::ObservedKeyPaths(web),
            (std::vector<std::string>{"title", "_isPlayingAudio", "cameraCaptureState",
                                      "microphoneCaptureState", "_displayCaptureState"}));
}

TEST_F(PageTest, PrintingToPDF) {
  auto w = make();
  struct Case {
    const char* name;
    platform::PDFOptions options;
    bool succeeds;
    darwin::NSSize paper;
    std::int64_t orientation;
    std::string error;
  };
  // Sizes and margins are given in inches and checked in points, 72 to the inch. Letter is 8.5 *
  // 72 = 612 by 11 * 72 = 792, and landscape swaps them to 792 by 612 with orientation 1. A margin
  // of 0.4 becomes 28.8.
  const Case cases[] = {
      {"landscape letter", {true, 8.5, 11, 0.4, 0.4, 0.4, 0.4, true}, true, {792, 612}, 1, ""},
      {"portrait A4",
       {false, 8.27, 11.69, 0, 0, 0, 0, false},
       true,
       {8.27 * 72, 11.69 * 72},
       0,
       ""},
      {"failed",
       {false, 8.5, 11, 0, 0, 0, 0, false},
       false,
       {612, 792},
       0,
       "orvo: printing to PDF failed"},
  };
  // The job's temporary file goes into the temporary folder: one of this
  // test's own, so that other tests' files there do not count.
  base::Result<std::string> tmp = base::MkdirTemp("", "print-test-*");
  ASSERT_TRUE(tmp);
  const char* savedTmp = std::getenv("TMPDIR");
  // Copied before setenv, because changing the variable may invalidate the text getenv returned.
  // Afterwards savedTmp serves only to tell whether the variable was set at all.
  const std::string restoreTmp = savedTmp != nullptr ? savedTmp : "";
  setenv("TMPDIR", tmp->c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standin::appkit::SetPrintSucceeds(c.succeeds);
    // Lists the files with the backend's prefix before the job. temp_directory_path() reads TMPDIR
    // on each call, so this looks into the folder made above.
    std::vector<std::string> before;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
      if (e.path().filename().string().starts_with("orvo-")) before.push_back(e.path().string());
    }
    int calls = 0;
    platform::Bytes pdf;
    base::Error err;
    w->PrintToPDF(c.options, [&](platform::Bytes b, base::Error e) {
      ++calls;
      pdf = std::move(b);
      err = std::move(e);
    });
    EXPECT_EQ(pendingPrintJobs(), 1);
    standin::darwin::Object& info = standin::darwin::ObjectAt(standin::appkit::LastPrintInfo());
    EXPECT_NEAR(info.Get<standin::darwin::CGSize>("paperSize").width, c.paper.Width, 1e-9);
    EXPECT_NEAR(info.Get<standin::darwin::CGSize>("paperSize").height, c.paper.Height, 1e-9);
    EXPECT_EQ(info.Get<std::int64_t>("orientation"), c.orientation);
    EXPECT_NEAR(info.Get<double>("topMargin"), c.options.MarginTop * 72, 1e-9);
    EXPECT_NEAR(info.Get<double>("leftMargin"), c.options.MarginLeft * 72, 1e-9);
    EXPECT_EQ(info.Get<std::int64_t>("horizontalPagination"), 1);
    // The save disposition sends the output to a file, not to a printer. The bytes handed to the
    // callback are read from there.
    EXPECT_EQ(standin::darwin::TextOf(info.Get<standin::darwin::Word>("jobDisposition")),
              "NSPrintSaveJob");
    standin::appkit::FinishPrintOperations();
    // The callback must come exactly once, for failure as well as success.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(err ? err.Message() : "", c.error);
    EXPECT_EQ(std::string(pdf.begin(), pdf.end()).starts_with("%PDF-"), c.succeeds);
    EXPECT_EQ(pendingPrintJobs(), 0);
    std::vector<std::string> after;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
      if (e.path().filename().string().starts_with("orvo-")) after.push_back(e.path().string());
    }
    EXPECT_EQ(after, before);  // the temporary file is gone
  }
  if (savedTmp != nullptr) {
    setenv("TMPDIR", restoreTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  (void)base::RemoveAll(*tmp);
  standin::appkit::SetPrintSucceeds(true);
}

TEST_F(PageTest, PrintJobNumbersAndClosedWindows) {
  auto a = make();
  auto b = make();
  std::vector<std::string> results;
  // Makes one callback for each window, tagged with its name, so that a single list shows both who
  // was answered and in which order.
  auto record = [&](const char* who) {
    return [&results, who](platform::Bytes, base::Error e) {
      results.push_back(std::string(who) + ":" + (e ? e.Message() : "ok"));
    };
  };
  // These jobs are added straight to the table, without a print operation or a callback, to look
  // at the numbering alone.
  Word first = addPrintJob(a.get(), nullptr, nullptr);
  Word second = addPrintJob(a.get(), nullptr, nullptr);
  EXPECT_NE(first, second);
  finishPrintJob(first, true);
  finishPrintJob(second, true);
  // Both numbers are free by now, so the third job must take one of them.
  Word third = addPrintJob(a.get(), nullptr, nullptr);
  EXPECT_TRUE(third == first || third == second);  // numbers come back into use
  finishPrintJob(third, true);
  standin::appkit::SetPrintSucceeds(true);
  a->PrintToPDF({false, 8.5, 11, 0, 0, 0, 0, false}, record("a"));
  b->PrintToPDF({false, 8.5, 11, 0, 0, 0, 0, false}, record("b"));
  // Closing a window while its job is running must still answer the caller, here with an error.
  // The other window's job has to finish normally, and neither may stay in the table.
  a->Close();
  standin::appkit::FinishPrintOperations();
  EXPECT_EQ(results, (std::vector<std::string>{"a:orvo: window has been destroyed", "b:ok"}));
  EXPECT_EQ(pendingPrintJobs(), 0);
}

TEST_F(PageTest, PasswordChallenges) {
  struct Case {
    const char* name;
    wk::ChallengeSpec spec;
    platform::AuthResponse answer;
    bool asked;
    platform::AuthRequest want;
    std::int64_t disposition;
    bool credential;
  };
  // A name and password answer with disposition 0, use the credential. The answer whose first flag
  // is set gives 1, default handling. An empty answer without that flag gives 3, reject the
  // protection space. The default method is presented to the handler as basic. Client
  // certificates, and server trust while no certificate handling is switched on, are left to
  // WebKit without asking.
  const Case cases[] = {
      {"proxy basic",
       {"NSURLAuthenticationMethodHTTPBasic", "proxy.test", 3128, "corp", true},
       {false, "ann", "pw"},
       true,
       {"proxy.test", 3128, "corp", "basic", true},
       0,
       true},
      {"default method",
       {"NSURLAuthenticationMethodDefault", "a.test", 443, "r", false},
       {true, "", ""},
       true,
       {"a.test", 443, "r", "basic", false},
       1,
       false},
      {"digest, empty answer rejects",
       {"NSURLAuthenticationMethodHTTPDigest", "a.test", 80, "r", false},
       {false, "", ""},
       true,
       {"a.test", 80, "r", "digest", false},
       3,
       false},
      {"client certificate",
       {"NSURLAuthenticationMethodClientCertificate", "a.test", 443},
       {},
       false,
       {},
       1,
       false},
      {"server trust without certificate handler",
       {"NSURLAuthenticationMethodServerTrust", "1.2.3.4", 8443},
       {},
       false,
       {},
       1,
       false},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.authRequests.clear();
    handler_.authAnswer = c.answer;
    std::shared_ptr<const wk::ChallengeAnswer> got = wk::Challenge(w->web.get(), c.spec);
    EXPECT_EQ(got->disposition, c.disposition);
    EXPECT_EQ(got->withCredential, c.credential);
    if (c.credential) {
      EXPECT_EQ(got->user, c.answer.Username);
      EXPECT_EQ(got->password, c.answer.Password);
    }
    ASSERT_EQ(handler_.authRequests.size(), c.asked ? 1u : 0u);
    if (!c.asked) continue;
    const platform::AuthRequest& r = handler_.authRequests[0];
    EXPECT_EQ(r.Host, c.want.Host);
    EXPECT_EQ(r.Port, c.want.Port);
    EXPECT_EQ(r.Realm, c.want.Realm);
    EXPECT_EQ(r.Scheme, c.want.Scheme);
    EXPECT_EQ(r.IsProxy, c.want.IsProxy);
  }
}

// A self-signed certificate (DER) for a name.
wk::Der selfSigned(const char* name) {
  // Each call makes a fresh key, so two certificates differ even when made for the same name.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Versions count from zero in the encoding, so 2 means X.509 version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago until an hour from now, so that it is already valid at the moment it
  // is evaluated.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // Copies the subject, so the name entry must have been added before this. The same name on both
  // sides is what makes the certificate self-issued.
  X509_set_issuer_name(cert, subject);
  // The signature covers all the fields above, so signing has to come last.
  X509_sign(cert, key, EVP_sha256());
  // Starting from null makes i2d_X509 allocate the buffer itself. It is copied into der and has to
  // be given back with OPENSSL_free.
  unsigned char* out = nullptr;
  int n = i2d_X509(cert, &out);
  wk::Der der(out, out + n);
  OPENSSL_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return der;
}

TEST_F(PageTest, ServerTrust) {
  wk::Der trusted = selfSigned("trusted.test");
  wk::Der untrusted = selfSigned("1.2.3.4");
  wk::AddTrustedCertificate(trusted);
  struct Case {
    const char* name;
    const wk::Der* cert;
    const char* host;
    std::int64_t port;
    bool accept;
    std::string url;  // empty: CertificateError is not asked
    std::int64_t disposition;
  };
  const Case cases[] = {
      {"trusted", &trusted, "trusted.test", 443, true, "", 1},
      {"self-signed, accepted", &untrusted, "1.2.3.4", 8443, true, "https://1.2.3.4:8443", 0},
      {"self-signed, refused", &untrusted, "1.2.3.4", 443, false, "https://1.2.3.4", 1},
      {"IPv6", &untrusted, "::1", 8443, false, "https://[::1]:8443", 1},
  };
  auto w = make();
  // Without this the challenge would get default handling at once, as the last row of
  // PasswordChallenges shows.
  handler_.handlesCertificateErrors = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.certificateErrors.clear();
    handler_.acceptCertificate = c.accept;
    Id trust = wk::NewTrust({*c.cert});
    auto got = wk::Challenge(w->web.get(), {.method = "NSURLAuthenticationMethodServerTrust",
                                            .host = c.host,
                                            .port = c.port,
                                            .serverTrust = trust});
    // Nothing may be answered inside the call. The shared answer object is filled in while the
    // queue runs, and it is the same object that is read again below.
    EXPECT_EQ(got->disposition, -1);  // the evaluation answers later
    wk::RunPending();
    EXPECT_EQ(got->disposition, c.disposition);
    EXPECT_EQ(got->withCredential, c.disposition == 0);
    ASSERT_EQ(handler_.certificateErrors.size(), c.url.empty() ? 0u : 1u);
    if (!c.url.empty()) {
      const platform::CertificateError& e = handler_.certificateErrors[0];
      EXPECT_EQ(e.URL, c.url);
      EXPECT_EQ(e.Host, c.host);
      // The handler gets the exact DER bytes of the certificate, so that it can compare them with
      // one it knows.
      EXPECT_EQ(e.Certificate, *c.cert);
      EXPECT_FALSE(e.Error.empty());
    }
    // Kept until here because the evaluation runs after the challenge call has returned.
    release(trust);
  }
}

// ---- data stores ----

TEST_F(PageTest, DataStoresAndTheirData) {
  std::vector<std::string> lines;
  // The previous output is kept so that it can be put back. The replacement writes into a local
  // vector and must not stay installed beyond this test.
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { lines.emplace_back(line); });
  platform::AppController& app = theBackend().App();
  wk::SetSelectorAvailable("WKWebsiteDataStore", "dataStoreForIdentifier:", false);
  auto ephemeral = app.NewDataStore({.ID = "", .Ephemeral = true});
  ASSERT_TRUE(ephemeral.has_value());
  // A store that was asked to be ephemeral loses nothing by living in memory, so no warning is
  // due.
  EXPECT_TRUE(lines.empty());
  // This system keeps no identified stores: persistence falls back to memory,
  // said once per process.
  auto persistent = app.NewDataStore({.ID = "5A2C7D3E-8A61-4B5F-9E0D-2F4C6B8A1D3E"});
  auto again = app.NewDataStore({.ID = "5A2C7D3E-8A61-4B5F-9E0D-2F4C6B8A1D3E"});
  base::SetLogOutput(previous);
  ASSERT_TRUE(persistent.has_value());
  // At most one and not exactly one: the warning is given once per process, so an earlier test may
  // already have used it up.
  EXPECT_LE(lines.size(), 1u);
  for (const std::string& line : lines)
    EXPECT_NE(line.find("keep their data in memory"), std::string::npos);

  platform::WindowOptions o;
  o.DataStore = *persistent;
  auto w = make(o);
  Id store = send(send(w->web.get(), "configuration"), "websiteDataStore");
  // The window must use the fallback store itself: not persistent, and not the default store
  // either, which would mix its data with that of other windows.
  EXPECT_FALSE(sendBool(store, "isPersistent"));
  EXPECT_NE(store, send(classNamed("WKWebsiteDataStore"), "defaultDataStore"));

  struct Case {
    const char* name;
    std::uint32_t bits;
    std::vector<std::string> types;
  };
  // One bit can stand for several WebKit types, as the four cache types show. Combined bits give
  // the union of their types.
  const Case cases[] = {
      {"caches",
       platform::SiteData::kCaches,
       {"WKWebsiteDataTypeDiskCache", "WKWebsiteDataTypeFetchCache", "WKWebsiteDataTypeMemoryCache",
        "WKWebsiteDataTypeOfflineWebApplicationCache"}},
      {"cookies and storage",
       platform::SiteData::kCookies | platform::SiteData::kStorage,
       {"WKWebsiteDataTypeCookies", "WKWebsiteDataTypeLocalStorage",
        "WKWebsiteDataTypeSessionStorage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    // The callback captures the counter by reference, so the queue has to run before this case
    // ends.
    app.ClearBrowsingData(persistent->get(), {c.bits}, [&](base::Error err) {
      EXPECT_FALSE(err);
      ++calls;
    });
    EXPECT_EQ(calls, 0);  // WebKit answers later
    wk::RunPending();
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(wk::RemovedDataTypes(store).empty());
    EXPECT_EQ(wk::RemovedDataTypes(store).back(), c.types);
  }
  // Every kind, those without a bit too, from the default store.
  app.ClearBrowsingData(nullptr, {0x8000001Fu}, nullptr);
  // A null store means the default one, and a null callback has to be accepted as well.
  wk::RunPending();
  Id defaults = send(classNamed("WKWebsiteDataStore"), "defaultDataStore");
  ASSERT_FALSE(wk::RemovedDataTypes(defaults).empty());
  EXPECT_EQ(wk::RemovedDataTypes(defaults).back().size(), 14u);

  bool unsupported = false;
  // Refused within the call: the flag is checked without running the queue.
  app.CompileContentRules("id", "[]", "", [&](auto, base::Error err) {
    unsupported = err && err.Message() == platform::ErrUnsupported().Message();
  });
  EXPECT_TRUE(unsupported);
  (*again)->Close();
  (*ephemeral)->Close();
}

// ---- the scheme responder ----

struct TaskRun {
  // Keeps the window alive for as long as the test works with its task.
  std::shared_ptr<window> w;
  Id task = 0;
  // A null Responder in here means that the handler has not received the request yet, and settle()
  // relies on that.
  platform::SchemeRequest request;
};

// Adds one window that answers the "orvo" scheme. It is made at the first start() and shared by
// all later requests of the same test.
class SchemeTest : public PageTest {
 protected:
  // Starts a request of the page and keeps what the handler got.
  TaskRun start(const char* url = "orvo://app/index.html", Id body = 0, Id stream = 0,
                std::vector<std::pair<std::string, std::string>> headers = {}) {
    if (w_ == nullptr) {
      platform::WindowOptions o;
      o.Schemes = {"orvo"};
      w_ = make(o);
    }
    TaskRun run;
    run.w = w_;
    // Drops requests left by earlier calls, so that take() can only pick up the one started here.
    handler_.schemeRequests.clear();
    Id request = standin::darwin::NewUrlRequest(url, body != 0 || stream != 0 ? "POST" : "",
                                                headers, body, stream);
    run.task = wk::StartSchemeTask(w_->web.get(), request);
    release(request);
    // Without a body stream the handler may already have been called inside StartSchemeTask. With
    // a stream the request is usually still missing here, and the caller has to go on with
    // settle().
    take(run);
    return run;
  }
  // Runs the main thread's queues until the handler has a request or the
  // task ended; for a body stream, read on a background thread.
  void settle(TaskRun& run) {
    // The deadline keeps a lost request from hanging the whole run. The loop also ends when the
    // task finishes or fails by itself, since then no request will come.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run.request.Responder == nullptr && !wk::SchemeTask(run.task).finished &&
           !wk::SchemeTask(run.task).failed && std::chrono::steady_clock::now() < deadline) {
      theBackend().Step();
      take(run);
    }
  }
  // Moves the request the handler got, if any, into run.
  void take(TaskRun& run) {
    if (handler_.schemeRequests.empty()) return;
    // Moves the request out and then clears the list, so a second call cannot overwrite run with
    // the emptied element.
    run.request = std::move(handler_.schemeRequests[0]);
    handler_.schemeRequests.clear();
  }
  std::shared_ptr<window> w_;
};

TEST_F(SchemeTest, AnswersReachWebKitInOrder) {
  using Step = std::function<void(platform::SchemeResponder&)>;
  // Each helper returns a step that owns its values, so the table can hold steps whose arguments
  // are long gone.
  auto respond = [](int status) {
    return Step([status](platform::SchemeResponder& r) {
      r.Respond(status, {{"X-A", {"1", "2"}}});
    });
  };
  auto write = [](std::string text) {
    return Step([text](platform::SchemeResponder& r) { r.Write({text.begin(), text.end()}); });
  };
  Step finish = [](platform::SchemeResponder& r) { r.Finish(); };
  Step fail = [](platform::SchemeResponder& r) { r.Fail(base::Error::New("boom")); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::int64_t status;
    std::string body;
    int dataCalls;
    bool finished;
    std::string failure;
  };
  // The response head goes out once, with the first thing that needs it. A write or finish without
  // a prior respond supplies status 200, a second respond is ignored, and an empty write makes no
  // data call. Finish and fail are both final: after "x" and a failure the body stays "x", and the
  // later finish and write change nothing.
  const Case cases[] = {
      {"finish alone", {finish}, 200, "", 0, true, ""},
      {"empty write sends nothing", {write(""), finish}, 200, "", 0, true, ""},
      {"write supplies the head", {write("ab"), write("c"), finish}, 200, "abc", 2, true, ""},
      {"second respond ignored",
       {respond(404), respond(500), write("x"), finish},
       404,
       "x",
       1,
       true,
       ""},
      {"fail after writes",
       {respond(200), write("x"), fail, finish, write("y")},
       200,
       "x",
       1,
       false,
       "boom"},
      {"nothing after finish", {finish, write("late"), fail}, 200, "", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskRun run = start();
    ASSERT_NE(run.request.Responder, nullptr);
    for (const Step& s : c.steps) s(*run.request.Responder);
    const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body);
    EXPECT_EQ(r.dataCalls, c.dataCalls);
    EXPECT_EQ(r.finished, c.finished);
    EXPECT_EQ(r.failure, c.failure);
    if (!c.failure.empty()) {
      EXPECT_EQ(r.failureDomain, "orvo");
      EXPECT_EQ(r.failureCode, -1);
    }
    EXPECT_LE(r.responses, 1);
  }
}

TEST_F(SchemeTest, StopEndsTheRequest) {
  TaskRun run = start();
  // The context is the application's way to learn that the page has lost interest. It must be
  // clean before the stop and cancelled right after it.
  EXPECT_FALSE(run.request.Context.Err());
  wk::StopSchemeTask(run.w->web.get(), run.task);
  EXPECT_TRUE(run.request.Context.Err());
  // The stand-in stops the program on any answer to a stopped task.
  run.request.Responder->Write({1, 2});
  run.request.Responder->Finish();
  run.request.Responder->Fail(base::Error::New("late"));
  EXPECT_EQ(wk::SchemeTask(run.task).responses, 0);
}

TEST_F(SchemeTest, RequestsAreReadWhole) {
  // At 200 KiB the body cannot be read in one go: with at most 64 KiB for each read it takes four
  // or more. The varied bytes make lost or altered parts show in the comparison.
  std::vector<std::uint8_t> bytes(200 * 1024);
  for (std::size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<std::uint8_t>(i * 7);
  Id stream = standin::darwin::NewInputStream(bytes);
  TaskRun run = start("orvo://app/upload", 0, stream,
                      {{"x-token", "a"}, {"X-TOKEN", "b"}, {"content-TYPE", "text/plain"}});
  // The stream is read off the main thread: the request reaches the handler
  // from the main thread's queue, never inside WebKit's call.
  EXPECT_EQ(run.request.Responder, nullptr);
  settle(run);
  ASSERT_NE(run.request.Body, nullptr);
  EXPECT_EQ(run.request.Method, "POST");
  EXPECT_EQ(run.request.URL, "orvo://app/upload");
  base::Result<std::string> body = base::ReadAll(*run.request.Body, 1 << 20);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(body->begin(), body->end()), bytes);
  for (const standin::darwin::Call& call :
       standin::darwin::ObjectAt(stream).CallsTo("read:maxLength:")) {
    // The requested length of each read is checked rather than what the read returned, because it
    // is the size of the reader's buffer that matters.
    EXPECT_LE(std::get<standin::darwin::Word>(call.args[0]), 64u * 1024);
  }
  EXPECT_TRUE(standin::darwin::ObjectAs<standin::darwin::InputStreamObject>(stream).WasClosed());
  // Header names are brought to one spelling, so x-token and X-TOKEN become a single entry with
  // both values, and neither is lost.
  EXPECT_EQ(run.request.Header["X-Token"].size(), 2u);
  EXPECT_EQ(run.request.Header["Content-Type"], std::vector<std::string>{"text/plain"});
  release(stream);

  // A request without a body gets a null Body, not an empty reader, so the application has to test
  // for that before reading.
  TaskRun get = start("orvo://app/plain");
  EXPECT_EQ(get.request.Method, "GET");
  EXPECT_EQ(get.request.Body, nullptr);
  get.request.Responder->Finish();
}

TEST_F(SchemeTest, AFailingBodyStreamFailsTheTask) {
  std::vector<std::uint8_t> bytes(100 * 1024, 1);
  // The failure is placed at 70 KiB, past a first read of up to 64 KiB, so it strikes after some
  // data has been read without trouble.
  Id stream = standin::darwin::NewInputStream(bytes, 70 * 1024);
  TaskRun run = start("orvo://app/upload", 0, stream);
  settle(run);
  release(stream);
  // The application never sees a request whose body could not be read whole. The page's task fails
  // with the stream's own text instead.
  EXPECT_EQ(run.request.Responder, nullptr);
  const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.failureDomain, "orvo");
  EXPECT_EQ(r.failure, "The stream failed");
}

// A body above the cap, in memory or streamed, is answered 413 and never
// reaches the application; a stream is read no further than the cap.
TEST_F(SchemeTest, BodiesAboveTheCapAreAnswered413) {
  // One byte over the cap and exactly at the cap, so that both sides of the limit are tried.
  std::vector<std::uint8_t> over(static_cast<std::size_t>(kMaxSchemeBody) + 1, 'x');
  std::vector<std::uint8_t> at(static_cast<std::size_t>(kMaxSchemeBody), 'y');
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    bool streamed;
    int status;
  };
  const Case cases[] = {
      {"in memory, one byte over", &over, false, 413},
      {"streamed, one byte over", &over, true, 413},
      {"streamed, at the cap", &at, true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly one of body and stream is set in each case. Only the stream is owned here and
    // released at the end of the case.
    Id body = c.streamed ? 0 : nsData(*c.bytes);
    Id stream = c.streamed ? standin::darwin::NewInputStream(*c.bytes) : 0;
    TaskRun run = start("orvo://app/upload", body, stream);
    settle(run);
    const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
    if (c.status == 413) {
      EXPECT_EQ(run.request.Responder, nullptr);
      EXPECT_EQ(r.status, 413);
      EXPECT_TRUE(r.finished);
      EXPECT_TRUE(r.body.empty());
    } else {
      ASSERT_NE(run.request.Body, nullptr);
      // The limit is one byte above the largest accepted body, so ReadAll cannot be what cuts it
      // short.
      base::Result<std::string> read = base::ReadAll(*run.request.Body, kMaxSchemeBody + 1);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->size(), c.bytes->size());
      run.request.Responder->Finish();
      // r refers to the live record, so it shows the answer that Finish() has just produced.
      EXPECT_EQ(r.status, 200);
    }
    if (stream != 0) {
      std::uint64_t asked = 0;
      for (const standin::darwin::Call& call :
           standin::darwin::ObjectAt(stream).CallsTo("read:maxLength:")) {
        asked += std::get<standin::darwin::Word>(call.args[0]);
      }
      // Adds up the lengths asked for. The allowance of one 64 KiB read on top of the cap lets the
      // reader notice the excess, but not go on reading after it.
      EXPECT_LE(asked, static_cast<std::uint64_t>(kMaxSchemeBody) + 64 * 1024);
      EXPECT_TRUE(
          standin::darwin::ObjectAs<standin::darwin::InputStreamObject>(stream).WasClosed());
      release(stream);
    }
  }
}

TEST_F(SchemeTest, ClosedWindowsAnswer503) {
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  auto w = make(o);
  // The view outlives its window here, as it can when WebKit still holds it. The scheme handler
  // then finds no window for it and answers 503 itself, without asking the application.
  Id web = retain(w->web.get());
  w->Close();
  Id request = standin::darwin::NewUrlRequest("orvo://app/", "", {}, 0, 0);
  Id task = wk::StartSchemeTask(web, request);
  release(request);
  EXPECT_EQ(wk::SchemeTask(task).status, 503);
  EXPECT_TRUE(wk::SchemeTask(task).finished);
  EXPECT_TRUE(handler_.schemeRequests.empty());
  release(web);
}

TEST_F(SchemeTest, DispositionCacheIsBounded) {
  // The cache is process-wide: fill it to 65 addresses from wherever it is.
  std::string last;
  // Stops by the size of the cache and not after a fixed number of rounds, since other tests may
  // have left entries. Each round uses a new address, because answering the same one again would
  // add nothing.
  for (int i = 0; cachedDispositions() < 65; i++) {
    last = "orvo://app/" + std::to_string(i);
    TaskRun run = start(last.c_str());
    // The header name is in lower case on purpose: the disposition must be found regardless of
    // spelling.
    run.request.Responder->Respond(200, {{"content-disposition", {"attachment"}}});
    run.request.Responder->Finish();
  }
  EXPECT_EQ(cachedDisposition(last), "attachment");
  TaskRun next = start("orvo://app/next");
  next.request.Responder->Finish();
  // An address arriving when 65 are held empties the cache first, so only the new one is left.
  EXPECT_EQ(cachedDispositions(), 1);
  // An answer without a disposition is remembered as an empty text, while an address that is not
  // in the cache gives no value. The two must stay apart.
  EXPECT_EQ(cachedDisposition("orvo://app/next"), "");
  EXPECT_FALSE(cachedDisposition(last).has_value());
}

// A page load of the application scheme commits through the scheme task and
// takes its title from the body.
TEST_F(SchemeTest, SchemeLoadsServeThePage) {
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  w_ = make(o);
  w_->LoadURL("orvo://localhost/");
  wk::RunPending();
  ASSERT_EQ(handler_.schemeRequests.size(), 1u);
  // Taken out of the handler by move, so that the answer can be given step by step below.
  platform::SchemeRequest r = std::move(handler_.schemeRequests[0]);
  // The page must not commit before the application has answered.
  EXPECT_EQ(handler_.count("NavigationCommitted:orvo://localhost/"), 0);
  // An error status still serves its body: the 404 page commits, sets the title and finishes like
  // any other load.
  r.Responder->Respond(404, {{"Content-Type", {"text/html; charset=utf-8"}}});
  std::string page = "<title>No frontend</title>";
  r.Responder->Write({page.begin(), page.end()});
  r.Responder->Finish();
  // The queue is not run in between, so the responder's calls must drive the load to its end by
  // themselves.
  EXPECT_EQ(handler_.count("NavigationCommitted:orvo://localhost/"), 1);
  EXPECT_EQ(handler_.count("TitleChanged:No frontend"), 1);
  EXPECT_EQ(handler_.count("LoadFinished"), 1);
  Id task = wk::SchemeTasks(w_->web.get()).back();
  EXPECT_EQ(wk::SchemeTask(task).status, 404);
  EXPECT_EQ(wk::SchemeTask(task).headers.at("Content-Type"), "text/html; charset=utf-8");
}

}  // namespace
}  // namespace orvo::darwin::backend
