// What a page meets beyond its own content, over the stand-in's WebKit:
// password challenges and server trust (auth.cpp), website data stores and
// their data (session.cpp, cookies.cpp), and the application scheme's
// responder as WebKit sees it (scheme.cpp).

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <functional>

#include "base/http_body.h"
#include "base/std_log.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/webview/scheme.h"
#include "orvo/internal/darwin/backend/webview/webview_test_support.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/platform/unsupported.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/networking.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"
#include "standin/webkit/security.h"
#include "standin/webkit/webkit.h"

namespace orvo::darwin::backend {
namespace {

namespace wk = standin::webkit;
using testing::PageTest;
using testing::theBackend;

// Drives the backend through a simulated WebKit and checks what the window's handler is asked and
// what WebKit gets back. The tests cover authentication challenges, certificate decisions, data
// stores and the responder of the application scheme. PageTest supplies the handler_ that records
// calls and the make() that opens windows; SchemeTest adds helpers that start a scheme task and
// wait for its request. Much of WebKit's work is queued, so a test has to run wk::RunPending or
// settle before it looks at a late answer.
TEST_F(PageTest, PasswordChallenges) {
  struct Case {
    const char* name;
    wk::ChallengeSpec spec;
    platform::AuthResponse answer;
    bool asked;
    platform::AuthRequest want;
    std::int64_t disposition;
    bool credential;
  };
  const Case cases[] = {
      {"proxy basic",
       {"NSURLAuthenticationMethodHTTPBasic", "proxy.test", 3128, "corp", true},
       {false, "ann", "pw"},
       true,
       {"proxy.test", 3128, "corp", "basic", true},
       0,
       true},
      {"default method",
       {"NSURLAuthenticationMethodDefault", "a.test", 443, "r", false},
       {true, "", ""},
       true,
       {"a.test", 443, "r", "basic", false},
       1,
       false},
      {"digest, empty answer rejects",
       {"NSURLAuthenticationMethodHTTPDigest", "a.test", 80, "r", false},
       {false, "", ""},
       true,
       {"a.test", 80, "r", "digest", false},
       3,
       false},
      {"client certificate",
       {"NSURLAuthenticationMethodClientCertificate", "a.test", 443},
       {},
       false,
       {},
       1,
       false},
      {"server trust without certificate handler",
       {"NSURLAuthenticationMethodServerTrust", "1.2.3.4", 8443},
       {},
       false,
       {},
       1,
       false},
  };
  auto w = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.authRequests.clear();
    handler_.authAnswer = c.answer;
    std::shared_ptr<const wk::ChallengeAnswer> got = wk::Challenge(w->web.get(), c.spec);
    EXPECT_EQ(got->disposition, c.disposition);
    EXPECT_EQ(got->withCredential, c.credential);
    if (c.credential) {
      EXPECT_EQ(got->user, c.answer.Username);
      EXPECT_EQ(got->password, c.answer.Password);
    }
    ASSERT_EQ(handler_.authRequests.size(), c.asked ? 1u : 0u);
    if (!c.asked) continue;
    const platform::AuthRequest& r = handler_.authRequests[0];
    EXPECT_EQ(r.Host, c.want.Host);
    EXPECT_EQ(r.Port, c.want.Port);
    EXPECT_EQ(r.Realm, c.want.Realm);
    EXPECT_EQ(r.Scheme, c.want.Scheme);
    EXPECT_EQ(r.IsProxy, c.want.IsProxy);
  }
}

// A self-signed certificate (DER) for a name.
wk::Der selfSigned(const char* name) {
  // The certificate takes a reference to the key, so both are freed separately at the end.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // Versions count from zero here, so 2 means X.509 v3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // The validity starts a minute ago and ends in an hour, which tolerates a small clock
  // difference.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // Issuer equal to subject, signed with the same key, is what makes the certificate self-signed.
  // The signature has to come after the fields it covers.
  X509_set_issuer_name(cert, subject);
  X509_sign(cert, key, EVP_sha256());
  unsigned char* out = nullptr;
  // With a null out pointer OpenSSL allocates the buffer itself, so it is copied into der and
  // released with OPENSSL_free.
  int n = i2d_X509(cert, &out);
  wk::Der der(out, out + n);
  OPENSSL_free(out);
  X509_free(cert);
  EVP_PKEY_free(key);
  return der;
}

TEST_F(PageTest, ServerTrust) {
  wk::Der trusted = selfSigned("trusted.test");
  wk::Der untrusted = selfSigned("1.2.3.4");
  // With one certificate known to WebKit and the other not, the cases can tell a passed evaluation
  // from a failed one.
  wk::AddTrustedCertificate(trusted);
  struct Case {
    const char* name;
    const wk::Der* cert;
    const char* host;
    std::int64_t port;
    bool accept;
    std::string url;  // empty: CertificateError is not asked
    std::int64_t disposition;
  };
  const Case cases[] = {
      {"trusted", &trusted, "trusted.test", 443, true, "", 1},
      {"self-signed, accepted", &untrusted, "1.2.3.4", 8443, true, "https://1.2.3.4:8443", 0},
      {"self-signed, refused", &untrusted, "1.2.3.4", 443, false, "https://1.2.3.4", 1},
      {"IPv6", &untrusted, "::1", 8443, false, "https://[::1]:8443", 1},
  };
  auto w = make();
  // Without this the handler is not asked about certificates, as the last case of
  // PasswordChallenges shows.
  handler_.handlesCertificateErrors = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_.certificateErrors.clear();
    handler_.acceptCertificate = c.accept;
    // The test owns this trust and releases it at the end of the loop, after the queued evaluation
    // has used it.
    Id trust = wk::NewTrust({*c.cert});
    auto got = wk::Challenge(w->web.get(), {.method = "NSURLAuthenticationMethodServerTrust",
                                            .host = c.host,
                                            .port = c.port,
                                            .serverTrust = trust});
    EXPECT_EQ(got->disposition, -1);  // the evaluation answers later
    wk::RunPending();
    EXPECT_EQ(got->disposition, c.disposition);
    EXPECT_EQ(got->withCredential, c.disposition == 0);
    // ASSERT, because the element is read right below.
    ASSERT_EQ(handler_.certificateErrors.size(), c.url.empty() ? 0u : 1u);
    if (!c.url.empty()) {
      const platform::CertificateError& e = handler_.certificateErrors[0];
      EXPECT_EQ(e.URL, c.url);
      EXPECT_EQ(e.Host, c.host);
      EXPECT_EQ(e.Certificate, *c.cert);
      EXPECT_FALSE(e.Error.empty());
    }
    release(trust);
  }
}

