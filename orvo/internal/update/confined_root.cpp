/*
 * Resolves paths below an open folder without letting the system follow links by itself. Root's
 * operations on paths go through walk, which returns an open descriptor of the holding folder and
 * the last name in it; the caller then acts on that pair with an *at call. How the last component
 * is treated is chosen by Last, so making folders, creating files, reading and checking links
 * share one set of escape rules. Descriptors are owned by Fd, so leaving early on an error closes
 * what was opened.
 */
#include "orvo/internal/update/confined_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "base/os_error.h"

namespace orvo::update {
namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinkHops = 40;

// Wraps ErrPathEscapes so that base::Is still finds it, while the message names the path, as in
// "openat x/y/f: path escapes from parent".
base::Error escapes(std::string_view path) {
  return base::Error::Wrapping(fmt::format("openat {}: {}", path, ErrPathEscapes().Message()),
                               ErrPathEscapes());
}

// Puts the parts of text ahead of what is still to be walked, in order: "s/.." before [f] gives
// [s, .., f]. Repeated or trailing slashes give empty parts, which walk skips.
void pushFrontComponents(std::deque<std::string>& queue, std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    size_t slash = text.find('/');
    parts.emplace_back(text.substr(0, slash));
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  queue.insert(queue.begin(), parts.begin(), parts.end());
}

base::FileInfo infoOf(const struct stat& st) {
  base::FileInfo info;
  info.mode = st.st_mode;
  info.size = st.st_size;
  return info;
}

}  // namespace

Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

// The descriptor held before is closed first, or it would leak; the self-check keeps that from
// closing the one being moved.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// write may take fewer bytes than offered, so the loop goes on with the rest. An interrupted call
// is repeated with the same bytes.
base::Result<void> Fd::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Fail(base::NewOSError("write", path_, errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return base::Ok();
}

base::Result<base::FileInfo> Fd::Stat() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return base::Fail(base::NewOSError("stat", path_, errno));
  return infoOf(st);
}

base::Result<void> Fd::Chmod(base::FileMode mode) {
  if (::fchmod(fd_, mode) != 0) return base::Fail(base::NewOSError("chmod", path_, errno));
  return base::Ok();
}

base::Result<void> Fd::Close() {
  if (fd_ < 0) return base::Ok();
  // Cleared before closing, so neither a later Close nor the destructor closes the number again,
  // when it may belong to another file. For the same reason an interrupted close is not retried
  // and counts as done.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR)
    return base::Fail(base::NewOSError("close", path_, errno));
  return base::Ok();
}

struct Root::Found {
  Fd folder;         // the folder that holds the last component
  std::string name;  // the last component; "." when the path names a folder reached by ".."
};

base::Result<Root> Root::Open(std::string_view dir) {
  std::string path(dir);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return base::Fail(base::NewOSError("open", path, errno));
  return Root(Fd(fd, path), path);
}

