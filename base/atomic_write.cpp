/*
 * Replaces files by filling a temporary file beside the target and renaming it over the target.
 * Both WriteFileAtomic forms end in detail::WriteFileAtomicWith, which takes a fresh file from
 * createSibling and carries one result through write, sync, close and rename. WritePreferenceFile
 * is the shorter route, with a fixed temporary name.
 */
#include "base/atomic_write.h"

#include <cerrno>

#include "base/filepath.h"
#include "base/os_error.h"
#include "base/random.h"

namespace base {

namespace {

constexpr int kNameAttempts = 10;
constexpr size_t kRandomPartLength = 8;

// An empty target would put the temporary file in the working folder.
Error emptyPath() { return NewOSError("open", "", ENOENT); }

// Returns an open, newly created file in the target's own folder, because a rename cannot cross
// file systems. For "notes" the name has the form ".notes.<random>.tmp".
Result<File> createSibling(std::string_view path, const detail::AtomicWriteHooks& hooks) {
  const std::string folder = filepath::Dir(path);
  const std::string name = filepath::Base(path);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    Result<std::string> random =
        hooks.random_part ? hooks.random_part() : RandomBase32(kRandomPartLength);
    if (!random) return Fail(random.error());
    std::string sibling = filepath::Join({folder, "." + name + "." + *random + ".tmp"});
    Result<File> file = File::CreateExclusive(sibling, 0666);
    // Only a name that is already taken earns another try; any other failure would most likely
    // repeat, so it is returned at once.
    if (file || !Is(file.error(), ErrExist())) return file;
  }
  return Fail(Error::Wrapping(fmt::format("{} next to {}", ErrNoTemporaryName().Message(), path),
                              ErrNoTemporaryName()));
}

}  // namespace

Result<void> WritePreferenceFile(std::string_view path, std::string_view bytes,
                                 const PreferenceFileOptions& options) {
  if (path.empty()) return Fail(emptyPath());
  // The folder has to exist before the temporary file can be opened in it.
  if (Result<void> made = MkdirAll(filepath::Dir(path), options.folder_mode); !made) return made;
  const std::string temporary = std::string(path) + ".tmp";
  if (Result<void> written = WriteFile(temporary, bytes, options.file_mode); !written)
    return written;
  Result<void> renamed = Rename(temporary, path);
  if (!renamed) (void)Remove(temporary);
  return renamed;
}

Result<void> RemovePreferenceFile(std::string_view path) {
  Result<void> removed = Remove(path);
  if (!removed && Is(removed.error(), ErrNotExist())) return Ok();
  return removed;
}

Result<void> WriteFileAtomic(std::string_view path, const FileWriteFunc& write) {
  return detail::WriteFileAtomicWith(path, write, {});
}

Result<void> WriteFileAtomic(std::string_view path, std::string_view bytes) {
  // The lambda holds only a view, which is enough because the write finishes before this call
  // returns.
  return WriteFileAtomic(path, [bytes](File& file) { return file.Write(bytes); });
}

Result<void> detail::WriteFileAtomicWith(std::string_view path, const FileWriteFunc& write,
                                         const AtomicWriteHooks& hooks) {
  if (path.empty()) return Fail(emptyPath());
  Result<File> file = createSibling(path, hooks);
  if (!file) return Fail(file.error());
  // Copied out because the rename and the cleanup need the path after the file is closed.
  const std::string temporary = file->path();

  Result<void> result = write(*file);
  if (result) result = file->Sync();
  // Close runs even after a failed write or sync, so the descriptor is released before the file is
  // renamed or removed.
  Result<void> closed = file->Close();
  // An earlier failure takes precedence over one from closing.
  if (result) result = closed;
  if (result) result = hooks.rename ? hooks.rename(temporary, path) : Rename(temporary, path);
  if (!result) (void)Remove(temporary);
  return result;
}

}  // namespace base
