/*
 * Runs a practice round from fetching its items to saving its result. Start and Resume fetch items
 * that batch checks; StartToday has them already, and begin turns either kind into screens. On
 * each screen, keys pass through edit until the answer is complete; settle then starts timed
 * pauses that lead to the next show or to finish. The turn number ties delayed work to its screen,
 * so a pause or reading from a screen already left has no effect. Loads and saves go through one
 * job queue and run one after another, while speech and pings run beside it.
 */
#include "apps/mac/internal/features/english/model.h"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "apps/mac/internal/features/english/texts.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/std_log.h"
#include "base/url.h"
#include "base/utf8.h"
#include "base/uuid.h"

namespace kuvo::features::english {

namespace {

using namespace std::chrono_literals;

// The pattern object is built on first use and never freed, so it stays usable while the program
// shuts down. A word has one letter or digit, then up to 39 letters, digits, apostrophes or
// hyphens: "don't" matches, "'tis" does not.
const re2::RE2& sendablePattern() {
  static const re2::RE2* pattern = [] {
    auto* p = new re2::RE2("^[a-z0-9][a-z0-9'\\-]{0,39}$");
    if (!p->ok()) base::Fatal("english: the reported-word pattern does not compile");
    return p;
  }();
  return *pattern;
}

// Compiled with the texts at start, so that a broken pattern stops the program early.
const bool kPatternReady = (sendablePattern(), true);

// Whole seconds of d, rounded half away from zero.
int64_t roundSeconds(base::Duration d) {
  // For example, 89.5 seconds become 90.
  return static_cast<int64_t>(std::llround(std::chrono::duration<double>(d).count()));
}

// Changes A to Z alone, whatever the locale. The bytes of other UTF-8 characters pass unchanged,
// so a word with an accent still fails the pattern in sendable.
std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

base::Json sessionJSON(const Session& s) {
  return {{"mode", s.mode}, {"ids", s.ids}, {"index", s.index}};
}

// One unreadable member fails the whole session. The index is not checked against the round here;
// begin clamps it once the number of screens is known.
base::Result<english::Session> decodeSession(const base::Json& v) {
  if (!v.is_object()) return base::Fail(base::Errorf("english: session is not an object"));
  english::Session s;
  if (auto r = base::Read(v, "mode", s.mode); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "ids", s.ids); !r) return base::Fail(r.error());
  if (auto r = base::Read(v, "index", s.index); !r) return base::Fail(r.error());
  return s;
}

// The "today" of an answer: none when absent or not decodable.
std::optional<english::Today> todayOf(const std::string& answer) {
  base::Result<base::Json> doc = base::ParseJSON(answer);
  if (!doc || !doc->is_object()) return std::nullopt;
  const base::Json* today = base::Member(*doc, "today");
  if (today == nullptr || today->is_null()) return std::nullopt;
  base::Result<english::Today> t = decodeToday(*today);
  if (!t) return std::nullopt;
  return *t;
}

// Falls back to an empty object when encoding fails, so callers always have a JSON body to send.
std::string encode(const base::Json& j) {
  base::Result<std::string> text = base::EncodeJSON(j);
  return text ? *text : std::string("{}");
}

}  // namespace

std::vector<std::string> sendable(const std::vector<const std::set<std::string>*>& sets) {
  // The set both sorts the words and merges those that differ just in case: "The" and "the" are
  // reported once.
  std::set<std::string> selected;
  for (const std::set<std::string>* words : sets) {
    if (words == nullptr) continue;
    for (const std::string& word : *words) {
      // Lower-casing comes before the match because the pattern accepts no capitals.
      std::string lower = lowerASCII(word);
      if (re2::RE2::FullMatch(lower, sendablePattern())) selected.insert(std::move(lower));
    }
  }
  std::vector<std::string> out(selected.begin(), selected.end());
  if (out.size() > 30) out.resize(30);
  return out;
}

