#pragma once

// What generated message methods call: a key of a catalog formatted with a
// few named arguments given as plain values. It keeps the generated code
// small and its headers light (no argument maps or value variants there),
// since every page includes the accessor header and thousands of methods
// are compiled from it.
//
//   return l10n::FormatKey(AppCatalog(), locale_, "cloudDeviceCounts",
//                          {{"phones", phones}, {"macs", macs}, {"hasOther", hasOther}, {"other",
//                          other}});
//
// Thread contract: any thread, as Catalog::Format.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::i18n {
class Catalog;
class Value;
}  // namespace orvo::i18n

namespace orvo::l10n {

// One named argument. Views and pointers must stay valid for the call.
struct FormatArg {
  enum class Kind : uint8_t { kText, kInteger, kReal, kValue };

  FormatArg(std::string_view name, std::string_view text)
      : name(name), kind(Kind::kText), text(text) {}
  FormatArg(std::string_view name, int64_t integer)
      : name(name), kind(Kind::kInteger), integer(integer) {}
  FormatArg(std::string_view name, double real) : name(name), kind(Kind::kReal), real(real) {}
  FormatArg(std::string_view name, const i18n::Value& value)
      : name(name), kind(Kind::kValue), value(&value) {}

  std::string_view name;
  Kind kind;
  std::string_view text;
  int64_t integer = 0;
  double real = 0;
  const i18n::Value* value = nullptr;
};

// Format of the catalog with no argument map, so repeated calls come from
// the catalog's text cache.
std::string FormatKey(const std::shared_ptr<i18n::Catalog>& catalog, std::string_view locale,
                      std::string_view key);
// Format with a new argument map of `args`, always formatted anew.
std::string FormatKey(const std::shared_ptr<i18n::Catalog>& catalog, std::string_view locale,
                      std::string_view key, std::initializer_list<FormatArg> args);

// The current locale of the process (orvo::i18n::Locale()).
std::string CurrentLocale();

}  // namespace orvo::l10n
