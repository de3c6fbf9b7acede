// Uploads against the stand-in engine, which checks the signature over the
// bytes it received: the streamed file and buffer uploads, the image upload
// and its size limit, busy retries that send the body again from its start,
// and the checks made on the engine's reply.

#include "apps/mac/internal/zibapi/endpoints/uploads.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "base/files.h"
#include "base/json.h"
#include "standin/zib/state.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;
using standin::zib::Refusal;
using standin::zib::ScriptedAnswer;

// Gives each test its own paired engine, client and temporary folder, so received calls and
// scripted answers do not carry over from one test to the next.
class UploadsTest : public ::testing::Test {
 protected:
  UploadsTest() : paired_(testing::StartPairedEngine()) {
    dir_ = *base::MkdirTemp("", "uploads-*");
    // Retry waits are noted, not waited.
    paired_.client->Sleep = [this](const base::Context&, base::Duration d) {
      waits_.push_back(d);
      // An empty error tells the client that the wait ended normally, so it goes on to the next
      // attempt.
      return base::Error();
    };
  }
  ~UploadsTest() override { (void)base::RemoveAll(dir_); }

  const Client& client() { return *paired_.client; }
  standin::zib::Engine& engine() { return *paired_.engine; }

  // Creates or overwrites a file in the test's folder and returns its full path. A failed write is
  // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
  std::string writeFile(std::string_view name, std::string_view content) {
    const std::string path = dir_ + "/" + std::string(name);
    EXPECT_TRUE(base::WriteFile(path, content, 0600));
    return path;
  }

  // The calls of `path` the engine received.
  std::vector<standin::zib::Call> callsOf(std::string_view path) {
    // Moved out of the engine's copy: a call may carry an upload of
    // mebibytes, which sanitizers make slow to copy twice.
    std::vector<standin::zib::Call> calls;
    // Moving the calls out leaves the engine's own record whole, so a test may ask for the same
    // path again. Counts therefore add up over a test until ClearReceived.
    for (standin::zib::Call& call : engine().Received()) {
      if (call.path() == path) calls.push_back(std::move(call));
    }
    return calls;
  }

  testing::PairedEngine paired_;
  std::string dir_;
  // The waits the client asked for between attempts, in order.
  std::vector<base::Duration> waits_;
};

// Builds repeatable content in which misplaced blocks show. The i / 251 term adds one more every
// 251 bytes: byte 250 is 214 and byte 251 is 222, a step of 8 instead of 7. Without that term the
// sequence would repeat every 256 bytes.
std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(UploadsTest, FileIsStreamedWithItsNameInTheQuery) {
  // A language is set first so that its absence from the streamed upload proves something; the
  // image upload at the end shows that the source was in force.
  SetLanguageSource([] { return std::string("zh-Hans"); });
  const std::string content = pattern(300000);
  base::Result<Attachment> sent =
      client().UploadFile(base::Background(), writeFile("f.bin", content), "my notes & plan.txt");
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_TRUE(detail::validAttachmentID(sent->ID));
  EXPECT_EQ(sent->Size, 300000);
  EXPECT_EQ(sent->Name, "my notes & plan.txt");

  std::vector<standin::zib::Call> calls = callsOf("/api/attachments");
  ASSERT_EQ(calls.size(), 1u);
  // The space travels as a plus sign and the ampersand as %26, so the name stays one query value.
  // The Name checked above shows that the engine decoded it back.
  EXPECT_EQ(calls[0].target, "/api/attachments?name=my+notes+%26+plan.txt");
  EXPECT_EQ(calls[0].header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(calls[0].headers.count("accept"), 0u);
  EXPECT_EQ(calls[0].headers.count("x-zib-lang"), 0u);
  EXPECT_EQ(calls[0].body, content);

  // An ordinary request, for comparison, carries the language.
  ASSERT_TRUE(client().UploadAttachment(base::Background(), "image/png", "png"));
  EXPECT_EQ(engine().Received().back().header("X-Zib-Lang"), "zh-Hans");
  // The source is set through a free function rather than on this client, so it is cleared here to
  // keep it from reaching later tests.
  SetLanguageSource({});
}

TEST_F(UploadsTest, BytesWithoutANameSendNoQuery) {
  base::Result<Attachment> sent = client().UploadBytes(base::Background(), "", "hello");
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_EQ(sent->Size, 5);
  std::vector<standin::zib::Call> calls = callsOf("/api/attachments");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].target, "/api/attachments");
  EXPECT_EQ(calls[0].body, "hello");

  // A name does not make up for missing content: empty bytes are refused.
  EXPECT_TRUE(
      base::Is(client().UploadBytes(base::Background(), "x", "").error(), ErrInvalidRequest()));
}

