// The stand-in engine's own checks, driven by hand-made requests so that they
// do not lean on the client that is tested against them.

#include "standin/zib/engine.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/json.h"
#include "base/process.h"
#include "standin/zib/serve.h"
#include "standin/zib/signature_check.h"
#include "standin/zib/state.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

// A throwaway P-256 key pair that plays the device's side of pairing and signing. It owns the
// OpenSSL key and frees it in the destructor, so the helpers below take it by const reference. A
// copy would hold the same handle and free it a second time.
struct Key {
  Key() : pkey(EVP_EC_gen("P-256")) {
    size_t length = 0;
    // With no buffer, this call reports only how long the encoded public key is. The second call
    // then fills `point`, which has to be resized first because OpenSSL writes straight into its
    // storage.
    EVP_PKEY_get_octet_string_param(pkey, "encoded-pub-key", nullptr, 0, &length);
    point.resize(length);
    EVP_PKEY_get_octet_string_param(
        pkey, "encoded-pub-key", reinterpret_cast<unsigned char*>(point.data()), length, &length);
  }
  ~Key() { EVP_PKEY_free(pkey); }

  // Returns the ECDSA signature over the SHA-256 digest of `text`, in DER form. The signature
  // contains a random value, so signing the same text twice gives different bytes and a test can
  // verify a signature but not compare it with a fixed one.
  std::string sign(std::string_view text) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, pkey);
    // Asked without a buffer, OpenSSL gives the largest size a signature by this key can take, not
    // the size of the one about to be made.
    EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()),
                   text.size());
    std::string der(length, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(der.data()), &length,
                   reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EVP_MD_CTX_free(ctx);
    // A DER signature's length varies by a few bytes with the values of its two integers. `length`
    // now holds what was really written, and without the cut the trailing zero bytes would be sent
    // as part of the signature.
    der.resize(length);
    return der;
  }

  EVP_PKEY* pkey;
  // The public key as an X9.63 point, raw bytes. Tests send it in base64 as "publicKey" and pass
  // it raw to FingerprintOf.
  std::string point;
};

// Gives each test its own engine on a free port, a clock that the test moves by hand and an HTTP
// client for that port. A test normally calls pair() first, then signs each request with the same
// key and a nonce not used before.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest()
      : engine_(std::move(*Engine::Start({.clock = &clock_}))),
        http_("127.0.0.1", engine_->Port()) {}

  // Builds the three signature headers for one request. The timestamp is the test clock's time in
  // Unix milliseconds, so headers made before an Advance carry the older time. "X-Zib-Device" is
  // left to the caller, because a pairing request has no device id yet.
  httplib::Headers signedHeaders(const Key& key, std::string_view method, std::string_view target,
                                 std::string_view body, std::string nonce) {
    const std::string timestamp = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
            .count());
    // The signature covers method, target with its query, timestamp, nonce and body. The caller
    // must therefore send exactly the strings it passed here, since a changed query or body no
    // longer matches.
    const std::string der = key.sign(SignedText(method, target, timestamp, nonce, body));
    return {{"X-Zib-Timestamp", timestamp},
            {"X-Zib-Nonce", nonce},
            {"X-Zib-Signature", base::base64::Encode(der, base::base64::kStd)}};
  }

  // A GET of target signed by key for the paired device.
  httplib::Result deviceGet(const Key& key, const std::string& device, const std::string& target,
                            const std::string& nonce) {
    // The empty body is signed too, as it is one of the parts of the signed text.
    httplib::Headers headers = signedHeaders(key, "GET", target, "", nonce);
    headers.emplace("X-Zib-Device", device);
    return http_.Get(target, headers);
  }

  // Pairs `key` with a fresh code; the device id.
  std::string pair(const Key& key) {
    std::string line = *engine_->IssuePairing({});
    // The prefix "zibapp:1:" is nine characters long; what follows it is JSON in unpadded URL-safe
    // base64.
    std::string json = *base::base64::Decode(line.substr(9), base::base64::kRawURL);
    const std::string code = base::ParseJSON(json)->at("code").get<std::string>();
    const std::string body =
        base::Json{{"code", code},
                   {"name", "n"},
                   {"publicKey", base::base64::Encode(key.point, base::base64::kStd)}}
            .dump();
    // The request is signed with the very key whose public half is in the body, and names no
    // device. Building the nonce from the one-time code keeps it distinct when a test pairs more
    // than once.
    auto res =
        http_.Post("/api/pair", signedHeaders(key, "POST", "/api/pair", body, "pair-" + code), body,
                   "application/json");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a string.
    EXPECT_EQ(res->status, 200) << res->body;
    return base::ParseJSON(res->body)->at("deviceId").get<std::string>();
  }

  // The order of these members matters. The engine borrows the clock, so the clock is declared
  // first and destroyed last, and the client is built from the port of an engine that already
  // runs.
  base::FakeClock clock_;
  std::unique_ptr<Engine> engine_;
  httplib::Client http_;
};

