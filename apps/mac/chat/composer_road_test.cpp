// The road of one typed message through the main composer, headless against
// the stand-in engine: the App's state model runs its connection loop and
// follows the event stream; the view draws the main chat's footer, with its
// queue bar and composer.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "apps/mac/chat/composer.h"
#include "apps/mac/chat/draft_attachments.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "base/context.h"
#include "base/testing/patience.h"
#include "orvo/app_test_support.h"
#include "orvo/ui/pictures/picture_files_test_support.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"
#include "standin/zib/events.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

// The fixture drives a real state model against an in-process engine, so two kinds of time meet
// here. Time-outs and retries follow the fake clock and pass only when a test advances it, while
// the event stream and the requests run on other threads in real time. A test therefore goes
// through waitFor, joinTasks or the gate before it reads what such work has changed.
class ComposerRoad : public testing::viewFrames {
 protected:
  void SetUp() override {
    // Set before viewFrames::SetUp(), after which app->state already exists: the credentials have
    // to be in the store by the time the state is built and started, or it would have no paired
    // engine to connect to.
    tuneDeps = [this](appstate::Deps& deps) {
      auto store = std::make_shared<appstate::MemoryStore>();
      store->stored = standin.credentials;
      deps.Store = store;
    };
    viewFrames::SetUp();
    std::tie(ctx, cancel) = base::WithCancel(base::Background());
    app->state->Start(ctx);
    // The stream must be open before a test pushes an event, because queueOne and the send-now
    // test rely on the application hearing the engine's frames.
    ASSERT_TRUE(standin.engine->Events().WaitForOpenStreams(1, base::testing::Patience()));
    ASSERT_TRUE(
        waitFor([&] { return app->state->Snapshot().Connection == appstate::Connection::Online; }));
    // The parameter shadows the fixture's base::Context of the same name. The snapshot is taken
    // anew inside the lambda, so each frame() draws the state as it is at that moment.
    view = [this](const ui::Context& ctx) { app->chatFooter(ctx, app->state->Snapshot()); };
  }
  void TearDown() override {
    // Opened before the join: when a test fails while a request is still held, the task waiting
    // for its answer could not end, and joinTasks() would wait for it.
    gate.Open(100);
    joinTasks();
    // Cancelled only after the tasks have been joined and before the base class tears down, so the
    // state's loop is told to stop while the application still exists.
    cancel();
    viewFrames::TearDown();
  }

  // Waits, in real time and at most base::testing::Patience(), for work on
  // other threads.
  static bool waitFor(const std::function<bool()>& done) {
    // The condition is evaluated again at each poll, 5 ms apart, so it may have effects of its
    // own; the upload test uses this to move the fake clock forward.
    return base::testing::Eventually(done, std::chrono::milliseconds(5));
  }
  // The engine queues message 41 of the user's in the main chat, with one
  // attachment, and tells the application.
  void queueOne(const std::string& attachment) {
    // The id is spliced into the JSON as it is, so it must contain nothing that needs escaping.
    const std::string queue = R"({"main":{"paused":false,"items":[{"id":41,"from":"owner",)"
                              R"("text":"after this, the tests","attachments":[")" +
                              attachment + R"("]}]},"tasks":{}})";
    // The engine's own data comes first and the event second. A message that is only announced
    // cannot be taken back or delivered, which is what the send-now test shows with message 77.
    ASSERT_TRUE(standin.engine->Data().Load(R"({"queue":)" + queue + "}"));
    standin.engine->Events().Push("queue", queue);
    // Waits for id 41 and not just for one item, since an earlier frame may have left another
    // message in the queue.
    ASSERT_TRUE(waitFor([&] {
      appstate::Snapshot s = app->state->Snapshot();
      return s.Queue != nullptr && s.Queue->Main.Items && s.Queue->Main.Items->size() == 1 &&
             s.Queue->Main.Items->front().ID == 41;
    }));
  }
  // The text goes to whatever holds the focus, so a frame with the composer must have been drawn
  // before the first call.
  void type(const std::string& text) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventInsertText;
    ev.Text = text;
    rt->routeEvent(ev);
    frame();
  }

  locales::ScopedLocale english{"en"};
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  standin::zib::CallGate gate;
  base::Context ctx;
  base::CancelFunc cancel;
};

