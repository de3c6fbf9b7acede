/*
 * Checks the page half of a window from both sides: calls go in through Page or the free functions
 * of page_state.h, and platform events are played by calling the window's handler directly. The
 * tests that need a window build a WindowApp and do their work inside runWith, where they script
 * the fake platform's answers (scriptAnswers, pdf, pdfError) and then read back what it recorded.
 * The trust tests and the size arithmetic need no window and run as plain tables. Work that
 * finishes on a later turn is checked through later() or by stepping the backend. Several tests
 * hold the platform's answer back, so that cancelling or closing has to end the wait.
 */
#include "orvo/window/page.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "orvo/window/page_state.h"
#include "orvo/window/pdf_test_support.h"
#include "orvo/window/webview.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::TestWindow;
using testing::WindowApp;

// An untrusted window is refused whatever its origins and run say, which is why "about:blank" with
// "*" in development still gives false. Otherwise the page's own kinds of address (about:blank,
// file:, orvo:) pass with an empty list, and web addresses need a matching origin.
TEST(PageTrust, DecisionsByOriginAndRun) {
  struct Case {
    const char* url;
    bool untrusted;
    std::vector<std::string> origins;
    bool development;
    bool trusted;
  };
  const std::vector<std::string> vite = {"http://localhost:5173/"};
  const std::vector<Case> cases = {
      {"HTTP://LOCALHOST:5173/app", false, vite, false, true},
      {"http://localhost:5174/", false, vite, false, false},
      {"http://127.0.0.1:8080/", false, {}, false, false},
      {"http://127.0.0.1:8080/", false, {}, true, true},
      {"https://[::1]/", false, {}, true, true},
      {"http://127.0.0.1:8080/", false, {"http://127.0.0.1:8080"}, false, true},
      {"about:blank", false, {}, false, true},
      {"file:///tmp/a.html", false, {}, false, true},
      {"orvo://localhost/", false, {}, false, true},
      {"about:blank", true, {"*"}, true, false},
      {"https://example.com/", false, {"*"}, false, true},
      {"https://example.com/", false, {"https://other.com"}, false, false},
      {"http://h/%zz", false, {"*"}, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trustDecision(c.url, c.untrusted, c.origins, c.development), c.trusted)
        << c.url << " untrusted=" << c.untrusted << " dev=" << c.development;
}

TEST(PageTrust, OriginOfAPage) {
  // Scheme and host come back in lower case and the port is kept, while path, query and fragment
  // are dropped.
  EXPECT_EQ(pageOrigin("HTTPS://Example.COM:8443/a?b#c"), "https://example.com:8443");
  EXPECT_EQ(pageOrigin("blob:https://a.com/uuid"), "https://a.com");
  // The empty result is the failure value; an origin compared with it must not be taken for a
  // match.
  EXPECT_EQ(pageOrigin("http://h/%zz"), "");
}

TEST(PageNavigation, UntrustedWindowWithoutListenersStaysInItsOrigin) {
  WindowApp t;
  t.runWith([&] {
    // No trusted origins are given and no listener is added yet, so the built-in origin rule is
    // what answers below.
    std::shared_ptr<Window> w = NewWindow({.Page = {.Untrusted = true}});
    platform::WindowHandler& h = *w->handler();
    h.NavigationCommitted("https://a.com/start");
    struct Case {
      platform::Navigation nav;
      bool allowed;
    };
    // The rule stops one thing here: a main-frame move to another origin that the page or user
    // asked for. Unasked navigations, reloads among them, and subframe loads pass although they go
    // to b.com.
    const std::vector<Case> cases = {
        {{.URL = "https://a.com/next", .IsMainFrame = true, .UserInitiated = true}, true},
        {{.URL = "https://b.com/", .IsMainFrame = true, .UserInitiated = true}, false},
        {{.URL = "https://b.com/", .IsMainFrame = true, .Unasked = true, .Reload = true}, true},
        {{.URL = "https://b.com/", .IsMainFrame = true, .Unasked = true}, true},
        {{.URL = "https://b.com/frame", .IsMainFrame = false}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(h.WillNavigate(c.nav), c.allowed) << c.nav.URL;
    // A listener decides instead of the origin rule.
    w->Page()->OnWillNavigate([](NavigateEvent& e) {
      if (e.URL.find("blocked") != std::string::npos) e.PreventDefault();
    });
    // The same kind of move to b.com was refused above; with a listener present it passes because
    // nobody prevented it. The next line is the reverse: a.com is the window's own origin, yet the
    // listener's PreventDefault refuses it.
    EXPECT_TRUE(h.WillNavigate({.URL = "https://b.com/", .IsMainFrame = true}));
    EXPECT_FALSE(h.WillNavigate({.URL = "https://a.com/blocked", .IsMainFrame = true}));
  });
}

// Text given to LoadHTML has no address to fetch again, so a platform reload of "about:blank"
// would lose it. The window refuses that reload and loads the kept text itself.
TEST(PageNavigation, ReloadOfLoadedHTMLLoadsTheTextAgain) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    platform::WindowHandler& h = *w->handler();
    w->Page()->LoadHTML("<p>hi</p>", "");
    // Cleared so that the text found later can only come from a second load, not from the LoadHTML
    // call above.
    n.page().html.clear();
    // Commits the document to its own address; with an empty base URL that is "about:blank".
    h.NavigationCommitted("about:blank");
    // False cancels the platform's reload. The replacement load is not made inside this call but
    // on a later turn, so its effect is checked in later().
    EXPECT_FALSE(h.WillNavigate(
        {.URL = "about:blank", .IsMainFrame = true, .Unasked = true, .Reload = true}));
    t.later([&] {
      EXPECT_EQ(n.page().html, "<p>hi</p>");
      // The native reload must stay unused, or the blank page would load over the restored text.
      EXPECT_EQ(n.page().reloads, 0);
      // The reloaded copy commits; a later page forgets the document.
      h.NavigationCommitted("about:blank");
      h.NavigationCommitted("https://example.com/");
      EXPECT_TRUE(h.WillNavigate(
          {.URL = "https://example.com/", .IsMainFrame = true, .Unasked = true, .Reload = true}));
    });
  });
}