TEST_F(EngineTest, PairingStringCarriesOriginCodeAndExpiry) {
  std::string line = *engine_->IssuePairing({.ttl = 90s});
  ASSERT_TRUE(line.starts_with("zibapp:1:"));
  base::Json payload =
      *base::ParseJSON(*base::base64::Decode(line.substr(9), base::base64::kRawURL));
  EXPECT_EQ(payload["url"], engine_->Origin());
  // Reading the time after the code was issued still gives the exact moment of issue, since the
  // clock moves only when a test advances it. A ttl of 90 s must then give an expiry of exactly
  // now + 90000 ms.
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
          .count();
  EXPECT_EQ(payload["exp"].get<int64_t>(), now + 90000);
}

// Sends one good request and then four that each break a single rule, so that each refusal can be
// traced to its own check.
TEST_F(EngineTest, SignedRequestsAreCheckedFromWhatArrived) {
  Key key;
  const std::string device = pair(key);
  ASSERT_EQ(engine_->Devices().at(0).fingerprint, FingerprintOf(key.point));

  // These headers are sent twice unchanged. The first call uses up nonce "n1", so the second fails
  // although its signature and timestamp are still right.
  httplib::Headers me = signedHeaders(key, "GET", "/api/me?x=1", "", "n1");
  me.emplace("X-Zib-Device", device);
  EXPECT_EQ(http_.Get("/api/me?x=1", me)->status, 200);
  EXPECT_EQ(http_.Get("/api/me?x=1", me)->status, 401);  // the same nonce again

  // Signed for "/api/me" but sent with "?x=2" added, which shows that the query is part of what is
  // verified.
  httplib::Headers otherPath = signedHeaders(key, "GET", "/api/me", "", "n2");
  otherPath.emplace("X-Zib-Device", device);
  EXPECT_EQ(http_.Get("/api/me?x=2", otherPath)->status, 401);

  httplib::Headers late = signedHeaders(key, "GET", "/api/me", "", "n3");
  late.emplace("X-Zib-Device", device);
  // The headers were signed before this step, so their timestamp is now six minutes old, one more
  // than the default window of five.
  clock_.Advance(6min);
  EXPECT_EQ(http_.Get("/api/me", late)->status, 401);

  // Signed after the clock moved, so the timestamp is fresh and the unknown device id is the only
  // thing wrong. An id that was never paired gets the same "revoked" refusal as a device that was
  // removed.
  httplib::Headers unknown = signedHeaders(key, "GET", "/api/me", "", "n4");
  unknown.emplace("X-Zib-Device", "dev-nobody");
  EXPECT_EQ(http_.Get("/api/me", unknown)->status, 403);
  // Comparing the whole map also proves that nothing else was refused: the pairing and the first
  // request add no entry, and each failure is counted under one code only.
  EXPECT_EQ(
      engine_->Refusals(),
      (std::map<std::string, int>{
          {"replayed-nonce", 1}, {"bad-signature", 1}, {"stale-request", 1}, {"revoked", 1}}));
}

