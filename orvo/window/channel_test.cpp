/*
 * Runs streaming calls from end to end: a page message starts a method of the bound Streamer, the
 * method sends on its channel, and the test reads what the page received. The methods may block in
 * Send or in a wait on their context, so the main thread keeps stepping the backend until the
 * expected text or count appears. Acknowledgements, closes and navigations are then posted to see
 * which senders wake and what the page is told. One Streamer serves all the tests, so those that
 * read its counter set it to zero first.
 */
#include "orvo/services/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "orvo/app.h"
#include "orvo/services/service.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::TestWindow;
using testing::WindowApp;

struct Streamer {
  std::atomic<int> attempted = 0;

  // Sends count values of 100 KiB.
  base::Error Stream(Channel<std::string>* ch, int count) {
    const std::string value(100 * 1024, 'a');
    for (int i = 0; i < count; ++i) {
      // Counted before Send, so 12 means that eleven values went through and the twelfth is at the
      // gate.
      ++attempted;
      App().post([] {});  // wakes the test's pumping main thread
      if (base::Error err = ch->Send(value); err) return err;
    }
    return {};
  }
  // Sends one value, waits for the call to end, then tries again.
  std::string SendAfterEnd(base::Context ctx, Channel<int>* ch) {
    if (base::Error err = ch->Send(1); err) return "first: " + err.Message();
    // Blocks until the call's context has ended, so the second Send is sure to meet an ended call.
    ctx.Wait();
    base::Error err = ch->Send(2);
    return err ? err.Message() : "sent";
  }
  bool StartsClosed(base::Context ctx, Channel<int>* ch) {
    // True needs both signs at once: the context was over on entry and the channel refuses values.
    return ctx.Done() && ch->Send(1).Message() == "orvo: channel closed";
  }
  int LeaveOpen(Channel<int>* ch) {
    (void)ch->Send(7);  // the page is there; a failure shows in the reply order check
    // Returns without closing the channel, which leaves its end to the framework.
    return 1;
  }
};

std::shared_ptr<Streamer> streamer() {
  // A static, so the service is bound once per process however many tests ask for it.
  static std::shared_ptr<Streamer> shared = [] {
    auto s = std::make_shared<Streamer>();
    base::Result<void> bound = Bind(ServiceValue(s, "Streamer", Method("Stream", &Streamer::Stream),
                                                 Method("SendAfterEnd", &Streamer::SendAfterEnd),
                                                 Method("StartsClosed", &Streamer::StartsClosed),
                                                 Method("LeaveOpen", &Streamer::LeaveOpen)));
    if (!bound) base::Fatal(bound.error().Message());
    return s;
  }();
  return shared;
}

// Everything the page received, batches joined.
std::string received(TestWindow& n) {
  std::string all;
  for (const std::string& s : n.page().scripts)
    if (s.starts_with("__orvo.receive([")) all += s;
  return all;
}

size_t count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A trusted page window that posts through its handler.
struct PageWindow {
  std::shared_ptr<Window> w;
  TestWindow* n;
  // The secret goes in front of the body, as the handler expects of a message from this window's
  // own page.
  void post(const std::string& body) { w->handler()->Message(w->secret() + body); }
  // The received text is never cleared, so times counts from the opening of the window: a test
  // that has seen one reply waits for 2 to see the next.
  void waitFor(std::string_view what, size_t times = 1) {
    while (count(received(*n), what) < times) App().backend().Step();
  }
};

PageWindow pageWindow(WindowApp& t) {
  std::shared_ptr<Window> w = NewWindow({});
  w->handler()->NavigationCommitted("about:blank");
  return {w, &t.native(*w)};
}

TEST(Channels, FlowControlAsksAt512KiBAndWaitsAt1MiB) {
  std::shared_ptr<Streamer> s = streamer();
  s->attempted = 0;
  WindowApp t;
  t.runWith([&] {
    PageWindow p = pageWindow(t);
    // The arguments are the channel's id, 1, and the number of values, 14.
    p.post(R"({"t":"call","id":1,"k":"K","m":"Streamer.Stream","a":[1,14]})");
    while (s->attempted < 12) App().backend().Step();
    // Lets the queued values reach the page before they are counted.
    testing::RunPending();
    std::string got = received(*p.n);
    // 11 values of 100 KiB pass 1 MiB; the twelfth waits.
    EXPECT_EQ(count(got, R"({"t":"chan","c":1,"k":"K",)"), 11u);
    // The second request would be due 512 KiB after the sixth value, which the eleventh does not
    // quite reach.
    EXPECT_EQ(count(got, R"("a":1)"), 1u);
    // The sixth value brings the count past 512 KiB and asks.
    size_t sixth = 0;
    // The text opens with the batch call, so starting at position 1 skips no message and six
    // searches land on the sixth.
    for (int i = 0; i < 6; ++i) sixth = got.find(R"({"t":"chan")", sixth + 1);
    EXPECT_EQ(got.substr(sixth, 37), R"({"t":"chan","c":1,"k":"K","a":1,"p":")");
    // Acknowledging value 6 frees about 600 KiB. Some 500 KiB remain open after the eleventh, so
    // the last three values pass without another acknowledgement.
    p.post(R"({"t":"chan-ack","c":1,"k":"K","n":6})");
    p.waitFor(R"("t":"reply")");
    got = received(*p.n);
    EXPECT_EQ(count(got, R"({"t":"chan","c":1,"k":"K",)"), 15u);  // 14 values and the end
    // The method has returned, yet the page must see the end of the stream before the reply.
    EXPECT_LT(got.find(R"("end":true)"), got.find(R"("t":"reply")"));
    EXPECT_NE(got.find(R"({"t":"reply","id":1,"k":"K","ok":true,"v":null})"), std::string::npos);
  });
}