TEST_F(ComposerRoad, ATypedMessageWaitsQuietlyUntilTheEchoReplacesIt) {
  // Holding the answer keeps the message pending for as long as the test wants to look at it.
  standin.engine->Script({.method = "POST", .path = "/api/messages", .hold = gate.Hold()});
  frame();
  type("hello engine");
  testing::pressKey(*rt, platform::KeyEnter);
  EXPECT_EQ(app->chatDraft, "") << "the sent text left the composer";
  // Once the request has reached the engine, the outgoing row is certain to be in its sending
  // state, as the gate still withholds the answer.
  gate.WaitArrived(1);
  appstate::Snapshot snap = app->state->Snapshot();
  ASSERT_EQ(snap.Outgoing.size(), 1u);
  // Kept to recognise the echo later: the text alone would not prove that the event belongs to
  // this pending row.
  const std::string clientID = snap.Outgoing[0].ClientID;
  EXPECT_EQ(snap.Outgoing[0].Text, "hello engine");
  EXPECT_TRUE(snap.Outgoing[0].Sending);
  // Fifteen steps of 100 ms cover 1.5 s of fake time, with a look at every step, so a label that
  // appeared only briefly at one of them would be caught too.
  for (int step = 0; step < 15; ++step) {
    clock.Advance(std::chrono::milliseconds(100));
    frame();
    EXPECT_EQ(textNode("Sending…"), nullptr) << "at " << (step + 1) * 100 << " ms";
    EXPECT_EQ(app->state->Snapshot().Outgoing.size(), 1u) << "the pending row stays";
  }
  gate.Open();
  // Both halves are read from one snapshot: the pending row is gone and the event is there at the
  // same moment.
  ASSERT_TRUE(waitFor([&] {
    const appstate::Snapshot s = app->state->Snapshot();
    return s.Outgoing.empty() && s.Events != nullptr &&
           std::ranges::any_of(*s.Events, [&](const zibapi::Event& e) {
             return e.ClientID == clientID && e.Kind == "in" && e.Text == "hello engine";
           });
  })) << "the engine's echo with the same client id takes the pending row's place";
}

TEST_F(ComposerRoad, APastedPictureUploadsPastABusyEngineAndGoesWithTheMessage) {
  namespace pics = orvo::ui::testing;
  // Only the first upload is refused; the second call gets the engine's normal answer, hence the
  // count of two below.
  standin.engine->Script(
      {.method = "POST", .path = "/api/attachments", .answer = standin::zib::Refusal(503, "busy")});
  orvo::testing::FrameworkApp framework;
  std::string png = pics::encodeTestPNG(8, 6, pics::blockPicture(8, 6));
  ASSERT_TRUE(framework.backend().clipboard().WriteImage({png.begin(), png.end()}));
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  framework.runWith([&] {
    frame();
    platform::SurfaceEvent paste;
    paste.Kind = platform::EventCommand;
    paste.Text = "paste";
    rt->routeEvent(paste);
    frame();
  });
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].name, "Pasted image.png");
  EXPECT_TRUE(d->items[0].thumb);
  // The engine is busy at first: the upload waits its two seconds, then
  // goes again.
  ASSERT_TRUE(waitFor([&] {
    // Each poll that has not seen the second call adds 100 ms, so the two seconds of waiting take
    // about 20 polls and hardly any real time.
    if (appstate::CallsTo(*standin.engine, "POST", "/api/attachments") >= 2) return true;
    clock.Advance(std::chrono::milliseconds(100));
    return false;
  }));
  // The call is counted when it reaches the engine; the join makes sure its answer has also been
  // stored in the item before the id is read.
  joinTasks();
  EXPECT_EQ(appstate::CallsTo(*standin.engine, "POST", "/api/attachments"), 2);
  ASSERT_NE(d->items[0].id, "") << d->items[0].err;
  const std::string picture = d->items[0].id;
  frame();
  EXPECT_FALSE(textNode("Send")->IsDisabled());

  type("what do you see?");
  testing::pressKey(*rt, platform::KeyEnter);
  EXPECT_EQ(app->chatDraft, "");
  ASSERT_TRUE(waitFor([&] {
    const appstate::Snapshot s = app->state->Snapshot();
    return s.Events != nullptr && std::ranges::any_of(*s.Events, [&](const zibapi::Event& e) {
             return e.Kind == "in" && e.Text == "what do you see?" && e.Attachments.size() == 1 &&
                    e.Attachments[0].ID == picture;
           });
  })) << "the engine's echo carries the picture";
  // The echo arrives over the event stream, apart from the send's own answer, so the send may
  // still have to finish before the draft's items are checked.
  joinTasks();
  EXPECT_TRUE(d->items.empty()) << "the sent picture left the draft";
}

