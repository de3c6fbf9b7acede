/*
 * Unpacks a gzip-compressed tar from a stream into a folder, refusing entries whose names or links
 * lead out of it. libarchive pulls bytes through readInput while ExtractArchive walks the entries
 * in order and creates each one through a Root opened on the folder. Names and link texts are
 * checked before anything is created for an entry, and the links are followed again after the last
 * one. The first failure ends the work and leaves what was already extracted in place.
 */
#include "orvo/internal/update/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "base/filepath.h"
#include "base/quote.h"
#include "orvo/internal/update/confined_root.h"
#include "orvo/internal/update/slash_path.h"

namespace orvo::update {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

// State shared with libarchive, which holds its address and reads from buffer between callbacks,
// so it must neither move nor go away while entries are read. err keeps the stream's own error for
// archiveError.
struct Input {
  Stream* stream;
  std::array<char, kReadChunk> buffer;
  base::Error err;
};

// A count of 0 tells libarchive that the input has ended; -1 reports failure.
la_ssize_t readInput(struct archive* a, void* data, const void** out) {
  auto* input = static_cast<Input*>(data);
  base::Result<size_t> n = input->stream->Read(input->buffer);
  if (!n) {
    input->err = n.error();
    // Passed through "%s" so that a percent sign in the message is not taken as a format.
    archive_set_error(a, EIO, "%s", n.error().Message().c_str());
    return -1;
  }
  *out = input->buffer.data();
  return static_cast<la_ssize_t>(*n);
}

struct ArchiveCloser {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// Prefers the stream's error, then libarchive's text, then a fixed message, as libarchive may have
// no text to give.
base::Error archiveError(struct archive* a, const Input& input) {
  if (input.err) return input.err;
  const char* text = archive_error_string(a);
  return base::Error::New(text != nullptr ? text : "unreadable update archive");
}

// The entry's name cleaned, or empty when it is not a path inside the folder.
std::string insideName(std::string_view stored) {
  std::string cleaned = base::filepath::Clean(stored);
  // The folder itself is refused as well, so an entry that cleans to "." is reported as an invalid
  // path.
  if (cleaned == "." || !IsValidPath(cleaned)) return {};
  return cleaned;
}

base::Result<void> writeFile(struct archive* a, const Input& input, Root& root,
                             const std::string& name, base::FileMode perm) {
  // An archive may list a file before its folder, or never list the folder.
  if (std::string parent = base::filepath::Dir(name); parent != ".") {
    if (auto made = root.MkdirAll(parent, 0755); !made) return made;
  }
  // The owner's write bit is added for the writing: a 0444 file is created with 0644 and gets 0444
  // back from Chmod below.
  base::Result<Fd> file = root.Create(name, perm | 0200, Root::Existing::Truncate);
  if (!file) return base::Fail(file.error());
  std::array<char, kReadChunk> buffer;
  for (;;) {
    la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    // Any negative status fails here, warnings included, unlike when headers are read.
    if (n < 0) return base::Fail(archiveError(a, input));
    if (n == 0) break;
    if (auto wrote = file->WriteAll({buffer.data(), static_cast<size_t>(n)}); !wrote) return wrote;
  }
  if (auto mode = file->Chmod(perm); !mode) return mode;
  // Closing can report a write that failed late, so its result is the function's result.
  return file->Close();
}

// Each link checked on its own text stays inside, but one whose text climbs
// back through another link (or that lies in a folder reached through one)
// can still lead out once the system follows them all; only the whole tree
// tells, so they are followed once every entry is in place.
base::Result<void> linksStayInside(Root& root,
                                   const std::vector<std::pair<std::string, std::string>>& links) {
  for (const auto& [name, stored] : links) {
    if (!root.StaysInside(name)) {
      return base::Fail(
          base::Errorf("update archive link {} points outside the app", base::Quote(stored)));
    }
  }
  return base::Ok();
}

}  // namespace

base::Result<void> ExtractArchive(Stream& stream, std::string_view dir) {
  std::unique_ptr<struct archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  // An empty tar (a gzip stream of nothing) is a valid, empty archive.
  archive_read_support_format_empty(a.get());
  auto input = std::make_unique<Input>();
  input->stream = &stream;
  // Opening already reads from the stream to recognise the compression, which is why the filter
  // can be checked next.
  if (archive_read_open(a.get(), input.get(), nullptr, readInput, nullptr) != ARCHIVE_OK) {
    return base::Fail(archiveError(a.get(), *input));
  }
  // libarchive accepts uncompressed input even when only gzip is enabled, so a plain tar has to be
  // turned away here, before the folder is made.
  if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) {
    return base::Fail(base::Error::New("gzip: invalid header"));
  }
  if (auto made = base::MkdirAll(dir, 0755); !made) return made;
  base::Result<Root> root = Root::Open(dir);
  if (!root) return base::Fail(root.error());
  // The links made, as cleaned and as stored.
  std::vector<std::pair<std::string, std::string>> links;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int status = archive_read_next_header(a.get(), &entry);
    // The only way out with success. An empty archive arrives here with no links and passes,
    // leaving an empty folder.
    if (status == ARCHIVE_EOF) return linksStayInside(*root, links);
    // After a warning the header is still usable, so extraction goes on.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
      return base::Fail(archiveError(a.get(), *input));
    const char* stored_c = archive_entry_pathname(entry);
    std::string stored = stored_c != nullptr ? stored_c : "";
    std::string name = insideName(stored);
    if (name.empty())
      return base::Fail(base::Errorf("invalid path in update archive: {}", base::Quote(stored)));
    // Tested before the switch because a hard link can carry the type of a regular file and would
    // be written out as one.
    if (archive_entry_hardlink(entry) != nullptr) {
      return base::Fail(
          base::Errorf("unsupported entry in update archive: {}", base::Quote(stored)));
    }
    // Drops the set-user, set-group and sticky bits: 04755 becomes 0755.
    base::FileMode perm = archive_entry_perm(entry) & 0777;
    switch (archive_entry_filetype(entry)) {
      case AE_IFREG: {
        if (auto wrote = writeFile(a.get(), *input, *root, name, perm); !wrote) return wrote;
        break;
      }
      case AE_IFLNK: {
        const char* text_c = archive_entry_symlink(entry);
        std::string text = text_c != nullptr ? text_c : "";
        if (!LinkStaysInside(name, text)) {
          return base::Fail(
              base::Errorf("update archive link {} points outside the app", base::Quote(stored)));
        }
        if (std::string parent = base::filepath::Dir(name); parent != ".") {
          if (auto made = root->MkdirAll(parent, 0755); !made) return made;
        }
        if (auto linked = root->Symlink(text, name); !linked) return linked;
        // The last use of stored in this round, so it can be moved; the error above still needed
        // it.
        links.emplace_back(name, std::move(stored));
        break;
      }
      case AE_IFDIR: {
        // The folder's recorded mode is ignored, so one marked read-only can still receive the
        // entries that follow.
        if (auto made = root->MkdirAll(name, 0755); !made) return made;
        break;
      }
      default:
        return base::Fail(
            base::Errorf("unsupported entry in update archive: {}", base::Quote(stored)));
    }
  }
}

}  // namespace orvo::update
