// Field tables of the skill records (records_skills.h).

#include "apps/mac/internal/zibapi/records/records_skills.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// Describes the JSON form of the skill list, of the store catalog and of install plans, one table
// per record. A nested record is just a member in its parent's table; its own keys stand in its
// own TableOf overload, so a shared record such as SkillUses has the same form in an installed
// skill, a catalog entry and a plan. The mode on each key decides what an unset value becomes: a
// null, a missing key or, without a mode, the plain empty value.
const RecordTable& TableOf(const SkillsResponse*) {
  using R = SkillsResponse;
  // Installed and Available keep null apart from an empty list: an unset optional gives null, an
  // empty vector gives []. Catalog is a plain member, so its object is present even when nothing
  // was fetched.
  static constexpr auto kFields =
      fields<R>(Key<&R::Managed>{"managed"}, Key<&R::Installed, kOrNull>{"installed"},
                Key<&R::Available, kOrNull>{"available"}, Key<&R::Catalog>{"catalog"});
  static constexpr RecordTable kTable{"zibapi.SkillsResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillCatalogState*) {
  using R = SkillCatalogState;
  // Both keys stay in the object when unset, so a failed first fetch reads
  // {"fetchedAt":null,"error":"offline"}.
  static constexpr auto kFields =
      fields<R>(Key<&R::FetchedAt, kOrNull>{"fetchedAt"}, Key<&R::Error, kOrNull>{"error"});
  static constexpr RecordTable kTable{"zibapi.SkillCatalogState", kFields};
  return kTable;
}

const RecordTable& TableOf(const InstalledSkill*) {
  using R = InstalledSkill;
  // The unset optionals here become null rather than vanish, so an installed skill has the same
  // thirteen keys whatever its state. The "update" value is an object, {"version":4}, unlike the
  // string under the same key in SkillPlanRequest.
  static constexpr auto kFields = fields<R>(
      Key<&R::Name>{"name"}, Key<&R::Title, kOrNull>{"title"}, Key<&R::Description>{"description"},
      Key<&R::Dir>{"dir"}, Key<&R::Linked>{"linked"}, Key<&R::Group>{"group"},
      Key<&R::Origin>{"origin"}, Key<&R::Enabled>{"enabled"}, Key<&R::Uses>{"uses"},
      Key<&R::Changed>{"changed"}, Key<&R::Problem, kOrNull>{"problem"},
      Key<&R::Update, kOrNull>{"update"}, Key<&R::Withdrawn, kOrNull>{"withdrawn"});
  static constexpr RecordTable kTable{"zibapi.InstalledSkill", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillCatalogEntry*) {
  using R = SkillCatalogEntry;
  // The key strings are the contract, not the member names: MinAPI is "minApi" and SHA256 is
  // "sha256", so a key can't be derived from its member by a simple rule.
  static constexpr auto kFields =
      fields<R>(Key<&R::Name>{"name"}, Key<&R::Title>{"title"}, Key<&R::Description>{"description"},
                Key<&R::Version>{"version"}, Key<&R::SHA256>{"sha256"}, Key<&R::Bytes>{"bytes"},
                Key<&R::Uses>{"uses"}, Key<&R::MinAPI>{"minApi"});
  static constexpr RecordTable kTable{"zibapi.SkillCatalogEntry", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillUses*) {
  using R = SkillUses;
  static constexpr auto kFields =
      fields<R>(Key<&R::Scripts, kOrNull>{"scripts"}, Key<&R::Network>{"network"},
                Key<&R::Secrets>{"secrets"}, Key<&R::Declared>{"declared"},
                Key<&R::Notes, kOrNull>{"notes"}, Key<&R::Hints, kOrNull>{"hints"});
  static constexpr RecordTable kTable{"zibapi.SkillUses", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillOrigin*) {
  using R = SkillOrigin;
  // Only "kind" is sure to be present: a skill of one's own is just {"kind":"own"}. Since Version
  // is a plain integer omitted at 0, a version of 0 and no version look the same in the JSON.
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind>{"kind"}, Key<&R::Source, kMayBeAbsent>{"source"},
                Key<&R::Version, kOmitEmpty>{"version"}, Key<&R::SHA256, kOmitEmpty>{"sha256"});
  static constexpr RecordTable kTable{"zibapi.SkillOrigin", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillGithubSource*) {
  using R = SkillGithubSource;
  static constexpr auto kFields =
      fields<R>(Key<&R::URL>{"url"}, Key<&R::Owner>{"owner"}, Key<&R::Repo>{"repo"},
                Key<&R::Commit>{"commit"}, Key<&R::Path>{"path"});
  static constexpr RecordTable kTable{"zibapi.SkillGithubSource", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillUpdate*) {
  using R = SkillUpdate;
  static constexpr auto kFields = fields<R>(Key<&R::Version>{"version"});
  static constexpr RecordTable kTable{"zibapi.SkillUpdate", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillWithdrawn*) {
  using R = SkillWithdrawn;
  static constexpr auto kFields = fields<R>(Key<&R::Reason>{"reason"}, Key<&R::Blocked>{"blocked"});
  static constexpr RecordTable kTable{"zibapi.SkillWithdrawn", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillPlanRequest*) {
  using R = SkillPlanRequest;
  // From drops out only when the optional is unset; a set but blank SkillSource would still be
  // written as an object. An update request is thus {"update":"pdf"} with no "from".
  static constexpr auto kFields =
      fields<R>(Key<&R::From, kMayBeAbsent>{"from"}, Key<&R::Update, kOmitEmpty>{"update"});
  static constexpr RecordTable kTable{"zibapi.SkillPlanRequest", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillSource*) {
  using R = SkillSource;
  // With all three omitted when empty, the member that is set is the only key written. The table
  // doesn't enforce that exactly one is set; the caller has to.
  static constexpr auto kFields =
      fields<R>(Key<&R::Store, kOmitEmpty>{"store"}, Key<&R::Path, kOmitEmpty>{"path"},
                Key<&R::Github, kOmitEmpty>{"github"});
  static constexpr RecordTable kTable{"zibapi.SkillSource", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillPlan*) {
  using R = SkillPlan;
  // For a skill that replaces nothing, "replaces" is null and not missing. Files and Confirm
  // likewise give null when unset and [] when set but empty.
  static constexpr auto kFields =
      fields<R>(Key<&R::ID>{"id"}, Key<&R::Name>{"name"}, Key<&R::Description>{"description"},
                Key<&R::Origin>{"origin"}, Key<&R::Files, kOrNull>{"files"},
                Key<&R::Bytes>{"bytes"}, Key<&R::Uses>{"uses"},
                Key<&R::Replaces, kOrNull>{"replaces"}, Key<&R::Confirm, kOrNull>{"confirm"});
  static constexpr RecordTable kTable{"zibapi.SkillPlan", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillFile*) {
  using R = SkillFile;
  static constexpr auto kFields = fields<R>(Key<&R::Path>{"path"}, Key<&R::Bytes>{"bytes"});
  static constexpr RecordTable kTable{"zibapi.SkillFile", kFields};
  return kTable;
}

const RecordTable& TableOf(const SkillReplacement*) {
  using R = SkillReplacement;
  // Version is optional here and becomes null when unset, whereas SkillOrigin leaves the same key
  // out. A reader of both has to handle both forms.
  static constexpr auto kFields = fields<R>(
      Key<&R::Group>{"group"}, Key<&R::Version, kOrNull>{"version"}, Key<&R::Changed>{"changed"});
  static constexpr RecordTable kTable{"zibapi.SkillReplacement", kFields};
  return kTable;
}

// The list matches the tables above one for one, nested records included; a record added to this
// file needs its table and its line here.
template struct detail::RecordCodec<SkillsResponse>;
template struct detail::RecordCodec<SkillCatalogState>;
template struct detail::RecordCodec<InstalledSkill>;
template struct detail::RecordCodec<SkillCatalogEntry>;
template struct detail::RecordCodec<SkillUses>;
template struct detail::RecordCodec<SkillOrigin>;
template struct detail::RecordCodec<SkillGithubSource>;
template struct detail::RecordCodec<SkillUpdate>;
template struct detail::RecordCodec<SkillWithdrawn>;
template struct detail::RecordCodec<SkillPlanRequest>;
template struct detail::RecordCodec<SkillSource>;
template struct detail::RecordCodec<SkillPlan>;
template struct detail::RecordCodec<SkillFile>;
template struct detail::RecordCodec<SkillReplacement>;

}  // namespace kuvo::zibapi
