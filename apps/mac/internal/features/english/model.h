#pragma once

// The practice model: the whole state of the English-practice page and the
// only place that talks to the engine's "english" plug-in. It runs a round:
// asks for a batch of items, builds the round's screens, keeps the typing
// state of the current one, counts keys, failures and successes, plays the
// feedback sounds and the pronunciation, moves on on timers, records every
// finished sentence, saves the place in the round and computes the result.
// It also loads what the entry screen needs (entry.cpp).
//
//   auto m = std::make_unique<Model>(fc);
//   m->UseSettings(defaultSettingsFile());
//   m->Start("word");  // the answer arrives through fc.Update
//
// Thread contract: every field and operation belongs to the UI thread, except
// the job queue (under mu), `live` (atomic), and fc, Voice and Sound, which
// are set once. Background work never writes a field: it hands its result
// back through fc.Update, whose function checks turn, Phase and Settled again.
// The model must outlive the work it started (the page lives for the process).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/features/english/items.h"
#include "apps/mac/internal/features/english/panels.h"
#include "apps/mac/internal/features/english/settings.h"
#include "apps/mac/internal/features/english/sounds.h"
#include "apps/mac/internal/features/english/voice.h"
#include "apps/mac/internal/features/features.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/json.h"

namespace kuvo::features::english {

enum Phase : int64_t {
  PhaseEntry = 0,
  PhaseLoading = 1,
  PhasePractice = 2,
  PhaseDone = 3,
  PhaseEmpty = 4,
  PhaseFailed = 5,
  PhaseTooNew = 6,
};

// An unfinished round: its mode, its items in order, the screen to go on at.
struct Session {
  Mode mode;
  std::vector<std::string> ids;
  int64_t index = 0;
};

struct TodayThree {
  std::string date;
  bool done = false;
  std::vector<Item> items;
};

struct Pack {
  std::string id;
  std::string title;
  int64_t count = 0;
};

struct Result {
  int64_t Accuracy = 0;
  int64_t FirstTry = 0;
  int64_t Screens = 0;
  int64_t Seconds = 0;
  int64_t Sentences = 0;
  int64_t Streak = 1;
  std::string QuoteEn;
  std::string QuoteZh;
  bool Today = false;
};

// Course building's state as the page shows and edits it.
struct BuildState {
  bool BuildSupported = false;  // the engine answered the job list
  std::vector<BuildJob> BuildJobs;
  std::string BuildText;
  std::string BuildScene;
  int64_t BuildCount = 10;
  bool BuildSaving = false;
  std::string BuildFailure;    // code of the last failed submit or retry
  std::string BuildPollError;  // "", "progress" or "packs"
};

// The pack list answer.
struct packList {
  std::vector<Pack> packs;
  std::string allTitle;
};
[[nodiscard]] base::Result<packList> decodePacks(const std::string& answer);

// The words worth reporting: lower-cased, plain ASCII words of at most 40
// characters, each once, the 30 smallest in byte order.
std::vector<std::string> sendable(const std::vector<const std::set<std::string>*>& sets);

// A version-4 UUID from the secure random source.
std::string completionID();

// The done notice that ends a round's saved place.
inline constexpr std::string_view kDoneNotice = R"({"done":true})";

class Model : public BuildState {
 public:
  struct Options {
    base::Clock* clock = nullptr;  // default: the real clock
    Sounds::Options sounds;
    Voice::playFunc play;  // default: the system player
  };

  explicit Model(features::Context fc);
  Model(features::Context fc, Options options);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  base::Duration Settle = std::chrono::milliseconds(300);
  base::Duration After = std::chrono::milliseconds(500);
  english::Voice Voice;
  Sounds Sound;
  english::Settings Settings;

  english::Phase Phase = PhaseEntry;
  base::Error Failure;
  std::optional<english::Today> Today;
  std::optional<english::Session> Session;
  std::optional<TodayThree> Three;
  english::Mode Mode = "word";
  std::vector<Pack> Packs;
  std::string AllTitle;

  english::Mode RoundMode;
  std::vector<Item> Items;
  std::vector<english::Question> Questions;
  int64_t Index = 0;
  english::Slots Slots;
  int64_t Combo = 0;
  bool Settled = false;
  bool HintShown = true;
  int64_t Keys = 0;
  int64_t Wrongs = 0;
  int64_t Rights = 0;
  base::TimePoint WrongAt{};
  base::TimePoint RightAt{};
  std::optional<english::Result> Result;
  std::string SaveError;

