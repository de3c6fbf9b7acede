/*
 * Reads, replaces and removes one owner-only file by its path. Reading checks and repairs the mode
 * on the handle it has already opened, so the file examined is the file read. Writing fills a
 * randomly named sibling, created exclusively, and renames it over the target as the last step, so
 * an earlier failure leaves the target alone. The name parameter goes into messages only and plays
 * no part in finding the file.
 */
#include "apps/mac/internal/credfile/private_file.h"

#include <cctype>
#include <cerrno>
#include <utility>

#include "base/ascii.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/process.h"
#include "base/random.h"

namespace kuvo::credfile::detail {

namespace {

constexpr base::FileMode kFolderMode = 0700;
constexpr base::FileMode kFileMode = 0600;
// Any of these bits in a file's mode triggers the repair on reading: 0644 & 0077 is 0044, so such
// a file is set to 0600.
constexpr base::FileMode kGroupAndOthers = 0077;
// Only a name that is already taken uses up a further try; any other failure ends the loop at
// once.
constexpr int kTemporaryNameTries = 10;
constexpr size_t kRandomPartLength = 12;

// Opening refuses what is not a plain file: a link in the last component
// (ELOOP under O_NOFOLLOW), a folder, pipe or device (seen after opening), or
// a socket (ENXIO).
bool isNotAFile(const base::Error& err) {
  return base::Is(err, base::ErrSymlink()) || base::Is(err, base::ErrNotRegularFile()) ||
         base::ErrnoOf(err) == ENXIO;
}

// ".credentials-<random>.json" beside "credentials.json".
base::Result<std::string> temporaryPath(std::string_view path) {
  std::string stem = base::filepath::Base(path);
  if (stem.ends_with(".json")) stem.resize(stem.size() - 5);
  base::Result<std::string> random = base::RandomBase32(kRandomPartLength);
  if (!random) return base::Fail(random.error());
  // The cast to unsigned char keeps std::tolower defined where char is signed.
  for (char& c : *random) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The temporary file shares the target's folder because a rename can replace a file atomically
  // only within one file system.
  return base::filepath::Join({base::filepath::Dir(path), "." + stem + "-" + *random + ".json"});
}

// Runs chmod -N, which drops the whole access-control list on macOS. A command that could not be
// run and one that exited with a failure leave the same way; the second also brings its output,
// trimmed, into the message.
base::Result<void> removeACL(const std::string& path) {
  base::Command command{.Path = "/bin/chmod", .Args = {"-N", path}};
  command.Stdout = base::Output::Capture();
  command.Stderr = base::Output::SameAsStdout();
  base::Result<base::ProcessResult> run = base::Run(base::Background(), std::move(command));
  base::Error failure;
  std::string output;
  if (!run) {
    failure = run.error();
  } else {
    failure = run->Err();
    output = run->Stdout;
  }
  if (!failure) return base::Ok();
  return base::Fail(base::Error::Wrapping(
      "remove the ACL: " + failure.Message() + ": " + std::string(base::TrimASCIISpace(output)),
      failure));
}

// Steps 3 to 6 of a private write, on a temporary file that exists.
base::Result<void> fillAndRename(base::File& file, const std::string& temporary,
                                 std::string_view path, std::string_view bytes) {
  // The list goes before the first byte is written, so the content never sits in a file that an
  // inherited entry opens to others.
  base::Result<void> written = removeACL(temporary);
  if (written) written = file.Write(bytes);
  // Synced before the rename, so that a crash does not leave the final name on content that had
  // not reached the disk.
  if (written) written = file.Sync();
  // Closed even after a failed step; the earlier error is then the one returned.
  base::Result<void> closed = file.Close();
  if (!written) return written;
  if (!closed) return closed;
  return base::Rename(temporary, path);
}

}  // namespace

base::Result<std::string> readPrivate(std::string_view path, std::string_view name) {
  base::Result<base::File> file = base::File::OpenRegularNoFollow(path);
  if (!file) {
    if (base::Is(file.error(), base::ErrNotExist())) return base::Fail(file.error());
    if (isNotAFile(file.error()))
      return base::Fail(base::Errorf("credfile: the {} are not a file", name));
    return base::Fail(base::Wrap(file.error(), fmt::format("credfile: read {}", name)));
  }
  base::Result<base::FileInfo> info = file->Stat();
  if (!info) return base::Fail(base::Wrap(info.error(), fmt::format("credfile: read {}", name)));
  if ((info->Permissions() & kGroupAndOthers) != 0) {
    base::Result<void> repaired = file->Chmod(kFileMode);
    // If the mode cannot be repaired the read fails, and the content is not handed out.
    if (!repaired) {
      return base::Fail(
          base::Wrap(repaired.error(), fmt::format("credfile: keep the {} private", name)));
    }
  }
  base::Result<std::string> bytes = file->ReadAll(kMaxFileBytes);
  if (!bytes) {
    if (base::Is(bytes.error(), base::ErrFileTooLarge())) {
      return base::Fail(base::Errorf("credfile: stored {} are unreadable", name));
    }
    return base::Fail(base::Wrap(bytes.error(), fmt::format("credfile: read {}", name)));
  }
  // Only read; a failing close loses nothing.
  (void)file->Close();
  return bytes;
}

base::Result<void> writePrivate(std::string_view path, std::string_view bytes,
                                std::string_view name) {
  const std::string prefix = fmt::format("credfile: save {}", name);
  // A file the reader would refuse must not replace one it can read.
  if (std::cmp_greater(bytes.size(), kMaxFileBytes)) {
    return base::Fail(base::Errorf("{}: {} bytes, more than a private file holds ({})", prefix,
                                   bytes.size(), kMaxFileBytes));
  }
  base::Result<void> folder = base::MkdirAll(base::filepath::Dir(path), kFolderMode);
  if (!folder) return base::Fail(base::Wrap(folder.error(), prefix));

  std::string temporary;
  // Starts out as a name collision so that the loop condition holds on the first pass.
  base::Result<base::File> file = base::Fail(base::ErrExist());
  for (int i = 0; i < kTemporaryNameTries && !file && base::Is(file.error(), base::ErrExist());
       ++i) {
    base::Result<std::string> candidate = temporaryPath(path);
    if (!candidate) return base::Fail(base::Wrap(candidate.error(), prefix));
    temporary = std::move(*candidate);
    file = base::File::CreateExclusive(temporary, kFileMode);
  }
  if (!file) return base::Fail(base::Wrap(file.error(), prefix));

  base::Result<void> done = fillAndRename(*file, temporary, path, bytes);
  if (!done) {
    // The temporary file never outlives a failed write; after a rename it is gone.
    (void)base::Remove(temporary);
    // The result of the clean-up is dropped, so the caller sees the failure that stopped the
    // write.
    return base::Fail(base::Wrap(done.error(), prefix));
  }
  return base::Ok();
}

base::Result<void> removePrivate(std::string_view path) {
  base::Result<void> removed = base::Remove(path);
  if (!removed && base::Is(removed.error(), base::ErrNotExist())) return base::Ok();
  return removed;
}

}  // namespace kuvo::credfile::detail
