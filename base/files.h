#pragma once

// Files: an owned file descriptor (File), whole-file reads with and without a
// size cap, and the small folder operations every package needs. Failures are
// OSError values in Go's form ("open /a: no such file or directory", see
// os_error.h). Replacing a file's content through a temporary file is in
// atomic_write.h; the user's standard folders in user_dirs.h.
//
//   base::Result<std::string> bytes = base::ReadFileCapped(path, 1 << 20);
//   if (!bytes && base::Is(bytes.error(), base::ErrNotExist())) ...  // no file yet
//
// Every descriptor is opened close-on-exec. Thread contract: the functions are
// thread-safe; a File belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/error.h"

namespace base {

// Permission and type bits as the system gives them (st_mode).
using FileMode = uint32_t;

// A path that names a symbolic link where the caller refused to follow one.
BASE_DEFINE_ERROR(ErrSymlink, "is a symbolic link");
// A path that names a folder, pipe, socket or device where a file was wanted.
BASE_DEFINE_ERROR(ErrNotRegularFile, "not a regular file");
// A file longer than the reader's cap.
BASE_DEFINE_ERROR(ErrFileTooLarge, "file too large");

struct FileInfo {
  FileMode mode = 0;  // type and permission bits
  int64_t size = 0;
  TimePoint mod_time;
  // The file's identity on its file system; both 0 for information that was
  // not read from the file system.
  uint64_t device = 0;
  uint64_t inode = 0;

  FileMode Permissions() const { return mode & 07777; }
  bool IsRegular() const;
  bool IsDirectory() const;
  bool IsSymlink() const;
};

// An open file descriptor, closed when the File is destroyed (a close failure
// there is lost; call Close to see it).
class File {
 public:
  // For reading.
  [[nodiscard]] static Result<File> OpenRead(std::string_view path);
  // For reading a private file: does not follow a symbolic link in the last
  // component (ErrSymlink), does not block on a pipe, and refuses anything but
  // a regular file (ErrNotRegularFile).
  [[nodiscard]] static Result<File> OpenRegularNoFollow(std::string_view path);
  // For writing, created with `mode` (before the umask) or truncated.
  [[nodiscard]] static Result<File> Create(std::string_view path, FileMode mode);
  // For writing, created with `mode` (before the umask); ErrExist when the
  // path exists in any form.
  [[nodiscard]] static Result<File> CreateExclusive(std::string_view path, FileMode mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Writes all of bytes.
  [[nodiscard]] Result<void> Write(std::string_view bytes);
  // Reads to the end; ErrFileTooLarge when there are more than max_bytes.
  // Reads at most max_bytes + 1 bytes, so a growing file cannot exhaust memory.
  [[nodiscard]] Result<std::string> ReadAll(int64_t max_bytes = INT64_MAX);
  [[nodiscard]] Result<FileInfo> Stat() const;
  [[nodiscard]] Result<void> Chmod(FileMode mode);
  // Forces the written data to stable storage.
  [[nodiscard]] Result<void> Sync();
  // Closes the descriptor; later calls do nothing and succeed.
  [[nodiscard]] Result<void> Close();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static Result<File> open(std::string_view path, int flags, FileMode mode);

  int fd_ = -1;
  std::string path_;
};

// The whole content of a file.
[[nodiscard]] Result<std::string> ReadFile(std::string_view path);
// The whole content of a regular file of at most max_bytes, opened without
// following a symbolic link (ErrSymlink), refusing other kinds of file
// (ErrNotRegularFile) and longer content (ErrFileTooLarge).
[[nodiscard]] Result<std::string> ReadFileCapped(std::string_view path, int64_t max_bytes);
// Creates or truncates path with `mode` (before the umask) and writes bytes.
[[nodiscard]] Result<void> WriteFile(std::string_view path, std::string_view bytes, FileMode mode);

// Creates path and missing parents with `mode` (before the umask); existing
// folders are left as they are. Fails when path or a parent is not a folder.
[[nodiscard]] Result<void> MkdirAll(std::string_view path, FileMode mode);
// Removes a file or an empty folder.
[[nodiscard]] Result<void> Remove(std::string_view path);
// Removes path and everything below it, without following symbolic links; a
// missing path is success.
[[nodiscard]] Result<void> RemoveAll(std::string_view path);
// Creates a new folder with mode 0700 in dir (the system's temporary folder
// when empty), named by pattern with its last '*' replaced by random
// characters (appended when there is none), and returns its path.
[[nodiscard]] Result<std::string> MkdirTemp(std::string_view dir, std::string_view pattern);
// Moves from over to (replacing a file there) within one file system.
[[nodiscard]] Result<void> Rename(std::string_view from, std::string_view to);

// Stat follows symbolic links; Lstat describes the link itself.
[[nodiscard]] Result<FileInfo> Stat(std::string_view path);
[[nodiscard]] Result<FileInfo> Lstat(std::string_view path);
// Whether Stat succeeds (a dangling link does not exist).
bool PathExists(std::string_view path);
bool IsRegularFile(std::string_view path);
bool IsDirectory(std::string_view path);

}  // namespace base
