/*
 * Drives scheme requests from a page through to their recorded responses, then checks how relative
 * page URLs are resolved. A request is served on a task of its own while its responder calls are
 * posted to the main thread, so await steps the backend until Finish has been recorded. viaHandler
 * enters through the window's handler and thus the scheme lookup, while withHandler gives
 * serveScheme a handler picked by the test. The bodies passed to runWith occupy the main thread
 * themselves, so they must not block on a response without stepping the backend.
 */
#include "orvo/window/protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "base/filepath.h"
#include "base/files.h"
#include "base/go.h"
#include "base/http_body.h"
#include "base/std_log.h"
#include "base/testing/patience.h"
#include "orvo/window/page.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace orvo {
namespace {

using testing::WindowApp;

// Records what reaches it, in order, on the main thread.
class recordingResponder final : public platform::SchemeResponder {
 public:
  void Respond(int s, const platform::HeaderMap& h) override {
    calls.push_back("Respond " + std::to_string(s));
    status = s;
    header = httpserve::Header(h);
  }
  void Write(const platform::Bytes& bytes) override {
    calls.push_back("Write " + std::to_string(bytes.size()));
    body.append(bytes.begin(), bytes.end());
    // Runs after the bytes are recorded, so a hook finds this chunk already in calls and body.
    if (onWrite) onWrite();
  }
  void Finish() override {
    calls.push_back("Finish");
    finished = true;
  }
  // Leaves finished unset, and await loops until it is set, so the helpers below suit requests
  // that end in Finish.
  void Fail(base::Error err) override { calls.push_back("Fail " + err.Message()); }

  // Tests compare the whole list, which pins the order and number of calls and, through the sizes
  // in the Write entries, the places where the body was cut.
  std::vector<std::string> calls;
  // Stays 0 until Respond has run, a value that no test expects.
  int status = 0;
  httpserve::Header header;
  std::string body;
  bool finished = false;
  std::function<void()> onWrite;
};

// Each call makes a fresh responder and a context that is never cancelled. A test that wants a
// stopped request replaces Context before serving it.
platform::SchemeRequest request(std::string method, std::string url,
                                platform::HeaderMap header = {}) {
  return {.Context = base::Background(),
          .Method = std::move(method),
          .URL = std::move(url),
          .Header = std::move(header),
          .Responder = std::make_shared<recordingResponder>()};
}

// Main thread: lets the request's task run until the responder has finished.
std::shared_ptr<recordingResponder> await(platform::SchemeRequest& r) {
  // The cast is unchecked: the request must carry the recordingResponder that request() puts in
  // it. Step runs the posted responder calls on this thread, which is why the recorded fields need
  // no lock.
  auto responder = std::static_pointer_cast<recordingResponder>(r.Responder);
  while (!responder->finished) App().backend().Step();
  return responder;
}

// Serves a request through the window's handler, as a page's request comes.
std::shared_ptr<recordingResponder> viaHandler(Window& w, platform::SchemeRequest r) {
  // Takes its own reference to the responder beforehand, since the handler receives r by a mutable
  // reference and await needs nothing else of it.
  platform::SchemeRequest kept = {.Responder = r.Responder};
  w.handler()->SchemeRequest(r);
  return await(kept);
}

// Serves a request with a given handler on a task of its own.
std::shared_ptr<recordingResponder> withHandler(Window& w, httpserve::Handler handler,
                                                platform::SchemeRequest r) {
  // The request is moved to the task below, so await works on one that holds just the shared
  // responder.
  platform::SchemeRequest kept = {.Responder = r.Responder};
  auto task = std::make_shared<platform::SchemeRequest>(std::move(r));
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> taskEnded = ended->get_future();
  // The window reference is moved on into serveScheme rather than kept by the closure; otherwise
  // the task would still hold the window after serveScheme has let go of it and posted the
  // response's end.
  base::Go([window = w.shared_from_this(), handler = std::move(handler), task, ended]() mutable {
    serveScheme(std::move(window), handler, std::move(*task));
    ended->set_value();
  });
  // Stepping comes before the wait on taskEnded. In the other order the main thread would sleep
  // while the task may be waiting for it to take queued chunks.
  std::shared_ptr<recordingResponder> done = await(kept);
  // The task may still be returning from its last post; the application
  // must outlive that.
  taskEnded.wait();
  return done;
}

// Sets an environment variable for the life of the object.
class scopedEnv {
 public:
  // Keeps the pointer, not a copy of the name, so name must outlive the object; the tests pass
  // string literals.
  scopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Puts back what the constructor found, even if the test has changed or removed the variable in
  // between.
  ~scopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty string: the first is
  // undone with unsetenv, the second with setenv.
  std::optional<std::string> old_;
};

// Both variables are set to usable values, so a 404 page and a frontend-based URL show that they
// were ignored. The scoped variables are declared before the WindowApp and are therefore restored
// after it is gone.
TEST(Protocol, NoFrontendAnswersEveryHostOfTheScheme) {
  // This build is a production build: neither variable counts.
  base::Result<std::string> dist = base::MkdirTemp("", "frontend-*");
  ASSERT_TRUE(dist);
  ASSERT_TRUE(base::WriteFile(*dist + "/index.html", "<p>app</p>", 0644));
  scopedEnv frontend("ORVO_FRONTEND_DIST", *dist);
  scopedEnv dev("ORVO_DEV_URL", "http://localhost:5173/app/");
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    for (const char* url : {"orvo://localhost/", "orvo://other/x", "ORVO://LOCALHOST/a.js"}) {
      std::shared_ptr<recordingResponder> r = viaHandler(*w, request("GET", url));
      // The expected size comes from the recorded body itself, so this checks that the page went
      // out in a single Write between Respond and Finish, whatever its length.
      EXPECT_EQ(r->calls, (std::vector<std::string>{
                              "Respond 404", "Write " + std::to_string(r->body.size()), "Finish"}))
          << url;
      EXPECT_EQ(r->header.Get("Content-Type"), "text/html; charset=utf-8") << url;
      EXPECT_NE(r->body.find("<title>No frontend</title>"), std::string::npos) << url;
    }
    EXPECT_EQ(*resolveURL("index.html", developmentRun()), "orvo://localhost/index.html");
    // No scheme is registered, so the list handed to the platform window holds just the built-in
    // one.
    EXPECT_EQ(t.backend().windows().back()->options().Schemes, std::vector<std::string>{"orvo"});
  });
  ASSERT_TRUE(base::RemoveAll(*dist));
}