TEST(PageWindowOpen, HandlerSizesAndNoHandlerOpensTheBrowser) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    platform::WindowHandler& h = *w->handler();
    // Copies of the requests are collected so that what the handler was told can be checked after
    // NewWindow returns.
    std::vector<WindowOpenRequest> asked;
    w->Page()->SetWindowOpenHandler([&](const WindowOpenRequest& r) {
      asked.push_back(r);
      // The options carry a title but no size, which leaves the size to the page's request.
      return std::optional<WindowOptions>(WindowOptions{.Title = "popup"});
    });
    std::shared_ptr<platform::Window> made =
        h.NewWindow({.URL = "https://a.com/", .Width = 400, .Height = 300, .UserInitiated = true});
    ASSERT_NE(made, nullptr);
    // The cast holds because windows made by the test backend are TestWindow objects.
    auto& opened = static_cast<TestWindow&>(*made);
    // 400 by 300 comes from the request, since the handler left both sides unset.
    EXPECT_EQ(opened.options().Width, 400);
    EXPECT_EQ(opened.options().Height, 300);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].UserInitiated);
    // A request of 0 by 0 names no size, so the new window falls back to the default width of 800
    // instead of opening with none.
    made = h.NewWindow({.URL = "https://a.com/", .Width = 0, .Height = 0});
    EXPECT_EQ(static_cast<TestWindow&>(*made).options().Width, 800);

    // Without a handler no window is made, so both calls return null. They differ in the side
    // effect: the https address is handed to the system browser, the file address is dropped.
    std::shared_ptr<Window> plain = NewWindow({});
    platform::WindowHandler& ph = *plain->handler();
    // Held by reference, so that the wait below sees calls added after this line.
    std::vector<std::string>& calls = t.backend().shell().calls;
    EXPECT_EQ(ph.NewWindow({.URL = "file:///etc/passwd"}), nullptr);
    EXPECT_EQ(ph.NewWindow({.URL = "https://example.com/x"}), nullptr);
    // The browser opens from a task of its own, which comes back to this thread.
    while (calls.empty()) App().backend().Step();
    // Comparing the whole list also shows that the earlier file: request did not reach the shell
    // ahead of this one.
    EXPECT_EQ(calls, (std::vector<std::string>{"open-external https://example.com/x"}));
  });
}