TEST_F(UploadsTest, BusyEngineGetsTheWholeFileAgain) {
  const std::string content = pattern(100000);
  const std::string path = writeFile("busy.bin", content);
  // The first three posts are refused and the fourth gets the engine's normal answer, which makes
  // four calls in all.
  engine().Script(ScriptedAnswer{
      .method = "POST", .path = "/api/attachments", .times = 3, .answer = Refusal(503, "busy")});
  base::Result<Attachment> sent = client().UploadFile(base::Background(), path, "busy.bin");
  ASSERT_TRUE(sent) << sent.error().Message();
  // One wait per retry, doubling from 250 ms, and none before the first attempt.
  EXPECT_EQ(waits_, (std::vector<base::Duration>{250ms, 500ms, 1000ms}));
  std::vector<standin::zib::Call> calls = callsOf("/api/attachments");
  ASSERT_EQ(calls.size(), 4u);
  // A source left at its end by an earlier attempt would show here as an empty or shortened body.
  for (const standin::zib::Call& call : calls) EXPECT_EQ(call.body, content);

  // Four refusals use up the first attempt and its three retries, so the engine's error reaches
  // the caller.
  engine().Script(
      ScriptedAnswer{.path = "/api/attachments", .times = 4, .answer = Refusal(503, "busy")});
  base::Result<Attachment> refused = client().UploadBytes(base::Background(), "", "abc");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "zibapi: server returned 503 busy");
  // Four calls from the file upload and four from this one, as the record was not cleared in
  // between.
  EXPECT_EQ(callsOf("/api/attachments").size(), 8u);
}

TEST_F(UploadsTest, FilesThatCannotBeSentAreRefusedBeforeSending) {
  ASSERT_TRUE(base::MkdirAll(dir_ + "/folder", 0700));
  // Each path fails for its own reason: nothing is there, it is not a regular file, or it has
  // fewer than one byte. The caller sees one message for all three.
  for (const std::string& path : {dir_ + "/missing", dir_ + "/folder", writeFile("empty", "")}) {
    base::Result<Attachment> sent = client().UploadFile(base::Background(), path, "");
    ASSERT_FALSE(sent) << path;
    EXPECT_EQ(sent.error().Message(), "zibapi: invalid request: not a readable file") << path;
  }
  EXPECT_TRUE(callsOf("/api/attachments").empty());
}

// Calls hashedFileBody directly with a size that plays the part of an earlier Stat, because a
// change between the two steps cannot be timed through UploadFile.
TEST_F(UploadsTest, FileThatChangesLengthWhileHashedIsRefused) {
  const std::string path = writeFile("growing.log", "first line\n");
  // The size was taken; then the file grew (or shrank) before it was read.
  ASSERT_TRUE(base::WriteFile(path, "first line\nsecond line\n", 0600));
  // The first line alone is 11 bytes and the file now holds 23, so this is the file that grew.
  base::Result<detail::StreamedBody> grown = detail::hashedFileBody(path, 11);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().Message(), "zibapi: invalid request: not a readable file");
  // Expecting 40 bytes where 23 exist plays the file that shrank.
  EXPECT_FALSE(detail::hashedFileBody(path, 40));

  base::Result<detail::StreamedBody> steady = detail::hashedFileBody(path, 23);
  ASSERT_TRUE(steady);
  EXPECT_EQ(steady->size, 23);
  // Hashing the file as a stream must give the same digest as hashing the same bytes in memory.
  EXPECT_EQ(steady->digest, BodySHA256("first line\nsecond line\n"));
}

TEST_F(UploadsTest, ImageOfEightMebibytesIsTheLargestSent) {
  // Exactly the limit, 8388608 bytes, to show that the limit itself is allowed.
  const std::string largest = pattern(8 << 20);
  base::Result<Attachment> sent =
      client().UploadAttachment(base::Background(), "image/jpeg", largest);
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_EQ(sent->Mime, "image/jpeg");
  EXPECT_EQ(sent->Size, 8 << 20);
  std::vector<standin::zib::Call> calls = callsOf("/api/attachments");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].header("Content-Type"), "image/jpeg");

  base::Result<std::string> back = client().DownloadAttachment(base::Background(), sent->ID);
  ASSERT_TRUE(back) << back.error().Message();
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 8 MiB.
  EXPECT_TRUE(*back == largest);
  EXPECT_EQ(engine().Received().back().header("Accept"), "image/*");

  const std::string tooLarge = largest + "x";
  EXPECT_TRUE(
      base::Is(client().UploadAttachment(base::Background(), "image/jpeg", tooLarge).error(),
               ErrInvalidRequest()));
  // The kind is matched as a whole string: an unlisted kind, other letter case, an added parameter
  // and an empty kind are all refused.
  for (std::string_view kind : {"image/svg+xml", "IMAGE/PNG", "image/png; q=1", ""}) {
    EXPECT_TRUE(base::Is(client().UploadAttachment(base::Background(), kind, "x").error(),
                         ErrInvalidRequest()))
        << kind;
  }
  EXPECT_TRUE(base::Is(client().UploadAttachment(base::Background(), "image/png", "").error(),
                       ErrInvalidRequest()));
  // Still only the first upload, so none of the refusals above reached the engine.
  EXPECT_EQ(callsOf("/api/attachments").size(), 1u);
}