// Calls frontendHandler with true directly, because this build is a production build and a request
// through the window's handler would get the "No frontend" page.
TEST(Protocol, FrontendFolderOfADevelopmentRun) {
  base::Result<std::string> dist = base::MkdirTemp("", "frontend-*");
  ASSERT_TRUE(dist);
  ASSERT_TRUE(base::WriteFile(*dist + "/index.html", "<p>app</p>", 0644));
  ASSERT_TRUE(base::WriteFile(*dist + "/app.js", "let a;", 0644));
  scopedEnv frontend("ORVO_FRONTEND_DIST", *dist);
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    struct Case {
      const char* url;
      int status;
      const char* type;
      const char* body;
    };
    // "/settings/profile" names no file and has no extension, so it counts as an application route
    // and gets index.html with 200. "/x.js" names no file either, but its extension makes it a
    // missing asset, so it gets 404 instead of HTML.
    const Case cases[] = {
        {"orvo://localhost/", 200, "text/html; charset=utf-8", "<p>app</p>"},
        {"orvo://localhost/settings/profile", 200, "text/html; charset=utf-8", "<p>app</p>"},
        {"orvo://localhost/app.js", 200, "text/javascript; charset=utf-8", "let a;"},
        {"orvo://localhost/x.js", 404, "text/plain; charset=utf-8", "404 page not found\n"},
    };
    for (const Case& c : cases) {
      std::shared_ptr<recordingResponder> r =
          withHandler(*w, frontendHandler(/*development=*/true), request("GET", c.url));
      EXPECT_EQ(r->status, c.status) << c.url;
      EXPECT_EQ(r->header.Get("Content-Type"), c.type) << c.url;
      EXPECT_EQ(r->body, c.body) << c.url;
    }
    // Without the folder, a development run has no frontend either.
    unsetenv("ORVO_FRONTEND_DIST");
    EXPECT_EQ(withHandler(*w, frontendHandler(true), request("GET", "orvo://localhost/"))->status,
              404);
  });
  ASSERT_TRUE(base::RemoveAll(*dist));
}