// Ends the program rather than return an unusable id, since record relies on the id to mark both
// sendings of one sentence as the same.
std::string completionID() {
  base::Result<std::string> id = base::NewUUIDv4();
  if (!id) base::Fatal("english: the secure random source failed");
  return *id;
}

// A callback runs holding `mu`, which is recursive because it may schedule
// the next timer; `gone` is set once, by the model's destructor.
struct Model::timers {
  std::recursive_mutex mu;
  bool gone = false;
  uint64_t next = 0;
  // Owns each timer until it runs or the model goes; the key lets a callback remove its own entry.
  std::map<uint64_t, std::shared_ptr<base::Timer>> pending;
};

Model::Model(features::Context fc) : Model(std::move(fc), Options{}) {}

Model::Model(features::Context fc, Options options)
    : Voice(fc.Get, Voice::Options{.play = options.play, .run = fc.Run, .clock = options.clock}),
      Sound(std::move(options.sounds)),
      fc_(std::move(fc)),
      clock_(options.clock != nullptr ? options.clock : &base::RealClock()),
      timers_(std::make_shared<timers>()) {
  initTexts();
}

Model::~Model() {
  // The pollers' timers must find their periods ended once the model is gone.
  stopBuilds();
  // The member is emptied before the function is called, so the stop function cannot be called a
  // second time through it.
  if (circleStop_) std::exchange(circleStop_, nullptr)();
  std::lock_guard lock(timers_->mu);
  // A callback that has already fired may be waiting for the lock, where Stop can no longer hold
  // it back; it sees this flag and returns without touching the model.
  timers_->gone = true;
  for (const auto& [id, timer] : timers_->pending) timer->Stop();
  timers_->pending.clear();
}

void Model::after(base::Duration d, std::function<void()> fn) {
  std::lock_guard lock(timers_->mu);
  if (timers_->gone) return;
  const uint64_t id = timers_->next++;
  // A strong pointer here would form a cycle, as the timers own the callback that would own them.
  std::weak_ptr<timers> weak = timers_;
  // The lock is still held while the timer is stored, so one that fires at once on another thread
  // cannot try to erase its entry before the entry exists.
  timers_->pending[id] = clock_->AfterFunc(d, [weak, id, fn = std::move(fn)] {
    std::shared_ptr<timers> t = weak.lock();
    if (!t) return;
    std::lock_guard held(t->mu);
    if (t->gone) return;
    t->pending.erase(id);
    fn();
  });
}

void Model::UseSettings(const std::string& path) {
  settingsFile_ = path;
  Settings = LoadSettings(path);
}

// Saves to the path that UseSettings kept, so UseSettings has to come first.
void Model::SetSettings(english::Settings s) {
  Settings = std::move(s);
  Settings.Save(settingsFile_);
}

// The pointer leads into Questions and is valid until begin installs another round. It is null
// when Index is outside the round, as before the first one.
const english::Question* Model::Question() const {
  if (Index < 0 || Index >= static_cast<int64_t>(Questions.size())) return nullptr;
  return &Questions[static_cast<size_t>(Index)];
}

int64_t Model::SentenceNumber() const {
  const english::Question* q = Question();
  return q != nullptr ? q->Sentence + 1 : 1;
}

// With 10 screens and Index 4, this is 0.4 while typing and 0.5 once the screen is settled.
float Model::Progress() const {
  if (Questions.empty()) return 0;
  const int64_t at = Settled ? Index + 1 : Index;
  return static_cast<float>(at) / static_cast<float>(Questions.size());
}

// turn_ is read on the UI thread, and live_ is its copy for background threads. Raising both makes
// pending pauses and readings of the former screen void.
void Model::raiseTurn() {
  ++turn_;
  live_.store(turn_);
}

// At most one loop runs the jobs, in the order they were added, so a save queued earlier finishes
// before a later load begins.
void Model::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
    if (busy_) return;
    busy_ = true;
  }
  fc_.Run([this] {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(mu_);
        if (jobs_.empty()) {
          // Cleared under the same lock that saw the queue empty. Otherwise a job added in between
          // would see busy_ set, start no loop and stay in the queue.
          busy_ = false;
          return;
        }
        next = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
      }
      // Runs without the lock, so the UI thread can add jobs during a slow request.
      next();
    }
  });
}

