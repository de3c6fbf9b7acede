/*
 * Sends messages by selector to the value classes through Msg and compares the answers with
 * expected text, numbers and nil. The fixture holds a ScopedPool for the length of each test,
 * which serves the strings that utf8 autoreleases; objects made with the New... helpers are
 * released by hand. The user defaults are one object for the whole process, so the test that
 * changes them resets them. Misuse that ends the process is checked in a separate death test with
 * its own pool.
 */
#include "standin/darwin/foundation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filepath.h"
#include "base/files.h"
#include "standin/darwin/block.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

using testing::Msg;
using testing::ScopedPool;

Id classNamed(const char* name) { return abi::objc_getClass(name); }

class FoundationTest : public ::testing::Test {
 protected:
  ScopedPool pool_;
};

// Passes an explicit length, so NUL bytes inside the text survive. The initializer answers nil for
// bytes that are not UTF-8, and that comes back as 0; any other string is autoreleased, so callers
// don't release it.
Id utf8(std::string_view bytes) {
  Id s = Msg<Id>(classNamed("NSString"), "alloc");
  s = Msg<Id>(s, "initWithBytes:length:encoding:", static_cast<const void*>(bytes.data()),
              Word{bytes.size()}, kNSUTF8StringEncoding);
  return s == 0 ? 0 : Msg<Id>(s, "autorelease");
}

TEST_F(FoundationTest, StringsKeepExactBytesAndRejectInvalidUtf8) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL. Nine bytes: a, NUL and b take one each, the accented letter two
  // and the emoji four. In UTF-16 the first four characters take one unit each and the emoji two,
  // which makes 6.
  Id s = utf8("a\0b\xC3\xA9\xF0\x9F\x98\x80"sv);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Msg<Word>(s, "lengthOfBytesUsingEncoding:", kNSUTF8StringEncoding), 9u);
  // The length is given because a C string would end at the NUL after the first letter.
  EXPECT_EQ(std::string_view(Msg<const char*>(s, "UTF8String"), 9),
            "a\0b\xC3\xA9\xF0\x9F\x98\x80"sv);
  EXPECT_EQ(Msg<Word>(s, "length"), 6u);  // UTF-16 units: the emoji takes two
  // In order: a byte that UTF-8 never uses, a lead byte without its continuation, an encoded
  // surrogate (U+D800) and an overlong form of the slash.
  for (std::string_view bad : {"\xFF"sv, "\xC3"sv, "\xED\xA0\x80"sv, "\xC0\xAF"sv}) {
    EXPECT_EQ(utf8(bad), 0u) << ::testing::PrintToString(bad);
  }
  // Empty text is a real object, unlike the nil for rejected bytes.
  Id empty = utf8("");
  ASSERT_NE(empty, 0u);
  EXPECT_STREQ(Msg<const char*>(empty, "UTF8String"), "");
  EXPECT_TRUE(Msg<bool>(utf8("x"), "isEqual:", utf8("x")));
  EXPECT_FALSE(Msg<bool>(utf8("x"), "isEqualToString:", utf8("y")));
}

TEST_F(FoundationTest, DataDistinguishesNothingFromEmpty) {
  const std::uint8_t bytes[] = {0, 1, 2};
  Id d = Msg<Id>(classNamed("NSData"), "dataWithBytes:length:", static_cast<const void*>(bytes),
                 Word{3});
  ASSERT_EQ(Msg<Word>(d, "length"), 3u);
  EXPECT_EQ(std::memcmp(Msg<const void*>(d, "bytes"), bytes, 3), 0);
  // A null pointer is accepted with length 0 and gives an object, not nil, whose bytes pointer is
  // null.
  Id empty = Msg<Id>(classNamed("NSData"),
                     "dataWithBytes:length:", static_cast<const void*>(nullptr), Word{0});
  EXPECT_EQ(Msg<Word>(empty, "length"), 0u);
  EXPECT_EQ(Msg<const void*>(empty, "bytes"), nullptr);
}