TEST(Protocol, WriterSendsWholeBuffersInOrder) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    auto writeN = [](size_t n) {
      return [n](httpserve::ResponseWriter& rw, httpserve::Request&) {
        rw.Header().Set("Content-Type", "application/octet-stream");
        std::string bytes(n, 'x');
        // In uneven pieces, so that the buffer fills across writes.
        for (size_t at = 0; at < n; at += 100000) rw.Write(bytes.substr(at, 100000));
      };
    };
    struct Case {
      size_t size;
      std::vector<std::string> calls;
    };
    // 600000 bytes are two chunks of 262144 and a rest of 75712. A body of exactly one chunk must
    // not be followed by an empty Write, and an empty body still gets its Respond 200 before
    // Finish.
    const Case cases[] = {
        {0, {"Respond 200", "Finish"}},
        {10, {"Respond 200", "Write 10", "Finish"}},
        {262144, {"Respond 200", "Write 262144", "Finish"}},
        {600000, {"Respond 200", "Write 262144", "Write 262144", "Write 75712", "Finish"}},
    };
    for (const Case& c : cases) {
      std::shared_ptr<recordingResponder> r =
          withHandler(*w, writeN(c.size), request("GET", "orvo://localhost/big"));
      EXPECT_EQ(r->calls, c.calls) << c.size;
      EXPECT_EQ(r->body.size(), c.size);
    }
  });
}

TEST(Protocol, AFullBufferGoesOutBeforeTheHandlerReturns) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    platform::SchemeRequest req = request("GET", "orvo://localhost/");
    auto responder = std::static_pointer_cast<recordingResponder>(req.Responder);
    auto written = std::make_shared<std::promise<void>>();
    // A promise can be set once, and a second Write would make set_value throw, so the handler
    // must produce exactly one chunk.
    responder->onWrite = [written] { written->set_value(); };
    bool sentEarly = false;
    withHandler(
        *w,
        [&](httpserve::ResponseWriter& rw, httpserve::Request&) {
          rw.Write(std::string(kSchemeChunk, 'a'));
          // The handler holds its task here while the main thread steps in await. If the writer
          // kept a full buffer until the handler returned, this wait would time out and leave
          // sentEarly false.
          sentEarly = written->get_future().wait_for(base::testing::Patience()) ==
                      std::future_status::ready;
        },
        std::move(req));
    // Reading sentEarly needs no lock, since withHandler returns after the task has ended. The
    // same holds for the other locals that handlers capture by reference.
    EXPECT_TRUE(sentEarly);
    EXPECT_EQ(responder->calls,
              (std::vector<std::string>{"Respond 200", "Write 262144", "Finish"}));
  });
}

TEST(Protocol, ContentTypeSniffedUnlessBodiless) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    // The handler sets no Content-Type. With 200 the type is found from the leading "<!DOCTYPE
    // html>"; 204 and 304 have no body to look at, and must not gain the header.
    const std::pair<int, const char*> cases[] = {
        {200, "text/html; charset=utf-8"},
        {204, ""},
        {304, ""},
    };
    for (const auto& [status, type] : cases) {
      std::shared_ptr<recordingResponder> r = withHandler(
          *w,
          [status](httpserve::ResponseWriter& rw, httpserve::Request&) {
            rw.WriteHeader(status);
            if (status == 200) rw.Write("<!DOCTYPE html><p>hi</p>");
          },
          request("GET", "orvo://localhost/"));
      EXPECT_EQ(r->status, status);
      EXPECT_EQ(r->header.Get("Content-Type"), type) << status;
      // Get gives an empty string for an absent header, so the comparison above cannot tell absent
      // from present but empty; Has can.
      EXPECT_EQ(r->header.Has("Content-Type"), *type != '\0') << status;
    }
  });
}

