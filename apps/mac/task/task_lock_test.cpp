// The model lock of a new task: the chip's refusals, which maker a seat
// belongs to, what the request carries, and the pause after failed reads.

#include "apps/mac/task/task_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"

namespace kuvo::mac {
namespace {

// The two makers differ on purpose: "claude-helper" appears only under Dispatch, and the second
// maker has no Dispatch list, so a seat lookup also meets an absent list.
zibapi::TaskLockOptions lockChoices() {
  return zibapi::TaskLockOptions{
      .Makers =
          std::vector<zibapi::TaskLockChoice>{
              {.Maker = "anthropic",
               .Label = "Anthropic",
               .Lead = std::vector<std::string>{"claude"},
               .Dispatch = std::vector<std::string>{"claude-helper"}},
              {.Maker = "openai", .Label = "OpenAI", .Lead = std::vector<std::string>{"codex"}}},
      .Notice = std::vector<std::string>{"Only this maker's models work on it."}};
}

class ModelLock : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    engine->lockOptions = lockChoices();
    // Draws the chip and the area in the same frame. Both call loadLockOptions, so the read counts
    // below also show that two callers share one read.
    view = [this](const orvo::ui::Context& ctx) {
      app->lockChip(ctx, snap);
      app->lockArea(ctx);
    };
  }
  appstate::Snapshot snap;  // no seats: taskSeat gives newSeat unchecked
};

TEST_F(ModelLock, DefaultAsksToChooseAnAIFirst) {
  frame();
  ASSERT_TRUE(app->lock.options.has_value()) << "the first draw reads the options";
  // No seat is chosen yet, so this click must end in the refusal, before the switch and before the
  // extra read.
  press("Lock");
  frame();
  EXPECT_EQ(app->taskFormErr, "l10n:taskLockChooseSeat");
  EXPECT_FALSE(app->lock.on);

  app->taskFormErr.clear();
  app->setSeat("claude");
  press("Lock");
  frame();
  EXPECT_TRUE(app->lock.on);
  EXPECT_TRUE(shows("Locked · Anthropic"));
  EXPECT_TRUE(shows("· Only this maker's models work on it."));
  // One read comes from the first draw and one from switching on; the refused click adds none.
  EXPECT_EQ(engine->count("lock"), 2) << "switching it on reads the options afresh";
  EXPECT_EQ(app->taskFormErr, "");
}

TEST_F(ModelLock, MakersSeatChangesAndTheRequest) {
  // The frame loads the options. Without them seatMaker finds nothing, and setSeat("codex") below
  // would drop the lock.
  frame();
  EXPECT_EQ(app->seatMaker("claude-helper"),
            std::make_pair(std::string("anthropic"), std::string("Anthropic")))
      << "a seat listed only for handoffs still has its maker";
  EXPECT_EQ(app->seatMaker("nobody"), std::make_pair(std::string(), std::string()));

  app->setSeat("claude");
  app->lock.on = true;
  app->setSeat("codex");
  EXPECT_TRUE(app->lock.on) << "another maker's seat keeps the lock";
  app->setSeat("");
  EXPECT_FALSE(app->lock.on) << "Default has no maker";

  struct requestCase {
    const char* name;
    bool on;
    std::string seat;
    bool wantSubmit;
    std::string wantError;
    std::optional<std::vector<std::string>> wantMakers;
  };
  std::vector<requestCase> cases{
      {"off", false, "claude", true, "", std::nullopt},
      {"on with a maker", true, "codex", true, "", std::vector<std::string>{"openai"}},
      {"on with Default", true, "", false, "l10n:taskLockNoMaker", std::nullopt},
  };
  for (const requestCase& c : cases) {
    // Sets the members directly to reach a lock that is on without a seat, a state that
    // setSeat("") itself ends by switching the lock off.
    app->newSeat = c.seat;
    app->lock.on = c.on;
    app->taskFormErr.clear();
    // Each request starts with an Allow value, so its absence afterwards proves that lockRequest
    // removed it.
    zibapi::CreateTaskRequest request{.Prompt = "p", .Allow = zibapi::TaskAllow{.Write = "codex"}};
    EXPECT_EQ(app->lockRequest(request, snap), c.wantSubmit) << c.name;
    EXPECT_EQ(app->taskFormErr, c.wantError) << c.name;
    EXPECT_EQ(request.Lock.has_value(), c.wantMakers.has_value()) << c.name;
    // The remaining checks concern a request that carries a lock; the unlocked and the refused
    // case end here.
    if (!c.wantMakers) continue;
    EXPECT_EQ(request.Lock->Makers, c.wantMakers) << c.name;
    EXPECT_EQ(request.Seat, c.seat) << c.name;
    EXPECT_FALSE(request.Allow.has_value()) << "no \"allow\" while locked";
  }
  EXPECT_EQ(lockedText(zibapi::TaskLock{.Makers = std::vector<std::string>{"a", "b"}}),
            "Locked · a+b");
}

TEST_F(ModelLock, FailedReadsWaitFiveSecondsOfFrameTime) {
  engine->lockOptions.reset();
  // Twelve seconds in steps of 16 ms make 750 frames. With a pause of five seconds, reads fall
  // near 0, 5 and 10 seconds, hence the count of three.
  for (auto t = std::chrono::milliseconds(0); t < std::chrono::seconds(12);
       t += std::chrono::milliseconds(16)) {
    frame();
    clock.Advance(std::chrono::milliseconds(16));
  }
  EXPECT_EQ(engine->count("lock"), 3) << "not one read per frame";
  EXPECT_EQ(app->lock.err, "zibapi: no lock read");
  press("Lock");
  EXPECT_FALSE(app->lock.on) << "the chip stays inert until a read succeeded";

  engine->lockOptions = lockChoices();
  // The third read failed near 10 seconds, so its pause ends near 15. Advancing from 12 to 17
  // passes that point, and the next frame reads again.
  clock.Advance(std::chrono::seconds(5));
  frame();
  EXPECT_TRUE(app->lock.options.has_value());
  EXPECT_EQ(app->lock.err, "");
}

}  // namespace
}  // namespace kuvo::mac