void Model::Start(english::Mode mode) {
  Mode = mode;
  Phase = PhaseLoading;
  std::string path = "/api/practice?limit=5";
  if (!Settings.Source.empty()) path += "&pack=" + base::QueryEscape(Settings.Source);
  enqueue([this, path, mode] {
    base::Result<std::string> answer = fc_.Get(bg_, path);
    fc_.Update([this, answer = std::move(answer), mode] { batch(answer, mode, 0); });
  });
}

// Takes two requests: one for the engine's saved session, then one for that session's items. If
// the first fails or cannot be read, the session already held is used; if the engine has none, a
// new round starts in Mode.
void Model::Resume() {
  if (!Session) return Start(Mode);
  Phase = PhaseLoading;
  enqueue([this] {
    base::Result<std::string> answer = fc_.Get(bg_, "/api/session");
    std::optional<english::Session> fetched;
    bool none = false;
    if (answer) {
      if (base::Result<base::Json> doc = base::ParseJSON(*answer); doc && doc->is_object()) {
        const base::Json* s = base::Member(*doc, "session");
        if (s == nullptr || s->is_null()) {
          none = true;
        } else if (base::Result<english::Session> read = decodeSession(*s)) {
          // A saved round of today's items is not resumed here; it counts as no session.
          if (read->mode == "today")
            none = true;
          else
            fetched = std::move(*read);
        }
      }
    }
    fc_.Update([this, none, fetched = std::move(fetched)] {
      if (none) {
        Session.reset();
        return Start(Mode);
      }
      if (fetched) Session = fetched;
      if (!Session) return Start(Mode);
      // A copy, so that the ids requested and the mode and index used with their answer belong to
      // the same session even if Session changes meanwhile.
      const english::Session held = *Session;
      std::string ids;
      for (const std::string& id : held.ids) ids += (ids.empty() ? "" : ",") + id;
      enqueue([this, held, ids] {
        base::Result<std::string> batchAnswer = fc_.Get(bg_, "/api/practice?limit=50&ids=" + ids);
        fc_.Update([this, batchAnswer = std::move(batchAnswer), held] {
          batch(batchAnswer, held.mode, held.index);
        });
      });
    });
  });
}

// Needs no request because the items are already loaded. The date is kept for finish, which sends
// it with the result, and Mode stays as it was for later rounds.
void Model::StartToday() {
  if (!Three || Three->items.empty()) return;
  todayDate_ = Three->date;
  begin(Three->items, "today", 0);
}

void Model::Again() { Start(RoundMode == "today" ? Mode : RoundMode); }

// A failed, unreadable or too new answer just sets the phase and, where there is one, the error;
// the former round's items and screens stay in place.
void Model::batch(base::Result<std::string> answer, english::Mode mode, int64_t resume) {
  if (!answer) {
    Phase = PhaseFailed;
    Failure = answer.error();
    return;
  }
  base::Result<english::Batch> b = decodeBatch(*answer);
  if (!b) {
    Phase = PhaseFailed;
    Failure = zibapi::ErrMalformedResponse();
    return;
  }
  if (b->Version > 1) {
    Phase = PhaseTooNew;
    return;
  }
  // An answer without this part leaves the known value standing.
  if (b->Today) Today = b->Today;
  if (mode != "today") Mode = mode;
  begin(std::move(b->Items), mode, resume);
}

