// The accessibility tree of a drawn surface over the stand-in: elements made,
// kept and destroyed, the properties sent on change only, tables, rows and
// cells, embedded web views, and the notifications and announcements.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/access/access_test_support.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/accessibility.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using platform::AccessNode;
using platform::AccessTree;
using testing::AssistiveClient;
using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Parent is an index into AccessTree::Nodes, not an ID, and -1 puts the node at the top. So
// node(2, 0, ...) hangs below Nodes[0], whatever ID that one has. Bounds are the same for each
// node, so geometry never makes two updates differ.
AccessNode node(std::uint64_t id, int parent, std::uint8_t role, std::string label = "") {
  AccessNode n;
  n.ID = id;
  n.Parent = parent;
  n.Role = role;
  n.Label = std::move(label);
  n.Bounds = {10, 10, 50, 20};
  return n;
}

// The client asks its questions through the view of the surface s, as an assistive program would.
// Posted notifications are recorded outside the fixture, so the constructor empties the record to
// keep one test's posts out of the next.
class AccessTreeTest : public ::testing::Test, public SurfaceFixture {
 protected:
  AccessTreeTest() : client(s->view.get()) { ak::ClearAccessibilityNotifications(); }

  // The ID must be in the last tree applied, since at() throws for an unknown one. The result is a
  // plain handle without a retain; a test that uses it after its node is gone must retain it
  // first.
  Id obj(std::uint64_t id) { return s->elements.at(id)->obj.get(); }

  // The setters an element received, by selector, and forgets its calls.
  static std::map<std::string, int> sets(Id o) {
    // Reading is destructive: the calls are cleared on the way out, so a second read reports just
    // what came in between. Getters that the client triggered are dropped by the "set" prefix.
    std::map<std::string, int> out;
    standin::darwin::Object& e = standin::darwin::ObjectAt(o);
    for (const standin::darwin::Call& c : e.Calls()) {
      std::string_view name(c.selector);
      if (name.starts_with("set")) ++out[std::string(name)];
    }
    e.ClearCalls();
    return out;
  }
  // Every element's setters, and forgets them.
  std::map<std::string, int> allSets() {
    // Counts are summed over elements, so a setter sent once to each of two elements shows as 2.
    // An empty map proves that no element received any setter.
    std::map<std::string, int> out;
    for (auto& [id, e] : s->elements) {
      for (auto& [name, count] : sets(e->obj.get())) out[name] += count;
    }
    return out;
  }
  void forgetSets() { allSets(); }
  // The notifications posted since the last call: name and element.
  static std::vector<ak::PostedNotification> notes() {
    // The copy must be taken before the record is cleared. Tests call this without using the
    // result to throw away the posts of their setup.
    std::vector<ak::PostedNotification> n = ak::AccessibilityNotifications();
    ak::ClearAccessibilityNotifications();
    return n;
  }
  static std::vector<std::string> names(const std::vector<ak::PostedNotification>& n) {
    std::vector<std::string> out;
    for (const auto& p : n) out.push_back(p.name);
    return out;
  }
  void update(const AccessTree& t) { s->UpdateAccessibility(t); }
  std::string value(std::uint64_t id) { return client.text(obj(id), "AXValue"); }

  AssistiveClient client;
};

TEST_F(AccessTreeTest, FirstQueryAsksTheContentForTreesOnce) {
  // Three different queries reach the view, yet one event is expected: the first query turns
  // accessibility on and the later ones must not ask again. No tree has been given yet, so the top
  // level is empty.
  EXPECT_TRUE(client.top().empty());
  client.focused();
  client.hitTest(5, 5);
  EXPECT_EQ(takeKinds(), (std::vector<int>{platform::EventAccessibilityOn}));
}

