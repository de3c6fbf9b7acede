/*
 * Checks the platform's pure geometry and matching rules against numbers worked out by hand:
 * flyout placement, the choice of a display's work area, hit testing of placed web views, rounded
 * corners and cookie matching. The tests share no state and need no backend, so they can run in
 * any order. Where a rule has many edge cases they sit in a table, and a failing row prints its
 * name or its input.
 */
#include "orvo/internal/platform/flyout.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/platform/cookie.h"
#include "orvo/internal/platform/surface.h"

namespace orvo::platform {
namespace {

// Gravities run from -1 (start) over 0 (centre) to 1 (end), so Align 0, 1 and 2 become -1, 0 and 1
// on the axis along the side.
TEST(Flyout, GravitiesFollowTheSideAndAlignment) {
  Flyout f{.Side = 2, .Align = 0, .Gap = 6};
  EXPECT_EQ(f.Gravities(), (FlyoutGravities{{1, -1}, {-1, -1}, 6, 0}));
  f.Side = 1;
  f.Align = 2;
  // Above the anchor the gap counts upwards, hence the negative DY.
  EXPECT_EQ(f.Gravities(), (FlyoutGravities{{1, -1}, {1, 1}, 0, -6}));
  // An unknown side places below.
  f.Side = 7;
  f.Align = 1;
  EXPECT_EQ(f.Gravities(), (FlyoutGravities{{0, 1}, {0, -1}, 0, 6}));
}

// Each row runs the whole of Place: position beside the anchor, flip, then clamp. The flags report
// a flip only, so a flyout that was merely clamped has both false.
TEST(Flyout, PlacesFlipsAndClamps) {
  const Rect work{.X = 0, .Y = 0, .Width = 1000, .Height = 800};
  struct Case {
    const char* name;
    Flyout flyout;
    Rect anchor;
    Size size;
    Rect work;
    FlyoutPlacement want;
  };
  // Row two: below would start at 700 + 20 + 4 = 724 and end at 924, past 800; above starts at 700
  // - 4 - 200 = 496 and fits, so it flips. Row three: above would start at 100 - 4 - 200 = -104,
  // so the flyout stays below and is clamped to 250 - 200 = 50. In the centred row flipping
  // changes nothing, as both sides give 400 + 25 - 750 = -325; the clamp then moves it to 0 and
  // cuts the width to 1000.
  const std::vector<Case> cases = {
      {"below, fits",
       {.Side = 0, .Align = 0, .Gap = 4},
       {100, 100, 50, 20},
       {300, 200},
       work,
       {{100, 124, 300, 200}, false, false}},
      {"below at the bottom flips above",
       {.Side = 0, .Align = 0, .Gap = 4},
       {100, 700, 50, 20},
       {300, 200},
       work,
       {{100, 496, 300, 200}, false, true}},
      {"no room above either: stays below, clamped to the bottom",
       {.Side = 0, .Align = 0, .Gap = 4},
       {100, 100, 50, 20},
       {300, 200},
       {0, 0, 1000, 250},
       {{100, 50, 300, 200}, false, false}},
      {"centred and wider than the work area: its start and width",
       {.Side = 0, .Align = 1},
       {400, 100, 50, 20},
       {1500, 100},
       work,
       {{0, 120, 1000, 100}, false, false}},
      {"odd anchor width halves by truncation",
       {.Side = 0, .Align = 1},
       {200, 100, 101, 20},
       {50, 50},
       work,
       {{200 + 50 - 25, 120, 50, 50}, false, false}},
      {"right at the right edge flips left",
       {.Side = 2, .Align = 0, .Gap = 2},
       {900, 100, 50, 20},
       {200, 100},
       work,
       {{698, 100, 200, 100}, true, false}},
      {"taller than the work area shrinks to it",
       {.Side = 2, .Align = 0},
       {100, 300, 50, 20},
       {100, 900},
       work,
       {{150, 0, 100, 800}, false, false}},
      // No display known (WorkAreaFor's zero rectangle): nothing to flip or clamp into.
      {"no work area: beside the anchor at its size",
       {.Side = 0, .Align = 0, .Gap = 4},
       {100, 100, 50, 20},
       {300, 200},
       {},
       {{100, 124, 300, 200}, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.flyout.Place(c.anchor, c.size, c.work), c.want) << c.name;
}

TEST(WorkAreaFor, LargestOverlapElseNearestDisplay) {
  // The displays touch at x = 1000. Each work area is smaller than its bounds, so a result taken
  // from Bounds by mistake would fail.
  const std::vector<Display> displays = {
      {.ID = 1, .Bounds = {0, 0, 1000, 800}, .WorkArea = {0, 25, 1000, 775}},
      {.ID = 2, .Bounds = {1000, 0, 800, 600}, .WorkArea = {1000, 0, 800, 560}},
  };
  // The rectangle covers 100 x 100 of the first work area and 300 x 100 of the second; the next
  // check mirrors this.
  EXPECT_EQ(WorkAreaFor({900, 100, 400, 100}, displays), displays[1].WorkArea);
  EXPECT_EQ(WorkAreaFor({700, 100, 400, 100}, displays), displays[0].WorkArea);
  // Equal overlap: the first display.
  EXPECT_EQ(WorkAreaFor({900, 100, 200, 100}, displays), displays[0].WorkArea);
  // Off every screen: the display nearest the centre.
  EXPECT_EQ(WorkAreaFor({1500, 700, 100, 100}, displays), displays[1].WorkArea);
  // The centre is (-850, -850): both displays are 850 away vertically, but the first is 850 away
  // horizontally and the second 1850.
  EXPECT_EQ(WorkAreaFor({-900, -900, 100, 100}, displays), displays[0].WorkArea);
  // Place takes this empty rectangle as having no work area and skips flipping and clamping.
  EXPECT_EQ(WorkAreaFor({0, 0, 10, 10}, {}), Rect{});
}

TEST(WebViewPlacement, HitTestHonoursClipCoversAndCorners) {
  // The clip ends at x = 250 while the frame goes on to 300, so the two limits can be told apart.
  // The page is twice the frame's size in both directions.
  WebViewPlacement p{.Frame = {100, 100, 200, 100},
                     .Clip = {100, 100, 150, 100},
                     .Width = 400,
                     .Height = 200,
                     .Radii = {10, 0, 0, 0},
                     .Covers = {{200, 150, 10, 10}}};
  EXPECT_EQ(p.Scale(), (std::pair<double, double>{0.5, 0.5}));
  // 50 surface points into the frame, divided by the scale of 0.5, is 100 in the page.
  EXPECT_EQ(p.ToPage(150, 150), (std::pair<double, double>{100, 100}));
  // Far edges are exclusive: x = 250 is already outside the clip, and (210, 160) is already past
  // the cover that starts at (200, 150) and is 10 wide and high.
  struct Case {
    double x, y;
    bool hit;
  };
  // Page point (1, 1) is surface (100.5, 100.5); page (10, 10) is (105, 105).
  for (const Case& c : std::vector<Case>{{100.5, 100.5, false},
                                         {105, 105, true},
                                         {249.9, 150, true},
                                         {250, 150, false},
                                         {205, 155, false},
                                         {210, 160, true},
                                         {99, 150, false}})
    EXPECT_EQ(p.At(c.x, c.y), c.hit) << c.x << "," << c.y;
  // Without a page size the frame's size counts and nothing scales.
  WebViewPlacement plain{.Frame = {0, 0, 50, 50}, .Clip = {0, 0, 50, 50}};
  EXPECT_EQ(plain.Scale(), (std::pair<double, double>{1, 1}));
  EXPECT_FALSE(plain.Rounded());
  // The near edges belong to the view, so its very first point hits.
  EXPECT_TRUE(plain.At(0, 0));
}

TEST(InsideCorners, EachCornerExcludesOnlyOutsideItsArc) {
  const CornerRadii radii = {10, 10, 10, 10};
  // The arc's centre is (10, 10); the point is 9 away on both axes, and 81 + 81 = 162 exceeds the
  // squared radius of 100.
  EXPECT_FALSE(InsideCorners(100, 50, 1, 1, radii));
  EXPECT_TRUE(InsideCorners(100, 50, 10, 10, radii));
  EXPECT_FALSE(InsideCorners(100, 50, 99, 1, radii));
  EXPECT_FALSE(InsideCorners(100, 50, 99, 49, radii));
  EXPECT_FALSE(InsideCorners(100, 50, 1, 49, radii));
  // On the top edge but between the two arcs, where no corner applies.
  EXPECT_TRUE(InsideCorners(100, 50, 50, 0, radii));
  // The first radius is the top left one: at 0 that corner is square and the point refused above
  // is inside.
  EXPECT_TRUE(InsideCorners(100, 50, 1, 1, {0, 10, 10, 10}));
}

TEST(CookieMatchesURL, DomainPathAndSecureRules) {
  struct Case {
    Cookie cookie;
    const char* url;
    bool match;
  };
  // The "/docs" rows show that a prefix counts only up to a slash. The last row would match on
  // domain and path, so only the failed parse of "%zz" can refuse it.
  const std::vector<Case> cases = {
      {{.Domain = ".example.com"}, "https://example.com/", true},
      {{.Domain = ".Example.com"}, "https://www.EXAMPLE.com/x", true},
      {{.Domain = ".example.com"}, "https://badexample.com/", false},
      {{.Domain = ".0.0.1"}, "http://127.0.0.1/", false},
      {{.Domain = "example.com"}, "https://example.com:8443/", true},
      {{.Domain = "example.com"}, "https://www.example.com/", false},
      {{.Domain = ""}, "https://example.com/", false},
      {{.Domain = "h", .Path = "/docs"}, "http://h/docs", true},
      {{.Domain = "h", .Path = "/docs"}, "http://h/docs/", true},
      {{.Domain = "h", .Path = "/docs"}, "http://h/docs/a", true},
      {{.Domain = "h", .Path = "/docs"}, "http://h/docsx", false},
      {{.Domain = "h", .Path = "/docs/"}, "http://h/docs/a", true},
      {{.Domain = "h", .Path = "/docs/"}, "http://h/docs", false},
      {{.Domain = "h"}, "http://h", true},
      {{.Domain = "h", .Secure = true}, "http://h/", false},
      {{.Domain = "h", .Secure = true}, "HTTPS://h/", true},
      {{.Domain = "h"}, "http://h/%zz", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CookieMatchesURL(c.cookie, c.url), c.match)
        << c.cookie.Domain << " " << c.cookie.Path << " " << c.url;
}

}  // namespace
}  // namespace orvo::platform
