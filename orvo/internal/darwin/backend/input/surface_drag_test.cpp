// Data drag and drop of the surface view on the stand-in: drags from other
// applications read as offers and drops, the registered types, and drags the
// surface starts through AppKit's session until Done hears how they ended.

#include <gtest/gtest.h>

#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/backend/surface/surface_test_support.h"
#include "orvo/internal/darwin/backend/system/pasteboard_types.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/data_drag.h"
#include "standin/appkit/application.h"
#include "standin/appkit/dragging.h"
#include "standin/appkit/event.h"
#include "standin/appkit/input.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/object.h"

namespace orvo::darwin::backend {
namespace {

namespace ak = standin::appkit;
using testing::SurfaceFixture;
using Entries = std::vector<std::vector<ak::PasteboardEntry>>;

// AppKit's copy (1) and move (16) as the framework's bits.
transfer::Operation frameworkOperationOf(Word w) {
  // Bits other than 1 and 16 are dropped, so a mask of 17 gives 1 | 2 = 3, copy and move, and a
  // mask of 16 gives 2, move alone.
  return {static_cast<std::uint8_t>(((w & 1) != 0 ? 1 : 0) | ((w & 16) != 0 ? 2 : 0))};
}

// Plays the window server: the tests send the view AppKit's dragging messages directly and check
// both what the view returns and what the content heard. `accept` sets how the content answers,
// `seen` holds what it was shown, and `results` collects what a started drag reports through Done.
class DataDragTest : public ::testing::Test, public SurfaceFixture {
 protected:
  // The window point of a surface point.
  standin::darwin::CGPoint at(double x, double y) { return event(ak::kMouseMoved, x, y).location; }
  // The content accepts with op and asks for formats; the offer it saw is kept.
  void accept(transfer::Operation op, std::vector<transfer::Format> formats) {
    // The lambda outlives this call, so op and formats are captured by value. Events without a
    // drag, such as the mouse-down of `pressed`, are answered false.
    handler.answer = [this, op, formats](const platform::SurfaceEvent& e) {
      if (e.Drag == nullptr) return false;
      // Copied before the answer is written, so `seen` holds the operation and formats as the view
      // passed them, not as this lambda sets them.
      seen = *e.Drag;
      e.Drag->Operation = op;
      e.Drag->Formats = formats;
      return true;
    };
  }
  // The result is in AppKit's bits: 1 for copy, 16 for move, 0 when the content refuses.
  Word over(Id info) { return static_cast<Word>(send(s->view.get(), "draggingEntered:", info)); }
  // Can be sent without a preceding `over`, because the view asks the content itself before it
  // drops.
  bool drop(Id info) { return sendBool(s->view.get(), "performDragOperation:", info); }
  // Gives the view the mouse-down that a drag must start from; without one `start` ends at once
  // with ErrDragNeedsGesture. The point is the one `start` uses as the drag's origin.
  void pressed() { deliver(event(ak::kLeftMouseDown, 10, 20)); }
  // Starts a drag of data; every Done is recorded.
  void start(transfer::Data data, platform::Bytes preview = {}, int width = 0, int height = 0) {
    platform::DragRequest r;
    r.Data = std::move(data);
    r.Operations = transfer::OperationCopy | transfer::OperationMove;
    r.Session = "drag-7";
    r.X = 10;
    r.Y = 20;
    r.Preview = std::move(preview);
    r.Width = width;
    r.Height = height;
    // The hot spot is the pointer's place inside the preview, so the picture's origin is 10 - 1 =
    // 9 across and 20 - 0 = 20 down.
    r.HotX = 1;
    r.HotY = 0;
    // Results are appended rather than overwritten, so a second call of Done shows up as a size of
    // 2.
    r.Done = [this](const transfer::Result& res) { results.push_back(res); };
    s->StartDataDrag(r);
  }
  // Dispatches what the application's queue holds, as the run loop does.
  void dispatch() {
    Id app = send(classNamed("NSApplication"), "sharedApplication");
    // Runs until Take returns 0. The taken event is released here, after sendEvent: has finished
    // with it.
    while (Id e = ak::Application().Take(~std::uint64_t{0}, true)) {
      send(app, "sendEvent:", e);
      send(e, "release");
    }
  }