void Model::begin(std::vector<Item> items, english::Mode mode, int64_t resume) {
  // Resets the interval of ping, so the first key of a round sends one.
  pinged_ = {};
  // Items without words would give nothing to type, so they go before the screens are built and do
  // not count as sentences.
  std::erase_if(items, [](const Item& it) { return Words(it.Text).empty(); });
  std::vector<english::Question> screens = Round(items, mode);
  if (screens.empty()) {
    Phase = PhaseEmpty;
    return;
  }
  // Moving the vector leaves its elements at their addresses, so a pointer from a screen to its
  // item stays valid, which a copy would not ensure.
  Items = std::move(items);
  Questions = std::move(screens);
  RoundMode = mode;
  Combo = 0;
  missed_.clear();
  done_.clear();
  recorded_.clear();
  missedWords_.clear();
  Result.reset();
  SaveError.clear();
  roundStarted_ = clock_->Now();
  // Has to be set before show, because saveSession does nothing in another phase.
  Phase = PhasePractice;
  // A resumed round may open in the middle of a sentence, where show does not set this time.
  sentenceStarted_ = clock_->Now();
  // A saved index of 12 in a round of 8 screens opens screen 7. The upper bound cannot be
  // negative, as an empty round has already returned.
  firstScreen_ = std::clamp<int64_t>(resume, 0, static_cast<int64_t>(Questions.size()) - 1);
  prepare();
  show(firstScreen_, true);
}

void Model::prepare() {
  base::Json texts = base::Json::array();
  for (const english::Question& q : Questions) texts.push_back(q.Step.Text);
  std::string body = encode({{"texts", texts}, {"rate", Settings.Rate}});
  fc_.Run([this, body = std::move(body)] {
    (void)fc_.Post(bg_, "/api/audio/prepare", body);  // only readies the engine's speech
  });
}

// Expects a valid index: begin clamps it, and Back and advanceReading check theirs. The turn is
// raised before Read, which takes the new number along.
void Model::show(int64_t i, bool read) {
  Voice.Stop();
  Index = i;
  Settled = false;
  HintShown = true;
  raiseTurn();
  const english::Question& q = Questions[static_cast<size_t>(i)];
  Slots = NewSlots(q.Step.Text);
  // Going back to a sentence's first screen restarts its time too.
  if (q.Position == 1) sentenceStarted_ = clock_->Now();
  if (i + 1 < static_cast<int64_t>(Questions.size())) {
    Voice.Preload(Questions[static_cast<size_t>(i + 1)].Step.Text, Settings.Rate);
  }
  saveSession();
  if (read && Settings.AutoRead) Read();
}

// The slots get the character as typed; lower-casing is for the sound, so that "A" and "a" name
// the same key.
void Model::Type(char32_t r) {
  const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(r)));
  edit([r](english::Slots& s) { s.Type(r); }, base::EncodeRune(lower), true);
}

void Model::Space() {
  edit([](english::Slots& s) { s.Space(); }, "space", false);
}

void Model::Submit() {
  edit([](english::Slots& s) { s.Submit(); }, "enter", false);
}

void Model::Delete() {
  edit([](english::Slots& s) { s.Delete(); }, "back", false);
}

// Moving between slots bypasses edit, so it makes no sound and counts as no key.
void Model::Select(int64_t i) {
  if (Phase != PhasePractice || Settled) return;
  Slots.Select(i);
}

// Learns what an operation did by comparing the slots before and after it: the length of the
// inputs shows whether text was added, and the failure count whether an answer was refused.
void Model::edit(const std::function<void(english::Slots&)>& op, std::string_view key,
                 bool typing) {
  if (Phase != PhasePractice || Settled) return;
  Sound.Key(key, Settings.KeySound);
  int64_t chars = 0;
  for (const std::string& input : Slots.Inputs) chars += runeCount(input);
  const int64_t fails = Slots.Fails;
  op(Slots);
  int64_t after = 0;
  for (const std::string& input : Slots.Inputs) after += runeCount(input);
  // A typed character counts even if the slots did not take it. Other keys count just when the
  // text grew, so a deletion from 5 to 4 characters does not.
  if (typing || after > chars) {
    ++Keys;
    if (Settings.Hint == "untilTyping") HintShown = false;
  }
  if (Slots.Fails > fails) {
    ++Wrongs;
    WrongAt = clock_->Now();
    // A set, so several failures on one screen cost one first try in finish.
    missed_.insert(Index);
    noteWrong();
    Combo = 0;
    Sound.Wrong(Settings.ErrorSound);
  }
  ping();
  if (Slots.Done()) settle();
}

