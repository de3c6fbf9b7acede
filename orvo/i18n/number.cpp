/*
 * Builds number formatters per locale and options, caches them, and turns a decimal string into
 * localised text. On a cache miss, build picks the number system and pattern and settles the
 * fraction limits, then lets the currency and notation hooks adjust the result. Formatting splits
 * the string, scales it for percent, rounds it and writes affixes, grouped integer and fraction,
 * unless a notation takes over.
 */
#include "orvo/i18n/number.h"

#include <tuple>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/formatter_cache.h"
#include "orvo/i18n/number_system.h"

namespace orvo::i18n {

namespace {

// A new option must also be compared here, or requests that differ in it alone would share one
// cached formatter.
struct NumberCacheKey {
  std::string locale;
  NumberOptions options;

  // Options hold callbacks, so they order by their scalar fields and by the
  // identity of what they reference; equal keys are equal options.
  auto tie() const {
    const NumberOptions& o = options;
    return std::tie(locale, o.Percent, o.Integer, o.MinFractionDigits, o.MaxFractionDigits,
                    o.MinIntegerDigits, o.NoGrouping, o.HalfEven, o.Accounting, o.Currency.code);
  }
  bool operator<(const NumberCacheKey& other) const {
    if (tie() != other.tie()) return tie() < other.tie();
    const NumberOptions& a = options;
    const NumberOptions& b = other.options;
    // std::less gives a total order over pointers to unrelated objects, which the built-in < does
    // not promise.
    std::less<const void*> less;
    if (a.Notation != b.Notation) return less(a.Notation.get(), b.Notation.get());
    if (a.Currency.link != b.Currency.link)
      return less(a.Currency.link.get(), b.Currency.link.get());
    return less(a.CurrencyDisplay.get(), b.CurrencyDisplay.get());
  }
};

// Allocated once and not deleted, so the reference stays usable while static objects are destroyed
// at exit.
detail::FormatterCache<NumberCacheKey, NumberFormatter>& numberFormatters() {
  static auto* cache = new detail::FormatterCache<NumberCacheKey, NumberFormatter>();
  return *cache;
}

std::shared_ptr<NumberFormatter> build(std::string_view locale, const NumberOptions& options) {
  auto f = std::make_shared<NumberFormatter>();
  f->key = &detail::keyOf(locale);
  detail::LocaleData& data = detail::dataAt(f->key->data);
  f->sys = &detail::numbers(data, f->key->latn);
  f->pat = options.Percent ? &f->sys->percent : &f->sys->decimal;
  f->o = options;
  f->min = std::max(options.MinFractionDigits, 0);
  if (options.Integer) {
    f->min = 0;
    f->max = 0;
  } else {
    f->max = options.MaxFractionDigits > 0 ? options.MaxFractionDigits : f->pat->maxFrac;
  }
  // The minimum wins over a smaller maximum: 3 and 1 give 3 for both, so 1.23456 becomes 1.235.
  f->max = std::max(f->max, f->min);
  // The hooks run last, since they may overwrite the defaults set above; the notation's hook sees
  // what the currency's has changed.
  if (options.Currency.link && options.Currency.link->init)
    options.Currency.link->init(*f, options.Currency.code);
  if (options.Notation && options.Notation->init) options.Notation->init(*f);
  return f;
}

}  // namespace

std::shared_ptr<const NumberFormatter> NewNumberFormatter(std::string_view locale,
                                                          const NumberOptions& options) {
  return numberFormatters().get(NumberCacheKey{std::string(locale), options},
                                [&] { return build(locale, options); });
}

std::pair<std::string, std::string> NumberFormatter::round(std::string integer,
                                                           std::string fraction,
                                                           int maximum) const {
  // A carry can leave zeros: 9.9995 at three digits gives 10 and 000, which the first loop trims
  // down to `min`.
  auto [i, f] = detail::roundDigits(std::move(integer), std::move(fraction), maximum, o.HalfEven);
  while (int(f.size()) > min && !f.empty() && f.back() == '0') f.pop_back();
  while (int(f.size()) < min) f += '0';
  return {std::move(i), std::move(f)};
}

std::string NumberFormatter::formatDecimal(std::string_view decimal) const {
  auto [negative, integer, fraction] = detail::splitDecimal(decimal);
  if (o.Percent)
    std::tie(integer, fraction) = detail::shiftLeft(std::move(integer), std::move(fraction), 2);
  // The callback gets digits already scaled for percent but not yet rounded or trimmed.
  if (o.Notation && o.Notation->format)
    return o.Notation->format(*this, *o.Notation, negative, integer, fraction);
  std::tie(integer, fraction) = round(std::move(integer), std::move(fraction), max);
  const detail::NumberPattern* pattern = pat;
  // Chosen after rounding, because the form may depend on the digits that are shown.
  if (cur) {
    if (const detail::NumberPattern* form = cur->patternFor(*this, integer, fraction))
      pattern = form;
  }
  std::string out;
  out.reserve(integer.size() + fraction.size() + 16);
  // The sign follows the input text, not the rounded value, so -0.0001 gives -0.
  out += negative ? pattern->negPrefix : pattern->prefix;
  sys->writeInteger(out, integer, *pattern, !o.NoGrouping, o.MinIntegerDigits);
  if (!fraction.empty()) {
    out += sys->decimalSep;
    sys->writeDigits(out, fraction);
  }
  out += negative ? pattern->negSuffix : pattern->suffix;
  return out;
}

}  // namespace orvo::i18n
