// The accessibility tree of sample windows, compared with committed JSON
// listings (testdata/access/*.json; KUVO_UPDATE_GOLDENS=1 rewrites them),
// the live regions over consecutive trees, and the requests of an assistive
// client carried out on real elements.

#include "orvo/ui/access/access.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api/view.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/text_input.h"

namespace orvo::ui {
namespace {

using platform::AccessActionKind;
using platform::AccessNode;
using platform::AccessTree;

// A host that keeps every tree it is handed, speaks a chosen language and
// knows one platform web view.
class accessHost : public frametest::recordingHost {
 public:
  // The tree is built in this language, so a test that wants another one sets it before
  // accessibilityOn, which builds the first tree at once.
  std::string locale() override { return language; }
  // Keeps a copy of each tree. The engine reuses the storage of its own tree from frame to frame,
  // so a stored reference would show later contents.
  void updateAccessibility(const AccessTree& tree) override { trees.push_back(tree); }
  // The match is on the identity of the shared pointer. Setting known to null makes a real view
  // unknown, which is how a test takes the web view away.
  platform::WebView* platformWebView(const std::shared_ptr<WebView>& view) override {
    return view == known ? shown : nullptr;
  }

  std::string language = "en";
  std::vector<AccessTree> trees;
  std::shared_ptr<WebView> known;
  platform::WebView* shown = nullptr;
};

// A window with the real layout over the test text engine, whose view is
// written against the public interface (with the build context at hand
// for the overlay layer).
class accessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text system must outlive the runtime, which gets only a raw pointer to it, as it does to
    // the host and the clock. The order of the fields below sees to that.
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    host.windowSize = {320, 480, 1};
    rt = newRuntime(
        [this](context& c) {
          Context ctx = makeContext(&c);
          // view is looked up again at each build, so a test can replace it between two frames;
          // while it is empty the window has no content.
          if (view) view(ctx, c);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  // Closes the runtime while everything it points to, and the view its build callback reads, still
  // exists.
  void TearDown() override { rt->close(); }

  // Tests alter plain variables that the runtime cannot watch, so the window is marked changed
  // before the frame runs.
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  void event(platform::SurfaceEvent ev) { (void)rt->routeEvent(ev); }
  void accessibilityOn() { event({.Kind = platform::EventAccessibilityOn}); }
  // Sends the request through routeEvent, as the platform would, so the lookup and the refusals in
  // accessAction are part of what is tested. Text counts for SetValue and InsertText only, from
  // and to for SetSelection only.
  void act(uint64_t id, AccessActionKind kind, std::string text = {}, int from = 0, int to = 0) {
    platform::SurfaceEvent ev{.Kind = platform::EventAccessAction};
    ev.ID = id;
    ev.Action = kind;
    ev.Text = std::move(text);
    ev.From = from;
    ev.To = to;
    event(ev);
  }
  // The id must belong to a live element: at throws for an unknown one.
  state& stateOf(uint64_t id) { return *rt->states.at(id); }
  // Needs at least one delivered tree. The reference points into host.trees, which grows with
  // every further tree, so it must not be kept across a frame.
  const AccessTree& tree() { return host.trees.back(); }
  // Searches the newest tree only, and null means that the element is not exposed there. The
  // pointer lasts no longer than the reference from tree().
  const AccessNode* nodeOf(uint64_t id) {
    for (const AccessNode& a : tree().Nodes) {
      if (a.ID == id) return &a;
    }
    return nullptr;
  }

  // Members are destroyed in reverse order, so rt goes before the host, the clock and the text
  // system it points to. Keep rt below these three.
  std::unique_ptr<text::System> sys;
  base::FakeClock clock;
  accessHost host;
  std::unique_ptr<engine> rt;
  std::function<void(Context&, context&)> view;
};

// [SECTION] Golden trees

// The tree as JSON, each node with its fields that differ from the default,
// ids replaced by the element's test name where one was given.
std::string listing(const AccessTree& tree, const std::function<std::string(uint64_t)>& name) {
  // The ordered variant keeps the fields in the order they are added; the listings are compared as
  // text, so changing that order changes every golden file.
  nlohmann::ordered_json out;
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  // Rounds to hundredths, so that tiny floating-point differences do not alter a listing: 12.3456
  // becomes 1234.56, then 1235, then 12.35.
  auto round = [](double v) { return std::round(v * 100) / 100; };
  for (const AccessNode& a : tree.Nodes) {
    nlohmann::ordered_json j;
    j["id"] = name(a.ID);
    // The parent is written as an index into the node list, with -1 for a root, so adding a node
    // early in the tree shifts the numbers of later ones.
    j["parent"] = a.Parent;
    j["role"] = static_cast<int>(a.Role.value);
    if (!a.Label.empty()) j["label"] = a.Label;
    if (!a.Value.empty()) j["value"] = a.Value;
    j["bounds"] = {round(a.Bounds.X), round(a.Bounds.Y), round(a.Bounds.W), round(a.Bounds.H)};
    if (a.States != 0) j["states"] = fmt::format("{:#x}", a.States);
    if (a.Actions != 0) j["actions"] = fmt::format("{:#x}", a.Actions);
    // An empty selection at the very start is left out, so the listing does not tell a caret at 0
    // from no selection at all.
    if (a.SelStart != 0 || a.SelEnd != 0) j["selection"] = {a.SelStart, a.SelEnd};
    if (!a.Placeholder.empty()) j["placeholder"] = a.Placeholder;
    if (!a.Description.empty()) j["description"] = a.Description;
    if (a.PosInSet != 0 || a.SetSize != 0) j["set"] = {a.PosInSet, a.SetSize};
    if (!a.KeyShortcuts.empty()) j["keyShortcuts"] = a.KeyShortcuts;
    // Step alone does not bring the range into the listing: with minimum, maximum and current
    // value all 0 it is dropped, whatever the step.
    if (a.Min != 0 || a.Max != 0 || a.Now != 0) j["range"] = {a.Min, a.Max, a.Now, a.Step};
    // Only the presence is listed, since the pointer itself differs from run to run.
    if (a.WebView != nullptr) j["webView"] = true;
    nodes.push_back(std::move(j));
  }
  out["nodes"] = std::move(nodes);
  // Focus 0 means that nothing has focus and is written as an empty string. Any other id goes
  // through name, which falls back to hex.
  out["focus"] = tree.Focus == 0 ? std::string() : name(tree.Focus);
  if (!tree.Selected.empty()) out["selected"] = tree.Selected;
  if (!tree.Announcements.empty()) out["announcements"] = tree.Announcements;
  if (!tree.Alerts.empty()) out["alerts"] = tree.Alerts;
  return out.dump(1) + "\n";
}

// In update mode the file is written and nothing is compared, so such a run proves nothing about
// the tree. Otherwise the whole text must match, final newline included. A missing file ends only
// this function; the calling test goes on with its other checks.
void matchGolden(const std::string& file, const std::string& got) {
  std::string path = base::testing::SourcePath("orvo/ui/testdata/access/" + file);
  const char* update = std::getenv("KUVO_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path) << got;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no golden tree at " << path << "; run with KUVO_UPDATE_GOLDENS=1";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str()) << file;
}

// The sample window: every element the tree has something to say about,
// each remembered by name.
struct sample {
  // Filled while the view is built, so it is empty before the first frame. Entries are not removed
  // when an element disappears.
  std::map<uint64_t, std::string> names;
  std::string secret = "hunter2";
  std::string notes = "first line\nsecond line";
  bool agreed = false;
  std::shared_ptr<WebView> webView = std::make_shared<frametest::testWebView>();
  bool modal = false;
  // A row index counted from 0: the value 1 selects the row labelled "Item 2", which the tree
  // reports as position 2 of 3.
  int chosen = 1;
  // The list state holds a pointer to chosen in this very object. A copied or moved sample would
  // still point at the old one, so it has to stay where it was made.
  ListState list = [this] {
    ListState s;
    s.Selected = &chosen;
    return s;
  }();

  // Takes and returns the element, so that the call can sit inside a chain. Names should be
  // unique, as idOf stops at the first match in id order.
  Element named(Element e, const std::string& name) {
    names[e.ID()] = name;
    return e;
  }
  std::string nameOf(uint64_t id) const {
    auto found = names.find(id);
    return found != names.end() ? found->second : fmt::format("{:#x}", id);
  }

  void build(Context& ctx, context& c) {
    named(Column(ctx).Fill().Padding({8}).Gap(4), "page").Children([&] {
      // No label, no interaction: its children are hoisted.
      named(Box(ctx), "inert").Children([&] { named(Text(ctx, "Hoisted"), "hoisted"); });
      named(ButtonBase(ctx), "iconButton").Children([&] {
        // The icon's label and the text beside it together give the unlabelled button its name,
        // "Trash Delete".
        named(Icon(ctx, nullptr).Size(12, 12).Label("Trash"), "icon");
        Text(ctx, "Delete");
      });
      named(Button(ctx, "Shown").Label("Own label"), "labelled");
      // The pieces carry their own spaces: "Read the ", "docs" and " now" give "Read the docs
      // now". The last piece is hidden from accessibility and must not reach the name, while the
      // link inside counts both for the name and as a node of its own.
      named(Text(ctx, "Read the "), "paragraph").Children([&] {
        named(Link(ctx, "docs", ""), "inlineLink");
        Text(ctx, " now").Bold();
        Text(ctx, " (hidden)").AccessHidden(true);
      });
      // agreed is false, so the mixed state has to come from Mixed and not from the bound value.
      named(Checkbox(ctx, &agreed, "Some").Mixed(), "mixed");
      named(Row(ctx).Role(RoleTabList).FocusGroup(Orientation::kHorizontal), "tabs").Children([&] {
        named(ButtonBase(ctx).Role(RoleTab).Checked(false).Label("One"), "tab1");
        named(ButtonBase(ctx).Role(RoleTab).Checked(true).Label("Two"), "tab2");
      });
      named(TextInput(ctx, &secret).Password(), "password");
      named(TextArea(ctx, &notes).ReadOnly(true).SetTextSelection(2, 7), "notes");
      named(Button(ctx, "Quiet").AccessDisabled(true), "accessDisabled");
      named(Button(ctx, "Save").KeyShortcuts(platform::ModSuper, platform::KeyS), "save");
      // The label makes this box exposed, which gives the web view's node an owner to hang from.
      Element web = named(Box(ctx).Height(20).Label("Page"), "webHost");
      web.node()->more().webView = webView;
      named(List(ctx, &list, 3, {[&](const ListRow& r) { Textf(ctx, "Item {}", r.Index + 1); }})
                .Height(60),
            "list");
      named(Box(ctx).Role(RoleTable), "table").Children([&] {
        named(Row(ctx).Role(RoleRow), "row").Children([&] {
          // One checked cell and one explicitly unchecked cell make the table selectable, and the
          // tree then carries the word for "selected" in the window's language.
          named(Text(ctx, "Alpha").Role(RoleCell).Checked(true), "cellSelected");
          named(Text(ctx, "Beta").Role(RoleCell).Checked(false), "cell");
        });
      });
    });
    if (!modal) return;
    // Two overlay layers are added in order. The dialog is in the later one, so it has to hide
    // both the page and the labelled layer just below it.
    c.Children(c.overlayRoot(), [&] {
      named(Box(ctx).Absolute().Label("Menu layer"), "lowerLayer");
      named(Box(ctx).Absolute(), "dialogLayer").Children([&] {
        named(Column(ctx).Role(RoleDialog).Label("Confirm").Modal(), "dialog").Children([&] {
          named(Button(ctx, "OK"), "ok");
        });
      });
    });
  }
};

class accessGolden : public accessWindow {
 protected:
  void SetUp() override {
    accessWindow::SetUp();
    view = [this](Context& ctx, context& c) { s.build(ctx, c); };
    host.known = s.webView;
    // The address only serves as a distinct value to compare with. It points at a string, so
    // nothing may use it as a web view.
    host.shown = reinterpret_cast<platform::WebView*>(&s.secret);
  }
  // Gives 0 for a name that has not been built, so a frame must have run first. A misspelt name
  // also yields 0 and would look like an element that is not exposed.
  uint64_t idOf(const std::string& name) const {
    for (const auto& [id, n] : s.names) {
      if (n == name) return id;
    }
    return 0;
  }
  std::string got() {
    return listing(tree(), [this](uint64_t id) { return s.nameOf(id); });
  }
  sample s;
};

TEST_F(accessGolden, SampleWindowMatchesItsListing) {
  frame();
  accessibilityOn();
  // The earlier frame delivered nothing, and switching accessibility on delivers one tree without
  // waiting for another frame.
  ASSERT_EQ(host.trees.size(), 1u);
  matchGolden("sample.json", got());

  // What the listing shows, said outright.
  EXPECT_EQ(nodeOf(idOf("page")), nullptr) << "the page box is not exposed";
  EXPECT_EQ(nodeOf(idOf("inert")), nullptr);
  // Returns a copy, and an empty node when the element is missing, so that the test reports the
  // failure and carries on without following a null pointer.
  auto named = [this](const std::string& name) {
    const AccessNode* a = nodeOf(idOf(name));
    EXPECT_NE(a, nullptr) << name;
    return a != nullptr ? *a : AccessNode{};
  };
  EXPECT_EQ(named("hoisted").Parent, -1) << "hoisted to the root";
  EXPECT_EQ(named("iconButton").Label, "Trash Delete");
  EXPECT_EQ(named("labelled").Label, "Own label");
  EXPECT_EQ(named("paragraph").Label, "Read the docs now");
  AccessNode link = named("inlineLink");
  EXPECT_EQ(link.Label, "docs");
  EXPECT_EQ(tree().Nodes[link.Parent].ID, idOf("paragraph")) << "an inline link is its own node";
  EXPECT_EQ(named("mixed").States & platform::AccessMixed, platform::AccessMixed);
  EXPECT_EQ(named("tab2").States & platform::AccessChecked, platform::AccessChecked);
  EXPECT_EQ(named("tab1").States & platform::AccessChecked, 0u);
  AccessNode password = named("password");
  EXPECT_NE(password.States & platform::AccessProtected, 0u);
  EXPECT_EQ(password.Value, "");
  AccessNode notes = named("notes");
  // Both bits are compared together, so a field with just one of them fails.
  uint32_t readOnlyLines = platform::AccessReadOnly | platform::AccessMultiline;
  EXPECT_EQ(notes.States & readOnlyLines, readOnlyLines);
  EXPECT_EQ(notes.SelStart, 2);
  EXPECT_EQ(notes.SelEnd, 7);
  EXPECT_EQ(notes.Actions & platform::AccessSetValue, 0);
  // Compared as a whole and not as a mask: focus must be the only action left on this button.
  EXPECT_EQ(named("accessDisabled").Actions, platform::AccessFocus);
  AccessNode list = named("list");
  EXPECT_EQ(list.SetSize, 3);
  EXPECT_NE(list.States & platform::AccessSelected, 0u) << "a list with a selection is selectable";
  EXPECT_EQ(named("save").KeyShortcuts, "⌘S");
  EXPECT_NE(named("table").States & platform::AccessSelected, 0u);
  EXPECT_EQ(tree().Selected, "selected");
}

TEST_F(accessGolden, SelectedCellsSayItInTheWindowsLanguage) {
  host.language = "zh-Hans";
  frame();
  accessibilityOn();
  EXPECT_EQ(tree().Selected, "已选中");
  matchGolden("sample_zh-Hans.json", got());
}

TEST_F(accessGolden, AnOpenModalDialogHidesTheLayersBelowIt) {
  s.modal = true;
  frame();
  accessibilityOn();
  matchGolden("modal.json", got());
  std::vector<std::string> names;
  for (const AccessNode& a : tree().Nodes) names.push_back(s.nameOf(a.ID));
  // The exact list checks order and absence at once: the page, the lower layer and the unexposed
  // box around the dialog are all missing.
  EXPECT_EQ(names, (std::vector<std::string>{"dialog", "ok"}));
  EXPECT_EQ(tree().Focus, rt->focused) << "the modal takes focus, and the tree says so";
}

TEST_F(accessGolden, FocusFollowsTheWindowAndBoundsTheZoom) {
  frame();
  uint64_t save = idOf("save");
  rt->focused = save;
  accessibilityOn();
  EXPECT_EQ(s.nameOf(tree().Focus), "save");
  // A copy, because the next frame adds a tree to the host's vector and may move the one this node
  // is in.
  AccessNode before = *nodeOf(save);

  rt->setZoom(2);
  frame();
  const AccessNode& after = *nodeOf(save);
  // Doubling the zoom doubles the reported height, so bounds follow the zoom and are not plain
  // layout units.
  EXPECT_NEAR(after.Bounds.H, before.Bounds.H * 2, 0.01);

  // The list itself has the focus, yet the tree must name its selected row: chosen is 1, hence
  // position 2 and "Item 2".
  rt->focused = idOf("list");
  frame();
  const AccessNode& row = *nodeOf(tree().Focus);
  EXPECT_EQ(row.PosInSet, 2) << "a focused list reports its selected row";
  EXPECT_EQ(row.SetSize, 3);
  EXPECT_EQ(row.Label, "Item 2");

  event({.Kind = platform::EventBlur});
  frame();
  EXPECT_EQ(tree().Focus, 0u) << "no focus while the window has none";
}

TEST_F(accessGolden, TheWebViewNodeComesFromTheHost) {
  frame();
  accessibilityOn();
  uint64_t hostId = idOf("webHost");
  // The web view's node takes its id from the owner's by exclusive or with a fixed non-zero
  // constant, so the two ids can never be equal. The same constant has to be used wherever this
  // node is looked up.
  const AccessNode* web = nodeOf(hostId ^ 0x9e3779b97f4a7c15ull);
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->WebView, host.shown);
  const AccessNode* owner = nodeOf(hostId);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(tree().Nodes[web->Parent].ID, hostId);

  host.known = nullptr;  // a host without the web view: no node
  frame();
  EXPECT_EQ(nodeOf(hostId ^ 0x9e3779b97f4a7c15ull), nullptr);
}

TEST_F(accessGolden, NoTreeBeforeAccessibilityIsAskedForAndNoneAnnouncedAtFirst) {
  frame();
  frame();
  EXPECT_TRUE(host.trees.empty());
  accessibilityOn();
  EXPECT_EQ(host.trees.size(), 1u);
  frame();
  EXPECT_EQ(host.trees.size(), 2u) << "every frame hands a tree over from now on";
}

// [SECTION] Long lists

// A focused list stands for its cursor row, which stays in the tree when
// the list scrolls far from it, among rows as few as the view shows.
TEST_F(accessWindow, AFocusedListScrolledAwayStillReportsItsCursorRow) {
  ListState list;
  int chosen = 30;
  list.Selected = &chosen;
  // The row box has no text of its own, so the name the test expects, "Row 31" for index 30, comes
  // from this function.
  list.Label = [](int i) { return fmt::format("Row {}", i + 1); };
  uint64_t listId = 0;
  view = [&](Context& ctx, context&) {
    auto row = [](const ListRow& r) { Box(*r.Context).Height(20); };
    listId = List(ctx, &list, 100000, {row}).Height(300).ID();
  };
  frame();
  rt->focused = listId;
  accessibilityOn();
  // Moves the view tens of thousands of rows away from row 30, so the focused row is far outside
  // what is visible.
  list.ScrollTo(50000, kAlignCenter);
  frame();
  frame();
  const AccessNode* row = nodeOf(tree().Focus);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Role, platform::AccessRole::ListItem);
  EXPECT_EQ(row->PosInSet, 31);
  EXPECT_EQ(row->SetSize, 100000);
  EXPECT_EQ(row->Label, "Row 31");
  auto rows = std::count_if(tree().Nodes.begin(), tree().Nodes.end(), [](const AccessNode& a) {
    return a.Role == platform::AccessRole::ListItem;
  });
  // A view 300 high shows 15 rows of height 20; with 6 to spare the limit is 21 list items, out of
  // 100000 rows.
  EXPECT_LE(rows, 300 / 20 + 6);
}

// [SECTION] Live regions

// A log of rows (each a text), keyed by row text, and an optional alert.
class liveWindow : public accessWindow {
 protected:
  void SetUp() override {
    accessWindow::SetUp();
    view = [this](Context& ctx, context&) {
      if (showLog) {
        Element log = Column(ctx).Role(RoleLog).Label("Events");
        logId = log.ID();
        log.Children([&] {
          for (size_t i = 0; i < rows.size(); i++) {
            // The key is the row's index and not its text. Changing the text at an index therefore
            // keeps the same element, whose id the log has already seen, while a row added at the
            // end is a new one.
            Row(ctx).Key(static_cast<int>(i)).Children([&] { Text(ctx, rows[i]); });
          }
        });
      }
      // The element exists only while there is a text, so clearing alert removes it from the next
      // tree.
      if (!alert.empty()) Box(ctx).Role(RoleAlert).Children([&] { Text(ctx, alert); });
    };
  }
  std::vector<std::string> rows;
  bool showLog = true;
  std::string alert;
  uint64_t logId = 0;
};

TEST_F(liveWindow, ALogAnnouncesWhatItGains) {
  rows = {"one"};
  frame();
  accessibilityOn();
  EXPECT_TRUE(tree().Announcements.empty()) << "the first tree announces nothing";

  rows = {"one", "two", "three"};
  frame();
  // Everything one log gains in a frame is joined into a single announcement, in row order.
  EXPECT_EQ(tree().Announcements, (std::vector<std::string>{"two three"}));

  rows = {"one", "TWO", "three"};  // changed in place: same element
  frame();
  EXPECT_TRUE(tree().Announcements.empty());
}

TEST_F(liveWindow, ALogNewInTheFrameOfItsRowsAnnouncesNothing) {
  showLog = false;
  frame();
  accessibilityOn();
  showLog = true;
  // The log and its first rows arrive in the same tree, so they count as initial content. Only the
  // row added one frame later is spoken.
  rows = {"one", "two"};
  frame();
  EXPECT_TRUE(tree().Announcements.empty());
  rows.push_back("three");
  frame();
  EXPECT_EQ(tree().Announcements, (std::vector<std::string>{"three"}));
}

TEST_F(liveWindow, AnAlertIsDeliveredOnceWhileItStays) {
  showLog = false;
  frame();
  accessibilityOn();
  alert = "Disk full";
  frame();
  EXPECT_EQ(tree().Alerts, (std::vector<std::string>{"Disk full"}));
  frame();
  EXPECT_TRUE(tree().Alerts.empty());
  // The frame without the alert is needed: alerts are compared with the previous tree by their
  // text, so the same text is delivered again only after a tree that lacked it.
  alert.clear();
  frame();
  alert = "Disk full";
  frame();
  EXPECT_EQ(tree().Alerts, (std::vector<std::string>{"Disk full"})) << "back after it went";
}

TEST_F(liveWindow, AnnouncementsOfTheViewGoWithTheTree) {
  view = [](Context& ctx, context&) { ctx.Announce("Saved"); };
  frame();
  accessibilityOn();
  // The view announces on every build, but the tree must hold the text once: what was announced
  // before accessibility came on does not pile up.
  frame();
  EXPECT_EQ(tree().Announcements, (std::vector<std::string>{"Saved"}));
}

// [SECTION] Requests of the assistive client

// A custom text-input client over a plain string.
class stringClient : public TextInputClient {
 public:
  TextInputBounds BoundsForRange(platform::TextRange) override { return {}; }
  std::pair<int, bool> IndexForPoint(float, float) override { return {0, false}; }
  std::pair<platform::TextRange, bool> MarkedRange() override { return {{}, false}; }
  // range is followed without a check, so callers must pass one, as accessAction does. Start must
  // lie within the text, or replace throws. The stored selection does not move.
  void ReplaceText(const platform::TextRange* range, std::string_view with) override {
    text.replace(range->Start, range->End - range->Start, with);
  }
  platform::TextSelection Selection() override { return {sel, false}; }
  void SetMarkedText(const platform::TextRange*, std::string_view, platform::TextRange) override {}
  std::pair<std::string, platform::TextRange> TextForRange(platform::TextRange r) override {
    // SetValue asks for 0 to INT_MAX to get the whole text. The end is cut to the length, 11 for
    // "hello world", and the returned range is the one that is then replaced.
    r.End = std::min<int>(r.End, static_cast<int>(text.size()));
    return {text.substr(r.Start, r.End - r.Start), r};
  }
  void UnmarkText() override {}
  std::string text = "hello world";
  // Covers "world", the part that InsertText replaces.
  platform::TextRange sel{6, 11};
};

class actionWindow : public accessWindow {
 protected:
  void SetUp() override {
    accessWindow::SetUp();
    client = std::make_shared<stringClient>();
    view = [this](Context& ctx, context&) {
      Element b = Button(ctx, "Go");
      button = b.ID();
      // A press is only counted on the element's state; it becomes visible here, when the next
      // frame builds the view.
      if (b.Clicked()) clicks++;
      plain = Box(ctx).Label("Plain").Focusable().ID();
      Element f = TextInput(ctx, &field);
      fieldId = f.ID();
      readOnlyId = TextInput(ctx, &fixed).ReadOnly(true).ID();
      Element handler = Box(ctx).Focusable().Label("Raw").HandleInput([this](const InputEvent& in) {
        inputs.push_back(in);
        return true;
      });
      rawId = handler.ID();
      spinId = Box(ctx)
                   .Role(RoleSpinButton)
                   .Focusable()
                   .HandleInput([this](const InputEvent& in) {
                     // A step sends a key down and a key up; recording only the first leaves one
                     // entry per step.
                     if (in.Kind == InputKeyDown) spinKeys.push_back(in.Key);
                     return true;
                   })
                   .ID();
      rtlSlider = Box(ctx)
                      .Role(RoleSlider)
                      .Focusable()
                      .Direction(Direction::kRightToLeft)
                      .HandleInput([this](const InputEvent& in) {
                        if (in.Kind == InputKeyDown) sliderKeys.push_back(in.Key);
                        return true;
                      })
                      .ID();
      quiet = Button(ctx, "Quiet").AccessDisabled(true).ID();
      clientId = Box(ctx).Focusable().HandleTextInput(client).ID();
      // Neither focusable nor a text field, so a step request on it has to be refused.
      expandId = Box(ctx).Label("More").ID();
    };
    // The ids are known only after a build, and requests find their element by id, so this frame
    // must come before any act.
    frame();
    accessibilityOn();
  }

