#pragma once

// The agent team: rules that pick seats for the role lanes "write", "review"
// and "draft", recent picks, a rule drafted from the user's words, and the AI
// sources with their models. Keys and rules as in records_tasks.h.
//
// Team::DraftOn is std::nullopt when the engine has no setting (null), which is
// not the same as false.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/records/records_seats.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"

namespace kuvo::zibapi {

struct TeamRule {
  int64_t ID = 0;
  int64_t Revision = 0;  // sent back as "expectedRevision" with a change
  std::string Kind;
  std::string Lane;                               // "write", "review" or "draft"
  std::optional<std::vector<std::string>> Seats;  // picked in order
  std::string Origin;
  int64_t Uses = 0;
  std::optional<int64_t> LastUsedAt;  // or null
  int64_t UpdatedAt = 0;
};

struct RecentPick {
  int64_t TaskID = 0;
  std::string Title;
  TeamPick Pick;
};

struct Team {
  std::string Preference;                             // "thrifty", "balanced" or "quality"
  std::optional<std::map<std::string, bool>> Guards;  // on or off, by name
  std::optional<std::vector<TeamRule>> Rules;
  // Seats to fall back on per role lane.
  std::optional<std::map<std::string, std::optional<std::vector<std::string>>>> Fallback;
  std::optional<std::map<std::string, bool>> FallbackOwned;  // per lane: the user set it
  std::string FallbackLabel;
  int64_t UpdatedAt = 0;  // the team's version, sent back as "expectedUpdatedAt"
  bool DispatchOn = false;
  std::optional<bool> DraftOn;  // or null: no setting
  std::string DispatchNote;
  std::optional<std::vector<RecentPick>> Recent;  // newest first
};

struct RuleDraft {
  std::string Kind;
  std::string Lane;
  std::optional<std::vector<std::string>> Seats;
  std::string Error;  // why the text failed to become a rule; empty on success
};

// The "dispatch" member of AIRecent.
struct AIRecentDispatch {
  DispatchOwner Owner;
  std::string State;  // "running", "done", "error"
  int64_t StartedAt = 0;
};

struct AIRecent {
  int64_t ID = 0;  // the task
  std::string Title;
  std::optional<AIRecentDispatch> Dispatch;  // or null: the dispatch that used the model
};

struct AIModel {
  std::string Seat;  // the seat that uses this model
  std::string Source;
  std::optional<std::string> Maker;  // or null
  std::string Label;
  std::optional<std::string> Cost;  // or null: cost class
  std::string CostLabel;
  bool CanWrite = false;
  bool ReadOnly = false;
  bool Dispatchable = false;
  std::string State;    // "idle", "working", "error" or "paused" (shown as unavailable)
  bool Paused = false;  // paused by the user, whatever the state
  std::optional<std::string> PauseReason;  // or null
  std::optional<std::vector<std::string>> UsedBy;
  std::optional<AIRecent> Recent;  // or null: its most recent task
};

struct AISource {
  int64_t QuotaAt = 0;
  std::string ID;
  std::string Label;
  std::string Kind;  // "account", "subscription", "free" and the like
  std::string Vendor;
  bool Trusted = false;
  std::string CreditsMode;  // "free-only" or "credits-ok"; empty counts as "credits-ok"
  std::optional<std::vector<QuotaWindow>> Quota;
  bool Paused = false;
  std::optional<std::vector<AIModel>> Models;
};

struct AIs {
  std::optional<std::vector<AISource>> Sources;
};

}  // namespace kuvo::zibapi
