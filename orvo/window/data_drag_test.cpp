/*
 * Runs data drags against the test backend, with the tests standing in for the platform. A start
 * checks its arguments at once and claims the process's single drag slot, but hands the request to
 * the surface in a posted step, so the tests look at lastDrag from t.later. A drag then ends
 * through the request's Done, a cancel or the closing of its window, which frees the slot for the
 * next start.
 */
#include <gtest/gtest.h>

#include <functional>

#include "orvo/internal/png/png.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::NewContentWindow;
using testing::WindowApp;

transfer::Data textData(std::string text) {
  return transfer::New({transfer::NewItem({transfer::Bytes(transfer::kText, std::move(text))})});
}

std::string errorText(const base::Result<void>& r) { return r ? "" : r.error().Message(); }

// Takes RGBA with alpha not yet multiplied in, four bytes a pixel; no pixels means all zero, so
// png(4096, 1) encodes 16384 zero bytes. The check is an EXPECT because ASSERT needs a function
// that returns nothing.
std::string png(int width, int height, std::vector<uint8_t> pixels = {}) {
  if (pixels.empty()) pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  base::Result<std::string> made = png::Encode(width, height, pixels);
  EXPECT_TRUE(made.has_value());
  return made.value_or("");
}

TEST(DataDragStart, ChecksRunInOrderAndFailuresNeverReachDone) {
  WindowApp t;
  int dones = 0;
  t.runWith([&] {
    auto countDone = [&dones](const transfer::Result&) { ++dones; };
    auto [closed, closedLog] = NewContentWindow();
    closed->Close();
    std::shared_ptr<Window> page = NewWindow({});
    auto [w, log] = NewContentWindow();
    transfer::Data empty;
    transfer::Data reserved = transfer::New({transfer::NewItem(
        {transfer::Bytes(transfer::kText, "a"), transfer::Bytes(transfer::kDragSession, "x")})});

    struct Case {
      std::shared_ptr<Window> window;
      transfer::Data data;
      uint8_t operations;
      std::string want;
    };
    // The first three rows fail several checks at once, so the message shows which comes first:
    // the closed window also has no data and an unsupported operation. In the reserved row the
    // operation is fine, and one kDragSession beside plain text is enough to refuse. In the last,
    // 4 shares no bit with copy (1) or move (2).
    const std::vector<Case> cases = {
        {closed, empty, 4, "orvo: window has been destroyed"},
        {page, empty, 4, "orvo: a data drag requires native UI"},
        {w, empty, 4, "orvo: a data drag needs non-reserved representations"},
        {w, reserved, 1, "orvo: a data drag needs non-reserved representations"},
        {w, textData("a"), 4, "orvo: no supported drag operation"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(errorText(c.window->StartDataDrag(
                    c.data, {.Operations = {c.operations}, .Done = countDone})),
                c.want);
    }

    // Operations 0 allow copy alone; other bits beside copy or move are dropped.
    ASSERT_EQ(errorText(w->StartDataDrag(textData("a"), {.Done = countDone})), "");
    // One drag at a time, in any window, and the check comes before the data's.
    auto [other, otherLog] = NewContentWindow();
    // The first drag holds the slot from the moment its StartDataDrag returned, before the surface
    // has seen it.
    EXPECT_EQ(errorText(other->StartDataDrag(empty, {.Done = countDone})),
              "orvo: a native data drag is already active");
    t.later([&t, &dones, w = w, other = other, countDone] {
      platform::testbackend::TestSurface& surface = *t.native(*w).surface();
      ASSERT_EQ(surface.dataDragsStarted, 1);
      EXPECT_EQ(surface.lastDrag.Operations, transfer::OperationCopy);
      EXPECT_EQ(surface.lastDrag.X, -1);
      EXPECT_EQ(surface.lastDrag.Y, -1);
      EXPECT_EQ(surface.lastDrag.Session.size(), 26u);
      EXPECT_EQ(surface.lastDrag.Data.Read(transfer::kText).value_or(""), "a");
      EXPECT_TRUE(surface.lastDrag.Preview.empty());
      EXPECT_EQ(dones, 0);
      // The slot is freed before the callback runs, so the start below is accepted right away. Its
      // operations 7 are cut to 7 & 3 = 3, copy and move.
      surface.lastDrag.Done({.Operation = transfer::OperationCopy});
      EXPECT_EQ(dones, 1);
      EXPECT_EQ(
          errorText(other->StartDataDrag(textData("b"), {.Operations = {7}, .Done = countDone})),
          "");
      t.later([&t, other] {
        EXPECT_EQ(t.native(*other).surface()->lastDrag.Operations,
                  transfer::OperationCopy | transfer::OperationMove);
      });
    });
  });
  EXPECT_EQ(dones, 2);  // the second drag was cancelled when its window closed
}

TEST(DataDragFinish, ResultsAreAdjustedOnceForTheCaller) {
  struct Case {
    const char* name;
    uint8_t allowed;
    transfer::Result platform;
    uint8_t wantOperation;
    bool wantCanceled;
    bool wantEscaped;
    std::string wantErr;
  };
  const transfer::Point at{.X = 5, .Y = 6};
  // An operation outside the allowed bits becomes an error: move is 2, and 2 & 1 is 0 for a
  // copy-only drag. No operation and no error counts as cancelled. Escaped survives only together
  // with a cancel, so a success or a failure clears it, while a cancel or a failure clears the
  // operation. The point is kept in every case.
  const std::vector<Case> cases = {
      {"move for a copy-only drag",
       1,
       {.Operation = transfer::OperationMove, .Point = at},
       0,
       false,
       false,
       "orvo: destination returned a disallowed drag operation"},
      {"an unknown operation",
       3,
       {.Operation = {4}, .Point = at},
       0,
       false,
       false,
       "orvo: destination returned a disallowed drag operation"},
      {"nothing performed", 1, {.Point = at}, 0, true, false, ""},
      {"escaped by the user", 1, {.Escaped = true, .Point = at}, 0, true, true, ""},
      {"escape claimed on success",
       1,
       {.Operation = transfer::OperationCopy, .Escaped = true, .Point = at},
       1,
       false,
       false,
       ""},
      {"allowed move", 3, {.Operation = transfer::OperationMove, .Point = at}, 2, false, false, ""},
      {"cancelled with an operation",
       1,
       {.Operation = transfer::OperationCopy, .Canceled = true, .Point = at},
       0,
       true,
       false,
       ""},
      {"a platform failure",
       1,
       {.Operation = transfer::OperationCopy,
        .Escaped = true,
        .Point = at,
        .Err = base::Errorf("no pointer press")},
       0,
       false,
       false,
       "no pointer press"},
  };
  WindowApp t;
  std::vector<transfer::Result> results;
  std::function<void(size_t)> run;
  std::shared_ptr<Window> w;
  // Starts case i, plays the platform's answer in a later step and then calls itself for the next.
  // A plain loop would not do, since the second start would come while the first drag is still
  // active.
  run = [&](size_t i) {
    if (i == cases.size()) return;
    const Case& c = cases[i];
    ASSERT_EQ(errorText(w->StartDataDrag(
                  textData("x"),
                  {.Operations = {c.allowed},
                   .Done = [&results](const transfer::Result& r) { results.push_back(r); }})),
              "")
        << c.name;
    t.later([&, i] {
      // Looked up again because the outer reference belongs to a call that may have returned by
      // now; i is copied for the same reason.
      const Case& c = cases[i];
      platform::DragRequest& request = t.native(*w).surface()->lastDrag;
      request.Done(c.platform);
      request.Done({.Operation = transfer::OperationCopy});  // a second finish is ignored
      ASSERT_EQ(results.size(), i + 1) << c.name;
      const transfer::Result& got = results[i];
      EXPECT_EQ(got.Operation.Bits, c.wantOperation) << c.name;
      EXPECT_EQ(got.Canceled, c.wantCanceled) << c.name;
      EXPECT_EQ(got.Escaped, c.wantEscaped) << c.name;
      EXPECT_EQ(got.Point, at) << c.name;
      EXPECT_EQ(got.Err ? got.Err.Message() : "", c.wantErr) << c.name;
      run(i + 1);
    });
  };
  t.runWith([&] {
    w = NewContentWindow().window;
    run(0);
  });
  EXPECT_EQ(results.size(), cases.size());
}

TEST(DataDragCancel, OnlyTheOwnerCancelsAndClosingCancels) {
  WindowApp t;
  std::vector<transfer::Result> results;
  auto record = [&results](const transfer::Result& r) { results.push_back(r); };
  t.runWith([&] {
    // A cancel from our side has no platform event to take a point from, so the result reports the
    // cursor.
    t.backend().screen().cursor = {.X = 300, .Y = 200};
    auto [w, log] = NewContentWindow();
    auto [other, otherLog] = NewContentWindow();
    ASSERT_EQ(errorText(w->StartDataDrag(textData("x"), {.Done = record})), "");
    other->CancelDataDrag();
    EXPECT_TRUE(results.empty());
    // Cancelled before its start step ran: the surface never sees it.
    w->CancelDataDrag();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].Canceled && results[0].Escaped);
    EXPECT_EQ(results[0].Point, (transfer::Point{.X = 300, .Y = 200}));
    // The surface is told to cancel even though it was never told to start.
    EXPECT_EQ(t.native(*w).surface()->dataDragsCanceled, 1);

    // The slot is free again while w's start step is still queued. That step finds its drag
    // finished and does nothing, which is why w counts 0 starts below.
    ASSERT_EQ(errorText(other->StartDataDrag(textData("y"), {.Done = record})), "");
    t.later([&t, &results, w = w, other = other] {
      EXPECT_EQ(t.native(*w).surface()->dataDragsStarted, 0);
      EXPECT_EQ(t.native(*other).surface()->dataDragsStarted, 1);
      other->Close();
      ASSERT_EQ(results.size(), 2u);
      EXPECT_TRUE(results[1].Canceled && results[1].Escaped);
      // A drag after the close has no window to start in.
      EXPECT_EQ(errorText(other->StartDataDrag(textData("z"), {})),
                "orvo: window has been destroyed");
      // The closed window gave the slot back, or this would fail with a drag already active.
      EXPECT_EQ(errorText(w->StartDataDrag(textData("z"), {})), "");
    });
  });
}