// Claims one code twice with a key whose fingerprint is not the one the code demands, first while
// the code is valid and then after it has expired.
TEST_F(EngineTest, ExpiredCodeAndForeignFingerprintAreRefused) {
  Key key;
  std::string line =
      *engine_->IssuePairing({.ttl = 1min, .fingerprint = "0000-0000-0000-0000-0000"});
  const std::string code =
      base::ParseJSON(*base::base64::Decode(line.substr(9), base::base64::kRawURL))
          ->at("code")
          .get<std::string>();
  const std::string body =
      base::Json{{"code", code},
                 {"name", "n"},
                 {"publicKey", base::base64::Encode(key.point, base::base64::kStd)}}
          .dump();
  auto mismatch = http_.Post("/api/pair", signedHeaders(key, "POST", "/api/pair", body, "a"), body,
                             "application/json");
  EXPECT_EQ(mismatch->status, 403);
  // Two minutes is past the code's one minute but inside the five-minute signature window, so the
  // next refusal is about the code and not about a stale request.
  clock_.Advance(2min);
  // The fingerprint is still the wrong one, yet the answer expected is "expired-code". This pins
  // two things: expiry is reported ahead of the mismatch, and the refused first claim did not use
  // the code up. The new nonce "b" keeps the replay check out of it.
  auto expired = http_.Post("/api/pair", signedHeaders(key, "POST", "/api/pair", body, "b"), body,
                            "application/json");
  EXPECT_EQ(expired->status, 400);
  EXPECT_EQ(expired->body, R"({"error":"expired-code"})");
}

// The route is registered without a query and called with one. The handler echoes the target,
// which shows that matching ignores the query while the handler still receives it.
TEST_F(EngineTest, RoutesServeActiveDevicesOnly) {
  engine_->Route("GET", "/api/tasks", [](const Call& call) {
    return Answer{.body = R"({"target":")" + call.target + "\"}"};
  });
  Key key;
  const std::string device = pair(key);
  httplib::Headers headers = signedHeaders(key, "GET", "/api/tasks?limit=2", "", "r1");
  headers.emplace("X-Zib-Device", device);
  auto served = http_.Get("/api/tasks?limit=2", headers);
  EXPECT_EQ(served->body, R"({"target":"/api/tasks?limit=2"})");

  // The new status counts from the next request on, without pairing again. The body below must be
  // the refusal and not the echoed target, so a pending device does not reach the handler.
  engine_->SetDeviceStatus(device, "pending");
  headers = signedHeaders(key, "GET", "/api/tasks", "", "r2");
  headers.emplace("X-Zib-Device", device);
  auto pending = http_.Get("/api/tasks", headers);
  EXPECT_EQ(pending->status, 403);
  EXPECT_EQ(pending->body, R"({"error":"pending"})");
}

// A quota reading the world holds is served as taken by the engine's clock,
// its reset times moved with it, so the demo's usage and reset times read as
// of today; a source without a reading stays without one.
TEST_F(EngineTest, QuotaReadingsOfTheAISourcesAreAsOfTheEnginesClock) {
  ServeEndpoints(*engine_);
  // Source "a" has a reading taken at 1000 whose first window resets at 4000, 3000 ms later; its
  // second window has no reset time. Source "b" has `quotaAt` 0, which stands for no reading.
  ASSERT_TRUE(engine_->Data().Load(R"({"ais": [
      {"id": "a", "quotaAt": 1000, "quota": [{"window": "5h", "used": 42, "resetsAt": 4000},
                                              {"window": "week", "used": 7}]},
      {"id": "b", "quotaAt": 0, "quota": []}]})"));
  Key key;
  const std::string device = pair(key);
  httplib::Headers headers = signedHeaders(key, "GET", "/app/ais", "", "q1");
  headers.emplace("X-Zib-Device", device);
  auto served = http_.Get("/app/ais", headers);
  ASSERT_EQ(served->status, 200) << served->body;
  const base::Json sources = base::ParseJSON(served->body)->at("sources");
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now().time_since_epoch())
          .count();
  EXPECT_EQ(sources[0]["quotaAt"], now);
  // The distance between reading and reset is kept while both move: 4000 - 1000 = 3000, so the
  // reset is served as now + 3000.
  EXPECT_EQ(sources[0]["quota"][0]["resetsAt"], now + 3000) << "three seconds after the reading";
  EXPECT_EQ(sources[0]["quota"][0]["used"], 42);
  // A window without a reset time must not be given one by the shift.
  EXPECT_FALSE(sources[0]["quota"][1].contains("resetsAt"));
  EXPECT_EQ(sources[1]["quotaAt"], 0);
  // The shift is made on the answer only. The stored reading keeps its original times, so the
  // engine's present time must not turn up in the world's text.
  EXPECT_EQ(engine_->Data().Read("ais").find(std::to_string(now)), std::string::npos)
      << "the world keeps its own reading";
}

