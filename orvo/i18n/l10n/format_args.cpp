/*
 * Turns the light argument list of generated message methods into the catalog's argument map and
 * formats a key with it. Calls without arguments skip the map and use the catalog's shorter
 * overload.
 */
#include "orvo/i18n/l10n/format_args.h"

#include "orvo/i18n/catalog.h"
#include "orvo/i18n/value.h"

namespace orvo::l10n {

std::string FormatKey(const std::shared_ptr<i18n::Catalog>& catalog, std::string_view locale,
                      std::string_view key) {
  return catalog->Format(locale, key);
}

std::string FormatKey(const std::shared_ptr<i18n::Catalog>& catalog, std::string_view locale,
                      std::string_view key, std::initializer_list<FormatArg> args) {
  i18n::Arguments map;
  // A name given twice keeps its last value. The kind decides which field is read, and a kValue
  // argument is copied into the map from its pointer.
  for (const FormatArg& arg : args) {
    switch (arg.kind) {
      case FormatArg::Kind::kText:
        map.insert_or_assign(std::string(arg.name), i18n::Value(arg.text));
        break;
      case FormatArg::Kind::kInteger:
        map.insert_or_assign(std::string(arg.name), i18n::Value(arg.integer));
        break;
      case FormatArg::Kind::kReal:
        map.insert_or_assign(std::string(arg.name), i18n::Value(arg.real));
        break;
      case FormatArg::Kind::kValue:
        map.insert_or_assign(std::string(arg.name), *arg.value);
        break;
    }
  }
  return catalog->Format(locale, key, map);
}

std::string CurrentLocale() { return i18n::Locale(); }

}  // namespace orvo::l10n