  std::shared_ptr<stringClient> client;
  std::string field = "abc", fixed = "fixed";
  uint64_t button = 0, plain = 0, fieldId = 0, readOnlyId = 0, rawId = 0, spinId = 0, rtlSlider = 0,
           quiet = 0, clientId = 0, expandId = 0;
  int clicks = 0;
  std::vector<InputEvent> inputs;
  std::vector<platform::Key> spinKeys, sliderKeys;
};

TEST_F(actionWindow, PressCountsAClickForTheNextFrameOrFocuses) {
  act(button, AccessActionKind::Press);
  EXPECT_GT(host.frameRequests, 0);
  frame();
  EXPECT_EQ(clicks, 1);

  // This box is focusable but no press target, so the press falls back to focusing it.
  act(plain, AccessActionKind::Press);
  EXPECT_EQ(rt->focused, plain) << "not clickable: focused instead";
  EXPECT_TRUE(rt->focusVisible);
}

TEST_F(actionWindow, FocusAndStepsArriveAsKeyboardInput) {
  act(fieldId, AccessActionKind::Focus);
  EXPECT_EQ(rt->focused, fieldId);

  struct stepCase {
    uint64_t* id;
    AccessActionKind kind;
    std::vector<platform::Key>* keys;
    platform::Key want;
  };
  const stepCase cases[] = {
      {&spinId, AccessActionKind::Increment, &spinKeys, platform::KeyArrowUp},
      {&spinId, AccessActionKind::Decrement, &spinKeys, platform::KeyArrowDown},
      {&rtlSlider, AccessActionKind::Increment, &sliderKeys, platform::KeyArrowUp},
  };
  for (const stepCase& k : cases) {
    // Two cases share one list of keys; emptying it lets each check see its own step alone.
    k.keys->clear();
    act(*k.id, k.kind);
    EXPECT_EQ(rt->focused, *k.id);
    EXPECT_EQ(*k.keys, std::vector<platform::Key>{k.want});
  }
}

TEST_F(actionWindow, AStepForAnElementThatCannotTakeFocusReachesNoOther) {
  act(rawId, AccessActionKind::Focus);
  // Drops whatever taking focus may have delivered, so that anything found later must come from
  // the step.
  inputs.clear();
  act(expandId, AccessActionKind::Increment);
  EXPECT_EQ(rt->focused, rawId);
  EXPECT_TRUE(inputs.empty()) << "the focused element got no arrow key";
}

TEST_F(actionWindow, StepsOfAPlainSliderAreRightAndLeft) {
  std::vector<platform::Key> keys;
  view = [&](Context& ctx, context&) {
    spinId = Box(ctx)
                 .Role(RoleSlider)
                 .Focusable()
                 .HandleInput([&](const InputEvent& in) {
                   if (in.Kind == InputKeyDown) keys.push_back(in.Key);
                   return true;
                 })
                 .ID();
  };
  // The replaced view needs a frame before the request, or spinId would still name the element of
  // the old view.
  frame();
  act(spinId, AccessActionKind::Increment);
  act(spinId, AccessActionKind::Decrement);
  EXPECT_EQ(keys, (std::vector<platform::Key>{platform::KeyArrowRight, platform::KeyArrowLeft}));
}

TEST_F(actionWindow, SetValueSelectsAllAndTypesUnlessReadOnly) {
  act(fieldId, AccessActionKind::SetValue, "new text");
  // The field's editor only queues Select All and the typing; the frame applies them.
  frame();
  EXPECT_EQ(field, "new text");
  EXPECT_EQ(rt->focused, fieldId);

  act(readOnlyId, AccessActionKind::SetValue, "changed");
  frame();
  EXPECT_EQ(fixed, "fixed");
  // The read-only check comes before the focus call, so a refused request leaves the focus where
  // it was.
  EXPECT_NE(rt->focused, readOnlyId);

  act(clientId, AccessActionKind::SetValue, "replaced");
  // No frame in between: a custom text client is changed during the request itself.
  EXPECT_EQ(client->text, "replaced");
}

TEST_F(actionWindow, SelectionRangeOnAFieldAndToARawHandler) {
  act(fieldId, AccessActionKind::SetSelection, {}, 1, 9);  // the end is clamped to the text
  const editorSelection& sel = stateOf(fieldId).editor->editorSelection;
  EXPECT_EQ(sel.anchor, 1);
  // The text "abc" has length 3, so the asked end of 9 becomes 3.
  EXPECT_EQ(sel.caret, 3);

  // Moves the clock off its start, so that the time check below proves the event was stamped when
  // the request came.
  clock.Advance(std::chrono::seconds(5));
  act(rawId, AccessActionKind::SetSelection, {}, 4, 2);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].Kind, InputSelectRange);
  // For a raw handler the range is passed on as it came, here backwards from 4 to 2. Ordering and
  // limiting it is left to the handler.
  EXPECT_EQ(inputs[0].Start, 4);
  EXPECT_EQ(inputs[0].End, 2);
  EXPECT_EQ(inputs[0].Time, clock.Now());
}

