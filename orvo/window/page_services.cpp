/*
 * Carries a page's history, content rules, theme colour and media state between the application
 * and the platform page. SessionState packs the URL and the platform's bytes into one blob, and
 * loadPage unpacks it for a window's first load, falling back from restored history to the stored
 * URL to the given one. Content rules go through one process-wide applier. Theme colour is cached
 * in the page state as reports arrive, while audio and capture getters ask the platform page each
 * time.
 */
#include "orvo/window/page_services.h"

#include <mutex>
#include <utility>

#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/window/page.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

constexpr std::string_view kHistoryTag = "orvo-session";
// The byte with value 1, not the digit '1'; decodeHistory rejects any other value.
constexpr char kHistoryVersion = 1;
// The platform whose history bytes this build's pages understand.
constexpr std::string_view kHistoryPlatform = "darwin";

struct applierSeam {
  std::mutex mu;
  ContentRulesApplier applier;
  bool toldMissing = false;
};

applierSeam& applierSlot() {
  // Never deleted, so the slot stays usable while other static objects are destroyed at exit.
  static applierSeam* s = new applierSeam();
  return *s;
}

}  // namespace

// [SECTION] Content rules

void setContentRulesApplier(ContentRulesApplier applier) {
  std::lock_guard<std::mutex> lock(applierSlot().mu);
  applierSlot().applier = std::move(applier);
}

void applyContentRules(platform::Page& page,
                       const std::vector<std::shared_ptr<ContentRules>>& rules) {
  // The applier is copied out and called after the block ends, so it may itself call
  // setContentRulesApplier without deadlocking on the mutex.
  ContentRulesApplier applier;
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(applierSlot().mu);
    applier = applierSlot().applier;
    // toldMissing is never reset, so removing an applier later does not log again.
    tell = !applier && !applierSlot().toldMissing;
    if (tell) applierSlot().toldMissing = true;
  }
  if (applier) {
    applier(page, rules);
    return;
  }
  // Said once, so an application that sets rules learns that nothing is blocked.
  if (tell)
    base::Printf("orvo: content rules are not applied: no content-rules applier is installed");
}

void Page::SetContentRules(const std::vector<std::shared_ptr<ContentRules>>& rules) {
  w_.page([&](platform::Page& p) { applyContentRules(p, rules); });
}

// [SECTION] History

std::string encodeHistory(std::string_view url, std::string_view state) {
  std::string blob;
  blob.reserve(kHistoryTag.size() + 1 + kHistoryPlatform.size() + 1 + url.size() + 1 +
               state.size());
  blob += kHistoryTag;
  blob += kHistoryVersion;
  blob += kHistoryPlatform;
  // The URL ends at the first zero byte after it, so it must hold none. The state comes last and
  // may hold any bytes.
  blob += '\0';
  blob += url;
  blob += '\0';
  blob += state;
  return blob;
}

std::optional<historyBlob> decodeHistory(std::string_view blob) {
  // The size is tested first because the version byte is read at index 12: the bare 12-byte tag
  // fails here, and 13 bytes are the least that pass.
  if (blob.size() < kHistoryTag.size() + 1 || !blob.starts_with(kHistoryTag) ||
      blob[kHistoryTag.size()] != kHistoryVersion)
    return std::nullopt;
  std::string_view rest = blob.substr(kHistoryTag.size() + 1);
  size_t platformEnd = rest.find('\0');
  if (platformEnd == std::string_view::npos) return std::nullopt;
  // For "darwin", 0, "about:blank", 0 the separators are at 6 and 18, so the URL is the 11 bytes
  // from 7 and the state is empty.
  size_t urlEnd = rest.find('\0', platformEnd + 1);
  if (urlEnd == std::string_view::npos) return std::nullopt;
  return historyBlob{
      .platform = std::string(rest.substr(0, platformEnd)),
      .url = std::string(rest.substr(platformEnd + 1, urlEnd - platformEnd - 1)),
      .state = std::string(rest.substr(urlEnd + 1)),
  };
}

