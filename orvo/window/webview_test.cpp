/*
 * Checks web views from creation to destruction against the test backend, comparing what the
 * framework records with what the fake surface and its web views received. Each test does its work
 * inside WindowApp::runWith, mostly on a host from NewContentWindow, whose log supplies the
 * connection that content would use. Placement tests follow the content's own path: SurfaceWebView
 * gives the platform web view, conn->PlaceWebViews reports where it lies, and the adapter's fields
 * and the surface's list show the result. The remaining tests cover refusals, dropped files,
 * closing order, window lists and menu targets.
 */
#include "orvo/window/webview.h"

#include <gtest/gtest.h>

#include "base/std_log.h"
#include "orvo/window/layer.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using platform::testbackend::TestSurface;
using platform::testbackend::TestWebView;
using testing::NewContentWindow;
using testing::WindowApp;

// Collects what the framework logs while it lives.
class logLines {
 public:
  // The writer captures this, so the destructor must put the previous output back before text goes
  // away. Member order matters too: text is declared before previous_, so it is already
  // constructed when the writer that appends to it is installed.
  logLines() : previous_(base::SetLogOutput([this](std::string_view line) { text += line; })) {}
  ~logLines() { base::SetLogOutput(previous_); }
  int count(std::string_view what) const {
    int n = 0;
    // Searching again from at + 1 also counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }
  std::string text;

 private:
  base::WriteFunc previous_;
};

TestSurface& surfaceOf(WindowApp& t, Window& w) { return *t.native(w).surface(); }

std::shared_ptr<WebView> mustMake(Window& host, WebViewOptions options = {}) {
  base::Result<std::shared_ptr<WebView>> made = host.NewWebView(std::move(options));
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed creation
  // is therefore recorded here and the caller gets null.
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().Message());
  return made ? *made : nullptr;
}

TEST(WebViewCreate, RefusalsComeInOrder) {
  struct Case {
    const char* name;
    bool drawn;
    bool destroyed;
    std::string colour;
    std::string error;  // a prefix of the message
  };
  // The first row breaks two rules at once, a bad colour on a page window, so its error shows
  // which check comes first. The last row uses a drawn window, which gets past the content check
  // and is refused only on the main thread, where its native window is found gone.
  const Case cases[] = {
      {"bad colour before the page-window check", false, false, "#12", "orvo: "},
      {"page window", false, false, "#102030",
       "orvo: web views go in windows showing native UI (WindowOptions.Content)"},
      {"destroyed drawn window", true, true, "", "orvo: window has been destroyed"},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::shared_ptr<Window> w = c.drawn ? NewContentWindow().window : NewWindow({});
      if (c.destroyed) w->Destroy();
      base::Result<std::shared_ptr<WebView>> made = w->NewWebView({.BackgroundColor = c.colour});
      ASSERT_FALSE(made.has_value());
      EXPECT_TRUE(made.error().Message().starts_with(c.error)) << made.error().Message();
      // The bare prefix would also match the page-window refusal, so this row must show as well
      // that the message is not that one.
      if (c.error == "orvo: ") {
        EXPECT_EQ(made.error().Message().find("native UI"), std::string::npos);
      }
    }
  });
}

TEST(WebViewCreate, MakesAPageOfItsOwnOnTheHostsSurface) {
  WindowApp t;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<WebView> v =
        mustMake(*host, {.URL = "https://example.com/",
                         .Page = {.TrustedOrigins = {"https://example.com"}},
                         .BackgroundColor = "#102030",
                         .ScrollToContainer = true});
    ASSERT_NE(v, nullptr);
    std::shared_ptr<TestWebView> native = surfaceOf(t, *host).webViews.at(0);
    EXPECT_TRUE(native->options().ScrollToContainer);
    ASSERT_TRUE(native->options().BackgroundColor.has_value());
    EXPECT_EQ(*native->options().BackgroundColor, (platform::Color{0x10, 0x20, 0x30, 0xff}));
    EXPECT_FALSE(native->options().UserScripts.empty()) << "the bridge runtime goes in";
    EXPECT_EQ(native->page().url, "https://example.com/");

    EXPECT_EQ(v->Window(), host);
    EXPECT_NE(v->w->ID(), host->ID());
    EXPECT_NE(v->w->secret(), host->secret());
    EXPECT_NE(v->Page(), nullptr);
    EXPECT_EQ(CallerWindow(v->w->ps().pageCtx), host) << "its calls act on the host";
    EXPECT_EQ(Windows(), std::vector<std::shared_ptr<Window>>{host}) << "never a top-level window";
    // Page operations reach the platform web view; window ones the host's window.
    v->w->SetTitle("ignored");
    EXPECT_NE(t.native(*host).title, "ignored");
    v->w->Minimize();
    EXPECT_TRUE(t.native(*host).minimized);
    v->Focus();
    EXPECT_TRUE(native->focused);

    // A transparent one keeps no colour of its own.
    std::shared_ptr<WebView> clear =
        mustMake(*host, {.BackgroundColor = "#102030", .Transparent = true});
    EXPECT_TRUE(surfaceOf(t, *host).webViews.at(1)->options().Transparent);
    EXPECT_FALSE(clear->w->backgroundColor().has_value());
  });
}

