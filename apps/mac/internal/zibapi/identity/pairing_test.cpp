/*
 * Tests ParsePairing on strings built in memory, and Client::Pair against a scripted HTTP server.
 * The parsing tests wrap the JSON from payload() with pairingOf() and pass the fixed kNow, so
 * expiry results do not depend on the real clock. The Pair tests queue a reply with Answer before
 * the call, then check either the request that the server recorded or the error that the client
 * returned.
 */
#include "apps/mac/internal/zibapi/identity/pairing.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/scripted_server_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/base64.h"

namespace kuvo::zibapi {
namespace {

constexpr int64_t kNowMillis = 1767225600000;
const base::TimePoint kNow{std::chrono::milliseconds(kNowMillis)};

// Adds the prefix and encodes `json` as it is, so a test can also wrap text that is not JSON. kURL
// gives the padded form.
std::string pairingOf(std::string_view json,
                      base::base64::Encoding encoding = base::base64::kRawURL) {
  return "zibapp:1:" + base::base64::Encode(json, encoding);
}

// The default expiry is 100 seconds after kNow. `exp` is inserted unquoted, which lets a test pass
// null, 1.5 or a quoted string, and `extra` has to begin with a comma because it follows the last
// member.
std::string payload(std::string_view exp = "1767225700000", std::string_view extra = "") {
  return fmt::format(R"({{"url":"http://127.0.0.1:7070","code":"Ab-9_z","exp":{}{}}})", exp, extra);
}

TEST(ParsePairing, ReadsEveryPart) {
  base::Result<Pairing> pairing = ParsePairing(pairingOf(payload()), kNow);
  ASSERT_TRUE(pairing) << pairing.error().Message();
  EXPECT_EQ(pairing->Origin, "http://127.0.0.1:7070");
  EXPECT_EQ(pairing->Code, "Ab-9_z");
  EXPECT_EQ(pairing->Expiry, base::TimePoint(std::chrono::milliseconds(1767225700000)));
  EXPECT_EQ(pairing->Access, nullptr);
  EXPECT_FALSE(pairing->Relay);
}

TEST(ParsePairing, WhiteSpaceAndPaddingDoNotMatter) {
  const std::string padded = pairingOf(payload(), base::base64::kURL);
  // The 67 bytes of JSON leave one byte over after groups of three, so the encoding ends in "==".
  // The check fails if a change to payload() would leave padding untested.
  ASSERT_TRUE(padded.ends_with("="));
  std::string broken = padded;
  // Inserted from back to front, so that each offset still refers to the unbroken string: 20 is
  // inside the payload, 9 just after "zibapp:1:" and 3 inside the prefix.
  broken.insert(20, "\r\n  ");
  broken.insert(9, " ");
  broken.insert(3, "\t");
  broken += "\xe2\x80\x83\n";  // an em space and a line break
  for (const std::string& text : {padded, broken, " " + pairingOf(payload()) + " \n"}) {
    base::Result<Pairing> pairing = ParsePairing(text, kNow);
    ASSERT_TRUE(pairing) << pairing.error().Message();
    EXPECT_EQ(pairing->Code, "Ab-9_z");
  }
}

// The exact messages are compared, so the table also fixes the order of the checks. The row with a
// numeric "url" has the long past expiry 1, yet it must report the JSON fault because the payload
// is read before the expiry is judged.
TEST(ParsePairing, EachFaultHasItsFailure) {
  const std::string malformed = "zibapi: malformed pairing string";
  struct Case {
    std::string text;
    std::string failure;
  } cases[] = {
      {"zibap:1:" + base::base64::Encode(payload(), base::base64::kRawURL), malformed},
      {"zibapp:1", malformed},
      {"zibapp::" + base::base64::Encode(payload(), base::base64::kRawURL), malformed},
      {"zibapp:x:abc", malformed},
      {"zibapp:2:abc", "zibapi: unsupported pairing string version"},
      {"zibapp:01:abc", "zibapi: unsupported pairing string version"},
      {"zibapp:1:", malformed + ": payload is not base64url"},
      {"zibapp:1:a+b/", malformed + ": payload is not base64url"},
      {pairingOf("not json"), malformed + ": payload is not the expected JSON"},
      {pairingOf("[1,2]"), malformed + ": payload is not the expected JSON"},
      {pairingOf(R"({"url":5,"code":"c","exp":1})"),
       malformed + ": payload is not the expected JSON"},
      {pairingOf(R"({"url":"http://h","code":"c","exp":1,"access":"x"})"),
       malformed + ": payload is not the expected JSON"},
      {pairingOf(R"({"url":"http://h","exp":1767225700000})"),
       malformed + ": code is missing or invalid"},
      {pairingOf(R"({"url":"http://h","code":"a.b","exp":1767225700000})"),
       malformed + ": code is missing or invalid"},
      {pairingOf(R"({"url":"http://h","code":"c"})"), malformed + ": exp is missing"},
      {pairingOf(payload("0")), malformed + ": exp is not a positive timestamp"},
      {pairingOf(payload("-5")), malformed + ": exp is not a positive timestamp"},
      {pairingOf(payload("\"1767225700000\"")), malformed + ": exp is not a millisecond timestamp"},
      {pairingOf(payload("null")), malformed + ": exp is not a millisecond timestamp"},
      {pairingOf(payload("1.5")), malformed + ": exp is not a millisecond timestamp"},
      {pairingOf(payload("1e16")), malformed + ": exp is not a millisecond timestamp"},
      {pairingOf(R"({"url":"http://h/api","code":"c","exp":1767225700000})"),
       "zibapi: pairing string address must be an http(s) origin"},
      {pairingOf(R"({"code":"c","exp":1767225700000})"),
       "zibapi: pairing string address must be an http(s) origin"},
      {pairingOf(payload("1767225700000", R"(,"access":{"id":"","secret":"s"})")),
       malformed + ": access token is missing or invalid"},
      {pairingOf(payload(std::to_string(kNowMillis))), "zibapi: pairing string expired"},
  };
  for (const Case& c : cases) {
    base::Result<Pairing> pairing = ParsePairing(c.text, kNow);
    ASSERT_FALSE(pairing) << c.text;
    EXPECT_EQ(pairing.error().Message(), c.failure) << c.text;
  }
  // The error here carries a detail, and it must still match the plain ErrMalformedPairing for
  // callers that test by kind.
  EXPECT_TRUE(base::Is(ParsePairing("zibapp:1:", kNow).error(), ErrMalformedPairing()));
  // An expiry of 1 is a well-formed positive timestamp, so it counts as expired and not as
  // malformed.
  EXPECT_TRUE(base::Is(ParsePairing(pairingOf(payload("1")), kNow).error(), ErrPairingExpired()));
}

TEST(ParsePairing, ExpiryForms) {
  // One millisecond after now is the earliest expiry accepted; the table above shows that an
  // expiry equal to now is refused.
  EXPECT_TRUE(ParsePairing(pairingOf(payload(std::to_string(kNowMillis + 1))), kNow));
  // The exponent form goes through the double path of parseExpiry and must still arrive at the
  // exact millisecond.
  base::Result<Pairing> exponent = ParsePairing(pairingOf(payload("1.7672257e12")), kNow);
  ASSERT_TRUE(exponent) << exponent.error().Message();
  EXPECT_EQ(exponent->Expiry, base::TimePoint(std::chrono::milliseconds(1767225700000)));
  // Far beyond what a time point holds: as good as never expiring.
  base::Result<Pairing> far = ParsePairing(pairingOf(payload("9000000000000000000")), kNow);
  // This integer fits int64_t, so the 9e15 limit on fraction and exponent forms does not apply.
  // ParsePairing clamps it instead, and without the clamp the conversion could wrap to a time
  // before kNow.
  ASSERT_TRUE(far);
  EXPECT_GT(far->Expiry, kNow);
}

// Member names match in any letter case, including "EXP", which is looked up separately from the
// others. In the address the scheme becomes lower case and the final slash goes, while the host
// keeps its capitals.
TEST(ParsePairing, AddressIsNormalisedAndAccessKept) {
  base::Result<Pairing> pairing =
      ParsePairing(pairingOf(R"({"URL":"HTTPS://Engine.example/","Code":"c","EXP":1767225700000,)"
                             R"("access":{"ID":"id","Secret":"secret"}})"),
                   kNow);
  ASSERT_TRUE(pairing) << pairing.error().Message();
  EXPECT_EQ(pairing->Origin, "https://Engine.example");
  ASSERT_NE(pairing->Access, nullptr);
  EXPECT_EQ(pairing->Access->Secret, "secret");
}

TEST(ParsePairing, InvalidRelayIsDroppedValidKept) {
  const std::string key(32, '\x05');
  // The first argument is the text "{}" itself, so the host slot is still a placeholder after
  // formatting and withHost can fill it in later.
  const std::string relay = fmt::format(
      R"(,"relay":{{"url":"wss://relay.example","account":"abcdefghijklmnopqrstuv","host":"{}",)"
      R"("key":"{}","token":"{}"}})",
      "{}", base::base64::Encode(key, base::base64::kStd), std::string(32, 't'));
  // Works on a copy of `relay`, so each call starts with the placeholder in place.
  auto withHost = [&](std::string_view host) {
    std::string text = relay;
    text.replace(text.find("{}"), 2, host);
    return ParsePairing(pairingOf(payload("1767225700000", text)), kNow);
  };
  // This host does not belong to the key. The pairing must succeed all the same, only without
  // relay details.
  base::Result<Pairing> wrong = withHost("AAAAAAAAAAAAAAAAAAAAAA");
  ASSERT_TRUE(wrong) << wrong.error().Message();
  EXPECT_FALSE(wrong->Relay);
  // The host id derived from the same key makes the details valid, so this is the one difference
  // between the two cases.
  base::Result<Pairing> right = withHost(detail::RelayHostID(key));
  ASSERT_TRUE(right);
  ASSERT_TRUE(right->Relay);
  EXPECT_EQ(right->Relay->Account, "abcdefghijklmnopqrstuv");
}

TEST(Pair, RequestIsSignedWithoutDevice) {
  testing::ScriptedServer server;
  server.Answer([](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"deviceId":"dev-2","fingerprint":"F","status":"active"})",
                    "application/json");
  });
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  // Set to show that pairing ignores an id the signer already has: no device header is sent, and
  // the signer keeps its old id although the reply brings a new one.
  signer->DeviceID = "dev-old";
  std::unique_ptr<Client> client = std::move(*NewClient(server.Origin(), signer));
  base::Result<PairResponse> paired = client->Pair(base::Background(), "CODE", "My Mac");
  ASSERT_TRUE(paired) << paired.error().Message();
  EXPECT_EQ(paired->DeviceID, "dev-2");
  testing::Received got = server.Requests().at(0);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.target, "/api/pair");
  // The body is compared as text, so the member order counts as well as the values. The public key
  // has to be the one belonging to the signer's key.
  EXPECT_EQ(got.body, fmt::format(R"({{"code":"CODE","name":"My Mac","publicKey":"{}"}})",
                                  *PublicKeyBase64(signer->Key)));
  for (const char* name : {"X-Zib-Timestamp", "X-Zib-Nonce", "X-Zib-Signature"}) {
    EXPECT_EQ(got.headers.count(name), 1u) << name;
  }
  EXPECT_EQ(got.headers.count("X-Zib-Device"), 0u);
  EXPECT_EQ(signer->DeviceID, "dev-old");
}

// A reply needs both the device id and the fingerprint. Each case leaves out one of them and must
// give the same error.
TEST(Pair, ReplyWithoutDeviceIsMalformed) {
  testing::ScriptedServer server;
  for (const char* reply :
       {R"({"deviceId":"dev-2","status":"active"})", R"({"fingerprint":"F"})"}) {
    // Capturing the pointer by value is enough, since it points to a string literal that outlives
    // the handler.
    server.Answer([reply](const httplib::Request&, httplib::Response& res) {
      res.set_content(reply, "application/json");
    });
    std::unique_ptr<Client> client =
        std::move(*NewClient(server.Origin(), NewSigner(*GenerateKey())));
    base::Result<PairResponse> paired = client->Pair(base::Background(), "CODE", "Mac");
    ASSERT_FALSE(paired);
    EXPECT_EQ(paired.error().Message(), "zibapi: malformed response: pair reply has no device");
    EXPECT_TRUE(base::Is(paired.error(), ErrMalformedResponse()));
  }
}

}  // namespace
}  // namespace kuvo::zibapi