TEST(DataDragPreview, ReachesThePlatformAsPremultipliedBGRA) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    // In: opaque red, then green 255 at alpha 128. Out: red moves to the third byte, and green
    // becomes 255 * 128 / 255 = 128.
    std::string preview = png(2, 1, {255, 0, 0, 255, 0, 255, 0, 128});
    ASSERT_EQ(errorText(w->StartDataDrag(textData("x"),
                                         {.Preview = preview, .Hotspot = {.X = 1, .Y = 0}})),
              "");
    t.later([&t, w = w] {
      const platform::DragRequest& request = t.native(*w).surface()->lastDrag;
      EXPECT_EQ(request.Width, 2);
      EXPECT_EQ(request.Height, 1);
      EXPECT_EQ(request.HotX, 1);
      // Red opaque, then half-covered green (premultiplied 128 * 128 / 255).
      EXPECT_EQ(request.Preview, (platform::Bytes{0, 0, 255, 255, 0, 128, 0, 128}));
      request.Done({});
      // The limit is inclusive on each side.
      EXPECT_EQ(errorText(w->StartDataDrag(textData("x"), {.Preview = png(4096, 1)})), "");
      // Without this the next start would be refused as a second drag.
      w->CancelDataDrag();
      EXPECT_EQ(errorText(w->StartDataDrag(textData("x"), {.Preview = png(1, 4096)})), "");
      // The drag above is still active, yet the preview's error comes back, because the picture is
      // read before the slot is checked. Only the start of the message is compared; the rest is
      // the PNG reader's.
      EXPECT_EQ(errorText(w->StartDataDrag(textData("x"), {.Preview = "not a picture"}))
                    .rfind("orvo: drag preview: ", 0),
                0u);
    });
  });
}