TEST(WebViewPlace, RecordsFrameAndScaleThenPassesThePlacementsOn) {
  struct Case {
    const char* name;
    platform::RectF frame;
    double width, height;
    double scaleX, scaleY;
  };
  // The second row gives 400 / 800 = 0.5 across and 300 / 600 = 0.5 down. With only one side
  // given, both scales fall back to 1 instead of mixing 0.5 with a division by zero.
  const Case cases[] = {
      {"page at frame size", {10, 20, 400, 300}, 0, 0, 1, 1},
      {"page twice the frame", {10, 20, 400, 300}, 800, 600, 0.5, 0.5},
      {"one side given", {10, 20, 400, 300}, 800, 0, 1, 1},
      {"empty frame", {10, 20, 0, 0}, 0, 0, 1, 1},
  };
  WindowApp t;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<WebView> v = mustMake(*host);
    // Never listed in a placement, so it shows that placing one web view leaves its sibling
    // hidden.
    std::shared_ptr<WebView> other = mustMake(*host);
    webViewNative& adapter = *v->w->embeddedNative();
    platform::WebView* web = v->SurfaceWebView(*log->conn);
    ASSERT_NE(web, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      platform::WebViewPlacement p{
          .WebView = web, .Frame = c.frame, .Clip = c.frame, .Width = c.width, .Height = c.height};
      log->conn->PlaceWebViews({p});
      EXPECT_TRUE(adapter.shown);
      EXPECT_FALSE(other->w->embeddedNative()->shown);
      EXPECT_EQ(adapter.frame, c.frame);
      EXPECT_EQ(adapter.scaleX, c.scaleX);
      EXPECT_EQ(adapter.scaleY, c.scaleY);
      // The size stays 1 on every round, so the surface holds the latest list and not a history of
      // them.
      ASSERT_EQ(surfaceOf(t, *host).placements.size(), 1u);
      EXPECT_EQ(surfaceOf(t, *host).placements[0].Width, c.width);
    }
    // A frame that lists no web view hides them all.
    log->conn->PlaceWebViews({});
    EXPECT_FALSE(adapter.shown);
    EXPECT_TRUE(surfaceOf(t, *host).placements.empty());
  });
}

TEST(WebViewPlace, FilesDroppedOnThePageReachTheHostAtContentPoints) {
  WindowApp t;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<WebView> v = mustMake(*host);
    std::vector<FileDropEvent> onHost, onPage;
    host->OnFileDrop([&](const FileDropEvent& e) { onHost.push_back(e); });
    v->w->OnFileDrop([&](const FileDropEvent& e) { onPage.push_back(e); });
    platform::RectF frame{100, 50, 400, 300};
    // The page is 800 by 600 in a 400 by 300 frame, so both scales are 0.5 when the drop is
    // converted.
    log->conn->PlaceWebViews({{.WebView = v->SurfaceWebView(*log->conn),
                               .Frame = frame,
                               .Clip = frame,
                               .Width = 800,
                               .Height = 600}});
    surfaceOf(t, *host).webViews.at(0)->page().droppedFiles = {"/tmp/a.txt"};
    v->w->handler()->Message(v->w->secret() + R"({"t":"drop","x":21.9,"y":-3})");
    ASSERT_EQ(onHost.size(), 1u);
    EXPECT_EQ(onHost[0].X, 110);  // 21.9 / 2 + 100, truncated
    // Truncation comes after the frame's origin is added: 48.5 becomes 48. Truncating -1.5 to -1
    // first would have given 49.
    EXPECT_EQ(onHost[0].Y, 48);   // -3 / 2 + 50, truncated
    EXPECT_TRUE(onPage.empty());
  });
}

