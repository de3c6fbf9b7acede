// A screen reader over a drawn window with the real toolkit above the
// surface: the first query asks the content for trees, and the client reads,
// presses, edits and follows focus and the log as the toolkit draws them.

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/access/access_test_support.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/window/window_host.h"
#include "standin/appkit/accessibility.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/test_support.h"
#include "standin/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

namespace ak = standin::appkit;
using testing::AssistiveClient;

// The window's handler hands surface events to the toolkit, as the window
// layer does.
class ToolkitHandler : public testing::RecordingWindowHandler {
 public:
  // Records the event before forwarding it, so a test can count events that arrive while no
  // connection is set. Without a connection or an Event callback the event counts as unhandled.
  bool SurfaceEvent(const platform::SurfaceEvent& e) override {
    RecordingWindowHandler::SurfaceEvent(e);
    return conn != nullptr && conn->Event && conn->Event(e);
  }
  // Not owned. The fixture sets it once the connection is filled in and clears it on teardown.
  ui::Conn* conn = nullptr;
};

// A web view embedded in the window's surface.
class EmbeddedPage : public ui::WebView {
 public:
  // Both pointers are borrowed; the fixture's shared pointers to the window and to the page keep
  // them valid.
  EmbeddedPage(platform::Surface* s, platform::WebView* v) : surface(s), web(v) {}
  // Answers for its own surface alone, since a web view belongs to the surface that created it.
  platform::WebView* SurfaceWebView(const ui::Conn& c) override {
    return c.Surface == surface ? web : nullptr;
  }
  platform::Surface* surface;
  platform::WebView* web;
};

// Asks for native glass with the default spec and paints nothing itself, so the pane can show up
// in the test only as a view the surface made.
class GlassPane : public ui::NativeGlassMaterial {
 public:
  std::optional<ui::NativeGlassSpec> NativeGlass() override { return ui::NativeGlassSpec{}; }
  void PaintMaterial(ui::Painter&, const scene::Rect&, const scene::Radii&) override {}
};

// Builds one 480 by 400 window with a small widget tree and runs it on a fake clock. A test
// changes the state members, calls frame(), and then reads the result through the assistive
// client.
class AccessEndToEnd : public ::testing::Test {
 protected:
  AccessEndToEnd() {
    standin::metal::Install();
    ak::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main"}});
    // Installed before the window exists, so that nothing the window times is left on the real
    // clock.
    ak::SetClock(clock);
    platform::WindowOptions o;
    o.Title = "Sample";
    o.Width = 480;
    o.Height = 400;
    o.Surface = true;
    o.Opacity = 1;
    w = testing::newWindow(o, handler);
    // Borrowed from the window, which must outlive every use of s.
    s = w->surf.get();
    w->Show();  // a hidden window holds its frames until there is input
    // The Tab key delivered later goes to the first responder, so the drawn view has to hold that
    // place.
    send(w->win, "makeFirstResponder:", s->view.get());
    platform::WindowOptions page;
    page.Opacity = 1;
    // Cast to the backend's own window type because the test compares the native view held inside
    // it.
    web = std::dynamic_pointer_cast<window>(*s->NewWebView(page, pageHandler));
    conn.Surface = s;
    // Redraw requests are dropped: frame() draws explicitly, which keeps the number of frames
    // under the test's control.
    conn.Invalidate = [] {};
    // Posted work waits in the backend's queue until pass() runs the loop.
    conn.Post = [](std::function<void()> fn) { testing::theBackend().post(std::move(fn)); };
    conn.StartDataDrag = [](const transfer::Data&, std::any, const transfer::DragOptions&, double,
                            double) { return base::Error{}; };
    conn.CancelDataDrag = [] {};
    handler.conn = &conn;
    pageView = std::make_shared<EmbeddedPage>(s, web.get());
    host = ui::attachHost(
        conn,
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Element send = ui::Button(ctx, "Send");
          // IDs are saved on each build so the test can look elements up by node as well as by
          // label.
          buttonID = send.ID();
          // A click is noticed while the content is being built, so a press changes the count no
          // earlier than the next frame.
          if (send.Clicked()) ++clicks;
          ui::TextInput(ctx, &name).Label("Name");
          ui::Checkbox(ctx, &agreed, "Agree");
          ui::Element log = ui::Column(ctx).Role(ui::RoleLog).Label("Events");
          logID = log.ID();
          log.Children([&] {
            for (std::size_t i = 0; i < rows.size(); ++i) {
              // Keyed by index: appending a row leaves the keys of the earlier rows alone, so the
              // new row alone is new to the log.
              ui::Row(ctx).Key(int(i)).Children([&] { ui::Text(ctx, rows[i]); });
            }
          });
          ui::node* shown = c.newElement(ui::Kind::kBox)->Width(200)->Height(80)->Focusable();
          shown->WebView(pageView);
          webID = shown->id;
          c.newElement(ui::Kind::kBox)
              ->Width(120)
              ->Height(40)
              ->Material(std::make_shared<GlassPane>());
        },
        clock);
    frame();
  }
  // Detaches the toolkit first, so that events caused by closing no longer reach it, then closes
  // the page before its window. The last pass() handles work the closing queued. The real clock
  // comes back at the end, before the fake one is destroyed with the fixture.
  ~AccessEndToEnd() override {
    conn.Detach();
    handler.conn = nullptr;
    web->Close();
    w->Close();
    pass();
    ak::SetClock(base::RealClock());
  }

  // Runs the main loop with a zero timeout: work that is ready gets done, and nothing is waited
  // for.
  void pass() {
    standin::darwin::MainRunLoop().RunInMode(standin::darwin::kDefaultMode,
                                             std::chrono::nanoseconds(0),
                                             standin::darwin::ReturnAfter::Timeout);
  }
  // The content changed and the next frame is drawn.
  void frame() {
    // Marks the content changed, lets posted work run, and draws at once. The four steps of 20 ms
    // then move the clock by 80 ms, with a pass after each so that a timer that falls due can run
    // and post more work.
    conn.Changed();
    pass();
    s->FrameNow();
    for (int i = 0; i < 4; ++i) {
      clock.Advance(std::chrono::milliseconds(20));
      pass();
    }
  }
  // Event kinds in order of arrival, with repeats kept so that they can be counted.
  std::vector<int> kinds() {
    std::vector<int> k;
    for (const platform::SurfaceEvent& e : handler.surfaceEvents) k.push_back(e.Kind);
    return k;
  }

  // Declared first and so destroyed last, after the members that still release objects.
  standin::darwin::testing::ScopedPool pool;
  base::FakeClock clock;
  ToolkitHandler handler;
  testing::RecordingWindowHandler pageHandler;
  std::shared_ptr<window> w;
  surface* s = nullptr;
  std::shared_ptr<window> web;
  ui::Conn conn;
  std::shared_ptr<ui::WebView> pageView;
  std::shared_ptr<ui::windowHost> host;
  std::string name = "Ada";
  bool agreed = false;
  std::vector<std::string> rows = {"Started"};
  std::uint64_t buttonID = 0, logID = 0, webID = 0;
  int clicks = 0;
};