TEST(Protocol, CrossOriginAnswersForTrustedOrigins) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({.Page = {.TrustedOrigins = {"https://app.example"}}});
    std::shared_ptr<Window> all = NewWindow({.Page = {.TrustedOrigins = {"*"}}});
    struct Case {
      Window* window;
      const char* method;
      platform::HeaderMap header;
      bool reachesHandler;
      int status;
      std::map<std::string, std::string> cors;  // expected; "" means absent
    };
    const platform::HeaderMap preflight = {{"Origin", {"https://app.example"}},
                                           {"Access-Control-Request-Method", {"PUT"}},
                                           {"Access-Control-Request-Headers", {"X-Token"}}};
    // A trusted preflight is answered with 204 before the handler. An untrusted one is passed on
    // and gets the handler's 200 without CORS headers, which is what makes a browser refuse it. A
    // trusted GET reaches the handler and has its response headers exposed, without the
    // preflight's Max-Age. The last case shows that "*" does not cover the opaque origin "null".
    const Case cases[] = {
        {w.get(),
         "OPTIONS",
         preflight,
         false,
         204,
         {{"Access-Control-Allow-Origin", "https://app.example"},
          {"Access-Control-Allow-Methods", "PUT"},
          {"Access-Control-Allow-Headers", "X-Token"},
          {"Access-Control-Max-Age", "600"},
          {"Vary", "Origin"}}},
        {w.get(),
         "OPTIONS",
         {{"Origin", {"https://evil.example"}}, {"Access-Control-Request-Method", {"PUT"}}},
         true,
         200,
         {{"Access-Control-Allow-Origin", ""}, {"Access-Control-Allow-Methods", ""}}},
        {w.get(),
         "GET",
         {{"Origin", {"https://app.example"}}},
         true,
         200,
         {{"Access-Control-Allow-Origin", "https://app.example"},
          {"Access-Control-Expose-Headers", "*"},
          {"Access-Control-Max-Age", ""}}},
        {all.get(),
         "OPTIONS",
         {{"Origin", {"null"}}, {"Access-Control-Request-Method", {"PUT"}}},
         true,
         200,
         {{"Access-Control-Allow-Origin", ""}, {"Vary", ""}}},
    };
    for (const Case& c : cases) {
      bool called = false;
      std::shared_ptr<recordingResponder> r = withHandler(
          *c.window,
          [&](httpserve::ResponseWriter& rw, httpserve::Request& req) {
            called = true;
            // The handler can tell which window asked, both from the remote address and from the
            // request's context.
            EXPECT_EQ(req.RemoteAddr, "orvo:" + std::to_string(c.window->ID()));
            EXPECT_EQ(CallerWindow(req.Context).get(), c.window);
            rw.Write("ok");
          },
          request(c.method, "orvo://localhost/api", c.header));
      // at throws when the header is missing, so each case must have an Origin, even one that
      // tests its refusal.
      std::string origin = c.header.at("Origin").front();
      EXPECT_EQ(called, c.reachesHandler) << origin;
      EXPECT_EQ(r->status, c.status) << origin;
      // Checks just the headers a case lists; others in the response go unnoticed.
      for (const auto& [name, value] : c.cors)
        EXPECT_EQ(r->header.Get(name), value) << origin << " " << name;
    }
  });
}

TEST(Protocol, FailuresAnswerWithTheirStatus) {
  std::string logged;
  // The handlers fail on their tasks, but logged is read after withHandler has waited for each
  // task to end.
  base::WriteFunc previous = base::SetLogOutput([&](std::string_view line) { logged += line; });
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    // Throws before anything has been sent, so the answer can still become a 500, and the header
    // the handler had set must be dropped with it.
    auto boom = [](httpserve::ResponseWriter& rw, httpserve::Request&) {
      rw.Header().Set("X-Lost", "1");
      throw std::runtime_error("boom");
    };
    // Throws after choosing 202 and writing, so the status and the bytes written so far stand, and
    // the response still ends with Finish.
    auto lateBoom = [](httpserve::ResponseWriter& rw, httpserve::Request&) {
      rw.WriteHeader(202);
      rw.Write("part");
      throw std::runtime_error("late");
    };
    struct Case {
      httpserve::Handler handler;
      const char* method;
      const char* url;
      int status;
      const char* body;
    };
    // The space in "BAD METHOD" and the broken escape "%zz" are refused with 400 before the
    // handler is called; had boom run, the status would be 500.
    const Case cases[] = {
        {boom, "GET", "orvo://localhost/x", 500, ""},
        {lateBoom, "GET", "orvo://localhost/y", 202, "part"},
        {nullptr, "GET", "other://x/", 404, ""},
        {boom, "BAD METHOD", "orvo://localhost/", 400, ""},
        {boom, "GET", "orvo://localhost/%zz", 400, ""},
    };
    for (const Case& c : cases) {
      std::shared_ptr<recordingResponder> r = withHandler(*w, c.handler, request(c.method, c.url));
      EXPECT_EQ(r->status, c.status) << c.url;
      EXPECT_EQ(r->body, c.body) << c.url;
      EXPECT_FALSE(r->header.Has("X-Lost")) << c.url;
      // An empty expected body marks the cases answered by serveScheme itself, which label the
      // answer as plain text.
      if (*c.body == '\0') {
        EXPECT_EQ(r->header.Get("Content-Type"), "text/plain; charset=utf-8");
      }
    }
    // A scheme without a registered handler, through the window's handler.
    EXPECT_EQ(viaHandler(*w, request("GET", "other://x/"))->status, 404);
  });
  // The installed function refers to the local logged, so the previous output must be back before
  // this test returns.
  base::SetLogOutput(previous);
  EXPECT_NE(logged.find("orvo: panic serving orvo://localhost/x: boom\n"), std::string::npos)
      << logged;
  EXPECT_NE(logged.find("orvo: panic serving orvo://localhost/y: late\n"), std::string::npos);
}