TEST(PageEvents, TitleCaptureAndAudible) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Title = "app"});
    TestWindow& n = t.native(*w);
    platform::WindowHandler& h = *w->handler();
    // An empty page title is ignored, so the title from the options stays in place.
    h.TitleChanged("");
    EXPECT_EQ(n.title, "app");
    h.TitleChanged("page");
    EXPECT_EQ(w->Title(), "page");
    std::vector<std::pair<int, int>> captures;
    w->onCaptureStateChanged.add([&](platform::CaptureKind k, platform::CaptureState s) {
      captures.push_back({k, s});
    });
    // The state is kept in an array of three entries, so kinds 3 and -1 lie outside it. They must
    // be dropped before they are used as an index, and no listener may hear of them.
    h.CaptureStateChanged(static_cast<platform::CaptureKind>(3), platform::CaptureActive);
    h.CaptureStateChanged(static_cast<platform::CaptureKind>(-1), platform::CaptureActive);
    h.CaptureStateChanged(platform::CaptureCamera, platform::CaptureActive);
    // The same state again is no change, so one pair, {0, 1}, is expected from four calls.
    h.CaptureStateChanged(platform::CaptureCamera, platform::CaptureActive);
    EXPECT_EQ(captures, (std::vector<std::pair<int, int>>{{0, 1}}));
    int audible = 0;
    w->onAudibleChanged.add([&](bool) { ++audible; });
    h.AudibleChanged(true);
    // Repeating true must not call the listener a second time.
    h.AudibleChanged(true);
    EXPECT_EQ(audible, 1);
    // Zero and negative factors are ignored, and the zoom stays at its starting value of 1.
    w->Page()->SetZoomFactor(0);
    w->Page()->SetZoomFactor(-2);
    EXPECT_EQ(n.page().zoom, 1);
  });
}

