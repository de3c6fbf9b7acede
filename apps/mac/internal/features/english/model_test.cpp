#include "apps/mac/internal/features/english/model.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "apps/mac/internal/features/english/test_folder.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/files.h"
#include "base/json.h"
#include "orvo/i18n/catalog.h"
#include "standin/zib/english.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::features::english {
namespace {

using namespace std::chrono_literals;

// The engine sees whole paths, so this goes in front of a path when an answer is scripted, and
// requests() cuts it off again to keep the expected lines short.
constexpr std::string_view kEnglishPrefix = "/api/plugins/english";

// A model against the stand-in engine through the signed client. Run and
// Update go into queues that drain() works off on the test thread; every
// timer runs on the fake clock, which outlives the model.
class ModelTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the model, declared last, goes first, while the
  // queues, counters and clock that its callbacks refer to still exist. A new member used by those
  // callbacks has to stand above the model.
  base::FakeClock clock;
  zibapi::testing::PairedEngine paired = zibapi::testing::StartPairedEngine();
  std::deque<std::function<void()>> runs;
  std::deque<std::function<void()>> updates;
  // Guards both queues. drain and runOne hold it just long enough to lift one function out.
  std::mutex queueMu;
  // Speech clips and sound effects are counted apart, so a test on key or reward sounds is not
  // disturbed by reading aloud.
  std::atomic<int> plays{0};
  std::atomic<int> sounds{0};
  testing::Folder folder;
  features::Context fc;
  std::unique_ptr<Model> model;

  void SetUp() override {
    // The texts compared in these tests are the English ones, so the locale is pinned before the
    // model is built.
    orvo::i18n::SetLocaleFunc([] { return std::string("en"); });
    fc = features::Context{
        .Get =
            [this](const base::Context& ctx, std::string_view path) {
              return paired.client->Plugin(ctx, "GET", "english", path, "");
            },
        .Post =
            [this](const base::Context& ctx, std::string_view path, std::string_view body) {
              return paired.client->Plugin(ctx, "POST", "english", path, body);
            },
        .Run =
            [this](std::function<void()> fn) {
              std::lock_guard lock(queueMu);
              runs.push_back(std::move(fn));
            },
        .Update =
            [this](std::function<void()> fn) {
              std::lock_guard lock(queueMu);
              updates.push_back(std::move(fn));
            }};
    Model::Options options{
        .clock = &clock,
        .sounds = {.play = [this](const orvo::audio::Sound&, double) { ++sounds; }},
        .play = [this](const base::Context&, const std::string&) {
          // A default Error means the clip played without trouble, which is why Voice is not
          // failed after a Read.
          ++plays;
          return base::Error{};
        }};
    model = std::make_unique<Model>(fc, options);
    // The settings file is named before the first SetSettings, so saves land in the test's own
    // folder, where some tests read them back with LoadSettings.
    model->UseSettings(folder.Path() + "/english.json");
    english::Settings s = model->Settings;
    // With auto reading off, a clip counted in plays comes from a Read that the test asked for.
    s.AutoRead = false;
    model->SetSettings(s);
    // Forgets the traffic of pairing and setup, so call counts start from zero in the test body.
    paired.engine->ClearReceived();
  }

  void TearDown() override {
    // Leftover work runs here, while the engine and the members it may touch still exist and the
    // locale is still set.
    drain();
    orvo::i18n::SetLocaleFunc(nullptr);
  }

  void drain() {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(queueMu);
        // Background tasks go before waiting updates, and work added by the tasks themselves is
        // included. With two fetches queued, both have run before the first update is applied;
        // LateAnswersAreDropped relies on this order.
        if (!runs.empty()) {
          next = std::move(runs.front());
          runs.pop_front();
        } else if (!updates.empty()) {
          next = std::move(updates.front());
          updates.pop_front();
        }
      }
      if (!next) return;
      // Runs with the lock released: the function may queue more through Run or Update, which lock
      // queueMu again, and one thread cannot lock a std::mutex twice.
      next();
    }
  }

  void advance(base::Duration d) {
    // Due timers fire first and their queued work runs afterwards. One long step can therefore
    // fire several ticks before the work of the first one is done, so tests that count polls move
    // in steps of one tick.
    clock.Advance(d);
    drain();
  }

  // Types the current screen's answer and lets the settle timers run.
  void typeScreen() {
    // One char becomes one key, so this suits ASCII answers; a character of several bytes would be
    // split into wrong keys. The last letter settles the screen without a Submit.
    for (const std::string& word : model->Slots.Answer) {
      for (char c : word) model->Type(static_cast<char32_t>(c));
    }
    // What the last key set off, such as an item's typing record, is sent before time moves on.
    // The 1.1 seconds then outlast the settle pause, so the model stands on the next screen, or at
    // the end of the round, when this returns.
    drain();
    advance(1100ms);
  }

  // The plug-in requests received, as "METHOD path" lines; speech and the
  // activity ping are left out.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (const standin::zib::Call& call : paired.engine->Received()) {
      std::string target = call.path();
      if (!call.query().empty()) target += "?" + call.query();
      // Calls outside the plug-in, such as those for the circle, are dropped here; use calls() or
      // posted() for them.
      if (!target.starts_with(kEnglishPrefix)) continue;
      target = target.substr(kEnglishPrefix.size());
      if (target.starts_with("/api/audio?") || target == "/api/practice?limit=1") continue;
      std::string line = call.method + " " + target;
      // The body is part of the line, so one comparison covers order and content. The audio
      // prepare keeps its bare path, and tests check just its place in the order.
      if (call.method == "POST" && target != "/api/audio/prepare") line += " " + call.body;
      out.push_back(std::move(line));
    }
    return out;
  }

  // Runs the first queued background task only.
  void runOne() {
    std::function<void()> next;
    {
      std::lock_guard lock(queueMu);
      // Keeps front() from being called on an empty queue. A failed ASSERT returns from this
      // helper, not from the test that called it.
      ASSERT_FALSE(runs.empty());
      next = std::move(runs.front());
      runs.pop_front();
    }
    next();
  }

  // The calls the engine received for the method and path (query aside).
  int calls(std::string_view method, std::string_view path) {
    int n = 0;
    for (const standin::zib::Call& call : paired.engine->Received()) {
      // The whole path is compared, so a request for the build list does not count as one for the
      // pack list, although one path begins with the other.
      n += call.method == method && call.path() == path ? 1 : 0;
    }
    return n;
  }

  // The bodies posted to the method and path, in order.
  std::vector<base::Json> posted(std::string_view path) {
    std::vector<base::Json> out;
    for (const standin::zib::Call& call : paired.engine->Received()) {
      if (call.method == "POST" && call.path() == path) {
        // A body that does not parse becomes a null value instead of being left out, so the size
        // of the result is still the number of posts.
        out.push_back(base::ParseJSON(call.body).value_or(base::Json()));
      }
    }
    return out;
  }

  // Gives the engine's state as it is at this moment; read it after a drain, or posts still in the
  // queue are missing from it.
  base::Json world() { return base::ParseJSON(paired.engine->Data().Read("english")).value(); }

  void loadWorld(std::string_view english) {
    // The doubled braces are fmt's escape for single ones: the argument null gives {"english":
    // null}.
    ASSERT_TRUE(paired.engine->Data().Load(fmt::format(R"({{"english": {}}})", english)));
  }
};