TEST(DataDragPreview, OutsideTheSizeLimitsStopsTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The application is built inside the statement, so it exists in the child process that dies.
  // 4097 is one past the limit. The expected text is a regular expression, in which each dot
  // matches any character.
  EXPECT_DEATH(
      {
        WindowApp t;
        t.runWith([] {
          std::shared_ptr<Window> w = NewContentWindow().window;
          (void)w->StartDataDrag(textData("x"), {.Preview = png(4097, 1)});
        });
      },
      "orvo: drag preview size must be 1..4096 pixels");
}

TEST(DataDragResolve, OwnDragsShowTheirDataAndValueToDropTargets) {
  WindowApp t;
  t.runWith([&] {
    auto [w, log] = NewContentWindow();
    base::Error err = log->conn->StartDataDrag(textData("given"), std::any(42), {}, 3, 4);
    ASSERT_FALSE(err) << err.Message();
    t.later([&t, w = w] {
      const platform::DragRequest& request = t.native(*w).surface()->lastDrag;
      EXPECT_EQ(request.X, 3);
      EXPECT_EQ(request.Y, 4);
      // Only the session is set; the window fills in the rest in place, through the pointer in the
      // event.
      platform::DataDragEvent drag{.Session = request.Session};
      platform::SurfaceEvent over{.Kind = platform::EventDataDragOver, .Drag = &drag};
      t.native(*w).handler().SurfaceEvent(over);
      ASSERT_TRUE(drag.Resolved);
      EXPECT_EQ(std::any_cast<int>(drag.Local), 42);
      EXPECT_EQ(drag.Data.Read(transfer::kText).value_or(""), "given");
      EXPECT_EQ(drag.Offer.Formats, std::vector<transfer::Format>{std::string(transfer::kText)});

      // The same event goes in again with its earlier answer still in it. An empty session matches
      // no drag, so the value and data from the last round have to be cleared, although the drag
      // is still running.
      drag.Session.clear();
      t.native(*w).handler().SurfaceEvent(over);
      EXPECT_FALSE(drag.Resolved);
      EXPECT_FALSE(drag.Local.has_value());
      EXPECT_TRUE(drag.Data.IsEmpty());
    });
  });
}