// The fake page takes its answers from scriptAnswers, each a text and an error. The text is the
// envelope of the eval script: "ok" tells success, "v" holds the value and "e" the message of a
// thrown error.
TEST(PageEval, ResultsErrorsAndTheSyntaxRetry) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    Page& page = *w->Page();
    n.page().scriptAnswers = {{R"({"ok":true,"v":2})", {}}};
    base::Result<std::optional<base::Json>> two = page.Eval("1+1;");
    ASSERT_TRUE(two.has_value()) << two.error().Message();
    EXPECT_EQ(**two, 2);
    // The code is first tried as an expression inside await( ). The final ";" of "1+1;" has to go,
    // since it would be a syntax error between the parentheses.
    EXPECT_NE(n.page().scripts.back().find("await(\n1+1\n)"), std::string::npos);

    // Two answers are queued because one Eval call sends two scripts here: the first fails with a
    // syntax error, as "return" is not allowed in an expression, and the second gets the value 5.
    n.page().scriptAnswers = {{"", base::Error::New("SyntaxError: Unexpected token 'return'")},
                              {R"({"ok":true,"v":5})", {}}};
    base::Result<std::optional<base::Json>> five = page.Eval("return 5");
    ASSERT_TRUE(five.has_value()) << five.error().Message();
    EXPECT_EQ(**five, 5);
    // The retry wraps the code as the body of an async function, where "return 5" is legal. The
    // newlines around it keep a trailing line comment in the code from swallowing the closing
    // brace.
    EXPECT_NE(n.page().scripts.back().find("async()=>{\nreturn 5\n}"), std::string::npos);

    // An envelope without "v" stands for undefined: the call succeeds, but the optional inside the
    // result is empty.
    n.page().scriptAnswers = {{R"({"ok":true})", {}}};
    base::Result<std::optional<base::Json>> none = page.Eval("undefined");
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());

    // An error thrown by the script is told apart from other failures by its type: EvalError keeps
    // the bare message "boom", while the error's own text adds a prefix.
    n.page().scriptAnswers = {{R"({"ok":false,"e":"boom"})", {}}};
    base::Result<std::optional<base::Json>> thrown = page.Eval("throw new Error('boom')");
    ASSERT_FALSE(thrown.has_value());
    ASSERT_NE(base::As<EvalError>(thrown.error()), nullptr);
    EXPECT_EQ(base::As<EvalError>(thrown.error())->Message, "boom");
    EXPECT_EQ(thrown.error().Message(), "orvo: javascript error: boom");

    n.page().scriptAnswers = {{"not json", {}}};
    base::Result<std::optional<base::Json>> odd = page.Eval("x");
    ASSERT_FALSE(odd.has_value());
    // Only the beginning is compared, because the JSON parser's own message follows the colon.
    EXPECT_TRUE(odd.error().Message().starts_with(R"(orvo: unexpected eval result "not json": )"));

    // A cancelled context returns at once; the late answer is dropped.
    n.page().holdScripts = true;
    auto [ctx, cancel] = base::WithCancel(base::Background());
    cancel();
    // The context is already cancelled, yet the script has been handed to the platform, as the one
    // held callback shows.
    base::Result<std::optional<base::Json>> cancelled = page.EvalContext(ctx, "1");
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(base::Is(cancelled.error(), base::ErrCanceled()));
    ASSERT_EQ(n.page().heldScripts.size(), 1u);
    // The answer arrives after EvalContext has returned. Whatever the callback uses must therefore
    // outlive that call and not sit on its stack.
    n.page().heldScripts[0](R"({"ok":true,"v":1})", {});
  });
}

TEST(PageEval, ReadIntoARecord) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    Page& page = *w->Page();
    // The member "other" has no field in FindResult and is skipped without an error.
    n.page().scriptAnswers = {{R"({"ok":true,"v":{"matches":3,"active":2,"other":1}})", {}}};
    base::Result<FindResult> found = page.EvalAs<FindResult>("f()");
    ASSERT_TRUE(found.has_value()) << found.error().Message();
    EXPECT_EQ(found->Matches, 3);
    EXPECT_EQ(found->Active, 2);

    // undefined gives the zero value; a value of another shape is an error.
    n.page().scriptAnswers = {{R"({"ok":true})", {}}};
    // The result variable is reused on purpose: Matches was 3, so a 0 afterwards shows that a
    // fresh zero value was returned.
    found = page.EvalAs<FindResult>("undefined");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Matches, 0);
    // A text where a number is expected must fail and not read as 0, which a caller would take for
    // "no matches".
    n.page().scriptAnswers = {{R"({"ok":true,"v":{"matches":"three"}})", {}}};
    EXPECT_FALSE(page.EvalAs<FindResult>("f()").has_value());
    n.page().scriptAnswers = {{R"({"ok":false,"e":"boom"})", {}}};
    // A thrown error keeps its EvalError type through the conversion to a record.
    base::Result<FindResult> thrown = page.EvalAs<FindResult>("f()");
    ASSERT_FALSE(thrown.has_value());
    EXPECT_NE(base::As<EvalError>(thrown.error()), nullptr);
  });
}