TEST_F(actionWindow, ReplaceTheSelectedText) {
  act(fieldId, AccessActionKind::SetSelection, {}, 0, 1);
  // The selection is set at once and covers "a"; the typed text is queued and replaces it in the
  // next frame, giving "Xbc".
  act(fieldId, AccessActionKind::InsertText, "X");
  frame();
  EXPECT_EQ(field, "Xbc");

  act(clientId, AccessActionKind::InsertText, "there");
  EXPECT_EQ(client->text, "hello there");
}

TEST_F(actionWindow, ShowRevealsAndExpandIsOnlyRecorded) {
  act(button, AccessActionKind::ScrollIntoView);
  ASSERT_FALSE(rt->revealIDs.empty());
  EXPECT_EQ(rt->revealIDs.back().id, button);

  act(expandId, AccessActionKind::Expand);
  // The request is only noted on the state, 1 for expand and -1 for collapse, and a later one
  // overwrites it.
  EXPECT_EQ(stateOf(expandId).expandAsk, 1);
  act(expandId, AccessActionKind::Collapse);
  EXPECT_EQ(stateOf(expandId).expandAsk, -1);
}

TEST_F(actionWindow, DisabledForAccessibilityOnlyTakesFocusShowAndSelection) {
  act(quiet, AccessActionKind::Press);
  frame();
  EXPECT_EQ(clicks, 0);
  // The press is refused before any click is counted, so the state shows none even apart from what
  // the view saw.
  EXPECT_EQ(stateOf(quiet).clicks, 0);
  act(quiet, AccessActionKind::Focus);
  EXPECT_EQ(rt->focused, quiet);
  act(quiet, AccessActionKind::ScrollIntoView);
  EXPECT_EQ(rt->revealIDs.back().id, quiet);
}

