#pragma once

// The fuzz harnesses: one per reader of bytes from outside the program. Each
// takes one input, runs it through its reader and what comes after it, and
// checks the properties every input must keep. Shared by the libFuzzer entry
// (fuzzer_main.cpp, built by tools/fuzz/fuzz.sh with clang) and the corpus
// replay tests, which the default build and the sanitizer stage run.
//
//   std::string broken = fuzz::Find("sse")->run(bytes);  // "" when all held
//
// Thread contract: a harness runs on one thread at a time.

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace kuvo::fuzz {

struct Harness {
  std::string_view name;  // also the name of its corpus folder under tools/fuzz/corpus
  // Empty when every property held; else what broke. Never crashes.
  std::string (*run)(std::string_view input);
};

std::span<const Harness> Harnesses();
// The readers that need neither the toolkit's middle layer nor the state
// model nor the framework (readers/): a test binary of their own replays
// their corpora, which a small machine's ASan+UBSan stage builds alone.
std::span<const Harness> ReaderHarnesses();
// The others, replayed by the package's own test binary.
std::span<const Harness> OtherHarnesses();
// The harness of that name, or null.
const Harness* Find(std::string_view name);

namespace detail {

// A folder of its own in the temporary folder, removed with everything in
// it when it goes: for one input, or for the process as a static.
class scratchFolder {
 public:
  explicit scratchFolder(std::string_view pattern) {
    base::Result<std::string> made = base::MkdirTemp("", pattern);
    if (!made) base::Fatal("fuzz: " + made.error().Message());
    dir_ = *made;
  }
  ~scratchFolder() { (void)base::RemoveAll(dir_); }
  scratchFolder(const scratchFolder&) = delete;
  scratchFolder& operator=(const scratchFolder&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The harnesses of each area, in the order Harnesses lists them.
std::string sseStream(std::string_view input);
std::string streamFrames(std::string_view input);
std::string engineRecords(std::string_view input);
std::string resentLists(std::string_view input);
std::string pairingString(std::string_view input);
std::string credentialsFile(std::string_view input);
std::string markdownParser(std::string_view input);
std::string icuMessage(std::string_view input);
std::string pluralRules(std::string_view input);
std::string arbCatalog(std::string_view input);
std::string pngCodec(std::string_view input);
std::string pictureDecoders(std::string_view input);
std::string windowStateFile(std::string_view input);
std::string localeFile(std::string_view input);
std::string bridgeArgument(std::string_view input);
std::string updateManifest(std::string_view input);
std::string updateDelta(std::string_view input);
std::string updatePatch(std::string_view input);
std::string updateArchive(std::string_view input);
std::string schemeResponse(std::string_view input);
std::string relayReply(std::string_view input);
std::string cloudReply(std::string_view input);
std::string orcaScreen(std::string_view input);
std::string reportFiles(std::string_view input);
std::string pdfReader(std::string_view input);
std::string wavFile(std::string_view input);
std::string schemeHost(std::string_view input);
std::string updateFeed(std::string_view input);
std::string updateSignature(std::string_view input);
std::string propertyList(std::string_view input);
std::string configFiles(std::string_view input);
std::string fontLayout(std::string_view input);
std::string searchWords(std::string_view input);
std::string codeLexers(std::string_view input);
std::string markdownView(std::string_view input);
std::string textEditing(std::string_view input);
}  // namespace detail

}  // namespace kuvo::fuzz