// Sends at most one request a minute, and only when a key is pressed: after one at 0 s, a key at
// 59 s sends nothing and one at 60 s does. The zero time means none was sent this round.
void Model::ping() {
  const base::TimePoint now = clock_->Now();
  if (pinged_ != base::TimePoint{} && now - pinged_ < 60s) return;
  pinged_ = now;
  fc_.Run([this] {
    (void)fc_.Get(bg_,
                  "/api/practice?limit=1");  // keeps the engine informed; the answer is not used
  });
}

// Collects the expected words, not what was typed, under the item's ID, so that record can report
// one sentence and finish the whole round.
void Model::noteWrong() {
  const english::Question* q = Question();
  if (q == nullptr) return;
  std::set<std::string>& words = missedWords_[q->Item->ID];
  for (int64_t i : Slots.Wrong) {
    if (i >= 0 && i < static_cast<int64_t>(Slots.Answer.size())) {
      words.insert(Slots.Answer[static_cast<size_t>(i)]);
    }
  }
}

void Model::settle() {
  Settled = true;
  done_.insert(Index);
  ++Rights;
  RightAt = clock_->Now();
  ++Combo;
  if (Settings.Combo && Settings.RewardSound) Sound.Combo(Combo);
  const english::Question& q = Questions[static_cast<size_t>(Index)];
  if (q.Last()) {
    if (Settings.RewardSound) {
      after(200ms, [this] { Sound.Success(); });
    }
    // Going back and completing a sentence again does not record it twice in a round. A round of
    // today's items is saved as a whole in finish instead.
    if (RoundMode != "today" && !recorded_.contains(q.Item->ID)) {
      recorded_.insert(q.Item->ID);
      record(q.Item->ID);
    }
  }
  // The delayed functions below use these copies because the fields belong to the UI thread.
  const bool readAfter = Settings.AutoRead && visible_;
  const int64_t turn = turn_;
  const std::string text = q.Step.Text;
  const std::string rate = Settings.Rate;
  // The second pause: After, plus 300 ms when nothing was read.
  auto second = [this, turn](base::Duration extra) {
    // With the default pauses and no reading, the next screen comes after 300 + 500 + 300 = 1100
    // ms; with reading, after 300 ms, the speech and 500 ms more.
    after(After + extra, [this, turn] {
      fc_.Update([this, turn] {
        // Checked again on the UI thread, since the user may have skipped, gone back or closed the
        // page during the pause.
        if (turn_ == turn && Settled && Phase == PhasePractice) advanceReading(true);
      });
    });
  };
  after(Settle, [this, readAfter, turn, text, rate, second] {
    if (readAfter && live_.load() == turn) {
      // Speaking is moved out of the timer's function, which holds the timers' lock and would keep
      // other timers and the destructor waiting.
      fc_.Run([this, text, rate, second] {
        (void)Voice.Say(text, rate, 1);
        second(base::Duration::zero());
      });
    } else {
      second(300ms);
    }
  });
}

void Model::advanceReading(bool read) {
  if (Index + 1 < static_cast<int64_t>(Questions.size())) return show(Index + 1, read);
  finish();
}

// Skipping an unfinished screen counts as a miss and ends the combo; on a settled one it merely
// cuts the pauses short.
void Model::Skip() {
  if (Phase != PhasePractice) return;
  if (!Settled) {
    missed_.insert(Index);
    Combo = 0;
  }
  advanceReading(true);
}

// The screen opens with empty slots, but an earlier miss on it stays counted.
void Model::Back() {
  if (Phase == PhasePractice && Index > 0) show(Index - 1, true);
}

