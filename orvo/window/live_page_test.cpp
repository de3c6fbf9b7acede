#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/app.h"
#include "orvo/internal/bridge/chromium_test_support.h"
#include "orvo/services/service.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using bridge::testing::Chromium;
using testing::TestWindow;
using testing::WindowApp;

struct Big {
  // Streams 3 MiB in values of 64 KiB, then answers.
  int Stream(Channel<std::string>* ch) {
    const std::string value(64 * 1024, 'z');
    for (int i = 0; i < 48; ++i)
      if (base::Error err = ch->Send(value); err) return -1;
    return 42;
  }
};

// The C++ bridge on the test backend drives a real page: the window's
// evaluations go to Chromium, the page's posts come back to the window's
// handler, until the page's call has its answer.
TEST(LivePage, ACallStreamsThreeMiBThroughAChannel) {
  base::Result<Chromium*> browser = Chromium::Shared();
  ASSERT_TRUE(browser.has_value()) << browser.error().Message();
  Chromium& chrome = **browser;
  ASSERT_TRUE(Bind(ServiceValue(std::make_shared<Big>(), "Big", Method("Stream", &Big::Stream)))
                  .has_value());
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    TestWindow& n = t.native(*w);
    std::string scripts = bridge::testing::kRecordingHandler;
    for (const platform::UserScript& s : n.page().userScripts) scripts += s.Source + "\n";
    ASSERT_TRUE(chrome.Open(scripts, "<!DOCTYPE html><body></body>").has_value());
    w->handler()->NavigationCommitted("about:blank");
    ASSERT_TRUE(chrome
                    .Eval("window.bytes=0;window.order=[];"
                          "const ch=orvo.channel(v=>{bytes+=v.length});"
                          "ch.onclose=()=>order.push('end');"
                          "orvo.call('Big.Stream',ch).then(v=>{order.push('reply');"
                          "window.result=v});0")
                    .has_value());
    size_t evaluated = 0;
    int acks = 0;
    for (;;) {
      base::Result<std::vector<std::string>> posts = chrome.TakePosts(0);
      ASSERT_TRUE(posts.has_value()) << posts.error().Message();
      for (const std::string& p : *posts) {
        if (p.find(R"("t":"chan-ack")") != std::string::npos) ++acks;
        w->handler()->Message(p);
      }
      testing::RunPending();
      for (; evaluated < n.page().scripts.size(); ++evaluated)
        ASSERT_TRUE(chrome.Eval(n.page().scripts[evaluated] + ";0").has_value());
      base::Result<std::string> result = chrome.Eval("window.result===undefined?null:result");
      ASSERT_TRUE(result.has_value());
      if (*result != "null") break;
    }
    EXPECT_EQ(*chrome.Eval("result"), "42");
    EXPECT_EQ(*chrome.Eval("bytes"), std::to_string(3 * 1024 * 1024));
    EXPECT_EQ(*chrome.Eval("order"), R"(["end","reply"])");
    // With 1 MiB in flight at most, the last value could only leave once the
    // page had acknowledged about 2 MiB: four acknowledgements of 512 KiB.
    EXPECT_GE(acks, 4);
    chrome.Close();
  });
}

}  // namespace
}  // namespace orvo
