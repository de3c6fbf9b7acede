#pragma once

// The framework's own texts: the standard menus, text-editing, find and
// code-editor commands, the document dialogs, pickers, the clipboard prompt,
// decimal-input validation and a few accessibility words. They live in a
// library catalog with the namespace "orvo" and the source language English,
// with a Simplified Chinese translation built in beside it. A registered
// application catalog overrides any of them under "orvo.<key>", and with no
// locale the texts follow the application's source language first.
//
// Framework code makes a Messages for the language it draws in and calls the
// method of the text it needs (generated, one per key, in messages.h):
//
//   l10n::Messages texts(window.Language());
//   menu.Add(texts.MenuQuitApp(app.Name()));
//
// Thread contract: any thread. The catalog is made on first use and lives
// until the process ends.

#include <memory>

#include "orvo/i18n/l10n/messages.h"

namespace orvo::i18n {
class Catalog;
class FileSystem;
}  // namespace orvo::i18n

namespace orvo::l10n {

// The framework's catalog. Damaged built-in files stop the program with the
// catalog's error text.
const std::shared_ptr<i18n::Catalog>& FrameworkCatalog();

// Adds a translation's language files to the framework's catalog. A misnamed
// file or a language the catalog has already stops the program with the
// catalog's error text ("i18n: the catalog has de already").
void Add(std::shared_ptr<const i18n::FileSystem> files);

}  // namespace orvo::l10n
