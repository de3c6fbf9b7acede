// The output cache: one folder per output reference, the copy under the
// output's base name, fetched through a temporary file so that no partial
// copy is ever left under the copy's name.

#include "apps/mac/review/outputs_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/mac/internal/zibapi/identity/signer.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/random.h"
#include "base/user_dirs.h"

namespace kuvo::mac {

namespace {

// Keeps local copies of outputs and decides when one can be reused. fetchOutputCopy does the work:
// it derives the folder from the reference and the file name from the output's name, then asks
// copyMatches about what is there. Otherwise it downloads to a temporary file and moves the result
// into place. The copy's own size and modification time are the sole record of what was fetched,
// so setOutputTimes and copyMatches must agree to the millisecond.
constexpr base::FileMode kCacheFolderMode = 0700;
// The folders and the download are open to the user alone; a renamed download keeps this mode.
constexpr base::FileMode kDownloadMode = 0600;

int64_t msOfTime(base::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Sets the access and modification times to the Unix-millisecond instant.
base::Result<void> setOutputTimes(const std::string& path, int64_t ms) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(ms / 1000);
  times[0].tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
  // Division rounds toward zero, but utimensat wants nanoseconds from 0 to 999'999'999. So -1500
  // ms, first -1 s and -500'000'000 ns, becomes -2 s and 500'000'000 ns.
  if (ms < 0 && times[0].tv_nsec != 0) {
    times[0].tv_sec -= 1;
    times[0].tv_nsec += 1'000'000'000;
  }
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    return base::Fail(
        base::Errorf("set times of {}: {}", path, std::generic_category().message(errno)));
  }
  return {};
}

// Whether the copy at path is a regular file of the output's size and time.
bool copyMatches(const std::string& path, const zibapi::Output& output) {
  // Without both a size and a time there is nothing to compare, so such outputs, and all folders,
  // are fetched again each time.
  if (output.Folder || !output.Size || !output.ModifiedAt) return false;
  // Lstat looks at the entry itself, so a symbolic link at the path is no match.
  base::Result<base::FileInfo> info = base::Lstat(path);
  return info && info->IsRegular() && info->size == *output.Size &&
         msOfTime(info->mod_time) == *output.ModifiedAt;
}

// Removes the path when the fetch ends, whatever the outcome.
struct removedAtEnd {
  std::string path;
  ~removedAtEnd() {
    if (!path.empty()) (void)base::RemoveAll(path);
  }
};

}  // namespace

base::Result<std::string> outputCacheRoot() {
  base::Result<std::string> cache = base::UserCacheDir();
  if (!cache) return base::Fail(cache.error());
  return base::filepath::Join({*cache, "Kuvo", "outputs"});
}

// The result holds no slash and is neither "." nor "..", so joining it to the cache folder names
// an entry directly inside. "/a/b/table.csv" gives "table.csv" and "dir/" gives "dir".
std::string outputCopyName(const zibapi::Output& output) {
  std::string name = output.Name;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  if (size_t cut = name.rfind('/'); cut != std::string::npos && name != "/") {
    name = name.substr(cut + 1);
  }
  if (name.empty() || name == "." || name == ".." || name == "/") return "output";
  return name;
}

// Outputs that share a name but not a reference land in different folders, so "report.pdf" from
// two places can be kept side by side.
std::string outputCacheFolder(std::string_view root, std::string_view ref) {
  return base::filepath::Join({std::string(root), zibapi::BodySHA256(ref).substr(0, 16)});
}

bool outputHere(const zibapi::Output& output) {
  if (output.Path.empty()) return false;
  base::Result<base::FileInfo> info = base::Lstat(output.Path);
  if (!info) return false;
  if (output.Folder) return base::IsDirectory(output.Path);
  // With no known size, any regular file at the path will do. The modification time is not
  // compared.
  return info->IsRegular() && (!output.Size || info->size == *output.Size);
}

base::Result<std::string> fetchOutputCopy(const base::Context& ctx, const zibapi::Output& output,
                                          const std::string& root, const outputFetch& fetch,
                                          const outputUnzip& unzip) {
  const std::string folder = outputCacheFolder(root, output.Ref);
  if (base::Result<void> made = base::MkdirAll(folder, kCacheFolderMode); !made) {
    return base::Fail(made.error());
  }
  const std::string dest = base::filepath::Join({folder, outputCopyName(output)});
  if (copyMatches(dest, output)) return dest;

  base::Result<std::string> suffix = base::RandomBase32(10);
  if (!suffix) return base::Fail(suffix.error());
  // The guard stands before the file is created, so a failed write, fetch or close leaves no
  // partial download.
  removedAtEnd download{base::filepath::Join({folder, ".fetch-" + *suffix})};
  {
    base::Result<base::File> file = base::File::CreateExclusive(download.path, kDownloadMode);
    if (!file) return base::Fail(file.error());
    base::Result<void> fetched = fetch(ctx, output.Ref, [&file](std::string_view bytes) {
      base::Result<void> written = file->Write(bytes);
      return written ? base::Error() : written.error();
    });
    // The file is closed before either result is looked at, and the fetch error is reported first
    // as the likelier cause. The close must come before the rename or the unpacking, which use the
    // file by its path.
    base::Result<void> closed = file->Close();
    if (!fetched) return base::Fail(fetched.error());
    if (!closed) return base::Fail(closed.error());
  }

  if (!output.Folder) {
    if (base::Result<void> moved = base::Rename(download.path, dest); !moved) {
      return base::Fail(moved.error());
    }
    // The download now lives at dest, so there is nothing left to remove.
    download.path.clear();
    // Without this the copy would carry the time of the download, and copyMatches would turn it
    // down on the next call.
    if (output.ModifiedAt) {
      if (base::Result<void> timed = setOutputTimes(dest, *output.ModifiedAt); !timed) {
        return base::Fail(timed.error());
      }
    }
    return dest;
  }

  // The name is fixed, so leftovers of an interrupted run are cleared first; this relies on one
  // fetch per output at a time.
  const std::string unpacked = base::filepath::Join({folder, ".unzip"});
  (void)base::RemoveAll(unpacked);
  removedAtEnd unpackedAtEnd{unpacked};
  if (base::Result<void> done = unzip(ctx, download.path, unpacked); !done) {
    return base::Fail(base::Errorf("unzip: {}", done.error().Message()));
  }
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(unpacked, ec)) {
    entries.push_back(entry);
  }
  // The link test is needed because is_directory follows links. The old copy is removed after this
  // check, so a bad archive leaves it in place.
  if (ec || entries.size() != 1 || entries[0].is_symlink() || !entries[0].is_directory()) {
    return base::Fail(base::Errorf("unzip: not one folder"));
  }
  (void)base::RemoveAll(dest);
  // Whatever the folder in the archive is called, it takes the output's own name here.
  if (base::Result<void> moved = base::Rename(entries[0].path().string(), dest); !moved) {
    return base::Fail(moved.error());
  }
  return dest;
}

}  // namespace kuvo::mac