TEST_F(FoundationTest, NumbersAnswerEveryView) {
  Id n = Msg<Id>(classNamed("NSNumber"), "numberWithLongLong:", std::int64_t{-7});
  EXPECT_EQ(Msg<std::int64_t>(n, "longLongValue"), -7);
  EXPECT_DOUBLE_EQ(Msg<double>(n, "doubleValue"), -7.0);
  EXPECT_TRUE(Msg<bool>(n, "boolValue"));
  Id yes = Msg<Id>(classNamed("NSNumber"), "numberWithBool:", true);
  EXPECT_EQ(Msg<std::int64_t>(yes, "integerValue"), 1);
  Id d = Msg<Id>(classNamed("NSNumber"), "numberWithDouble:", 2.5);
  EXPECT_DOUBLE_EQ(Msg<double>(d, "doubleValue"), 2.5);
  // Equality goes by value across kinds: a boolean true equals the integer 1.
  EXPECT_TRUE(Msg<bool>(
      yes, "isEqual:", Msg<Id>(classNamed("NSNumber"), "numberWithLongLong:", std::int64_t{1})));
}

TEST_F(FoundationTest, ArraysRetainTheirElementsInOrder) {
  Id a = Msg<Id>(classNamed("NSMutableArray"), "arrayWithCapacity:", Word{2});
  Id x = NewString("x");
  Msg<void>(a, "addObject:", x);
  Msg<void>(a, "addObject:", utf8("y"));
  // One reference from NewString and one from the array.
  EXPECT_EQ(ObjectAt(x).RetainCount(), 2);
  ASSERT_EQ(Msg<Word>(a, "count"), 2u);
  EXPECT_EQ(Msg<Id>(a, "objectAtIndex:", Word{0}), x);
  EXPECT_EQ(TextOf(Msg<Id>(a, "objectAtIndex:", Word{1})), "y");
  // Copying a mutable array gives an immutable one, owned by the caller and so released here.
  Id copy = Msg<Id>(a, "copy");
  EXPECT_EQ(ObjectAt(copy).ClassName(), "NSArray");
  Msg<void>(copy, "release");
  EXPECT_FALSE(Responds(classNamed("NSArray"), "arrayWithCapacity:"));
  std::vector<std::string> seen;
  // Setting stop on the first call ends the walk, so only "x" at index 0 is seen and "y" is not
  // visited.
  Id block = MakeBlock<void(Id, Word, bool*)>([&](Id item, Word index, bool* stop) {
    seen.push_back(TextOf(item) + std::to_string(index));
    *stop = true;
  });
  Msg<void>(a, "enumerateObjectsUsingBlock:", block);
  BlockRelease(block);
  EXPECT_EQ(seen, std::vector<std::string>{"x0"});
  Msg<void>(x, "release");
}

TEST_F(FoundationTest, DictionariesMatchKeysByEquality) {
  Id keys[] = {utf8("a"), utf8("b")};
  Id values[] = {utf8("1"), utf8("2")};
  // The selector takes the values before the keys.
  Id d = Msg<Id>(classNamed("NSDictionary"),
                 "dictionaryWithObjects:forKeys:count:", static_cast<const Id*>(values),
                 static_cast<const Id*>(keys), Word{2});
  EXPECT_EQ(Msg<Word>(d, "count"), 2u);
  // This key comes from a separate utf8 call, so the lookup rests on equal text and not on the
  // same reference.
  EXPECT_EQ(TextOf(Msg<Id>(d, "objectForKey:", utf8("b"))), "2");
  EXPECT_EQ(Msg<Id>(d, "objectForKey:", utf8("c")), 0u);
  EXPECT_EQ(Msg<Id>(d, "objectForKey:", Word{0}), 0u);
  Id m = Msg<Id>(classNamed("NSMutableDictionary"), "dictionary");
  Msg<void>(m, "setObject:forKey:", utf8("1"), utf8("k"));
  // A second value under an equal key replaces the first, so the count stays 1.
  Msg<void>(m, "setObject:forKey:", utf8("2"), utf8("k"));
  EXPECT_EQ(Msg<Word>(m, "count"), 1u);
  EXPECT_EQ(TextOf(Msg<Id>(m, "objectForKey:", utf8("k"))), "2");
  Msg<void>(m, "removeObjectForKey:", utf8("k"));
  EXPECT_EQ(Msg<Word>(m, "count"), 0u);
}

