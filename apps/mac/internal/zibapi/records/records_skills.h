#pragma once

// Skills: the installed ones and the store catalog (SkillsResponse), and the
// plan of an install or update with its request. Keys and rules as in
// records_tasks.h.
//
// Thread contract: plain values, safe anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/record_values.h"

namespace kuvo::zibapi {

struct SkillUses {
  std::optional<std::vector<std::string>> Scripts;
  std::string Network;    // its network use
  std::string Secrets;    // its use of secrets
  bool Declared = false;  // the skill declared these itself
  std::optional<std::vector<std::string>> Notes;
  std::optional<std::vector<std::string>> Hints;
};

struct SkillGithubSource {
  std::string URL;  // the address given
  std::string Owner;
  std::string Repo;
  std::string Commit;  // commit installed
  std::string Path;    // path inside the repository
};

struct SkillOrigin {
  std::string Kind;                         // "store", "folder", "github" or "own"
  std::optional<SkillGithubSource> Source;  // may be absent: with "github"
  int64_t Version = 0;                      // omitted when empty
  std::string SHA256;                       // omitted when empty
};

struct SkillUpdate {
  int64_t Version = 0;  // the newer version
};

struct SkillWithdrawn {
  std::string Reason;
  bool Blocked = false;  // blocked from running
};

struct InstalledSkill {
  std::string Name;                  // its key
  std::optional<std::string> Title;  // or null
  std::string Description;
  std::string Dir;
  bool Linked = false;  // the folder is a link to elsewhere
  std::string Group;
  SkillOrigin Origin;
  bool Enabled = false;
  SkillUses Uses;
  bool Changed = false;                             // its files changed since install
  std::optional<std::string> Problem;               // or null: "invalid", "too-many"...
  std::optional<SkillUpdate> Update;                // or null: a newer version exists
  std::optional<zibapi::SkillWithdrawn> Withdrawn;  // or null: the store withdrew it
};

struct SkillCatalogEntry {
  std::string Name;
  std::string Title;
  std::string Description;
  int64_t Version = 0;
  std::string SHA256;  // of its package, in hex
  int64_t Bytes = 0;   // size of its package
  SkillUses Uses;
  int64_t MinAPI = 0;  // the lowest engine interface version it needs
};

// The "catalog" member of SkillsResponse.
struct SkillCatalogState {
  std::optional<std::string> FetchedAt;  // or null: when it was fetched, as text
  std::optional<std::string> Error;      // or null: why fetching failed
};

struct SkillsResponse {
  bool Managed = false;  // the engine manages the skills folder
  std::optional<std::vector<InstalledSkill>> Installed;
  std::optional<std::vector<SkillCatalogEntry>> Available;
  SkillCatalogState Catalog;
};

// Where to install from; exactly one member is set.
struct SkillSource {
  std::string Store;   // omitted when empty: a skill name in the store
  std::string Path;    // omitted when empty: a folder on this machine
  std::string Github;  // omitted when empty: a GitHub address
};

// Body of planning an install or update.
struct SkillPlanRequest {
  std::optional<SkillSource> From;  // may be absent: install from here
  std::string Update;               // omitted when empty: or update this installed skill
};

struct SkillFile {
  std::string Path;  // inside the skill
  int64_t Bytes = 0;
};

struct SkillReplacement {
  std::string Group;
  std::optional<int64_t> Version;  // or null
  bool Changed = false;            // its files were changed locally
};

struct SkillPlan {
  std::string ID;  // sent back to apply the plan
  std::string Name;
  std::string Description;
  SkillOrigin Origin;
  std::optional<std::vector<SkillFile>> Files;
  int64_t Bytes = 0;  // their total size
  SkillUses Uses;
  std::optional<SkillReplacement> Replaces;         // or null
  std::optional<std::vector<std::string>> Confirm;  // sent back as "confirmed"
};

}  // namespace kuvo::zibapi