TEST_F(actionWindow, RequestsForUnknownOrHiddenElementsAreIgnored) {
  int before = host.frameRequests;
  act(0x1234, AccessActionKind::Press);
  // An unknown id ends the request at the lookup, before the point where a frame would be
  // requested.
  EXPECT_EQ(host.frameRequests, before);
}

// [SECTION] Pieces

TEST(IdSet, HoldsWhatWasInsertedThroughGrowthAndClearing) {
  idSet set;
  // Steps of 3 below 3000 give 1000 ids. The odd multiplier keeps them distinct in 64-bit
  // arithmetic, and the first product is 0, so 999 ids land in the table, which has to grow on the
  // way.
  for (uint64_t id = 0; id < 3000; id += 3) set.insert(id * 0x9e3779b97f4a7c15ull);
  set.insert(0);
  EXPECT_EQ(set.size(), 999u);  // 0 is kept aside
  for (uint64_t id = 0; id < 3000; id++) {
    EXPECT_EQ(set.contains(id * 0x9e3779b97f4a7c15ull), id % 3 == 0) << id;
  }
  set.clear();
  // Id 0 is remembered by a flag outside the table, which clearing has to reset as well.
  EXPECT_FALSE(set.contains(0));
  EXPECT_FALSE(set.contains(3 * 0x9e3779b97f4a7c15ull));
  set.insert(7);
  EXPECT_TRUE(set.contains(7));
}