TEST(PageEval, ClosedWindowAndDrawnContent) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    n.page().holdScripts = true;
    // The window closes while the page has not answered.
    App().post([w] { w->Destroy(); });
    // The posted Destroy runs while this call waits, so it ends with an error although the page
    // gives no answer.
    base::Result<std::optional<base::Json>> gone = w->Page()->Eval("1");
    ASSERT_FALSE(gone.has_value());
    EXPECT_TRUE(base::Is(gone.error(), ErrWindowDestroyed()));
    // The window is gone before this second call begins, which takes the other path to the same
    // error.
    gone = w->Page()->Eval("1");
    EXPECT_TRUE(base::Is(gone.error(), ErrWindowDestroyed()));

    testing::ContentWindow drawn = testing::NewContentWindow();
    EXPECT_EQ(drawn.window->Page(), nullptr);
    // A window with drawn content has no Page to call, so the function beneath it is called
    // directly; it has to notice the missing page itself.
    EXPECT_TRUE(
        base::Is(evalJSON(*drawn.window, base::Background(), "1").error(), ErrNotWebPage()));
  });
}

TEST(PagePrint, PaperAndMarginDefaults) {
  struct Case {
    const char* name;
    PDFOptions options;
    platform::PDFOptions sent;
  };
  // Each row pairs the caller's options with what must reach the platform. A page size counts as
  // given when both sides are usable: {5, -1} falls back to 8.5 by 11 as a whole, and the 5 is not
  // kept. Margins left out become 0.4, but Margins{} was given and means 0 on all four sides.
  const std::vector<Case> cases = {
      {"nothing given", {}, {false, 8.5, 11, 0.4, 0.4, 0.4, 0.4, false}},
      {"0 by 0", {.PageSize = {0, 0}}, {false, 8.5, 11, 0.4, 0.4, 0.4, 0.4, false}},
      {"one side missing", {.PageSize = {5, -1}}, {false, 8.5, 11, 0.4, 0.4, 0.4, 0.4, false}},
      {"A4 landscape, no margins, backgrounds",
       {.PageSize = {8.27, 11.69}, .Landscape = true, .Margins = Margins{}, .Background = true},
       {true, 8.27, 11.69, 0, 0, 0, 0, true}},
      {"margins of their own",
       {.PageSize = {4, 6}, .Margins = Margins{1, 2, 3, 4}},
       {false, 4, 6, 1, 2, 3, 4, false}},
  };
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    // The text starts like a PDF but does not end in "%%EOF", so readPDF refuses it and the repair
    // has nothing to work on.
    const std::string printed = "%PDF-1.4 not a file the repair can read";
    n.page().pdf.assign(printed.begin(), printed.end());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      base::Result<std::string> pdf = w->Page()->PrintToPDF(c.options);
      ASSERT_TRUE(pdf.has_value()) << pdf.error().Message();
      EXPECT_EQ(*pdf, printed);  // kept as printed when the repair fails
      // The latest request belongs to the current row, since the list grows by one with every
      // print.
      const platform::PDFOptions& o = n.page().pdfRequests.back();
      EXPECT_EQ(o.Landscape, c.sent.Landscape);
      EXPECT_EQ(o.PageWidth, c.sent.PageWidth);
      EXPECT_EQ(o.PageHeight, c.sent.PageHeight);
      EXPECT_EQ(std::vector<double>({o.MarginTop, o.MarginRight, o.MarginBottom, o.MarginLeft}),
                std::vector<double>({c.sent.MarginTop, c.sent.MarginRight, c.sent.MarginBottom,
                                     c.sent.MarginLeft}));
      EXPECT_EQ(o.Background, c.sent.Background);
    }
  });
}

