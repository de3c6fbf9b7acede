// Data drags and file drops through scripted surface events on a headless
// host: the declared formats, the operation a target gets, dropped data and
// files, hover of file drags, and system drags started from elements.

#include "orvo/ui/input/data_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

using transfer::Operation;
using transfer::OperationCopy;
using transfer::OperationMove;

// Stands in for the platform side of a data drag: it keeps each declared format list and the
// arguments of the last startDataDrag call, so that a test can inspect them and choose the outcome
// through startError.
class dropHost : public frametest::recordingHost {
 public:
  void setDropFormats(const std::vector<transfer::Format>& formats) override {
    // Appending keeps the number of declarations visible, so a test can tell one declaration from
    // a repeated one.
    declared.push_back(formats);
  }
  base::Error startDataDrag(const transfer::Data& data, std::any local,
                            const transfer::DragOptions& options, float x, float y) override {
    started++;
    startedAt = {x, y};
    startedLocal = std::move(local);
    startedData = data;
    // Kept so that the test itself decides when the drag ends, and how often that is reported.
    done = options.Done;
    return startError;
  }
  std::vector<std::vector<transfer::Format>> declared;
  int started = 0;
  scene::Vec2 startedAt;
  std::any startedLocal;
  transfer::Data startedData;
  std::function<void(const transfer::Result&)> done;
  base::Error startError;
};

// A target (0..40) and below it a source of system drags (40..80).
class DataDrop : public ::testing::Test {
 protected:
  // The build closure runs again in each frame and reads accept there, so a test that changes
  // accept has to run a frame before it sends events.
  void SetUp() override {
    rt = frametest::testRuntime(
        [this](context& c) {
          c.root->bg = Color{};
          target = c.newElement(Kind::kBox)->Height(40);
          if (accept) setAcceptData(*target, *accept);
          // Local values are matched by type here: an int is taken whatever formats the offer
          // lists.
          target->st->accepts = [](const std::any& v) { return std::any_cast<int>(&v) != nullptr; };
          // Drops are collected during the build, so what an event delivers shows up in drops or
          // dropped after the next runFrame.
          if (std::optional<transfer::Drop> d = askDataDropped(*target)) drops.push_back(*d);
          over = askFileDragOver(*target);
          std::vector<std::string> files = askDroppedFiles(*target);
          dropped.insert(dropped.end(), files.begin(), files.end());
          source = c.newElement(Kind::kBox)->Height(40);
          setDragData(
              *source,
              [] {
                return transfer::New({transfer::NewItem({transfer::Bytes("text/plain", "hi")})});
              },
              {.Done = [this](const transfer::Result& r) { results.push_back(r); }});
        },
        host);
    rt->runFrame();
  }
  // Returns routeEvent's answer, which the tests read as "an element took it". The drag event is
  // passed by pointer, so the Operation and Formats filled in by the engine can be read from the
  // test's own object afterwards.
  bool send(platform::SurfaceEventKind kind, float x, float y,
            platform::DataDragEvent* drag = nullptr, std::vector<std::string> files = {}) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Drag = drag;
    ev.Files = std::move(files);
    return rt->routeEvent(ev);
  }

  dropHost host;
  std::unique_ptr<engine> rt;
  std::optional<transfer::DropOptions> accept;
  node *target = nullptr, *source = nullptr;
  std::vector<transfer::Drop> drops;
  std::vector<std::string> dropped;
  std::vector<transfer::Result> results;
  bool over = false;
};

TEST_F(DataDrop, TheFixedFormatsAreDeclaredOnceInByteOrder) {
  // SetUp has already run one frame; this second one, with nothing changed, must not declare the
  // formats again.
  rt->runFrame();
  ASSERT_EQ(host.declared.size(), 1u);
  EXPECT_EQ(host.declared[0],
            (std::vector<transfer::Format>{"application/x-orvo-drag-session",
                                           "application/x-orvo-file-list", "text/uri-list"}));
  // One format is new and one repeats a fixed entry, so the new list holds four. In byte order
  // "text/plain" comes before "text/uri-list", which puts it at index 2.
  accept = transfer::DropOptions{.Formats = {"text/plain", "text/uri-list"}};
  rt->runFrame();
  rt->runFrame();
  ASSERT_EQ(host.declared.size(), 2u);
  EXPECT_EQ(host.declared[1].back(), "text/uri-list");
  EXPECT_EQ(host.declared[1][2], "text/plain");
}