TEST_F(AccessTreeTest, NewNodeSendsEachPropertyOfItsRoleOnce) {
  struct Case {
    std::uint8_t role;
    std::vector<std::string> extra;  // beyond the setters every node gets
  };
  // These are expected even where the node leaves the property empty, such as help or placeholder:
  // a new element gets its full set once, and later updates can then send differences.
  const std::vector<std::string> common = {
      "setAccessibilityRole:",  "setAccessibilitySubrole:",          "setAccessibilityTitle:",
      "setAccessibilityLabel:", "setAccessibilityEnabled:",          "setAccessibilityValue:",
      "setAccessibilityHelp:",  "setAccessibilityPlaceholderValue:", "setAccessibilityParent:"};
  const Case cases[] = {
      {platform::AccessRole::Button, {}},
      {platform::AccessRole::Slider,
       {"setAccessibilityOrientation:", "setAccessibilityMinValue:", "setAccessibilityMaxValue:"}},
      {platform::AccessRole::TextField,
       {"setAccessibilityNumberOfCharacters:", "setAccessibilitySelectedTextRange:"}},
      {platform::AccessRole::PopUpButton, {"setAccessibilityExpanded:"}},
  };
  // Incremented before use, so the four cases get the IDs 101 to 104. A fresh ID makes a new
  // element each time instead of an update of the previous case's element.
  std::uint64_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.role));
    // The empty tree removes the element of the previous case, which the size check below relies
    // on. The posts of that removal are then thrown away, so posted[0] belongs to the new node.
    update(AccessTree{});
    notes();
    AccessTree t;
    t.Nodes.push_back(node(++id, -1, c.role, "Name"));
    t.Nodes.back().Actions = platform::AccessPress | platform::AccessFocus;
    update(t);
    ASSERT_EQ(s->elements.size(), 1u);
    std::map<std::string, int> want;
    for (const std::string& name : common) want[name] = 1;
    for (const std::string& name : c.extra) want[name] = 1;
    // Whole maps are compared, so a missing setter, an unexpected one and one sent twice all fail.
    EXPECT_EQ(sets(obj(id)), want);
    std::vector<ak::PostedNotification> posted = notes();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].name, "AXLayoutChanged");
    EXPECT_EQ(posted[0].element, s->view.get());
    std::vector<std::string> posts = names(posted);
    // The first value of a new element is not a change, so it is set without a value notification.
    EXPECT_EQ(std::count(posts.begin(), posts.end(), "AXValueChanged"), 0);
    EXPECT_EQ(client.label(obj(id)), "Name");
  }
}

// Resulting indexes: 0 is the list, 1 to 3 are the items with the IDs 10 to 12, and 4 is the
// button with ID 2, outside the list.
AccessTree tableTree() {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::List, "Files"));
  for (int i = 0; i < 3; ++i) {
    t.Nodes.push_back(node(std::uint64_t(10 + i), 0, platform::AccessRole::ListItem, "row"));
  }
  // Nodes[2] is the item with ID 11. Its place counts from one, so 2 is the place it has anyway as
  // the second item.
  t.Nodes[2].PosInSet = 2;  // carries its index
  t.Nodes.push_back(node(2, -1, platform::AccessRole::Button, "Go"));
  return t;
}

TEST_F(AccessTreeTest, UnchangedTreeSendsOnlyTheRowArraysAndFreeIndexes) {
  AccessTree plain;
  plain.Nodes.push_back(node(1, -1, platform::AccessRole::Group));
  plain.Nodes.push_back(node(2, 0, platform::AccessRole::Button, "OK"));
  plain.Nodes.push_back(node(3, 0, platform::AccessRole::Slider, "Volume"));
  plain.Focus = 2;
  update(plain);
  // The first update creates the elements and sends everything; both records are emptied so that
  // the second, identical update is measured alone.
  forgetSets();
  notes();
  update(plain);
  EXPECT_TRUE(allSets().empty());
  EXPECT_TRUE(notes().empty());

  AccessTree t = tableTree();
  update(t);
  forgetSets();
  notes();
  update(t);
  // The row arrays go out again with each update, even when equal. Items without a place of their
  // own likewise get their index again, while item 11 does not.
  EXPECT_EQ(sets(obj(1)), (std::map<std::string, int>{{"setAccessibilityRows:", 1},
                                                      {"setAccessibilityVisibleRows:", 1},
                                                      {"setAccessibilitySelectedRows:", 1}}));
  EXPECT_EQ(sets(obj(10)), (std::map<std::string, int>{{"setAccessibilityIndex:", 1}}));
  EXPECT_TRUE(sets(obj(11)).empty());  // PosInSet: sent on change only
  EXPECT_EQ(sets(obj(12)), (std::map<std::string, int>{{"setAccessibilityIndex:", 1}}));
  // The list and its items were emptied by the reads above, so what is left to check here is the
  // button outside the list.
  EXPECT_TRUE(allSets().empty());
  EXPECT_TRUE(notes().empty());
}

