/*
 * Drives the message bridge between a window and its page from both ends, over a test backend.
 * Messages go in through the window's handler, prefixed with the window's secret, and the answers
 * are read back from the scripts the page was given to evaluate. The test bodies run inside
 * runWith, and queued output is mostly checked in a later step, because events and replies wait
 * there to be sent as one batch. A dom-ready message sends the held events at once. Many batches
 * are compared as exact text, so the order of keys and events counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orvo/app.h"
#include "orvo/window/layer.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::TestWindow;
using testing::WindowApp;

// The batches the page received: every script evaluated that is a batch.
std::vector<std::string> batches(TestWindow& n) {
  std::vector<std::string> out;
  for (const std::string& s : n.page().scripts)
    if (s.starts_with("__orvo.receive([")) out.push_back(s);
  return out;
}

// The payload is pasted in unchanged, so it must already be JSON: a payload of 1 gives a number,
// while a text needs its own quotes.
std::string event(std::string_view name, std::string_view payload) {
  return R"({"t":"event","n":")" + std::string(name) + R"(","p":)" + std::string(payload) + "}";
}

TEST(BridgeIntake, SecretSizeAndCallRecognition) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> untrusted = NewWindow({.Page = {.Untrusted = true}});
    std::shared_ptr<Window> other = NewWindow({});
    platform::WindowHandler& h = *untrusted->handler();
    int ready = 0;
    untrusted->Page()->OnDOMReady([&] { ++ready; });
    auto padded = [&](size_t total) {
      // Trailing spaces leave the JSON valid, so the copies differ in length alone, and that
      // length includes the secret.
      std::string m = untrusted->secret() + R"({"t":"dom-ready"})";
      m.resize(total, ' ');
      return m;
    };
    // One byte over 4096 is dropped before it can count as readiness; exactly 4096 is still
    // accepted.
    h.Message(padded(4097));
    EXPECT_EQ(ready, 0);
    h.Message(padded(4096));
    EXPECT_EQ(ready, 1);
    // Another window's secret is worth no more than a missing one: the count stays at 1 after
    // both.
    h.Message(other->secret() + R"({"t":"dom-ready"})");
    h.Message(R"({"t":"dom-ready"})");
    EXPECT_EQ(ready, 1);

    // Untrusted pages may not drag the window; their calls are refused at once.
    TestWindow& n = t.native(*untrusted);
    h.Message(untrusted->secret() + R"({"t":"drag"})");
    EXPECT_EQ(std::ranges::count(n.calls, "StartDrag"), 0);
    h.Message(untrusted->secret() + R"({"t":"call","id":7,"k":"K","m":"X.Y","a":[]})");
    // The space after the brace is the one difference in form from the call above, and it costs
    // the message its reply: the batch below answers id 7 and says nothing of id 8.
    h.Message(untrusted->secret() + R"({ "t":"call","id":8,"k":"K","m":"X.Y","a":[]})");
    t.later([&] {
      std::vector<std::string> sent = batches(n);
      ASSERT_EQ(sent.size(), 2u);  // the locale event of readiness, then the reply
      EXPECT_EQ(sent[1],
                R"(__orvo.receive([{"t":"reply","id":7,"k":"K","ok":false,"e":"this page is )"
                R"(untrusted (PageOptions.Untrusted) and may not call bound methods"}]))");
    });

    TestWindow& on = t.native(*other);
    other->handler()->Message(other->secret() + R"({"t":"drag"})");
    other->handler()->Message(other->secret() + R"({"t":"dblclick"})");
    other->handler()->Message(other->secret() + "not json");
    // The list is exact, so it also shows that the text that is not JSON led to no call on the
    // native window.
    EXPECT_EQ(on.calls, (std::vector<std::string>{"Show", "StartDrag", "TitleBarDoubleClicked"}));
  });
}

TEST(BridgeReadiness, HeldEventsThenTitleBarLocaleAndActivity) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.TitleBarStyle = "hidden"});
    TestWindow& n = t.native(*w);
    // The page gets these measures divided by its zoom of 2: 28 becomes 14 and 70 becomes 35.
    n.titleBar = {.Height = 28, .Left = 70, .Right = 0};
    n.page().zoom = 2;
    w->setActive(false);  // queues its own event, held like the others
    enqueue(*w, eventMessage("app:one", "1"), /*hold=*/true);
    enqueue(*w, eventMessage("app:two", "2"), /*hold=*/true);
    // A reply does not wait for readiness.
    enqueue(*w, message{.head = R"({"t":"reply","id":1})"}, /*hold=*/false);
    // By value: this step runs after the frame that holds w has returned.
    t.later([&, w] {
      ASSERT_EQ(batches(n).size(), 1u);
      EXPECT_EQ(batches(n)[0], R"(__orvo.receive([{"t":"reply","id":1}]))");
      w->handler()->Message(w->secret() + R"({"t":"dom-ready"})");
      // Readiness sends its batch before Message returns, so no further step is needed here.
      ASSERT_EQ(batches(n).size(), 2u);
      // Held events come first, in the order they were queued, then the state of the moment: title
      // bar, locale and activity. The inactive state therefore appears twice, once as a held event
      // and once as the current state.
      EXPECT_EQ(batches(n)[1], "__orvo.receive([" + event("orvo:window-active", "false") + "," +
                                   event("app:one", "1") + "," + event("app:two", "2") + "," +
                                   event("orvo:title-bar", R"({"height":14,"left":35,"right":0})") +
                                   "," + event("orvo:locale", R"({"locale":"en","dir":"ltr"})") +
                                   "," + event("orvo:window-active", "false") + "])");
    });
  });
}

