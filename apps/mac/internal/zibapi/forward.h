#pragma once

// Forward declarations of zibapi's public types, for headers that only name
// them.

namespace kuvo::zibapi {

class Client;
class DeviceKey;
class Store;
struct AccessToken;
struct AccountError;
struct Credentials;
struct Error;
struct EventHandlers;
struct MeResponse;
struct PairResponse;
struct Pairing;
struct RelayInfo;
struct Signer;
struct TransportError;

// The engine's records, by family.
// Tasks (records_tasks.h, records_task_detail.h)
struct TaskList;
struct Task;
struct TaskStep;
struct TaskBackground;
struct TaskActual;
struct TaskActualSwitch;
struct TaskDirWait;
struct TaskDirHolder;
struct TaskUsage;
struct TaskTokens;
struct UsagePart;
struct TaskPlan;
struct PlanStep;
struct TaskThen;
struct TaskLock;
struct RuleOffer;
struct TeamPick;
struct PickLane;
struct TaskDetail;
struct TaskTimelineEntry;
struct TimelineCause;
struct TaskReply;
struct CreateTaskRequest;
struct TaskAllow;
struct CreateTaskResponse;
struct TaskMutation;
struct TaskReopened;
struct TaskMoved;
struct TaskSeatSwitched;
struct TaskTerminal;
struct TaskTerminalAttach;
struct TaskDirsResponse;
struct TaskLockOptions;
struct TaskLockChoice;
// Chat, queue and alerts (records_chat.h, records_queue.h)
struct Event;
struct Quote;
struct TaskLine;
struct Attachment;
struct FileInfo;
struct Decision;
struct HistoryPage;
struct SendResponse;
struct Queue;
struct QueueView;
struct QueueItem;
struct Withdrawn;
struct AlertsFrame;
struct Alert;
// Pending items (records_pending.h)
struct PendingList;
struct PendingItem;
struct Approval;
struct Question;
struct QuestionItem;
struct QuestionOption;
struct ApprovalAnswer;
struct QuestionAnswer;
struct CardResult;
// Sessions (records_sessions.h)
struct SessionsResponse;
struct OwnerSession;
struct SessionMessages;
struct SessionMessage;
// Seats (records_seats.h)
struct SeatsResponse;
struct Seat;
struct MainSeat;
struct SeatRoles;
struct SeatModels;
struct ModelOption;
struct SeatPlan;
struct SeatModelResponse;
struct SeatStatusResponse;
struct SeatStatus;
struct Dispatch;
struct DispatchOwner;
struct DispatchToday;
struct DispatchState;
struct Quota;
struct QuotaWindow;
// Team and AI sources (records_team.h)
struct Team;
struct TeamRule;
struct RecentPick;
struct RuleDraft;
struct AIs;
struct AISource;
struct AIModel;
struct AIRecent;
struct AIRecentDispatch;
// Skills (records_skills.h)
struct SkillsResponse;
struct SkillCatalogState;
struct InstalledSkill;
struct SkillCatalogEntry;
struct SkillUses;
struct SkillOrigin;
struct SkillGithubSource;
struct SkillUpdate;
struct SkillWithdrawn;
struct SkillPlanRequest;
struct SkillSource;
struct SkillPlan;
struct SkillFile;
struct SkillReplacement;
// AI accounts (records_accounts.h)
struct AccountsResponse;
struct LocalCLI;
struct Account;
struct AccountSeat;
struct AccountLogin;
struct AccountDispatch;
struct NewAccount;
// Review and research (records_review.h)
struct TodoList;
struct Todo;
struct ReviewInfo;
struct ReviewSearch;
struct ReviewHit;
struct Project;
struct ResearchReport;
struct ResearchSaved;
struct ResearchTakedown;
struct ResearchPublished;
// Outputs, highlights, search and picks (records_outputs.h)
struct Output;
struct Highlights;
struct HighlightsPending;
struct HighlightItem;
struct AppSearch;
struct SearchHit;
struct GitHubDay;
// Toolkit (records_toolkit.h)
struct Toolkit;
struct ToolkitMachine;
struct ToolkitTool;
struct ToolkitCell;
struct ToolkitFork;
// Account link and feedback drafts (records_cloud.h)
struct CloudPending;
struct CloudUsers;
struct CloudUser;
struct CloudUserDevice;
struct FeedbackFrame;
struct FeedbackDraft;
// Shared values (record_values.h)
struct RawJSON;
struct TimeText;

}  // namespace kuvo::zibapi