TEST_F(FoundationTest, UrlStringsAreCheckedAsFoundationChecksThem) {
  // A scheme is not required, but every percent sign needs two hex digits: "bad%2" is cut short
  // and "bad%zz" has none. Spaces, angle brackets and non-ASCII bytes must arrive already escaped.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"kuvo://open/task/1", true},
      {"relative/path", true},
      {"file:///tmp/a%20b", true},
      {"", false},
      {"has space", false},
      {"bad%2", false},
      {"bad%zz", false},
      {"caf\xC3\xA9", false},
      {"a<b>", false},
  };
  for (const Case& c : cases) {
    Id url = Msg<Id>(classNamed("NSURL"), "URLWithString:", utf8(c.text));
    EXPECT_EQ(url != 0, c.valid) << c.text;
    if (url != 0) {
      EXPECT_EQ(TextOf(Msg<Id>(url, "absoluteString")), c.text);
    }
  }
}

TEST_F(FoundationTest, FileUrlsEncodeThePathAndMarkFolders) {
  // The space becomes %20, the accented letter one escape for each of its two bytes, and # becomes
  // %23, as it would otherwise start a fragment. path undoes all three.
  Id url = Msg<Id>(classNamed("NSURL"), "fileURLWithPath:", utf8("/tmp/a b/caf\xC3\xA9#1"));
  EXPECT_EQ(TextOf(Msg<Id>(url, "absoluteString")), "file:///tmp/a%20b/caf%C3%A9%231");
  EXPECT_EQ(TextOf(Msg<Id>(url, "path")), "/tmp/a b/caf\xC3\xA9#1");
  EXPECT_TRUE(Msg<bool>(url, "isFileURL"));
  Id folder = Msg<Id>(classNamed("NSURL"), "fileURLWithPath:", utf8("/"));
  EXPECT_EQ(TextOf(Msg<Id>(folder, "absoluteString")), "file:///");
}

TEST_F(FoundationTest, FileReferenceUrlsResolveWhileTheFileIsThere) {
  base::Result<std::string> dir = base::MkdirTemp("", "standin-url-");
  ASSERT_TRUE(dir.has_value());
  std::string path = base::filepath::Join({*dir, "note.txt"});
  ASSERT_TRUE(base::WriteFile(path, "x", 0600).has_value());
  Id url = Msg<Id>(classNamed("NSURL"), "fileURLWithPath:", utf8(path));
  Id reference = Msg<Id>(url, "fileReferenceURL");
  ASSERT_NE(reference, 0u);
  std::string text = TextOf(Msg<Id>(reference, "absoluteString"));
  EXPECT_TRUE(text.starts_with("file:///.file/id=")) << text;
  Id back = Msg<Id>(Msg<Id>(classNamed("NSURL"), "URLWithString:", utf8(text)), "filePathURL");
  ASSERT_NE(back, 0u);
  EXPECT_EQ(TextOf(Msg<Id>(back, "absoluteString")), TextOf(Msg<Id>(url, "absoluteString")));
  // Another file under the same name is not the file referred to.
  ASSERT_TRUE(base::Remove(path).has_value());
  // Made before path is written again, so that this file may take the freed inode number and leave
  // path a different one.
  ASSERT_TRUE(base::WriteFile(base::filepath::Join({*dir, "other"}), "y", 0600).has_value());
  ASSERT_TRUE(base::WriteFile(path, "z", 0600).has_value());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The reference names a device and inode. If the file system gave the new file the old inode
  // number, the reference names the new file, so nil is expected only when the number differs. A
  // partial match, such as .12 within .123, merely skips the check.
  if (text.find("." + std::to_string(st.st_ino)) == std::string::npos) {
    EXPECT_EQ(Msg<Id>(reference, "filePathURL"), 0u);
  }
  EXPECT_EQ(
      Msg<Id>(Msg<Id>(classNamed("NSURL"), "URLWithString:", utf8("https://x.y/")), "filePathURL"),
      0u);
  ASSERT_TRUE(base::RemoveAll(*dir).has_value());
}

