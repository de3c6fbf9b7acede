#include "apps/mac/config/drafts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/mac/shell/app_test_support.h"

namespace kuvo::mac {
namespace {

using testing::appFixture;

class Drafts : public appFixture {};

TEST_F(Drafts, OnlyTextThatIsNotBlankIsSavedAndItIsSavedUntrimmed) {
  make();
  app->chatDraft = "   \n\t";
  app->newDraft = " hello ";
  app->taskDrafts[9] = "nine";
  app->taskDrafts[10] = "  ";
  app->taskDrafts[11] = "eleven";
  app->sessionDrafts["s1"] = "\u3000";
  app->cardDraft["q:4:0"] = "yes";
  EXPECT_EQ(marshalDrafts(app->savedDrafts()),
            R"({"new":" hello ","tasks":{"11":"eleven","9":"nine"},"cards":{"q:4:0":"yes"}})");
}

TEST_F(Drafts, LoadingDropsBadTaskKeysAndEmptyTextsAndDoesNotRewriteTheSameForm) {
  write(pref("drafts.json"),
        R"({"chat":"hi","tasks":{"abc":"x","12":"twelve","13":""},"sessions":{"a":"","b":"bee"}})");
  make();
  app->loadDrafts();
  EXPECT_EQ(app->chatDraft, "hi");
  EXPECT_EQ(app->taskDrafts, (std::map<int64_t, std::string>{{12, "twelve"}}));
  EXPECT_EQ(app->sessionDrafts, (std::map<std::string, std::string>{{"b", "bee"}}));
  EXPECT_EQ(app->drafts->last, R"({"chat":"hi","tasks":{"12":"twelve"},"sessions":{"b":"bee"}})");
}

TEST_F(Drafts, FilesThatAreNotTheRecordLoadNothing) {
  const char* files[] = {"[1]", "{\"chat\":3}", "{\"tasks\":{\"1\":2}}", "not json", ""};
  for (const char* text : files) {
    write(pref("drafts.json"), text);
    make();
    app->loadDrafts();
    EXPECT_EQ(app->chatDraft, "") << text;
    EXPECT_TRUE(app->taskDrafts.empty()) << text;
    EXPECT_EQ(app->drafts->last, "") << text;
  }
}

TEST_F(Drafts, TheFirstFrameWritesAnEmptyObjectOnceAndABurstEndsWithTheNewestForm) {
  make();
  app->keepDrafts();
  app->drafts->flush();  // as the will-quit listener does, after any write in progress
  EXPECT_EQ(read(pref("drafts.json")), "{}");
  std::filesystem::remove(pref("drafts.json"));
  app->keepDrafts();  // unchanged: nothing is queued
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), "<missing>");

  for (const char* text : {"a", "ab", "abc"}) {
    app->chatDraft = text;
    app->keepDrafts();
  }
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), R"({"chat":"abc"})");
  app->chatDraft = "";
  app->keepDrafts();
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), "{}");
}

}  // namespace
}  // namespace kuvo::mac