  std::optional<CircleView> Circle;
  bool CircleError = false;
  bool CircleSaving = false;
  std::string CircleName;
  std::string CircleSaveError;  // "", "invalid" or "failed"

  void UseSettings(const std::string& path);
  void SetSettings(english::Settings s);
  int64_t Turn() const { return turn_; }
  const english::Question* Question() const;
  int64_t SentenceNumber() const;
  int64_t SentenceCount() const { return static_cast<int64_t>(Items.size()); }
  float Progress() const;

  void Start(english::Mode mode);
  void Resume();
  void StartToday();
  void Again();
  void Type(char32_t r);
  void Space();
  void Submit();
  void Delete();
  void Select(int64_t i);
  void ToggleHint();
  void Read();
  void Skip();
  void Back();
  void Close();
  void Home();
  void Shown();
  void Hidden();
  std::string saveError() const;

  // Entry loading (entry.cpp).
  void LoadEntry();
  bool Loaded() const { return loaded_; }
  bool EntryReady();

  // Today's items with usable sentence blocks (blocks.cpp).
  std::vector<Item> blockItems() const;

  // Course building (builds.cpp).
  void SubmitBuild();
  void RetryBuild(const std::string& job);
  void RefreshBuilds();
  std::string buildPollError() const;
  const std::string& buildRetryID() const { return buildRetryID_; }

  // The practice circle (circle.cpp).
  void RefreshCircle();
  void SaveCircle(const std::string& path, const base::Json& fields);
  std::string circleSaveError() const;

  // The memory card's state for the current screen; none when no card is
  // shown (memory.cpp).
  std::optional<MemoryState> Memory() const;

 private:
  void enqueue(std::function<void()> job);
  void batch(base::Result<std::string> answer, english::Mode mode, int64_t resume);
  void begin(std::vector<Item> items, english::Mode mode, int64_t resume);
  void prepare();
  void show(int64_t i, bool read);
  void edit(const std::function<void(english::Slots&)>& op, std::string_view key, bool typing);
  void ping();
  void noteWrong();
  void settle();
  void advanceReading(bool read);
  void finish();
  void record(const std::string& id);
  void saveSession();
  void keepPlace();
  void postDone();
  void raiseTurn();
  void hold();
  // Calls fn on the model's clock after d, unless the model is gone by then.
  void after(base::Duration d, std::function<void()> fn);
  void applyEntry(const base::Result<std::string>& session, const base::Result<std::string>& three,
                  const base::Result<std::string>& packs);

  void startBuilds();
  void stopBuilds();
  void sendBuild(const std::string& path, const std::string& body, const std::string& retryID);
  void applyBuilds(const base::Result<std::string>& answer, const base::Context& ctx,
                   int64_t epoch);
  void startCircle();

  features::Context fc_;
  base::Clock* clock_;
  base::Context bg_;
  std::string settingsFile_;
  std::optional<buildRequest> buildPending_;
  std::string buildRetryID_;
  std::set<std::string> buildSeen_;
  bool buildRefreshPacks_ = false;
  std::function<void()> buildStop_;
  std::optional<base::Context> buildContext_;
  int64_t buildEpoch_ = 0;
  bool buildFetching_ = false;
  std::function<void()> circleStop_;
  int64_t circleEpoch_ = 0;
  base::TimePoint pinged_{};
  bool loaded_ = false;
  bool entryIn_ = false;
  bool circleIn_ = false;
  bool buildsIn_ = false;
  bool entryShown_ = false;
  base::TimePoint holdUntil_{};
  // The timers of after(). Their calls reach the model through `this`, so
  // the destructor stops them and waits for one that is running.
  struct timers;
  std::shared_ptr<timers> timers_;
  base::Error saveErr_;
  int64_t turn_ = 0;
  int64_t results_ = 0;
  std::atomic<int64_t> live_{0};
  std::set<int64_t> missed_;
  std::set<int64_t> done_;
  base::TimePoint roundStarted_{};
  base::TimePoint sentenceStarted_{};
  bool visible_ = true;
  int64_t firstScreen_ = 0;
  std::set<std::string> recorded_;
  std::string todayDate_;
  std::map<std::string, std::set<std::string>> missedWords_;
  std::mutex mu_;
  std::vector<std::function<void()>> jobs_;
  bool busy_ = false;
};

}  // namespace kuvo::features::english
