// One call over the nodes against the stand-in service: failover, what is
// final, what becomes `last`, and the request signature.

#include "apps/mac/internal/cloud/client.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <chrono>
#include <fstream>

#include "apps/mac/internal/cloud/cloud_test_support.h"
#include "apps/mac/internal/cloud/signing.h"
#include "base/files.h"
#include "base/http.h"
#include "base/http_curl.h"
#include "base/process.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::cloud {
namespace {

using namespace std::chrono_literals;
using testing::ServiceFixture;

// Drives a Client against a scripted service with two nodes, cn and intl, and checks both the
// result and which node was asked. Tests script a node's replies with ScriptNode, make calls, then
// read ReceivedBy and Last() to see how the call moved between nodes. Signed requests are tested
// from both ends: the service must refuse an altered or unknown one, and the openssl tool must
// accept a signature made here. Replies scripted in a test stay in force for its later calls, so
// the order of steps within a test matters.
TEST_F(ServiceFixture, AnEmptyNodeListFailsWithoutSending) {
  Client client({});
  base::Result<MethodList> methods = client.Methods(base::Background());
  ASSERT_FALSE(methods);
  EXPECT_TRUE(base::Is(methods.error(), ErrNoAnswer()));
  // No attempt was made, so there is no node failure to add in brackets.
  EXPECT_EQ(methods.error().Message(), "cloud: no node answered");
  EXPECT_TRUE(service_->ReceivedBy("cn").empty());
  EXPECT_TRUE(service_->ReceivedBy("intl").empty());
}

TEST_F(ServiceFixture, ASilentNodeIsSkippedAndTheOneThatAnsweredIsAskedFirst) {
  service_->ScriptNode("cn", {.silent = true});
  std::unique_ptr<Client> client = NewClient(testing::kSilentNodeWait);
  base::Result<MethodList> methods = client->Methods(base::Background());
  ASSERT_TRUE(methods) << methods.error().Message();
  EXPECT_EQ(methods->Node.ID, "intl");
  EXPECT_EQ(methods->Methods, (std::vector<std::string>{"email", "github", "google"}));
  EXPECT_EQ(client->Last(), "intl");

  ASSERT_TRUE(client->Methods(base::Background()));
  // The counts cover both calls: cn was asked once, in the first, and intl in both, so the second
  // call went straight to intl.
  EXPECT_EQ(service_->ReceivedBy("cn").size(), 1u);
  EXPECT_EQ(service_->ReceivedBy("intl").size(), 2u);
}

// Providers under "via" follow the node's own methods, and one already listed is not repeated:
// google and email with google and github under "via" give google, email, github. An empty reply
// gives an empty list and no failure, because send() lets an empty 2xx body through.
TEST_F(ServiceFixture, MethodsAddTheProvidersOfferedThroughAnotherNode) {
  const struct {
    const char* reply;
    std::vector<std::string> methods;
  } cases[] = {
      {R"({"methods":["email"],"via":{"google":"intl"}})", {"email", "google"}},
      {R"({"methods":["google","email"],"via":{"google":"intl","github":"intl"}})",
       {"google", "email", "github"}},
      {R"({"methods":["email"]})", {"email"}},
      {"", {}},
  };
  std::unique_ptr<Client> client = NewClient();
  for (const auto& c : cases) {
    // Only the methods path on cn is scripted, and each row replaces the reply of the row before
    // while the client stays the same.
    service_->ScriptNode("cn", {.path = "/v1/auth/methods", .body = c.reply});
    base::Result<MethodList> methods = client->Methods(base::Background());
    ASSERT_TRUE(methods) << c.reply;
    EXPECT_EQ(methods->Methods, c.methods) << c.reply;
  }
}

// Goes through the choices in turn: no error gives no text, ErrNoAnswer and a known code have
// their own texts, an unknown code falls back to the status, and any other error shows its own
// message.
TEST(Describe, ChoosesTheCatalogTextByError) {
  // The catalog answers in English while this lives.
  orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
  EXPECT_EQ(Describe({}), "");
  // The match is on the wrapped error, so the "(x)" detail does not reach the user's text.
  EXPECT_EQ(Describe(base::Error::Wrapping("cloud: no node answered (x)", ErrNoAnswer())),
            "Couldn’t reach either server. Check your network and try again.");
  EXPECT_EQ(Describe(NewError({.Status = 400, .Code = "bad-code"})),
            "The verification code is incorrect. Check your email again.");
  EXPECT_EQ(Describe(NewError({.Status = 429, .Code = "teapot"})),
            "The server refused the request (429). Try again later.");
  EXPECT_EQ(Describe(base::Error::New("cloud: the node gave no code")),
            "Something went wrong: cloud: the node gave no code");
  // The locale function would outlast this test, so it is cleared here. The checks above are
  // EXPECT, which lets a mismatch still reach this line.
  orvo::i18n::SetLocaleFunc(nullptr);
}

TEST_F(ServiceFixture, WhatIsFinalAndWhatFailsOver) {
  // A refusal without a code is final, and the node that gave it answered.
  service_->ScriptNode("cn", {.status = 404});
  std::unique_ptr<Client> client = NewClient();
  base::Result<MethodList> refused = client->Methods(base::Background());
  ASSERT_FALSE(refused);
  ASSERT_NE(base::As<Error>(refused.error()), nullptr);
  EXPECT_EQ(base::As<Error>(refused.error())->Status, 404);
  // The reply had no "error" member, so the code is the status written as text.
  EXPECT_EQ(Code(refused.error()), "404");
  EXPECT_TRUE(service_->ReceivedBy("intl").empty());
  EXPECT_EQ(client->Last(), "cn");

  // 503 everywhere: no node answered, naming the last failure.
  service_->ScriptNode("cn", {.status = 503});
  service_->ScriptNode("intl", {.status = 503, .body = R"({"error":"busy"})"});
  // A new client has no last node, so cn is asked first again and the checks below do not depend
  // on the case above.
  client = NewClient();
  base::Result<MethodList> busy = client->Methods(base::Background());
  ASSERT_FALSE(busy);
  EXPECT_TRUE(base::Is(busy.error(), ErrNoAnswer()));
  // intl is asked second, so its "busy" is the failure named, not the bare 503 from cn.
  EXPECT_EQ(busy.error().Message(), "cloud: no node answered (cloud: 503 busy)");

  // A reply that is not JSON is final and leaves `last` alone.
  service_->ScriptNode("cn", {.body = "<html>"});
  client = NewClient();
  base::Result<MethodList> unreadable = client->Methods(base::Background());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().Message(), "cloud: unreadable answer from cn");
  // The unreadable error has no code, which is why call() does not record cn even though it
  // replied.
  EXPECT_EQ(client->Last(), "");
  EXPECT_EQ(service_->ReceivedBy("intl").size(), 1u);  // the 503 above only
}

