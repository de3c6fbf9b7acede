#pragma once

// Color is the toolkit's one colour value: 8-bit sRGB components with
// straight (not premultiplied) alpha, plus an optional extension that carries
// colours outside the sRGB gamut as extended-range components in fixed point
// (8192 units per 1.0). Themes, element setters and paint callbacks all pass
// it by value; it is compared field by field and never shared.
//
//   ui::Color accent = ui::Hex("#1e40af");
//   ui::Color hover = accent.Mix(ui::RGBA(255, 255, 255, 255), 0.1f);
//
// The zero value is transparent black without an extension; fields elsewhere
// that are "unset" are recognised by equalling it. Colours made from
// components or hex text never have an extension: extensions come only from
// mixing results outside sRGB. Every function here is pure and safe on any
// thread.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

// Extended-range red, green and blue in units of 1/8192 (about -4 to +4).
struct wideRGB {
  int16_t R = 0;
  int16_t G = 0;
  int16_t B = 0;

  bool operator==(const wideRGB&) const = default;
};

struct Color {
  uint8_t R = 0;  // for a colour with an extension, its 8-bit fallback in sRGB
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;  // straight alpha; the extension never carries alpha
  wideRGB wide;

  // The colour with its alpha multiplied by f (clamped to 0..255).
  Color Alpha(float f) const;
  // The colour t (clamped to 0..1) of the way to other, per channel in sRGB.
  Color Mix(Color other, float t) const;
  // The colour t of the way to other in Oklab with premultiplied alpha.
  Color MixOklab(Color other, float t) const;
  // This colour composited over background; as opaque as the background.
  Color Over(Color background) const;
  // The colour with its extension dropped (fallback and alpha unchanged).
  Color SRGB() const;

  // True when any extension component is non-zero.
  bool hasWide() const { return wide != wideRGB{}; }
  // Extended components: the extension / 8192 when present, else R, G, B / 255.
  std::array<double, 3> extended() const;
  // Luminance as a grey level 0..255, for choosing light or dark companions.
  uint8_t gray() const;
  // The display list's 8-bit colour; the extension travels separately.
  scene::Color scene() const { return scene::Color{R, G, B, A}; }

  // The ten bytes at once: themes compare dozens of colours a frame, which
  // field by field is a branch each and a call the compiler keeps apart.
  bool operator==(const Color& o) const { return std::memcmp(this, &o, sizeof(Color)) == 0; }
};
static_assert(std::has_unique_object_representations_v<Color>,
              "a colour's bytes are its fields, with no padding between them");

// The colour (r, g, b, a) without an extension.
constexpr Color RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color{r, g, b, a, {}}; }

// The colour written as 3, 4, 6 or 8 hex digits, optionally after "#", with
// white space around allowed. Invalid text is a programming error: the program
// stops with parseHex's message. Meant for colours written in the source.
Color Hex(std::string_view text);
// As Hex, failing with "ui: invalid color " + the text quoted as passed in.
[[nodiscard]] base::Result<Color> parseHex(std::string_view text);

// The colour of three extended-range components with alpha 255: plain 8-bit
// when all lie within -1/512..1+1/512, else the gamut-mapped fallback with
// the components kept (rounded to 1/8192) as the extension.
Color fromWide(double r, double g, double b);
// Linear interpolation of the extended components by t, through fromWide;
// alpha is the caller's.
Color mixWide(float t, Color a, Color b);
// Interpolation in Oklab (through linear light) by t, through fromWide;
// alpha is the caller's.
Color mixLab(float t, Color a, Color b);
// The colour t of the way from a to b with premultiplied alpha, so that a
// transparent end adds no hue: in Oklab when oklab is set, else in extended
// sRGB (the plain 8-bit path when neither colour has an extension). Every
// colour animation mixes with it. Two transparent colours give the zero
// colour.
Color mixPremultiplied(bool oklab, float t, Color a, Color b);

}  // namespace orvo::ui
