#pragma once

// The agent seats (named slots through which the engine runs an agent with a
// given model): the seat list with its role lanes and model choices, the
// seat status with dispatched side work and quotas (also the payload of the
// stream frame "seat-status"). Keys and rules as in records_tasks.h.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"

namespace kuvo::zibapi {

struct Seat {
  std::string Name;                   // its key everywhere
  std::string Label;                  // name to show
  std::string Short;                  // omitted when empty: short name to show
  std::string Adapter;                // the agent program: "claude", "codex", "zoz" and the like
  std::optional<std::string> Model;   // or null
  std::optional<std::string> Effort;  // or null
  std::string Cost;                   // cost class
  bool Private = false;
  bool CanMain = false;  // can answer the main chat
  bool CanLead = false;  // can lead a task
  bool Local = false;    // runs on this machine
};

struct MainSeat {
  std::string Seat;
  std::string Label;
  std::optional<std::string> Model;   // or null
  std::optional<std::string> Effort;  // or null
};

// Seats per role lane, in order of preference; also the body key "roles" of
// the seat roles request.
struct SeatRoles {
  std::optional<std::vector<std::string>> Write;
  std::optional<std::vector<std::string>> Review;
  std::optional<std::vector<std::string>> Draft;
};

struct ModelOption {
  std::string ID;  // the model identifier to send
  std::string Label;
  std::optional<std::vector<std::string>> Efforts;  // "low", "medium", "high", "xhigh", "max"
  std::optional<std::string> DefaultEffort;         // or null
};

struct SeatModels {
  std::optional<std::vector<ModelOption>> Claude;  // for seats of the "claude" agent
  std::optional<std::vector<ModelOption>> Codex;   // for seats of the "codex" agent
  std::optional<std::map<std::string, std::optional<std::vector<ModelOption>>>> Seats;  // by seat
};

// The engine's advice; its keys stand at the top level of SeatsResponse.
struct SeatPlan {
  std::optional<SeatRoles> Recommended;  // may be absent: the lanes the engine recommends
  std::vector<std::string> Suggested;    // omitted when empty: seats it suggests adding
};

struct SeatsResponse : SeatPlan {
  std::optional<std::vector<zibapi::Seat>> Seats;
  std::optional<MainSeat> Main;  // or null: the seat that answers the main chat
  SeatRoles Roles;
  SeatModels Models;
};

struct SeatModelResponse {
  std::string Name;  // the seat
  std::string Model;
  std::string Effort;
  bool Zoz = false;  // an "zoz" seat
};

struct SeatStatus {
  std::string Name;
  std::string State;
  int64_t Working = 0;               // jobs in hand
  std::optional<std::string> Error;  // or null: the last error
  std::optional<int64_t> ErrorAt;    // or null
  std::optional<int64_t> Until;      // or null: unavailable until
  bool Disabled = false;
  bool Switchable = false;  // a task can be switched to this seat
};

struct DispatchOwner {
  std::string Kind;     // "main", "task" or "session"
  int64_t Task = 0;     // omitted when empty: with "task"
  std::string Session;  // omitted when empty: with "session"
};

struct Dispatch {
  DispatchOwner Owner;
  std::string Seat;
  std::string Repo;
  bool RO = false;    // "ro": read-only work
  std::string State;  // "running", "failed" or another state
  int64_t StartedAt = 0;
  std::optional<double> Timeout;     // may be absent: its time limit
  std::optional<int64_t> EndedAt;    // may be absent
  std::optional<std::string> Error;  // may be absent: why it failed
};

struct DispatchToday {
  DispatchOwner Owner;
  int64_t Count = 0;
  int64_t Failed = 0;
};

// Also the reply of switching dispatch.
struct DispatchState {
  bool Off = false;
  std::optional<int64_t> Until;  // or null: when it switches on again
};

struct QuotaWindow {
  std::string Window;               // "5h" or "week"
  double Used = 0;                  // percentage used
  std::optional<int64_t> ResetsAt;  // or null
};

struct Quota {
  std::string Name;  // the account or source
  int64_t At = 0;    // when the figures were read
  std::optional<std::vector<QuotaWindow>> Windows;
};

struct SeatStatusResponse {
  std::optional<std::vector<zibapi::Dispatch>> Dispatches;  // running and recent
  std::optional<std::vector<zibapi::DispatchToday>> DispatchToday;
  std::optional<std::vector<SeatStatus>> Seats;
  DispatchState Dispatch;  // whether dispatch is switched off
  std::optional<std::vector<zibapi::Quota>> Quota;
};

}  // namespace kuvo::zibapi