TEST_F(AccessTreeTest, ValuesOfRoles) {
  // Each role draws its value from another field: the slider from Now, the check box from its
  // state, the heading from Level and the static text from its label.
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Slider, "Volume"));
  t.Nodes[0].Max = 10;
  t.Nodes[0].Now = 3;
  t.Nodes.push_back(node(2, -1, platform::AccessRole::CheckBox, "Wrap"));
  t.Nodes.push_back(node(3, -1, platform::AccessRole::Heading, "Title"));
  t.Nodes[2].Level = 2;
  t.Nodes.push_back(node(4, -1, platform::AccessRole::StaticText, "Hello"));
  update(t);
  EXPECT_EQ(value(1), "3");
  EXPECT_EQ(value(2), "0");
  EXPECT_EQ(value(3), "2");
  EXPECT_EQ(value(4), "Hello");
  forgetSets();
  notes();

  // Now goes from 3 to 4 and the check box from unchecked, "0", to mixed, "2". The heading and the
  // text stay as they are and must cause no posts.
  t.Nodes[0].Now = 4;
  t.Nodes[1].States = platform::AccessMixed;
  update(t);
  EXPECT_EQ(sets(obj(1)), (std::map<std::string, int>{{"setAccessibilityValue:", 1}}));
  EXPECT_EQ(sets(obj(2)), (std::map<std::string, int>{{"setAccessibilityValue:", 1}}));
  EXPECT_EQ(value(1), "4");
  EXPECT_EQ(value(2), "2");
  std::vector<ak::PostedNotification> posted = notes();
  // Exactly two posts, in the order of the nodes: a changed value does not count as a change of
  // layout.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, "AXValueChanged");
  EXPECT_EQ(posted[0].element, obj(1));
  EXPECT_EQ(posted[1].name, "AXValueChanged");
  EXPECT_EQ(posted[1].element, obj(2));
}

TEST_F(AccessTreeTest, SelectedCellsAreNamedWithTheSelectedWord) {
  struct Case {
    std::string label, word, want;
  };
  // The comma appears only when both parts are there. An empty label leaves the word alone, and an
  // empty word leaves the label as it was.
  const Case cases[] = {
      {"Alpha", "selected", "Alpha, selected"},
      {"", "selected", "selected"},
      {"Alpha", "", "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    AccessTree t;
    t.Nodes.push_back(node(1, -1, platform::AccessRole::Table));
    t.Nodes.push_back(node(2, 0, platform::AccessRole::TableRow));
    t.Nodes.push_back(node(3, 1, platform::AccessRole::Cell, c.label));
    // Both flags are set because AccessSelected alone does not make a cell count as chosen: in the
    // notification test below two cells carry it from the start, and adding AccessChecked to one
    // is what selects it.
    t.Nodes[2].States = platform::AccessSelected | platform::AccessChecked;
    t.Selected = c.word;
    update(t);
    EXPECT_EQ(client.label(obj(3)), c.want);
  }
}

TEST_F(AccessTreeTest, GridCellsGetTheirColumnHeadersAndRowsTheirPlaces) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Table, "Grid"));
  t.Nodes.push_back(node(2, 0, platform::AccessRole::TableRow));
  t.Nodes.push_back(node(3, 1, platform::AccessRole::HeaderCell, "Name"));
  t.Nodes.push_back(node(4, 1, platform::AccessRole::HeaderCell, "Size"));
  for (std::uint64_t r = 0; r < 2; ++r) {
    // Taken before the row is pushed, so it is the index the row is about to get. The first pass
    // gives 4 (ID 10) with cells at 5 and 6, the second 7 (ID 20) with cells at 8 and 9.
    int row = int(t.Nodes.size());
    t.Nodes.push_back(node(10 + r * 10, 0, platform::AccessRole::TableRow));
    t.Nodes.push_back(node(11 + r * 10, row, platform::AccessRole::Cell, "a"));
    t.Nodes.push_back(node(12 + r * 10, row, platform::AccessRole::Cell, "b"));
  }
  update(t);
  auto headerOf = [&](std::uint64_t cell) {
    // Zero stands for no header or more than one. It equals no element's handle, so the
    // comparisons below fail in both cases.
    std::vector<Id> h = arrayItems(client.attribute(obj(cell), "AXColumnHeaderUIElements"));
    return h.size() == 1 ? h[0] : Id{0};
  };
  EXPECT_EQ(headerOf(11), obj(3));
  EXPECT_EQ(headerOf(12), obj(4));
  EXPECT_EQ(headerOf(22), obj(4));
  std::vector<std::string> headerNames = client.attributeNames(obj(3));
  // A header cell must not offer the attribute at all, rather than answer it with an empty array.
  EXPECT_EQ(std::count(headerNames.begin(), headerNames.end(), "AXColumnHeaderUIElements"), 0);
  // Ranges are start and length, counted from zero. The header row is row 0, so cell 22 lies in
  // row 2 and column 1, each one long; for the same reason the row count is 3.
  EXPECT_EQ(ak::AccessibilityRange(obj(22), "rowIndexRange"), (ak::RangeValue{2, 1}));
  EXPECT_EQ(ak::AccessibilityRange(obj(22), "columnIndexRange"), (ak::RangeValue{1, 1}));
  EXPECT_EQ(client.text(obj(1), "AXRowCount"), "3");

  // A window of eight rows of a hundred: the rows carry their places.
  AccessTree paged;
  paged.Nodes.push_back(node(1, -1, platform::AccessRole::Table, "Grid"));
  // The table reports SetSize as its row count, although only eight rows are in the tree.
  paged.Nodes[0].SetSize = 100;
  paged.Nodes.push_back(node(5, 0, platform::AccessRole::Group));  // not a row
  for (int i = 0; i < 8; ++i) {
    paged.Nodes.push_back(node(std::uint64_t(200 + i), 0, platform::AccessRole::TableRow));
    // Places run from 41 to 48 and count from one, while AXIndex counts from zero, which gives 40
    // for the first row and 47 for the last. The group before them must not shift the indexes or
    // appear among the rows.
    paged.Nodes.back().PosInSet = 41 + i;
  }
  update(paged);
  EXPECT_EQ(client.text(obj(1), "AXRowCount"), "100");
  EXPECT_EQ(client.text(obj(200), "AXIndex"), "40");
  EXPECT_EQ(client.text(obj(207), "AXIndex"), "47");
  EXPECT_EQ(arrayItems(client.attribute(obj(1), "AXRows")).size(), 8u);

  // A selected cell selects its row, which cannot be selected itself.
  notes();
  AccessTree chosen = t;
  chosen.Nodes[9].States = platform::AccessSelected | platform::AccessChecked;  // cell 22
  update(chosen);
  // The second, unchanged update makes sure that the derived selection survives a pass in which
  // nothing differs.
  update(chosen);
  EXPECT_EQ(client.text(obj(20), "AXSelected"), "1");
  EXPECT_EQ(arrayItems(client.attribute(obj(1), "AXSelectedRows")), (std::vector<Id>{obj(20)}));
  EXPECT_EQ(arrayItems(client.attribute(obj(1), "AXSelectedCells")), (std::vector<Id>{obj(22)}));
}