TEST(Channels, PageCloseCancelsTheCallWithoutAnEndMessage) {
  streamer();
  WindowApp t;
  t.runWith([&] {
    PageWindow p = pageWindow(t);
    p.post(R"({"t":"call","id":1,"k":"K","m":"Streamer.SendAfterEnd","a":[1]})");
    p.waitFor(R"({"t":"chan","c":1,"k":"K","p":1})");
    // Another page key closes nothing.
    p.post(R"({"t":"chan-close","c":1,"k":"other"})");
    p.post(R"({"t":"chan-close","c":1,"k":"K"})");
    p.waitFor(R"("t":"reply")");
    std::string got = received(*p.n);
    // The reply is ok because the method returns the error of its second Send as an ordinary
    // string.
    EXPECT_NE(got.find(R"("ok":true,"v":"orvo: channel closed")"), std::string::npos) << got;
    // The page closed the channel itself, so it is not told of the end.
    EXPECT_EQ(got.find(R"("end":true)"), std::string::npos);
  });
}

TEST(Channels, EarlyCloseZeroChannelAndBadIds) {
  streamer();
  WindowApp t;
  t.runWith([&] {
    PageWindow p = pageWindow(t);
    // The close arrives before the call that opens channel 3, and the call must then start with
    // its context already over.
    p.post(R"({"t":"chan-close","c":3,"k":"K"})");
    p.post(R"({"t":"call","id":1,"k":"K","m":"Streamer.StartsClosed","a":[3]})");
    // Id 0 names no channel, so the call fails on its argument and the method does not run.
    p.post(R"({"t":"call","id":2,"k":"K","m":"Streamer.StartsClosed","a":[0]})");
    p.waitFor(R"("t":"reply")", 2);
    std::string got = received(*p.n);
    EXPECT_NE(got.find(R"({"t":"reply","id":1,"k":"K","ok":true,"v":true})"), std::string::npos);
    EXPECT_NE(got.find(R"({"t":"reply","id":2,"k":"K","ok":false,"e":"invalid argument 1: )"
                       R"(not a Channel"})"),
              std::string::npos);
  });
  // A channel that belongs to no call acts as a closed one, and closing it is harmless.
  Channel<int> zero;
  EXPECT_EQ(zero.Send(1).Message(), "orvo: channel closed");
  zero.Close();
}

TEST(Channels, EndBeforeReplyAndNavigationReleasesSenders) {
  std::shared_ptr<Streamer> s = streamer();
  s->attempted = 0;
  WindowApp t;
  t.runWith([&] {
    PageWindow p = pageWindow(t);
    p.post(R"({"t":"call","id":1,"k":"K","m":"Streamer.LeaveOpen","a":[1]})");
    p.waitFor(R"("t":"reply")");
    std::string got = received(*p.n);
    EXPECT_LT(got.find(R"({"t":"chan","c":1,"k":"K","p":7})"), got.find(R"("end":true)"));
    EXPECT_LT(got.find(R"("end":true)"), got.find(R"("t":"reply")"));

    p.post(R"({"t":"call","id":2,"k":"K","m":"Streamer.Stream","a":[2,20]})");
    while (s->attempted < 12) App().backend().Step();
    testing::RunPending();
    // The twelfth Send is waiting at this point. The navigation ends the page's context, which
    // closes the channel and wakes the sender with an error.
    p.w->handler()->NavigationCommitted("about:blank");
    p.waitFor(R"("t":"reply")", 2);
    got = received(*p.n);
    EXPECT_NE(got.find(R"({"t":"reply","id":2,"k":"K","ok":false,"e":"orvo: channel closed"})"),
              std::string::npos);
    // The one end message belongs to the first call; a channel ended by navigation sends none.
    EXPECT_EQ(count(got, R"("end":true)"), 1u);
  });
}

}  // namespace
}  // namespace orvo