TEST_F(DataDrop, TheTargetGetsTheNegotiatedOperation) {
  struct Case {
    const char* name;
    Operation allowed, offered, suggested;
    Operation want;
  };
  // In the first case the suggested move is not among the target's operations, so the shared copy
  // is used instead. In the last, an empty set of operations does not stand for all of them: a
  // move-only offer is refused.
  const Case cases[] = {
      {"suggested move to a copy-only target", OperationCopy, OperationCopy | OperationMove,
       OperationMove, OperationCopy},
      {"suggested move both allow", OperationCopy | OperationMove, OperationCopy | OperationMove,
       OperationMove, OperationMove},
      {"move only to a target without operations", Operation{}, OperationMove, Operation{},
       Operation{}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    accept = transfer::DropOptions{.Formats = {"text/plain"}, .Operations = k.allowed};
    // The new options take effect in this build; an event sent earlier would meet those of the
    // previous case.
    rt->runFrame();
    platform::DataDragEvent ev;
    ev.Offer = {
        .Formats = {"text/html", "text/plain"}, .Operations = k.offered, .Suggested = k.suggested};
    bool taken = send(platform::EventDataDragOver, 5, 5, &ev);
    EXPECT_EQ(taken, !k.want.IsNone());
    EXPECT_EQ(ev.Operation, k.want);
    // The target sees just the formats it accepts: "text/html" is offered too but is left out.
    EXPECT_EQ(ev.Formats, taken ? std::vector<transfer::Format>{"text/plain"}
                                : std::vector<transfer::Format>{});
    // Ends the hover so that the next case starts without a target from this one.
    send(platform::EventDataDragExit, 5, 5);
  }
}

TEST_F(DataDrop, DroppedDataAndLocalValuesReachTheTarget) {
  accept = transfer::DropOptions{.Formats = {"text/plain"}};
  rt->runFrame();
  platform::DataDragEvent ev;
  ev.Offer = {.Formats = {"text/plain"}, .Operations = OperationCopy};
  ev.Data = transfer::New({transfer::NewItem({transfer::Bytes("text/plain", "dropped")})});
  EXPECT_TRUE(send(platform::EventDataDrop, 5, 5, &ev));
  rt->runFrame();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(*drops[0].Data.Read("text/plain"), "dropped");
  EXPECT_EQ(drops[0].Operation, OperationCopy);

  platform::DataDragEvent local;
  // The offer carries none of the formats the target lists, so it is the accepts function that
  // lets the int 7 in.
  local.Offer = {.Formats = {"application/x-orvo-drag-session"}, .Operations = OperationCopy};
  local.Local = 7;
  EXPECT_TRUE(send(platform::EventDataDrop, 5, 5, &local));
  // No frame has run since the drop, so the value is read straight from the element's state.
  EXPECT_TRUE(target->st->hasDropped);
  EXPECT_EQ(std::any_cast<int>(target->st->droppedValue), 7);
  // y = 60 lies in the source (40..80), which starts drags but accepts no data.
  EXPECT_FALSE(send(platform::EventDataDrop, 5, 60, &ev)) << "over no target";
}

TEST_F(DataDrop, FileDropsAccumulateAndHoverFollowsThePointer) {
  EXPECT_TRUE(send(platform::EventFileDragOver, 5, 5));
  rt->runFrame();
  EXPECT_TRUE(over);
  EXPECT_FALSE(send(platform::EventFileDragOver, 5, 60));
  rt->runFrame();
  EXPECT_FALSE(over);
  EXPECT_TRUE(send(platform::EventFileDragOver, 5, 5));
  // The point (0, 0) is inside the target, so it is the kind of the event and not its position
  // that ends the hover.
  send(platform::EventFileDragExit, 0, 0);
  rt->runFrame();
  EXPECT_FALSE(over) << "leaving the window";
  // Both drops arrive before a frame runs: their paths must add up in order, and the empty drop
  // after them must not remove any.
  EXPECT_TRUE(send(platform::EventFileDrop, 5, 5, nullptr, {"/a", "/b"}));
  EXPECT_TRUE(send(platform::EventFileDrop, 5, 5, nullptr, {"/c"}));
  EXPECT_FALSE(send(platform::EventFileDrop, 5, 5, nullptr, {})) << "an empty drop";
  rt->runFrame();
  EXPECT_EQ(dropped, (std::vector<std::string>{"/a", "/b", "/c"}));
}

TEST_F(DataDrop, APreviewIsTheVisibleBoxAtMost512PointsASide) {
  struct Case {
    float w, h;
    int pw, ph;
  };
  // 600 is cut to 512, 20.7 is rounded down to 20, and a height of 0.5, below one point, empties
  // both sides and not just the height.
  const Case cases[] = {{600, 100, 512, 100}, {20.7f, 10, 20, 10}, {40, 0.5f, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    // The visible size is written straight into the state, and no frame runs before the preview is
    // taken, so these are the sizes it works from.
    source->st->vw = k.w;
    source->st->vh = k.h;
    dragPreview p = dataPreview(*rt, *source->st);
    EXPECT_EQ(p.w, k.pw);
    EXPECT_EQ(p.h, k.ph);
    EXPECT_EQ(p.rgba.size(), static_cast<size_t>(k.pw * k.ph * 4));
  }
}

TEST_F(DataDrop, ASystemDragStartsAfterFourPointsAndEndsOnce) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the start fails" : "the drag ends");
    results.clear();
    host.started = 0;
    host.startError = fails ? base::Errorf("no drag") : base::Error();
    send(platform::EventPointerDown, 5, 50);
    rt->runFrame();
    // The press was at y = 50. Moving 3 points gives a squared distance of 9, below the limit of
    // 16; the next move makes it 4 points, exactly 16, and that already starts the drag.
    send(platform::EventPointerMove, 5, 53);
    EXPECT_EQ(host.started, 0);
    send(platform::EventPointerMove, 5, 54);
    ASSERT_EQ(host.started, 1);
    EXPECT_EQ(*host.startedData.Read("text/plain"), "hi");
    if (!fails) {
      ASSERT_NE(rt->drag, nullptr);
      EXPECT_TRUE(rt->drag->native);
      host.done({.Operation = OperationCopy});
      // The second report of the same end must be ignored, or results would hold two entries.
      host.done({.Operation = OperationCopy});
    }
    // A failed start also gives one result, with no call to host.done; its Err is what tells the
    // two rounds apart.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(static_cast<bool>(results[0].Err), fails);
    EXPECT_EQ(rt->drag, nullptr);
    EXPECT_EQ(rt->pressed, nullptr) << "the press is released";
    // The system drag has already released the press; this late pointer-up must leave the engine
    // ready for the next round.
    send(platform::EventPointerUp, 5, 54);
    rt->runFrame();
  }
}

}  // namespace
}  // namespace orvo::ui