TEST_F(AccessTreeTest, SelectingACellNotifiesOnceAndAnnouncesIt) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Table, "Grid"));
  t.Nodes.push_back(node(2, 0, platform::AccessRole::TableRow));
  t.Nodes.push_back(node(3, 1, platform::AccessRole::Cell, "a"));
  t.Nodes.push_back(node(4, 1, platform::AccessRole::Cell, "b"));
  // Both cells start with AccessSelected alone, so the first update settles the elements without a
  // chosen cell.
  t.Nodes[2].States = t.Nodes[3].States = platform::AccessSelected;
  t.Selected = "selected";
  update(t);
  notes();
  t.Nodes[3].States |= platform::AccessChecked;
  update(t);
  std::vector<ak::PostedNotification> posted = notes();
  // Order is part of the expectation: rows come before cells, and the spoken text comes last,
  // after the selection has been reported.
  std::vector<std::string> want = {"AXSelectedRowsChanged", "AXSelectedCellsChanged",
                                   "AXSelectedCellsChanged", "AXAnnouncementRequested"};
  EXPECT_EQ(names(posted), want);
  EXPECT_EQ(posted[3].announcement, "b, selected");
  update(t);
  EXPECT_TRUE(notes().empty());
}

TEST_F(AccessTreeTest, EmbeddedWebViewBelongsToTheFirstNodeThatNamesIt) {
  platform::WindowOptions o;
  o.Opacity = 1;
  testing::RecordingWindowHandler pageHandler;
  auto made = s->NewWebView(o, pageHandler);
  ASSERT_TRUE(made.has_value());
  auto v = std::dynamic_pointer_cast<window>(*made);
  // Read before the first update, because the tree replaces this parent and must put the same one
  // back at the end.
  Id ownParent = send(v->web.get(), "accessibilityParent");
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Group, "page"));
  t.Nodes.push_back(node(2, 0, platform::AccessRole::Button, "inside"));
  t.Nodes.push_back(node(3, -1, platform::AccessRole::Group, "again"));
  // The node holds a bare pointer, so v has to outlive the tree. Two nodes name the same view on
  // purpose; a view can have one parent, and the earlier node wins.
  t.Nodes[0].WebView = v.get();
  t.Nodes[2].WebView = v.get();
  update(t);
  // The web view is listed ahead of the child elements that come from nodes.
  EXPECT_EQ(client.children(obj(1)), (std::vector<Id>{v->web.get(), obj(2)}));
  EXPECT_TRUE(client.children(obj(3)).empty());
  EXPECT_EQ(send(v->web.get(), "accessibilityParent"), obj(1));

  t.Nodes[0].WebView = t.Nodes[2].WebView = nullptr;
  update(t);
  // Once no node names the view, the recorded parent must be cleared as well as the one set on the
  // native view, or the view would go on pointing at an element that may be destroyed.
  EXPECT_EQ(v->accessParent, 0u);
  EXPECT_EQ(send(v->web.get(), "accessibilityParent"), ownParent);
  EXPECT_EQ(client.children(obj(1)), (std::vector<Id>{obj(2)}));
  v->Close();
}

