/*
 * Keeps one language tag in a small file: writing stores it with a newline or, for an empty tag,
 * deletes the file, and reading trims it again. If the userData folder cannot be resolved, reading
 * gives "" and writing does nothing.
 */
#include "orvo/locale_file.h"

#include "base/ascii.h"
#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "orvo/app.h"
#include "orvo/appfile.h"

namespace orvo {
namespace {

constexpr std::string_view kLocaleFileName = "locale";

}  // namespace

std::string readLocaleFile(Application& app) {
  base::Result<std::string> folder = app.Path("userData");
  if (!folder) return "";
  base::Result<std::string> content = readAppFile(base::filepath::Join({*folder, kLocaleFileName}));
  // A failed read and a blank file look the same to the caller.
  return content ? std::string(base::TrimASCIISpace(*content)) : "";
}

void writeLocaleFile(Application& app, const std::string& tag) {
  base::Result<std::string> folder = app.Path("userData");
  if (!folder) return;
  std::string path = base::filepath::Join({*folder, kLocaleFileName});
  if (tag.empty()) {
    (void)base::RemovePreferenceFile(path);
    return;
  }
  (void)base::WritePreferenceFile(path, tag + "\n", {.folder_mode = 0755, .file_mode = 0644});
}

}  // namespace orvo
