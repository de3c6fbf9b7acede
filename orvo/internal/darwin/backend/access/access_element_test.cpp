// Accessibility elements of a drawn surface over the stand-in, as an
// assistive client sees them: actions and their events, text ranges,
// attributed text and fonts, hit tests, frames and computed attributes.

#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/darwin/backend/access/access.h"
#include "orvo/internal/darwin/backend/access/access_test_support.h"
#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/accessibility.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

using platform::AccessActionKind;
using platform::AccessNode;
using platform::AccessTree;
using testing::AssistiveClient;
using testing::SurfaceFixture;
namespace ak = standin::appkit;

// Fills in four fields and leaves the rest at AccessNode's defaults, so a test sets just the
// states, actions and parents it is about. Nodes made with the default bounds all lie on the same
// spot; the hit test passes its own.
AccessNode element(std::uint64_t id, std::uint8_t role, std::string label = "",
                   platform::RectF bounds = {10, 10, 50, 20}) {
  AccessNode n;
  n.ID = id;
  n.Role = role;
  n.Label = std::move(label);
  n.Bounds = bounds;
  return n;
}

class AccessElementTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // SurfaceFixture is a base and so is constructed before client, which is why s can be used here.
  AccessElementTest() : client(s->view.get()) {}

  // Applies a whole tree, not an addition to the last one: an element whose ID is missing from
  // nodes is dropped, while a node that repeats an ID keeps its object, so an Id from an earlier
  // call stays good. Events raised by the update are cleared, which leaves takeActions with what
  // the test itself causes. nodes must not be empty, since the first one's object is the answer.
  Id show(const std::vector<AccessNode>& nodes) {
    AccessTree t;
    t.Nodes = nodes;
    s->UpdateAccessibility(t);
    handler.surfaceEvents.clear();
    return s->elements.at(nodes[0].ID)->obj.get();
  }
  // The accessibility actions sent to the content, and forgets them.
  std::vector<platform::SurfaceEvent> takeActions() {
    std::vector<platform::SurfaceEvent> out;
    for (const platform::SurfaceEvent& e : handler.surfaceEvents) {
      if (e.Kind == platform::EventAccessAction) out.push_back(e);
    }
    // Events of other kinds are dropped too, so the next call starts from nothing.
    handler.surfaceEvents.clear();
    return out;
  }
  std::vector<AccessActionKind> takeKindsOfActions() {
    std::vector<AccessActionKind> kinds;
    for (const platform::SurfaceEvent& e : takeActions()) kinds.push_back(e.Action);
    return kinds;
  }

  AssistiveClient client;
};

TEST_F(AccessElementTest, ActionsOfferedAndSent) {
  AccessNode button = element(1, platform::AccessRole::Button, "OK");
  button.Actions = platform::AccessPress | platform::AccessFocus;
  Id b = show({button});
  EXPECT_EQ(client.actions(b), std::vector<std::string>{"AXPress"});
  client.perform(b, "AXPress");
  client.perform(b, "AXIncrement");  // not allowed: nothing
  std::vector<platform::SurfaceEvent> sent = takeActions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ID, 1u);
  EXPECT_EQ(sent[0].Action, AccessActionKind::Press);

  AccessNode popup = element(2, platform::AccessRole::PopUpButton, "Model");
  popup.Actions = platform::AccessPress;
  // The menu popup adds AXShowMenu beside AXPress, although Actions names the press alone.
  popup.HasPopup = platform::AccessPopup::Menu;
  Id p = show({popup});
  EXPECT_EQ(client.actions(p), (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  // The selector and the named action are two ways to one request. Each reaches the content as a
  // Press, which gives the two entries expected below.
  EXPECT_TRUE(sendBool(p, "accessibilityPerformShowMenu"));
  client.perform(p, "AXShowMenu");
  EXPECT_EQ(takeKindsOfActions(),
            (std::vector<AccessActionKind>{AccessActionKind::Press, AccessActionKind::Press}));
  EXPECT_EQ(goString(send(p, "accessibilityActionDescription:", nsString("AXShowMenu"))),
            "show menu");

  AccessNode slider = element(3, platform::AccessRole::Slider, "Volume");
  slider.Actions = platform::AccessDecrement;
  Id sl = show({slider});
  EXPECT_EQ(client.actions(sl), std::vector<std::string>{"AXDecrement"});
  EXPECT_FALSE(client.allowed(sl, "accessibilityPerformIncrement"));
  EXPECT_TRUE(client.allowed(sl, "accessibilityPerformDecrement"));
  // Called directly, the increment method still answers true and sends Increment, unlike the named
  // AXIncrement on the button above, which sent nothing. Taking the focus away sends no action, so
  // Increment stands alone in the list.
  EXPECT_TRUE(sendBool(sl, "accessibilityPerformIncrement"));
  client.setFocused(sl, false);
  EXPECT_EQ(takeKindsOfActions(), std::vector<AccessActionKind>{AccessActionKind::Increment});
  client.setFocused(sl, true);
  EXPECT_EQ(takeKindsOfActions(), std::vector<AccessActionKind>{AccessActionKind::Focus});
}

TEST_F(AccessElementTest, ActionsAreRefusedWhileAnUpdateRuns) {
  AccessNode field = element(1, platform::AccessRole::TextField, "Name");
  field.Value = "draft";
  field.Actions = platform::AccessSetValue;
  Id f = show({field});
  field.Value = "draft 2";  // the update sets the value on the element itself
  show({field});
  EXPECT_TRUE(takeActions().empty());
  // Sets by hand the flag that updateAccess holds while it applies a tree. The update sets values
  // through setAccessibilityValue:, the selector a client uses too, so the element needs the flag
  // to tell the two apart.
  s->updating = true;
  EXPECT_FALSE(sendBool(f, "accessibilityPerformPress"));
  client.setValue(f, "typed");
  s->updating = false;
  EXPECT_TRUE(takeActions().empty());
  // The same call goes through once the flag is down, which shows that the flag is what stopped
  // it.
  client.setValue(f, "typed");
  std::vector<platform::SurfaceEvent> sent = takeActions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Action, AccessActionKind::SetValue);
  EXPECT_EQ(sent[0].Text, "typed");
}