// ---- data stores ----

TEST_F(PageTest, DataStoresAndTheirData) {
  std::vector<std::string> lines;
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { lines.emplace_back(line); });
  platform::AppController& app = theBackend().App();
  // Makes newDataStore take its in-memory path even on a system that has identified stores.
  wk::SetSelectorAvailable("WKWebsiteDataStore", "dataStoreForIdentifier:", false);
  auto ephemeral = app.NewDataStore({.ID = "", .Ephemeral = true});
  ASSERT_TRUE(ephemeral.has_value());
  // An ephemeral store is in memory by request, so the notice about lost persistence must not
  // appear.
  EXPECT_TRUE(lines.empty());
  // This system keeps no identified stores: persistence falls back to memory,
  // said once per process.
  auto persistent = app.NewDataStore({.ID = "5A2C7D3E-8A61-4B5F-9E0D-2F4C6B8A1D3E"});
  auto again = app.NewDataStore({.ID = "5A2C7D3E-8A61-4B5F-9E0D-2F4C6B8A1D3E"});
  base::SetLogOutput(previous);
  ASSERT_TRUE(persistent.has_value());
  // At most one line and not exactly one: two stores were asked for, yet the notice belongs to the
  // process and an earlier test may have used it up.
  EXPECT_LE(lines.size(), 1u);
  for (const std::string& line : lines)
    EXPECT_NE(line.find("keep their data in memory"), std::string::npos);

  platform::WindowOptions o;
  o.DataStore = *persistent;
  auto w = make(o);
  Id store = send(send(w->web.get(), "configuration"), "websiteDataStore");
  // The window must use the in-memory store made above and not WebKit's default one, which the
  // next check rules out by identity.
  EXPECT_FALSE(sendBool(store, "isPersistent"));
  EXPECT_NE(store, send(classNamed("WKWebsiteDataStore"), "defaultDataStore"));

  struct Case {
    const char* name;
    std::uint32_t bits;
    std::vector<std::string> types;
  };
  // The types are listed alphabetically, not in the order of kDataTypes, where the fetch cache
  // comes last of the four.
  const Case cases[] = {
      {"caches",
       platform::SiteData::kCaches,
       {"WKWebsiteDataTypeDiskCache", "WKWebsiteDataTypeFetchCache", "WKWebsiteDataTypeMemoryCache",
        "WKWebsiteDataTypeOfflineWebApplicationCache"}},
      {"cookies and storage",
       platform::SiteData::kCookies | platform::SiteData::kStorage,
       {"WKWebsiteDataTypeCookies", "WKWebsiteDataTypeLocalStorage",
        "WKWebsiteDataTypeSessionStorage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    app.ClearBrowsingData(persistent->get(), {c.bits}, [&](base::Error err) {
      EXPECT_FALSE(err);
      ++calls;
    });
    EXPECT_EQ(calls, 0);  // WebKit answers later
    wk::RunPending();
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(wk::RemovedDataTypes(store).empty());
    // The record grows by one entry per removal, so back() is the entry of this case.
    EXPECT_EQ(wk::RemovedDataTypes(store).back(), c.types);
  }
  // Every kind, those without a bit too, from the default store.
  app.ClearBrowsingData(nullptr, {0x8000001Fu}, nullptr);
  wk::RunPending();
  Id defaults = send(classNamed("WKWebsiteDataStore"), "defaultDataStore");
  ASSERT_FALSE(wk::RemovedDataTypes(defaults).empty());
  // The table in session.cpp names ten types. Fourteen shows that the request went through
  // allWebsiteDataTypes and reached types that have no bit of their own.
  EXPECT_EQ(wk::RemovedDataTypes(defaults).back().size(), 14u);

  bool unsupported = false;
  app.CompileContentRules("id", "[]", "", [&](auto, base::Error err) {
    unsupported = err && err.Message() == platform::ErrUnsupported().Message();
  });
  // Checked without RunPending, so the refusal has to come inside the call.
  EXPECT_TRUE(unsupported);
  (*again)->Close();
  (*ephemeral)->Close();
}