// Takes one device through its whole life in an order that matters: Revoke comes last, because the
// signer is refused from then on.
TEST_F(ServiceFixture, SignedOperationsAndAnEmptyEnrolment) {
  std::unique_ptr<Client> client = NewClient();
  const Signer signer = SignIn(*client, "ann@example.com");
  base::Result<AccountReply> account = client->Account(base::Background(), signer);
  ASSERT_TRUE(account) << account.error().Message();
  EXPECT_EQ(account->Device, signer.Device);
  EXPECT_EQ(account->Identities, (std::vector<std::string>{"ann@example.com"}))
      << "an e-mail sign-in's identity is the address itself";

  base::Result<std::vector<Device>> devices = client->Devices(base::Background(), signer);
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_TRUE((*devices)[0].Self);
  ASSERT_TRUE(client->Rename(base::Background(), signer, signer.Device, "Studio Mac"));
  EXPECT_EQ((*client->Devices(base::Background(), signer))[0].Name, "Studio Mac");
  ASSERT_TRUE(client->Enroll(base::Background(), signer));

  service_->ScriptNode("cn", {.path = "/v1/hosts/enroll", .body = ""});
  // The empty reply passes the JSON check in send(), so this failure comes from Enroll finding no
  // code in it.
  base::Result<Enrolment> empty = client->Enroll(base::Background(), signer);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Message(), "cloud: no enrolment code");

  // A device the service does not know is refused.
  const Signer stranger{.Device = "dev-unknown", .Key = *zibapi::GenerateKey()};
  // The stranger's key is a real one, so signing succeeds and the refusal is the service's own.
  base::Result<AccountReply> refused = client->Account(base::Background(), stranger);
  ASSERT_FALSE(refused);
  EXPECT_EQ(Code(refused.error()), "unauthorized");
  ASSERT_TRUE(client->Revoke(base::Background(), signer, signer.Device));
  // The signer is the one that succeeded at the start, so only the revocation can explain this
  // refusal.
  EXPECT_EQ(Code(client->Account(base::Background(), signer).error()), "unauthorized");
}

