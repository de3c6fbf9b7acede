#pragma once

// Message catalogs: the messages of one application or library, one JSON
// file per language named after its canonical tag ("en.json",
// "zh-Hans.json"), each message in ICU syntax. A lookup walks the candidate
// languages of a locale (its parent chain, the best match among the
// catalog's languages, then the source language) and formats the first
// message found; a key found nowhere formats as itself.
//
// An application catalog (no namespace) is registered process-wide with
// Register. A library catalog (with a namespace) asks every registered
// application catalog for "<namespace>.<key>" before its own files, so an
// application overrides any library text.
//
//   auto catalog = i18n::NewCatalog(files, "zh-Hans");   // files: *.json
//   i18n::Register(*catalog);
//   (*catalog)->Format("en_GB", "fileCount", {{"n", 3}});
//
// Thread contract: every operation may be called from any thread. Lookups
// never wait for Add; each language file is parsed once, on first use.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/i18n/file_system.h"
#include "orvo/i18n/message.h"
#include "orvo/i18n/value.h"

namespace orvo::i18n {

class Catalog;

namespace detail {
struct LangSet;
struct CatalogCaches;
// A library catalog with a namespace (non-empty, without ".", "@" or " ");
// it is never registered.
[[nodiscard]] base::Result<std::shared_ptr<Catalog>> newLibraryCatalog(
    std::shared_ptr<const FileSystem> files, std::string_view source, std::string_view ns);
}  // namespace detail

// An application catalog over `files` with the source language `source`,
// whose file must exist. Links the date and currency formatters first.
[[nodiscard]] base::Result<std::shared_ptr<Catalog>> NewCatalog(
    std::shared_ptr<const FileSystem> files, std::string_view source);
// Registers an application catalog process-wide (again: nothing happens) and
// declares its languages. Registering a library catalog stops the program.
void Register(const std::shared_ptr<Catalog>& catalog);

// A message found by Catalog::Message: valid for the catalog's lifetime.
struct FoundMessage {
  const i18n::Message* message = nullptr;
  std::string tag;  // the language of the file it came from
};

class Catalog {
 public:
  ~Catalog();

  const std::string& Source() const { return source_; }
  const std::string& Namespace() const { return namespace_; }
  // The languages, source first, then the others in ascending byte order.
  std::vector<std::string> Languages() const;

  // Adds the language files of another file system. Fails, changing nothing,
  // when a file is misnamed or a language is present already.
  [[nodiscard]] base::Result<void> Add(std::shared_ptr<const FileSystem> files);

  // The message of `key` in the best language for `locale`, formatted with
  // `args`. Never fails: a key found nowhere yields the key itself.
  std::string Format(std::string_view locale, std::string_view key,
                     const Arguments& args = {}) const;

  // The message Format would use and its file's language, or nullopt.
  std::optional<FoundMessage> Message(std::string_view locale, std::string_view key) const;

 private:
  friend base::Result<std::shared_ptr<Catalog>> NewCatalog(std::shared_ptr<const FileSystem>,
                                                           std::string_view);
  friend base::Result<std::shared_ptr<Catalog>> detail::newLibraryCatalog(
      std::shared_ptr<const FileSystem>, std::string_view, std::string_view);
  friend void Register(const std::shared_ptr<Catalog>& catalog);
  struct LookupSource;

  Catalog();
  static base::Result<std::shared_ptr<Catalog>> create(std::shared_ptr<const FileSystem> files,
                                                       std::string_view source, std::string ns);
  std::string format(std::string_view locale, std::string_view key, const Arguments& args) const;
  std::optional<FoundMessage> lookup(std::string_view locale, std::string_view key) const;
  std::vector<LookupSource> sources() const;
  std::vector<std::string> candidates(std::string_view locale,
                                      const std::vector<LookupSource>& sources) const;
  const i18n::Message* message(std::string_view tag, std::string_view key) const;
  std::shared_ptr<const detail::LangSet> langSet() const;

  std::string source_;
  std::string namespace_;
  std::atomic<std::shared_ptr<const detail::LangSet>> set_;
  std::mutex addMu_;  // serialises Add; never held with the registry or declared-language locks
  std::unique_ptr<detail::CatalogCaches> caches_;
};

// Installs the function that yields the current locale; null removes it.
using LocaleFunc = std::string (*)();
void SetLocaleFunc(LocaleFunc function);
// The installed function's answer, or "" when none is installed.
std::string Locale();
// A number that moves on whenever a catalog gains languages or one is
// registered, after which a text may format otherwise for the same locale;
// equal numbers: the catalogs read as they did.
uint64_t CatalogVersion();

}  // namespace orvo::i18n