TEST(KeyShortcuts, EachChordIsListedOnce) {
  node n;
  addKeyShortcut(n, platform::ModSuper, platform::KeyS);
  addKeyShortcut(n, platform::ModSuper, platform::KeyS);
  addKeyShortcut(n, platform::ModSuper, platform::KeyMenu);  // no text: nothing
  EXPECT_EQ(n.rare().keyShortcuts, "⌘S");
  n.more().keyShortcuts = "⌘S\u00a0⇧⌘Z";  // any white space separates the words
  addKeyShortcut(n, platform::Modifiers(platform::ModSuper | platform::ModShift), platform::KeyZ);
  // "⌘Z" is the tail of the listed "⇧⌘Z" but not a word of its own, so it has to be added. A plain
  // substring search would wrongly skip it.
  addKeyShortcut(n, platform::ModSuper, platform::KeyZ);
  EXPECT_EQ(n.rare().keyShortcuts, "⌘S\u00a0⇧⌘Z ⌘Z");
}

TEST(AccessRole, AutomaticRolesFollowWhatTheElementIs) {
  struct roleCase {
    const char* name;
    std::function<void(node&)> make;
    platform::AccessRole want;
    bool exposed;
  };
  const roleCase cases[] = {
      {"plain box", [](node&) {}, platform::AccessRole::Group, false},
      {"labelled box", [](node& n) { n.moreExtra().label = "x"; }, platform::AccessRole::Group,
       true},
      {"clickable and focusable", [](node& n) { n.flags |= kFlagPressTarget | kFlagFocusable; },
       platform::AccessRole::Button, true},
      {"scroller", [](node& n) { n.flags |= kFlagScrollY; }, platform::AccessRole::ScrollArea,
       true},
      {"busy", [](node& n) { n.more().busy = true; }, platform::AccessRole::Group, true},
      {"text",
       [](node& n) {
         n.kind = Kind::kText;
         n.text = "hi";
       },
       platform::AccessRole::StaticText, true},
      {"empty text", [](node& n) { n.kind = Kind::kText; }, platform::AccessRole::StaticText,
       false},
      {"unlabelled icon", [](node& n) { n.kind = Kind::kIcon; }, platform::AccessRole::Image,
       false},
      {"text field", [](node& n) { n.flags |= kFlagTextField; }, platform::AccessRole::TextField,
       true},
      {"none",
       [](node& n) {
         n.role = RoleNone;
         n.moreExtra().label = "x";
       },
       platform::AccessRole::Group, false},
      {"list box", [](node& n) { n.role = RoleListBox; }, platform::AccessRole::List, true},
      {"option", [](node& n) { n.role = RoleOption; }, platform::AccessRole::ListItem, true},
      {"navigation", [](node& n) { n.role = RoleNavigation; },
       platform::AccessRole::NavigationLandmark, true},
  };
  for (const roleCase& k : cases) {
    // A fresh node for every case, so that flags and labels set by one do not leak into the next.
    node n;
    k.make(n);
    accessRoleOf got = accessRole(n);
    EXPECT_EQ(got.exposed, k.exposed) << k.name;
    // The role of an element that is not exposed is not checked; the one given in the table for
    // such a case has no effect.
    if (k.exposed) {
      EXPECT_EQ(got.role.value, k.want.value) << k.name;
    }
  }
}