// Adds a query to each request's address on its way out, after the client
// signed it.
class QueryAfterSigning final : public base::HttpTransport {
 public:
  base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                             base::HttpRequest request) override {
    // Keeps the address well formed in both cases: /v1/account gains "?as=other" and
    // /v1/account?view=full gains "&as=other".
    request.url += request.url.find('?') == std::string::npos ? "?as=other" : "&as=other";
    return inner_->RoundTrip(ctx, std::move(request));
  }

 private:
  std::shared_ptr<base::HttpTransport> inner_ = base::NewCurlTransport();
};

// Sends each path twice with the same signer, first as signed and then with a changed query. The
// first success shows that signer and path are good, so the later refusal is due to the query
// alone.
TEST_F(ServiceFixture, TheSignatureCoversTheQuery) {
  std::unique_ptr<Client> client = NewClient();
  const Signer signer = SignIn(*client, "gus@example.com");
  for (const char* path : {"/v1/account", "/v1/account?view=full"}) {
    SCOPED_TRACE(path);
    // What the client sends, query and all, is what it signs.
    base::Result<Client::Answer> sent = client->call(
        base::Background(), client->order(), {.method = "GET", .path = path, .signer = &signer});
    ASSERT_TRUE(sent) << sent.error().Message();

    // Same nodes as the first client; only the transport differs, and it starts with no last node.
    Client altered(ClientOptions{
        .Nodes = nodes_,
        .HTTP = std::make_shared<base::HttpClient>(std::make_shared<QueryAfterSigning>())});
    base::Result<Client::Answer> changed = altered.call(
        base::Background(), altered.order(), {.method = "GET", .path = path, .signer = &signer});
    ASSERT_FALSE(changed);
    EXPECT_EQ(Code(changed.error()), "unauthorized");
  }
}

// Pins the signed text byte for byte: fields parted by newlines, with the SHA-256 of the body in
// hex at the end. The signature is then checked by a separate program, so a mistake shared by
// signing and checking code here could not hide.
TEST(Signing, SignedStringAndAnOpenSSLCheckedSignature) {
  const std::string text = SignedString("cn", "POST", "/v1/devices/d1/name", "1700000000000",
                                        "AAAAAAAAAAAAAAAAAAAAAAAA", "{}");
  EXPECT_EQ(
      text,
      "kuvo-cloud-v1\ncn\nPOST\n/v1/devices/d1/name\n1700000000000\nAAAAAAAAAAAAAAAAAAAAAAAA\n"
      "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  // An empty body is hashed like any other, so the last field is the digest of zero bytes and not
  // blank.
  EXPECT_TRUE(SignedString("intl", "GET", "/v1/account", "1", "n", "")
                  .ends_with("\ne3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

  zibapi::DeviceKey key = *zibapi::GenerateKey();
  base::Result<std::string> signature = SignMessage(key, text);
  ASSERT_TRUE(signature);
  base::Result<std::string> folder = base::MkdirTemp("", "cloud-sign-*");
  ASSERT_TRUE(folder);
  const std::string pem = *folder + "/key.pem";
  {
    BIO* out = BIO_new_file(pem.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Writes the public half only, which is all that verifying needs.
    ASSERT_EQ(PEM_write_bio_PUBKEY(out, key.get()), 1);
    // Freeing the BIO flushes and closes the file, which must happen before openssl reads it.
    BIO_free(out);
  }
  // Each stream is a temporary, closed at the end of its statement, so both files are complete
  // before the command runs. Binary mode keeps the bytes unchanged.
  std::ofstream(*folder + "/message", std::ios::binary) << text;
  std::ofstream(*folder + "/signature", std::ios::binary) << *signature;
  base::Command cmd;
  cmd.Path = "openssl";
  // openssl hashes the message itself, so the file holds the signed text and not its digest.
  cmd.Args = {"dgst",
              "-sha256",
              "-verify",
              pem,
              "-signature",
              *folder + "/signature",
              *folder + "/message"};
  cmd.Stdout = base::Output::Capture();
  base::Result<base::ProcessResult> run = base::Run(base::Background(), std::move(cmd));
  ASSERT_TRUE(run) << run.error().Message();
  EXPECT_TRUE(run->Status.Success());
  EXPECT_EQ(run->Stdout, "Verified OK\n");
  ASSERT_TRUE(base::RemoveAll(*folder));
}

}  // namespace
}  // namespace kuvo::cloud