TEST(PagePrint, RepairsTextMapsWithTheBackendsLookupAndReportsFailures) {
  WindowApp t;
  t.runWith([&] {
    // The fake font lookup says that in this font the character 0x2F00 should read 0x4E00.
    t.backend().radicalFonts["NotoSansCJKjp-Regular"] = {{0x2F00, 0x4E00}};
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    // A small PDF whose font, object 2, points to its text map, object 3. The map gives glyph code
    // 0001 the character 0x2F00. The name carries the subset prefix "QWERTY+", which must be cut
    // off before the font is looked up.
    const std::string printed = testing::BuildPDF(
        {{1, "<< /Type /Catalog >>"},
         {2, "<< /Type /Font /BaseFont /QWERTY+NotoSansCJKjp-Regular /ToUnicode 3 0 R >>"},
         {3, "", testing::CMapProgram("1 beginbfchar\n<0001> <2F00>\nendbfchar\n")}});
    n.page().pdf.assign(printed.begin(), printed.end());
    base::Result<std::string> pdf = w->Page()->PrintToPDF({});
    ASSERT_TRUE(pdf.has_value()) << pdf.error().Message();
    // The printed bytes stay untouched at the front and the repair is appended behind them, so the
    // offsets in the old cross-reference table remain right.
    EXPECT_TRUE(pdf->starts_with(printed));
    EXPECT_NE(testing::StreamOf(*pdf, 3).find("<0001> <4E00>"), std::string::npos);
    // One lookup is expected, under the name without its prefix and with just the character found
    // in the map.
    EXPECT_EQ(t.backend().radicalCalls(),
              (std::vector<std::pair<std::string, std::vector<char32_t>>>{
                  {"NotoSansCJKjp-Regular", {0x2F00}}}));

    n.page().pdfError = base::Error::New("printer on fire");
    pdf = w->Page()->PrintToPDF({});
    ASSERT_FALSE(pdf.has_value());
    // A platform failure is passed on with its own text, with no prefix added.
    EXPECT_EQ(pdf.error().Message(), "printer on fire");

    // A drawn window fails before any platform call; a closed one says so.
    testing::ContentWindow drawn = testing::NewContentWindow();
    // Window::Page() is null for drawn content, so a Page is built by hand to reach the check
    // inside PrintToPDF.
    orvo::Page drawnPage(*drawn.window);
    EXPECT_TRUE(base::Is(drawnPage.PrintToPDF({}).error(), ErrNotWebPage()));
    EXPECT_TRUE(t.native(*drawn.window).page().pdfRequests.empty());
    w->Destroy();
    EXPECT_TRUE(base::Is(w->Page()->PrintToPDF({}).error(), ErrWindowDestroyed()));
    // The successful print and the failed one make two; the call on the closed window must not add
    // a third.
    EXPECT_EQ(n.page().pdfRequests.size(), 2u);
  });
}

TEST(PageOutput, AWindowClosedBeforeThePlatformAnswersEndsTheWait) {
  struct Case {
    const char* name;
    bool webView;        // the page of a web view in drawn content
    bool closeHost;      // the web view goes with its host
    std::string output;  // "capture", "pdf" or "picture"
  };
  const Case cases[] = {
      {"window, capture", false, false, "capture"},
      {"window, PDF", false, false, "pdf"},
      {"window, picture in picture", false, false, "picture"},
      {"web view, capture", true, false, "capture"},
      {"web view's host, capture", true, true, "capture"},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::shared_ptr<Window> w;
      std::shared_ptr<Window> closing;
      platform::testbackend::PageState* native = nullptr;
      if (c.webView) {
        testing::ContentWindow host = testing::NewContentWindow();
        base::Result<std::shared_ptr<WebView>> made = host.window->NewWebView({});
        ASSERT_TRUE(made.has_value()) << made.error().Message();
        // The web view's page hangs on a window object of its own. The calls go to that one, while
        // the native state is found through the host's surface.
        w = (*made)->w;
        native = &t.native(*host.window).surface()->webViews.back()->page();
        // Closing the host must end the wait as well, although the call was made on the web view's
        // page.
        closing = c.closeHost ? host.window : w;
      } else {
        w = NewWindow({});
        native = &t.native(*w).page();
        closing = w;
      }
      // The platform now stores its answers instead of giving them, so the calls below can end in
      // no other way than by the close.
      native->holdOutputs = true;
      // Set to true so that the false expected below can only come from the closed window and not
      // from the platform's state.
      native->pictureInPicture = true;
      native->capture = {1, 2, 3};
      // The window goes while the platform has not answered, which it then never does.
      App().post([closing] { closing->Destroy(); });
      if (c.output == "picture") {
        // This call has no error to return, so a window closed during the wait reads as false.
        EXPECT_FALSE(w->Page()->IsPictureInPictureActive());
      } else {
        base::Result<std::string> out =
            c.output == "pdf" ? w->Page()->PrintToPDF({}) : w->Page()->CapturePage();
        ASSERT_FALSE(out.has_value());
        EXPECT_TRUE(base::Is(out.error(), ErrWindowDestroyed())) << out.error().Message();
      }
      // An answer the platform still gives later is dropped.
      ASSERT_EQ(native->heldOutputs.size(), 1u);
      // The late answer runs after its caller has returned and its window was destroyed, so it
      // must find its state still alive and do nothing with it.
      native->heldOutputs[0]();
    }
  });
}

