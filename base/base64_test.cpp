/*
 * Exercises the codec with tables of literal texts, then with generated input. The first table
 * runs both ways, the second pins the exact error offsets and the accepted oddities of decoding,
 * and the last test covers all byte values in each of the four encodings.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace base::base64 {
namespace {

TEST(Base64, EncodesFourForms) {
  struct Case {
    std::string_view in;
    Encoding encoding;
    std::string_view want;
  };
  // These bytes split into 62, 63, 62, 63, the two values whose characters differ between the
  // alphabets.
  const std::string_view high("\xFB\xFF\xBF", 3);
  const Case cases[] = {
      {"", kStd, ""},
      {"f", kStd, "Zg=="},
      {"fo", kStd, "Zm8="},
      {"foo", kStd, "Zm9v"},
      {"foob", kRawStd, "Zm9vYg"},
      {"fooba", kRawStd, "Zm9vYmE"},
      {high, kStd, "+/+/"},
      {high, kURL, "-_-_"},
      {"\xFB\xFF", kURL, "-_8="},
      {"\xFB\xFF", kRawURL, "-_8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in, c.encoding), c.want);
    Result<std::string> back = Decode(c.want, c.encoding);
    // Stops here on failure, since the next line dereferences the result.
    ASSERT_TRUE(back) << c.want << ": " << back.error().Message();
    EXPECT_EQ(*back, c.in);
  }
}

TEST(Base64, DecodeIsStrictAboutForm) {
  struct Case {
    std::string_view in;
    Encoding encoding;
    std::string_view error;  // empty: decodes to `out`
    std::string_view out = "";
  };
  const Case cases[] = {
      {"Zg", kStd, "illegal base64 data at input byte 0"},  // padding required
      {"Zg=", kStd, "illegal base64 data at input byte 3"},
      {"Zg=a", kStd, "illegal base64 data at input byte 2"},
      {"Zg==", kRawStd, "illegal base64 data at input byte 2"},  // raw refuses '='
      {"Z", kRawStd, "illegal base64 data at input byte 0"},
      {"Z===", kStd, "illegal base64 data at input byte 1"},
      {"Zm8==", kStd, "illegal base64 data at input byte 4"},
      {"Zg==Zg==", kStd, "illegal base64 data at input byte 4"},  // data after padding
      {"Zm9v!", kStd, "illegal base64 data at input byte 4"},
      {"-_8=", kStd, "illegal base64 data at input byte 0"},  // URL chars in standard
      {"+/8=", kURL, "illegal base64 data at input byte 0"},
      {"Zm\r\n9v", kStd, "", "foo"},  // line breaks skipped
      {"Zh==", kStd, "", "f"},        // loose trailing bits
  };
  for (const Case& c : cases) {
    Result<std::string> got = Decode(c.in, c.encoding);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.out);
      // The checks below expect a failure, so rows that decode must not reach them.
      continue;
    }
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error().Message(), c.error) << c.in;
    // The message carries the offset, yet the error must still match ErrCorrupt for callers that
    // test the kind.
    EXPECT_TRUE(Is(got.error(), ErrCorrupt()));
  }
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (Encoding e : {kStd, kRawStd, kURL, kRawURL}) {
    // Dropping 0 to 4 leading bytes leaves lengths 256 down to 252, which cover every remainder
    // modulo 3 and so each form of final group.
    for (size_t n = 0; n < 5; ++n) {
      std::string in = all.substr(n);
      // A failed decode becomes "?", which cannot equal an input of at least 252 bytes.
      EXPECT_EQ(Decode(Encode(in, e), e).value_or("?"), in);
    }
  }
}

}  // namespace
}  // namespace base::base64
