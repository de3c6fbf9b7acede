/*
 * Builds a new bundle from an old one and a delta file. The delta holds a magic, the length of a
 * compressed JSON index, the index itself, then the data blocks of the files back to back in entry
 * order. The index is parsed and checked in full before anything is made on disk; then folders,
 * links and files are written through a confined root, with the old bundle read through another.
 * Each file is checked against its size and SHA-256, and links are followed once more at the end,
 * when the whole bundle exists.
 */
#include "orvo/internal/update/delta.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/filepath.h"
#include "base/os_error.h"
#include "base/quote.h"
#include "orvo/internal/update/confined_root.h"
#include "orvo/internal/update/inflate.h"
#include "orvo/internal/update/patch.h"
#include "orvo/internal/update/signature.h"
#include "orvo/internal/update/slash_path.h"
#include "orvo/internal/update/strict_json.h"

namespace orvo::update {
namespace {

// A folder (Dir), a link (Link not empty) or otherwise a file. For a file, Data is the length of
// its block in the delta: with From empty the block is the compressed content, with From and no
// block the old file is copied, and with both the block is a patch on the old file. Size and
// SHA256 describe the finished file.
struct Entry {
  std::string Path;
  bool Dir = false;
  std::string Link;
  uint32_t Mode = 0;
  int64_t Size = 0;
  std::string SHA256;
  std::string From;
  int64_t Data = 0;
};

// From here is the version being updated, unlike Entry::From, which is a path in the old bundle.
struct Index {
  std::string From;
  std::string Version;
  std::vector<Entry> Entries;
};

base::Result<Entry> parseEntry(std::string_view text) {
  using namespace detail;
  base::Result<std::vector<base::RawMember>> members = StrictMembers(text);
  if (!members) return base::Fail(members.error());
  Entry e;
  base::Result<void> steps[] = {
      ReadMember(*members, "path", e.Path, ReadString),
      ReadMember(*members, "dir", e.Dir, ReadBool),
      ReadMember(*members, "link", e.Link, ReadString),
      ReadMember(*members, "mode", e.Mode, ReadUint32),
      ReadMember(*members, "size", e.Size, ReadInt64),
      ReadMember(*members, "sha256", e.SHA256, ReadString),
      ReadMember(*members, "from", e.From, ReadString),
      ReadMember(*members, "data", e.Data, ReadInt64),
  };
  // All members have been read by now; the first failure in the order listed is the one returned.
  for (const base::Result<void>& step : steps) {
    if (!step) return base::Fail(step.error());
  }
  return e;
}

base::Result<Index> parseIndex(std::string_view text) {
  using namespace detail;
  base::Result<std::vector<base::RawMember>> members = StrictMembers(text);
  if (!members) return base::Fail(members.error());
  Index index;
  if (auto r = ReadMember(*members, "from", index.From, ReadString); !r)
    return base::Fail(r.error());
  if (auto r = ReadMember(*members, "version", index.Version, ReadString); !r)
    return base::Fail(r.error());
  const base::RawMember* entries = FindExact(*members, "entries");
  // An index without entries is accepted here, but ApplyDelta then requires the delta to end right
  // after the index.
  if (entries == nullptr) return index;
  base::Result<std::vector<std::string_view>> elements = StrictElements(entries->value);
  if (!elements) return base::Fail(elements.error());
  for (std::string_view element : *elements) {
    base::Result<Entry> entry = parseEntry(element);
    if (!entry) return base::Fail(entry.error());
    index.Entries.push_back(std::move(*entry));
  }
  return index;
}

// Null when the entry may be written; the failure otherwise.
base::Error checkEntry(const Entry& e, std::set<std::string>& seen, int64_t offset, int64_t size) {
  // "." would be the bundle folder itself, and a path listed twice would be written twice.
  if (e.Path == "." || !IsValidPath(e.Path) || seen.contains(e.Path)) return ErrDamagedDelta();
  // Compared with what is left instead of adding to offset, so a huge Data cannot overflow. With
  // size 100 and offset 90, a Data of 11 is refused. offset never exceeds size, because each
  // earlier entry passed this same test.
  if (e.Size < 0 || e.Data < 0 || e.Data > size - offset) return ErrDamagedDelta();
  bool is_link = !e.Link.empty();
  if (e.Dir && is_link) return ErrDamagedDelta();
  // Folders and links have no content, so the write loop can move its offset for files alone.
  if ((e.Dir || is_link) && (e.Size != 0 || e.Data != 0 || !e.From.empty()))
    return ErrDamagedDelta();
  if (!e.From.empty() && !IsValidPath(e.From)) return ErrDamagedDelta();
  // A file needs a source or a block. Even an empty new file needs a block, since compressed empty
  // content still takes some bytes.
  if (!e.Dir && !is_link && e.From.empty() && e.Data == 0) return ErrDamagedDelta();
  // Judges the link by its text alone; what it reaches through other links is known only after
  // writing.
  if (is_link && !LinkStaysInside(e.Path, e.Link)) {
    return base::Errorf("delta update link {} points outside the app", base::Quote(e.Path));
  }
  seen.insert(e.Path);
  return {};
}

// Writes into a file and a digest at once.
class FileAndDigest final : public Writer {
 public:
  explicit FileAndDigest(Fd& file) : file_(file) {}
  base::Result<void> Write(std::string_view bytes) override {
    sha_.Update(bytes);
    return file_.WriteAll(bytes);
  }
  // Finishes the digest, so it belongs after the last Write.
  std::string hex() { return base::HexLower(sha_.Finish()); }

