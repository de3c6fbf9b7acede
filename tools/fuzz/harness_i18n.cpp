// The ICU message parser and formatter, the plural rules, the catalogs'
// ARB reader, and the locale file (the one preference file) with the start-up
// steps after it.

#include <map>
#include <memory>

#include "base/ascii.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/file_system.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/message.h"
#include "orvo/i18n/plural.h"
#include "orvo/locale.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

namespace {

namespace i18n = orvo::i18n;

constexpr std::string_view kLocales[] = {"en", "ar", "ru", "pl", "cy", "fr", "zh-Hans", "en-XA"};

// One value of the kind each argument asks for.
i18n::Arguments argumentsFor(const i18n::Message& message, int64_t number) {
  i18n::Arguments args;
  for (const i18n::Arg& arg : message.Args()) {
    if (arg.Kind == "plural" || arg.Kind == "selectordinal" || arg.Kind == "number") {
      args[arg.Name] = number;
    } else {
      std::vector<std::string> cases = message.Cases(arg.Name);
      args[arg.Name] = cases.empty() ? std::string("x") : cases.front();
    }
  }
  return args;
}

}  // namespace

std::string icuMessage(std::string_view input) {
  base::Result<i18n::Message> message = i18n::ParseMessage(input);
  if (!message) {
    if (message.error().Message().empty()) return "a syntax error without a message";
    return "";
  }
  for (int64_t number : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{5}, int64_t{-21}}) {
    i18n::Arguments args = argumentsFor(*message, number);
    for (std::string_view locale : kLocales) (void)message->Format(locale, args);
  }
  (void)message->Format("en");  // every argument missing
  return "";
}

// A locale, a line feed, then a decimal number.
std::string pluralRules(std::string_view input) {
  const size_t feed = input.find('\n');
  const std::string_view locale = feed == std::string_view::npos ? "" : input.substr(0, feed);
  const std::string_view number = feed == std::string_view::npos ? input : input.substr(feed + 1);
  base::Result<i18n::Operands> operands = i18n::detail::parseOperands(number);
  if (!operands) return "";
  for (std::string_view l : kLocales) {
    if (static_cast<int>(i18n::PluralCategory(l, *operands)) > 5 ||
        static_cast<int>(i18n::OrdinalCategory(l, *operands)) > 5)
      return "a category outside the six";
  }
  (void)i18n::PluralCategory(locale, *operands);
  (void)i18n::OrdinalCategory(locale, *operands);
  return "";
}

// The source language's file, then after a zero byte a Chinese one.
std::string arbCatalog(std::string_view input) {
  const size_t cut = input.find('\0');
  std::map<std::string, std::string> files = {{"en.json", std::string(input.substr(0, cut))}};
  if (cut != std::string_view::npos) files["zh-Hans.json"] = std::string(input.substr(cut + 1));
  base::Result<std::shared_ptr<i18n::Catalog>> catalog =
      i18n::NewCatalog(std::make_shared<i18n::MemoryFileSystem>(std::move(files)), "en");
  if (!catalog) return "";
  for (std::string_view locale : {"en", "zh-Hans", "en-XA"}) {
    for (std::string_view key : {"a", "title", "@a"}) (void)(*catalog)->Format(locale, key);
  }
  return "";
}

// What start-up does with the file's text: trim, normalise, resolve.
std::string localeFile(std::string_view input) {
  const std::string tag = orvo::i18n::Normalize(std::string(base::TrimASCIISpace(input)));
  const std::vector<std::string> languages = {"en", "zh-Hans"};
  const std::string shown = orvo::resolveLocale(tag, {"en-US", "fr"}, languages);
  if (shown.empty()) return "no language to show";
  return "";
}

}  // namespace kuvo::fuzz::detail