// A new task keeps the seat and the folder it was given.
TEST_F(EngineTest, ANewTaskKeepsItsSeatAndFolder) {
  ServeEndpoints(*engine_);
  // The seat "ro" comes first but cannot lead. That makes the default chosen further down
  // meaningful: taking simply the first seat would give "ro" instead of "codex".
  ASSERT_TRUE(engine_->Data().Load(
      R"({"seats": {"seats": [{"name": "ro"}, {"name": "codex", "canLead": true}]}, "tasks": []})"));
  Key key;
  const std::string device = pair(key);
  const std::string body =
      R"({"prompt": "Fix the upload", "seat": "codex", "cwd": "/Users/demo/src/app"})";
  httplib::Headers headers = signedHeaders(key, "POST", "/api/tasks", body, "t1");
  headers.emplace("X-Zib-Device", device);
  auto made = http_.Post("/api/tasks", headers, body, "application/json");
  ASSERT_EQ(made->status, 200) << made->body;
  const base::Json tasks = *base::ParseJSON(engine_->Data().Read("tasks"));
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["seat"], "codex");
  // The request calls the folder "cwd", while the stored task calls it "dir".
  EXPECT_EQ(tasks[0]["dir"], "/Users/demo/src/app");

  // Left to the engine, a task goes to its first seat that can lead.
  const std::string plain = R"({"prompt": "Tidy up"})";
  headers = signedHeaders(key, "POST", "/api/tasks", plain, "t2");
  headers.emplace("X-Zib-Device", device);
  ASSERT_EQ(http_.Post("/api/tasks", headers, plain, "application/json")->status, 200);
  // New tasks are appended, so the second one made is at index 1 and the third, below, at index 2.
  EXPECT_EQ(base::ParseJSON(engine_->Data().Read("tasks"))->at(1)["seat"], "codex");

  // Without a title, the prompt's first 40 characters are the title, cut
  // between characters.
  const std::string wide =
      R"({"prompt": "把发布流程里所有和上传重试相关的代码整理一遍，包括客户端、服务器端和测试脚本，确认不会丢数据"})";
  headers = signedHeaders(key, "POST", "/api/tasks", wide, "t3");
  headers.emplace("X-Zib-Device", device);
  ASSERT_EQ(http_.Post("/api/tasks", headers, wide, "application/json")->status, 200);
  // The expected title is 40 characters, punctuation included, but 120 bytes, as each of these
  // characters takes three bytes in UTF-8. A cut at 40 bytes would fall inside the fourteenth
  // character and leave broken text.
  EXPECT_EQ(base::ParseJSON(engine_->Data().Read("tasks"))->at(2)["title"],
            "把发布流程里所有和上传重试相关的代码整理一遍，包括客户端、服务器端和测试脚本，确");
}

// A long history is paged from its end: the latest events before the
// cursor, oldest first, with the chat's first and last numbers.
TEST_F(EngineTest, HistoryPagesALongChatFromItsEnd) {
  ServeEndpoints(*engine_);
  base::Json events = base::Json::array();
  for (int id = 1; id <= 120; ++id) events.push_back({{"id", id}, {"kind", "in"}});
  ASSERT_TRUE(engine_->Data().Load(base::Json{{"events", events}}.dump()));
  Key key;
  const std::string device = pair(key);
  struct Case {
    std::string target;
    int first, last;
  };
  // Without a limit a page holds 50 events, so the first case is 71 to 120. `before` is exclusive:
  // a client passes the first id it has, 71, and gets 21 to 70. The last case asks for 50 events
  // where only ten remain and gets a short page.
  const Case cases[] = {{"/api/history", 71, 120},
                        {"/api/history?limit=10", 111, 120},
                        {"/api/history?before=71", 21, 70},
                        {"/api/history?before=11&limit=50", 1, 10}};
  int nonce = 0;
  for (const Case& c : cases) {
    auto page = deviceGet(key, device, c.target, "h" + std::to_string(++nonce));
    ASSERT_EQ(page->status, 200) << page->body;
    const base::Json body = *base::ParseJSON(page->body);
    // Must stop the test when the page is empty, because front() and back() on an empty JSON array
    // are undefined.
    ASSERT_FALSE(body["events"].empty()) << c.target;
    EXPECT_EQ(body["events"].front()["id"], c.first) << c.target;
    EXPECT_EQ(body["events"].back()["id"], c.last) << c.target;
    EXPECT_EQ(body["events"].size(), static_cast<size_t>(c.last - c.first + 1)) << c.target;
    // These two describe the whole chat and not the page, so they stay 1 and 120 in every case. A
    // client can tell from `oldest` whether there is more to fetch.
    EXPECT_EQ(body["oldest"], 1);
    EXPECT_EQ(body["watermark"], 120);
  }
}

