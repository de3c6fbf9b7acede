// The stand-in engine's privacy records in its home: written at start,
// rewritten when an application drops ".refresh" into the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "base/filepath.h"
#include "base/files.h"
#include "base/json.h"
#include "base/testing/patience.h"
#include "standin/zib/engine.h"

namespace standin::zib {
namespace privacy_desk_test {

using namespace std::chrono_literals;

int64_t millisAt(base::FakeClock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch())
      .count();
}

class EnginePrivacy : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "standin-privacy-*");
    ASSERT_TRUE(made) << made.error().Message();
    root_ = *made;
    home_ = base::filepath::Join({root_, "home", ".zib"});
    folder_ = base::filepath::Join({home_, "privacy"});
  }
  void TearDown() override { (void)base::RemoveAll(root_); }

  // The record in `name` as JSON; null when there is no such file.
  base::Json record(std::string_view name) const {
    base::Result<std::string> bytes = base::ReadFile(base::filepath::Join({folder_, name}));
    if (!bytes) return nullptr;
    base::Result<base::Json> doc = base::ParseJSON(*bytes);
    return doc ? *doc : base::Json();
  }
  bool exists(std::string_view name) const {
    return base::PathExists(base::filepath::Join({folder_, name}));
  }
  // Asks for a new check the way the application does and waits (in real
  // time, at most base::testing::Patience()) until the engine has taken the
  // request.
  bool refresh() {
    const std::string path = base::filepath::Join({folder_, ".refresh"});
    if (!base::WriteFile(path, "2026-01-01T00:01:00.000000000Z", 0600)) return false;
    return base::testing::Eventually([&] { return !base::PathExists(path); }, 10ms);
  }

  base::FakeClock clock_;
  std::string root_;
  std::string home_;
  std::string folder_;
};

TEST_F(EnginePrivacy, TheDemoRecordsAreWrittenAtStartWithEveryKindOfState) {
  base::Result<std::unique_ptr<Engine>> engine =
      Engine::Start({.clock = &clock_, .home = home_, .privacy = DemoPrivacy("/opt/zib/bin/node")});
  ASSERT_TRUE(engine) << engine.error().Message();
  base::Result<base::FileInfo> folder = base::Stat(folder_);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Permissions(), 0700u);

  const base::Json node = record("node.json");
  ASSERT_TRUE(node.is_object());
  EXPECT_EQ(node["responsible"], "/opt/zib/bin/node");
  EXPECT_EQ(node["checkedAt"], millisAt(clock_));
  std::map<std::string, int> kinds;
  for (const auto& [key, state] : node["permissions"].items()) {
    const std::string word = state.get<std::string>();
    ++kinds[word == "granted" || word == "denied" ? word : "unknown"];
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"granted", 1}, {"denied", 1}, {"unknown", 1}}));
  const base::Json core = record("zezur-core.json");
  ASSERT_TRUE(core.is_object());
  EXPECT_TRUE(core["responsible"].get<std::string>().ends_with("/zezur-core"));
  EXPECT_EQ(core["permissions"].size(), 3u);
}

TEST_F(EnginePrivacy, ARefreshRewritesTheRecordsAsTheCheckNowFindsThem) {
  base::Result<std::unique_ptr<Engine>> engine = Engine::Start({.clock = &clock_, .home = home_});
  ASSERT_TRUE(engine) << engine.error().Message();
  const int64_t started = millisAt(clock_);
  ASSERT_TRUE(exists("zezur-core.json"));

  // Granted in System Settings: the records say so only after the next check.
  (*engine)->SetPrivacy(
      {{.responsible = "/a/node", .permissions = {{"screenRecording", "granted"}}},
       {.responsible = "/b/node", .permissions = {{"accessibility", "denied"}}}});
  clock_.Advance(1min);
  EXPECT_EQ(record("node.json")["checkedAt"], started);
  EXPECT_EQ(record("node.json")["permissions"]["screenRecording"], "denied");

  ASSERT_TRUE(refresh()) << "the engine never took .refresh";
  const base::Json first = record("node.json");
  EXPECT_EQ(first["responsible"], "/a/node");
  EXPECT_EQ(first["checkedAt"], millisAt(clock_));
  EXPECT_EQ(first["permissions"], (base::Json{{"screenRecording", "granted"}}));
  // Two programs of one name keep two records; a program no longer listed
  // loses its record.
  EXPECT_EQ(record("node-2.json")["responsible"], "/b/node");
  EXPECT_FALSE(exists("zezur-core.json"));

  // Every request is answered, also after the folder was taken away.
  ASSERT_TRUE(base::RemoveAll(folder_));
  ASSERT_TRUE(base::MkdirAll(folder_, 0700));
  ASSERT_TRUE(refresh());
  EXPECT_EQ(record("node-2.json")["permissions"]["accessibility"], "denied");
}

TEST_F(EnginePrivacy, AHomeThatCannotHoldTheFolderStopsTheStart) {
  ASSERT_TRUE(base::MkdirAll(base::filepath::Join({root_, "home"}), 0700));
  ASSERT_TRUE(base::WriteFile(home_, "not a folder", 0600));
  base::Result<std::unique_ptr<Engine>> engine = Engine::Start({.clock = &clock_, .home = home_});
  ASSERT_FALSE(engine);
  EXPECT_TRUE(engine.error().Message().starts_with("standin_zib: privacy records: "))
      << engine.error().Message();
}

}  // namespace privacy_desk_test
}  // namespace standin::zib
