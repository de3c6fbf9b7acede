// Field tables of the task records (records_tasks.h, records_task_detail.h).

#include "apps/mac/internal/zibapi/records/records_tasks.h"

#include "apps/mac/internal/zibapi/json_binder.h"
#include "apps/mac/internal/zibapi/record_tables.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"

namespace kuvo::zibapi {

using detail::fields;
using detail::Key;
using detail::kMayBeAbsent;
using detail::kOmitEmpty;
using detail::kOrNull;
using detail::RecordTable;

// --- The task list -----------------------------------------------------------

const RecordTable& TableOf(const TaskList*) {
  using R = TaskList;
  // The list is wrapped in an object under "tasks", not sent as a bare array. With kOrNull an
  // unset list is null, which stays distinct from [] for a list without tasks.
  static constexpr auto kFields = fields<R>(Key<&R::Tasks, kOrNull>{"tasks"});
  static constexpr RecordTable kTable{"zibapi.TaskList", kFields};
  return kTable;
}

// A task is described once and used both in the list and inside TaskDetail, so a change to this
// table changes both.
const RecordTable& TableOf(const Task*) {
  using R = Task;
  // Three rules are mixed here. Keys without a mode, such as "title" and "pinned", are present for
  // every task; kMayBeAbsent drops an unset value such as "plan"; kOmitEmpty drops an empty one
  // such as "gist". No key here uses kOrNull, so an unset member of a task is a missing key and
  // not a null.
  static constexpr auto kFields = fields<R>(
      Key<&R::RuleOffer, kMayBeAbsent>{"ruleOffer"}, Key<&R::Pick, kMayBeAbsent>{"pick"},
      Key<&R::PausedAIs, kOmitEmpty>{"pausedAis"}, Key<&R::Locked, kMayBeAbsent>{"locked"},
      Key<&R::LatestReport>{"latestReport"}, Key<&R::ReportedAt>{"reportedAt"},
      Key<&R::Unseen>{"unseen"}, Key<&R::DisplayState>{"displayState"}, Key<&R::Decide>{"decide"},
      Key<&R::Asks, kOmitEmpty>{"asks"}, Key<&R::Stuck, kOmitEmpty>{"stuck"},
      Key<&R::Gist, kOmitEmpty>{"gist"}, Key<&R::Pinned>{"pinned"}, Key<&R::Later>{"later"},
      Key<&R::ID>{"id"}, Key<&R::Title>{"title"}, Key<&R::Status>{"status"},
      Key<&R::CreatedAt>{"createdAt"}, Key<&R::Dir>{"dir"}, Key<&R::Cwd, kOmitEmpty>{"cwd"},
      Key<&R::CwdAuto, kOmitEmpty>{"cwdAuto"}, Key<&R::Machine, kOmitEmpty>{"machine"},
      Key<&R::Kind>{"kind"}, Key<&R::Seat, kMayBeAbsent>{"seat"},
      Key<&R::Model, kMayBeAbsent>{"model"}, Key<&R::Effort, kMayBeAbsent>{"effort"},
      Key<&R::Step, kMayBeAbsent>{"step"}, Key<&R::TurnAt, kOmitEmpty>{"turnAt"},
      Key<&R::Background, kOmitEmpty>{"background"}, Key<&R::Actual, kMayBeAbsent>{"actual"},
      Key<&R::DirWait, kMayBeAbsent>{"dirWait"}, Key<&R::Usage, kMayBeAbsent>{"usage"},
      Key<&R::Plan, kMayBeAbsent>{"plan"}, Key<&R::Then, kOmitEmpty>{"then"});
  static constexpr RecordTable kTable{"zibapi.Task", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskStep*) {
  using R = TaskStep;
  // Neither key has a mode, so a step that is present has both; a task without one leaves out
  // "step" as a whole.
  static constexpr auto kFields = fields<R>(Key<&R::Summary>{"summary"}, Key<&R::At>{"at"});
  static constexpr RecordTable kTable{"zibapi.TaskStep", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskBackground*) {
  using R = TaskBackground;
  // A background entry without Kind and Service shrinks to "label" and "startedAt", so a reader
  // can't count on "kind" being there.
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind, kOmitEmpty>{"kind"}, Key<&R::Label>{"label"},
                Key<&R::StartedAt>{"startedAt"}, Key<&R::Service, kOmitEmpty>{"service"});
  static constexpr RecordTable kTable{"zibapi.TaskBackground", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskActual*) {
  using R = TaskActual;
  // The two unset forms differ in one object: Effort becomes "effort":null, while Switched leaves
  // no key. Swapping the modes would change what the other side receives though the C++ type
  // stayed the same.
  static constexpr auto kFields =
      fields<R>(Key<&R::Model>{"model"}, Key<&R::Effort, kOrNull>{"effort"},
                Key<&R::Switched, kMayBeAbsent>{"switched"});
  static constexpr RecordTable kTable{"zibapi.TaskActual", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskActualSwitch*) {
  using R = TaskActualSwitch;
  // An object with a single key, not a bare value, so the value sits one level down, under "from".
  static constexpr auto kFields = fields<R>(Key<&R::From>{"from"});
  static constexpr RecordTable kTable{"zibapi.TaskActualSwitch", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskDirWait*) {
  using R = TaskDirWait;
  // Holder has no mode: a wait that is present also carries a "holder" object or value, even if
  // its content is empty.
  static constexpr auto kFields =
      fields<R>(Key<&R::Dir>{"dir"}, Key<&R::Since>{"since"}, Key<&R::Holder>{"holder"});
  static constexpr RecordTable kTable{"zibapi.TaskDirWait", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskDirHolder*) {
  using R = TaskDirHolder;
  // Only "kind" is sure to be there; the other five keys are dropped when empty. A reader should
  // choose by "kind" and treat the rest as extras.
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind>{"kind"}, Key<&R::Task, kOmitEmpty>{"task"},
                Key<&R::Title, kOmitEmpty>{"title"}, Key<&R::Queued, kOmitEmpty>{"queued"},
                Key<&R::Background, kOmitEmpty>{"background"}, Key<&R::Seat, kOmitEmpty>{"seat"});
  static constexpr RecordTable kTable{"zibapi.TaskDirHolder", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskTokens*) {
  using R = TaskTokens;
  // The same four key names also stand directly in TaskUsage and UsagePart, next to their "tokens"
  // key. A renamed count has to be changed in all three tables to stay consistent.
  static constexpr auto kFields =
      fields<R>(Key<&R::Input>{"input"}, Key<&R::Output>{"output"}, Key<&R::CacheRead>{"cacheRead"},
                Key<&R::CacheWrite>{"cacheWrite"});
  static constexpr RecordTable kTable{"zibapi.TaskTokens", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskUsage*) {
  using R = TaskUsage;
  // The four counts are plain keys, so a zero count is written as 0, while "tokens", "parts",
  // "context" and "costUsd" are null when unset. That keeps an unknown cost apart from a cost of
  // 0.
  static constexpr auto kFields =
      fields<R>(Key<&R::Input>{"input"}, Key<&R::Output>{"output"}, Key<&R::CacheRead>{"cacheRead"},
                Key<&R::CacheWrite>{"cacheWrite"}, Key<&R::Tokens, kOrNull>{"tokens"},
                Key<&R::ActiveMs>{"activeMs"}, Key<&R::Unknown>{"unknown"},
                Key<&R::Parts, kOrNull>{"parts"}, Key<&R::Context, kOrNull>{"context"},
                Key<&R::CostUSD, kOrNull>{"costUsd"}, Key<&R::Unpriced>{"unpriced"});
  static constexpr RecordTable kTable{"zibapi.TaskUsage", kFields};
  return kTable;
}

const RecordTable& TableOf(const UsagePart*) {
  using R = UsagePart;
  // Close to TaskUsage but not the same: "activeMs" may be null here and is a plain key there,
  // "costFrom" exists only here, and "context" and "unpriced" only there. The two tables can't be
  // merged without changing the JSON.
  static constexpr auto kFields = fields<R>(
      Key<&R::Input>{"input"}, Key<&R::Output>{"output"}, Key<&R::CacheRead>{"cacheRead"},
      Key<&R::CacheWrite>{"cacheWrite"}, Key<&R::Kind>{"kind"}, Key<&R::Seat, kOrNull>{"seat"},
      Key<&R::Model, kOrNull>{"model"}, Key<&R::Runs>{"runs"}, Key<&R::Unknown>{"unknown"},
      Key<&R::Tokens, kOrNull>{"tokens"}, Key<&R::ActiveMs, kOrNull>{"activeMs"},
      Key<&R::CostUSD, kOrNull>{"costUsd"}, Key<&R::CostFrom, kOrNull>{"costFrom"});
  static constexpr RecordTable kTable{"zibapi.UsagePart", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskPlan*) {
  using R = TaskPlan;
  // Without steps the object is just the two numbers, for example {"done":1,"total":3}; "steps" is
  // then missing rather than [].
  static constexpr auto kFields = fields<R>(Key<&R::Done>{"done"}, Key<&R::Total>{"total"},
                                            Key<&R::Steps, kOmitEmpty>{"steps"});
  static constexpr RecordTable kTable{"zibapi.TaskPlan", kFields};
  return kTable;
}

const RecordTable& TableOf(const PlanStep*) {
  using R = PlanStep;
  // This "done" belongs to one step and is separate from the "done" of the plan around it.
  static constexpr auto kFields = fields<R>(Key<&R::Text>{"text"}, Key<&R::Done>{"done"});
  static constexpr RecordTable kTable{"zibapi.PlanStep", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskThen*) {
  using R = TaskThen;
  // The key "then" in Task is omitted when empty, but an entry that is written has both "id" and
  // "title".
  static constexpr auto kFields = fields<R>(Key<&R::ID>{"id"}, Key<&R::Title>{"title"});
  static constexpr RecordTable kTable{"zibapi.TaskThen", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskLock*) {
  using R = TaskLock;
  // An unset Makers gives {"makers":null}, which differs from no lock at all: in a task or a
  // create request the whole "locked" or "lock" key is then missing.
  static constexpr auto kFields = fields<R>(Key<&R::Makers, kOrNull>{"makers"});
  static constexpr RecordTable kTable{"zibapi.TaskLock", kFields};
  return kTable;
}

const RecordTable& TableOf(const RuleOffer*) {
  using R = RuleOffer;
  // No key has a mode, so an offer carries all four; a missing offer is expressed one level up, by
  // leaving "ruleOffer" out of the task.
  static constexpr auto kFields = fields<R>(Key<&R::Kind>{"kind"}, Key<&R::Lane>{"lane"},
                                            Key<&R::Seat>{"seat"}, Key<&R::Label>{"label"});
  static constexpr RecordTable kTable{"zibapi.RuleOffer", kFields};
  return kTable;
}

const RecordTable& TableOf(const TeamPick*) {
  using R = TeamPick;
  // Apart from "by", the keys are null when unset, so the object keeps its four keys for any kind
  // of pick.
  static constexpr auto kFields =
      fields<R>(Key<&R::Kind, kOrNull>{"kind"}, Key<&R::By>{"by"}, Key<&R::Rule, kOrNull>{"rule"},
                Key<&R::Lanes, kOrNull>{"lanes"});
  static constexpr RecordTable kTable{"zibapi.TeamPick", kFields};
  return kTable;
}

const RecordTable& TableOf(const PickLane*) {
  using R = PickLane;
  // A lane without a seat says "seat":null and still gives its "reason" and "byDefault". In
  // RuleOffer the same key has no mode and so no null form for an unset seat.
  static constexpr auto kFields = fields<R>(
      Key<&R::Seat, kOrNull>{"seat"}, Key<&R::Reason>{"reason"}, Key<&R::ByDefault>{"byDefault"});
  static constexpr RecordTable kTable{"zibapi.PickLane", kFields};
  return kTable;
}

// --- Task detail ----------------------------------------------------------------

const RecordTable& TableOf(const TaskDetail*) {
  using R = TaskDetail;
  // The task sits whole under "task", with the keys of the Task table, and not merged with the
  // timeline at the top level. An unset timeline is null, an empty one [].
  static constexpr auto kFields =
      fields<R>(Key<&R::Task>{"task"}, Key<&R::Timeline, kOrNull>{"timeline"});
  static constexpr RecordTable kTable{"zibapi.TaskDetail", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskTimelineEntry*) {
  using R = TaskTimelineEntry;
  // Kind, At and Text are the only keys sure to be present; an entry with nothing else has exactly
  // these three. Reply uses the same mode as the std::optional Cause although it is Boxed: the
  // heap box is a matter of C++ storage, and in JSON both are nested objects or missing keys. ID
  // is omitted at 0, so a missing "id" decodes to the member's default of 0.
  static constexpr auto kFields = fields<R>(
      Key<&R::Kind>{"kind"}, Key<&R::At>{"at"}, Key<&R::Text>{"text"},
      Key<&R::ID, kOmitEmpty>{"id"}, Key<&R::Status, kOmitEmpty>{"status"},
      Key<&R::Attachments, kOmitEmpty>{"attachments"}, Key<&R::Files, kOmitEmpty>{"files"},
      Key<&R::Note, kOmitEmpty>{"note"}, Key<&R::Cause, kMayBeAbsent>{"cause"},
      Key<&R::Ref, kOmitEmpty>{"ref"}, Key<&R::Reply, kMayBeAbsent>{"reply"},
      Key<&R::Handoff, kOmitEmpty>{"handoff"}, Key<&R::Outputs, kOmitEmpty>{"outputs"});
  static constexpr RecordTable kTable{"zibapi.TaskTimelineEntry", kFields};
  return kTable;
}

const RecordTable& TableOf(const TimelineCause*) {
  using R = TimelineCause;
  // EventID is spelled "eventId" in JSON; the member keeps the capitals. At has no mode, so a time
  // of 0 is written as 0.
  static constexpr auto kFields = fields<R>(Key<&R::EventID>{"eventId"}, Key<&R::At>{"at"});
  static constexpr RecordTable kTable{"zibapi.TimelineCause", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskReply*) {
  using R = TaskReply;
  // Ref is written even when empty, because it is the one value a reply can't do without. A time
  // of 0 is dropped here, while TimelineCause writes it under the same key.
  static constexpr auto kFields = fields<R>(
      Key<&R::Ref>{"ref"}, Key<&R::Kind, kOmitEmpty>{"kind"}, Key<&R::At, kOmitEmpty>{"at"},
      Key<&R::Text, kOmitEmpty>{"text"}, Key<&R::Quote, kOmitEmpty>{"quote"});
  static constexpr RecordTable kTable{"zibapi.TaskReply", kFields};
  return kTable;
}

// --- Task requests and replies ------------------------------------------------------

const RecordTable& TableOf(const CreateTaskRequest*) {
  using R = CreateTaskRequest;
  // Prompt is the only key without a mode, so a request that sets nothing else is {"prompt":"..."}
  // and one with an empty prompt still carries "prompt":"". Allow and Lock depend on the optional
  // being set, not on its content: a set Allow with no lanes is still sent, with three nulls.
  static constexpr auto kFields = fields<R>(
      Key<&R::Title, kOmitEmpty>{"title"}, Key<&R::Prompt>{"prompt"},
      Key<&R::Cwd, kOmitEmpty>{"cwd"}, Key<&R::Seat, kOmitEmpty>{"seat"},
      Key<&R::Kind, kOmitEmpty>{"kind"}, Key<&R::Allow, kMayBeAbsent>{"allow"},
      Key<&R::Model, kOmitEmpty>{"model"}, Key<&R::Effort, kOmitEmpty>{"effort"},
      Key<&R::Attachments, kOmitEmpty>{"attachments"}, Key<&R::Lock, kMayBeAbsent>{"lock"});
  static constexpr RecordTable kTable{"zibapi.CreateTaskRequest", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskAllow*) {
  using R = TaskAllow;
  // Each lane is written even when unset, so a set Allow with only Write filled gives
  // {"write":"a","review":null,"draft":null}.
  static constexpr auto kFields =
      fields<R>(Key<&R::Write, kOrNull>{"write"}, Key<&R::Review, kOrNull>{"review"},
                Key<&R::Draft, kOrNull>{"draft"});
  static constexpr RecordTable kTable{"zibapi.TaskAllow", kFields};
  return kTable;
}

const RecordTable& TableOf(const CreateTaskResponse*) {
  using R = CreateTaskResponse;
  // The table can't demand a positive id: ID starts at 0, and a reply with "id":0 gives the same
  // record. The caller has to check the value.
  static constexpr auto kFields = fields<R>(Key<&R::ID>{"id"});
  static constexpr RecordTable kTable{"zibapi.CreateTaskResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskMoved*) {
  using R = TaskMoved;
  // Changed and Restart are written even when false, so the reply says outright that nothing
  // changed.
  static constexpr auto kFields =
      fields<R>(Key<&R::Cwd>{"cwd"}, Key<&R::Changed>{"changed"}, Key<&R::Restart>{"restart"});
  static constexpr RecordTable kTable{"zibapi.TaskMoved", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskSeatSwitched*) {
  using R = TaskSeatSwitched;
  // Model and Effort are null when the seat has none set; the same two keys in a Task are left out
  // instead. Code that copies them into a task has to keep that difference in mind.
  static constexpr auto kFields = fields<R>(Key<&R::Seat>{"seat"}, Key<&R::Model, kOrNull>{"model"},
                                            Key<&R::Effort, kOrNull>{"effort"},
                                            Key<&R::Changed>{"changed"}, Key<&R::Resume>{"resume"});
  static constexpr RecordTable kTable{"zibapi.TaskSeatSwitched", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskTerminal*) {
  using R = TaskTerminal;
  // A terminal that isn't live keeps all its keys: the strings may be empty, and "machine" and
  // "attach" are null. A missing key is therefore not the sign of a closed terminal; "state" is.
  static constexpr auto kFields =
      fields<R>(Key<&R::State>{"state"}, Key<&R::Status>{"status"}, Key<&R::Terminal>{"terminal"},
                Key<&R::Text>{"text"}, Key<&R::Host>{"host"}, Key<&R::Machine, kOrNull>{"machine"},
                Key<&R::Attach, kOrNull>{"attach"});
  static constexpr RecordTable kTable{"zibapi.TaskTerminal", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskTerminalAttach*) {
  using R = TaskTerminalAttach;
  // Bin and SSH are null one by one, so an attach object may name a session with no program or no
  // login target. That differs from "attach":null in TaskTerminal, where there is no session to
  // name.
  static constexpr auto kFields = fields<R>(
      Key<&R::Session>{"session"}, Key<&R::Bin, kOrNull>{"bin"}, Key<&R::SSH, kOrNull>{"ssh"});
  static constexpr RecordTable kTable{"zibapi.TaskTerminalAttach", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskDirsResponse*) {
  using R = TaskDirsResponse;
  // The list is wrapped in an object, so further keys can stand beside "dirs" without changing its
  // form.
  static constexpr auto kFields = fields<R>(Key<&R::Dirs, kOrNull>{"dirs"});
  static constexpr RecordTable kTable{"zibapi.TaskDirsResponse", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskLockOptions*) {
  using R = TaskLockOptions;
  // Makers here holds whole TaskLockChoice objects, while "makers" in TaskLock takes the Maker
  // values picked from them. The shared key name doesn't mean a shared form.
  static constexpr auto kFields =
      fields<R>(Key<&R::Makers, kOrNull>{"makers"}, Key<&R::Notice, kOrNull>{"notice"});
  static constexpr RecordTable kTable{"zibapi.TaskLockOptions", kFields};
  return kTable;
}

const RecordTable& TableOf(const TaskLockChoice*) {
  using R = TaskLockChoice;
  // Lead and Dispatch are independent: a maker may have an empty or null "lead" and still list
  // seats under "dispatch".
  static constexpr auto kFields =
      fields<R>(Key<&R::Maker>{"maker"}, Key<&R::Label>{"label"}, Key<&R::Lead, kOrNull>{"lead"},
                Key<&R::Dispatch, kOrNull>{"dispatch"});
  static constexpr RecordTable kTable{"zibapi.TaskLockChoice", kFields};
  return kTable;
}

// These lines match the tables above one for one, from both headers. TaskMutation and TaskReopened
// have neither a table nor a line here, as they are filled by hand from replies. Each
// instantiation compiles the codec's members for that record in this file, so a table that doesn't
// fit its record shows up when this file is built.
template struct detail::RecordCodec<TaskList>;
template struct detail::RecordCodec<Task>;
template struct detail::RecordCodec<TaskStep>;
template struct detail::RecordCodec<TaskBackground>;
template struct detail::RecordCodec<TaskActual>;
template struct detail::RecordCodec<TaskActualSwitch>;
template struct detail::RecordCodec<TaskDirWait>;
template struct detail::RecordCodec<TaskDirHolder>;
template struct detail::RecordCodec<TaskUsage>;
template struct detail::RecordCodec<TaskTokens>;
template struct detail::RecordCodec<UsagePart>;
template struct detail::RecordCodec<TaskPlan>;
template struct detail::RecordCodec<PlanStep>;
template struct detail::RecordCodec<TaskThen>;
template struct detail::RecordCodec<TaskLock>;
template struct detail::RecordCodec<RuleOffer>;
template struct detail::RecordCodec<TeamPick>;
template struct detail::RecordCodec<PickLane>;
// From here on the records come from records_task_detail.h, which is why this file includes it
// besides its own header.
template struct detail::RecordCodec<TaskDetail>;
template struct detail::RecordCodec<TaskTimelineEntry>;
template struct detail::RecordCodec<TimelineCause>;
template struct detail::RecordCodec<TaskReply>;
template struct detail::RecordCodec<CreateTaskRequest>;
template struct detail::RecordCodec<TaskAllow>;
template struct detail::RecordCodec<CreateTaskResponse>;
template struct detail::RecordCodec<TaskMoved>;
template struct detail::RecordCodec<TaskSeatSwitched>;
template struct detail::RecordCodec<TaskTerminal>;
template struct detail::RecordCodec<TaskTerminalAttach>;
template struct detail::RecordCodec<TaskDirsResponse>;
template struct detail::RecordCodec<TaskLockOptions>;
template struct detail::RecordCodec<TaskLockChoice>;

}  // namespace kuvo::zibapi