// ---- the scheme responder ----

struct TaskRun {
  // What one scheme task leaves behind: its window, the task as WebKit knows it, and the request
  // the handler got. A null Responder in request means that nothing has reached the handler yet.
  std::shared_ptr<window> w;
  Id task = 0;
  platform::SchemeRequest request;
};

// Starts scheme tasks in one window shared by the runs of a test. start() picks up a request that
// is delivered inside WebKit's call; for a streamed body the caller goes on with settle(), which
// pumps the main queue until the task has an outcome.
class SchemeTest : public PageTest {
 protected:
  // Starts a request of the page and keeps what the handler got.
  TaskRun start(const char* url = "orvo://app/index.html", Id body = 0, Id stream = 0,
                std::vector<std::pair<std::string, std::string>> headers = {}) {
    if (w_ == nullptr) {
      platform::WindowOptions o;
      o.Schemes = {"orvo"};
      w_ = make(o);
    }
    TaskRun run;
    run.w = w_;
    // Leftovers of an earlier run would otherwise be taken for this run's request.
    handler_.schemeRequests.clear();
    Id request = standin::darwin::NewUrlRequest(url, body != 0 || stream != 0 ? "POST" : "",
                                                headers, body, stream);
    run.task = wk::StartSchemeTask(w_->web.get(), request);
    release(request);
    take(run);
    return run;
  }
  // Runs the main thread's queues until the handler has a request or the
  // task ended; for a body stream, read on a background thread.
  void settle(TaskRun& run) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Three outcomes end the wait: the handler got the request, the task was finished without it
    // (the 413 answer), or it failed. The 60 second deadline keeps a lost answer from hanging the
    // test.
    while (run.request.Responder == nullptr && !wk::SchemeTask(run.task).finished &&
           !wk::SchemeTask(run.task).failed && std::chrono::steady_clock::now() < deadline) {
      theBackend().Step();
      take(run);
    }
  }
  // Moves the request the handler got, if any, into run.
  void take(TaskRun& run) {
    if (handler_.schemeRequests.empty()) return;
    // Moved out, so the run holds the responder and the body from here on.
    run.request = std::move(handler_.schemeRequests[0]);
    handler_.schemeRequests.clear();
  }
  std::shared_ptr<window> w_;
};