TEST_F(UploadsTest, RepliesThatDoNotMatchTheUploadAreMalformed) {
  // The upload is "abc" as image/png, so a good reply has size 3 and that kind. Each of the first
  // four replies breaks a single rule; the short id has 31 characters. The last is valid JSON of
  // the wrong shape.
  struct Case {
    const char* reply;
    const char* why;
  } cases[] = {
      {R"({"id":"0123456789ABCDEF0123456789abcdef","size":3,"mime":"image/png"})", "upper-case id"},
      {R"({"id":"0123456789abcdef0123456789abcde","size":3,"mime":"image/png"})", "short id"},
      {R"({"id":"0123456789abcdef0123456789abcdef","size":4,"mime":"image/png"})", "other size"},
      {R"({"id":"0123456789abcdef0123456789abcdef","size":3,"mime":"image/gif"})", "other kind"},
      {R"([1,2])", "not the record"},
  };
  for (const Case& c : cases) {
    // Status 201 gets the reply past the status check, so the failure can only come from its
    // content.
    engine().Script(ScriptedAnswer{.path = "/api/attachments",
                                   .answer = standin::zib::Answer{.status = 201, .body = c.reply}});
    base::Result<Attachment> sent =
        client().UploadAttachment(base::Background(), "image/png", "abc");
    ASSERT_FALSE(sent) << c.why;
    EXPECT_TRUE(base::Is(sent.error(), ErrMalformedResponse())) << c.why;
  }
  engine().Script(ScriptedAnswer{
      .path = "/api/attachments",
      .answer = standin::zib::Answer{
          .status = 201, .body = R"({"id":"0123456789abcdef0123456789abcdef","size":3})"}});
  EXPECT_TRUE(client().UploadBytes(base::Background(), "", "abc"));  // no kind to compare
}

TEST_F(UploadsTest, DownloadChecksTheIdBeforeAsking) {
  // The last two would change the request path if they were put into it: one climbs out of the
  // attachments, the other leaves the id empty.
  for (std::string_view id : {"0123456789ABCDEF0123456789abcdef", "../../api/me", ""}) {
    EXPECT_TRUE(
        base::Is(client().DownloadAttachment(base::Background(), id).error(), ErrInvalidRequest()))
        << id;
  }
  EXPECT_TRUE(engine().Received().empty());
  // This id is well formed but unknown, so the request goes out and the 404 is the engine's own
  // answer.
  base::Result<std::string> missing =
      client().DownloadAttachment(base::Background(), "0123456789abcdef0123456789abcdef");
  ASSERT_FALSE(missing);
  EXPECT_EQ(base::As<Error>(missing.error())->Status, 404);
}

// Lower case matters: the same id in upper case is refused in a later test.
constexpr std::string_view kClientID = "0b8e2f3a-6c1d-4e5f-8a9b-0c1d2e3f4a5b";

