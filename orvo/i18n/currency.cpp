/*
 * Turns a currency code into the patterns, separators and sign a NumberFormatter needs for money.
 * CurrencyOf checks a code and attaches a shared link to initCurrency, which does the main work:
 * it reads the locale's currency slots, picks pattern and separators, chooses the sign and places
 * it in the affixes. The result is a CurrencyLayout that the formatter holds and also points into,
 * so the two must stay together. When the currency is written by name, the layout has one pattern
 * per plural form, and patternFor selects among them by the digits of the amount.
 */
#include "orvo/i18n/currency.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "orvo/i18n/cldr.h"
#include "orvo/i18n/currency_layout.h"
#include "orvo/i18n/plural.h"

namespace orvo::i18n {

namespace {

constexpr std::string_view kCurrencySign = "\u00A4";
constexpr std::string_view kNoBreakSpace = "\u00A0";
// Each system has four slots: standard pattern, accounting pattern, decimal separator and group
// separator, at 0 to 3 for the default system and 4 to 7 for Latin.
constexpr size_t kLatinSlots = 4;    // the four values of the Latin system follow the default's
constexpr size_t kUnitPatterns = 8;  // zero ... other
constexpr size_t kOtherUnitPattern = 13;
// Follows the six unit patterns in slots 8 to 13.
constexpr size_t kOverrides = 14;  // one per special currency
constexpr int kDefaultFractionDigits = 2;
constexpr int kOther = 5;

// One link serves every Currency. It is never freed, so it outlasts static objects that hold a
// Currency.
const std::shared_ptr<const CurrencyLink>& currencyLink() {
  static const auto* link = new std::shared_ptr<const CurrencyLink>(
      std::make_shared<const CurrencyLink>(CurrencyLink{&detail::initCurrency}));
  return *link;
}

// ICU returns a negative value for malformed UTF-8, which counts as neither. "$" is a symbol; the
// "F" of "CHF" is not.
bool isSymbolOrSeparator(UChar32 c) {
  return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_S_MASK | U_GC_Z_MASK)) != 0;
}

// The text must not be empty, as the macro reads a byte at once; place checks the sign before it
// calls this or lastCharacter.
UChar32 firstCharacter(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, at, int32_t(text.size()), c);
  return c;
}

UChar32 lastCharacter(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t at = int32_t(text.size());
  UChar32 c = 0;
  U8_PREV(bytes, 0, at, c);
  return c;
}

// The position of a code in the special-currency list, or -1.
int specialIndex(const detail::CurrencyTables& tables, std::string_view code) {
  // An empty code arrives when regionCurrency finds nothing for the region.
  if (code.empty()) return -1;
  auto it = std::find(tables.specials.begin(), tables.specials.end(), code);
  return it == tables.specials.end() ? -1 : int(it - tables.specials.begin());
}

// The position of a code in the sorted code list, or -1.
int codeIndex(const detail::CurrencyTables& tables, std::string_view code) {
  auto it = std::lower_bound(tables.codes.begin(), tables.codes.end(), code);
  if (it == tables.codes.end() || *it != code) return -1;
  return int(it - tables.codes.begin());
}

std::string replaceFirst(std::string_view text, std::string_view what, std::string_view with) {
  size_t at = text.find(what);
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += with;
  out += text.substr(at + what.size());
  return out;
}

// The fraction limits of a currency amount: the currency's own digits
// unless the caller gave a minimum or a maximum.
void setFractionDigits(NumberFormatter& f, int digits) {
  // A limit counts as given when it is above zero. With two currency digits and just a maximum of
  // 1, the minimum is lowered to 1 so that it does not exceed the maximum. If both are given,
  // neither changes.
  const bool minimumGiven = f.o.MinFractionDigits > 0;
  const bool maximumGiven = f.o.MaxFractionDigits > 0;
  if (!minimumGiven && !maximumGiven) {
    f.min = digits;
    f.max = digits;
  } else if (!minimumGiven) {
    f.min = std::min(digits, f.max);
  } else if (!maximumGiven) {
    f.max = std::max(digits, f.min);
  }
}

}  // namespace

// Accepts three ASCII letters in either case, so "usd" becomes "USD", and returns an empty
// Currency for anything else. Whether the code exists is not checked here; an unknown one is later
// shown as the code itself.
Currency CurrencyOf(std::string_view code) {
  if (code.size() != 3) return {};
  std::string upper(code);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return {};
  }
  return {std::move(upper), currencyLink()};
}