// A task's detail is the task and its timeline from a position on: an entry
// number, or a time when the position is past every entry's number.
TEST_F(EngineTest, TaskDetailSendsTheTimelineFromAPosition) {
  ServeEndpoints(*engine_);
  base::Json timeline = base::Json::array();
  // Numbers run from 1 to 5 and times from 1000 to 5000, far enough apart that a position can be
  // told to be one or the other. The text holds characters that JSON encoders may write in more
  // than one way.
  for (int id = 1; id <= 5; ++id) {
    timeline.push_back({{"id", id}, {"kind", "report"}, {"at", 1000 * id}, {"text", "<b>&"}});
  }
  const base::Json task = {{"id", 7}, {"title", "Seven"}, {"status", "idle"}};
  // The nested braces decide the JSON type: a list of pairs that each start with a string becomes
  // an object, as "timelines" does, and the list of task objects becomes an array. Timelines are
  // keyed by the task's number as a string.
  ASSERT_TRUE(engine_->Data().Load(base::Json{
      {"tasks", {task, {{"id", 8}, {"title", "Eight"}}}},
      {"timelines", {{"7", timeline}}}}.dump()));
  Key key;
  const std::string device = pair(key);
  struct Case {
    std::string target;
    std::vector<int> ids;
  };
  // Both kinds of position are inclusive. 4 is an entry number and gives 4 and 5; 3000 is above
  // the highest number, 5, so it is read as a time and gives the entries at 3000, 4000 and 5000.
  // 9000 is later than every entry and gives none. Task 8 has no timeline stored and must still
  // answer with an empty array.
  const Case cases[] = {{"/api/tasks/7", {1, 2, 3, 4, 5}}, {"/api/tasks/7?from=0", {1, 2, 3, 4, 5}},
                        {"/api/tasks/7?from=4", {4, 5}},   {"/api/tasks/7?from=3000", {3, 4, 5}},
                        {"/api/tasks/7?from=9000", {}},    {"/api/tasks/8", {}}};
  int nonce = 0;
  for (const Case& c : cases) {
    auto read = deviceGet(key, device, c.target, "t" + std::to_string(++nonce));
    ASSERT_EQ(read->status, 200) << c.target;
    const base::Result<base::Json> body = base::ParseJSON(read->body);
    ASSERT_TRUE(body.has_value()) << read->body;
    EXPECT_EQ((*body)["task"]["id"], c.target.starts_with("/api/tasks/7") ? 7 : 8);
    ASSERT_TRUE((*body)["timeline"].is_array()) << read->body;
    std::vector<int> ids;
    for (const base::Json& entry : (*body)["timeline"]) ids.push_back(entry["id"].get<int>());
    EXPECT_EQ(ids, c.ids) << c.target;
    if (c.target == "/api/tasks/7") {
      // Compares the raw text and not the parsed JSON, so member order and the escaping of "<b>&"
      // must be exactly what EncodeJSON writes.
      EXPECT_EQ(read->body, *base::EncodeJSON(base::Json{{"task", task}, {"timeline", timeline}}));
    }
  }
  // An unknown task is a 404, unlike the known task 8, whose timeline is merely empty.
  EXPECT_EQ(deviceGet(key, device, "/api/tasks/9", "missing")->status, 404);
}

