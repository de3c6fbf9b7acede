// One frame of the settings window on its Skills tab (the featured view over
// the catalog, and the installed view) and on its Devices tab, each at the
// demo's size (5 installed skills and 3 catalog entries; 3 devices), with a
// screenful of 30 and with 2,000 items, in the same run: a tab should cost
// what it shows, not what the user's history holds. The demo's screen shows
// fewer cards or devices than the pane holds, which the screenful fills. The snapshot and the
// account state hand out the same lists every frame, as between reads. Text runs on the
// deterministic test engine.
//
//   build/bench/shell/settings_tabs_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/palette.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_frames.h"
#include "orvo/ui/api_gen.h"

namespace {

namespace ui = orvo::ui;
namespace zibapi = kuvo::zibapi;

// Handed to the frames and used for the devices' dates, so neither depends on the day the bench
// runs.
constexpr int64_t kNowMs = 1'800'000'000'000;
constexpr int64_t kDayMs = 86'400'000;

// The mix follows from the index alone, so a size gives the same skills in each run. Even ones are
// the user's own from a folder, odd ones come from the store, and the last of every five is
// switched off: of the demo's 5, skills 0, 2 and 4 are own and skill 4 is off.
std::vector<zibapi::InstalledSkill> installedSkills(int n) {
  std::vector<zibapi::InstalledSkill> out;
  for (int i = 0; i < n; i++) {
    zibapi::InstalledSkill s;
    s.Name = "skill-" + std::to_string(i);
    s.Title = "Skill number " + std::to_string(i);
    s.Description = "Does the " + std::to_string(i) + "th thing of the week";
    s.Group = i % 2 == 0 ? "own" : "store";
    s.Origin.Kind = i % 2 == 0 ? "folder" : "store";
    s.Enabled = i % 5 != 4;
    // Takes at least seven skills to show: the demo's 5 have no update waiting, while 30 have four
    // (6, 13, 20 and 27).
    if (i % 7 == 6) s.Update = zibapi::SkillUpdate{.Version = 2};
    out.push_back(std::move(s));
  }
  return out;
}

// The names start with "entry-" where the installed ones start with "skill-", so no entry shares
// its name with an installed skill, whatever the two sizes.
std::vector<zibapi::SkillCatalogEntry> catalog(int n) {
  std::vector<zibapi::SkillCatalogEntry> out;
  for (int i = 0; i < n; i++) {
    out.push_back({.Name = "entry-" + std::to_string(i),
                   .Title = "Catalog entry " + std::to_string(i),
                   .Description = "Reads and writes the " + std::to_string(i) + "th kind of file",
                   .Version = 1});
  }
  return out;
}

// The user's own device comes first and counts towards n, so the loop starts at 1 and 3 gives it
// and two others. It is there even for an n of 0.
std::vector<kuvo::cloud::Device> devices(int n) {
  std::vector<kuvo::cloud::Device> out;
  out.push_back({.ID = "me", .Platform = "mac", .Name = "Air", .Added = kNowMs, .Self = true});
  for (int i = 1; i < n; i++) {
    // Each device was added a day before the one ahead of it. The product is 64-bit because kDayMs
    // is: 1,999 days are about 1.7e11 ms, more than an int holds. Every third device is online, so
    // the demo's two others are both offline, and 30 devices have nine online besides the first.
    out.push_back({.ID = "d" + std::to_string(i),
                   .Platform = i % 2 == 0 ? "ios" : "mac",
                   .Name = "Device " + std::to_string(i),
                   .Added = kNowMs - i * kDayMs,
                   .Online = i % 3 == 0});
  }
  return out;
}

// The settings pane on one tab over data filled in once by the constructor; a frame only reads it.
// The view keeps a pointer to this struct, so the struct must stay where it was made for as long
// as frames run.
struct tabFrames {
  tabFrames(const char* tab, int items, bool installedView)
      : s(kNowMs, [this](const ui::Context& ctx) {
          const kuvo::mac::palette p = kuvo::mac::usePalette(ctx);
          ui::Column(ctx).Fill().Background(p.ground).Children([&] {
            kuvo::mac::settingsTitleBar(ctx);
            s.app->settingsPane(ctx, snap);
          });
        }) {
    s.app->settingsTab = tab;
    // The demo's skills: 5 installed, 3 in the catalog; else as many of each.
    auto list = std::make_shared<zibapi::SkillsResponse>();
    list->Managed = true;
    // An items of 0 stands for the demo's size, not for an empty tab.
    list->Installed = installedSkills(items == 0 ? 5 : items);
    list->Available = catalog(items == 0 ? 3 : items);
    list->Catalog.FetchedAt = "today";
    snap.Skills.List = std::move(list);
    // Chooses between the Skills tab's two views; the Devices runs leave it false.
    s.app->skills.installed = installedView;
    s.app->cloud = std::make_shared<kuvo::mac::cloudState>();
    // The session's device is "me", the ID that devices() gives its first entry, so the account
    // and the list agree on which device this is.
    s.app->cloud->session =
        kuvo::cloud::Session{.Account = "a1", .Device = "me", .Who = "device-code", .Joined = true};
    s.app->cloud->account.Identities = {"google: Ann Lee"};
    s.app->cloud->devices = devices(items == 0 ? 3 : items);
    // The names match too: "Air" is the first device's name, this side of the pair and the
    // snapshot's device name.
    snap.Standby.Status = kuvo::appstate::StandbyStatus{
        .This = "Air", .Peer = "Studio", .Main = "Air", .ThisRuns = true, .PeerReachable = true};
    snap.DeviceName = "Air";
  }
  // Declared before the frames, so it is made before the view that reads it and destroyed after
  // it.
  kuvo::appstate::Snapshot snap;
  bench::screenFrames s;
};

// The data is built before the counted frames start, so making 2,000 items is not part of a
// frame's time.
void runFrames(benchmark::State& state, const char* tab, int items, bool installedView = false) {
  tabFrames f(tab, items, installedView);
  bench::countPerFrame(state, [&] { f.s.frame(); }, {{"states made/frame", &f.s.statesMade}});
  // Reads 0 for the demo's runs, as that is the value that asks for the demo's size.
  state.counters["items"] = items;
}

void BM_SkillsDemo(benchmark::State& state) { runFrames(state, "skills", 0); }
void BM_SkillsScreen(benchmark::State& state) { runFrames(state, "skills", 30); }
void BM_Skills2000(benchmark::State& state) { runFrames(state, "skills", 2000); }
void BM_InstalledDemo(benchmark::State& state) { runFrames(state, "skills", 0, true); }
void BM_InstalledScreen(benchmark::State& state) { runFrames(state, "skills", 30, true); }
void BM_Installed2000(benchmark::State& state) { runFrames(state, "skills", 2000, true); }
void BM_DevicesDemo(benchmark::State& state) { runFrames(state, "devices", 0); }
void BM_DevicesScreen(benchmark::State& state) { runFrames(state, "devices", 30); }
void BM_Devices2000(benchmark::State& state) { runFrames(state, "devices", 2000); }

// main's ratios find their times by these names. After a rename here without one there, the ratio
// is left out of the output with no error.
BENCHMARK(BM_SkillsDemo)->Name("SkillsDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkillsScreen)->Name("SkillsScreen30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Skills2000)->Name("Skills2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstalledDemo)->Name("InstalledSkillsDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstalledScreen)->Name("InstalledSkillsScreen30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Installed2000)->Name("InstalledSkills2000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevicesDemo)->Name("DevicesDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevicesScreen)->Name("DevicesScreen30")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Devices2000)->Name("Devices2000")->Unit(benchmark::kMicrosecond);

}  // namespace

// The ratios are only registered here and are worked out after the last benchmark. With a filter
// of "Devices", just the two device ratios are printed.
int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("2,000 catalog skills / the demo's", "Skills2000", "SkillsDemo");
  reporter.AddRatio("2,000 installed skills / the demo's", "InstalledSkills2000",
                    "InstalledSkillsDemo");
  reporter.AddRatio("2,000 devices / the demo's 3", "Devices2000", "DevicesDemo");
  // Both sides fill the pane here, so a ratio near 1 means the items out of view add little to a
  // frame.
  reporter.AddRatio("2,000 catalog skills / a screenful of 30", "Skills2000", "SkillsScreen30");
  reporter.AddRatio("2,000 installed skills / a screenful of 30", "InstalledSkills2000",
                    "InstalledSkillsScreen30");
  reporter.AddRatio("2,000 devices / a screenful of 30", "Devices2000", "DevicesScreen30");
  return bench::RunBenchmarks(argc, argv, reporter);
}