// The steps build on one another: tree, reading, press, edit, focus, log. Reordering them changes
// what later steps find.
TEST_F(AccessEndToEnd, ScreenReaderReadsAndOperatesTheWindow) {
  AssistiveClient client(s->view.get());
  EXPECT_TRUE(s->access.Nodes.empty()) << "no tree before an assistive client asks";
  // Two queries in a row, yet the count below expects a single request for the tree.
  client.top();
  client.focused();
  std::vector<int> sent = kinds();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), int(platform::EventAccessibilityOn)), 1);
  // The tree arrives with a frame, not with the query, so the lookups have to wait for this one.
  frame();
  ASSERT_FALSE(client.top().empty());

  Id button = client.find("AXButton", "Send");
  Id field = client.find("AXTextField", "Name");
  Id box = client.find("AXCheckBox", "Agree");
  ASSERT_NE(button, 0u);
  ASSERT_NE(field, 0u);
  ASSERT_NE(box, 0u);
  EXPECT_EQ(client.text(field, "AXValue"), "Ada");
  EXPECT_EQ(client.text(box, "AXValue"), "0");
  Id log = s->elements.at(logID)->obj.get();
  EXPECT_EQ(client.text(log, "AXSubrole"), "AXApplicationLog");
  // The node that shows the page, inside the web view's element, has it first.
  auto showing = std::find_if(s->access.Nodes.begin(), s->access.Nodes.end(),
                              [](const platform::AccessNode& n) { return n.WebView != nullptr; });
  ASSERT_NE(showing, s->access.Nodes.end());
  // The web view may be reported on the box itself or on a direct child. Parent is an index into
  // Nodes and is negative for a node without one, hence the check before indexing.
  EXPECT_TRUE(showing->ID == webID ||
              (showing->Parent >= 0 && s->access.Nodes[std::size_t(showing->Parent)].ID == webID));
  Id page = s->elements.at(showing->ID)->obj.get();
  // The link is tested both ways: the element lists the page's view first, and the view names the
  // element as its parent.
  EXPECT_EQ(client.children(page).front(), web->web.get());
  EXPECT_EQ(send(web->web.get(), "accessibilityParent"), page);

  // The glass pane's view lies behind the drawn content.
  ASSERT_EQ(s->glass.size(), 1u);
  Id pane = s->glass.begin()->second.get();
  std::vector<Id> subviews = arrayItems(send(w->view.get(), "subviews"));
  // AppKit orders subviews from back to front, so a lower index lies further behind. A view that
  // isn't found gets the index past the end, which makes the comparison fail for a missing pane.
  auto at = [&](Id v) { return std::find(subviews.begin(), subviews.end(), v) - subviews.begin(); };
  EXPECT_LT(at(pane), at(s->view.get()));

  client.perform(button, "AXPress");
  frame();
  EXPECT_EQ(clicks, 1);

  client.setValue(field, "Grace");
  frame();
  EXPECT_EQ(name, "Grace");
  EXPECT_EQ(client.text(client.find("AXTextField", "Name"), "AXValue"), "Grace");

  Id before = client.focused();
  ak::EventObject& tab = ak::NewInputEvent(ak::kKeyDown, w->win);
  standin::darwin::Autorelease(tab.AsId());
  // Key code 48 is Tab; the characters are set as well so the event looks the same by either
  // route.
  tab.keyCode = 48;
  tab.characters = tab.charactersIgnoringModifiers = "\t";
  ak::DeliverInput(tab.AsId());
  frame();
  Id after = client.focused();
  EXPECT_NE(after, before);
  // The view answers with itself when no element has focus, so a changed answer alone wouldn't
  // prove that focus reached an element.
  EXPECT_NE(after, s->view.get());

  // Clears what earlier steps posted, so a match below must come from the new row.
  ak::ClearAccessibilityNotifications();
  rows.push_back("Build finished");
  frame();
  bool announced = false;
  for (const ak::PostedNotification& n : ak::AccessibilityNotifications()) {
    if (n.name == "AXAnnouncementRequested" &&
        n.announcement.find("Build finished") != std::string::npos) {
      announced = true;
    }
  }
  EXPECT_TRUE(announced);
}

}  // namespace
}  // namespace orvo::darwin::backend
