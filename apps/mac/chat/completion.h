#pragma once

// Inline completion of the composers: the user's own recent messages per
// conversation (the sources), the choice of the best continuation of what is
// typed, and the per-composer state behind the grey ghost text that Tab or
// the Right arrow takes.
//
//   history.replace("chat", {{"deploy the site", at}});
//   history.suggest("deploy", nowMs);  // " the site"
//   state.update(history, "deploy", 6, 6, false, true, nowMs);  // state.suffix: " the site"
//
// Thread contract: UI-thread values; suggest and the state's functions are
// pure over their arguments.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "apps/mac/internal/appstate/chat_events.h"
#include "orvo/ui/scroll/scroll.h"

namespace kuvo::appstate {
struct Snapshot;
}

namespace kuvo::mac {

struct completionMessage {
  std::string text;
  int64_t at = 0;  // Unix milliseconds
  // Its place in the list it came from (the chat's events, a task's
  // timeline): a new version of the list is read from where it changed.
  size_t entry = 0;
};

class completionHistory {
 public:
  static constexpr size_t kSources = 32;
  static constexpr size_t kPerSource = 2000;

  // Rebuilds the chat, open task and watched session sources from the
  // frame's snapshot, each only when its list is not the one it was last
  // made from; forgets everything while unpaired or expired.
  void observe(const appstate::Snapshot& snap);
  // How many times a source was made from a list, for the tests that count work.
  int64_t made() const { return made_; }
  // How many entries of task timelines and chat events were looked at, for
  // the same tests.
  int64_t entriesRead() const { return entriesRead_; }
  // Stores one source's messages, newest first (of equal times, the earlier
  // in their list first) and at most 2000; a new source past the 32nd
  // pushes out the oldest added.
  void replace(const std::string& source, std::vector<completionMessage> messages);
  // The most sent continuation of prefix within the 30 days up to nowMs;
  // empty when none.
  std::string suggest(std::string_view prefix, int64_t nowMs) const;

  const std::map<std::string, std::vector<completionMessage>>& sources() const { return sources_; }
  const std::vector<std::string>& order() const { return order_; }

 private:
  // Whether source is still held and was made from list; if not, notes
  // that it is being made from list now.
  bool madeFrom(const std::string& source, std::shared_ptr<const void> list);
  void observeChat(const appstate::Snapshot& snap, const std::shared_ptr<const void>& was);
  bool chatFollows(const appstate::EventList& now, const appstate::EventList& then,
                   std::vector<completionMessage>& view);
  bool chatMessage(const zibapi::Event& e) const;
  // Adds more to a source's messages, keeping its order and its bound.
  static void mergeNewer(std::vector<completionMessage>& view, std::vector<completionMessage> more);
  void observeTask(const std::string& source, const appstate::Snapshot& snap,
                   const std::shared_ptr<const void>& was);

  std::map<std::string, std::vector<completionMessage>> sources_;
  std::vector<std::string> order_;
  std::map<std::string, std::shared_ptr<const void>> from_;  // source: the list it came from
  // Of the list the chat source was made from: how many withdrawals name
  // each event.
  std::unordered_map<int64_t, int> chatWithdrawn_;
  int64_t made_ = 0;
  int64_t entriesRead_ = 0;
};

// One composer's completion.
struct completionState {
  std::string text;        // the draft the state was last updated with
  bool dismissed = false;  // Escape hid the suggestion for this text
  std::string suffix;      // what would follow text; empty: none
  int caret = 0;           // rune position to put the caret at after an accept
  bool accepted = false;
  bool open = false;  // a suggestion may show now
  std::string asked;  // the last text the engine was asked about
  std::string guessFor;
  std::string guess;

  // Selection offsets in runes.
  void update(const completionHistory& history, const std::string& draft, int selStart, int selEnd,
              bool composing, bool focused, int64_t nowMs);
  bool wantsGuess() const;
  // The text with the whole suggestion after it; none unless a suggestion is
  // offered for exactly current.
  std::optional<std::string> accept(const std::string& current);
  // The rest of the engine's guess after text; empty when text departs from it.
  std::string guessAfter(const std::string& draft) const;
};

// A completion with the scroll of its composer's text area, which places the
// ghost.
struct composerCompletion {
  completionState state;
  orvo::ui::ScrollState scroll;
};

// Tab or Right taking the suggestion offered for text.
std::optional<std::string> acceptCompletion(composerCompletion& state, const std::string& text);

// The first line of a suggestion: what the ghost shows.
std::string ghostLine(std::string_view suffix);

}  // namespace kuvo::mac
