// The jump target of a search hit: the page that holds the message scrolls
// to it the first time it draws its row, rings it for two seconds, and the
// main view forgets the target once the ring is over or the page changed.

#include <chrono>
#include <string>

#include "apps/mac/nav/nav.h"
#include "apps/mac/shell/app.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr auto kRing = std::chrono::seconds(2);
constexpr auto kRingSlack = std::chrono::milliseconds(10);

}  // namespace

bool App::findRings(const std::string& selKey, int64_t at, const std::string& kind, int seq,
                    const std::function<void()>& scroll) {
  if (findSpot.sel.empty() || findSpot.sel != selKey || findSpot.at != at ||
      findSpot.kind != kind || findSpot.seq != seq) {
    return false;
  }
  base::TimePoint t = now();
  if (!findSpot.scrolled) {
    findSpot.scrolled = true;
    findSpot.until = t + kRing;
    if (scroll) scroll();
  }
  return t < findSpot.until;
}

void App::expireFindSpot(const ui::Context& ctx) {
  if (findSpot.sel.empty()) return;
  if (findSpot.sel == sel) {
    if (!findSpot.scrolled) return;
    base::TimePoint t = now();
    if (t < findSpot.until) {
      ctx.After(findSpot.until - t + kRingSlack);
      return;
    }
  }
  findSpot = mac::findSpot();
}

ui::Element ringed(ui::Element element, bool on, const palette& p) {
  if (!on) return element;
  return element.Background(p.accentSoft).Radius({6});
}

}  // namespace kuvo::mac
