/*
 * Pins down the stored form byte by byte, then reads stored strings back in English and Chinese.
 * The expected strings are written out by hand as JSON, so a change in escaping or number format
 * fails even if writing and reading still agree. ScopedLocale sets the language for each test that
 * reads text, and switching it midway shows that the same stored string follows the language.
 */
#include "apps/mac/locales/deferred.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apps/mac/locales/locale_test_support.h"

namespace kuvo::locales {
namespace {

using namespace std::string_literals;

// The s suffix keeps the leading zero byte; as a plain literal the prefix would end before its
// first visible character.
std::string deferred(std::string_view json) { return "\0kuvo:"s + std::string(json); }

TEST(Deferred, WritesTheKeyAndItsPositionalArguments) {
  EXPECT_EQ(Message("stateUnpaired"), deferred(R"({"Key":"stateUnpaired","Args":null})"));
  EXPECT_EQ(Message("firstrunMirrorProgress", 12, 40),
            deferred(R"({"Key":"firstrunMirrorProgress","Args":[12,40]})"));
  // The largest uint64_t must keep all its digits, so it cannot pass through a double when
  // written. The last two values cover the exponent form, with its plus sign for large numbers and
  // no padding zero for small ones.
  EXPECT_EQ(Message("k", true, nullptr, 1.5, -7, uint64_t{18446744073709551615u}, 1e21, 1e-7),
            deferred(R"({"Key":"k","Args":[true,null,1.5,-7,18446744073709551615,1e+21,1e-7]})"));
  EXPECT_EQ(Message("k", "a<b & \"c\"\n\x01", "\xff"),
            deferred(R"({"Key":"k","Args":["a\u003cb \u0026 \"c\"\n\u0001","\ufffd"]})"));
  // An error is stored as its text, an empty error as null.
  EXPECT_EQ(Message("k", base::Error::New("boom"), base::Error()),
            deferred(R"({"Key":"k","Args":["boom",null]})"));
  EXPECT_EQ(Message("k", std::numeric_limits<double>::quiet_NaN()), "\0kuvo:"s);
}

TEST(Deferred, ReadsInTheCurrentLanguage) {
  ScopedLocale locale("en");
  EXPECT_EQ(Text(Message("stateUnpaired")), "Unpaired");
  EXPECT_EQ(Text(Message("firstrunMirrorProgress", 12, 40)),
            "The official address is unreachable. Downloading from a mirror in China: 12 / 40 MB");
  // The angle bracket and ampersand are escaped in the stored form and must come back as plain
  // characters.
  EXPECT_EQ(Text(Message("actionFolderLocal", "a<b&c")),
            "a<b&c isn’t on the other Mac. This folder is only on this Mac.");
  locale.Set("zh-Hans");
  EXPECT_EQ(Text(Message("stateUnpaired")), "未配对");
}

TEST(Deferred, NestedMessagesFollowALanguageSwitch) {
  ScopedLocale locale("en");
  std::string inner = Message("stateUnpaired");
  // The inner message is stored whole as a text argument, so its zero byte and quotes are escaped
  // once more. Had it been turned into text first, it would stay English after the switch below.
  std::string stored = Message("actionMarkReadFailed", inner);
  EXPECT_EQ(
      stored,
      deferred(
          R"({"Key":"actionMarkReadFailed","Args":["\u0000kuvo:{\"Key\":\"stateUnpaired\",\"Args\":null}"]})"));
  EXPECT_EQ(Text(stored), "Couldn’t mark as read: Unpaired");
  locale.Set("zh-Hans");
  EXPECT_EQ(Text(stored), "无法标记为已读：未配对");
}

TEST(Deferred, AnythingElsePassesThroughUnchanged) {
  ScopedLocale locale("en");
  // The cases cover ordinary text, another prefix, a cut-off prefix, a missing or unfinished
  // record, trailing characters after the JSON, wrong types for the record, key and arguments, and
  // a number too large for a double.
  for (const std::string& s :
       {""s, "Done"s, "\0error:{\"Key\":\"stateUnpaired\"}"s, "\0kuvo:"s, "\0kuvo:{"s,
        deferred(R"({"Key":"stateUnpaired","Args":null}x)"), deferred(R"({"Key":7})"),
        deferred(R"({"Key":"stateUnpaired","Args":{"a":1}})"), deferred(R"(["stateUnpaired"])"),
        deferred(R"({"Key":"k","Args":[1e999]})"), "\0kuv"s}) {
    EXPECT_EQ(Text(s), s) << s.substr(1);
  }
}

TEST(Deferred, DecodesAsGoDoes) {
  ScopedLocale locale("en");
  // Member names match without regard to case; unknown members are ignored.
  EXPECT_EQ(Text(deferred(R"({"key":"stateUnpaired","extra":[1],"ARGS":null})")), "Unpaired");
  // Numbers come back as floats, printed without a fraction when whole.
  EXPECT_EQ(Text(deferred(R"({"Key":"actionRequestFailed","Args":[404]})")),
            "Kuvo couldn’t handle the request (404).");
  // The 1 comes back as the float 1.0 and must still select the singular form.
  EXPECT_EQ(Text(Message("cardsReasonLimit", 1)), "Use up to 1 character for the reason.");
  // Above 2^53 an integer reads back as the nearest float.
  EXPECT_EQ(Text(Message("actionRequestFailed", int64_t{9007199254740993})),
            "Kuvo couldn’t handle the request (9,007,199,254,740,992).");
  // A missing, null or empty key gives the empty text; an unknown key itself.
  EXPECT_EQ(Text(deferred("{}")), "");
  EXPECT_EQ(Text(deferred("null")), "");
  EXPECT_EQ(Text(Message("")), "");
  EXPECT_EQ(Text(Message("noSuchKey", "x")), "noSuchKey");
}

TEST(Deferred, ArgumentsTakeTheirNamesFromTheTable) {
  ScopedLocale locale("en");
  // A key that deferred messages never carry keeps its placeholders.
  EXPECT_EQ(Text(Message("chatTook", "5 minutes")), "Took {duration}");
  // Surplus arguments are dropped, missing ones show as their names.
  EXPECT_EQ(Text(Message("pairCLIExitDetail", "exit status 1", "port in use", "extra")),
            "exit status 1: port in use");
  EXPECT_EQ(Text(Message("pairCLIExitDetail", "exit status 1")), "exit status 1: {detail}");
  // The single argument is filed under the first name, while the English text prints only the
  // second, so that one shows as a placeholder.
  EXPECT_EQ(Text(Message("firstrunInstallRetry", "Codex")), "{value2}");
}

TEST(Deferred, MessageErrorsAreTextInTheLanguageOfTheMoment) {
  ScopedLocale locale("en");
  // The second argument is an error value: the message string holds its text, while the payload
  // checked below still holds the error itself.
  base::Error err =
      NewError("pairCLIExitDetail", "exit status 1", base::Error::New("address in use"));
  EXPECT_EQ(ErrorText(err), "exit status 1: address in use");
  // The error given as an argument does not become the cause.
  EXPECT_FALSE(err.Cause());
  const MessageError* payload = base::As<MessageError>(err);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->key, "pairCLIExitDetail");
  ASSERT_EQ(payload->args.size(), 2u);
  EXPECT_EQ(payload->args[1].kind(), orvo::i18n::Value::Kind::kError);
  EXPECT_EQ(payload->Error(), "exit status 1: address in use");

  // Two levels of deferral: the inner error's message is a deferred string inside the outer one,
  // so both parts change language together below.
  base::Error nested = NewError("stateMacUnconfirmedDetail", NewError("stateUnpaired"));
  EXPECT_EQ(ErrorText(nested), "Kuvo didn’t confirm this Mac: Unpaired");
  locale.Set("zh-Hans");
  EXPECT_EQ(ErrorText(nested), "Kuvo 没有确认这台 Mac：未配对");
  // The payload builds its text at the time of the call, so it follows the switch just as the
  // message does.
  EXPECT_EQ(base::As<MessageError>(nested)->Error(), "Kuvo 没有确认这台 Mac：未配对");
  // An error not made by NewError has no prefix in its message and reads unchanged in either
  // language.
  EXPECT_EQ(ErrorText(base::Error::New("plain")), "plain");
}

}  // namespace
}  // namespace kuvo::locales
