#pragma once

// A folder that paths cannot leave. Every path given to a Root is walked one
// component at a time from a descriptor of the folder, each component opened
// with O_NOFOLLOW; a symbolic link met on the way is read and resolved
// inside the root, and one that would lead out ("..", an absolute text, or a
// chain of links that each looked harmless on its own) fails with
// ErrPathEscapes. A link swapped in between the check and the open makes the
// open fail rather than escape. The same calls exist on macOS, so the code is
// the same there.
//
// Thread contract: a Root may be used from one thread at a time.

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace orvo::update {

BASE_DEFINE_ERROR(ErrPathEscapes, "path escapes from parent");

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  Fd(Fd&& other) noexcept;
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  const std::string& path() const { return path_; }
  [[nodiscard]] base::Result<void> WriteAll(std::string_view bytes);
  [[nodiscard]] base::Result<base::FileInfo> Stat() const;
  [[nodiscard]] base::Result<void> Chmod(base::FileMode mode);
  // Closes once; later calls succeed and do nothing.
  [[nodiscard]] base::Result<void> Close();

 private:
  int fd_ = -1;
  std::string path_;
};

class Root {
 public:
  // Opens an existing folder (following links in its own path).
  [[nodiscard]] static base::Result<Root> Open(std::string_view dir);

  // Creates path's folders that are missing (mode before the umask); existing
  // folders stay as they are.
  [[nodiscard]] base::Result<void> MkdirAll(std::string_view path, base::FileMode mode);
  // Makes a symbolic link at path holding text unchanged.
  [[nodiscard]] base::Result<void> Symlink(std::string_view text, std::string_view path);
  enum class Existing { Truncate, Refuse };
  // Opens path for writing, creating it with mode; a link at path is never
  // followed. Existing::Refuse fails when anything is at path.
  [[nodiscard]] base::Result<Fd> Create(std::string_view path, base::FileMode mode,
                                        Existing existing);
  // Opens path for reading, following links that stay inside the root;
  // never blocks on a pipe.
  [[nodiscard]] base::Result<Fd> OpenRead(std::string_view path);
  // Fails with ErrPathEscapes when path, followed as the system follows it
  // (every link on the way and at its end), leads out of the root. A part
  // that does not exist reads as a folder of that name, so a link that
  // dangles is judged by where it points; a path the system cannot follow
  // to its end (a file on the way, a loop of links) leads nowhere and passes.
  [[nodiscard]] base::Result<void> StaysInside(std::string_view path);

  const std::string& dir() const { return dir_; }

 private:
  enum class Last { NotFollowed, Followed, MadeFolder, Resolved };
  struct Found;
  Root(Fd fd, std::string dir) : fd_(std::move(fd)), dir_(std::move(dir)) {}
  base::Result<Found> walk(std::string_view path, Last last, base::FileMode mode);

  Fd fd_;
  std::string dir_;
};

}  // namespace orvo::update
