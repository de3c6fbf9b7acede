/*
 * Builds the framework's text catalog once, from JSON files embedded in the program, and lets
 * callers add languages to it. FrameworkCatalog runs makeCatalog on its first call and gives that
 * same catalog to later callers, Add among them. A failure in either step ends in base::Fatal, so
 * callers get no error to handle.
 */
#include "orvo/i18n/l10n/l10n.h"

#include <utility>

#include "base/error.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/file_system.h"
#include "orvo/i18n/l10n/embedded_files.h"

namespace orvo::l10n {

namespace {

constexpr std::string_view kSource = "en";
constexpr std::string_view kNamespace = "orvo";

std::shared_ptr<i18n::Catalog> makeCatalog() {
  // English is the catalog proper; the other languages join it through Add,
  // as any later translation would.
  std::map<std::string, std::string> source;
  std::map<std::string, std::string> translations;
  for (auto& [name, bytes] : detail::EmbeddedFiles()) {
    (name == std::string(kSource) + ".json" ? source : translations)
        .emplace(name, std::move(bytes));
  }
  base::Result<std::shared_ptr<i18n::Catalog>> catalog = i18n::detail::newLibraryCatalog(
      std::make_shared<i18n::MemoryFileSystem>(std::move(source)), kSource, kNamespace);
  if (!catalog) base::Fatal(catalog.error().Message());
  if (base::Result<void> added =
          (*catalog)->Add(std::make_shared<i18n::MemoryFileSystem>(std::move(translations)));
      !added) {
    base::Fatal(added.error().Message());
  }
  return std::move(*catalog);
}

}  // namespace

const std::shared_ptr<i18n::Catalog>& FrameworkCatalog() {
  // Static initialization runs makeCatalog once even when threads race here. The pointer is never
  // freed, so static destructors can still use the catalog.
  static const std::shared_ptr<i18n::Catalog>* catalog =
      new std::shared_ptr<i18n::Catalog>(makeCatalog());
  return *catalog;
}

void Add(std::shared_ptr<const i18n::FileSystem> files) {
  if (base::Result<void> added = FrameworkCatalog()->Add(std::move(files)); !added) {
    base::Fatal(added.error().Message());
  }
}

}  // namespace orvo::l10n