void Model::ToggleHint() {
  if (Phase != PhasePractice) return;
  HintShown = !HintShown;
  // Calling the hint back in this setting costs the combo, as it was hidden by typing.
  if (HintShown && Settings.Hint == "untilTyping") Combo = 0;
}

void Model::Read() {
  const english::Question* q = Question();
  if (q == nullptr || !visible_) return;
  const int64_t turn = turn_;
  fc_.Run([this, turn, text = q->Step.Text, rate = Settings.Rate, times = Settings.ReadTimes] {
    // The screen may have changed before this background work begins, so the turn is compared
    // first.
    if (live_.load() == turn) (void)Voice.Say(text, rate, times);
    fc_.Update([] {});
  });
}

void Model::finish() {
  Voice.Stop();
  raiseTurn();
  // Screens before the starting one are left out of the score. Resuming at index 4 of 10 gives 6
  // screens; with 2 missed, 4 are right at first try and the accuracy is 66.7, rounded to 67.
  const int64_t n = static_cast<int64_t>(Questions.size()) - firstScreen_;
  int64_t firstTry = n;
  int64_t sentences = 0;
  for (int64_t i = firstScreen_; i < static_cast<int64_t>(Questions.size()); ++i) {
    if (missed_.contains(i)) --firstTry;
    if (Questions[static_cast<size_t>(i)].Last()) ++sentences;
  }
  english::Result r;
  r.FirstTry = firstTry;
  r.Screens = n;
  r.Seconds = std::max<int64_t>(0, roundSeconds(clock_->Now() - roundStarted_));
  r.Sentences = sentences;
  r.Today = RoundMode == "today";
  // A provisional streak, replaced when the save's answer brings a newer one.
  r.Streak = Today ? std::max<int64_t>(1, Today->Streak) : 1;
  r.Accuracy = n > 0 ? static_cast<int64_t>(std::llround(static_cast<double>(firstTry) * 100 /
                                                         static_cast<double>(n)))
                     : 0;
  r.QuoteEn = Items.back().Text;
  r.QuoteZh = Items.back().Zh;
  Result = r;
  Phase = PhaseDone;

  const bool today = r.Today;
  std::string path = "/api/session";
  std::string body(kDoneNotice);
  // Today's items are reported here in one request with all missed words. Other rounds have
  // recorded their sentences one by one, so they send just the done notice.
  if (today) {
    path = "/api/today";
    base::Json ids = base::Json::array();
    for (const Item& it : Items) ids.push_back(it.ID);
    base::Json save = {{"ids", ids}};
    std::vector<const std::set<std::string>*> sets;
    for (const auto& [id, words] : missedWords_) sets.push_back(&words);
    std::vector<std::string> missed = sendable(sets);
    if (!missed.empty()) save["missed"] = missed;
    if (!todayDate_.empty()) save["date"] = todayDate_;
    body = encode(save);
  } else {
    Session.reset();
  }
  // Identifies this round's result, so that a late answer for an earlier one is dropped.
  const int64_t round = ++results_;
  enqueue([this, path, body, today, round] {
    base::Result<std::string> answer = fc_.Post(bg_, path, body);
    if (today) (void)fc_.Post(bg_, "/api/session", kDoneNotice);  // its answer is not used
    fc_.Update([this, answer = std::move(answer), today, round] {
      if (!answer) {
        // Both checks are needed: Home and begin clear Result without changing results_, and a
        // later finish fills Result again under a new number.
        if (!Result || results_ != round) return;
        const zibapi::Error* api = base::As<zibapi::Error>(answer.error());
        if (api != nullptr && api->Status == 409) {
          SaveError = "midnight";
        } else {
          SaveError = "failed";
          saveErr_ = answer.error();
        }
        return;
      }
      if (today && Three) Three->done = true;
      if (std::optional<english::Today> t = todayOf(*answer)) {
        // The day's state is taken from a late answer too; only the streak shown in Result depends
        // on the round.
        Today = t;
        if (Result && results_ == round) Result->Streak = std::max<int64_t>(1, t->Streak);
      }
    });
  });
}