TEST_F(ModelTest, AFiveItemRoundFromStartToDone) {
  // The loading phase is set inside Start itself; the batch arrives with the drain.
  model->Start("word");
  EXPECT_EQ(model->Phase, PhaseLoading);
  drain();
  ASSERT_EQ(model->Phase, PhasePractice);
  ASSERT_EQ(model->SentenceCount(), 5);
  const size_t screens = model->Questions.size();
  EXPECT_EQ(screens, 13u);
  // One wrong check on the first screen: it is missed, but only once.
  model->Type(U'x');
  // The letter x is wrong for "coffee". Two checks make Wrongs 2, yet the screen loses its
  // first-try mark once: 13 - 1 = 12 screens, and 12 of 13 is 92.3 percent, given as 92.
  model->Submit();
  model->Submit();
  EXPECT_EQ(model->Wrongs, 2);
  // Takes the wrong letter out again, since typeScreen types the word from its first letter.
  model->Delete();
  for (size_t i = 0; i < screens; ++i) typeScreen();
  ASSERT_EQ(model->Phase, PhaseDone);
  ASSERT_TRUE(model->Result);
  const Result& r = *model->Result;
  EXPECT_EQ(r.Screens, 13);
  EXPECT_EQ(r.FirstTry, 12);
  EXPECT_EQ(r.Accuracy, 92);
  EXPECT_EQ(r.Sentences, 5);
  EXPECT_EQ(r.Seconds, 14);  // 13 screens of 1.1 s
  EXPECT_EQ(r.QuoteEn, "A ticket to Leeds.");
  EXPECT_FALSE(r.Today);
  EXPECT_EQ(r.Streak, 2);
  EXPECT_EQ(model->SaveError, "");

  // The exact order: the batch, the audio prepare, then each screen's saved
  // place with each item's typing record after its last screen, then the done notice.
  const std::string ids = R"(["cafe-1","cafe-2","cafe-3","travel-1","travel-2"])";
  // The list is built from the round's own screens, so it states where each typing record belongs:
  // after the saved place of its item's last screen and before that of the next item's first.
  std::vector<std::string> want = {"GET /api/practice?limit=5", "POST /api/audio/prepare"};
  for (size_t i = 0; i < screens; ++i) {
    want.push_back(
        fmt::format(R"(POST /api/session {{"mode":"word","ids":{},"index":{}}})", ids, i));
    if (model->Questions[i].Last()) want.push_back("typing " + model->Questions[i].Item->ID);
  }
  want.push_back(R"(POST /api/session {"done":true})");
  std::vector<std::string> got = requests();
  for (std::string& line : got) {
    if (!line.starts_with("POST /api/typing ")) continue;
    // A record carries a random completionID, so its line is cut down to the item's ID before
    // comparing. 17 is the length of "POST /api/typing " with its closing space.
    line = "typing " + base::ParseJSON(line.substr(17)).value()["id"].get<std::string>();
  }
  EXPECT_EQ(got, want);

  base::Json w = world();
  ASSERT_EQ(w["typing"].size(), 5u);
  EXPECT_EQ(w["typing"][0]["id"], "cafe-1");
  // The word from the first screen's wrong checks goes out with the item's record, once, although
  // it was checked twice.
  EXPECT_EQ(w["typing"][0]["missed"], base::Json::parse(R"(["coffee"])"));
  // 36 characters is the length of a UUID in its usual text form.
  EXPECT_EQ(w["typing"][0]["completionID"].get<std::string>().size(), 36u);
  EXPECT_EQ(w["doneNotices"], 1);
  EXPECT_TRUE(w["session"].is_null());
  // The model's own view has to move along with the engine's: five items typed today and no round
  // left to resume.
  EXPECT_EQ(model->Today->Typed, 5);
  EXPECT_FALSE(model->Session);
}

TEST_F(ModelTest, BatchOutcomes) {
  struct Case {
    const char* world;
    const char* source;
    Phase phase;
    size_t items;
    const char* kind;
  };
  // Items with nothing to type are dropped: "- !" and "..." leave no item, which makes the round
  // empty rather than failed, while "Go now." beside "- !" leaves one. A version of 2 is a
  // readable answer that is too new; a version that is a string cannot be read and fails as
  // bad-answer.
  const Case cases[] = {
      {R"({"version":1,"items":[{"id":"a","text":"- !"},{"id":"b","text":"..."}]})", "", PhaseEmpty,
       0, ""},
      {R"({"version":1,"items":[{"id":"a","text":"- !"},{"id":"b","text":"Go now."}]})", "",
       PhasePractice, 1, ""},
      {R"({"version":2,"items":[{"id":"b","text":"Go now."}]})", "", PhaseTooNew, 0, ""},
      {R"({"version":"one","items":[]})", "", PhaseFailed, 0, "bad-answer"},
      {"null", "travel", PhasePractice, 3, ""},
  };
  for (const Case& c : cases) {
    loadWorld(c.world);
    english::Settings s = model->Settings;
    s.Source = c.source;
    model->SetSettings(s);
    // Items left from the case before could otherwise make the count wrong for a case that loads
    // none.
    model->Items.clear();
    paired.engine->ClearReceived();
    model->Start("word");
    drain();
    EXPECT_EQ(model->Phase, c.phase) << c.world;
    EXPECT_EQ(model->Items.size(), c.items) << c.world;
    if (c.phase == PhaseFailed) {
      EXPECT_EQ(FailureKind(model->Failure), c.kind);
    }
    // A chosen source travels as the pack parameter of the batch request.
    if (*c.source != 0) {
      EXPECT_EQ(requests()[0], "GET /api/practice?limit=5&pack=travel");
    }
    // Ends this round and works off what is left of it, so that nothing of it shows up in the next
    // case's requests.
    model->Close();
    drain();
  }
}

