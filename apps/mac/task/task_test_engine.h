/*
 * Stands in for the app's engine in tests of the task page and gives those tests a fixture to draw
 * and click in. Calls that change or look up something a test cares about go through note(), which
 * appends one line of text to calls under the mutex; a test reads them back with seen() or
 * count(). Calls outside that set fail with a "not scripted" error and leave no line. The fixture
 * puts the double behind the app's state once its base has set the app up, so a pressed button
 * ends in a recorded line. lockOptions and terminal have to be filled before the call that reads
 * them, or that call fails.
 */
#pragma once

// Test support for the task page's choices: an engine double that answers
// the seat switch, the folder move, the lock options, the terminal record
// and the team changes, and records each call as one line; and a waiting
// approval of a task for the pages' footers.

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/api_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac::testing {

// One object plays both the API and the three extra roles a caller asks it for. The role getters
// return this object itself, so a call made through a role lands in the same record, in order with
// the rest.
class taskEngine final : public appstate::UnscriptedAPI,
                         public appstate::TaskMover,
                         public appstate::TaskLockLister,
                         public appstate::TeamCaller {
 public:
  appstate::TaskMover* taskMover() override { return this; }
  appstate::TaskLockLister* taskLockLister() override { return this; }
  appstate::TeamCaller* teamCaller() override { return this; }

  base::Result<zibapi::MeResponse> Me(const base::Context&) override { return no(); }
  base::Error Events(const base::Context&, const zibapi::EventHandlers&) override {
    return base::Error::New("not scripted");
  }
  base::Result<std::vector<zibapi::PendingItem>> Pending(const base::Context&) override {
    return no();
  }
  base::Result<std::vector<zibapi::Task>> Tasks(const base::Context&) override { return no(); }
  base::Result<zibapi::SeatsResponse> Seats(const base::Context&) override { return no(); }
  base::Result<zibapi::TaskDirsResponse> TaskDirs(const base::Context&) override { return no(); }
  base::Result<zibapi::PairResponse> Pair(const base::Context&, std::string_view,
                                          std::string_view) override {
    return no();
  }
  // Builds the line from all four arguments with one space between them. Empty ones keep their
  // space: task 7, seat "lead" and no effort or model gives "switch 7 lead" followed by two
  // spaces, which an exact comparison has to include.
  base::Result<zibapi::TaskSeatSwitched> SwitchTaskSeat(const base::Context&, int64_t task,
                                                        std::string_view seat,
                                                        std::string_view effort,
                                                        std::string_view model) override {
    note("switch " + std::to_string(task) + " " + std::string(seat) + " " + std::string(effort) +
         " " + std::string(model));
    return zibapi::TaskSeatSwitched{.Seat = std::string(seat), .Changed = true};
  }
  base::Result<zibapi::TaskMoved> MoveTask(const base::Context&, int64_t task,
                                           std::string_view folder) override {
    note("move " + std::to_string(task) + " " + std::string(folder));
    return zibapi::TaskMoved{.Cwd = std::string(folder), .Changed = true};
  }
  base::Result<zibapi::TaskLockOptions> TaskLockOptions(const base::Context&) override {
    // Noted before the lock is taken: note() locks mu itself, and a std::mutex must not be locked
    // twice by one thread. It also means a call that then fails is still on record.
    note("lock");
    std::lock_guard<std::mutex> lock(mu);
    if (!lockOptions) return base::Fail(base::Error::New("zibapi: no lock read"));
    return *lockOptions;
  }
  base::Result<zibapi::TaskTerminal> TaskTerminal(const base::Context&, int64_t task) override {
    note("terminal " + std::to_string(task));
    std::lock_guard<std::mutex> lock(mu);
    if (!terminal) return base::Fail(base::Error::New("zibapi: engine unreachable"));
    return *terminal;
  }
  base::Result<zibapi::Team> Team(const base::Context&) override { return no(); }
  base::Result<std::vector<zibapi::AISource>> AIs(const base::Context&) override { return no(); }
  base::Result<void> ChangeTeam(const base::Context&, std::string_view method,
                                std::string_view path,
                                const std::map<std::string, zibapi::RawJSON>& fields) override {
    std::string line = std::string(method) + " " + std::string(path);
    // std::map walks its keys in sorted order, so the same fields give the same line whatever
    // order the caller added them in. Fields b=2 and a=1 end the line with " a=1 b=2".
    for (const auto& [k, v] : fields) line += " " + k + "=" + v.Text;
    note(line);
    return {};
  }
  base::Result<zibapi::RuleDraft> DraftTeamRule(const base::Context&, std::string_view) override {
    return no();
  }

  void note(std::string line) {
    std::lock_guard<std::mutex> lock(mu);
    calls.push_back(std::move(line));
  }
  // Returns a copy made under the lock, so the caller can walk it while another thread is still
  // adding calls.
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> lock(mu);
    return calls;
  }
  // Matches the start of the line as plain text: "move 7" also counts "move 70 /tmp", while "move
  // 7 " with its space counts task 7 alone.
  int count(std::string_view prefix) {
    int n = 0;
    for (const std::string& c : seen()) {
      if (c.starts_with(prefix)) ++n;
    }
    return n;
  }

  // Guards the three fields below. A test that changes one of them directly while a call may be
  // running has to hold it too.
  std::mutex mu;
  std::vector<std::string> calls;
  // Empty means the read fails, which is how a test gets the error path; a value is handed out
  // again on each call.
  std::optional<zibapi::TaskLockOptions> lockOptions;
  std::optional<zibapi::TaskTerminal> terminal;

 private:
  // An unexpected names no value type, so this one helper converts to the Result of each
  // unscripted method, whatever it would have returned.
  static std::unexpected<base::Error> no() { return base::Fail(base::Error::New("not scripted")); }
};

// Views of the task page over taskEngine, in English, with the background
// work run at once (results come back at once too: there is no main window).
// A waiting approval of task taskID, numbered n: its ids n in hex and its
// label "Run step n".
inline appstate::Card stepApproval(int n, int64_t taskID) {
  appstate::Card card;
  // The card and the approval inside it carry the same id, n as hex padded with zeros to 32
  // digits: n = 26 ends in "1a" after 30 zeros.
  card.Item = {.Target = "approval",
               .ID = fmt::format("{:032x}", n),
               .Approval = zibapi::Approval{.ID = fmt::format("{:032x}", n),
                                            .Tool = "Bash",
                                            .Task = taskID,
                                            .Label = fmt::format("Run step {}", n)}};
  return card;
}

class taskViews : public viewFrames {
 protected:
  void SetUp() override {
    // The base goes first, since app is used right after it.
    viewFrames::SetUp();
    // A function handed over has finished when dispatch returns, so a test can look at the outcome
    // of a press without waiting.
    app->dispatch = [](std::function<void()> fn) { fn(); };
    appstate::StateTestAccess::SetAPI(*app->state, engine);
  }
  // Whether a text equal to t was drawn.
  bool shows(std::string_view t) {
    // The whole text has to match; a drawn text that merely contains t does not count.
    for (const std::string& s : texts()) {
      if (s == t) return true;
    }
    return false;
  }
  void press(std::string_view label) {
    orvo::ui::node* n = textNode(label);
    // A failed ASSERT leaves press() alone, not the test that called it; here it keeps click()
    // from getting a null node.
    ASSERT_NE(n, nullptr) << label;
    click(n);
  }

  locales::ScopedLocale english{"en"};
  std::shared_ptr<taskEngine> engine = std::make_shared<taskEngine>();
};

}  // namespace kuvo::mac::testing
