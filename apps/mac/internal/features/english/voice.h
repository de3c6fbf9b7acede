#pragma once

// Pronunciation: the engine's plug-in speaks a text at a rate into an audio
// file, which is kept in a temporary folder for the rest of the process and
// played with the system's command-line player. A reading may repeat with
// 800 ms pauses; a new reading or Stop ends the current one at once (the
// player is killed), and a reading that was replaced never touches the state
// of the one after it.
//
//   Voice v(fc.Get);
//   v.Preload("next sentence", "1");      // fetched ahead, on a background task
//   bool whole = v.Say("Hello there.", "0.75", 2);  // blocks: background tasks only
//
// Thread contract: Say and Preload's work run on background tasks; Stop,
// Reading and Failed may be called from any thread. The lock is never held
// while fetching, writing or playing.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"

namespace kuvo::features::english {

class Voice {
 public:
  using getFunc = std::function<base::Result<std::string>(const base::Context&, std::string_view)>;
  // Plays a file to its end; cancelling the context stops it.
  using playFunc = std::function<base::Error(const base::Context&, const std::string& path)>;
  using runFunc = std::function<void(std::function<void()>)>;

  struct Options {
    playFunc play;                 // default: systemPlayer
    runFunc run;                   // Preload's background task; default: a thread of its own
    base::Clock* clock = nullptr;  // the pauses and file names; default: the real clock
  };

  explicit Voice(getFunc get);
  Voice(getFunc get, Options options);

  // Reads the text `times` times (at least once); true when no repetition was
  // stopped. Blocks until the reading ends.
  bool Say(std::string_view text, std::string_view rate, int64_t times);
  void Preload(std::string_view text, std::string_view rate);
  void Stop();
  bool Reading();
  bool Failed();

  // The plug-in path of a text's audio at a rate.
  static std::string requestPath(std::string_view text, std::string_view rate);

 private:
  base::Result<std::string> file(const base::Context& ctx, std::string_view text,
                                 std::string_view rate);
  void end(int64_t session);

  getFunc get_;
  Options opts_;
  std::mutex mu_;
  int64_t session_ = 0;
  base::CancelFunc cancel_;
  bool reading_ = false;
  bool failed_ = false;
  std::map<std::string, std::string, std::less<>> files_;
  std::string dir_;
  std::set<std::string> names_;  // file names handed out in dir_
};

// "/usr/bin/afplay" with the file, killed when the context ends.
base::Error systemPlayer(const base::Context& ctx, const std::string& path);

}  // namespace kuvo::features::english
