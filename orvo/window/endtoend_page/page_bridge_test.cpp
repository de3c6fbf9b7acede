#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/go.h"
#include "base/json.h"
#include "base/testing/patience.h"
#include "orvo/app.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/process.h"
#include "orvo/services/service.h"
#include "orvo/window/page.h"
#include "orvo/window/window.h"
#include "standin/webkit/webkit.h"

namespace orvo {
namespace {

struct Doubler {
  int Twice(int n) { return 2 * n; }
};

// Runs fn on the main thread and waits for it.
void onMain(std::function<void()> fn) {
  std::promise<void> done;
  App().post([&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

std::string evalText(Page& page, std::string_view script) {
  base::Result<std::optional<nlohmann::ordered_json>> got =
      page.EvalContext(base::Background(), script);
  if (!got) return "error: " + got.error().Message();
  return *got ? (*got)->dump() : "undefined";
}

// A page window of a framework application loads the application scheme's
// page through the backend's scheme handler; a script JavaScriptCore runs in
// the page posts what the page runtime would (the window's secret with
// "dom-ready", then a call of a bound method), and the bridge's answers come
// back as evaluations JavaScriptCore runs against a receiver of the test's.
TEST(PageBridgeEndToEnd, TheSchemePageTalksToTheBridgeThroughJavaScriptCore) {
  const char* argv[] = {"page_bridge_test"};
  InitProcess(1, argv);
  SetBackendMaker(darwin::backend::newBackend);
  base::Result<void> bound =
      Bind(ServiceValue(std::make_shared<Doubler>(), "Doubler", Method("Twice", &Doubler::Twice)));
  ASSERT_TRUE(bound) << bound.error().Message();

  Application& app = App();
  standin::webkit::SchemeTaskRecord served;
  std::string url, received, fiveAgain, thrown;
  base::Result<void> loaded = base::Fail(base::Error::New("not loaded"));
  app.WhenReady([&] {
    base::Go([&] {
      std::shared_ptr<Window> w = NewWindow({.Title = "Bridge"});
      Page& page = *w->Page();
      std::promise<void> finished;
      Unsubscribe stop = page.OnDidFinishLoad([&] { finished.set_value(); });
      loaded = page.LoadURL("orvo://localhost/");
      if (loaded &&
          finished.get_future().wait_for(base::testing::Patience()) != std::future_status::ready)
        loaded = base::Fail(base::Error::New("the page did not finish loading"));
      stop();
      url = page.URL();
      onMain([&] {
        auto& n = dynamic_cast<darwin::backend::window&>(*w->native());
        auto tasks = standin::webkit::SchemeTasks(n.web.get());
        if (!tasks.empty()) served = standin::webkit::SchemeTask(tasks.back());
      });

      // The receiver stands where the page runtime would; the posts are what
      // the runtime sends once its document is ready.
      (void)page.Eval(
          "globalThis.__orvo={got:[],receive(batch){for(const m of batch)this.got.push(m)}};"
          "undefined");
      std::string post = "window.webkit.messageHandlers.orvo.postMessage(";
      auto quoted = [](const std::string& s) { return nlohmann::ordered_json(s).dump(); };
      (void)page.Eval(post + quoted(w->secret() + R"({"t":"dom-ready"})") + ");undefined");
      // Without the window's secret a post is not the runtime's and is dropped.
      (void)page.Eval(post + quoted(R"({"t":"call","id":2,"k":"K","m":"Doubler.Twice","a":[1]})") +
                      ");undefined");
      (void)page.Eval(
          post +
          quoted(w->secret() + R"({"t":"call","id":1,"k":"K","m":"Doubler.Twice","a":[21]})") +
          ");undefined");
      // The bridge flushes from the main thread; ask until the reply is in.
      for (int i = 0; i < 200; ++i) {
        received = evalText(page, "JSON.stringify(__orvo.got)");
        if (received.find(R"(\"t\":\"reply\")") != std::string::npos) break;
        onMain([] {});
      }
      fiveAgain = evalText(page, "return 5");
      base::Result<std::optional<nlohmann::ordered_json>> err =
          page.EvalContext(base::Background(), "throw new Error('no such thing')");
      if (err) {
        thrown = "no error";
      } else if (const EvalError* e = base::As<EvalError>(err.error())) {
        thrown = e->Message;
      } else {
        thrown = "not an EvalError: " + err.error().Message();
      }
      w->Destroy();
      App().Quit();
    });
  });
  base::Result<void> ran = app.Run();
  ASSERT_TRUE(ran) << ran.error().Message();
  ASSERT_TRUE(loaded) << loaded.error().Message();

  EXPECT_EQ(url, "orvo://localhost/");
  EXPECT_EQ(served.status, 404);
  EXPECT_EQ(served.headers["Content-Type"].starts_with("text/html"), true)
      << served.headers["Content-Type"];
  EXPECT_NE(std::string(served.body.begin(), served.body.end()).find("No frontend"),
            std::string::npos);

  // One reply to the call, and the events the bridge sends once the
  // document is ready, in the order they were queued.
  EXPECT_NE(received.find(R"({\"t\":\"reply\",\"id\":1,\"k\":\"K\",\"ok\":true,\"v\":42})"),
            std::string::npos)
      << received;
  EXPECT_NE(received.find(R"(\"n\":\"orvo:locale\")"), std::string::npos) << received;
  EXPECT_EQ(received.find(R"(\"id\":2)"), std::string::npos) << received;
  EXPECT_EQ(fiveAgain, "5");
  EXPECT_EQ(thrown, "no such thing");
}

}  // namespace
}  // namespace orvo