TEST(PageFit, SizesFromThePageReport) {
  fitContent fit;
  struct Case {
    double width, height, zoom;
    std::optional<platform::Size> want;
  };
  // Sizes are multiplied by the zoom and rounded up: 300.3 at zoom 2 is 600.6, so 601. A height of
  // 65536 at zoom 2 is held at 65536, and 0 by 0 becomes 1 by 1. A negative or not-a-number side
  // gives no size at all.
  const std::vector<Case> cases = {
      {300.3, 100, 2, platform::Size{601, 200}},
      {10, 65536, 2, platform::Size{20, 65536}},
      {10, -1, 1, std::nullopt},
      {std::nan(""), 10, 1, std::nullopt},
      {0, 0, 0, platform::Size{1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit.fit(0, c.width, c.height, 0, 0, c.zoom), c.want) << c.width << "x" << c.height;
  // Taller than the maximum: scrolls, so the scrollbar's width is added.
  fitContent capped{.max = {.Width = 0, .Height = 300}};
  // 500 is cut to the maximum of 300, so a vertical scrollbar appears and its 15 is added to the
  // width: 200 + 15 = 215. The maximum width of 0 sets no limit.
  EXPECT_EQ(capped.fit(0, 200, 500, 15, 0, 1), (platform::Size{215, 300}));
  // The limit passed in, 250, is lower than the window's own maximum of 300, and the smaller one
  // wins.
  EXPECT_EQ(capped.fit(250, 200, 500, 15, 0, 1), (platform::Size{215, 250}));
}

TEST(PageFit, WindowFollowsItsPageUnlessMaximised) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.FitContent = true});
    TestWindow& n = t.native(*w);
    // The content starts 28 units below the top of the window, so content size and window size
    // differ and a mix-up of the two would show.
    n.contentBounds = {100, 100, 800, 600};
    n.bounds = {100, 72, 800, 628};
    fitContentSize(*w, 300.3, 100, 0, 0);
    // 300.3 is rounded up to 301 and the position stays at 100, 100.
    EXPECT_EQ(n.contentBounds, (platform::Rect{100, 100, 301, 100}));
    fitContentSize(*w, 300, -1, 0, 0);
    EXPECT_EQ(n.contentBounds, (platform::Rect{100, 100, 301, 100}));
    // A maximised window keeps its size; the report of 500 by 400 must not resize it.
    n.maximized = true;
    fitContentSize(*w, 500, 400, 0, 0);
    EXPECT_EQ(n.contentBounds, (platform::Rect{100, 100, 301, 100}));
    n.maximized = false;
    // Only the height changed since the last fit: the user's width stays.
    n.contentBounds.Width = 350;
    fitContentSize(*w, 300.3, 180, 0, 0);
    // The new report fits to 301 by 180. The width equals the one last applied, so the user's 350
    // is left alone and just the height is set.
    EXPECT_EQ(n.contentBounds, (platform::Rect{100, 100, 350, 180}));
  });
}

}  // namespace
}  // namespace orvo