TEST_F(ModelTest, ResumeIndexIsHeldWithinTheRound) {
  // Three short sentences give three screens, so the valid places are 0 to 2. The saved index 99
  // is held to 2 and leaves 3 - 2 = 1 screen; -4 is held to 0 and leaves all 3.
  for (auto [index, first] : {std::pair{99, 2}, std::pair{-4, 0}}) {
    loadWorld(fmt::format(
        R"({{"version":1,"today":{{"streak":0}},"session":{{"mode":"sentence","ids":["cafe-2","travel-1","travel-2"],"index":{}}},
      "items":[{{"id":"cafe-2","text":"Can I pay?"}},{{"id":"travel-1","text":"Where is it?"}},{{"id":"travel-2","text":"A ticket."}}]}})",
        index));
    // A local session that differs in mode and ids from the engine's. Resume asks the engine
    // again, and the checks for "sentence" below would fail if it trusted this one.
    model->Session = english::Session{.mode = "word", .ids = {"x"}, .index = 0};
    model->Resume();
    drain();
    ASSERT_EQ(model->Phase, PhasePractice) << index;
    EXPECT_EQ(model->Index, first) << index;
    EXPECT_EQ(model->RoundMode, "sentence");
    EXPECT_EQ(model->Mode, "sentence");
    while (model->Phase == PhasePractice) typeScreen();
    EXPECT_EQ(model->Result->Screens, 3 - first) << "the result counts from the resume point on";
  }
  std::vector<std::string> got = requests();
  // The log is not cleared between the two passes, so these first lines belong to the pass with
  // index 99. The ids are asked for in their saved order, with a limit of 50 in place of a new
  // round's 5.
  EXPECT_EQ(got[0], "GET /api/session");
  EXPECT_EQ(got[1], "GET /api/practice?limit=50&ids=cafe-2,travel-1,travel-2");
}

TEST_F(ModelTest, ATodayRoundSavesToToday) {
  // The entry has to be loaded first: it brings the three items the today round is made of, and
  // the round asks for no batch of its own.
  model->LoadEntry();
  drain();
  ASSERT_TRUE(model->Three);
  ASSERT_EQ(model->Three->items.size(), 3u);
  // Leaves the entry's requests out, so that the list checked below is the round's alone.
  paired.engine->ClearReceived();
  model->StartToday();
  drain();
  ASSERT_EQ(model->Phase, PhasePractice);
  model->Skip();  // a skipped screen still counts the item in the round's ids
  drain();
  while (model->Phase == PhasePractice) typeScreen();
  ASSERT_EQ(model->Phase, PhaseDone);
  EXPECT_TRUE(model->Result->Today);
  std::vector<std::string> got = requests();
  // A today round sends no saved place per screen and no typing record per item. One post to
  // /api/today carries the ids of the whole round, followed by the done notice.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "POST /api/audio/prepare");
  EXPECT_EQ(got[1],
            R"(POST /api/today {"ids":["cafe-1","cafe-2","travel-1"],"date":"2026-01-01"})");
  EXPECT_EQ(got[2], R"(POST /api/session {"done":true})");
  EXPECT_TRUE(model->Three->done);
}

TEST_F(ModelTest, RoundSaveRefusals) {
  struct Case {
    int status;
    const char* code;
    const char* saveError;
    const char* text;
  };
  // A day that ended during the round has an outcome of its own, since going back is the cure
  // there. Other refusals count as failed; the text explains a code it knows, such as
  // plugin-timeout, and otherwise gives the bare status, as in "The Mac said 500."
  const Case cases[] = {
      {409, "day-over", "midnight",
       "It’s past midnight, so these 3 sentences don’t count toward today. Go back to see today’s "
       "new 3 "
       "sentences."},
      {500, "", "failed", "Not saved on the Mac: The Mac said 500."},
      {504, "plugin-timeout", "failed",
       "Not saved on the Mac: Its service on the Mac took too long to answer."},
  };
  for (const Case& c : cases) {
    model->Start("sentence");
    drain();
    ASSERT_EQ(model->Phase, PhasePractice);
    while (model->Index + 1 < static_cast<int64_t>(model->Questions.size())) model->Skip();
    // The saved places go to the same path as the done notice. They have to be sent before the
    // refusal is scripted, or one of them would use it up.
    drain();
    paired.engine->Script({.method = "POST",
                           .path = std::string(kEnglishPrefix) + "/api/session",
                           .answer = standin::zib::Refusal(c.status, c.code)});
    // Leaves the last screen, which ends the round and sends the done notice into the refusal. The
    // round still counts as done; the trouble shows in SaveError alone.
    model->Skip();
    drain();
    ASSERT_EQ(model->Phase, PhaseDone);
    EXPECT_EQ(model->SaveError, c.saveError) << c.status;
    EXPECT_EQ(model->saveError(), c.text) << c.status;
  }
}

TEST_F(ModelTest, TypingRecordRetries) {
  struct Case {
    std::optional<standin::zib::Answer> answer;
    base::Duration delay;
    size_t sent;
    const char* saveError;
  };
  // A transport error: the engine drops the connection while answering.
  standin::zib::Answer dropped{
      .stream = [](std::string&) { return standin::zib::StreamStep::kBreak; }};
  // A dropped connection leaves open whether the record arrived, so it is sent a second time and
  // no error shows. A refusal with status 500 is a clear answer: the record is sent once and the
  // save counts as failed.
  const Case cases[] = {{dropped, {}, 2, ""}, {standin::zib::Refusal(500, ""), {}, 1, "failed"}};
  for (const Case& c : cases) {
    paired.engine->ClearReceived();
    model->Start("sentence");
    drain();
    paired.engine->Script({.method = "POST",
                           .path = std::string(kEnglishPrefix) + "/api/typing",
                           .answer = c.answer});
    typeScreen();  // the first item's two halves: its record follows the second
    typeScreen();
    std::vector<std::string> typing;
    for (const std::string& r : requests()) {
      if (r.starts_with("POST /api/typing")) typing.push_back(r);
    }
    ASSERT_EQ(typing.size(), c.sent);
    if (c.sent == 2) {
      // The compared lines include the body, so the second try repeats the first word for word and
      // is not a new record.
      EXPECT_EQ(typing[0], typing[1]) << "the same completionID both times";
    }
    EXPECT_EQ(model->SaveError, c.saveError);
    model->Close();
    drain();
  }
}

TEST_F(ModelTest, HidingASettledScreenAdvancesAtOnce) {
  model->Start("sentence");
  drain();
  // Typed without moving the clock, unlike typeScreen, so the screen is settled and its timer is
  // still waiting.
  for (const std::string& word : model->Slots.Answer) {
    for (char c : word) model->Type(static_cast<char32_t>(c));
  }
  ASSERT_TRUE(model->Settled);
  // The turn is how a timer learns that it is late: once hiding has raised it, the timer set for
  // this screen no longer applies. Without that check the index would go on to 2 after the two
  // seconds below.
  const int64_t turn = model->Turn();
  model->Hidden();
  EXPECT_EQ(model->Index, 1);
  EXPECT_FALSE(model->Settled);
  EXPECT_GT(model->Turn(), turn);
  advance(2s);  // the old settle timer finds the turn moved and does nothing
  EXPECT_EQ(model->Index, 1);
  EXPECT_EQ(model->Phase, PhasePractice);
}