TEST_F(UploadsTest, SendImagesUploadsEachThenSendsOneMessage) {
  const std::vector<std::string> images = {"first", "second", "third"};
  base::Result<std::string> request =
      client().SendImages(base::Background(), kClientID, "look", images);
  ASSERT_TRUE(request) << request.error().Message();
  EXPECT_FALSE(request->empty());

  std::vector<standin::zib::Call> uploads = callsOf("/api/attachments");
  ASSERT_EQ(uploads.size(), 3u);
  std::vector<std::string> ids;
  for (size_t i = 0; i < uploads.size(); ++i) {
    // Matching by index also proves that the images go up in the order given.
    EXPECT_EQ(uploads[i].body, images[i]);
    EXPECT_EQ(uploads[i].header("Content-Type"), "image/jpeg");
  }
  // The ids come from the engine's stored data rather than from the client, so the comparison
  // below shows that the message names each stored attachment, in the same order.
  base::Result<base::Json> stored = base::ParseJSON(engine().Data().Read("attachments"));
  ASSERT_TRUE(stored);
  for (const base::Json& attachment : *stored) ids.push_back(attachment["id"]);
  std::vector<standin::zib::Call> messages = callsOf("/api/messages");
  ASSERT_EQ(messages.size(), 1u);
  base::Result<base::Json> body = base::ParseJSON(messages[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["text"], "look");
  EXPECT_EQ((*body)["attachments"], base::Json(ids));
}

TEST_F(UploadsTest, SendImagesRefusesUnfitArgumentsBeforeSending) {
  // One byte over the limit.
  const std::string tooLarge((8 << 20) + 1, 'x');
  // The unfit image stands second in two of the cases. An upload begun before all images were
  // checked would leave the first one in the engine's record, which must stay empty.
  struct Case {
    std::string_view clientID;
    std::vector<std::string> images;
    const char* why;
  } cases[] = {
      {kClientID, std::vector<std::string>(21, "img"), "21 images"},
      {kClientID, {}, "no image"},
      {kClientID, {"img", ""}, "an empty image"},
      {kClientID, {"img", tooLarge}, "an image over 8 MiB"},
      {"0B8E2F3A-6C1D-4E5F-8A9B-0C1D2E3F4A5B", {"img"}, "upper-case client id"},
  };
  for (const Case& c : cases) {
    base::Result<std::string> request =
        client().SendImages(base::Background(), c.clientID, "t", c.images);
    ASSERT_FALSE(request) << c.why;
    EXPECT_TRUE(base::Is(request.error(), ErrInvalidRequest())) << c.why;
  }
  EXPECT_TRUE(engine().Received().empty());
  // Twenty images are the limit itself and must be accepted.
  EXPECT_TRUE(
      client().SendImages(base::Background(), kClientID, "t", std::vector<std::string>(20, "img")));
}

TEST_F(UploadsTest, AMessageNamingAnUnknownAttachmentIsRefusedByTheEngine) {
  base::Result<Attachment> held = client().UploadBytes(base::Background(), "a.txt", "kept");
  ASSERT_TRUE(held) << held.error().Message();
  const std::vector<std::string> known = {held->ID};
  EXPECT_TRUE(client().SendMessage(base::Background(), kClientID, "with file", known));

  // One real id beside a well-formed one that the engine never gave out: a single unknown id is
  // enough to refuse the message.
  const std::vector<std::string> lost = {held->ID, std::string(32, 'e')};
  base::Result<std::string> refused =
      client().SendMessage(base::Background(), kClientID, "stale", lost);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "zibapi: server returned 409 attachment");
}

TEST_F(UploadsTest, SendImagesUploadsAgainOnceWhenTheEngineLostThem) {
  const std::vector<std::string> images = {"a", "b"};
  // Only the first message is refused, so the second pass succeeds.
  engine().Script(ScriptedAnswer{
      .method = "POST", .path = "/api/messages", .answer = Refusal(409, "attachment")});
  base::Result<std::string> request =
      client().SendImages(base::Background(), kClientID, "again", images);
  ASSERT_TRUE(request) << request.error().Message();
  // Two images in two passes make four uploads, with one message per pass.
  EXPECT_EQ(callsOf("/api/attachments").size(), 4u);
  EXPECT_EQ(callsOf("/api/messages").size(), 2u);

  // Clears the calls of the first part, so the counts below start from zero.
  engine().ClearReceived();
  // Now both passes are refused. The counts stay at four uploads and two messages, which shows
  // that there is no third pass.
  engine().Script(ScriptedAnswer{
      .method = "POST", .path = "/api/messages", .times = 2, .answer = Refusal(409, "attachment")});
  base::Result<std::string> refused =
      client().SendImages(base::Background(), kClientID, "again", images);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "zibapi: server returned 409 attachment");
  EXPECT_EQ(callsOf("/api/attachments").size(), 4u);
  EXPECT_EQ(callsOf("/api/messages").size(), 2u);

  engine().ClearReceived();
  // The status is again 409 but the code differs; only the code "attachment" leads to a second
  // pass.
  engine().Script(
      ScriptedAnswer{.method = "POST", .path = "/api/messages", .answer = Refusal(409, "reply")});
  EXPECT_FALSE(client().SendImages(base::Background(), kClientID, "other", images));
  EXPECT_EQ(callsOf("/api/messages").size(), 1u);  // another conflict is not retried
}

}  // namespace
}  // namespace kuvo::zibapi
