/*
 * Copies attached files into a folder tree and turns their paths into message lines and back. A
 * save makes the day folder, creates a new file in it, copies the reader's bytes up to the size
 * limit and then prunes the whole tree; a save that fails while copying removes its partial file
 * and skips the prune. Pruning works from what it finds on disk, so no index has to be kept in
 * step. Both deleting a file on request and reading paths back from a message first pass
 * underRoot.
 */
#include "apps/mac/chat/session_files.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/hooks.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/random.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace kuvo::mac {
namespace {

namespace fs = std::filesystem;

// The payload that marks the too-large failure.
struct sessionFileTooLargeMark {};

constexpr size_t kCleanNameRunes = 80;
constexpr size_t kCopyChunk = size_t{1} << 16;
// Makings of the day folder before a save gives up to the prunes that keep
// removing it.
constexpr int kDayFolderTries = 3;

// One stored file seen by pruning.
struct storedCopy {
  std::string path;
  int64_t size = 0;
  base::TimePoint at;
};

// The day is the local one, so the name depends on the machine's time zone. Pruning goes by
// modification times, not by this name.
std::string dayFolderName(base::TimePoint now) {
  time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(now));
  tm local{};
  localtime_r(&t, &local);
  char buf[16];
  strftime(buf, sizeof buf, "%Y%m%d", &local);
  return buf;
}

// The high half of each byte comes first and zeros are kept, so 0x0a gives "0a" and six bytes give
// twelve digits. The unsigned char keeps bytes from 0x80 up from becoming negative indexes.
std::string hexDigits(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The entries of a folder by their own type; nothing when it cannot be
// listed.
std::vector<fs::directory_entry> storeListing(const std::string& dir) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // An error part way ends the walk, and the entries read until then are still returned.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(*it);
  return out;
}

bool isFolderItself(const fs::directory_entry& e) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a folder gives false here.
  return fs::is_directory(e.symlink_status(ec)) && !ec;
}

// Copies at most limit + 1 bytes; how many were copied.
base::Result<int64_t> copyInto(base::File& out, const sessionFileReader& reader, int64_t limit) {
  std::string buf(kCopyChunk, '\0');
  int64_t total = 0;
  while (total <= limit) {
    // The one byte past the limit tells a file that just fits from one that is too large. At
    // 52428800 bytes a full-size file ends with a total equal to the limit, while a larger one
    // stops at 52428801 without being read further.
    size_t want = static_cast<size_t>(std::min<int64_t>(kCopyChunk, limit + 1 - total));
    base::Result<size_t> n = reader(std::span<char>(buf.data(), want));
    if (!n) return base::Fail(n.error());
    if (*n == 0) break;
    if (base::Result<void> w = out.Write(std::string_view(buf.data(), *n)); !w)
      return base::Fail(w.error());
    total += static_cast<int64_t>(*n);
  }
  return total;
}

// The text cut at every line feed, keeping empty lines.
std::vector<std::string_view> splitLinesAt(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    size_t nl = text.find('\n');
    // With no line feed left, nl is npos and substr takes the rest, so "a\n" gives "a" and an
    // empty line.
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace

base::Error errSessionFileTooLarge() {
  return base::Error::WithPayload(sessionFileTooLargeMark{}, locales::SessionFilesTooLarge());
}

bool isSessionFileTooLarge(const base::Error& err) {
  return base::As<sessionFileTooLargeMark>(err) != nullptr;
}

sessionFileReader fileReader(const base::File& file) {
  int fd = file.fd();
  std::string path = file.path();
  // The descriptor is copied but not owned: the file must stay open as long as this reader or a
  // copy of it is called.
  return [fd, path](std::span<char> buf) -> base::Result<size_t> {
    for (;;) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n >= 0) return static_cast<size_t>(n);
      // A signal can interrupt a read before it has brought any bytes; that is no failure, and the
      // read is repeated.
      if (errno != EINTR) return base::Fail(base::NewOSError("read", path, errno));
    }
  };
}