base::Result<std::string> Page::SessionState() {
  if (w_.showsContent()) return base::Fail(ErrNotWebPage());
  std::optional<std::string> blob = w_.pageGet([](platform::Page& p) {
    platform::Bytes state = p.SessionState();
    return std::optional<std::string>(encodeHistory(
        p.URL(), std::string_view(reinterpret_cast<const char*>(state.data()), state.size())));
  });
  // For a window that is gone pageGet answers the zero value, here an empty optional. A live page
  // gives a blob even when its state is empty.
  if (!blob) return base::Fail(ErrWindowDestroyed());
  return *blob;
}

base::Result<void> loadPage(Window& w, std::string_view blob, const std::string& url) {
  std::string target = url;
  if (std::optional<historyBlob> stored = decodeHistory(blob)) {
    // The order matters: bytes of another platform or an empty state never reach the page, and
    // native is checked for null before it is used. A refused restore falls through to the stored
    // URL.
    if (stored->platform == kHistoryPlatform && !stored->state.empty() && w.native() != nullptr &&
        w.native()->RestoreSessionState(
            platform::Bytes(stored->state.begin(), stored->state.end())))
      return base::Ok();
    if (!stored->url.empty()) target = stored->url;
  }
  if (target.empty()) return base::Ok();
  return w.Page()->LoadURL(target);
}

// [SECTION] Theme colour

void themeColorChanged(Window& w, std::optional<platform::Color> color) {
  pageState& ps = w.ps();
  // Cleared before the early return, so a report that repeats the current colour settles the wait
  // too.
  ps.themeColorPending = false;
  bool ok = color.has_value();
  platform::Color value = color.value_or(platform::Color{});
  // Both parts are compared because a page may name a colour equal to the zero value, which
  // differs from naming none only in the flag.
  if (ok == ps.hasThemeColor && value == ps.themeColor) return;
  ps.hasThemeColor = ok;
  // Stored before firing, so a listener that calls ThemeColor sees the new colour.
  ps.themeColor = value;
  w.onThemeColorChanged.fire(value, ok);
}

std::pair<platform::Color, bool> Page::ThemeColor() {
  return App().onMainValue([&]() -> std::pair<platform::Color, bool> {
    if (w_.native() == nullptr || !w_.ps().hasThemeColor) return {platform::Color{}, false};
    return {w_.ps().themeColor, true};
  });
}

Unsubscribe Page::OnThemeColorChanged(std::function<void(platform::Color, bool)> fn) {
  return w_.onThemeColorChanged.add(std::move(fn));
}

// [SECTION] Audio, capture and picture in picture

bool Page::IsAudible() {
  return w_.pageGet([](platform::Page& p) { return p.IsAudible(); });
}
bool Page::IsAudioMuted() {
  return w_.pageGet([](platform::Page& p) { return p.IsAudioMuted(); });
}
void Page::SetAudioMuted(bool muted) {
  w_.page([muted](platform::Page& p) { p.SetAudioMuted(muted); });
}
Unsubscribe Page::OnAudibleChanged(std::function<void(bool)> fn) {
  return w_.onAudibleChanged.add(std::move(fn));
}

namespace {

// Serves kinds and states alike, as both run from 0 to 2; a kind of 5 or -1 stops here and never
// reaches the platform.
bool validCapture(int value) { return value >= 0 && value <= 2; }

}  // namespace

platform::CaptureState Page::CaptureState(platform::CaptureKind kind) {
  if (!validCapture(kind)) return platform::CaptureNone;
  return w_.pageGet([kind](platform::Page& p) { return p.CaptureState(kind); });
}

void Page::SetCaptureState(platform::CaptureKind kind, platform::CaptureState state) {
  if (!validCapture(kind) || !validCapture(state)) return;
  w_.page([kind, state](platform::Page& p) { p.SetCaptureState(kind, state); });
}

Unsubscribe Page::OnCaptureStateChanged(
    std::function<void(platform::CaptureKind, platform::CaptureState)> fn) {
  return w_.onCaptureStateChanged.add(std::move(fn));
}

void Page::TogglePictureInPicture() {
  w_.page([](platform::Page& p) { p.TogglePictureInPicture(); });
}

bool Page::IsPictureInPictureActive() {
  // The platform answers through the callback, and awaitPage waits for it; false is the answer
  // when there is no page to ask.
  return w_.awaitPage<bool>(false, [](platform::Page& p, std::function<void(bool)> take) {
    p.PictureInPictureActive(std::move(take));
  });
}

}  // namespace orvo