TEST(WebViewDestroy, OnceByHandleOrByTheHostClosing) {
  WindowApp t;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<WebView> first = mustMake(*host);
    std::shared_ptr<WebView> second = mustMake(*host);
    std::shared_ptr<WebView> third = mustMake(*host);
    int firstClosed = 0;
    std::vector<std::string> order;
    first->w->OnClosed([&] { ++firstClosed; });
    second->w->OnClosed([&] { order.push_back("second"); });
    third->w->OnClosed([&] { order.push_back("third"); });
    // The detach goes into the same list as the closings, so their relative order can be compared
    // below.
    log->conn->Detach = [&order, log = log] {
      order.push_back("content detached");
      log->conn = nullptr;
    };

    first->Destroy();
    // The first call has already taken native_, so this one returns early and the listener's count
    // stays at 1.
    first->Destroy();
    EXPECT_EQ(firstClosed, 1);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(surfaceOf(t, *host).webViews.at(0)->closed);
    EXPECT_EQ(first->SurfaceWebView(*log->conn), nullptr);
    EXPECT_EQ(host->webViews(), (std::vector<std::shared_ptr<Window>>{second->w, third->w}));
    // Its handle stays usable and does nothing.
    first->Focus();
    EXPECT_EQ(first->Page()->URL(), "");
    EXPECT_FALSE(surfaceOf(t, *host).webViews.at(0)->focused);

    host->Close();
    // The host destroys its web views in the order they were made, and before its content is
    // detached.
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third", "content detached"}));
    EXPECT_TRUE(second->IsDestroyed());
    EXPECT_TRUE(third->IsDestroyed());
  });
}

TEST(WebViewLists, PageWindowsListWindowsThenTheirWebViews) {
  WindowApp t;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<Window> page = NewWindow({});
    std::shared_ptr<WebView> a = mustMake(*host);
    std::shared_ptr<WebView> b = mustMake(*host);
    // Web views follow all the top-level windows, not their own host: a and b belong to host yet
    // come after page.
    EXPECT_EQ(pageWindows(), (std::vector<std::shared_ptr<Window>>{host, page, a->w, b->w}));
    a->Destroy();
    EXPECT_EQ(pageWindows(), (std::vector<std::shared_ptr<Window>>{host, page, b->w}));
  });
}

TEST(WebViewLists, AnotherWindowsContentGetsNoneAndOneLogLine) {
  WindowApp t;
  t.runWith([&] {
    auto [host, hostLog] = NewContentWindow();
    auto [other, otherLog] = NewContentWindow();
    std::shared_ptr<WebView> v = mustMake(*host);
    logLines logged;
    // The first round sets misplaced and logs; the other two find it set and stay silent.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(v->SurfaceWebView(*otherLog->conn), nullptr);
    // The flag only silences the log. SurfaceWebView compares the hosts before it looks at
    // misplaced, so the rightful content is still served.
    EXPECT_NE(v->SurfaceWebView(*hostLog->conn), nullptr) << "its own host still shows it";
    EXPECT_EQ(logged.count("orvo: the content of window " + std::to_string(other->ID()) +
                           " shows a web view of window " + std::to_string(host->ID())),
              1);
  });
}

TEST(WebViewLists, MenusActOnTheHost) {
  WindowApp t;
  FrameworkWindows layer;
  t.runWith([&] {
    auto [host, log] = NewContentWindow();
    std::shared_ptr<WebView> v = mustMake(*host);
    EXPECT_EQ(layer.hostWindow(*v->w), host);
    EXPECT_EQ(layer.hostWindow(*host), nullptr);
    RoleTarget target = layer.roleTarget(*v->w);
    EXPECT_FALSE(target.Drawn) << "page roles reach the web view's page";
    // Closing through the web view's role target closes the host, and the web view goes with it.
    target.Close();
    EXPECT_TRUE(host->IsDestroyed());
    EXPECT_TRUE(v->IsDestroyed());
  });
}

}  // namespace
}  // namespace orvo