sessionFileReader bytesReader(std::string bytes) {
  // Copies of a std::function copy its captures. Sharing the bytes and the position lets a copied
  // reader go on where the other stopped instead of starting again.
  auto kept = std::make_shared<std::string>(std::move(bytes));
  auto at = std::make_shared<size_t>(0);
  return [kept, at](std::span<char> buf) -> base::Result<size_t> {
    // At the end nothing remains, n is 0, and that is the end signal copyInto waits for.
    size_t n = std::min(buf.size(), kept->size() - *at);
    std::copy_n(kept->data() + *at, n, buf.data());
    *at += n;
    return n;
  };
}

std::string defaultSessionFilesDir(std::string_view home) {
  if (home.empty()) return "";
  return base::filepath::Join({home, ".local", "state", "kuvo-session-files"});
}

base::Result<std::string> saveSessionFile(const std::string& root, std::string_view name,
                                          const sessionFileReader& reader, base::TimePoint now) {
  return detail::saveSessionFileWith(root, name, reader, now, {});
}

base::Result<std::string> detail::saveSessionFileWith(const std::string& root,
                                                      std::string_view name,
                                                      const sessionFileReader& reader,
                                                      base::TimePoint now,
                                                      const std::function<void()>& folderMade) {
  if (root.empty()) return base::Fail(base::Error::New(locales::SessionFilesNoDirectory()));
  std::string day = base::filepath::Join({root, dayFolderName(now)});
  std::string path;
  // A starting value only: the first pass either replaces it or returns.
  base::Result<base::File> file = base::Fail(base::ErrNotExist());
  for (int attempt = 0; attempt < kDayFolderTries; ++attempt) {
    if (base::Result<void> made = base::MkdirAll(day, 0700); !made) return base::Fail(made.error());
    // Run on the first try alone, so a hook that removes the folder still leaves the later tries
    // to succeed.
    if (attempt == 0 && folderMade) folderMade();
    // The random prefix keeps files of the same name apart within a day. Should a whole name exist
    // already, exclusive creation fails and the save ends rather than overwrite it.
    base::Result<std::string> random = base::RandomBytes(6);
    if (!random) return base::Fail(random.error());
    path = base::filepath::Join({day, hexDigits(*random) + "-" + cleanFileName(name)});
    file = base::File::CreateExclusive(path, 0600);
    // A prune running meanwhile removes a day folder that is still empty;
    // the folder is made again.
    if (file || !base::Is(file.error(), base::ErrNotExist())) break;
  }
  if (!file) return base::Fail(file.error());

  base::Result<int64_t> copied = copyInto(*file, reader, kSessionFileMaxBytes);
  // Closed whatever the copy gave, and before the result is judged, since a write error may show
  // only on closing. A copy error takes precedence over a close error.
  base::Result<void> closed = file->Close();
  base::Error failed;
  if (!copied) {
    failed = copied.error();
  } else if (!closed) {
    failed = closed.error();
  } else if (*copied > kSessionFileMaxBytes) {
    failed = errSessionFileTooLarge();
  }
  if (failed) {
    (void)base::Remove(path);  // the failure reported is the save's, not the clean-up's
    return base::Fail(failed);
  }
  // Pruning comes after the copy so that the new file's size counts towards the total.
  pruneSessionFiles(root, now);
  return path;
}

std::string cleanFileName(std::string_view name) {
  std::string last(name);
  if (size_t slash = last.rfind('/'); slash != std::string::npos) last.erase(0, slash + 1);
  std::vector<char32_t> runes;
  for (std::string_view rest = last; !rest.empty();) {
    base::DecodedRune d = base::DecodeRune(rest);
    char32_t r = d.rune;
    // Line feeds fall under this too; left in, one would break the path's attachment line in two.
    if (r < 0x20 || r == '/' || r == '\\' || r == 0x7f) r = '_';
    runes.push_back(r);
    rest.remove_prefix(static_cast<size_t>(d.width));
  }
  // The end is kept because it holds the extension: of 100 characters the first 20 go.
  size_t from = runes.size() > kCleanNameRunes ? runes.size() - kCleanNameRunes : 0;
  std::string out;
  for (size_t i = from; i < runes.size(); ++i) base::AppendRune(out, runes[i]);
  if (out.empty() || out == "." || out == "..") return "file";
  return out;
}