TEST(BridgeReadiness, ActiveWindowWithoutHiddenTitleBarAndTheNewest1024) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    // Of 1030 held events the newest 1024 survive: 0 to 5 give way, and 6 to 1029 remain.
    for (int i = 0; i < 1030; ++i)
      enqueue(*w, eventMessage("app:n", std::to_string(i)), /*hold=*/true);
    w->handler()->Message(w->secret() + R"({"t":"dom-ready"})");
    ASSERT_EQ(batches(n).size(), 1u);
    std::string batch = batches(n)[0];
    EXPECT_EQ(batch.find(event("app:n", "5") + ","), std::string::npos);
    EXPECT_TRUE(batch.starts_with("__orvo.receive([" + event("app:n", "6") + ","));
    // The locale event closes the batch: an active window with an ordinary title bar adds neither
    // a title bar nor an activity event.
    EXPECT_TRUE(batch.ends_with(event("app:n", "1029") + "," +
                                event("orvo:locale", R"({"locale":"en","dir":"ltr"})") + "])"));
  });
}

TEST(BridgeEvents, PreferencesAndLocaleReachReadyPagesOnce) {
  WindowApp t;
  FrameworkWindows layer;
  t.app().useWindowLayer(layer);
  t.app().useFrameworkModules();
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    ASSERT_EQ(n.page().userScripts.size(), 2u);
    EXPECT_TRUE(n.page().userScripts[0].Source.starts_with("(function(__ORVO_CONFIG__){\n"));
    w->handler()->Message(w->secret() + R"({"t":"dom-ready"})");
    t.backend().theme().preferences.ReduceMotion = true;
    t.app().handler().ThemeChanged();
    t.app().handler().ThemeChanged();  // the same values again
    t.later([&] {
      std::vector<std::string> sent = batches(n);
      // The first batch came from readiness, so both ThemeChanged calls together added one.
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_NE(sent[1].find(R"("n":"orvo:preferences","p":{"accent":null,"reduceMotion":true)"),
                std::string::npos);
      // The user script's source is brought up to date as well, besides the event sent to the
      // running page.
      EXPECT_NE(n.page().userScripts[1].Source.find(R"("reduceMotion":true)"), std::string::npos);
      // Searches again from one past the first match, to show that the repeated values sent no
      // second event.
      EXPECT_EQ(sent[1].find("orvo:preferences", sent[1].find("orvo:preferences") + 1),
                std::string::npos);
      layer.pagesLocaleChanged("fr");
      // The locale event is queued in its turn, so it needs another step before it can be read.
      t.later([&] {
        std::vector<std::string> sent = batches(n);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_NE(sent[2].find(R"("n":"orvo:locale")"), std::string::npos);
      });
    });
  });
}

