#include "apps/mac/config/drafts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/files.h"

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

// A message whose delivery failed lives in memory only, its composer
// cleared: the file keeps its text after the composer's own, so that a quit
// or a crash loses nothing the user wrote.
TEST_F(Drafts, AMessageThatFailedToGoIsKeptAfterItsComposersText) {
  make();
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
  for (int64_t task : {5, 6}) {
    appstate::Refuse(*standin.engine, "POST", "/api/tasks/" + std::to_string(task) + "/messages",
                     503, "unavailable");
    base::Result<std::string> id =
        app->state->BeginTaskReply(task, task == 5 ? "lost words" : "alone", "", "", {});
    ASSERT_TRUE(id) << id.error().Message();
    ASSERT_FALSE(app->state->DeliverTaskMessage(base::Background(), *id));
  }
  app->taskDrafts[5] = "a draft";
  EXPECT_EQ(marshalDrafts(app->savedDrafts()),
            R"({"tasks":{"5":"a draft\n\nlost words","6":"alone"}})");
  EXPECT_EQ(app->taskDrafts[5], "a draft") << "the composer itself is left as it is";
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

// A long pasted draft makes a file far above the other preference files; it
// loads whole and is written back as it was.
TEST_F(Drafts, ALargeFileLoadsAndIsNotOverwritten) {
  std::string chat(70'000 - std::string(R"({"chat":""})").size(), 'x');
  std::string file = R"({"chat":")" + chat + R"("})";
  ASSERT_EQ(file.size(), 70'000u);
  write(pref("drafts.json"), file);
  make();
  app->loadDrafts();
  EXPECT_EQ(app->chatDraft, chat);
  app->keepDrafts();
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), file);
}

// A file that does not load is kept aside under a new name, the reason is
// logged, and the drafts written next never replace it.
TEST_F(Drafts, AFileThatDoesNotLoadIsKeptAsideAndTheReasonLogged) {
  struct {
    std::string text, reason;
  } cases[] = {
      {"not json", "not a drafts record"},
      {R"({"chat":3})", "not a drafts record"},
      {std::string(kDraftsCap + 1, ' '), "file too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove_all(std::filesystem::path(pref("drafts.json")).parent_path());
    write(pref("drafts.json"), c.text);
    write(pref("drafts.json.unreadable"), "an earlier one");
    int asideBefore = logged.count("drafts file kept aside");
    int reasonBefore = logged.count(c.reason);
    make();
    app->loadDrafts();
    app->chatDraft = "typed after start";
    app->keepDrafts();
    app->drafts->flush();
    EXPECT_EQ(read(pref("drafts.json")), R"({"chat":"typed after start"})");
    EXPECT_EQ(read(pref("drafts.json.unreadable")), "an earlier one");
    EXPECT_EQ(read(pref("drafts.json.unreadable-2")), c.text);
    EXPECT_EQ(logged.count("drafts file kept aside"), asideBefore + 1);
    EXPECT_EQ(logged.count(c.reason), reasonBefore + 1);
    app.reset();
  }
}

// Drafts past the file's cap stay in their composers but are left out of the
// file, the largest first, so that the others still survive a restart.
TEST_F(Drafts, TheWriterKeepsTheFileUnderTheCapByLeavingOutTheLargestDrafts) {
  make();
  std::string pasted(kDraftsCap, 'p');
  app->chatDraft = "short";
  app->taskDrafts[4] = pasted;
  app->sessionDrafts["s"] = std::string(kDraftsCap / 2, 's');
  app->cardDraft["c"] = "card";
  app->keepDrafts();
  app->drafts->flush();
  std::string file = read(pref("drafts.json"));
  EXPECT_LE(static_cast<int64_t>(file.size()), kDraftsCap);
  std::optional<draftsSaved> saved = parseDrafts(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->chat, "short");
  EXPECT_TRUE(saved->tasks.empty());
  EXPECT_EQ(saved->sessions.size(), 1u);
  EXPECT_EQ(saved->cards.size(), 1u);
  EXPECT_EQ(app->taskDrafts[4], pasted);
  EXPECT_EQ(logged.count("drafts left out of the file"), 1);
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

// A write that fails (here a folder where the temporary file goes) keeps
// its form for the next flush: the will-quit flush would otherwise find
// nothing queued, as the form is no longer a change, and drop the drafts.
TEST_F(Drafts, AFormThatFailedToWriteIsWrittenByTheNextFlush) {
  const std::string path = pref("drafts.json");
  ASSERT_TRUE(base::MkdirAll(path + ".tmp", 0700));
  draftFile file(path);
  file.queue(R"({"chat":"typed"})");
  file.flush();
  ASSERT_EQ(read(path), "<missing>");
  ASSERT_TRUE(base::Remove(path + ".tmp"));
  file.flush();
  EXPECT_EQ(read(path), R"({"chat":"typed"})");
}

}  // namespace
}  // namespace kuvo::mac