void pruneSessionFiles(const std::string& root, base::TimePoint now) {
  if (root.empty()) return;
  std::vector<std::string> folders;
  std::vector<storedCopy> kept;
  int64_t total = 0;
  for (const fs::directory_entry& day : storeListing(root)) {
    // A link to a folder elsewhere is not a day folder of the store.
    if (!isFolderItself(day)) continue;
    folders.push_back(day.path().string());
    for (const fs::directory_entry& entry : storeListing(day.path().string())) {
      std::string path = entry.path().string();
      base::Result<base::FileInfo> info = base::Lstat(path);
      // Links and subfolders are neither deleted nor counted.
      if (!info || !info->IsRegular()) continue;
      // Strictly older, so a file exactly seven days old stays.
      if (now - info->mod_time > kSessionFileMaxAge) {
        (void)base::Remove(path);  // a file that stays is tried again next time
        continue;
      }
      kept.push_back({path, info->size, info->mod_time});
      total += info->size;
    }
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const storedCopy& a, const storedCopy& b) { return a.at < b.at; });
  for (const storedCopy& c : kept) {
    if (total <= kSessionFilesMaxBytes) break;
    // The total drops only when the removal worked. A file that cannot be removed still counts,
    // and the next oldest goes in its place.
    if (base::Remove(c.path)) total -= c.size;
  }
  // Done last, so that folders emptied by the deletions above go in the same run.
  for (const std::string& folder : folders) {
    // rmdir removes only empty folders; the others stay.
    (void)::rmdir(folder.c_str());
  }
}

void removeSessionFile(const std::string& root, const std::string& path) {
  if (root.empty() || !underRoot(root, path)) return;
  (void)base::Remove(path);  // a stored file already gone is not a failure to show
}

bool underRoot(std::string_view root, std::string_view path) {
  if (path.empty() || path.front() != '/' || !base::filepath::IsAbs(root)) return false;
  // Clean works on the text alone, so "/s/../x" becomes "/x" and is refused without a look at the
  // disk.
  std::string r = base::filepath::Clean(root), p = base::filepath::Clean(path);
  if (p == r) return false;
  // The closing slash keeps "/sx/f" from passing as inside "/s". The root "/" has one already.
  std::string prefix = r == "/" ? r : r + "/";
  if (!p.starts_with(prefix)) return false;
  // Cleaned absolute paths hold no ".." element any more, so this turns away names that merely
  // begin with two dots, as "/s/..x".
  return !std::string_view(p).substr(prefix.size()).starts_with("..");
}

std::string withAttached(std::string_view text, const std::vector<std::string>& paths) {
  if (paths.empty()) return std::string(text);
  std::string lines;
  for (const std::string& p : paths) {
    if (!lines.empty()) lines += '\n';
    lines += kAttachedPrefix;
    lines += p;
  }
  if (text.empty()) return lines;
  // The blank line sets the attachments apart from the text; the trim in splitAttached takes it
  // off again.
  return std::string(text) + "\n\n" + lines;
}

std::pair<std::string, std::vector<std::string>> splitAttached(std::string_view root,
                                                               std::string_view text) {
  // This early way out returns the text untouched, outer spaces included. Past it the body is
  // trimmed, even if no line turns out to be an attachment.
  if (root.empty() || text.find(kAttachedPrefix) == std::string_view::npos)
    return {std::string(text), {}};
  std::vector<std::string> paths;
  std::string body;
  bool first = true;
  for (std::string_view line : splitLinesAt(text)) {
    // Trimmed only to recognise the line; a line that stays goes into the body with its own
    // spaces.
    std::string_view t = base::TrimSpace(line);
    if (t.starts_with(kAttachedPrefix)) {
      std::string_view rest = t.substr(kAttachedPrefix.size());
      if (underRoot(root, rest)) {
        // Kept as written in the message, not in the cleaned form that underRoot compares.
        paths.emplace_back(rest);
        continue;
      }
    }
    if (!first) body += '\n';
    body += line;
    first = false;
  }
  return {std::string(base::TrimSpace(body)), paths};
}

}  // namespace kuvo::mac
