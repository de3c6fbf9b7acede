/*
 * Gives tests a scratch folder that lasts as long as its TempFolder object, a Where that looks
 * names up in a fixed map, and the key of a message error. Failures while setting up files end in
 * base::Fatal, so callers get a plain path back and have no result to check.
 */
#include "apps/mac/internal/zibcli/cli_test_support.h"

#include <sys/stat.h>

#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"

namespace kuvo::zibcli {

TempFolder::TempFolder() {
  base::Result<std::string> dir = base::MkdirTemp("", "zibcli-*");
  if (!dir) base::Fatal("test: temp folder: " + dir.error().Message());
  path_ = *dir;
}

TempFolder::~TempFolder() { (void)base::RemoveAll(path_); }

std::string TempFolder::Write(std::string_view relative, std::string_view text, unsigned mode) {
  const std::string path = base::filepath::Join({path_, relative});
  if (base::Result<void> made = base::MkdirAll(base::filepath::Dir(path), 0755); !made) {
    base::Fatal("test: mkdir: " + made.error().Message());
  }
  if (base::Result<void> written = base::WriteFile(path, text, mode); !written) {
    base::Fatal("test: write: " + written.error().Message());
  }
  // A mode passed at creation is reduced by the umask and does not alter a file that already
  // exists. chmod sets the exact bits, which a rewritten 0755 script relies on to be runnable.
  chmod(path.c_str(), mode);
  return path;
}

Where WhereWith(std::string home, std::map<std::string, std::string> vars) {
  // The lambda owns the map, so the Where can outlive this call. An unknown name gives an empty
  // string, just like a variable set to empty.
  return Where{.Home = std::move(home), .Getenv = [vars = std::move(vars)](std::string_view name) {
                 auto found = vars.find(std::string(name));
                 return found == vars.end() ? std::string() : found->second;
               }};
}

std::string MessageKey(const base::Error& err) {
  const locales::MessageError* message = base::As<locales::MessageError>(err);
  return message != nullptr ? message->key : std::string();
}

}  // namespace kuvo::zibcli