TEST_F(AccessElementTest, TextRangesCountUTF16Units) {
  AccessNode field = element(1, platform::AccessRole::TextField, "Formula");
  // U+1D44B takes two UTF-16 units, so the value has three runes but four units: 0 and 1 for the
  // symbol, 2 for a, 3 for b.
  field.Value = "\U0001D44Bab";
  Id f = show({field});
  EXPECT_EQ(client.rangeForLine(f, 3), (nsRange{0, 4}));
  // Units 1 and 2 are the second half of the pair and a; the lone half comes back as U+FFFD.
  EXPECT_EQ(client.stringForRange(f, 1, 2), "\uFFFDa");
  EXPECT_EQ(client.stringForRange(f, 0, 3), "\U0001D44Ba");
  // A start past the last unit gives no text, and below, a length past the end is cut to what
  // remains.
  EXPECT_EQ(client.stringForRange(f, 9, 2), "");
  EXPECT_EQ(client.stringForRange(f, 2, 100), "ab");
  // The client selects in units and the content hears of it in runes. Unit 2 is rune 1, since the
  // symbol before it counts once, so {2, 1} becomes 1 to 2. The element itself keeps the unit
  // range.
  client.select(f, 2, 1);
  std::vector<platform::SurfaceEvent> sent = takeActions();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Action, AccessActionKind::SetSelection);
  EXPECT_EQ(sent[0].From, 1);
  EXPECT_EQ(sent[0].To, 2);
  EXPECT_EQ(ak::AccessibilityRange(f, "selectedTextRange"), (ak::RangeValue{2, 1}));
}