TEST_F(SchemeTest, AnswersReachWebKitInOrder) {
  using Step = std::function<void(platform::SchemeResponder&)>;
  auto respond = [](int status) {
    return Step([status](platform::SchemeResponder& r) {
      // Two values under one name, so the head that is sent includes a repeated header.
      r.Respond(status, {{"X-A", {"1", "2"}}});
    });
  };
  auto write = [](std::string text) {
    return Step([text](platform::SchemeResponder& r) { r.Write({text.begin(), text.end()}); });
  };
  Step finish = [](platform::SchemeResponder& r) { r.Finish(); };
  Step fail = [](platform::SchemeResponder& r) { r.Fail(base::Error::New("boom")); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::int64_t status;
    std::string body;
    int dataCalls;
    bool finished;
    std::string failure;
  };
  // The steps run in order against a fresh task. In the third case the first write sends the
  // missing 200 head, then "ab" and "c" arrive as two data calls that make "abc". In the fifth,
  // the failure ends the task, so the finish and the write behind it have no effect.
  const Case cases[] = {
      {"finish alone", {finish}, 200, "", 0, true, ""},
      {"empty write sends nothing", {write(""), finish}, 200, "", 0, true, ""},
      {"write supplies the head", {write("ab"), write("c"), finish}, 200, "abc", 2, true, ""},
      {"second respond ignored",
       {respond(404), respond(500), write("x"), finish},
       404,
       "x",
       1,
       true,
       ""},
      {"fail after writes",
       {respond(200), write("x"), fail, finish, write("y")},
       200,
       "x",
       1,
       false,
       "boom"},
      {"nothing after finish", {finish, write("late"), fail}, 200, "", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskRun run = start();
    ASSERT_NE(run.request.Responder, nullptr);
    for (const Step& s : c.steps) s(*run.request.Responder);
    // A reference into the simulated WebKit's record of this task, read after the steps have run.
    const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body);
    EXPECT_EQ(r.dataCalls, c.dataCalls);
    EXPECT_EQ(r.finished, c.finished);
    EXPECT_EQ(r.failure, c.failure);
    if (!c.failure.empty()) {
      // The application's error text travels in an NSError of the framework's own domain.
      EXPECT_EQ(r.failureDomain, "orvo");
      EXPECT_EQ(r.failureCode, -1);
    }
    // WebKit must not get a second head, even where a case responds twice.
    EXPECT_LE(r.responses, 1);
  }
}

TEST_F(SchemeTest, StopEndsTheRequest) {
  TaskRun run = start();
  // The context is live until WebKit stops the task; the stop cancels it, which is how the
  // application learns that the answer is no longer wanted.
  EXPECT_FALSE(run.request.Context.Err());
  wk::StopSchemeTask(run.w->web.get(), run.task);
  EXPECT_TRUE(run.request.Context.Err());
  // The stand-in stops the program on any answer to a stopped task.
  run.request.Responder->Write({1, 2});
  run.request.Responder->Finish();
  run.request.Responder->Fail(base::Error::New("late"));
  // Zero also shows that the late Write did not send the head it would supply on a running task.
  EXPECT_EQ(wk::SchemeTask(run.task).responses, 0);
}