TEST(Protocol, StoppedRequestEndsTheHandlersWrites) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    auto [ctx, cancel] = base::WithCancel(base::Background());
    platform::SchemeRequest req = request("GET", "orvo://localhost/");
    req.Context = ctx;
    // Cancelled before serving starts. The handler runs all the same and learns of the stop from
    // its first Write, and the response must still reach Finish for withHandler to return.
    cancel();
    base::Error seen;
    withHandler(
        *w, [&](httpserve::ResponseWriter& rw, httpserve::Request&) { seen = rw.Write("x").err; },
        std::move(req));
    // Compares by error identity, so the check does not depend on the message text.
    EXPECT_TRUE(base::Is(seen, base::ErrCanceled()));
  });
}

// The variable is set throughout, so the development flag alone decides whether it counts.
TEST(PageURLs, RelativeURLsResolveAgainstTheFrontendOrDevelopmentURL) {
  scopedEnv dev("ORVO_DEV_URL", "http://DevBox.lan:5173/app/");
  struct Case {
    const char* url;
    bool development;
    const char* want;
  };
  // The base path "/app/" ends in a slash, so "index.html" is added below it, while "../x" climbs
  // out to "/x" and keeps its query and fragment. A URL with a scheme comes back untouched, even
  // its "a/../b".
  const Case cases[] = {
      {"index.html", false, "orvo://localhost/index.html"},
      {"index.html", true, "http://DevBox.lan:5173/app/index.html"},
      {"../x?y#z", true, "http://DevBox.lan:5173/x?y#z"},
      {"https://example.com/a/../b", true, "https://example.com/a/../b"},
      {"/settings", false, "orvo://localhost/settings"},
  };
  for (const Case& c : cases) {
    base::Result<std::string> got = resolveURL(c.url, c.development);
    ASSERT_TRUE(got) << c.url;
    EXPECT_EQ(*got, c.want) << c.url;
  }
  // "%zz" is no valid percent escape, so resolving fails instead of passing the text through.
  EXPECT_FALSE(resolveURL("%zz", false));
  EXPECT_TRUE(isDevOrigin("http://devbox.LAN:5173", true));
  EXPECT_FALSE(isDevOrigin("http://devbox.lan:5173", false));
  // The port is part of the origin: 5174 is not the development server at 5173, although the host
  // matches.
  EXPECT_FALSE(isDevOrigin("http://devbox.lan:5174", true));
  // A development origin is trusted in a development run only.
  EXPECT_TRUE(trustDecision("http://devbox.lan:5173/page", false, {}, true));
  EXPECT_FALSE(trustDecision("http://devbox.lan:5173/page", false, {}, false));
}

// The page reports the absolute URL right after the load, and a URL that cannot be resolved makes
// LoadURL itself fail.
TEST(PageURLs, RelativeLoadGoesToTheFrontend) {
  WindowApp t;
  t.runWith([&] {
    std::shared_ptr<Window> w = NewWindow({});
    ASSERT_TRUE(w->Page()->LoadURL("docs/index.html"));
    EXPECT_EQ(w->Page()->URL(), "orvo://localhost/docs/index.html");
    EXPECT_FALSE(w->Page()->LoadURL("%zz"));
  });
}

}  // namespace
}  // namespace orvo
