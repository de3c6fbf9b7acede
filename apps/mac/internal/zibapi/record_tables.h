/*
 * Maps a record type to its field table at compile time through one overloaded function, TableOf.
 * The unnamed pointer parameter is only a tag: its static type selects the overload, and since
 * these are ordinary functions, the choice costs no runtime lookup. Generic code that knows a type
 * T can call TableOf with a null const T* and needs no T object. The declarations come before the
 * tables that use them, so a record in one family can nest a record from another whatever order
 * the sources are built in.
 */
#pragma once

// Package-private: the field table of every record with a JSON form, one
// declaration per record, grouped by the family file that defines it. The
// binder (json_binder.h) finds a nested record's table through these.

#include "apps/mac/internal/zibapi/forward.h"

namespace kuvo::zibapi {

namespace detail {
// Declared without a body, which is enough for functions that return it by reference. Code that
// reads a table's contents needs the full definition, but code that only passes the reference on
// does not.
struct RecordTable;
}  // namespace detail

// device_replies.cpp
const detail::RecordTable& TableOf(const MeResponse*);
// The return is a const reference, so callers share the table that the definition hands out and
// cannot change it through this handle. The definition must therefore refer to something that
// outlives the call, never to a local variable.
const detail::RecordTable& TableOf(const PairResponse*);

// records_tasks.cpp
const detail::RecordTable& TableOf(const TaskList*);
// Worked example: TableOf(static_cast<const Task*>(nullptr)) selects this overload. A plain Task*
// also lands here by adding const, whereas a bare nullptr is ambiguous because it converts equally
// well to all the overloads.
const detail::RecordTable& TableOf(const Task*);
const detail::RecordTable& TableOf(const TaskStep*);
const detail::RecordTable& TableOf(const TaskBackground*);
const detail::RecordTable& TableOf(const TaskActual*);
// TaskActualSwitch and TaskActual are separate tags although one name extends the other. Pointers
// to unrelated classes do not convert to one another, so a record without its own overload stops
// the build instead of borrowing a similar record's table.
const detail::RecordTable& TableOf(const TaskActualSwitch*);
const detail::RecordTable& TableOf(const TaskDirWait*);
const detail::RecordTable& TableOf(const TaskDirHolder*);
const detail::RecordTable& TableOf(const TaskUsage*);
const detail::RecordTable& TableOf(const TaskTokens*);
const detail::RecordTable& TableOf(const UsagePart*);
const detail::RecordTable& TableOf(const TaskPlan*);
const detail::RecordTable& TableOf(const PlanStep*);
const detail::RecordTable& TableOf(const TaskThen*);
const detail::RecordTable& TableOf(const TaskLock*);
const detail::RecordTable& TableOf(const RuleOffer*);
const detail::RecordTable& TableOf(const TeamPick*);
const detail::RecordTable& TableOf(const PickLane*);
// Each overload has the same return type, so the compiler cannot tell when a body returns some
// other record's table. When adding a definition by copying a neighbour, check that the parameter
// type and the table returned still belong together.
const detail::RecordTable& TableOf(const TaskDetail*);
const detail::RecordTable& TableOf(const TaskTimelineEntry*);
const detail::RecordTable& TableOf(const TimelineCause*);
const detail::RecordTable& TableOf(const TaskReply*);
const detail::RecordTable& TableOf(const CreateTaskRequest*);
const detail::RecordTable& TableOf(const TaskAllow*);
const detail::RecordTable& TableOf(const CreateTaskResponse*);
const detail::RecordTable& TableOf(const TaskMoved*);
const detail::RecordTable& TableOf(const TaskSeatSwitched*);
const detail::RecordTable& TableOf(const TaskTerminal*);
const detail::RecordTable& TableOf(const TaskTerminalAttach*);
const detail::RecordTable& TableOf(const TaskDirsResponse*);
const detail::RecordTable& TableOf(const TaskLockOptions*);
const detail::RecordTable& TableOf(const TaskLockChoice*);

// records_chat.cpp
const detail::RecordTable& TableOf(const Event*);
// Quote here and Quota in the seats group differ by one letter and are both valid tags, so a typo
// between them can compile and select the wrong table.
const detail::RecordTable& TableOf(const Quote*);
const detail::RecordTable& TableOf(const TaskLine*);
const detail::RecordTable& TableOf(const Attachment*);
const detail::RecordTable& TableOf(const FileInfo*);
const detail::RecordTable& TableOf(const HistoryPage*);
const detail::RecordTable& TableOf(const SendResponse*);
const detail::RecordTable& TableOf(const Queue*);
const detail::RecordTable& TableOf(const QueueView*);
const detail::RecordTable& TableOf(const QueueItem*);
const detail::RecordTable& TableOf(const Withdrawn*);
const detail::RecordTable& TableOf(const AlertsFrame*);
const detail::RecordTable& TableOf(const Alert*);

// records_pending.cpp
const detail::RecordTable& TableOf(const PendingList*);
// A list and its element are separate tags. For a field holding a container of PendingItem, the
// lookup must use the element type, since a pointer to the container matches no overload here.
const detail::RecordTable& TableOf(const PendingItem*);
const detail::RecordTable& TableOf(const Approval*);
const detail::RecordTable& TableOf(const Question*);
const detail::RecordTable& TableOf(const QuestionItem*);
const detail::RecordTable& TableOf(const QuestionOption*);
const detail::RecordTable& TableOf(const ApprovalAnswer*);
const detail::RecordTable& TableOf(const QuestionAnswer*);

// records_sessions.cpp
const detail::RecordTable& TableOf(const SessionsResponse*);
const detail::RecordTable& TableOf(const OwnerSession*);
const detail::RecordTable& TableOf(const SessionMessages*);
const detail::RecordTable& TableOf(const SessionMessage*);

// records_seats.cpp
const detail::RecordTable& TableOf(const SeatsResponse*);
// A definition has to sit in namespace kuvo::zibapi with exactly this signature. Placed in an
// unnamed or nested namespace it becomes a different function, and calls resolved through this
// declaration fail at link time.
const detail::RecordTable& TableOf(const Seat*);
const detail::RecordTable& TableOf(const MainSeat*);
const detail::RecordTable& TableOf(const SeatRoles*);
const detail::RecordTable& TableOf(const SeatModels*);
const detail::RecordTable& TableOf(const ModelOption*);
const detail::RecordTable& TableOf(const SeatPlan*);
const detail::RecordTable& TableOf(const SeatModelResponse*);
const detail::RecordTable& TableOf(const SeatStatusResponse*);
const detail::RecordTable& TableOf(const SeatStatus*);
const detail::RecordTable& TableOf(const Dispatch*);
const detail::RecordTable& TableOf(const DispatchOwner*);
const detail::RecordTable& TableOf(const DispatchToday*);
const detail::RecordTable& TableOf(const DispatchState*);
const detail::RecordTable& TableOf(const Quota*);
const detail::RecordTable& TableOf(const QuotaWindow*);

// records_team.cpp
const detail::RecordTable& TableOf(const Team*);
const detail::RecordTable& TableOf(const TeamRule*);
const detail::RecordTable& TableOf(const RecentPick*);
const detail::RecordTable& TableOf(const RuleDraft*);
const detail::RecordTable& TableOf(const AIs*);
const detail::RecordTable& TableOf(const AISource*);
const detail::RecordTable& TableOf(const AIModel*);
const detail::RecordTable& TableOf(const AIRecent*);
const detail::RecordTable& TableOf(const AIRecentDispatch*);

// records_skills.cpp
const detail::RecordTable& TableOf(const SkillsResponse*);
// A new record needs both a declaration here and a definition in its family's source. With only
// the declaration, the code still compiles, and the linker complains once something calls it.
const detail::RecordTable& TableOf(const SkillCatalogState*);
const detail::RecordTable& TableOf(const InstalledSkill*);
const detail::RecordTable& TableOf(const SkillCatalogEntry*);
const detail::RecordTable& TableOf(const SkillUses*);
const detail::RecordTable& TableOf(const SkillOrigin*);
const detail::RecordTable& TableOf(const SkillGithubSource*);
const detail::RecordTable& TableOf(const SkillUpdate*);
const detail::RecordTable& TableOf(const SkillWithdrawn*);
const detail::RecordTable& TableOf(const SkillPlanRequest*);
const detail::RecordTable& TableOf(const SkillSource*);
const detail::RecordTable& TableOf(const SkillPlan*);
const detail::RecordTable& TableOf(const SkillFile*);
const detail::RecordTable& TableOf(const SkillReplacement*);

// records_accounts.cpp
const detail::RecordTable& TableOf(const AccountsResponse*);
const detail::RecordTable& TableOf(const LocalCLI*);
const detail::RecordTable& TableOf(const Account*);
const detail::RecordTable& TableOf(const AccountSeat*);
const detail::RecordTable& TableOf(const AccountLogin*);
const detail::RecordTable& TableOf(const AccountDispatch*);
const detail::RecordTable& TableOf(const NewAccount*);

// records_review.cpp
const detail::RecordTable& TableOf(const TodoList*);
// These functions are neither templates nor inline, so their bodies belong in a single source
// file. A body written in this header would be defined again by each source that includes it.
const detail::RecordTable& TableOf(const Todo*);
const detail::RecordTable& TableOf(const ReviewInfo*);
const detail::RecordTable& TableOf(const ReviewSearch*);
const detail::RecordTable& TableOf(const ReviewHit*);
const detail::RecordTable& TableOf(const Project*);
const detail::RecordTable& TableOf(const ResearchReport*);
const detail::RecordTable& TableOf(const ResearchSaved*);
const detail::RecordTable& TableOf(const ResearchTakedown*);
const detail::RecordTable& TableOf(const ResearchPublished*);

// records_outputs.cpp
const detail::RecordTable& TableOf(const Output*);
const detail::RecordTable& TableOf(const Highlights*);
const detail::RecordTable& TableOf(const HighlightsPending*);
const detail::RecordTable& TableOf(const HighlightItem*);
const detail::RecordTable& TableOf(const AppSearch*);
const detail::RecordTable& TableOf(const SearchHit*);
const detail::RecordTable& TableOf(const GitHubDay*);

// records_toolkit.cpp
const detail::RecordTable& TableOf(const Toolkit*);
const detail::RecordTable& TableOf(const ToolkitMachine*);
const detail::RecordTable& TableOf(const ToolkitTool*);
const detail::RecordTable& TableOf(const ToolkitCell*);
const detail::RecordTable& TableOf(const ToolkitFork*);

// records_cloud.cpp
const detail::RecordTable& TableOf(const CloudPending*);
const detail::RecordTable& TableOf(const CloudUsers*);
const detail::RecordTable& TableOf(const CloudUser*);
const detail::RecordTable& TableOf(const CloudUserDevice*);
const detail::RecordTable& TableOf(const FeedbackFrame*);
const detail::RecordTable& TableOf(const FeedbackDraft*);

}  // namespace kuvo::zibapi