// Keeps a queue of components to walk and a stack of open folders. Take "x/y/f" with x a link to
// "." and y a link to "..": x is replaced by ".", which is skipped, y by "..", and that meets a
// stack holding only the root, so the walk fails as an escape. mode matters only for
// Last::MadeFolder.
base::Result<Root::Found> Root::walk(std::string_view path, Last last, base::FileMode mode) {
  std::deque<std::string> queue;
  pushFrontComponents(queue, path);
  std::vector<Fd> folders;
  // A duplicate, because the stack closes its descriptors and the result may take this one away;
  // the Root's own must stay open for the next call.
  int top = ::dup(fd_.get());
  if (top < 0) return base::Fail(base::NewOSError("dup", dir_, errno));
  folders.emplace_back(top, dir_);
  int hops = 0;
  // Folders named past the last one that exists, read by name alone
  // (Last::Resolved): a ".." first climbs back out of them.
  size_t missing = 0;
  std::string name;
  while (!queue.empty()) {
    std::string component = std::move(queue.front());
    queue.pop_front();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // Example with no folder a: "a/b/../.." counts 1, 2, 1, 0 and ends where it began. One more
      // ".." then pops a real folder, or escapes at the root.
      if (missing > 0) {
        --missing;
        continue;
      }
      if (folders.size() == 1) return base::Fail(escapes(path));
      // Going up returns to the folder the walk came through instead of opening "..", so a folder
      // moved meanwhile cannot change where this leads.
      folders.pop_back();
      continue;
    }
    if (missing > 0) {
      ++missing;
      continue;
    }
    // Taken from the queue, not from path, so after a link is replaced by its text the last part
    // of that text is the final one.
    bool final = queue.empty();
    // Stops before looking at the entry, so the caller's own call must cope with a link, a file or
    // nothing at this name.
    if (final && last == Last::NotFollowed) {
      name = component;
      break;
    }
    int at = folders.back().get();
    struct stat st {};
    if (::fstatat(at, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return base::Fail(base::NewOSError("fstatat", path, errno));
      if (last == Last::Resolved) {
        ++missing;
        continue;
      }
      // A missing last component is left for the caller's open to report.
      if (final && last == Last::Followed) {
        name = component;
        break;
      }
      if (last != Last::MadeFolder) return base::Fail(base::NewOSError("openat", path, ENOENT));
      // EEXIST means something appeared after the check above. The openat below still accepts it
      // only if it is a real folder.
      if (::mkdirat(at, component.c_str(), mode) != 0 && errno != EEXIST) {
        return base::Fail(base::NewOSError("mkdirat", path, errno));
      }
    } else if (S_ISLNK(st.st_mode)) {
      // Counts links over the whole walk, so a loop such as loop to loop2 and back ends with ELOOP
      // at the 41st.
      if (++hops > kMaxLinkHops) return base::Fail(base::NewOSError("openat", path, ELOOP));
      std::string text(PATH_MAX, '\0');
      ssize_t n = ::readlinkat(at, component.c_str(), text.data(), text.size());
      if (n < 0) return base::Fail(base::NewOSError("readlinkat", path, errno));
      // readlinkat adds no terminating zero, so the length it returns sets the end of the text.
      text.resize(static_cast<size_t>(n));
      // An absolute text is refused even when it names a place inside the root.
      if (text.starts_with('/')) return base::Fail(escapes(path));
      // No folder was pushed for the link, so its text is resolved from the folder that holds it.
      pushFrontComponents(queue, text);
      continue;
    } else if (final && (last == Last::Followed || last == Last::Resolved)) {
      name = component;
      break;
    }
    int fd = ::openat(at, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return base::Fail(base::NewOSError("openat", path, errno));
    folders.emplace_back(fd, std::string(path));
  }
  // No name was left over: the path ended in a folder that is now on top of the stack, or in
  // missing parts under Last::Resolved.
  if (name.empty()) name = ".";
  return Found{std::move(folders.back()), std::move(name)};
}

base::Result<void> Root::MkdirAll(std::string_view path, base::FileMode mode) {
  base::Result<Found> found = walk(path, Last::MadeFolder, mode);
  if (!found) return base::Fail(found.error());
  return base::Ok();
}

// text is not checked here; a caller that takes it from outside has to judge it, for instance with
// StaysInside once the links are in place. Fails when something is already at path.
base::Result<void> Root::Symlink(std::string_view text, std::string_view path) {
  base::Result<Found> found = walk(path, Last::NotFollowed, 0);
  if (!found) return base::Fail(found.error());
  std::string target(text);
  for (;;) {
    if (::symlinkat(target.c_str(), found->folder.get(), found->name.c_str()) == 0)
      return base::Ok();
    if (errno == EINTR) continue;
    return base::Fail(base::Errorf("symlink {} {}: {}", text, path, base::ErrnoText(errno)));
  }
}

base::Result<Fd> Root::Create(std::string_view path, base::FileMode mode, Existing existing) {
  base::Result<Found> found = walk(path, Last::NotFollowed, 0);
  if (!found) return base::Fail(found.error());
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  // With O_TRUNC a file already there keeps its old permissions, since mode is used only when the
  // file is created.
  flags |= existing == Existing::Refuse ? O_EXCL : O_TRUNC;
  int fd = ::openat(found->folder.get(), found->name.c_str(), flags, mode);
  if (fd < 0) return base::Fail(base::NewOSError("openat", path, errno));
  return Fd(fd, std::string(path));
}

base::Result<void> Root::StaysInside(std::string_view path) {
  base::Result<Found> found = walk(path, Last::Resolved, 0);
  // Other failures, such as ELOOP or a file used as a folder, pass on purpose. For A.app/l with
  // text "s/.." and A.app/s with text "..", the walk goes up from A.app to the root, then meets a
  // second ".." and is refused.
  if (!found && base::Is(found.error(), ErrPathEscapes())) return base::Fail(found.error());
  return base::Ok();
}

base::Result<Fd> Root::OpenRead(std::string_view path) {
  base::Result<Found> found = walk(path, Last::Followed, 0);
  if (!found) return base::Fail(found.error());
  // walk has already followed a link at the end, so O_NOFOLLOW refuses only one put there since.
  // O_NONBLOCK lets a pipe open at once, so callers should check the type with Stat before
  // reading.
  int fd = ::openat(found->folder.get(), found->name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return base::Fail(base::NewOSError("openat", path, errno));
  return Fd(fd, std::string(path));
}

}  // namespace orvo::update