namespace detail {

// An affix without the currency sign comes back unchanged.
std::string CurrencyLayout::place(std::string_view affix, AffixSide side, Spacing spacing) const {
  const size_t at = affix.find(kCurrencySign);
  if (at == std::string_view::npos) return std::string(affix);
  std::string placed = sign;
  if (spacing == Spacing::kCldr && !sign.empty()) {
    // A space is considered just where the sign meets the digits: at the end of a prefix or the
    // start of a suffix. For "¤#,##0.00", "CHF" ends in a letter and gets a no-break space, while
    // "US$" does not. A prefix that already has a space after the sign does not touch the digits,
    // so no second one is added.
    const bool touchesDigits =
        side == AffixSide::kBeforeNumber ? at + kCurrencySign.size() == affix.size() : at == 0;
    if (touchesDigits && side == AffixSide::kBeforeNumber &&
        !isSymbolOrSeparator(lastCharacter(sign))) {
      placed += kNoBreakSpace;
    } else if (touchesDigits && side == AffixSide::kAfterNumber &&
               !isSymbolOrSeparator(firstCharacter(sign))) {
      placed.insert(0, kNoBreakSpace);
    }
  }
  std::string out(affix.substr(0, at));
  out += placed;
  out += affix.substr(at + kCurrencySign.size());
  return out;
}

// Null means that the pattern does not depend on the amount.
const NumberPattern* CurrencyLayout::patternFor(const NumberFormatter& formatter,
                                                std::string_view integer,
                                                std::string_view fraction) const {
  if (!hasForms) return nullptr;
  return &forms[size_t(pluralForm(formatter, integer, fraction, 0))];
}

std::string_view regionCurrency(std::string_view region) {
  if (region.empty()) return {};
  for (std::string_view pair : loadCurrencies().regionPairs) {
    const size_t colon = pair.find(':');
    if (colon != std::string_view::npos && pair.substr(0, colon) == region)
      return pair.substr(colon + 1);
  }
  return {};
}

// Rebuilds the amount as plural operand text, such as "1.5c3" for 1.5 with compact exponent 3. The
// fraction is passed as displayed because "1" and "1.0" can fall into different plural categories.
// Text that does not parse counts as "other".
int pluralForm(const NumberFormatter& formatter, std::string_view integer,
               std::string_view fraction, int compactExponent) {
  std::string text(integer);
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  if (compactExponent != 0) text += "c" + std::to_string(compactExponent);
  base::Result<Operands> operands = parseOperands(text);
  if (!operands) return kOther;
  return int(PluralCategory(loadTables().locales[size_t(formatter.key->data)], *operands));
}

void initCurrency(NumberFormatter& f, std::string_view code) {
  const CurrencyTables& tables = loadCurrencies();
  const int record = f.key->data;
  LocaleData& data = dataAt(record);
  auto layout = std::make_shared<CurrencyLayout>();
  layout->base = f.sys;
  // A copy, because the separators may be replaced below and the locale's shared number system
  // must stay as it is.
  layout->sys = *f.sys;

  std::array<std::string_view, kCurrencySlots> slots;
  std::array<bool, kCurrencySlots> filled{};
  fillSlots(record, tables.pool, slots, filled);
  // Compared by address, so this has to come before f.sys is pointed at the copy.
  const size_t first = f.sys == &numbers(data, /*latin=*/false) ? 0 : kLatinSlots;
  if (!slots[first + 2].empty()) layout->sys.decimalSep = slots[first + 2];
  if (!slots[first + 3].empty()) layout->sys.group = slots[first + 3];
  std::string_view pattern = f.o.Accounting ? slots[first + 1] : slots[first];

  // A locale can write its own region's currency its own way (en-AT for
  // EUR); that way then serves every currency.
  std::string_view override;
  if (int special = specialIndex(tables, code); special >= 0)
    override = slots[kOverrides + size_t(special)];
  if (override.empty()) {
    // Uses the region stated in the tag: en-AT leads to EUR and its override, while a tag without
    // a region gets none from here.
    if (int special = specialIndex(tables, regionCurrency(f.key->tagRegion)); special >= 0) {
      override = slots[kOverrides + size_t(special)];
    }
  }
  if (!override.empty()) {
    // An override is a pattern, optionally followed by a zero byte, the decimal separator, another
    // zero byte and the group separator. Without both zero bytes the separators stay as they were.
    const size_t zero1 = override.find('\0');
    const size_t zero2 = zero1 == std::string_view::npos ? zero1 : override.find('\0', zero1 + 1);
    pattern = override.substr(0, zero1);
    if (zero2 != std::string_view::npos) {
      layout->sys.decimalSep = override.substr(zero1 + 1, zero2 - zero1 - 1);
      layout->sys.group = override.substr(zero2 + 1);
    }
  }
  f.sys = &layout->sys;
  f.o.Percent = false;

  const CurrencyDisplay* display = f.o.CurrencyDisplay.get();
  const char kind = display ? display->kind : 's';
  // The code is the fallback sign: it stays for display kind 'c', for a code not in the list and
  // when the locale has no symbol. The narrow symbol replaces the standard one when it exists.
  layout->sign = code;
  if (int at = codeIndex(tables, code); kind != 'c' && at >= 0) {
    std::array<std::string_view, 2> symbols;
    fillRecords(record, tables, 2 * at, symbols);
    if (!symbols[0].empty()) layout->sign = symbols[0];
    if (kind == 'n' && !symbols[1].empty()) layout->sign = symbols[1];
  }

  const bool named = display && display->names;
  // A named currency without an override uses the plain decimal pattern, so no sign appears beside
  // the name. Parsing waits until here because it takes the final separators.
  if (!named || !override.empty()) {
    const NumberPattern parsed = parseNumberPattern(pattern, layout->sys);
    auto placeAll = [&](Spacing spacing) {
      NumberPattern p = parsed;
      p.prefix = layout->place(parsed.prefix, AffixSide::kBeforeNumber, spacing);
      p.negPrefix = layout->place(parsed.negPrefix, AffixSide::kBeforeNumber, spacing);
      p.suffix = layout->place(parsed.suffix, AffixSide::kAfterNumber, spacing);
      p.negSuffix = layout->place(parsed.negSuffix, AffixSide::kAfterNumber, spacing);
      return p;
    };
    layout->bare = placeAll(Spacing::kNone);
    layout->pat = placeAll(Spacing::kCldr);
    layout->inner = layout->pat;
  } else {
    layout->inner = layout->sys.decimal;
  }
  if (named) {
    const std::array<std::string, 6> names = display->names(*f.key, code);
    for (size_t i = 0; i < 6; ++i) {
      // Names and unit patterns share one plural order, with "other" last at 5; a missing unit
      // pattern falls back to that one.
      std::string_view unit = slots[kUnitPatterns + i];
      if (unit.empty()) unit = slots[kOtherUnitPattern];
      // The pattern is cut around the number: "{0} {1}" gives "" and " {1}", and with the name
      // "euros" the second half becomes " euros".
      const size_t number = unit.find("{0}");
      std::string_view before = unit.substr(0, number);
      std::string_view after =
          number == std::string_view::npos ? std::string_view() : unit.substr(number + 3);
      auto& [beforeText, afterText] = layout->units[i];
      beforeText = replaceFirst(before, "{1}", names[i]);
      afterText = replaceFirst(after, "{1}", names[i]);
      NumberPattern& form = layout->forms[i];
      form = layout->inner;
      form.prefix = beforeText + layout->inner.prefix;
      form.suffix = layout->inner.suffix + afterText;
      form.negPrefix = beforeText + layout->inner.negPrefix;
      form.negSuffix = layout->inner.negSuffix + afterText;
    }
    layout->hasForms = true;
    // The "other" form is the default for code that does not ask patternFor.
    layout->pat = layout->forms[kOther];
    layout->bare = layout->forms[kOther];
  }
  f.pat = &layout->pat;

  // With a notation or integer style set, the fraction limits are left alone. Otherwise the digit
  // character gives the count, '3' for KWD becoming 3, and unknown codes get 2.
  if (!f.o.Notation && !f.o.Integer) {
    const int at = codeIndex(tables, code);
    const int digits = at >= 0 ? tables.fractionDigits[size_t(at)] - '0' : kDefaultFractionDigits;
    setFractionDigits(f, digits);
  }
  // f.sys and f.pat point into the layout. Moving the shared pointer does not move the layout
  // itself, and holding it here keeps both valid.
  f.cur = std::move(layout);
}

}  // namespace detail

}  // namespace orvo::i18n
