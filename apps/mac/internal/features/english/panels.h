#pragma once

// The records and rules of the page's smaller panels: the word marks of a
// sentence variant (blocks panel), the course-building requests and jobs,
// the practice circle's view of the engine, and the memory card's state.
// The model keeps their state (model.h); the page draws them.
//
//   std::vector<Mark> marks = Changed("I'd like a tea.", "I would like a coffee.");
//   std::string line = job.Progress();  // "Filling blocks 3/12"
//
// Thread contract: plain values and pure functions, except startTicker,
// whose stop function may be called from any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/features/english/attachments.h"
#include "base/clock.h"
#include "base/error.h"

namespace kuvo::features::english {

// One word of a variant: New when it is not part of the longest common word
// sequence it shares with the base sentence.
struct Mark {
  std::string Word;
  bool New = false;
  bool operator==(const Mark&) const = default;
};

// One mark per white-space-separated word of next, in order; words compare
// by key (letters, numbers and apostrophes, lower-cased), and a tie marks the
// variant's word new rather than skipping a base word. A pair whose word
// counts multiply past a million keeps only the words the two share at their
// start and end, and marks the rest new.
std::vector<Mark> Changed(std::string_view next, std::string_view base);

// A new course as sent to the engine; Count is left out when 0 (always for
// "text").
struct buildRequest {
  std::string RequestID;
  std::string Kind;
  std::string Value;
  int64_t Count = 0;
  std::string JSON() const;
};

struct BuildJob {
  std::string ID;
  std::string PackID;
  std::string Title;
  std::string Kind;
  std::string State;
  int64_t Done = 0;
  int64_t Total = 0;
  std::string Error;

  // The job's status line in the current language.
  std::string Progress() const;
};

// The job list answer {"jobs": [...]}.
[[nodiscard]] base::Result<std::vector<BuildJob>> decodeBuildJobs(std::string_view answer);
// The message for a build error code; unknown codes read as a network fault.
std::string buildError(std::string_view code);
// The code of a failed post: the engine's own code when it is one the page
// explains, else "connection".
std::string buildCallCode(const base::Error& err);

struct CircleProfile {
  std::string Key;
  std::string Name;
  bool Named = false;
  bool Hidden = false;
};

struct CirclePeer {
  std::string Key;
  std::string Name;
  bool Online = false;
  bool Active = false;
  int64_t Today = 0;
  int64_t Streak = 0;
};

struct CirclePrefs {
  bool NotifyStarts = false;
};

struct CircleView {
  std::optional<CircleProfile> Me;
  std::vector<CirclePeer> Peers;
  CirclePrefs Prefs;

  // Who is online, in one line of the current language.
  std::string Summary() const;
};

[[nodiscard]] base::Result<CircleView> decodeCircle(std::string_view answer);
// The avatar letter: the first character of the trimmed name, upper-cased;
// "?" for a blank name.
std::string initial(std::string_view name);
// 1 to 20 characters and no control character of U+0000 to U+00FF.
bool circleNameValid(std::string_view name);

// Which blocks of the current sentence are typed and which is being typed.
struct MemoryState {
  english::Memory Memory;
  std::vector<bool> Typed;
  std::vector<bool> Typing;
  int64_t TypedCount() const;
};

// Lower-cased words of letters, decimal digits and apostrophes.
std::vector<std::string> memoryWords(std::string_view text);

// Calls tick every period on the clock until the returned function is called.
std::function<void()> startTicker(base::Clock& clock, base::Duration period,
                                  std::function<void()> tick);

}  // namespace kuvo::features::english