// A common word in a long history sends the first 200 matches and counts
// them all.
TEST_F(EngineTest, SearchSendsAtMost200HitsWithTheFullTotal) {
  ServeEndpoints(*engine_);
  base::Json tasks = base::Json::array();
  // 250 titles contain "parser" and one report does too, so the total is 251 while the hits stop
  // at 200. "lexer" occurs in the report alone.
  for (int id = 1; id <= 250; ++id) tasks.push_back({{"id", id}, {"title", "Fix the parser"}});
  const base::Json timelines = {
      {"7", {{{"kind", "report"}, {"id", 1}, {"at", 5}, {"text", "The parser's lexer leaks"}}}}};
  ASSERT_TRUE(engine_->Data().Load(base::Json{{"tasks", tasks}, {"timelines", timelines}}.dump()));
  Key key;
  const std::string device = pair(key);
  auto search = [&](const std::string& target, const std::string& nonce) {
    httplib::Headers headers = signedHeaders(key, "GET", target, "", nonce);
    headers.emplace("X-Zib-Device", device);
    auto found = http_.Get(target, headers);
    EXPECT_EQ(found->status, 200) << found->body;
    return *base::ParseJSON(found->body);
  };
  const base::Json common = search("/api/search?q=parser", "s1");
  EXPECT_EQ(common["hits"].size(), 200u);
  EXPECT_EQ(common["total"], 251) << "every title and the report";
  EXPECT_EQ(common["hits"][0]["task"], 1);
  const base::Json rare = search("/api/search?q=lexer", "s2");
  ASSERT_EQ(rare["hits"].size(), 1u);
  EXPECT_EQ(rare["hits"][0]["task"], 7);
  EXPECT_EQ(rare["hits"][0]["who"], "report");
  // Compared as text, so even a reordering of the stored timelines would fail here.
  EXPECT_EQ(engine_->Data().Read("timelines"), timelines.dump()) << "a search changes nothing";
}

// A request the route cannot read (a body member of another type than it
// reads, a query number that is none) is refused and changes nothing, over
// HTTP and through Serve, the way the relay host hands its streams in on a
// thread of its own; nor does one whose member the route reads only once it
// has found what to change.
TEST_F(EngineTest, AnUnreadableRequestIsRefusedWhicheverWayItArrives) {
  ServeEndpoints(*engine_);
  ASSERT_TRUE(engine_->Data().Load(R"({
      "tasks": [{"id": 1, "title": "Fix", "status": "idle"}],
      "pending": [{"target": "approval", "id": "ap1"}],
      "events": [{"id": 1, "kind": "in", "text": "hi"}],
      "todos": {"items": [{"id": 1, "text": "Ship"}]},
      "reviewLocalOnly": false,
      "research": [],
      "team": {"rules": []},
      "seats": {"seats": [{"name": "main", "model": "m1", "effort": "low"}]},
      "english": {"typing": [], "today": {"typed": 0}}})"));
  // Taken before pairing and compared after each case, so it also shows that pairing a device
  // leaves the world's data alone.
  const std::string before = engine_->Data().Dump();
  Key key;
  const std::string device = pair(key);
  struct Case {
    std::string method, target, body;
  };
  // Each case has one member or query number that cannot be read. The limit of twenty nines is
  // made of digits but does not fit in 64 bits. In the seat case the model "m2" is fine and only
  // the effort is wrong, so the unchanged world shows that the change is not applied by halves.
  const Case cases[] = {
      {"POST", "/api/messages", R"({"clientId": "c1", "text": 5})"},
      {"POST", "/api/messages", R"({"clientId": "c1", "handoff": 3})"},
      {"POST", "/api/approvals/ap1", R"({"decision": 1})"},
      {"PUT", "/api/tasks/1/pin", R"({"pinned": "yes"})"},
      {"POST", "/api/tasks/1/messages", R"({"clientId": "c1", "reply": 7})"},
      {"GET", "/api/plugins/english/api/practice?limit=five", ""},
      {"GET", "/api/plugins/english/api/practice?limit=99999999999999999999", ""},
      {"POST", "/api/todos/1/close", R"({"note": 5})"},
      {"PUT", "/api/research/r1", R"({"title": 5})"},
      {"POST", "/app/team/rules", R"({"expectedRevision": null, "kind": 5, "lane": "write"})"},
      {"PUT", "/api/seats/model", R"({"name": "main", "model": "m2", "effort": 3})"},
      {"POST", "/api/plugins/english/api/typing",
       R"({"id": "w1", "completionID": "c1", "seconds": "ten"})"},
  };
  int nonce = 0;
  // Every case is signed twice with separate nonces, once for HTTP and once for Serve. Serve runs
  // the same signature checks, so reusing the headers would end in a replay refusal before the
  // route was reached.
  for (const Case& c : cases) {
    httplib::Headers headers =
        signedHeaders(key, c.method, c.target, c.body, "w" + std::to_string(++nonce));
    headers.emplace("X-Zib-Device", device);
    // Built by hand because the method differs from case to case, which the client's Get and Post
    // helpers do not allow.
    httplib::Request req;
    req.method = c.method;
    req.path = c.target;
    req.headers = headers;
    req.body = c.body;
    auto overHTTP = http_.send(req);
    ASSERT_TRUE(overHTTP) << c.target;
    EXPECT_EQ(overHTTP->status, 400) << c.target << " " << c.body;
    EXPECT_EQ(overHTTP->body, R"({"error":"bad-request"})") << c.target << " " << c.body;

    headers = signedHeaders(key, c.method, c.target, c.body, "w" + std::to_string(++nonce));
    headers.emplace("X-Zib-Device", device);
    Answer served;
    // The HTTP library catches what a handler throws, but a direct call to Serve has no such net,
    // and an exception would come out in the caller's thread. Hence the check that nothing is
    // thrown as well as the check of the status.
    EXPECT_NO_THROW(
        served = engine_->Serve(c.method, c.target, {headers.begin(), headers.end()}, c.body))
        << c.target << " " << c.body;
    EXPECT_EQ(served.status, 400) << c.target << " " << c.body;
    // Checked inside the loop so that a failure names the request that changed something.
    EXPECT_EQ(engine_->Data().Dump(), before) << c.target << " " << c.body;
  }
}

