/*
 * Fills the record of texts the platform backend shows and passes relabelled role items on to it.
 * relabelMenus installs the menus first and then updates each changed item.
 */
#include <string>

#include "orvo/app.h"
#include "orvo/i18n/l10n/format_args.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/menus/menu_roles.h"

namespace orvo {

// The view passed for "app" is given its length of 1, since one made from the literal alone would
// end at the NUL and be empty.
platform::Texts platformTexts(std::string_view language) {
  const std::shared_ptr<i18n::Catalog>& catalog = l10n::FrameworkCatalog();
  platform::Texts texts;
  texts.OK = l10n::FormatKey(catalog, language, "ok");
  texts.Cancel = l10n::FormatKey(catalog, language, "cancel");
  texts.Open = l10n::FormatKey(catalog, language, "open");
  texts.Save = l10n::FormatKey(catalog, language, "save");
  texts.SelectFolder = l10n::FormatKey(catalog, language, "selectFolder");
  // The backend puts the application's name where the NUL stands.
  texts.About =
      l10n::FormatKey(catalog, language, "menuAbout", {{"app", std::string_view("\0", 1)}});
  return texts;
}

void relabelMenus() {
  std::vector<std::shared_ptr<const platform::MenuItem>> changed = relabelRoleItems();
  Application& app = App();
  // relabelRoleItems has run by now even when the application is not ready; what is skipped is the
  // backend work.
  if (changed.empty() || !app.IsReady()) return;
  installMenus();
  for (const std::shared_ptr<const platform::MenuItem>& item : changed)
    app.backend().UpdateMenuItem(*item);
}

}  // namespace orvo
