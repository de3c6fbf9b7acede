// The updater's readers of downloaded bytes: the manifest, delta updates,
// binary patches and full-update archives. Deltas and archives are applied
// into a scratch folder of their own, which must hold nothing but what they
// were asked to build when they are done.

#include <dirent.h>

#include <algorithm>

#include "base/files.h"
#include "orvo/internal/update/archive.h"
#include "orvo/internal/update/delta.h"
#include "orvo/internal/update/manifest.h"
#include "orvo/internal/update/patch.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

namespace update = orvo::update;

// The old bundle a delta applies to; the committed seeds patch these bytes.
constexpr std::string_view kOldProgram = "#!/bin/sh\necho 1.1.0\n";
constexpr std::string_view kOldPlist = "<plist>1.1.0</plist>\n";
// The old file a patch applies to.
constexpr std::string_view kOldFile = "the old file's bytes, partly repeated: the old file's bytes";

class StringWriter final : public update::Writer {
 public:
  base::Result<void> Write(std::string_view bytes) override {
    out.append(bytes);
    return base::Ok();
  }
  std::string out;
};

// The names directly inside dir, sorted.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::ranges::sort(names);
  return names;
}

// Whether dir holds nothing, or only the one name.
bool holdsAtMost(const std::string& dir, const std::string& name) {
  std::vector<std::string> names = namesIn(dir);
  return names.empty() || names == std::vector<std::string>{name};
}

}  // namespace

std::string updateManifest(std::string_view input) {
  base::Result<update::Manifest> text = update::ParseManifest(input);
  std::unique_ptr<update::Stream> stream = update::NewBytesStream(std::string(input));
  base::Result<update::Manifest> streamed = update::DecodeManifest(*stream);
  if (text.has_value() != streamed.has_value()) return "the text and its stream read differently";
  if (!text) return "";
  if (text->Version != streamed->Version || text->Size != streamed->Size ||
      text->Deltas.size() != streamed->Deltas.size()) {
    return "the text and its stream read differently";
  }
  for (const update::Delta& d : text->Deltas) {
    const update::Delta* found = text->Delta(d.From);
    if (found == nullptr || found->From != d.From) return "a delta is not found by its version";
  }
  return "";
}

std::string updatePatch(std::string_view input) {
  // The first byte is the new file's size, the rest the patch.
  if (input.empty()) return "";
  auto size = static_cast<int64_t>(static_cast<unsigned char>(input[0]));
  std::string_view patch = input.substr(1);
  StringWriter out;
  update::BytesReaderAt old(kOldFile);
  update::BytesReaderAt reader(patch);
  base::Result<void> patched = update::Patch(out, size, old, static_cast<int64_t>(kOldFile.size()),
                                             reader, static_cast<int64_t>(patch.size()));
  if (static_cast<int64_t>(out.out.size()) > size) return "the patch wrote past the new size";
  if (patched && static_cast<int64_t>(out.out.size()) != size)
    return "a patch that held wrote another size";
  return "";
}

std::string updateDelta(std::string_view input) {
  const scratchFolder scratch("fuzz-update-*");
  std::string old = scratch.dir() + "/Old.app";
  std::string out = scratch.dir() + "/out";
  if (!base::MkdirAll(old + "/Contents/MacOS", 0755) || !base::MkdirAll(out, 0755) ||
      !base::WriteFile(old + "/Contents/MacOS/run", kOldProgram, 0755) ||
      !base::WriteFile(old + "/Contents/Info.plist", kOldPlist, 0644)) {
    return "cannot make the old bundle";
  }
  update::BytesReaderAt reader(input);
  (void)update::ApplyDelta(reader, static_cast<int64_t>(input.size()), "1.1.0", "1.2.0", old,
                           out + "/New.app");
  if (namesIn(scratch.dir()) != std::vector<std::string>{"Old.app", "out"} ||
      !holdsAtMost(out, "New.app")) {
    return "the delta wrote outside the new bundle";
  }
  base::Result<std::string> program = base::ReadFile(old + "/Contents/MacOS/run");
  base::Result<std::string> plist = base::ReadFile(old + "/Contents/Info.plist");
  if (!program || *program != kOldProgram || !plist || *plist != kOldPlist ||
      namesIn(old + "/Contents") != std::vector<std::string>{"Info.plist", "MacOS"}) {
    return "the delta changed the old bundle";
  }
  return "";
}

std::string updateArchive(std::string_view input) {
  const scratchFolder scratch("fuzz-update-*");
  std::string out = scratch.dir() + "/out";
  std::unique_ptr<update::Stream> stream = update::NewBytesStream(std::string(input));
  (void)update::ExtractArchive(*stream, out + "/bundle");
  if (!holdsAtMost(scratch.dir(), "out") || !holdsAtMost(out, "bundle"))
    return "the archive wrote outside its folder";
  return "";
}

}  // namespace kuvo::fuzz::detail
