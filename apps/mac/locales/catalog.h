#pragma once

// The application's message catalog: every text of the application's pages,
// menus, tray, notifications and status notes, in English and in Simplified
// Chinese (the source language), from two language files built into the
// program. Pages call the generated accessors of messages.h, one per key;
// code that picks a key at run time calls AppCatalog()->Format itself with
// orvo::i18n::Locale() (include orvo/i18n/catalog.h for it). Stored, language-neutral texts are in
// deferred.h.
//
// The catalog is built and registered on first use; the entry touches
// AppCatalog() early in start-up so that its languages ("zh-Hans", then
// "en") are declared before the framework resolves the language it shows.
//
// Thread contract: any thread. The catalog and the argument-name table are
// read-only once made and live until the process ends.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace orvo::i18n {
class Catalog;
}  // namespace orvo::i18n

namespace kuvo::locales {

// The application catalog. Damaged built-in files stop the program with the
// catalog's error text; there is no fallback catalog.
const std::shared_ptr<orvo::i18n::Catalog>& AppCatalog();

// One entry of the argument-name table: a key that deferred messages may
// carry and the names its positional arguments are filed under, in order.
struct ArgNamesEntry {
  std::string_view key;
  std::array<std::string_view, 4> names;
  size_t count = 0;
};

// The argument names of `key`, in order; empty for a key the table lacks or
// lists without names. Views into static data.
std::span<const std::string_view> ArgNames(std::string_view key);
// The whole table, in catalog order.
std::span<const ArgNamesEntry> ArgNameTable();

}  // namespace kuvo::locales