 private:
  Fd& file_;
  Sha256 sha_;
};

// Reads at rising offsets until a read returns 0 bytes, which marks the end of the source.
base::Result<void> copyAll(const ReaderAt& from, Writer& to) {
  std::array<char, 32 * 1024> buffer;
  for (int64_t at = 0;;) {
    base::Result<size_t> n = from.ReadAt(buffer, at);
    if (!n) return base::Fail(n.error());
    if (*n == 0) return base::Ok();
    if (auto r = to.Write({buffer.data(), *n}); !r) return r;
    at += static_cast<int64_t>(*n);
  }
}

base::Result<void> inflateAll(Inflater& in, Writer& to) {
  std::array<char, 32 * 1024> buffer;
  for (;;) {
    base::Result<size_t> n = in.Read(buffer);
    if (!n) return base::Fail(n.error());
    if (*n == 0) return base::Ok();
    if (auto r = to.Write({buffer.data(), *n}); !r) return r;
  }
}

// The bytes of one file, from its source; failures as the writer returns them.
base::Result<void> fill(const Entry& e, const ReaderAt& file, int64_t offset, Root& old_root,
                        Writer& out) {
  if (e.From.empty()) {
    Inflater in(file, offset, e.Data);
    return inflateAll(in, out);
  }
  base::Result<Fd> source = old_root.OpenRead(e.From);
  if (!source) return base::Fail(source.error());
  base::Result<base::FileInfo> info = source->Stat();
  if (!info) return base::Fail(info.error());
  // OpenRead also opens folders and pipes, so the type is checked before any byte is read.
  if (!info->IsRegular()) return base::Fail(base::Errorf("{} is not a file", e.From));
  FileReaderAt old(source->get(), source->path());
  if (e.Data == 0) return copyAll(old, out);
  SectionReader block(file, offset, e.Data);
  // source must outlive this call, since old reads through its descriptor.
  return Patch(out, e.Size, old, info->size, block, e.Data);
}

base::Result<void> applyFile(const Entry& e, const ReaderAt& file, int64_t offset, Root& old_root,
                             Root& new_root) {
  // The owner's write bit is added while the file is being filled: an entry with mode 0444 is
  // created as 0644, less the umask, and set to 0444 at the end. Refuse keeps an entry from
  // overwriting something already written at the same place, for instance when reached through a
  // link.
  base::Result<Fd> target = new_root.Create(e.Path, (e.Mode & 0777) | 0200, Root::Existing::Refuse);
  if (!target) return base::Fail(target.error());
  FileAndDigest sink(*target);
  LimitWriter limited(sink, e.Size);
  base::Result<void> filled = fill(e, file, offset, old_root, limited);
  // A damaged patch or too much output means wrong content and gets the message below. Other
  // failures, such as a failed write, keep their own error.
  if (!filled && !base::Is(filled.error(), ErrDamagedPatch()) &&
      !base::Is(filled.error(), ErrTooLong())) {
    return filled;
  }
  // The three tests run in this order, so the digest is finished only for a file of the full size.
  // The hex is lower case and compared exactly.
  if (!filled || limited.left() != 0 || sink.hex() != e.SHA256) {
    return base::Fail(base::Errorf("the delta update made {} wrong", e.Path));
  }
  // Set through the open descriptor, so the mode lands on the file just
  // written and never on something put at its path since.
  if (auto mode = target->Chmod(e.Mode & 0777); !mode) return mode;
  // Returned because some file systems report a failed write only on close.
  return target->Close();
}

}  // namespace

// newBundle must not exist yet, while the folder above it must. A failure after the mkdir leaves
// the partly built bundle there for the caller to remove.
base::Result<void> ApplyDelta(const ReaderAt& file, int64_t size, std::string_view from,
                              std::string_view version, std::string_view oldBundle,
                              std::string_view newBundle) {
  // Reads at most 23 bytes and fewer from a shorter file: size 5 gives 5, and a negative size
  // gives 0, which then fails the magic test.
  std::string head(static_cast<size_t>(std::clamp<int64_t>(size, 0, 23)), '\0');
  if (auto r = ReadFullAt(file, head, 0); !r) return r;
  if (head.size() < kDeltaMagic.size() || !head.starts_with(kDeltaMagic))
    return base::Fail(ErrNotDelta());
  size_t pos = kDeltaMagic.size();
  std::optional<uint64_t> index_len = ReadUvarint(head, pos);
  // pos lies within head, which is no longer than the file, so the subtraction cannot wrap. The
  // limit also keeps the sum for offset below from overflowing.
  if (!index_len || *index_len > static_cast<uint64_t>(size) - pos)
    return base::Fail(ErrDamagedDelta());
  int64_t offset = static_cast<int64_t>(pos) + static_cast<int64_t>(*index_len);

  Inflater in(file, static_cast<int64_t>(pos), static_cast<int64_t>(*index_len));
  std::string json;
  std::array<char, 32 * 1024> buffer;
  for (;;) {
    base::Result<size_t> n = in.Read(buffer);
    if (!n) return base::Fail(ErrDamagedDelta());
    if (*n == 0) break;
    json.append(buffer.data(), *n);
    // Checked after each chunk, so a small index that inflates without end is stopped at most one
    // buffer past the limit.
    if (static_cast<int64_t>(json.size()) > kMaxDeltaIndex) return base::Fail(ErrDamagedDelta());
  }
  base::Result<Index> index = parseIndex(json);
  if (!index) return base::Fail(ErrDamagedDelta());
  // Tested before the disk is touched, so a delta meant for other versions leaves nothing behind.
  if (index->From != from || index->Version != version) {
    return base::Fail(base::Errorf("the delta updates {} to {}, not {} to {}", index->From,
                                   index->Version, from, version));
  }

  std::set<std::string> seen;
  // Plays through the offsets the write loop will use. If blocks start at 120 and the entries have
  // 30, 0 and 50 bytes, it ends at 200.
  int64_t running = offset;
  for (const Entry& e : index->Entries) {
    if (base::Error err = checkEntry(e, seen, running, size)) return base::Fail(err);
    running += e.Data;
  }
  // The blocks must fill the delta exactly; leftover bytes count as damage just as missing ones
  // do.
  if (running != size) return base::Fail(ErrDamagedDelta());

  std::string new_path(newBundle);
  // mkdir fails on an existing folder, so the bundle starts empty and no older file can mix in.
  if (::mkdir(new_path.c_str(), 0755) != 0)
    return base::Fail(base::NewOSError("mkdir", new_path, errno));
  base::Result<Root> old_root = Root::Open(oldBundle);
  if (!old_root) return base::Fail(old_root.error());
  base::Result<Root> new_root = Root::Open(newBundle);
  if (!new_root) return base::Fail(new_root.error());

  for (const Entry& e : index->Entries) {
    // Parents are made on demand, so an entry may come before the one for its folder, or its
    // folder may have none.
    if (std::string parent = base::filepath::Dir(e.Path); parent != ".") {
      if (auto r = new_root->MkdirAll(parent, 0755); !r) return r;
    }
    if (e.Dir) {
      if (auto r = new_root->MkdirAll(e.Path, 0755); !r) return r;
    } else if (!e.Link.empty()) {
      if (auto r = new_root->Symlink(e.Link, e.Path); !r) return r;
    } else {
      if (auto r = applyFile(e, file, offset, *old_root, *new_root); !r) return r;
      // Moves to the next file's block, also after a plain copy, where Data is 0. This must match
      // the order in which running was summed.
      offset += e.Data;
    }
  }
  // A link whose text stays inside can still lead out through the links
  // around it; followed once the whole bundle is in place.
  for (const Entry& e : index->Entries) {
    if (!e.Link.empty() && !new_root->StaysInside(e.Path)) {
      return base::Fail(
          base::Errorf("delta update link {} points outside the app", base::Quote(e.Path)));
    }
  }
  return base::Ok();
}

}  // namespace orvo::update
