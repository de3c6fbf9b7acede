// The XML property-list reader: the value kinds, entities, and documents it
// must refuse rather than half read.

#include "standin/darwin/property_list.h"

#include <gtest/gtest.h>

#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

// The returned value is borrowed from the dictionary, so callers must not release it or use it
// after the dictionary is gone. The key object is this function's own and is released after the
// lookup.
Id item(Id dict, const char* key) {
  Id k = NewString(key);
  Id v = Send<Id>(dict, "objectForKey:", k);
  Send<void>(k, "release");
  return v;
}

TEST(PropertyList, ReadsEveryKindWithEntitiesDecoded) {
  testing::ScopedPool pool;
  Id plist = ReadPropertyList(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "\t<!-- a comment -->\n"
      "\t<key>Name</key>\n\t<string>a &amp; b &lt;c&gt; &#34;d&#x27; &#xE9;</string>\n"
      "\t<key>Empty</key>\n\t<string/>\n"
      "\t<key>Count</key>\n\t<integer>-42</integer>\n"
      "\t<key>Ratio</key>\n\t<real>2.5</real>\n"
      "\t<key>On</key>\n\t<true/>\n"
      "\t<key>Bytes</key>\n\t<data>\n\taGk=\n\t</data>\n"
      "\t<key>List</key>\n\t<array><string>x</string><false/><array/></array>\n"
      "</dict>\n</plist>\n");
  // The checks below send messages to this object, so a nil result has to stop the test here.
  ASSERT_NE(plist, 0u);
  // The input writes the double quote in decimal and the apostrophe in hexadecimal, which covers
  // both number bases; the last character lies outside ASCII.
  EXPECT_EQ(TextOf(item(plist, "Name")), "a & b <c> \"d' \u00e9");
  EXPECT_EQ(TextOf(item(plist, "Empty")), "");
  EXPECT_EQ(Send<std::int64_t>(item(plist, "Count"), "longLongValue"), -42);
  EXPECT_EQ(Send<double>(item(plist, "Ratio"), "doubleValue"), 2.5);
  EXPECT_TRUE(Send<bool>(item(plist, "On"), "boolValue"));
  // With its whitespace dropped, the data is four base64 characters, one of them padding, which
  // makes 3 - 1 = 2 bytes.
  EXPECT_EQ(Send<Word>(item(plist, "Bytes"), "length"), 2u);
  Id list = item(plist, "List");
  // Indexes 0 and 2 are read next, so a shorter list must end the test.
  ASSERT_EQ(Send<Word>(list, "count"), 3u);
  EXPECT_EQ(TextOf(Send<Id>(list, "objectAtIndex:", Word{0})), "x");
  EXPECT_EQ(Send<Word>(Send<Id>(list, "objectAtIndex:", Word{2}), "count"), 0u);
  // Only the root is released, since it owns everything nested in it.
  Send<void>(plist, "release");
}

TEST(PropertyList, MalformedDocumentsGiveNil) {
  testing::ScopedPool pool;
  // The cases fail at different depths. The unclosed array has already read one item when it meets
  // the plist's closing tag, and the trailing-content case has a complete value to discard.
  for (const char* xml : {
           "",
           "<dict></dict>",                                     // no plist element
           "<plist><dict><key>a</key></dict></plist>",          // key without value
           "<plist><dict><string>a</string></dict></plist>",    // value without key
           "<plist><string>a &bogus; b</string></plist>",       // unknown entity
           "<plist><string>&#xD800;</string></plist>",          // not a character
           "<plist><integer>12x</integer></plist>",             // not a number
           "<plist><data>!!!</data></plist>",                   // not base64
           "<plist><array><string>a</string></plist>",          // unclosed array
           "<plist><string>a</string></plist><plist></plist>",  // trailing content
           "<plist><date>2024-01-01T00:00:00Z</date></plist>",  // a kind it does not read
       }) {
    EXPECT_EQ(ReadPropertyList(xml), 0u) << xml;
  }
}

}  // namespace
}  // namespace standin::darwin