TEST_F(ComposerRoad, EditTakesAQueuedMessageBackWithItsPicture) {
  namespace pics = orvo::ui::testing;
  std::string png = pics::encodeTestPNG(8, 6, pics::rgbaPixels(8 * 6 * 4, 200));
  // Uploaded for real, so that the engine has bytes to serve when the take-back downloads the
  // picture for its thumbnail.
  base::Result<zibapi::Attachment> picture = app->state->UploadBytes(ctx, "shot.png", png);
  ASSERT_TRUE(picture) << picture.error().Message();
  queueOne(picture->ID);
  frame();
  ASSERT_NE(textNode("after this, the tests"), nullptr);
  ASSERT_NE(textNode("1 attachment"), nullptr);

  click(textNode("Edit"));
  joinTasks();  // the take-back, then the picture's download for its thumbnail
  EXPECT_FALSE(app->withdrawing);
  EXPECT_EQ(app->queueNote, "");
  EXPECT_EQ(app->chatDraft, "after this, the tests");
  std::shared_ptr<attachDraft> d = app->attachFor("chat");
  ASSERT_EQ(d->items.size(), 1u);
  EXPECT_EQ(d->items[0].id, picture->ID);
  EXPECT_TRUE(d->items[0].thumb) << "the picture shows again";
  EXPECT_EQ(appstate::CallsTo(*standin.engine, "DELETE", "/api/queue/41"), 1);
  // The bar is drawn from the snapshot's queue, which changes with the engine's event and not with
  // the answer to the DELETE. Absent and empty items both count as an empty queue.
  ASSERT_TRUE(waitFor([&] {
    appstate::Snapshot s = app->state->Snapshot();
    return s.Queue != nullptr && (!s.Queue->Main.Items || s.Queue->Main.Items->empty());
  })) << "the engine's queue frame without the item";
  frame();
  EXPECT_EQ(textNode("Edit"), nullptr) << "the bar is gone";
  EXPECT_FALSE(textNode("Send")->IsDisabled());
}

TEST_F(ComposerRoad, WhatIsTypedDuringATakeBackStaysFirst) {
  // The held DELETE opens a window in which the user can type while the take-back is under way.
  standin.engine->Script({.method = "DELETE", .path = "/api/queue/41", .hold = gate.Hold()});
  queueOne("gone-1");
  frame();
  click(textNode("Edit"));
  gate.WaitArrived(1);
  frame();
  EXPECT_TRUE(textNode("Edit")->IsDisabled()) << "while the take-back is on its way";
  const ui::node* field = nullptr;
  walk(top, [&](const ui::node* n) {
    if (n->kind == ui::Kind::kTextInput) field = n;
  });
  ASSERT_NE(field, nullptr);
  // The click on Edit took the focus from the text area, and typed text would not reach it
  // otherwise.
  click(field);  // back into the box
  type("meanwhile");
  gate.Open();
  joinTasks();
  // The returned text goes behind what was typed, parted by one empty line, so neither text
  // overwrites the other.
  EXPECT_EQ(app->chatDraft, "meanwhile\n\nafter this, the tests");
  ASSERT_EQ(app->attachFor("chat")->items.size(), 1u);
  // No picture was ever uploaded under this id; the attachment comes back by its id alone, whether
  // or not a thumbnail can be had.
  EXPECT_EQ(app->attachFor("chat")->items[0].id, "gone-1");
}

TEST_F(ComposerRoad, SendNowDeliversTheQueueOrSaysItWasSentAlready) {
  // A frame naming a message the engine has delivered meanwhile.
  standin.engine->Events().Push(
      "queue", R"({"main":{"items":[{"id":77,"from":"owner","text":"old news"}]},"tasks":{}})");
  ASSERT_TRUE(waitFor([&] {
    appstate::Snapshot s = app->state->Snapshot();
    return s.Queue != nullptr && s.Queue->Main.Items && !s.Queue->Main.Items->empty();
  }));
  frame();
  click(textNode("Send now"));
  joinTasks();
  EXPECT_EQ(app->queueNote, "This has already been sent.");
  frame();
  EXPECT_NE(textNode("This has already been sent."), nullptr);

  queueOne("img-1");
  frame();
  click(textNode("Send now"));
  // Checked before the join: the click itself must clear the old note, without waiting for the
  // engine's answer.
  EXPECT_EQ(app->queueNote, "") << "a new action clears the note";
  joinTasks();
  EXPECT_EQ(app->queueNote, "");
  // Delivery and the emptied queue reach the application as separate changes, so the wait asks for
  // both in the same snapshot.
  ASSERT_TRUE(waitFor([&] {
    appstate::Snapshot s = app->state->Snapshot();
    bool delivered =
        s.Events != nullptr && std::ranges::any_of(*s.Events, [](const zibapi::Event& e) {
          return e.Kind == "in" && e.Text == "after this, the tests";
        });
    return delivered && s.Queue != nullptr &&
           (!s.Queue->Main.Items || s.Queue->Main.Items->empty());
  }));
  frame();
  EXPECT_EQ(textNode("Send now"), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
