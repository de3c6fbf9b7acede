/*
 * Supplies the built-in light and dark palettes, turns the platform's preferences into the
 * toolkit's record and adapts a theme to them. A theme starts as a full palette, and follow then
 * rewrites the colours and text size that the preferences touch. The small readers fill in a
 * default when a metric or colour is left unset, so a default-constructed Theme still gives usable
 * sizes.
 */
#include "orvo/ui/style/theme.h"

#include "orvo/internal/platform/service_records.h"

namespace orvo::ui {
namespace {

constexpr Color kOpaqueBlack = RGBA(0, 0, 0, 255);
constexpr Color kOpaqueWhite = RGBA(255, 255, 255, 255);
// Accent text turns dark on accents lighter than this grey level.
constexpr uint8_t kLightAccentGray = 165;

Color withAlpha(Color c, uint8_t a) {
  c.A = a;
  return c;
}

}  // namespace

Preferences fromPlatform(const platform::Preferences& p) {
  Preferences out;
  out.Accent = RGBA(p.Accent.R, p.Accent.G, p.Accent.B, p.Accent.A);
  out.ReduceMotion = p.ReduceMotion;
  out.ReduceTransparency = p.ReduceTransparency;
  out.HighContrast = p.HighContrast;
  out.TextScale = static_cast<float>(p.TextScale);
  if (out.TextScale <= 0) out.TextScale = 1;
  out.Pointer = static_cast<PointerAccuracy>(p.Pointer);
  out.AnyPointer = static_cast<PointerAccuracy>(p.AnyPointer);
  out.NoHover = p.NoHover;
  out.NoAnyHover = p.NoAnyHover;
  return out;
}

float Theme::Space(float n) const { return n * (Spacing <= 0 ? 4 : Spacing); }

float Theme::Rem(float n) const { return n * (FontSize <= 0 ? 13 : FontSize); }

float Theme::focusRingWidth() const { return FocusRingWidth <= 0 ? 2 : FocusRingWidth; }

float Theme::scrollbarWidth() const { return ScrollbarWidth <= 0 ? 6 : ScrollbarWidth; }

std::pair<Color, Color> Theme::inverse() const {
  // The zero colour counts as unset, and each half falls back by itself: setting only Inverse
  // still takes the text colour from Background.
  return {Inverse == Color{} ? Text : Inverse, InverseText == Color{} ? Background : InverseText};
}

std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds> Theme::tooltipDelay() const {
  using std::chrono::nanoseconds;
  if (TooltipDelay == nanoseconds(0))
    return {std::chrono::milliseconds(600), std::chrono::milliseconds(400)};
  if (TooltipDelay < nanoseconds(0)) return {nanoseconds(0), nanoseconds(0)};
  // The warm period is two thirds of the delay, so 300 ms gives 200 ms. Multiplying before
  // dividing keeps the integer 2 / 3 from becoming 0.
  return {TooltipDelay, nanoseconds(TooltipDelay.count() * 2 / 3)};
}

Color Theme::inactiveAccent() const {
  if (InactiveAccent != Color{}) return InactiveAccent;
  // Mixes towards the opposite end of the grey scale: white accent text moves 55% to black, giving
  // 255 * 0.45, or 115 per channel.
  Color target = AccentText.gray() >= 128 ? kOpaqueBlack : kOpaqueWhite;
  return AccentText.Mix(target, 0.55f);
}

// Scales FontSize in place, so following twice compounds: 13 at a scale of 1.25 becomes 16.25,
// then about 20.3. Start from an unscaled theme each time.
void Theme::follow(const Preferences& prefs) {
  // Alpha 0 means the system gave no accent. Any other alpha is raised to 255, so a faint accent
  // still paints solid.
  if (prefs.Accent.A != 0) {
    Color a = withAlpha(prefs.Accent, 255);
    Accent = a;
    if (Dark) {
      AccentHover = a.Mix(kOpaqueWhite, 0.2f);
      AccentPressed = a.Mix(kOpaqueBlack, 0.15f);
      Selection = a.Alpha(0.4f);
      Focus = a.Mix(kOpaqueWhite, 0.2f).Alpha(0.6f);
    } else {
      AccentHover = a.Mix(kOpaqueBlack, 0.12f);
      AccentPressed = a.Mix(kOpaqueBlack, 0.25f);
      Selection = a.Alpha(0.25f);
      Focus = a.Alpha(0.55f);
    }
    AccentText = a.gray() > kLightAccentGray ? Hex("#18181b") : kOpaqueWhite;
  }
  // Runs after the accent block, since it makes opaque the translucent Focus that block may just
  // have set.
  if (prefs.HighContrast) {
    Border = Border.Mix(Text, 0.45f);
    TextMuted = TextMuted.Mix(Text, 0.4f);
    Focus.A = 255;
    // Alpha scales the existing alpha: 82 in the light theme becomes 131.
    Scrollbar = Scrollbar.Alpha(1.6f);
  }
  if (prefs.TextScale > 0 && prefs.TextScale != 1) FontSize *= prefs.TextScale;
}

Theme LightTheme() {
  Theme t;
  t.Dark = false;
  t.Background = Hex("#ffffff");
  t.Surface = Hex("#f4f4f5");
  t.SurfaceHover = Hex("#e9e9ec");
  t.SurfacePressed = Hex("#dddde1");
  t.Border = Hex("#d9d9de");
  t.Text = Hex("#18181b");
  t.TextMuted = Hex("#71717a");
  t.Accent = Hex("#2563eb");
  t.AccentHover = Hex("#1d4ed8");
  t.AccentPressed = Hex("#1e40af");
  t.AccentText = Hex("#ffffff");
  t.Danger = Hex("#dc2626");
  t.Warning = Hex("#d97706");
  t.Success = Hex("#16a34a");
  t.Selection = withAlpha(Hex("#2563eb"), 64);
  t.Focus = withAlpha(Hex("#2563eb"), 140);
  t.FocusRingWidth = 2;
  t.FocusRingOffset = 1;
  t.Scrollbar = RGBA(0, 0, 0, 82);
  t.Radius = 6;
  t.Spacing = 4;
  t.FontSize = 13;
  return t;
}

Theme DarkTheme() {
  Theme t;
  t.Dark = true;
  t.Background = Hex("#18181b");
  t.Surface = Hex("#27272a");
  t.SurfaceHover = Hex("#323236");
  t.SurfacePressed = Hex("#3c3c41");
  t.Border = Hex("#3f3f46");
  t.Text = Hex("#f4f4f5");
  t.TextMuted = Hex("#a1a1aa");
  t.Accent = Hex("#3b82f6");
  t.AccentHover = Hex("#60a5fa");
  t.AccentPressed = Hex("#2563eb");
  t.AccentText = Hex("#ffffff");
  t.Danger = Hex("#ef4444");
  t.Warning = Hex("#f59e0b");
  t.Success = Hex("#22c55e");
  t.Selection = withAlpha(Hex("#3b82f6"), 102);
  t.Focus = withAlpha(Hex("#60a5fa"), 153);
  t.FocusRingWidth = 2;
  t.FocusRingOffset = 1;
  t.Scrollbar = RGBA(255, 255, 255, 89);
  t.Radius = 6;
  t.Spacing = 4;
  t.FontSize = 13;
  return t;
}

}  // namespace orvo::ui