void Model::record(const std::string& id) {
  // Keeps the time between 0 and one hour: a sentence left open for two hours is reported as 3600
  // seconds.
  const int64_t seconds =
      std::clamp<int64_t>(roundSeconds(clock_->Now() - sentenceStarted_), 0, 3600);
  base::Json body = {{"id", id}, {"seconds", seconds}, {"completionID", completionID()}};
  if (auto it = missedWords_.find(id); it != missedWords_.end() && !it->second.empty()) {
    std::vector<std::string> missed = sendable({&it->second});
    if (!missed.empty()) body["missed"] = missed;
  }
  // The body is encoded once, so both sendings carry the same completion id.
  enqueue([this, text = encode(body)] {
    base::Result<std::string> answer = fc_.Post(bg_, "/api/typing", text);
    if (!answer) {
      const zibapi::Error* api = base::As<zibapi::Error>(answer.error());
      // A record that may not have arrived is sent once more with the same id.
      if (api == nullptr || api->Status == 0) answer = fc_.Post(bg_, "/api/typing", text);
    }
    fc_.Update([this, answer = std::move(answer)] {
      if (!answer) {
        SaveError = "failed";
        saveErr_ = answer.error();
        return;
      }
      // An answer without a readable "today" leaves an earlier SaveError in place.
      if (std::optional<english::Today> t = todayOf(*answer)) {
        Today = t;
        SaveError.clear();
      }
    });
  });
}

// Keeps the place both in Session and with the engine. Rounds of today's items are left out,
// matching Resume, which does not continue them.
void Model::saveSession() {
  if (RoundMode == "today" || Phase != PhasePractice) return;
  english::Session s{.mode = RoundMode, .ids = {}, .index = Index};
  for (const Item& it : Items) s.ids.push_back(it.ID);
  Session = s;
  enqueue([this, body = encode(sessionJSON(s))] {
    (void)fc_.Post(bg_, "/api/session", body);  // the place is saved again on the next screen
  });
}

void Model::postDone() {
  enqueue([this] {
    (void)fc_.Post(bg_, "/api/session", kDoneNotice);  // the notice's answer is not used
  });
}

// A settled screen is finished, so the place moves past it: in a round of 5, settled at index 2
// saves 3. Settled at index 4, nothing is left to resume and Session is cleared.
void Model::keepPlace() {
  if (Settled && Index + 1 >= static_cast<int64_t>(Questions.size())) {
    if (RoundMode == "today") return;
    Session.reset();
    postDone();
    return;
  }
  if (Settled) {
    ++Index;
    Settled = false;
  }
  saveSession();
}

// Raising the turn voids the pending pauses. keepPlace has to run before Phase changes, as
// saveSession works only during practice.
void Model::Close() {
  Voice.Stop();
  raiseTurn();
  if (Phase == PhasePractice) keepPlace();
  postDone();
  Phase = PhaseEntry;
  LoadEntry();
}

void Model::Home() {
  Phase = PhaseEntry;
  Result.reset();
  LoadEntry();
}

void Model::Shown() {
  visible_ = true;
  hold();
  startCircle();
  startBuilds();
}

void Model::Hidden() {
  visible_ = false;
  stopBuilds();
  ++circleEpoch_;
  if (circleStop_) std::exchange(circleStop_, nullptr)();
  Voice.Stop();
  raiseTurn();
  // The raised turn has just voided the pause that would have moved a settled screen on, so the
  // step is made here, without reading aloud. On the last screen this finishes the round.
  if (Phase == PhasePractice && Settled) advanceReading(false);
}

// Turns the code in SaveError into text in the current language's wording; saveErr_ supplies the
// detail for any code but "midnight".
std::string Model::saveError() const {
  if (SaveError.empty()) return "";
  if (SaveError == "midnight") return Current().SaveMidnight;
  return Current().SaveFailed(describe(saveErr_));
}

}  // namespace kuvo::features::english
