// Notification banners on the X display.

#include "standin/appkit/notification_banners.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "standin/appkit/appkit.h"
#include "standin/appkit/strip_canvas.h"
#include "standin/appkit/x11_overlay.h"

namespace standin::appkit {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 64;
constexpr int kMargin = 10;
constexpr int kTop = 25 + kMargin;  // below the menu-bar strip
constexpr int kPlaces = 4;          // banners shown at once; a fifth replaces the oldest
constexpr double kTitleSize = 13;
constexpr double kBodySize = 12;
constexpr std::uint32_t kGround = 0xFAFAFA;
constexpr std::uint32_t kEdge = 0xB4B4B4;

struct Banner {
  std::string identifier;
  XWindow window = 0;
  int place = 0;  // 0 at the top
};

struct Banners {
  std::mutex mu;              // guards shown
  std::vector<Banner> shown;  // oldest first
};

Banners& banners() {
  static auto* b = new Banners();
  return *b;
}

XRect rectOf(int place) {
  int width = X11Display::Get()->Width();
  return {width - kWidth - kMargin, kTop + place * (kHeight + kMargin), kWidth, kHeight};
}

// A line that fits the banner, cut at a character boundary and ended with "…".
std::string fitted(std::string text, double size) {
  constexpr int kRoom = kWidth - 24;
  if (StripCanvas::TextWidth(text, size) <= kRoom) return text;
  while (!text.empty() && StripCanvas::TextWidth(text + "…", size) > kRoom) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
      text.pop_back();
    }
    if (!text.empty()) text.pop_back();
  }
  return text + "…";
}

StripCanvas drawn(const DeliveredNotification& n) {
  StripCanvas canvas(kWidth, kHeight, kGround);
  canvas.Fill(0, 0, kWidth, 1, kEdge);
  canvas.Fill(0, kHeight - 1, kWidth, 1, kEdge);
  canvas.Fill(0, 0, 1, kHeight, kEdge);
  canvas.Fill(kWidth - 1, 0, 1, kHeight, kEdge);
  canvas.Text(12, 22, fitted(n.title, kTitleSize), kTitleSize, 0x1E1E1E);
  int baseline = 40;
  if (!n.subtitle.empty()) {
    canvas.Text(12, baseline, fitted(n.subtitle, kBodySize), kBodySize, 0x1E1E1E);
    baseline += 16;
  }
  canvas.Text(12, baseline, fitted(n.body, kBodySize), kBodySize, 0x505050);
  return canvas;
}

// The first place no banner holds; the oldest banner's when all are held.
int freePlace(const std::vector<Banner>& shown) {
  for (int place = 0; place < kPlaces; ++place) {
    bool held = false;
    for (const Banner& b : shown) held = held || b.place == place;
    if (!held) return place;
  }
  return shown.front().place;
}

void hideWhere(const std::function<bool(const Banner&)>& doomed) {
  std::vector<XWindow> gone;
  {
    std::lock_guard lock(banners().mu);
    std::erase_if(banners().shown, [&](const Banner& b) {
      if (!doomed(b)) return false;
      gone.push_back(b.window);
      return true;
    });
  }
  for (XWindow w : gone) DestroyOverlay(w);
}

}  // namespace

void ShowNotificationBanner(const DeliveredNotification& n) {
  if (!HasDisplay()) return;
  HideNotificationBanners({n.identifier}, false);
  StripCanvas canvas = drawn(n);
  XWindow replaced = 0;
  std::lock_guard lock(banners().mu);
  std::vector<Banner>& shown = banners().shown;
  int place = freePlace(shown);
  if (static_cast<int>(shown.size()) >= kPlaces) {
    replaced = shown.front().window;
    shown.erase(shown.begin());
  }
  DestroyOverlay(replaced);
  shown.push_back({n.identifier, ShowOverlay(rectOf(place), canvas, n.title), place});
}

void HideNotificationBanners(const std::vector<std::string>& identifiers, bool all) {
  hideWhere([&](const Banner& b) {
    return all ||
           std::find(identifiers.begin(), identifiers.end(), b.identifier) != identifiers.end();
  });
}

bool NotificationBannerInput(const XInput& in) {
  std::optional<std::string> identifier;
  {
    std::lock_guard lock(banners().mu);
    for (const Banner& b : banners().shown) {
      if (b.window == in.window) identifier = b.identifier;
    }
  }
  if (!identifier) return false;
  if (in.kind != XInput::ButtonReleased) return true;
  HideNotificationBanners({*identifier}, false);
  RespondToNotification(*identifier, kDefaultActionIdentifier);
  return true;
}

}  // namespace standin::appkit