  // Overwritten by every event that carries a drag while `accept` is in force, so after a drop it
  // is the drop's event, with its data.
  platform::DataDragEvent seen;
  std::vector<transfer::Result> results;
};

TEST_F(DataDragTest, OffersOfOtherApplications) {
  struct Case {
    const char* name;
    Entries items;
    Word mask;
    std::vector<transfer::Format> formats;
    bool files;
  };
  // The rows also cover format mapping: one file URL is offered both as a file list and as a URI
  // list, two pasteboard types for the same text collapse into a single text/plain, and a MIME
  // type without a system type survives the round trip through macType.
  const Case cases[] = {
      {"a file drag",
       {{{"public.file-url", "file:///tmp/a.txt"}}},
       1,
       {std::string(transfer::kFileList), std::string(transfer::kURIList)},
       true},
      {"plain text under two types",
       {{{"public.utf8-plain-text", "hi"}, {"NSStringPboardType", "hi"}}},
       17,
       {"text/plain"},
       false},
      {"an unknown MIME type",
       {{{macType("application/x-kuvo-card"), "{}"}}},
       16,
       {"application/x-kuvo-card"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    accept(transfer::OperationCopy, {});
    // Copy is expected in all rows, also in the one whose source mask is 16, because the value
    // returned comes from what the content set and not from the mask.
    EXPECT_EQ(over(ak::NewDraggingInfo(c.items, c.mask, at(30, 40))), 1u);
    EXPECT_EQ(seen.Offer.Formats, c.formats);
    EXPECT_EQ(seen.HasFiles, c.files);
    EXPECT_EQ(seen.Offer.Operations, frameworkOperationOf(c.mask));
    const platform::SurfaceEvent& e = handler.surfaceEvents.back();
    EXPECT_EQ(e.Kind, platform::EventDataDragOver);
    // `at` turned the surface point 30, 40 into a window location, so reading the same numbers
    // here shows that the view converts back.
    EXPECT_EQ(e.X, 30);
    EXPECT_EQ(e.Y, 40);
  }
  handler.answer = nullptr;
  EXPECT_EQ(over(ak::NewDraggingInfo(cases[0].items, 1, at(1, 1))), 0u) << "nothing accepts";
}

TEST_F(DataDragTest, ModifierKeysSuggestAnOperation) {
  struct {
    Word flags;
    transfer::Operation suggested;
  } cases[] = {{0, {}},
               {ak::kFlagOption, transfer::OperationCopy},
               {ak::kFlagCommand, transfer::OperationMove},
               {ak::kFlagOption | ak::kFlagCommand, transfer::OperationCopy}};
  accept(transfer::OperationCopy, {});
  for (const auto& c : cases) {
    ak::EventObject& key = event(ak::kFlagsChanged);
    key.modifierFlags = c.flags;
    // The dragging info is made without modifiers, so the view has to find them in the
    // application's current event. It is swapped in for this one call and then put back, so that
    // no later row or test sees these flags.
    Id saved = ak::ExchangeCurrentEvent(key.AsId());
    over(ak::NewDraggingInfo({{{"public.utf8-plain-text", "x"}}}, 17, at(1, 1)));
    ak::ExchangeCurrentEvent(saved);
    EXPECT_EQ(seen.Offer.Suggested, c.suggested) << c.flags;
  }
}

TEST_F(DataDragTest, DropsReadTheAskedFormatsWithURIFallbacks) {
  struct Case {
    const char* name;
    std::vector<ak::PasteboardEntry> item;
    std::string uris;
  };
  // Each row leaves out the type that won in the row before, which pins the order of preference:
  // private list, public.url, file URL. The other types of an item are ignored, not merged into
  // the list.
  const Case cases[] = {
      {"the private URI list first",
       {{"public.file-url", "file:///a"},
        {"public.url", "https://b/"},
        {std::string(kURIListType), "https://c/"}},
       "https://c/"},
      {"then public.url",
       {{"public.file-url", "file:///a"}, {"public.url", "https://b/"}},
       "https://b/"},
      {"then the file URL", {{"public.file-url", "file:///tmp/a.txt"}}, "file:///tmp/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    accept(transfer::OperationCopy, {std::string(transfer::kURIList)});
    // Events pile up over the rows; without this the size check below would count those of earlier
    // drops.
    handler.surfaceEvents.clear();
    EXPECT_TRUE(drop(ak::NewDraggingInfo({c.item}, 1, at(5, 6))));
    ASSERT_EQ(handler.surfaceEvents.size(), 2u);
    // No draggingEntered: was sent, so this drag-over is the question the view asks on its own
    // before the drop, to learn the operation and the formats to read.
    EXPECT_EQ(handler.surfaceEvents[0].Kind, platform::EventDataDragOver);
    EXPECT_EQ(handler.surfaceEvents[1].Kind, platform::EventDataDrop);
    EXPECT_EQ(handler.surfaceEvents[1].X, 5);
    EXPECT_EQ(s->dragOperation, transfer::OperationCopy);
    ASSERT_EQ(seen.Data.Items().size(), 1u);
    // The "-" stands for a format that could not be read, which keeps it apart from an empty
    // string.
    EXPECT_EQ(seen.Data.Items()[0].Read(transfer::kURIList).value_or("-"), c.uris);
  }
}

TEST_F(DataDragTest, DroppedDataReachesTheContent) {
  std::vector<std::string> read;
  // The data is read inside the handler, while the drop is being delivered. Items keep their
  // pasteboard order, and an item that has only one of the asked formats is still handed over: the
  // file gives its URL and "-" for the text.
  handler.answer = [&](const platform::SurfaceEvent& e) {
    if (e.Drag == nullptr) return false;
    e.Drag->Operation = transfer::OperationCopy;
    e.Drag->Formats = {std::string(transfer::kURIList), "text/plain"};
    if (e.Kind == platform::EventDataDrop) {
      for (const transfer::Item& item : e.Drag->Data.Items()) {
        read.push_back(item.Read(transfer::kURIList).value_or("-") + "|" +
                       item.Read("text/plain").value_or("-"));
      }
    }
    return true;
  };
  Entries items = {{{"public.url", "https://b/"}, {"public.utf8-plain-text", "b"}},
                   {{"public.file-url", "file:///tmp/a.txt"}},
                   {{"public.png", "png"}}};
  EXPECT_TRUE(drop(ak::NewDraggingInfo(items, 1, at(5, 6))));
  EXPECT_EQ(read, (std::vector<std::string>{"https://b/|b", "file:///tmp/a.txt|-"}))
      << "an item with none of the formats is left out";
  send(s->view.get(), "draggingExited:", ak::NewDraggingInfo(items, 1, at(5, 6)));
  EXPECT_EQ(handler.surfaceEvents.back().Kind, platform::EventDataDragExit);
}

TEST_F(DataDragTest, DropFormatsRegisterTheirTypes) {
  s->SetDropFormats({"text/plain", std::string(transfer::kURIList), "application/x-kuvo-card"});
  Id types = standin::darwin::ObjectAt(s->view.get()).Get<Word>("registeredDraggedTypes");
  std::vector<std::string> names;
  for (Id t : arrayItems(types)) names.push_back(goString(t));
  // Three formats register four types, since the URI list stands for both the private type and
  // public.url. The comparison covers order too: public.url comes after the types of all the
  // formats, not beside the private one.
  EXPECT_EQ(names, (std::vector<std::string>{"public.utf8-plain-text", std::string(kURIListType),
                                             macType("application/x-kuvo-card"), "public.url"}));
}

TEST_F(DataDragTest, AStartedDragOffersItsItemsAndEndsOnce) {
  pressed();
  auto text = transfer::NewItem({transfer::Bytes("text/plain", "one")});
  // Two URIs separated by CRLF form one representation of one item, so the drag shows two
  // pictures, not three, and the text must come back with its line break intact.
  auto link = transfer::NewItem({transfer::Bytes(transfer::kURIList, "https://a/\r\nhttps://b/")});
  // 2 x 1 pixels, blue-green-red-alpha.
  start(transfer::New({text, link}), {255, 0, 0, 255, 0, 0, 255, 255}, 2, 1);
  ASSERT_TRUE(ak::DragSessionRunning());
  EXPECT_TRUE(ak::DragSessionAnimatesBack());
  std::vector<ak::DraggedItem> shown = ak::DragSessionItems();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].frame.origin.x, 9);
  EXPECT_EQ(shown[0].frame.origin.y, 20);
  // The second picture is the first one's 9, 20 moved by 3 both ways, which gives 12, 23.
  EXPECT_EQ(shown[1].frame.origin.x, 12) << "each further item 3 points on";
  EXPECT_EQ(shown[1].frame.origin.y, 23);
  EXPECT_EQ(shown[0].frame.size.width, 2);
  EXPECT_NE(shown[0].contents, 0u);

  // Dropped back on its own window: the session, the formats and the data.
  std::vector<std::string> read;
  // Replaces the handler so that the data is read during the drop. It walks the formats the items
  // really carry, so an extra or missing representation would change `read`.
  handler.answer = [&](const platform::SurfaceEvent& e) {
    if (e.Drag == nullptr) return false;
    seen = *e.Drag;
    e.Drag->Operation = transfer::OperationMove;
    e.Drag->Formats = {std::string(transfer::kURIList), "text/plain"};
    if (e.Kind == platform::EventDataDrop) {
      for (const transfer::Item& item : e.Drag->Data.Items()) {
        for (const transfer::Format& f : item.Formats()) read.push_back(item.Read(f).value_or(""));
      }
    }
    return true;
  };
  // The content now answers move, which is 16 in AppKit's bits.
  EXPECT_EQ(over(ak::DragSessionInfo(at(50, 50))), 16u);
  // A drag coming back to its own process keeps the session name given to StartDataDrag, which
  // lets the content recognise it.
  EXPECT_EQ(seen.Session, "drag-7");
  // The offer joins the formats of both items, in item order.
  EXPECT_EQ(seen.Offer.Formats,
            (std::vector<transfer::Format>{"text/plain", std::string(transfer::kURIList)}));
  EXPECT_EQ(seen.Offer.Operations, transfer::OperationCopy | transfer::OperationMove);
  EXPECT_TRUE(drop(ak::DragSessionInfo(at(50, 50))));
  EXPECT_EQ(read, (std::vector<std::string>{"one", "https://a/\r\nhttps://b/"}));
  // A drop alone does not finish the drag; Done is called only when the session ends, below.
  EXPECT_TRUE(results.empty());

  // AppKit measures the screen's y from the bottom and the result from the top, so height - 200 is
  // reported as 200.
  ak::EndDragSession({100, primaryScreenHeight() - 200}, 16);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Operation, transfer::OperationMove);
  EXPECT_FALSE(results[0].Canceled);
  EXPECT_FALSE(results[0].Err);
  EXPECT_EQ(results[0].Point, (transfer::Point{100, 200}));
  EXPECT_EQ(s->dataDrag, nullptr);
  // What earlier tests left queued is no part of this check.
  while (ak::Application().Take(~std::uint64_t{0}, true) != 0) {
  }
  s->CancelDataDrag();  // no drag: nothing is posted
  EXPECT_EQ(ak::Application().Take(~std::uint64_t{0}, false), 0u);
}

TEST_F(DataDragTest, HowDragsEnd) {
  struct Case {
    const char* name;
    bool gesture, refuse, escape;
    Word op;
    bool canceled, escaped;
    const base::Error* err;
  };
  // An end with operation 0 and no error counts as canceled, and Escape sets `escaped` on top of
  // that. The two rows that fail to start report an error instead and are not canceled.
  const Case cases[] = {
      {"a drop refused", true, false, false, 0, true, false, nullptr},
      {"a copy", true, false, false, 1, false, false, nullptr},
      {"Escape", true, false, true, 0, true, true, nullptr},
      {"no pointer gesture", false, false, false, 0, false, false, &ErrDragNeedsGesture()},
      {"AppKit refuses", true, true, false, 0, false, false, &ErrDragNotStarted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    results.clear();
    // Forgets the press of the row before, which would otherwise serve as the gesture for the row
    // that must have none.
    w->lastMouseDown.reset();
    if (c.gesture) pressed();
    // Affects only the next session, so it has to come right before the start.
    if (c.refuse) ak::RefuseNextDragSession();
    // The Escape row gives no end point of its own, so the 7, 8 expected below has to come from
    // the mouse location.
    ak::SetMouseLocation({7, primaryScreenHeight() - 8});
    start(transfer::TextData("x"));
    if (c.escape) {
      // Cancelling works through an event posted to the application's queue, so nothing ends until
      // `dispatch` delivers it.
      s->CancelDataDrag();
      dispatch();
    } else {
      // Also called in the rows where no session started; the size check then shows that Done is
      // not called again.
      ak::EndDragSession({7, primaryScreenHeight() - 8}, c.op);
    }
    ASSERT_EQ(results.size(), 1u) << "Done once on every path";
    const transfer::Result& r = results[0];
    EXPECT_EQ(r.Canceled, c.canceled);
    EXPECT_EQ(r.Escaped, c.escaped);
    EXPECT_EQ(r.Operation, frameworkOperationOf(c.err == nullptr ? c.op : 0));
    if (c.err == nullptr) {
      EXPECT_FALSE(r.Err);
    } else {
      EXPECT_TRUE(base::Is(r.Err, *c.err)) << r.Err.Message();
    }
    if (c.gesture) {
      EXPECT_EQ(r.Point, (transfer::Point{7, 8}));
    }
    EXPECT_FALSE(ak::DragSessionRunning());
  }
}

// The session follows the pointer: moved over a second window of the
// process it asks that window's content, released there it drops on it;
// released over no window it ends refused.
TEST_F(DataDragTest, TheSessionFollowsThePointerToAnotherWindow) {
  testing::RecordingWindowHandler other;
  platform::WindowOptions o;
  o.X = 600;
  o.Y = 100;
  o.Width = 300;
  o.Height = 200;
  o.Surface = true;
  o.Opacity = 1;
  std::shared_ptr<window> second = testing::newWindow(o, other);
  second->Show();
  w->Show();
  std::vector<std::string> dropped;
  other.answer = [&](const platform::SurfaceEvent& e) {
    if (e.Drag == nullptr) return false;
    e.Drag->Operation = transfer::OperationCopy;
    e.Drag->Formats = {"text/plain"};
    if (e.Kind == platform::EventDataDrop) {
      dropped.push_back(e.Drag->Session + ":" + e.Drag->Data.Read("text/plain").value_or("-"));
    }
    return true;
  };
  // Locations are in the second window's coordinates for both rounds: x = 50 lies inside its width
  // of 300, x = 5000 lies outside every window.
  auto pointer = [&](Word type, double x, double y) {
    ak::EventObject& e = ak::NewInputEvent(type, second->win);
    standin::darwin::Autorelease(e.AsId());
    e.location = {x, y};
    ak::DeliverInput(e.AsId());
  };
  for (bool over : {true, false}) {
    SCOPED_TRACE(over ? "over the second window" : "over no window");
    results.clear();
    dropped.clear();
    other.surfaceEvents.clear();
    // The press goes to the first window, so the drag starts there and only the pointer moves on
    // to the second.
    pressed();
    start(transfer::TextData("moved text"));
    double x = over ? 50 : 5000;
    pointer(ak::kLeftMouseDragged, x, 60);
    pointer(ak::kLeftMouseDragged, x + 1, 60);
    // The release itself ends the session, without a call of EndDragSession, so Done has been
    // heard by the next line.
    pointer(ak::kLeftMouseUp, x + 1, 60);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(ak::DragSessionRunning());
    if (over) {
      std::vector<int> kinds;
      for (const platform::SurfaceEvent& e : other.surfaceEvents) kinds.push_back(e.Kind);
      // Two moves and the release's move over it; the drop asks once more.
      EXPECT_EQ(kinds, (std::vector<int>{platform::EventDataDragOver, platform::EventDataDragOver,
                                         platform::EventDataDragOver, platform::EventDataDragOver,
                                         platform::EventDataDrop}));
      EXPECT_EQ(dropped, (std::vector<std::string>{"drag-7:moved text"}));
      EXPECT_EQ(results[0].Operation, transfer::OperationCopy);
      EXPECT_FALSE(results[0].Canceled);
    } else {
      EXPECT_TRUE(other.surfaceEvents.empty());
      // Refused because nothing was under the pointer, not by the Escape key, so only Canceled is
      // set.
      EXPECT_TRUE(results[0].Canceled);
      EXPECT_FALSE(results[0].Escaped);
    }
  }
  second->Close();
}

TEST_F(DataDragTest, WithoutAPreviewTheSystemPictureShows) {
  pressed();
  start(transfer::TextData("x"));
  std::vector<ak::DraggedItem> shown = ak::DragSessionItems();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].frame.size.width, 32);
  EXPECT_EQ(shown[0].frame.size.height, 32);
  // The same image object is expected, not merely an equal picture.
  EXPECT_EQ(shown[0].contents,
            send(classNamed("NSImage"), "imageNamed:", nsString("NSMultipleDocuments")));
  ak::EndDragSession({0, 0}, 0);
}

TEST_F(DataDragTest, AFailingRepresentationIsReportedAtTheEnd) {
  pressed();
  // The function runs only when the text is asked for, so the drag starts normally and the failure
  // appears later.
  start(transfer::New({transfer::NewItem({transfer::Lazy("text/plain", [] {
    return base::Result<std::string>(base::Fail(ErrInvalidImageData()));
  })})}));
  accept(transfer::OperationCopy, {"text/plain"});
  drop(ak::DragSessionInfo(at(1, 1)));
  // AppKit reports a copy here, yet the failed representation outweighs it: the result carries the
  // error and no operation, and it does not count as canceled.
  ak::EndDragSession({0, 0}, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(base::Is(results[0].Err, ErrInvalidImageData()));
  EXPECT_EQ(results[0].Operation, transfer::Operation{});
  EXPECT_FALSE(results[0].Canceled);
}

}  // namespace
}  // namespace orvo::darwin::backend