TEST_F(SchemeTest, RequestsAreReadWhole) {
  // 200 KiB at no more than 64 KiB a read takes at least four reads, so joining the pieces is
  // tested too.
  std::vector<std::uint8_t> bytes(200 * 1024);
  // The factor 7 is odd, so the pattern runs through 256 different values before it repeats, and a
  // small shift or gap shows up.
  for (std::size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<std::uint8_t>(i * 7);
  Id stream = standin::darwin::NewInputStream(bytes);
  TaskRun run = start("orvo://app/upload", 0, stream,
                      {{"x-token", "a"}, {"X-TOKEN", "b"}, {"content-TYPE", "text/plain"}});
  // The stream is read off the main thread: the request reaches the handler
  // from the main thread's queue, never inside WebKit's call.
  EXPECT_EQ(run.request.Responder, nullptr);
  settle(run);
  ASSERT_NE(run.request.Body, nullptr);
  EXPECT_EQ(run.request.Method, "POST");
  EXPECT_EQ(run.request.URL, "orvo://app/upload");
  // The limit of 1 MiB lies well above the 200 KiB sent, so it does not cut the body.
  base::Result<std::string> body = base::ReadAll(*run.request.Body, 1 << 20);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(body->begin(), body->end()), bytes);
  for (const standin::darwin::Call& call :
       standin::darwin::ObjectAt(stream).CallsTo("read:maxLength:")) {
    EXPECT_LE(std::get<standin::darwin::Word>(call.args[0]), 64u * 1024);
  }
  EXPECT_TRUE(standin::darwin::ObjectAs<standin::darwin::InputStreamObject>(stream).WasClosed());
  // Header names are brought to one spelling and their values joined: "x-token" and "X-TOKEN"
  // become two values under "X-Token".
  EXPECT_EQ(run.request.Header["X-Token"].size(), 2u);
  EXPECT_EQ(run.request.Header["Content-Type"], std::vector<std::string>{"text/plain"});
  release(stream);

  TaskRun get = start("orvo://app/plain");
  // The request was made with an empty method string, and the handler still sees GET, with a null
  // body rather than an empty one.
  EXPECT_EQ(get.request.Method, "GET");
  EXPECT_EQ(get.request.Body, nullptr);
  get.request.Responder->Finish();
}

TEST_F(SchemeTest, AFailingBodyStreamFailsTheTask) {
  std::vector<std::uint8_t> bytes(100 * 1024, 1);
  // The stream breaks after 70 KiB: past a first full read of 64 KiB and before the end at 100
  // KiB, so part of the body had been read already.
  Id stream = standin::darwin::NewInputStream(bytes, 70 * 1024);
  TaskRun run = start("orvo://app/upload", 0, stream);
  settle(run);
  release(stream);
  // A request with a broken body is not shown to the application; the task fails with the stream's
  // own message.
  EXPECT_EQ(run.request.Responder, nullptr);
  const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.failureDomain, "orvo");
  EXPECT_EQ(r.failure, "The stream failed");
}

// A body above the cap, in memory or streamed, is answered 413 and never
// reaches the application; a stream is read no further than the cap.
TEST_F(SchemeTest, BodiesAboveTheCapAreAnswered413) {
  // The two sizes sit on both sides of the limit: 33,554,433 bytes are refused and 33,554,432 are
  // accepted.
  std::vector<std::uint8_t> over(static_cast<std::size_t>(kMaxSchemeBody) + 1, 'x');
  std::vector<std::uint8_t> at(static_cast<std::size_t>(kMaxSchemeBody), 'y');
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    bool streamed;
    int status;
  };
  const Case cases[] = {
      {"in memory, one byte over", &over, false, 413},
      {"streamed, one byte over", &over, true, 413},
      {"streamed, at the cap", &at, true, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Id body = c.streamed ? 0 : nsData(*c.bytes);
    Id stream = c.streamed ? standin::darwin::NewInputStream(*c.bytes) : 0;
    TaskRun run = start("orvo://app/upload", body, stream);
    // A request with a body in memory may have its outcome already, and then the loop inside ends
    // at once.
    settle(run);
    const wk::SchemeTaskRecord& r = wk::SchemeTask(run.task);
    if (c.status == 413) {
      EXPECT_EQ(run.request.Responder, nullptr);
      EXPECT_EQ(r.status, 413);
      EXPECT_TRUE(r.finished);
      EXPECT_TRUE(r.body.empty());
    } else {
      ASSERT_NE(run.request.Body, nullptr);
      // The reader's limit is one above the cap, so a body of exactly the cap is not stopped by
      // the test's own limit.
      base::Result<std::string> read = base::ReadAll(*run.request.Body, kMaxSchemeBody + 1);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->size(), c.bytes->size());
      run.request.Responder->Finish();
      // Finish without Respond supplies the 200.
      EXPECT_EQ(r.status, 200);
    }
    if (stream != 0) {
      std::uint64_t asked = 0;
      for (const standin::darwin::Call& call :
           standin::darwin::ObjectAt(stream).CallsTo("read:maxLength:")) {
        asked += std::get<standin::darwin::Word>(call.args[0]);
      }
      // Adds up the sizes asked for, not the bytes received. One extra read of 64 KiB is allowed,
      // because the reader has to look past the cap to learn that a body is too long: 33,554,432 +
      // 65,536 bytes at the most.
      EXPECT_LE(asked, static_cast<std::uint64_t>(kMaxSchemeBody) + 64 * 1024);
      EXPECT_TRUE(
          standin::darwin::ObjectAs<standin::darwin::InputStreamObject>(stream).WasClosed());
      release(stream);
    }
  }
}