TEST_F(FoundationTest, ErrorsDescribeThemselves) {
  Id key = ConstantString("NSLocalizedDescription");
  // The temporary array lives until the end of the full expression, so its pointer is valid
  // throughout the call.
  Id info = Msg<Id>(classNamed("NSDictionary"), "dictionaryWithObjects:forKeys:count:",
                    static_cast<const Id*>(std::array<Id, 1>{utf8("Disk full")}.data()),
                    static_cast<const Id*>(&key), Word{1});
  Id e =
      Msg<Id>(classNamed("NSError"), "errorWithDomain:code:userInfo:", utf8("NSPOSIXErrorDomain"),
              std::int64_t{28}, info);
  EXPECT_EQ(TextOf(Msg<Id>(e, "localizedDescription")), "Disk full");
  EXPECT_EQ(Msg<std::int64_t>(e, "code"), 28);
  EXPECT_EQ(TextOf(Msg<Id>(e, "domain")), "NSPOSIXErrorDomain");
  // Without a userInfo the description is built from the domain and the code.
  Id bare = Msg<Id>(classNamed("NSError"), "errorWithDomain:code:userInfo:", utf8("Mine"),
                    std::int64_t{3}, Word{0});
  EXPECT_EQ(TextOf(Msg<Id>(bare, "localizedDescription")),
            "The operation couldn\u2019t be completed. (Mine error 3.)");
}

TEST_F(FoundationTest, UserDefaultsReadSetValuesOverRegisteredOnes) {
  Id defaults = Msg<Id>(classNamed("NSUserDefaults"), "standardUserDefaults");
  ASSERT_EQ(defaults, StandardUserDefaults().AsId());
  Id key = utf8("AppleKeyboardUIMode");
  Id registered = NewDictionary(std::array<std::pair<Id, Id>, 1>{{{key, utf8("2")}}});
  Msg<void>(defaults, "registerDefaults:", registered);
  // The defaults must hold the value themselves, as it is read back after this release.
  Msg<void>(registered, "release");
  EXPECT_EQ(Msg<std::int64_t>(defaults, "integerForKey:", key), 2);
  Msg<void>(defaults, "setBool:forKey:", true, key);
  EXPECT_EQ(Msg<std::int64_t>(defaults, "integerForKey:", key), 1);
  EXPECT_TRUE(Msg<bool>(defaults, "boolForKey:", key));
  // The set boolean hides the registered string, and a boolean is not answered as a string.
  EXPECT_EQ(Msg<Id>(defaults, "stringForKey:", key), 0u);
  // Removes only the set value, so the registered "2" shows through again.
  Msg<void>(defaults, "removeObjectForKey:", key);
  EXPECT_EQ(TextOf(Msg<Id>(defaults, "stringForKey:", key)), "2");
  StandardUserDefaults().Reset();
  EXPECT_EQ(Msg<Id>(defaults, "objectForKey:", key), 0u);
  Msg<void>(defaults, "setDouble:forKey:", 1.5, key);
  EXPECT_DOUBLE_EQ(Msg<double>(defaults, "doubleForKey:", key), 1.5);
  // Leaves nothing behind for other tests in the same process.
  StandardUserDefaults().Reset();
}

TEST(FoundationDeathTest, NilElementsAndBadIndexesStop) {
  // The threadsafe style runs the test binary anew for each death check instead of only forking,
  // which matters when other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedPool pool;
  Id a = Msg<Id>(classNamed("NSMutableArray"), "arrayWithCapacity:", Word{0});
  // The expected text is a regular expression, so the brackets of the message are escaped.
  EXPECT_DEATH(Msg<void>(a, "addObject:", Word{0}),
               "standin: -\\[NSMutableArray addObject:\\] object is nil");
  EXPECT_DEATH(Msg<Id>(a, "objectAtIndex:", Word{0}),
               "standin: -\\[NSMutableArray objectAtIndex:\\] index 0 beyond bounds of 0");
  EXPECT_DEATH(Msg<Word>(utf8("x"), "lengthOfBytesUsingEncoding:", Word{10}),
               "standin: -\\[NSString lengthOfBytesUsingEncoding:\\] encoding 10 not implemented");
}

}  // namespace
}  // namespace standin::darwin