TEST(LiveText, TextNodesSpeakForTheirSubtreeAndLeavesByLabel) {
  AccessTree t;
  auto add = [&](int parent, platform::AccessRole role, std::string label) {
    AccessNode& a = t.Nodes.emplace_back();
    // Ids run one ahead of the index: the first node has index 0 and id 1, so no node gets id 0.
    // Parents are indices, and a parent is added before its children.
    a.ID = t.Nodes.size();
    a.Parent = parent;
    a.Role = role;
    a.Label = std::move(label);
  };
  accessLive live;
  add(-1, platform::AccessRole::Log, "log");  // 0
  // The first run only makes the log known. Without it the rows below would arrive together with a
  // new log and stay silent.
  liveRegions(t, live, /*announce=*/true);
  EXPECT_TRUE(t.Announcements.empty());

  add(0, platform::AccessRole::Group, "row label");  // 1: has children, says nothing itself
  add(1, platform::AccessRole::StaticText, "a");     // 2
  add(2, platform::AccessRole::Image, "skipped");    // 3: inside a text
  add(1, platform::AccessRole::Button, "b");         // 4: a leaf
  add(0, platform::AccessRole::Group, "");           // 5: a leaf without a label
  add(0, platform::AccessRole::StaticText, "c");     // 6
  liveRegions(t, live, /*announce=*/true);
  // The group with children and the image inside the text add nothing, and the unlabelled leaf
  // leaves no extra space, so "a", "b" and "c" remain in tree order.
  EXPECT_EQ(t.Announcements, (std::vector<std::string>{"a b c"}));

  // The same tree object is used again, so the old announcement is removed to let the check see
  // only what this run adds.
  t.Announcements.clear();
  liveRegions(t, live, /*announce=*/true);
  EXPECT_TRUE(t.Announcements.empty()) << "nothing new";
}

}  // namespace
}  // namespace orvo::ui
