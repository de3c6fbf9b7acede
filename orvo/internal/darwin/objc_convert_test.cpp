#include "orvo/internal/darwin/objc_convert.h"

#include <gtest/gtest.h>

#include "base/filepath.h"
#include "base/files.h"
#include "orvo/internal/darwin/objc.h"

namespace orvo::darwin {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    load();
    pool_ = detail::poolPush();
  }
  void TearDown() override { detail::poolPop(pool_); }

 private:
  void* pool_ = nullptr;
};

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST_F(Convert, StringsRoundTripEveryByteIncludingNul) {
  for (std::string_view text :
       {"plain"sv, "nul\0inside"sv, "\0"sv, "caf\xC3\xA9 \xF0\x9F\x98\x80"sv}) {
    Id str = nsString(text);
    ASSERT_NE(str, 0u);
    EXPECT_EQ(goString(str), text);
  }
  Id empty = nsString("");
  EXPECT_NE(empty, 0u);
  EXPECT_EQ(goString(empty), "");
}

TEST_F(Convert, InvalidUtf8BecomesNilAndNilBecomesEmpty) {
  EXPECT_EQ(nsString("bad \xFF byte"), 0u);
  EXPECT_EQ(goString(0), "");
  EXPECT_EQ(nsURL("\xFF"), 0u);
  EXPECT_EQ(fileURL("/tmp/\xFF"), 0u);
}

TEST_F(Convert, BytesKeepAbsentApartFromEmpty) {
  EXPECT_EQ(goBytes(0), std::nullopt);
  std::optional<Bytes> empty = goBytes(nsData({}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  Bytes some = {0, 255, 7};
  EXPECT_EQ(goBytes(nsData(some)), some);
}

TEST_F(Convert, UrlsAreFoundationsOwn) {
  EXPECT_EQ(goString(send(nsURL("https://example.com/a?b"), "absoluteString")),
            "https://example.com/a?b");
  EXPECT_EQ(nsURL("not a url"), 0u);
  EXPECT_EQ(goString(send(fileURL("/tmp/a b"), "absoluteString")), "file:///tmp/a%20b");
}

TEST_F(Convert, FileReferenceUrlsBecomeFilePathUrls) {
  base::Result<std::string> dir = base::MkdirTemp("", "darwin-convert-");
  ASSERT_TRUE(dir.has_value());
  std::string path = base::filepath::Join({*dir, "drop me.txt"});
  ASSERT_TRUE(base::WriteFile(path, "x", 0600).has_value());
  std::string pathUrl = goString(send(fileURL(path), "absoluteString"));
  std::string reference = goString(send(send(fileURL(path), "fileReferenceURL"), "absoluteString"));
  ASSERT_TRUE(reference.starts_with("file:///.file/id=")) << reference;

  EXPECT_EQ(filePathURLBytes(bytesOf(reference)), bytesOf(pathUrl));
  EXPECT_EQ(filePathURLBytes(bytesOf(reference + "\0\0"s)), bytesOf(pathUrl));
  // Ordinary file URLs, short texts and references Foundation cannot resolve
  // come back exactly as given, trailing NUL bytes included.
  for (std::string input : {pathUrl + "\0"s, "file:///.file"s, "file:///.fil\0\0"s, ""s,
                            "file:///.file/id=1.2"s, "file:///.file/bad ref"s}) {
    EXPECT_EQ(filePathURLBytes(bytesOf(input)), bytesOf(input)) << input;
  }
  ASSERT_TRUE(base::RemoveAll(*dir).has_value());
}

TEST_F(Convert, ArraysSkipNilElementsAndListInOrder) {
  std::vector<Id> objects = {nsString("a"), nsString("\xFF"), nsString("b"), 0};
  Id array = nsArray(objects);
  ASSERT_EQ(sendInt(array, "count"), 2);
  std::vector<Id> items = arrayItems(array);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], objects[0]);
  EXPECT_EQ(items[1], objects[2]);
  EXPECT_TRUE(arrayItems(0).empty());
  EXPECT_EQ(sendInt(nsArray({}), "count"), 0);
}

TEST_F(Convert, Numbers) {
  EXPECT_EQ(sendInt(nsNumberInt(-42), "longLongValue"), -42);
  EXPECT_EQ(sendInt(nsNumberInt(1ll << 40), "longLongValue"), 1ll << 40);
  EXPECT_TRUE(sendBool(nsBool(true), "boolValue"));
  EXPECT_FALSE(sendBool(nsBool(false), "boolValue"));
}

Id errorWith(std::string_view domain, std::int64_t code, std::vector<std::pair<Id, Id>> info) {
  Id dict = send(classNamed("NSMutableDictionary"), "dictionary");
  for (const auto& [key, value] : info) send(dict, "setObject:forKey:", value, key);
  return send(classNamed("NSError"), "errorWithDomain:code:userInfo:", nsString(domain), code,
              dict);
}

TEST_F(Convert, ScriptErrorsGiveTheExceptionMessage) {
  Id description =
      constString(mustDlopen("/System/Library/Frameworks/Foundation.framework/Foundation"),
                  "NSLocalizedDescriptionKey");
  ASSERT_NE(description, 0u);
  Id script = errorWith("WKErrorDomain", 4,
                        {{description, nsString("A JavaScript exception occurred")},
                         {nsString("WKJavaScriptExceptionMessage"),
                          nsString("ReferenceError: Can't find variable: x")}});
  EXPECT_EQ(nsError(script).Message(), "ReferenceError: Can't find variable: x");
  Id plain = errorWith("NSURLErrorDomain", -1009,
                       {{description, nsString("The Internet connection appears to be offline.")}});
  EXPECT_EQ(nsError(plain).Message(), "The Internet connection appears to be offline.");
  EXPECT_EQ(nsError(errorWith("Mine", 2, {})).Message(),
            "The operation couldn\u2019t be completed. (Mine error 2.)");
  EXPECT_FALSE(nsError(0));
}

}  // namespace
}  // namespace orvo::darwin
