/*
 * Checks the two stored note forms from both ends: the exact bytes the writers produce, and the
 * words the readers make of them. The write test compares whole strings, so it pins the marker,
 * field order, escaping and number format together. The reading tests set a locale first, because
 * the expected sentences come from that language's catalog. The rest cover nested notes, unknown
 * keys, texts that must come back unchanged, and loosely written JSON.
 */
#include "apps/mac/views/deferred_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "apps/mac/locales/locale_test_support.h"

namespace kuvo::mac {
namespace {

using namespace std::string_literals;

// The s suffix is needed because the literal begins with a zero byte: as a plain C string it would
// end there and the marker would be empty.
std::string l10nNote(std::string_view json) { return "\0l10n:"s + std::string(json); }
std::string m1Note(std::string_view json) { return "\0m1:"s + std::string(json); }

TEST(DeferredTexts, WriteTheKeyAndTheArgumentsByName) {
  EXPECT_EQ(deferredText("reportTooLong"), l10nNote(R"({"Key":"reportTooLong","Args":null})"));
  // An empty map and no map give the same bytes in this form, while keepM1Text keeps the two
  // apart, as its {} case below shows.
  EXPECT_EQ(deferredText("k", {}), l10nNote(R"({"Key":"k","Args":null})"));
  EXPECT_EQ(keepM1Text("attachLimit", {{"count", 20}}),
            m1Note(R"({"Key":"attachLimit","Args":{"count":20}})"));
  EXPECT_EQ(keepM1Text("cloudAccountSignedOut"),
            m1Note(R"({"Key":"cloudAccountSignedOut","Args":null})"));
  EXPECT_EQ(keepM1Text("k", {}), m1Note(R"({"Key":"k","Args":{}})"));
  // Names in byte order, Go's escapes, numbers as Go writes them.
  EXPECT_EQ(
      keepM1Text(
          "k",
          {{"b", "a<b>&\xe2\x80\xa8\xff"}, {"B", 1.5}, {"a", true}, {"c", nullptr}, {"d", -7}}),
      m1Note(
          R"({"Key":"k","Args":{"B":1.5,"a":true,"b":"a\u003cb\u003e\u0026\u2028\ufffd","c":null,"d":-7}})"));
  // JSON has no infinity or NaN, so the writer gives up on the whole note, key included, and
  // leaves the bare marker.
  EXPECT_EQ(keepM1Text("k", {{"x", std::numeric_limits<double>::infinity()}}), "\0m1:"s);
  EXPECT_EQ(deferredText("k", {{"x", std::numeric_limits<double>::quiet_NaN()}}), "\0l10n:"s);
}

TEST(DeferredTexts, ReadInTheLanguageShownNow) {
  locales::ScopedLocale locale("en");
  const std::string note = deferredText("reportTooLong");
  const std::string count = keepM1Text("attachLimit", {{"count", 20}});
  EXPECT_EQ(displayText(note),
            "This is too long (about 10,000 characters maximum). Shorten it and try again.");
  EXPECT_EQ(sayM1Text(count), "Up to 20 attachments");
  EXPECT_EQ(sayM1Text(keepM1Text("attachLimit", {{"count", 1}})), "Up to 1 attachment");
  // The notes are not made again after the switch: the same stored strings must now read in
  // Chinese, which shows that no wording was fixed when they were written.
  locale.Set("zh-Hans");
  EXPECT_EQ(displayText(note), "内容太长（最多约 10,000 个字符）。请缩短后重试。");
  EXPECT_EQ(sayM1Text(count), "最多 20 个附件");
}

TEST(DeferredTexts, NestedNotesOfTheSameFormAreWordedFirst) {
  locales::ScopedLocale locale("en");
  const std::string outer =
      deferredText("cloudAccountRenameFailed", {{"error", deferredText("reportTooLong")}});
  EXPECT_EQ(displayText(outer),
            "Couldn’t rename: This is too long (about 10,000 characters maximum). Shorten it and "
            "try again.");
  // Three levels deep, so wording an argument has to recurse: the innermost note becomes "Signed
  // out", and each outer one puts its own prefix before it.
  const std::string deep = keepM1Text(
      "cloudAccountRenameFailed",
      {{"error",
        keepM1Text("cloudAccountRenameFailed", {{"error", keepM1Text("cloudAccountSignedOut")}})}});
  EXPECT_EQ(sayM1Text(deep), "Couldn’t rename: Couldn’t rename: Signed out");
  // A note of the other form inside stays as it is stored.
  const std::string mixed =
      keepM1Text("cloudAccountRenameFailed", {{"error", deferredText("reportTooLong")}});
  EXPECT_EQ(sayM1Text(mixed), "Couldn’t rename: " + deferredText("reportTooLong"));
}

TEST(DeferredTexts, AMissingKeyShowsTheKey) {
  locales::ScopedLocale locale("en");
  EXPECT_EQ(displayText(deferredText("noSuchKeyAnywhere")), "noSuchKeyAnywhere");
  EXPECT_EQ(sayM1Text(keepM1Text("noSuchKeyAnywhere", {{"n", 1}})), "noSuchKeyAnywhere");
}

TEST(DeferredTexts, AnythingElsePassesThroughUnchanged) {
  locales::ScopedLocale locale("en");
  // Near misses of a valid note: a marker without its colon, a marker with nothing after it, JSON
  // with trailing text, a key that is a number, arguments given as an array, and notes with other
  // markers.
  const std::string unchangedByDisplay[] = {
      ""s,
      "hello"s,
      "\0l10n:"s,
      "\0l10n"s,
      l10nNote("not json"),
      l10nNote(R"({"Key":"reportTooLong","Args":null}x)"),
      l10nNote(R"({"Key":7})"),
      l10nNote(R"({"Key":"reportTooLong","Args":["a"]})"),
      m1Note(R"({"Key":"reportTooLong","Args":null})"),
      "\0kuvo:{\"Key\":\"reportTooLong\",\"Args\":null}"s,
      "\0error:{\"Kind\":\"describe\"}"s,
  };
  for (const std::string& s : unchangedByDisplay) {
    EXPECT_EQ(displayText(s), s) << s.substr(1);
  }
  const std::string unchangedBySay[] = {
      ""s,
      "zibapi: device not paired"s,
      "\0m1:"s,
      "\0m1"s,
      m1Note("{\"Key\":"),
      m1Note(R"({"Key":"attachLimit","Args":7})"),
      l10nNote(R"({"Key":"reportTooLong","Args":null})"),
  };
  for (const std::string& s : unchangedBySay) {
    EXPECT_EQ(sayM1Text(s), s) << s.substr(1);
  }
}

TEST(DeferredTexts, M1NamesMatchWithoutCaseAndTheLastOneWins) {
  locales::ScopedLocale locale("en");
  // "Other" is an unknown field and is skipped without spoiling the note, while "key" and "ARGS"
  // still fill Key and Args.
  EXPECT_EQ(sayM1Text(m1Note(R"({"key":"attachLimit","ARGS":{"count":3},"Other":1})")),
            "Up to 3 attachments");
  EXPECT_EQ(sayM1Text(m1Note(R"({"Key":"reportTooLong","Key":"cloudAccountSignedOut"})")),
            "Signed out");
}

}  // namespace
}  // namespace kuvo::mac