// The value travels with the drag, not with the window: a second window of
// the program gets it at the drop, and once the drag has ended the same
// session shows neither the value nor the data to anyone.
TEST(DataDragResolve, TheValueReachesAnotherWindowOnlyWhileTheDragRuns) {
  WindowApp t;
  int dones = 0;
  t.runWith([&] {
    auto [source, log] = NewContentWindow();
    std::shared_ptr<Window> other = NewContentWindow().window;
    base::Error err =
        log->conn->StartDataDrag(textData("given"), std::any(std::string("card")),
                                 {.Done = [&dones](const transfer::Result&) { ++dones; }}, 3, 4);
    ASSERT_FALSE(err) << err.Message();
    t.later([&t, &dones, source = source, other] {
      const platform::DragRequest& request = t.native(*source).surface()->lastDrag;
      platform::DataDragEvent drag{.Session = request.Session};
      platform::SurfaceEvent drop{.Kind = platform::EventDataDrop, .X = 1, .Y = 1, .Drag = &drag};
      // The token alone decides the match, not the window, so a drop on other sees what source
      // dragged.
      t.native(*other).handler().SurfaceEvent(drop);
      ASSERT_TRUE(drag.Resolved);
      ASSERT_NE(std::any_cast<std::string>(&drag.Local), nullptr);
      EXPECT_EQ(std::any_cast<std::string>(drag.Local), "card");
      EXPECT_EQ(drag.Data.Read(transfer::kText).value_or(""), "given");

      request.Done({.Operation = transfer::OperationCopy});
      EXPECT_EQ(dones, 1);
      // The session is unchanged, but no drag is active to match it, so the event loses what the
      // first drop put there.
      t.native(*other).handler().SurfaceEvent(drop);
      EXPECT_FALSE(drag.Resolved);
      EXPECT_FALSE(drag.Local.has_value());
      EXPECT_TRUE(drag.Data.IsEmpty());
    });
  });
}

}  // namespace
}  // namespace orvo