TEST_F(ModelTest, ADestroyedModelsTimersNeverFire) {
  english::Settings s = model->Settings;
  // The reward sound adds a timer of its own to the settle pause and to the entry hold that Shown
  // starts.
  s.RewardSound = true;
  model->SetSettings(s);
  model->Shown();
  model->Start("word");
  drain();
  ASSERT_EQ(model->Phase, PhasePractice);
  // Settle the first sentence's last screen: its reward sound, the settle
  // pause and the entry hold are all pending on the clock.
  while (!model->Questions[static_cast<size_t>(model->Index)].Last()) typeScreen();
  for (const std::string& word : model->Slots.Answer) {
    for (char c : word) model->Type(static_cast<char32_t>(c));
  }
  ASSERT_TRUE(model->Settled);
  drain();
  // Makes sure there is something to cancel; with no timer waiting, the checks after the reset
  // would prove nothing.
  ASSERT_GE(clock.Pending(), 3);
  const int soundsBefore = sounds.load();

  // The clock lives on, so the model has to take its timers off it while being destroyed. Leaving
  // one behind would make the next advance call into freed memory.
  model.reset();
  // Firing one now would reach a model that is gone.
  ASSERT_EQ(clock.Pending(), 0);
  advance(10s);
  EXPECT_EQ(sounds.load(), soundsBefore);
  // Held to the end of the test body and released before TearDown, whose drain takes the same
  // mutex.
  std::lock_guard lock(queueMu);
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(updates.empty());
}

TEST_F(ModelTest, KeysHintsAndSettledScreens) {
  english::Settings s = model->Settings;
  // In this mode the hint stands until the first key of a screen and comes back with the next
  // screen.
  s.Hint = "untilTyping";
  s.KeySound = "click";
  s.RewardSound = false;
  model->SetSettings(s);
  model->Start("word");
  drain();
  ASSERT_EQ(model->Slots.Answer, (std::vector<std::string>{"coffee"}));
  EXPECT_TRUE(model->HintShown);
  // The capital C fits "coffee": with "offee" typed below, the screen settles, so case does not
  // matter.
  model->Type(U'C');
  EXPECT_EQ(model->Keys, 1);
  EXPECT_FALSE(model->HintShown);
  // Taken after the first key, whose click may already be counted; the check below is for no
  // change, not for zero.
  const int beforeSelect = sounds.load();
  model->Select(0);  // choosing a slot plays nothing and counts nothing
  EXPECT_EQ(model->Keys, 1);
  EXPECT_EQ(sounds.load(), beforeSelect);
  for (char c : std::string("offee")) model->Type(static_cast<char32_t>(c));
  ASSERT_TRUE(model->Settled);
  EXPECT_EQ(model->Combo, 1);
  const int played = sounds.load();
  const int64_t keys = model->Keys;
  model->Type(U'x');  // a settled screen takes no key and plays no sound
  EXPECT_EQ(sounds.load(), played);
  EXPECT_EQ(model->Keys, keys);
  advance(1100ms);
  ASSERT_EQ(model->Index, 1);
  EXPECT_TRUE(model->HintShown) << "the hint shows on every new screen";
  // A key hides the hint first, so the toggle that follows brings it back in the middle of a
  // screen, which is what costs the combo.
  model->Type(U'w');
  model->ToggleHint();  // peeking in this mode ends the combo, but misses nothing
  EXPECT_EQ(model->Combo, 0);
  // Skip moves to screen 2 and Back returns to 1, so a skipped screen can be visited again.
  model->Skip();
  model->Back();
  EXPECT_EQ(model->Index, 1);
  while (model->Phase == PhasePractice) model->Skip();
  EXPECT_EQ(model->Result->FirstTry, 1) << "the first screen only; skipped ones are missed";
}

TEST_F(ModelTest, SecondsAreRoundedAndHeld) {
  model->Start("sentence");
  drain();
  // Two hours are 7200 seconds, far above the 3600 at which an item's typing time is held.
  clock.Advance(2h);
  typeScreen();
  // The second half completes the item. Its record is sent on settling, so the drain is enough and
  // the clock need not move.
  for (const std::string& word : model->Slots.Answer) {
    for (char c : word) model->Type(static_cast<char32_t>(c));
  }
  drain();
  EXPECT_EQ(world()["typing"][0]["seconds"], 3600);
  model->Close();
  drain();

  model->Start("sentence");
  drain();
  // 0.4 seconds rounds down to 0, just as the 14.3 seconds of the thirteen-screen round give 14.
  clock.Advance(400ms);
  while (model->Phase == PhasePractice) model->Skip();
  EXPECT_EQ(model->Result->Seconds, 0);
  // With each screen skipped none is right at the first try, and the accuracy is a plain 0.
  EXPECT_EQ(model->Result->FirstTry, 0);
  EXPECT_EQ(model->Result->Accuracy, 0);
}

TEST(SendableTest, KeepsTheThirtySmallestPlainWords) {
  std::set<std::string> many;
  // Inserted from w39 down to w00. The set sorts them, so the thirty that are kept run from w00 to
  // w29.
  for (int i = 0; i < 40; ++i) many.insert(fmt::format("w{:02}", 39 - i));
  std::vector<std::string> got = sendable({&many});
  ASSERT_EQ(got.size(), 30u);
  EXPECT_EQ(got.front(), "w00");
  EXPECT_EQ(got.back(), "w29");
  // "café" falls out for its accented letter, the run of 41 letters for being over the limit of
  // 40, and "-x" for its leading hyphen, while the hyphen inside "co-op" is allowed. The two sets
  // share one sorted result, in which "don't" stands once.
  std::set<std::string> mixed = {"Don't", "café", std::string(41, 'a'), std::string(40, 'b'),
                                 "-x",    "co-op"};
  std::set<std::string> again = {"don't"};
  EXPECT_EQ(sendable({&mixed, &again}),
            (std::vector<std::string>{std::string(40, 'b'), "co-op", "don't"}));
  const std::string id = completionID();
  // In a UUID's text the character at index 14 is the version digit, and 4 marks a random one.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(id, completionID());
}