TEST_F(AccessTreeTest, FocusIsNotifiedOnlyForAnElement) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Button, "a"));
  t.Nodes.push_back(node(2, -1, platform::AccessRole::Button, "b"));
  update(t);
  notes();
  // No node has the ID 99, so there is no element to report and the update stays silent. Focus 2
  // then gives a single post.
  t.Focus = 99;
  update(t);
  EXPECT_TRUE(notes().empty());
  t.Focus = 2;
  update(t);
  std::vector<ak::PostedNotification> posted = notes();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, "AXFocusedUIElementChanged");
  EXPECT_EQ(posted[0].element, obj(2));
  EXPECT_EQ(client.focused(), obj(2));
  update(t);
  EXPECT_TRUE(notes().empty());
}

TEST_F(AccessTreeTest, AnnouncementsComeBeforeAlertsEachOnce) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Log, "log"));
  update(t);
  notes();
  t.Announcements = {"saved", "sent"};
  t.Alerts = {"offline"};
  update(t);
  std::vector<ak::PostedNotification> posted = notes();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].announcement, "saved");
  // Announcements carry the priority 50 and alerts 90. They are posted on the application object,
  // not on an element of the tree.
  EXPECT_EQ(posted[0].priority, 50);
  EXPECT_EQ(posted[1].announcement, "sent");
  EXPECT_EQ(posted[2].announcement, "offline");
  EXPECT_EQ(posted[2].priority, 90);
  for (const auto& p : posted) {
    EXPECT_EQ(p.name, "AXAnnouncementRequested");
    EXPECT_EQ(p.element, testing::theBackend().app.load());
  }
  // The kept tree must not hold on to spoken texts, since they are events rather than state to be
  // compared with the next update.
  EXPECT_TRUE(s->access.Announcements.empty());
  EXPECT_TRUE(s->access.Alerts.empty());
}

TEST_F(AccessTreeTest, RemovedNodeIsDestroyed) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Group));
  t.Nodes.push_back(node(2, 0, platform::AccessRole::Button, "x"));
  update(t);
  Id gone = obj(2);
  // Keeps the object alive past its removal, so that its handle can still be compared and asked.
  retain(gone);
  notes();
  t.Nodes.pop_back();
  update(t);
  std::vector<ak::PostedNotification> posted = notes();
  ASSERT_GE(posted.size(), 2u);
  // The destroyed post has to come before the layout post. More posts may follow, hence the lower
  // bound on the size.
  EXPECT_EQ(posted[0].name, "AXUIElementDestroyed");
  EXPECT_EQ(posted[0].element, gone);
  EXPECT_EQ(posted[1].name, "AXLayoutChanged");
  EXPECT_EQ(s->elements.count(2), 0u);
  // The lookup from object to element must lose its entry too, or a later query on the old object
  // would find an element that no longer exists.
  EXPECT_EQ(testing::theBackend().byAccess.count(gone), 0u);
  EXPECT_EQ(client.text(gone, "AXRole"), "AXButton");  // no record: the base class answers
  release(gone);
}

TEST_F(AccessTreeTest, ClosedWindowTakesNoTree) {
  AccessTree t;
  t.Nodes.push_back(node(1, -1, platform::AccessRole::Button, "a"));
  update(t);
  Id element = obj(1);
  retain(element);
  notes();
  w->Close();
  // Runs the pending work after the close before the posts are read. Just the destroyed post is
  // expected, without a layout change, and the element that is still held offers no actions.
  pass();
  std::vector<ak::PostedNotification> posted = notes();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, "AXUIElementDestroyed");
  EXPECT_EQ(client.actions(element), std::vector<std::string>{});
  release(element);
}

}  // namespace
}  // namespace orvo::darwin::backend
