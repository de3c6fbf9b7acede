#pragma once

// The drafts file, "drafts.json" in the preference folder: the text typed
// into the composers and not sent yet, so that it survives a quit or a crash.
// The main view offers the drafts at the end of every frame (App::keepDrafts);
// only a changed form is queued, and a background flush writes the newest
// queued form, so a burst of changes ends with the newest form on disk. The
// will-quit listener flushes on its own thread, after any write in progress.
// A file that cannot be read or parsed is renamed aside (".unreadable",
// then ".unreadable-N") before anything is written, and the reason logged;
// a form above kDraftsCap leaves out its largest drafts, which stay in their
// composers.
//
// Thread contract: `last` is UI-thread state; `mu` guards `next`; `wmu`
// serialises writers for the whole of one write. flush may run on any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kuvo::mac {

// The most the drafts file may hold, read or written.
constexpr int64_t kDraftsCap = 4 << 20;

// The file's record; an empty member is left out.
struct draftsSaved {
  std::string chat;
  std::string newTask;
  std::map<int64_t, std::string> tasks;
  std::map<std::string, std::string> sessions;
  std::map<std::string, std::string> cards;
};

// The compact JSON of saved, keys in the order chat, new, tasks, sessions,
// cards.
std::string marshalDrafts(const draftsSaved& saved);
// The record in text; nullopt when text is not a JSON object of that shape.
// Task keys that are not decimal 64-bit integers and empty texts are dropped.
std::optional<draftsSaved> parseDrafts(const std::string& text);
// Leaves drafts out of saved, the largest first, until its JSON form fits in
// cap bytes; answers how many were left out.
size_t fitDrafts(draftsSaved& saved, int64_t cap);
// Whether text has something besides white space.
bool notBlank(const std::string& text);

class draftFile {
 public:
  explicit draftFile(std::string path) : path(std::move(path)) {}

  // Queues bytes as the form to write next, replacing an unwritten one.
  void queue(std::string bytes);
  // Writes the queued form now, after any write in progress; nothing when
  // none is queued. Failures are silent: the form stays queued, unless a
  // newer one is, and the next flush tries again.
  void flush();

  const std::string path;  // empty: nothing is read or written
  std::string last;        // the form last loaded or queued; UI thread
  // Set when the file did not load and could not be kept aside: it is then
  // never written over. UI thread.
  bool held = false;

 private:
  std::mutex mu;  // guards next
  std::optional<std::string> next;
  std::mutex wmu;  // held for a whole write; taken before mu
};

std::string defaultDraftsFile(const std::string& home);

}  // namespace kuvo::mac