TEST_F(ModelTest, EntryLoading) {
  // Version 2: too new, and today's three stay unset.
  loadWorld(R"({"version":2,"session":null,"three":{"date":"d","ids":[]},"items":[],"packs":[]})");
  model->LoadEntry();
  drain();
  EXPECT_EQ(model->Phase, PhaseTooNew);
  EXPECT_FALSE(model->Three);
  // The page that says the data is too new is not held back, although neither the circle nor the
  // builds were asked for here.
  EXPECT_TRUE(model->EntryReady());

  // A saved today round counts as none; a source no longer offered is cleared and saved.
  model->Phase = PhaseEntry;
  english::Settings s = model->Settings;
  s.Source = "gone";
  model->SetSettings(s);
  // The pack list offers "p" alone, so the source "gone" has nothing behind it. The three carry a
  // date but no ids; that still counts as an answer, and Three is set.
  loadWorld(
      R"({"version":1,"session":{"mode":"today","ids":["a"],"index":0},"today":{"typed":3,"streak":5},
    "three":{"date":"d","ids":[]},"items":[],"packs":[{"id":"p","title":"P","count":1}],"allTitle":"All"})");
  model->LoadEntry();
  drain();
  EXPECT_EQ(model->Phase, PhaseEntry);
  EXPECT_FALSE(model->Session);
  EXPECT_EQ(model->Today->Streak, 5);
  EXPECT_EQ(model->Packs.size(), 1u);
  EXPECT_EQ(model->AllTitle, "All");
  EXPECT_EQ(model->Settings.Source, "");
  // Read back from the file, since a source cleared in memory alone would return at the next
  // start.
  EXPECT_EQ(LoadSettings(folder.Path() + "/english.json").Source, "");
  ASSERT_TRUE(model->Three);

  // A failed session request while a round loads leaves the phase alone; from
  // the entry it fails the page.
  for (Phase from : {PhaseLoading, PhaseEntry}) {
    // The phase is set by hand to stand for the moment the reload begins. PhaseEntry comes second
    // because the failure it leaves behind is checked after the loop.
    model->Phase = from;
    paired.engine->Script({.method = "GET",
                           .path = std::string(kEnglishPrefix) + "/api/session",
                           .answer = standin::zib::Refusal(502, "plugin-down")});
    model->LoadEntry();
    drain();
    EXPECT_EQ(model->Phase, from == PhaseLoading ? PhaseLoading : PhaseFailed);
  }
  EXPECT_EQ(FailureKind(model->Failure), "down");
}