TEST_F(SchemeTest, ClosedWindowsAnswer503) {
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  auto w = make(o);
  // The test's own reference keeps the native view usable after Close, as WebKit may still start a
  // task for it.
  Id web = retain(w->web.get());
  w->Close();
  Id request = standin::darwin::NewUrlRequest("orvo://app/", "", {}, 0, 0);
  Id task = wk::StartSchemeTask(web, request);
  release(request);
  // The answer comes at once and without the handler, since the window that would forward the
  // request is closed.
  EXPECT_EQ(wk::SchemeTask(task).status, 503);
  EXPECT_TRUE(wk::SchemeTask(task).finished);
  EXPECT_TRUE(handler_.schemeRequests.empty());
  release(web);
}

TEST_F(SchemeTest, DispositionCacheIsBounded) {
  // The cache is process-wide: fill it to 65 addresses from wherever it is.
  std::string last;
  // Tests that ran earlier may have left addresses in the cache, so the loop goes by the count and
  // not by the number of rounds. An address already cached adds nothing, and the next number is
  // tried.
  for (int i = 0; cachedDispositions() < 65; i++) {
    last = "orvo://app/" + std::to_string(i);
    TaskRun run = start(last.c_str());
    // The lower-case name checks that the header is found whatever its spelling.
    run.request.Responder->Respond(200, {{"content-disposition", {"attachment"}}});
    run.request.Responder->Finish();
  }
  EXPECT_EQ(cachedDisposition(last), "attachment");
  TaskRun next = start("orvo://app/next");
  next.request.Responder->Finish();
  // At 65 addresses the next new one empties the cache before it is stored, which leaves just
  // itself.
  EXPECT_EQ(cachedDispositions(), 1);
  // An empty value and no value differ: "next" was answered without the header and is cached as
  // empty, while the dropped address gives nullopt. decideResponse relies on this to recognise
  // scheme answers.
  EXPECT_EQ(cachedDisposition("orvo://app/next"), "");
  EXPECT_FALSE(cachedDisposition(last).has_value());
}

// A page load of the application scheme commits through the scheme task and
// takes its title from the body.
TEST_F(SchemeTest, SchemeLoadsServeThePage) {
  platform::WindowOptions o;
  o.Schemes = {"orvo"};
  w_ = make(o);
  w_->LoadURL("orvo://localhost/");
  wk::RunPending();
  // The page load itself produces the request, without start(); the handler keeps it unanswered
  // until the test responds.
  ASSERT_EQ(handler_.schemeRequests.size(), 1u);
  platform::SchemeRequest r = std::move(handler_.schemeRequests[0]);
  // The navigation must not commit before the response head is there.
  EXPECT_EQ(handler_.count("NavigationCommitted:orvo://localhost/"), 0);
  r.Responder->Respond(404, {{"Content-Type", {"text/html; charset=utf-8"}}});
  std::string page = "<title>No frontend</title>";
  r.Responder->Write({page.begin(), page.end()});
  r.Responder->Finish();
  // A 404 with a body is still a page: it commits, sets its title and finishes like other loads.
  EXPECT_EQ(handler_.count("NavigationCommitted:orvo://localhost/"), 1);
  EXPECT_EQ(handler_.count("TitleChanged:No frontend"), 1);
  EXPECT_EQ(handler_.count("LoadFinished"), 1);
  Id task = wk::SchemeTasks(w_->web.get()).back();
  EXPECT_EQ(wk::SchemeTask(task).status, 404);
  EXPECT_EQ(wk::SchemeTask(task).headers.at("Content-Type"), "text/html; charset=utf-8");
}

}  // namespace
}  // namespace orvo::darwin::backend
