/*
 * Builds the catalog from the embedded language files, registers it with the framework and hands
 * out one shared instance.
 */
#include "apps/mac/locales/catalog.h"

#include <utility>

#include "apps/mac/locales/embedded_files.h"
#include "base/error.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/file_system.h"

namespace kuvo::locales {

namespace {

constexpr std::string_view kSource = "zh-Hans";

std::shared_ptr<orvo::i18n::Catalog> makeCatalog() {
  base::Result<std::shared_ptr<orvo::i18n::Catalog>> catalog = orvo::i18n::NewCatalog(
      std::make_shared<orvo::i18n::MemoryFileSystem>(detail::EmbeddedFiles()), kSource);
  if (!catalog) base::Fatal(catalog.error().Message());
  orvo::i18n::Register(*catalog);
  return std::move(*catalog);
}

}  // namespace

const std::shared_ptr<orvo::i18n::Catalog>& AppCatalog() {
  // The pointer is never deleted, so the catalog stays usable while other statics are destroyed.
  // Concurrent first callers wait for a single build.
  static const std::shared_ptr<orvo::i18n::Catalog>* catalog =
      new std::shared_ptr<orvo::i18n::Catalog>(makeCatalog());
  return *catalog;
}

}  // namespace kuvo::locales