TEST_F(ModelTest, APackListThatDoesNotArriveKeepsTheChosenSource) {
  // As at start, before any pack list came: the choice is only in the file.
  loadWorld(R"({"version":1,"items":[],"packs":[],"allTitle":""})");
  english::Settings s = model->Settings;
  // The loaded world does not offer "p". If a failed answer were taken for an empty pack list, the
  // choice would be cleared just as "gone" is in EntryLoading.
  s.Source = "p";
  model->SetSettings(s);

  struct Case {
    const char* name;
    standin::zib::Answer answer;
  };
  // The second answer does arrive, but holds a string where the list of packs belongs, so the
  // failure shows up when it is decoded.
  const std::vector<Case> cases = {
      {"refused", standin::zib::Refusal(502, "plugin-down")},
      {"undecodable", standin::zib::Answer{.body = R"({"packs":"p"})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An engine whose list does not reach the model must not cost the user
    // their choice, on screen or on disk.
    paired.engine->Script(
        {.method = "GET", .path = std::string(kEnglishPrefix) + "/api/packs", .answer = c.answer});
    model->LoadEntry();
    drain();
    EXPECT_EQ(model->Settings.Source, "p");
    EXPECT_EQ(LoadSettings(folder.Path() + "/english.json").Source, "p");
  }
}

TEST_F(ModelTest, TheEntryIsHeldForOneAndAHalfSeconds) {
  model->Shown();
  // Shown has queued these fetches but they have not run, so dropping them here stands for answers
  // that stay away.
  runs.clear();  // the circle and build answers never come
  EXPECT_FALSE(model->EntryReady()) << "no entry answers yet";
  model->LoadEntry();
  drain();
  EXPECT_FALSE(model->EntryReady()) << "circle and builds answers missing";
  // The hold is counted from Shown, and the clock has not moved since: 1499 ms is one short of
  // 1500. The first poll is due at 3 seconds, so no new fetch can release the entry before that.
  advance(1499ms);
  EXPECT_FALSE(model->EntryReady());
  advance(1ms);
  EXPECT_TRUE(model->EntryReady());
  // Leaving the entry phase and its answers aside, readiness must not fall back, or a page already
  // on screen would be held again.
  model->Phase = PhaseLoading;
  EXPECT_TRUE(model->EntryReady()) << "once released it stays released";
}

TEST_F(ModelTest, SpeechReachesTheAudioSinkThroughTheSystemPlayer) {
  loadWorld(R"({"version":1,"today":{"streak":1},"items":[{"id":"hi","text":"Hi."}]})");
  const std::string sink = folder.Path() + "/played.wav";
  ASSERT_EQ(::setenv("STANDIN_AUDIO_WAV", sink.c_str(), 1), 0);
  // No play function is given, so this model uses its own player, where the fixture's model merely
  // counts clips. It shares the fixture's queues and clock.
  Model spoken(fc, Model::Options{.clock = &clock,
                                  .sounds = {.play = [](const orvo::audio::Sound&, double) {}}});
  spoken.Start("sentence");
  drain();
  ASSERT_EQ(spoken.Phase, PhasePractice);
  spoken.Read();
  drain();
  ::unsetenv("STANDIN_AUDIO_WAV");
  EXPECT_FALSE(spoken.Voice.Failed());
  base::Result<std::string> played = base::ReadFile(sink);
  ASSERT_TRUE(played) << "the player wrote nothing into the sink";
  // A plain WAV header takes 44 bytes, so a file of that size or less would hold no sound.
  ASSERT_GT(played->size(), 44u);
  EXPECT_EQ(played->substr(0, 4), "RIFF");
  // At least a tenth of a second of 48 kHz stereo float samples.
  EXPECT_GE(played->size() - 44, 4800u * 8u);
  // This model is local and is gone before TearDown drains, so its remaining work has to run here.
  spoken.Close();
  drain();
}

TEST_F(ModelTest, SayPlaysTheEnginesSpeechThroughTheSystemPlayer) {
  model->Start("sentence");
  drain();
  english::Settings s = model->Settings;
  // Switched on after the first screen has come up with auto reading off, so the one clip counted
  // below belongs to the Read call.
  s.AutoRead = true;
  model->SetSettings(s);
  model->Read();
  drain();
  EXPECT_EQ(plays.load(), 1);
  EXPECT_FALSE(model->Voice.Failed());
}

constexpr std::string_view kBuildsPath = "/api/plugins/english/api/packs/build";
// The build path begins with this one; the two counts stay apart because calls() compares whole
// paths.
constexpr std::string_view kPacksPath = "/api/plugins/english/api/packs";

TEST_F(ModelTest, PollingRunsOnTheClockOnlyWhileShown) {
  model->Shown();
  drain();
  EXPECT_EQ(calls("GET", kBuildsPath), 1);
  EXPECT_EQ(calls("GET", "/api/circle"), 1);
  // Tick by tick, as the page would see them: a tick that finds a fetch in
  // flight is skipped.
  auto ticks = [&](int n) {
    // Advancing by one poll period at a time lets each fetch finish before the next tick. A single
    // step of 27 seconds would fire nine ticks with the first fetch still queued, and the others
    // would be skipped.
    for (int i = 0; i < n; ++i) advance(3s);
  };
  // Shown fetches at once, and the next build poll is due 3 seconds later: nothing at 2999 ms, one
  // more request at 3000.
  advance(2999ms);
  EXPECT_EQ(calls("GET", kBuildsPath), 1);
  advance(1ms);
  EXPECT_EQ(calls("GET", kBuildsPath), 2);
  // Nine more ticks reach 30 seconds: 2 + 9 = 11 build requests. The circle is asked for every 30
  // seconds, so it gets its second request here and its third at 60.
  ticks(9);
  EXPECT_EQ(calls("GET", kBuildsPath), 11);
  EXPECT_EQ(calls("GET", "/api/circle"), 2);
  ticks(10);
  EXPECT_EQ(calls("GET", kBuildsPath), 21);
  EXPECT_EQ(calls("GET", "/api/circle"), 3);
  model->Hidden();
  // Forty build polls and four circle polls would fit into this time if hiding did not stop them.
  advance(120s);
  EXPECT_EQ(calls("GET", kBuildsPath), 21);
  EXPECT_EQ(calls("GET", "/api/circle"), 3);
}

TEST_F(ModelTest, LateAnswersAreDropped) {
  // Answers that arrive after Hidden.
  model->Shown();
  // Hidden comes before the drain, so both fetches belong to a period that has already ended when
  // their turn comes.
  model->Hidden();
  drain();
  EXPECT_FALSE(model->Circle);
  EXPECT_FALSE(model->BuildSupported);

  // An earlier circle fetch that answers after a newer one.
  auto named = [&](std::string_view name) {
    // Replaces the circle in the engine's state, so the name in an answer tells which of the two
    // moments the fetch saw.
    paired.engine->Data().Edit([&](standin::zib::StateEdit& edit) {
      edit.Member("circle", base::Json()) = {
          {"me", {{"key", "me"}, {"name", name}, {"named", true}}}, {"peers", base::Json::array()}};
    });
  };
  named("first");
  // The drain above emptied the queue, so the older fetch sits at index 0 and the newer one at
  // index 1. Swapping them makes the newer one run first.
  model->RefreshCircle();
  model->RefreshCircle();
  {
    std::lock_guard lock(queueMu);
    std::swap(runs[0], runs[1]);
  }
  // Runs the fetch alone; what it hands to Update waits until the drain. The older fetch then runs
  // with the name "second", and its answer must lose to the newer request although it comes last.
  runOne();  // the newer fetch sees "first"
  named("second");
  drain();  // the older one sees "second" and answers last
  ASSERT_TRUE(model->Circle && model->Circle->Me);
  EXPECT_EQ(model->Circle->Me->Name, "first");

  // A build list that answers after polling restarted.
  model->Shown();
  model->Shown();
  drain();
  EXPECT_TRUE(model->BuildSupported);
  // The count covers the whole test: three calls of Shown, one request. The fetch that Hidden
  // ended at the top did not reach the engine either.
  EXPECT_EQ(calls("GET", kBuildsPath), 1) << "a restart cancels the fetch of the period before";
}

TEST_F(ModelTest, ABuildListOf404StopsPollingAndHidesBuilding) {
  // A 404 means that this engine has no build list. That is no error to show, so BuildPollError
  // stays empty and the building part is hidden.
  paired.engine->Script({.method = "GET",
                         .path = std::string(kBuildsPath),
                         .answer = standin::zib::Refusal(404, "not-found")});
  model->Shown();
  drain();
  EXPECT_FALSE(model->BuildSupported);
  EXPECT_TRUE(model->BuildPollError.empty());
  // Three poll periods pass without a request, where another kind of answer would have let polling
  // go on.
  advance(9s);
  EXPECT_EQ(calls("GET", kBuildsPath), 1);
  // Shown again, it asks again.
  model->Hidden();
  model->Shown();
  drain();
  EXPECT_TRUE(model->BuildSupported);
}

TEST_F(ModelTest, AJobNewlyDoneReloadsThePackListOnce) {
  model->Shown();
  drain();
  model->BuildScene = "Ordering coffee";
  model->SubmitBuild();
  drain();
  ASSERT_EQ(model->BuildJobs.size(), 1u);
  // Counted after the submit, so the difference checked below is due to the job's progress.
  const int packsBefore = calls("GET", kPacksPath);
  struct Step {
    const char* state;
    const char* progress;
  };
  const Step steps[] = {{"splitting", "Splitting sentences…"}, {"filling", "Filling blocks 0/10"},
                        {"filling", "Filling blocks 3/10"},    {"filling", "Filling blocks 6/10"},
                        {"filling", "Filling blocks 9/10"},    {"done", "Ready: Course job-1"}};
  for (const Step& s : steps) {
    // The engine moves the job on by one step and the poll after 3 seconds picks it up. The order
    // matters: polling first would show the step before.
    standin::zib::AdvanceEnglishBuilds(*paired.engine);
    advance(3s);
    ASSERT_EQ(model->BuildJobs.size(), 1u);
    EXPECT_EQ(model->BuildJobs[0].State, s.state);
    EXPECT_EQ(model->BuildJobs[0].Progress(), s.progress);
  }
  EXPECT_EQ(calls("GET", kPacksPath), packsBefore + 1);
  ASSERT_FALSE(model->Packs.empty());
  EXPECT_EQ(model->Packs.back().id, "built-1");
  // Three more polls follow and bring no second reload: what counts is the change to done, not
  // finding a job that is done.
  advance(9s);
  EXPECT_EQ(calls("GET", kPacksPath), packsBefore + 1);
}

TEST_F(ModelTest, TheEntryIsReleasedWhenEntryCircleAndBuildsAreIn) {
  model->Shown();
  model->LoadEntry();
  // The fetches are queued but none has run, so the entry is still held.
  EXPECT_FALSE(model->EntryReady());
  drain();
  // The three answers come in with one drain and the clock has not moved, so they release the
  // entry and the timer does not.
  EXPECT_TRUE(model->EntryReady()) << "no wait for the hold";
}

TEST_F(ModelTest, SubmittingABuild) {
  struct Case {
    const char* name;
    std::string text, scene;
    int64_t count;
    const char* failure;  // empty: posted
    const char* kind;
  };
  const std::string chinese4000 = [] {
    std::string s;
    // Each of these characters takes 3 bytes in UTF-8, so the text has 12,000 bytes but 4,000
    // characters; the limit must count characters to let it through.
    for (int i = 0; i < 4000; ++i) s += "字";
    return s;
  }();
  // Exactly one field may be filled, and spaces alone count as empty. A scene count of 7 or 13 is
  // refused where 10 passes, and a text passes at 4,000 characters and fails at 4,001. The
  // accepted cases also show that an earlier failure is cleared.
  const Case cases[] = {
      {"both fields", "Hello there.", "coffee", 10, "one-input", ""},
      {"nothing", "  ", "", 10, "invalid", ""},
      {"scene of 13", "", "coffee", 13, "invalid", ""},
      {"scene of 7", "", "coffee", 7, "invalid", ""},
      {"4,000 characters", std::string(4000, 'a'), "", 10, "", "text"},
      {"4,001 characters", std::string(4001, 'a'), "", 10, "too-long", ""},
      {"4,000 Chinese characters", chinese4000, "", 10, "", "text"},
      {"scene of 10", "", " coffee ", 10, "", "scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paired.engine->ClearReceived();
    model->BuildText = c.text;
    model->BuildScene = c.scene;
    model->BuildCount = c.count;
    model->SubmitBuild();
    drain();
    EXPECT_EQ(model->BuildFailure, c.failure);
    std::vector<base::Json> sent = posted(kBuildsPath);
    if (c.failure[0] != 0) {
      // The model refuses these by itself, before any request goes out.
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["kind"], c.kind);
    // A count belongs to a scene and is left out for a text. The scene is sent without its outer
    // spaces: " coffee " becomes "coffee".
    EXPECT_EQ(sent[0].contains("count"), std::string(c.kind) == "scene");
    if (std::string(c.kind) == "scene") {
      EXPECT_EQ(sent[0]["count"], 10);
      EXPECT_EQ(sent[0]["value"], "coffee");
    }
  }
}

TEST_F(ModelTest, ARetriedBuildKeepsItsRequestIDUntilTheContentChanges) {
  auto failOnce = [&] {
    // Refuses a single post, so it is called again before each submit that should fail; the third
    // submit below is accepted.
    paired.engine->Script({.method = "POST",
                           .path = std::string(kBuildsPath),
                           .answer = standin::zib::Refusal(503, "ai-unavailable")});
  };
  failOnce();
  model->BuildText = "Hello there.";
  model->SubmitBuild();
  drain();
  EXPECT_EQ(model->BuildFailure, "ai-unavailable");
  // A failed submit keeps the text in its field, so that it can be sent again.
  EXPECT_EQ(model->BuildText, "Hello there.");
  failOnce();
  model->SubmitBuild();  // the retry button of a failed submit
  drain();
  model->BuildText = "Hello again.";
  model->SubmitBuild();
  drain();
  std::vector<base::Json> sent = posted(kBuildsPath);
  ASSERT_EQ(sent.size(), 3u);
  // Unchanged content is the same request tried again and keeps its ID, which lets the two posts
  // be recognised as one build. New text makes a new request.
  EXPECT_EQ(sent[0]["requestID"], sent[1]["requestID"]);
  EXPECT_NE(sent[1]["requestID"], sent[2]["requestID"]);
  EXPECT_TRUE(model->BuildFailure.empty());
  EXPECT_EQ(model->BuildText, "") << "the accepted text is cleared";
}

TEST_F(ModelTest, ASuccessfulSubmitClearsOnlyTheUnchangedSentField) {
  struct Case {
    const char* name;
    std::string text, scene, textMeanwhile, sceneMeanwhile;
    std::string textAfter, sceneAfter;
  };
  // The field that was sent is compared with what it holds when the answer comes: " Hi there. " is
  // unchanged, spaces included, and is cleared, while "Hi you." is newer than the post and stays.
  // The other field is left alone in either case.
  const Case cases[] = {
      {"text sent", " Hi there. ", "", " Hi there. ", "a cafe", "", "a cafe"},
      {"text edited meanwhile", "Hi there.", "", "Hi you.", "", "Hi you.", ""},
      {"scene sent", "", "a cafe", "Hello.", "a cafe", "Hello.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->BuildText = c.text;
    model->BuildScene = c.scene;
    model->SubmitBuild();
    // Changes made between the submit and the drain stand for a user who goes on typing while the
    // post is under way.
    model->BuildText = c.textMeanwhile;
    model->BuildScene = c.sceneMeanwhile;
    drain();
    EXPECT_EQ(model->BuildText, c.textAfter);
    EXPECT_EQ(model->BuildScene, c.sceneAfter);
  }
}

TEST_F(ModelTest, FailedJobsAndTheirRetry) {
  model->Shown();
  model->BuildText = "Hello there.";
  model->SubmitBuild();
  drain();
  // The job fails on the engine's side, so the model learns of it from the next poll, 3 seconds
  // later.
  standin::zib::FailEnglishBuild(*paired.engine, "job-1", "ai-bad-output");
  advance(3s);
  ASSERT_EQ(model->BuildJobs.size(), 1u);
  EXPECT_EQ(model->BuildJobs[0].Progress(), Current().BuildErrorFormat);
  model->RetryBuild("job-1");
  drain();
  // Progress goes back to queued with the retry's own answer; no poll is needed, as the clock has
  // not moved.
  EXPECT_EQ(model->BuildJobs[0].State, "queued");
  EXPECT_EQ(calls("POST", std::string(kBuildsPath) + "/job-1/retry"), 1);
  // Status lines of the states and codes the engine may send.
  struct Case {
    BuildJob job;
    std::string line;
  };
  // Counts show up while blocks are being filled. A state the model does not know, such as
  // "thinking", reads as preparing instead of leaving the line blank, and a failed job's line
  // follows its error code.
  const Case cases[] = {
      {{.State = "filling", .Done = 3, .Total = 12}, "Filling blocks 3/12"},
      {{.State = "thinking"}, Current().BuildPreparing},
      {{.State = "queued"}, Current().BuildQueued},
      {{.State = "failed", .Error = "connection"}, Current().BuildErrorNetwork},
      {{.State = "failed", .Error = "too-long"}, Current().BuildErrorTooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(c.job.Progress(), c.line) << c.job.State;
}

TEST_F(ModelTest, SavingTheCircleProfile) {
  struct Case {
    const char* name;
    std::string given;
    const char* error;  // empty: sent
  };
  // Twenty of these characters take 60 bytes, so the name limit of 20 has to be counted in
  // characters, as with the build text.
  std::string twenty, twentyOne;
  for (int i = 0; i < 20; ++i) twenty += "名";
  twentyOne = twenty + "字";
  // Control characters are refused as well as over-long and blank names. U+0085 is two bytes in
  // UTF-8, neither of them below 0x20, so a check of single bytes for the ASCII controls would
  // miss it.
  const Case cases[] = {
      {"20 Chinese characters", twenty, ""},
      {"21 characters", twentyOne, "invalid"},
      {"blank", "", "invalid"},
      {"a line break", "Ann\nLee", "invalid"},
      {"a C1 control", "Ann\u0085", "invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paired.engine->ClearReceived();
    model->SaveCircle("/api/circle/profile", {{"name", c.given}, {"hidden", false}});
    drain();
    EXPECT_EQ(model->CircleSaveError, c.error);
    std::vector<base::Json> sent = posted("/api/circle/profile");
    if (c.error[0] != 0) {
      EXPECT_TRUE(sent.empty());
      // The text for an invalid name says what to change; a refusal by the engine gets the general
      // failure text, as the prefs post further down shows.
      EXPECT_EQ(model->circleSaveError(), Current().CircleNameInvalid);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["name"], c.given);
    EXPECT_EQ(calls("GET", "/api/circle"), 1) << "a saved profile is fetched again";
    ASSERT_TRUE(model->Circle && model->Circle->Me);
    EXPECT_EQ(model->Circle->Me->Name, c.given);
  }
  // Scripted after the loop, so the refusal meets the prefs post and no profile post.
  paired.engine->Script({.method = "POST",
                         .path = "/api/circle/prefs",
                         .answer = standin::zib::Refusal(500, "boom")});
  model->SaveCircle("/api/circle/prefs", {{"notifyStarts", true}});
  drain();
  EXPECT_EQ(model->circleSaveError(), Current().CircleSaveFailed);
}

TEST_F(ModelTest, ACircleThatFailsOrReadsLooselyCases) {
  // Keys of the profile and peers match without regard to case.
  paired.engine->Data().Edit([](standin::zib::StateEdit& edit) {
    edit.Member("circle", base::Json()) = {
        {"me", {{"KEY", "me"}, {"name", "Lin"}, {"Named", true}, {"hidden", true}}},
        {"peers", {{{"key", "p1"}, {"NAME", "Ann"}, {"online", true}, {"TODAY", 4}}}},
        {"prefs", {{"notifyStarts", true}}}};
  });
  model->RefreshCircle();
  drain();
  ASSERT_TRUE(model->Circle && model->Circle->Me);
  EXPECT_EQ(model->Circle->Me->Key, "me");
  EXPECT_TRUE(model->Circle->Me->Named && model->Circle->Me->Hidden);
  ASSERT_EQ(model->Circle->Peers.size(), 1u);
  EXPECT_EQ(model->Circle->Peers[0].Name, "Ann");
  EXPECT_EQ(model->Circle->Peers[0].Today, 4);
  EXPECT_TRUE(model->Circle->Prefs.NotifyStarts);
  EXPECT_FALSE(model->CircleError);

  paired.engine->Script(
      {.method = "GET", .path = "/api/circle", .answer = standin::zib::Refusal(502, "down")});
  model->RefreshCircle();
  drain();
  EXPECT_TRUE(model->CircleError);
  // The circle loaded above is dropped on failure, so an old list is not kept beside the error.
  EXPECT_FALSE(model->Circle);
}

// The screens of "the cat saw the dog" with the blocks "the cat" and "saw the dog".
TEST_F(ModelTest, TheMemoryStateFollowsSettledScreens) {
  // "the" occurs once in each block, so the text of a screen alone does not tell which block it
  // belongs to; the screens typed before it have to decide.
  Item item{.ID = "m", .Text = "the cat saw the dog", .Zh = "猫看见了狗"};
  item.Memory = english::Memory{.Blocks = {"the cat", "saw the dog"},
                                .Zh = {{"猫", 0}, {"看见了狗", 1}},
                                .Notes = {{0, "tip a"}, {1, "tip b"}}};
  // Builds one screen of the sentence; position counts from 1 to 4.
  auto screen = [&](std::string text, std::string kind, int64_t position) {
    return english::Question{.Item = std::make_shared<const Item>(item),
                             .Sentence = 0,
                             .Step = {.Text = std::move(text), .Kind = std::move(kind)},
                             .Position = position,
                             .Count = 4};
  };
  model->Items = {item};
  model->Questions = {screen("the", "word", 1), screen("the", "word", 2),
                      screen("cat saw", "phrase", 3), screen("the cat saw the dog", "sentence", 4)};
  model->RoundMode = "word";
  model->Index = 0;
  // No Start ran here, so the slots of the first screen are set by hand. The later ones come from
  // the model as typeScreen moves on.
  model->Slots = NewSlots("the");
  model->Phase = PhasePractice;
  struct Case {
    std::vector<bool> typed, typing;
  };
  // The second "the" falls to block 1 because the first one is used up. "cat saw" takes the last
  // word of block 0 and the first of block 1, so both are being typed. On the sentence screen both
  // count as typed, although no earlier screen asked for "dog" by itself.
  const Case cases[] = {
      {{false, false}, {true, false}},  // the first "the"
      {{false, false}, {false, true}},  // the second: the first "the" is typed
      {{false, false}, {true, true}},   // one word of each block: both
      {{true, true}, {false, false}},   // the sentence screen
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(model->Index, static_cast<int64_t>(i));
    std::optional<MemoryState> st = model->Memory();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->Typed, cases[i].typed);
    EXPECT_EQ(st->Typing, cases[i].typing);
    // The last screen is left untyped: the check below needs the round to stay on screen 3.
    if (i + 1 < std::size(cases)) typeScreen();
  }

  // Items are shared as const, so a changed copy takes the place of the current screen's item. Its
  // blocks join to "the cat saw a dog", which is not the sentence, and Memory then gives nothing
  // rather than marking wrong words.
  Item unfit = *model->Questions[3].Item;
  unfit.Memory->Blocks = {"the cat", "saw a dog"};
  model->Questions[3].Item = std::make_shared<const Item>(unfit);
  EXPECT_FALSE(model->Memory()) << "an aid that does not fit the sentence";
}

}  // namespace
}  // namespace kuvo::features::english
