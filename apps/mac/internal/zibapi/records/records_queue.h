#pragma once

// The send queue (payload of the stream frame "queue") and the engine's alerts
// (payload of "alerts"). Keys and rules as in records_tasks.h.
//
//   zibapi::QueueView view = queue.Task(42);  // empty when task 42 has none
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_chat.h"

namespace kuvo::zibapi {

struct QueueItem {
  int64_t ID = 0;        // used to withdraw or send now
  std::string From;      // "owner" for the user; otherwise the sender's name
  std::string Outlet;    // the channel
  std::string ClientID;  // omitted when empty
  std::string Text;
  std::optional<std::vector<std::string>> Attachments;  // attachment identifiers
  std::vector<FileInfo> Files;                          // omitted when empty
  int64_t CreatedAt = 0;
};

struct QueueView {
  bool Paused = false;
  std::string Waiting;  // omitted when empty: "paused", "waking", "step", else the turn's end
  std::optional<std::vector<QueueItem>> Items;  // not yet delivered, in order
};

struct Queue {
  QueueView Main;                                         // the main chat's queue
  std::optional<std::map<std::string, QueueView>> Tasks;  // per task number in decimal

  // The view of task `id`: its entry, or an empty view (not paused, nothing
  // waiting, no items) when there is none.
  QueueView Task(int64_t id) const;
};

// What the user had written, put back into the composer after a withdrawal.
struct Withdrawn {
  std::string Text;
  std::optional<std::vector<std::string>> Attachments;
  std::vector<FileInfo> Files;  // omitted when empty
};

struct Alert {
  std::string Key;    // identifies the alert
  std::string Level;  // "warn" for a reminder; any other level is an error
  std::string Title;  // what is wrong
  std::string Fix;    // what the user can do
  int64_t Since = 0;
};

struct AlertsFrame {
  std::optional<std::vector<Alert>> Alerts;  // the whole list each time
};

}  // namespace kuvo::zibapi
