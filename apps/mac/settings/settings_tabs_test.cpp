// The settings window's Skills and Devices tabs: their long lists build the
// rows in view only, and they are drawn as before. Drawn by the software
// renderer, in the light theme at 900 x 680 points, with glyphs of the text
// system's test engine, and compared pixel for pixel with committed
// pictures: short, medium and long lists (2,000 items) of each, at their top,
// read down by the wheel and read to their end. The pointer then leaves the
// pane, which hides its scroll bar: a virtualised list knows the height of
// the rows it has not built only as an estimate, and its thumb stands where
// that puts it. The pictures were made before the tabs' lists went through
// the virtualised list, which must draw them the same. KUVO_UPDATE_GOLDENS=1
// rewrites them after a deliberate change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/account/devices.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/settings/settings_nav.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/palette.h"
#include "base/testing/time_zone.h"
#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// 2024-03-05 12:00 UTC.
constexpr int64_t kAddedMs = 1709640000000;

std::string number(int i) {
  std::string s = std::to_string(i);
  return std::string(4 - std::min<size_t>(4, s.size()), '0') + s;
}

// Installed skills, the first 15 of them the user's own and the rest from
// the catalog, every fifth one off, every seventh with
// an update and every eleventh withdrawn; some without a description.
std::vector<zibapi::InstalledSkill> installedSkills(int n) {
  std::vector<zibapi::InstalledSkill> out;
  for (int i = 0; i < n; i++) {
    zibapi::InstalledSkill s;
    s.Name = "skill-" + number(i);
    if (i % 3 != 1) s.Title = "Skill number " + std::to_string(i);
    if (i % 4 != 2) s.Description = "Does the " + std::to_string(i) + "th thing of the week";
    s.Group = i < 15 ? "own" : "store";
    s.Origin.Kind = i < 15 ? "folder" : "store";
    s.Enabled = i % 5 != 4;
    if (i % 7 == 6) s.Update = zibapi::SkillUpdate{.Version = 2};
    if (i % 11 == 10) s.Withdrawn = zibapi::SkillWithdrawn{.Reason = "gone"};
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<zibapi::SkillCatalogEntry> catalog(int n) {
  std::vector<zibapi::SkillCatalogEntry> out;
  for (int i = 0; i < n; i++) {
    out.push_back({.Name = "entry-" + number(i),
                   .Title = i % 5 == 3 ? "" : "Catalog entry " + std::to_string(i),
                   .Description = i % 6 == 5 ? ""
                                             : "Reads and writes the " + std::to_string(i) +
                                                   "th kind of file, formulas kept",
                   .Version = 1});
  }
  return out;
}

std::vector<cloud::Device> devices(int n) {
  std::vector<cloud::Device> out;
  out.push_back({.ID = "me", .Platform = "mac", .Name = "Air", .Added = kAddedMs, .Self = true});
  out.push_back({.ID = "eng", .Kind = "host", .Platform = "mac", .Name = "Engine of Air"});
  for (int i = 0; out.size() < static_cast<size_t>(n) + 1; i++) {
    const char* platform = i % 3 == 0 ? "ios" : i % 3 == 1 ? "mac" : "";
    out.push_back({.ID = "d" + number(i),
                   .Kind = i % 9 == 4 ? "host" : "",
                   .Platform = platform,
                   .Name = "Device " + std::to_string(i),
                   .Added = i % 2 == 0 ? kAddedMs + i * 86400000LL : 0,
                   .Online = i % 4 == 0});
  }
  return out;
}

class SettingsTabLists : public testing::appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    holdDispatch();
    host.windowSize = {900, 680, 1};
    sys = orvo::text::detail::newSystem(
        [] { return std::make_unique<orvo::text::testengine::Engine>(); });
    rt = ui::newRuntime(
        [this](ui::context& c) {
          const ui::Context ctx = ui::makeContext(&c);
          const palette p = usePalette(ctx);
          ui::Column(ctx).Fill().Background(p.ground).Children([&] {
            settingsTitleBar(ctx);
            app->settingsPane(ctx, snap);
          });
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void TearDown() override {
    rt->close();
    rt.reset();
    queued.clear();
    appFixture::TearDown();
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // A few frames, so that anything measured late settles.
  void settle() {
    for (int i = 0; i < 4; i++) frame();
  }
  // Wheel steps of dy points over the tab's pane, each followed by frames.
  void wheel(int steps, float dy) {
    for (int i = 0; i < steps; i++) {
      orvo::platform::SurfaceEvent ev;
      ev.Kind = orvo::platform::EventScroll;
      ev.X = 540;
      ev.Y = 400;
      ev.DY = dy;
      ev.Precise = true;
      rt->routeEvent(ev);
      settle();
    }
    // The pointer leaves the pane for the sidebar's empty foot, so that the
    // pane's scroll bar, shown while it is hovered, is not in the picture.
    orvo::platform::SurfaceEvent away;
    away.Kind = orvo::platform::EventPointerMove;
    away.X = 90;
    away.Y = 520;
    rt->routeEvent(away);
    settle();
  }
  // How many texts of the last frame start with prefix.
  int drawn(const std::string& prefix) {
    int n = 0;
    std::function<void(const ui::node*)> walk = [&](const ui::node* m) {
      for (; m != nullptr; m = m->next) {
        if (m->kind == ui::Kind::kText && m->text.starts_with(prefix)) n++;
        walk(m->first);
      }
    };
    walk(rt->c.root);
    return n;
  }
  const ui::node* textNode(const std::string& text) {
    const ui::node* found = nullptr;
    std::function<void(const ui::node*)> walk = [&](const ui::node* m) {
      for (; m != nullptr && found == nullptr; m = m->next) {
        if (m->kind == ui::Kind::kText && m->text == text) found = m;
        walk(m->first);
      }
    };
    walk(rt->c.root);
    return found;
  }
  bool shows(const std::string& text) { return textNode(text) != nullptr; }
  // The last frame's picture against the committed one.
  std::string matches(const std::string& name) {
    orvo::raster::Image img = orvo::raster::NewImage(static_cast<int>(rt->scene.Width),
                                                     static_cast<int>(rt->scene.Height));
    orvo::raster::Render(&img, rt->scene);
    return orvo::raster::golden::Match("apps/mac/settings", name, img);
  }
  void skillsOf(int installed, int available) {
    auto list = std::make_shared<zibapi::SkillsResponse>();
    list->Managed = true;
    list->Installed = installedSkills(installed);
    list->Available = catalog(available);
    list->Catalog.FetchedAt = "today";
    snap.Skills.List = std::move(list);
    app->settingsTab = "skills";
  }
  void devicesOf(int n) {
    app->cloud = std::make_shared<cloudState>();
    app->cloud->session = cloud::Session{
        .Account = "a1", .Device = "me", .Who = "device-code", .Joined = true, .ZibDevice = "eng"};
    app->cloud->account.Identities = {"google: Ann Lee", "github: ann"};
    app->cloud->devices = devices(n);
    snap.Standby.Status = appstate::StandbyStatus{
        .This = "Air", .Peer = "Studio", .Main = "Air", .ThisRuns = true, .PeerReachable = true};
    snap.DeviceName = "Air";
    app->settingsTab = "devices";
  }

  locales::ScopedLocale english{"en"};
  base::testing::ScopedTimeZone zone;
  ui::frametest::recordingHost host;
  std::unique_ptr<orvo::text::System> sys;
  std::unique_ptr<ui::engine> rt;
  appstate::Snapshot snap;
};

TEST_F(SettingsTabLists, ShortSkillLists) {
  skillsOf(5, 6);
  settle();
  EXPECT_EQ(matches("skills_featured_short"), "");
  app->skills.installed = true;
  settle();
  EXPECT_EQ(matches("skills_installed_short"), "");
}

TEST_F(SettingsTabLists, LongSkillLists) {
  skillsOf(2000, 2000);
  settle();
  EXPECT_EQ(matches("skills_featured_long"), "");
  wheel(12, 250);
  EXPECT_EQ(matches("skills_featured_long_read_down"), "");
}

TEST_F(SettingsTabLists, LongInstalledSkillLists) {
  skillsOf(2000, 20);
  app->skills.installed = true;
  settle();
  EXPECT_EQ(matches("skills_installed_long"), "");
  wheel(12, 250);
  EXPECT_EQ(matches("skills_installed_long_read_down"), "");
}

// A list a little longer than the pane, read to its end.
TEST_F(SettingsTabLists, SkillListsReadToTheirEnd) {
  skillsOf(40, 40);
  settle();
  wheel(12, 250);
  EXPECT_EQ(matches("skills_featured_end"), "");
  app->skills.installed = true;
  settle();
  wheel(12, 250);
  EXPECT_EQ(matches("skills_installed_end"), "");
}

TEST_F(SettingsTabLists, ShortDeviceList) {
  devicesOf(4);
  settle();
  EXPECT_EQ(matches("devices_short"), "");
}

TEST_F(SettingsTabLists, LongDeviceList) {
  devicesOf(2000);
  settle();
  EXPECT_EQ(matches("devices_long"), "");
  wheel(12, 250);
  EXPECT_EQ(matches("devices_long_read_down"), "");
}

// A list a little longer than the pane, read down to its very foot: there
// the pane's offset is the content's height less the pane's, and the float
// noise of that sum decides how the edges that fall on exactly half a pixel
// round. The list keeps the running sum of a column, so they round as the
// column's did.
TEST_F(SettingsTabLists, DeviceListReadDownToItsFoot) {
  devicesOf(30);
  settle();
  wheel(12, 250);
  const ui::node* pane = textNode(locales::CloudRefresh());
  while (pane != nullptr && (pane->flags & ui::kFlagScrollY) == 0) pane = pane->parent;
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->st->scrollY, pane->contentH - pane->h) << "at the very foot";
  EXPECT_EQ(matches("devices_end"), "");
}

}  // namespace
}  // namespace kuvo::mac

namespace kuvo::mac {
namespace {

// The Skills tab (both views) and the Devices tab go through the virtualised
// list: a frame builds about the cards or devices in view, as many at 2,000
// items as at 200, and a short list whole; frames with nothing changed make
// the rows no more, so read the list no more, and build their elements
// under the ids they had, making no element state; the end of the list
// scrolls in and the first items go.
TEST_F(SettingsTabLists, LongSkillAndDeviceListsBuildOnlyTheRowsInView) {
  struct tab {
    const char* name;
    std::function<void(int)> fill;
    const char* prefix;                       // what most items' texts start with
    std::function<std::string(int)> last;     // the last item's text, of n
    std::function<int64_t(const App&)> made;  // how often the rows were made
    ui::ListState App::*list;
  } tabs[] = {
      {"featured skills", [this](int n) { skillsOf(0, n); }, "Catalog entry ",
       [](int n) {
         return (n - 1) % 5 == 3 ? "entry-" + number(n - 1)
                                 : "Catalog entry " + std::to_string(n - 1);
       },
       [](const App& a) { return a.skillsMade.made; }, &App::skillsTabList},
      {"installed skills",
       [this](int n) {
         skillsOf(n, 0);
         app->skills.installed = true;
       },
       "Skill number ",
       [](int n) {
         return (n - 1) % 3 == 1 ? "skill-" + number(n - 1)
                                 : "Skill number " + std::to_string(n - 1);
       },
       [](const App& a) { return a.skillsMade.made; }, &App::skillsTabList},
      {"devices", [this](int n) { devicesOf(n); }, "Device ",
       [this](int) {
         return listedDeviceRefs(app->cloud->devices.all(), app->cloud->session).back()->Name;
       },
       [](const App& a) { return a.devicesMade.made; }, &App::devicesTabList},
  };
  for (const tab& tb : tabs) {
    std::map<int, int> built;
    for (int n : {4, 200, 2000}) {
      SCOPED_TRACE(std::string(tb.name) + " " + std::to_string(n));
      app->skills = {};
      tb.fill(n);
      (app.get()->*tb.list).ScrollTo(0, ui::kAlignStart);
      settle();
      const int64_t made = tb.made(*app);
      built[n] = drawn(tb.prefix);
      EXPECT_EQ(shows(tb.last(n)), n == 4) << "a short list is built whole";
      const uint64_t states = rt->lookups.made;
      settle();
      EXPECT_EQ(tb.made(*app), made) << "nothing changed, nothing made again";
      EXPECT_EQ(rt->lookups.made, states) << "the elements built find their states";
      EXPECT_EQ(drawn(tb.prefix), built[n]);
      (app.get()->*tb.list).ScrollToEnd();
      settle();
      EXPECT_TRUE(shows(tb.last(n))) << "scrolled in";
      EXPECT_LT(drawn(tb.prefix), 40) << "at the end";
      EXPECT_EQ(tb.made(*app), made) << "scrolling makes nothing again";
    }
    EXPECT_EQ(built[2000], built[200]) << tb.name << ": the history's length costs no rows";
    EXPECT_LT(built[200], 40) << tb.name;
  }
}

// A card's words (its tag, label and tile) are worked out when the rows are
// made, so the rows are made again when the language changes, though the
// list does not: the same list reads in the new language.
TEST_F(SettingsTabLists, SkillCardsFollowTheLanguage) {
  skillsOf(6, 0);
  app->skills.installed = true;
  settle();
  EXPECT_TRUE(shows("Off"));
  const int64_t made = app->skillsMade.made;
  english.Set("zh-Hans");
  settle();
  EXPECT_EQ(app->skillsMade.made, made + 1);
  EXPECT_TRUE(shows("已关闭"));
  EXPECT_FALSE(shows("Off"));
  english.Set("en");
  settle();
  EXPECT_EQ(app->skillsMade.made, made + 2);
  EXPECT_TRUE(shows("Off"));
}

// As the pane's plain scroller did, a list tab opens at its top: the offset
// it or the other list tab was read down to is not carried over.
TEST_F(SettingsTabLists, AListTabOpensAtItsTop) {
  skillsOf(0, 200);
  devicesOf(200);
  settle();
  app->devicesTabList.ScrollToEnd();
  settle();
  ASSERT_FALSE(shows("Air")) << "read down";
  app->settingsTab = "skills";
  settle();
  EXPECT_TRUE(shows("Catalog entry 0"));
  app->skillsTabList.ScrollToEnd();
  settle();
  ASSERT_FALSE(shows("Catalog entry 0"));
  app->settingsTab = "devices";
  settle();
  EXPECT_TRUE(shows("Air"));
  app->settingsTab = "skills";
  settle();
  EXPECT_TRUE(shows("Catalog entry 0"));
}

}  // namespace
}  // namespace kuvo::mac
