/*
 * Wraps the system's file calls so that failures come back as Error values naming the operation
 * and path. Paths pass through cPath before they reach a system call, and a File owns one open
 * descriptor, handed over by moving and closed by Close or the destructor. The whole-file helpers
 * are built from File, while the folder and name helpers work directly on paths. Callers that
 * write should call Close themselves, as its result is the last chance to see an error.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/filepath.h"
#include "base/os_error.h"
#include "base/random.h"

namespace base {

namespace {

// The system calls take NUL-terminated paths; a path holding NUL can name no
// file.
Result<std::string> cPath(std::string_view op, std::string_view path) {
  // Without this check c_str() would end at the NUL and the call would act on a shorter, different
  // path.
  if (path.find('\0') != std::string_view::npos) return Fail(NewOSError(op, path, EINVAL));
  return std::string(path);
}

FileInfo infoOf(const struct stat& st) {
  FileInfo info;
  info.mode = st.st_mode;
  info.size = st.st_size;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  // The time arrives as whole seconds plus a nanosecond part, so 1.5 s is 1 and 500000000; the two
  // are added before conversion.
  auto since_epoch =
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  info.mod_time = TimePoint(std::chrono::duration_cast<Duration>(since_epoch));
  return info;
}

// Shared body of Stat and Lstat, which differ in the function passed as call: stat follows a final
// link, lstat describes the link itself.
Result<FileInfo> statWith(std::string_view op, std::string_view path,
                          int (*call)(const char*, struct stat*)) {
  Result<std::string> c = cPath(op, path);
  if (!c) return Fail(c.error());
  struct stat st;
  if (call(c->c_str(), &st) != 0) return Fail(NewOSError(op, path, errno));
  return infoOf(st);
}

}  // namespace

bool FileInfo::IsRegular() const { return S_ISREG(mode); }
bool FileInfo::IsDirectory() const { return S_ISDIR(mode); }
bool FileInfo::IsSymlink() const { return S_ISLNK(mode); }

// All opening goes through here. The mode matters when flags include O_CREAT, and the process
// umask still takes bits away from it.
Result<File> File::open(std::string_view path, int flags, FileMode mode) {
  Result<std::string> c = cPath("open", path);
  if (!c) return Fail(c.error());
  int fd;
  do {
    // O_CLOEXEC is set in the same call, so a program started from another thread can't inherit
    // the descriptor in between. An open interrupted by a signal is repeated.
    fd = ::open(c->c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(NewOSError("open", path, errno));
  return File(fd, std::move(*c));
}

Result<File> File::OpenRead(std::string_view path) { return open(path, O_RDONLY, 0); }

Result<File> File::OpenRegularNoFollow(std::string_view path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; O_NOFOLLOW covers
  // the last component, not the folders before it.
  Result<File> file = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (!file) {
    // With O_NOFOLLOW a link in the last component fails with ELOOP.
    if (ErrnoOf(file.error()) == ELOOP) {
      return Fail(
          Error::Wrapping(fmt::format("open {}: {}", path, ErrSymlink().Message()), ErrSymlink()));
    }
    return file;
  }
  // The type is read from the open descriptor, so it describes the very file that will be read
  // even if the path is replaced meanwhile. On refusal the local File closes it.
  Result<FileInfo> info = file->Stat();
  if (!info) return Fail(info.error());
  if (!info->IsRegular()) {
    return Fail(Error::Wrapping(fmt::format("open {}: {}", path, ErrNotRegularFile().Message()),
                                ErrNotRegularFile()));
  }
  return file;
}

Result<File> File::Create(std::string_view path, FileMode mode) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

Result<File> File::CreateExclusive(std::string_view path, FileMode mode) {
  // O_EXCL makes the call fail with EEXIST when the name is taken, even by a dangling link, so one
  // of two racing callers wins.
  return open(path, O_WRONLY | O_CREAT | O_EXCL, mode);
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // On self-assignment the close below would destroy the descriptor being kept.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

// An error from this close is dropped; call Close first where it matters.
File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> File::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(NewOSError("write", path_, errno));
    }
    // write may take fewer bytes than offered, so the loop goes on with the rest: 10 bytes with 4
    // taken leaves 6 for the next call.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Ok();
}

// Reads from the current offset to the end, and fails rather than returning a cut-off text when
// there is more than max_bytes. A negative cap acts like zero.
Result<std::string> File::ReadAll(int64_t max_bytes) {
  // One byte past the cap tells "exactly the cap" from "more".
  const uint64_t limit = max_bytes < 0 ? 1 : static_cast<uint64_t>(max_bytes) + 1;
  std::string out;
  Result<FileInfo> info = Stat();
  if (info && info->IsRegular() && info->size > 0) {
    // The size is just a hint for the allocation, capped by limit; the loop below decides how much
    // is really read.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(info->size), limit)));
  }
  char buffer[64 * 1024];
  while (out.size() < limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, limit - out.size()));
    ssize_t n = ::read(fd_, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(NewOSError("read", path_, errno));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  // With a cap of 10, limit is 11: a 10-byte file stops at 10 and passes, and an 11-byte file
  // reaches 11 and fails.
  if (out.size() >= limit) {
    return Fail(Error::Wrapping(fmt::format("read {}: {} (more than {} bytes)", path_,
                                            ErrFileTooLarge().Message(), max_bytes),
                                ErrFileTooLarge()));
  }
  return out;
}

Result<FileInfo> File::Stat() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(NewOSError("stat", path_, errno));
  return infoOf(st);
}

Result<void> File::Chmod(FileMode mode) {
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return Fail(NewOSError("chmod", path_, errno));
  return Ok();
}

Result<void> File::Sync() {
  if (::fsync(fd_) != 0) return Fail(NewOSError("sync", path_, errno));
  return Ok();
}

Result<void> File::Close() {
  // A second Close, or one on a moved-from File, succeeds without doing anything.
  if (fd_ < 0) return Ok();
  // The descriptor is gone even when close reports an error; never retry it.
  int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0 && errno != EINTR) return Fail(NewOSError("close", path_, errno));
  return Ok();
}

Result<std::string> ReadFile(std::string_view path) {
  Result<File> file = File::OpenRead(path);
  if (!file) return Fail(file.error());
  return file->ReadAll();
}

Result<std::string> ReadFileCapped(std::string_view path, int64_t max_bytes) {
  Result<File> file = File::OpenRegularNoFollow(path);
  if (!file) return Fail(file.error());
  // The size check is an early exit; ReadAll still enforces the cap, since the file may grow after
  // this point.
  Result<FileInfo> info = file->Stat();
  if (!info) return Fail(info.error());
  // Refuse a file known to be too long before reading any of it.
  if (info->size > max_bytes) {
    return Fail(Error::Wrapping(fmt::format("read {}: {} (more than {} bytes)", path,
                                            ErrFileTooLarge().Message(), max_bytes),
                                ErrFileTooLarge()));
  }
  return file->ReadAll(max_bytes);
}

// Replaces the content in place: the old bytes are gone once Create succeeds, and a failed write
// leaves what was written so far.
Result<void> WriteFile(std::string_view path, std::string_view bytes, FileMode mode) {
  Result<File> file = File::Create(path, mode);
  if (!file) return Fail(file.error());
  Result<void> written = file->Write(bytes);
  // Closed even after a failed write, whose error then takes precedence as the earlier cause.
  Result<void> closed = file->Close();
  if (!written) return written;
  return closed;
}

Result<void> MkdirAll(std::string_view path, FileMode mode) {
  // Stat follows links, so a link to a folder counts as an existing folder. Any failure to stat
  // falls through to the creation attempt.
  if (Result<FileInfo> info = Stat(path)) {
    if (info->IsDirectory()) return Ok();
    return Fail(NewOSError("mkdir", path, ENOTDIR));
  }
  // Make the parent first (trailing slashes and the last element cut off).
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  // For "/a/b/" end becomes 4 and start 3, so the parent passed on is "/a"; there start is 1 and
  // the recursion stops before the root.
  size_t start = end;
  while (start > 0 && path[start - 1] != '/') --start;
  if (start > 1) {
    if (Result<void> parent = MkdirAll(path.substr(0, start - 1), mode); !parent) return parent;
  }
  Result<std::string> c = cPath("mkdir", path);
  if (!c) return Fail(c.error());
  if (::mkdir(c->c_str(), static_cast<mode_t>(mode)) != 0) {
    // Saved first because the Lstat call below may overwrite errno.
    int code = errno;
    // Someone else may have made it meanwhile.
    if (Result<FileInfo> info = Lstat(path); info && info->IsDirectory()) return Ok();
    return Fail(NewOSError("mkdir", path, code));
  }
  return Ok();
}

Result<void> Remove(std::string_view path) {
  Result<std::string> c = cPath("remove", path);
  if (!c) return Fail(c.error());
  // Tried as a file first, then as a folder; rmdir refuses one that is not empty.
  if (::unlink(c->c_str()) == 0) return Ok();
  int unlink_error = errno;
  if (::rmdir(c->c_str()) == 0) return Ok();
  // rmdir of a non-folder says ENOTDIR, and then unlink's error is the real
  // one; systems differ in what unlink of a folder says, so rmdir's wins.
  int code = errno == ENOTDIR ? unlink_error : errno;
  return Fail(NewOSError("remove", path, code));
}

Result<void> RemoveAll(std::string_view path) {
  Result<std::string> c = cPath("unlinkat", path);
  if (!c) return Fail(c.error());
  std::error_code ec;
  // A missing path is no error here, and links inside the tree are removed without being followed.
  std::filesystem::remove_all(*c, ec);
  if (ec) return Fail(NewOSError("unlinkat", path, ec.value()));
  return Ok();
}

// Creates a new folder and returns its path; the caller has to remove it. An empty dir means
// TMPDIR, or /tmp when that is unset or empty.
Result<std::string> MkdirTemp(std::string_view dir, std::string_view pattern) {
  std::string folder(dir);
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  // The last star marks where the random part goes: "job-*.d" gives the prefix "job-" and the
  // suffix ".d". Without a star it goes at the end.
  size_t star = pattern.rfind('*');
  std::string_view prefix = star == std::string_view::npos ? pattern : pattern.substr(0, star);
  std::string_view suffix =
      star == std::string_view::npos ? std::string_view() : pattern.substr(star + 1);
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Result<std::string> random = RandomBase32(10);
    if (!random) return Fail(random.error());
    std::string path =
        filepath::Join({folder, std::string(prefix) + *random + std::string(suffix)});
    Result<std::string> c = cPath("mkdirtemp", path);
    if (!c) return Fail(c.error());
    // mkdir itself claims the name, with no separate existence check that could go stale. A taken
    // name leads to a new random part, any other error ends the search.
    if (::mkdir(c->c_str(), 0700) == 0) return path;
    if (errno != EEXIST) return Fail(NewOSError("mkdirtemp", path, errno));
  }
  return Fail(NewOSError("mkdirtemp", filepath::Join({folder, pattern}), EEXIST));
}

// An existing file at the target is replaced in one step; across file systems the call fails with
// EXDEV.
Result<void> Rename(std::string_view from, std::string_view to) {
  Result<std::string> c_from = cPath("rename", from);
  if (!c_from) return Fail(c_from.error());
  Result<std::string> c_to = cPath("rename", to);
  if (!c_to) return Fail(c_to.error());
  if (::rename(c_from->c_str(), c_to->c_str()) != 0) {
    return Fail(NewOSError("rename", fmt::format("{} {}", from, to), errno));
  }
  return Ok();
}

Result<FileInfo> Stat(std::string_view path) { return statWith("stat", path, ::stat); }
Result<FileInfo> Lstat(std::string_view path) { return statWith("lstat", path, ::lstat); }

// Any Stat failure reads as false, so a dangling link or an unreachable folder looks the same as a
// missing path.
bool PathExists(std::string_view path) { return Stat(path).has_value(); }

// Follows links, unlike OpenRegularNoFollow, so a link to a regular file gives true.
bool IsRegularFile(std::string_view path) {
  Result<FileInfo> info = Stat(path);
  return info && info->IsRegular();
}

bool IsDirectory(std::string_view path) {
  Result<FileInfo> info = Stat(path);
  return info && info->IsDirectory();
}

}  // namespace base