// Without espeak-ng the spoken text is a tone 60 ms a character at the rate
// asked for, kept within the speeds espeak-ng speaks (80 to 450 words a
// minute, 175 at rate 1): a rate near zero or huge gets the slowest or the
// fastest tone, not a body of gigabytes or none.
TEST_F(EngineTest, SpeechKeepsWithinTheSpeedsSpeechHas) {
  // With espeak-ng on the path the audio is real speech, whose length these sums do not predict.
  if (base::LookPath("espeak-ng")) GTEST_SKIP() << "espeak-ng speaks instead of the tone";
  ServeEnglish(*engine_);
  Key key;
  const std::string device = pair(key);
  int nonce = 0;
  auto body = [&](std::string_view rate) {
    const std::string target =
        fmt::format("/api/plugins/english/api/audio?text=hello&rate={}", rate);
    httplib::Headers headers = signedHeaders(key, "GET", target, "", "s" + std::to_string(++nonce));
    headers.emplace("X-Zib-Device", device);
    return engine_->Serve("GET", target, {headers.begin(), headers.end()}, "").body;
  };
  // Frames of "hello" at 22,050 a second, two bytes each, after the 44-byte header.
  auto size = [](double speed) { return 44 + 2 * static_cast<size_t>(22050 * 0.06 * 5 / speed); };
  // At rate 1, "hello" takes 5 x 0.06 = 0.3 s, which is 6615 frames or 13230 bytes, and 13274 with
  // the header.
  EXPECT_EQ(body("1").size(), size(1));
  // Rate 0.2 would be 35 words a minute, so like 0.001 it is raised to 80: 14470 frames, 28984
  // bytes. 1e300 is lowered to 450 words: 2572 frames, 5188 bytes. Rate 2 is 350 words, within the
  // limits, and is used as it is: 3307 frames, 6658 bytes. Fractions of a frame are dropped.
  const struct {
    std::string_view rate;
    double speed;
  } cases[] = {{"0.001", 80.0 / 175}, {"0.2", 80.0 / 175}, {"1e300", 450.0 / 175}, {"2", 2}};
  for (const auto& c : cases) EXPECT_EQ(body(c.rate).size(), size(c.speed)) << c.rate;
}

}  // namespace
}  // namespace standin::zib