TEST(BridgeFileDrop, TrustedPagesGetTheDropEvent) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    std::vector<FileDropEvent> drops;
    w->OnFileDrop([&](const FileDropEvent& e) { drops.push_back(e); });
    w->handler()->NavigationCommitted("about:blank");
    w->handler()->Message(w->secret() + R"({"t":"dom-ready"})");
    // The paths come from the native page; the drop message carries the point alone.
    n.page().droppedFiles = {"/tmp/a.txt"};
    w->handler()->Message(w->secret() + R"({"t":"drop","x":10.7,"y":-3.2})");
    // The listener has already run when Message returns, while the page's event is looked for a
    // step later.
    ASSERT_EQ(drops.size(), 1u);
    // Fractions are cut toward zero: -3.2 gives -3, where rounding down would give -4.
    EXPECT_EQ(drops[0].X, 10);
    EXPECT_EQ(drops[0].Y, -3);
    t.later([&] {
      ASSERT_FALSE(batches(n).empty());
      EXPECT_NE(batches(n).back().find(
                    event("orvo:file-drop", R"({"paths":["/tmp/a.txt"],"x":10,"y":-3})")),
                std::string::npos);
    });
  });
}

TEST(BridgeFileDrop, APointPastTheRangeOfWholeNumbersStaysAtItsEdge) {
  struct Case {
    std::string message;
    // The largest 64-bit integer, 2^63 - 1, has no exact double and rounds to 0x1p63. The
    // listener's value is therefore compared with 0x1p63, while the payload text ends in 807.
    double wantX, wantY;
    std::string wantPayload;
  };
  // The first case lies far outside the range and the second just past its edge near 9.22e18, with
  // the signs swapped so that both axes meet both ends.
  const Case cases[] = {
      {R"({"t":"drop","x":1e300,"y":-1e300})", 0x1p63, -0x1p63,
       R"({"paths":["/tmp/a.txt"],"x":9223372036854775807,"y":-9223372036854775808})"},
      {R"({"t":"drop","x":-9.3e18,"y":9.3e18})", -0x1p63, 0x1p63,
       R"({"paths":["/tmp/a.txt"],"x":-9223372036854775808,"y":9223372036854775807})"},
  };
  WindowApp t;
  t.runWith([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      std::shared_ptr<Window> w = NewWindow({});
      TestWindow& n = t.native(*w);
      std::vector<FileDropEvent> drops;
      w->OnFileDrop([&](const FileDropEvent& e) { drops.push_back(e); });
      w->handler()->NavigationCommitted("about:blank");
      w->handler()->Message(w->secret() + R"({"t":"dom-ready"})");
      n.page().droppedFiles = {"/tmp/a.txt"};
      w->handler()->Message(w->secret() + c.message);
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(drops[0].X, c.wantX);
      EXPECT_EQ(drops[0].Y, c.wantY);
      // Runs the queued work inside the loop, so each case is finished while its own window and
      // drops are still in scope.
      testing::RunPending();
      ASSERT_FALSE(batches(n).empty());
      EXPECT_NE(batches(n).back().find(event("orvo:file-drop", c.wantPayload)), std::string::npos)
          << batches(n).back();
    }
  });
}

}  // namespace
}  // namespace orvo