TEST_F(AccessElementTest, AttributedTextCarriesTheRunsStyles) {
  AccessNode field = element(1, platform::AccessRole::TextField, "Note");
  // Runs count runes: 0 is the symbol, 1 to 4 are bold, 5 is the space and 6 to 9 are link. In
  // UTF-16 units everything after the symbol sits one further on, so bold covers 2 to 5 and link 7
  // to 10.
  field.Value = "\U0001D44Bbold link";
  platform::AccessTextRun bold;
  bold.Start = 1;
  bold.End = 5;
  bold.Weight = 700;
  bold.Color = {255, 0, 0, 255};
  bold.Underline = true;
  platform::AccessTextRun link;
  link.Start = 6;
  link.End = 10;
  link.Link = "https://example.com/";
  link.Strikethrough = true;
  // Shares link's range and strikethrough and differs by a space in the address, so the
  // strikethrough is expected twice and the link once.
  platform::AccessTextRun broken = link;
  broken.Link = "https://example.com/a b";
  field.TextRuns = {bold, link, broken};
  Id f = show({field});
  // Starts behind the symbol and asks for more than there is; nine units remain. Attribute ranges
  // are relative to this piece: bold begins at 2 - 2 = 0 and link at 7 - 2 = 5.
  Id text = client.attributedStringForRange(f, 2, 100);
  EXPECT_EQ(goString(send(text, "string")), "bold link");
  std::map<std::string, std::vector<ak::RangeValue>> ranges;
  for (const ak::AttributeRun& r : ak::AttributesOf(text)) ranges[r.key].push_back(r.range);
  using R = ak::RangeValue;
  // The first range is the base font over the whole piece, followed by one font for each of the
  // three runs.
  EXPECT_EQ(ranges["AXFont"], (std::vector<R>{{0, 9}, {0, 4}, {5, 4}, {5, 4}}));
  EXPECT_EQ(ranges["AXForegroundColor"], (std::vector<R>{{0, 4}}));
  EXPECT_EQ(ranges["AXUnderline"], (std::vector<R>{{0, 4}}));
  EXPECT_EQ(ranges["AXStrikethrough"], (std::vector<R>{{5, 4}, {5, 4}}));
  EXPECT_EQ(ranges["AXLink"], (std::vector<R>{{5, 4}}));  // the broken address is left out
  EXPECT_EQ(ranges.count("AXBackgroundColor"), 0u);
  // Takes the first font in order, the one over {0, 9}, so the size checked is that of the base
  // font.
  Id font = 0;
  for (const ak::AttributeRun& r : ak::AttributesOf(text)) {
    if (r.key == "AXFont" && font == 0) font = r.value;
  }
  EXPECT_EQ(sendTyped<double()>(send(font, "objectForKey:", nsString("AXFontSize")), "doubleValue"),
            14.0);
  EXPECT_NE(send(font, "objectForKey:", nsString("AXFontFamily")), 0u);
  // Unit 20 lies past the eleven units of the value, so the result carries no attributes.
  Id empty = client.attributedStringForRange(f, 20, 1);
  EXPECT_TRUE(ak::AttributesOf(empty).empty());
}

TEST_F(AccessElementTest, FontsAskTheFontManagerForTraits) {
  Id manager = send(classNamed("NSFontManager"), "sharedFontManager");
  standin::darwin::Object& m = standin::darwin::ObjectAt(manager);
  auto styled = [&](std::string family, int weight, bool italic) {
    AccessNode field = element(1, platform::AccessRole::TextField, "Code");
    field.Value = "abc";
    platform::AccessTextRun run;
    run.End = 3;
    run.Family = std::move(family);
    run.Weight = weight;
    run.Italic = italic;
    field.TextRuns = {run};
    // Requests made for earlier fields are forgotten here, so each count below belongs to one
    // field.
    m.ClearCalls();
    Id f = show({field});
    client.attributedStringForRange(f, 0, 3);
  };
  styled("DejaVu Sans", 700, false);
  std::vector<standin::darwin::Call> asked = m.CallsTo("fontWithFamily:traits:weight:size:");
  ASSERT_EQ(asked.size(), 1u);
  // The mask holds AppKit's font traits: 2 is bold and, further down, 1 is italic.
  EXPECT_EQ(std::get<standin::darwin::Word>(asked[0].args[1]), 2u);
  styled("DejaVu Sans", 400, true);
  asked = m.CallsTo("fontWithFamily:traits:weight:size:");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(std::get<standin::darwin::Word>(asked[0].args[1]), 1u);
  // The generic name monospace leads to neither request, even with italic set.
  styled("monospace", 400, true);
  EXPECT_TRUE(m.CallsTo("fontWithFamily:traits:weight:size:").empty());
  EXPECT_TRUE(m.CallsTo("convertFont:toHaveTrait:").empty());
  styled("", 400, true);
  asked = m.CallsTo("convertFont:toHaveTrait:");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(std::get<standin::darwin::Word>(asked[0].args[1]), 1u);
}

