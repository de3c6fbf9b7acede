/*
 * Makes, sets up and tears down the Core Text engine, and decides how finely glyphs and baselines
 * are placed on the pixel grid. The native call table is loaded first, then handed to the shared
 * run delegates, and only then is an engine built, so a load failure comes back as an error before
 * any engine exists. The constructor creates native objects that the destructor releases through
 * the same table.
 */
#include "orvo/internal/text/coretext/core_text.h"

#include <cmath>
#include <random>

#include "orvo/internal/text/coretext/core_text_delegates.h"
#include "orvo/internal/text/coretext/core_text_engine.h"

namespace orvo::text::coretext {

base::Result<std::unique_ptr<engine>> newEngine() {
  base::Result<std::unique_ptr<coreText>> made = coreText::make();
  if (!made) return base::Fail(made.error());
  return std::unique_ptr<engine>(std::move(*made));
}

base::Result<std::unique_ptr<coreText>> coreText::make() {
  base::Result<ct::api> c = ct::loadCoreText();
  if (!c) return base::Fail(c.error());
  // Done here and not in makeWith, so an engine built straight from a table leaves the delegates
  // as they were.
  ct::runDelegates().init(*c);
  return makeWith(*c);
}

std::unique_ptr<coreText> coreText::makeWith(const ct::api& c) {
  return std::unique_ptr<coreText>(new coreText(c));
}

coreText::coreText(ct::api c) : c_(c) {
  std::random_device seed;
  while (textSeed_ == 0) textSeed_ = (uint64_t{seed()} << 32) | seed();
  italic_ = cfString("OrVoItalic");
  for (uint8_t d = 0; d < 2; d++) {
    // The setting holds the address of the loop variable, so the style must be created within the
    // same pass.
    ct::ctParagraphStyleSetting setting{13, 1, &d};
    styles_[d] = c_.CTParagraphStyleCreate(&setting, 1);
  }
  if (c_.CGColorSpaceCreateWithName != nullptr && c_.kCGColorSpaceSRGB != nullptr)
    srgb_ = c_.CGColorSpaceCreateWithName(c_.kCGColorSpaceSRGB);
  if (srgb_ == nullptr) srgb_ = c_.CGColorSpaceCreateDeviceRGB();
  smooth_ = fontSmoothing();
}

coreText::~coreText() {
  forgetPrimary();
  for (auto& [key, style] : tabStyles_) c_.CFRelease(style);
  for (ct::cfRef s : styles_) {
    if (s != nullptr) c_.CFRelease(s);
  }
  if (srgb_ != nullptr) c_.CFRelease(srgb_);
  c_.CFRelease(italic_);
  forgetFonts();
  nativeFonts_.close([release = c_.CFRelease](void* h) { release(h); });
}

ct::cfRef coreText::cfString(std::string_view text) { return ct::newString(c_, text); }

std::string coreText::goString(ct::cfRef s) { return ct::stringOf(c_, s); }

ct::cfRef coreText::number(double v) { return c_.CFNumberCreate(nullptr, ct::kNumberFloat64, &v); }

ct::cfRef coreText::dictionary(std::span<const ct::cfRef> keys, std::span<const ct::cfRef> values) {
  return ct::newDictionary(c_, keys, values);
}

// The user's "AppleFontSmoothing" default: on unless it is set to 0.
bool coreText::fontSmoothing() {
  if (c_.objc_getClass == nullptr || c_.sel_registerName == nullptr || c_.objc_msgSend == nullptr)
    return true;
  void* pool = c_.objc_autoreleasePoolPush();
  bool on = true;
  if (void* cls = c_.objc_getClass("NSUserDefaults")) {
    auto send0 = reinterpret_cast<void* (*)(void*, void*)>(c_.objc_msgSend);
    auto send1 = reinterpret_cast<void* (*)(void*, void*, void*)>(c_.objc_msgSend);
    auto sendInt = reinterpret_cast<long (*)(void*, void*, void*)>(c_.objc_msgSend);
    void* defaults = send0(cls, c_.sel_registerName("standardUserDefaults"));
    ct::cfRef key = cfString("AppleFontSmoothing");
    // The key is looked up as an object first because integerForKey: returns 0 for a missing key,
    // which would read as smoothing switched off.
    if (defaults != nullptr &&
        send1(defaults, c_.sel_registerName("objectForKey:"), key) != nullptr)
      on = sendInt(defaults, c_.sel_registerName("integerForKey:"), key) != 0;
    c_.CFRelease(key);
  }
  c_.objc_autoreleasePoolPop(pool);
  return on;
}

placement coreText::positions(const Font* font, float scale, bool) {
  double p = font == nullptr ? 0 : double{font->Size} * scale;
  // Written as a negation so that NaN is caught along with zero and negative sizes.
  if (!(p > 0)) return placement{1, false};
  // At 16 pixels 100 / 48 is 2.08, giving 3 positions; at 6 it is 5.56, rounded to 6 and clamped
  // to 5. The tiny subtraction keeps rounding noise above a whole number from adding a position.
  int n = static_cast<int>(std::ceil(100 / (3 * p) - 0.000000001));
  return placement{std::clamp(n, 1, 5), false};
}

// Rounds up with a little slack: 20.4 becomes 21, but 20.0005 stays 20.
float coreText::baseline(float y) { return static_cast<float>(std::ceil(double{y} - 0.001)); }

}  // namespace orvo::text::coretext
