#pragma once

// Package-private: the field table of every record with a JSON form, one
// declaration per record, grouped by the family file that defines it. The
// binder (json_binder.h) finds a nested record's table through these.

#include "apps/mac/internal/zibapi/forward.h"

namespace kuvo::zibapi {

namespace detail {
struct RecordTable;
}  // namespace detail

// device_replies.cpp
const detail::RecordTable& TableOf(const MeResponse*);
const detail::RecordTable& TableOf(const PairResponse*);

// records_tasks.cpp
const detail::RecordTable& TableOf(const TaskList*);
const detail::RecordTable& TableOf(const Task*);
const detail::RecordTable& TableOf(const TaskStep*);
const detail::RecordTable& TableOf(const TaskBackground*);
const detail::RecordTable& TableOf(const TaskActual*);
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
const detail::RecordTable& TableOf(const PendingItem*);
const detail::RecordTable& TableOf(const Approval*);
const detail::RecordTable& TableOf(const Question*);
const detail::RecordTable& TableOf(const QuestionItem*);
const detail::RecordTable& TableOf(const QuestionOption*);
const detail::RecordTable& TableOf(const ApprovalAnswer*);
const detail::RecordTable& TableOf(const QuestionAnswer*);

}  // namespace kuvo::zibapi