TEST_F(AccessElementTest, HitTestAnswersTheLaterOfOverlappingNodes) {
  // The two overlap from 50 to 100 on both axes. (60, 60) lies in both and goes to the later node,
  // while (99.5, 49.5) is just inside the first and just above the second.
  Id a = show({element(1, platform::AccessRole::Group, "under", {0, 0, 100, 100}),
               element(2, platform::AccessRole::Button, "over", {50, 50, 100, 100})});
  Id b = s->elements.at(2)->obj.get();
  EXPECT_EQ(client.hitTest(60, 60), b);
  EXPECT_EQ(client.hitTest(10, 10), a);
  EXPECT_EQ(client.hitTest(99.5, 49.5), a);
  EXPECT_EQ(client.hitTest(100, 49), s->view.get());   // the right edge lies outside
  EXPECT_EQ(client.hitTest(150, 120), s->view.get());  // right edge lies outside
  NSRect f = client.frame(b);
  // The expected frame is worked out separately: the bounds go into window coordinates, where a
  // nil view stands for the window, and are then shifted by the window's origin on the screen.
  NSRect frame = sendTyped<NSRect()>(w->win, "frame");
  NSRect inWindow = sendTyped<NSRect(NSRect, Id)>(
      s->view.get(), "convertRect:toView:", NSRect{{50, 50}, {100, 100}}, Id{0});
  EXPECT_EQ(f, (NSRect{{inWindow.Origin.X + frame.Origin.X, inWindow.Origin.Y + frame.Origin.Y},
                       {100, 100}}));
}

TEST_F(AccessElementTest, ComputedAttributes) {
  AccessNode checked = element(1, platform::AccessRole::CheckMenuItem, "Wrap");
  checked.States = platform::AccessChecked;
  AccessNode plain = element(2, platform::AccessRole::MenuItem, "Copy");
  AccessNode mixed = element(3, platform::AccessRole::CheckMenuItem, "Some");
  mixed.States = platform::AccessMixed;
  show({checked, plain, mixed});
  auto mark = [&](std::uint64_t id) {
    return client.text(s->elements.at(id)->obj.get(), "AXMenuItemMarkChar");
  };
  EXPECT_EQ(mark(1), "✓");
  EXPECT_EQ(mark(2), "");
  EXPECT_EQ(mark(3), "-");

  auto lists = [&](Id e, std::string_view name) {
    std::vector<std::string> names = client.attributeNames(e);
    // A count rather than a yes or no, so a name listed twice would fail as well.
    return std::count(names.begin(), names.end(), name);
  };
  AccessNode grid = element(10, platform::AccessRole::Table, "Grid");
  AccessNode row = element(11, platform::AccessRole::TableRow);
  // Parent is a position in the list given to show, not an ID: 0 is the grid and, for the cell, 1
  // is the row.
  row.Parent = 0;
  AccessNode cell = element(12, platform::AccessRole::Cell, "a");
  cell.Parent = 1;
  Id g = show({grid, row, cell});
  EXPECT_EQ(lists(g, "AXColumnHeaderUIElements"), 0);
  EXPECT_EQ(lists(g, "AXSelectedRows"), 1);
  AccessNode header = element(13, platform::AccessRole::HeaderCell, "Name");
  // Placed before the cell in the same row, the header takes the first column and moves the cell
  // to the second, which is the zero-based range {1, 1} checked below.
  header.Parent = 1;
  // The sort state makes roleOf answer a sort button instead of a cell.
  header.States = platform::AccessSortAscending;
  g = show({grid, row, header, cell});
  EXPECT_EQ(lists(g, "AXColumnHeaderUIElements"), 1);
  Id h = s->elements.at(13)->obj.get();
  EXPECT_EQ(client.text(h, "AXRole"), "AXButton");
  EXPECT_EQ(client.text(h, "AXSubrole"), "AXSortButton");
  EXPECT_EQ(client.text(h, "AXSortDirection"), "AXAscendingSortDirection");
  Id c = s->elements.at(12)->obj.get();
  EXPECT_EQ(sendTyped<nsRange()>(client.attribute(c, "AXColumnIndexRange"), "rangeValue"),
            (nsRange{1, 1}));

  AccessNode log = element(20, platform::AccessRole::Log, "Events");
  log.RoleDescription = "event log";
  Id l = show({log});
  EXPECT_EQ(client.text(l, "AXARIALive"), "polite");
  EXPECT_EQ(client.text(l, "AXARIAAtomic"), "0");
  EXPECT_EQ(goString(send(l, "accessibilityRoleDescription")), "event log");
  EXPECT_EQ(lists(l, "AXARIARelevant"), 1);
  EXPECT_EQ(lists(l, "AXRoleDescription"), 1);
  EXPECT_FALSE(client.settable(l, "AXDisclosing"));
  EXPECT_TRUE(client.settable(l, "AXValue"));
}

}  // namespace
}  // namespace orvo::darwin::backend
