// Sessions linked to terminals of the stand-in Orca (standin/tools/orca and
// standin_orca.py): the engine watches the terminals the way the real one
// watches Orca, so a prompt on a session's screen makes it wait and an
// answered prompt moves it on.

#include "standin/zib/orca_link.h"

#include <sys/file.h>

#include <cerrno>
#include <cstdlib>

#include "base/files.h"
#include "base/os_error.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

constexpr int64_t kMostWorldBytes = 16 << 20;

// The world under the shared lock: the stand-in Orca and the tests change it
// under an exclusive one by truncating the file and writing it again (its
// command line does so even for a screen read), so a read without the lock
// can meet it empty or half written, and the pass that made it would leave
// the sessions behind their terminals.
base::Result<std::string> readWorld(const std::string& path) {
  base::Result<base::File> file = base::File::OpenRegularNoFollow(path);
  if (!file) return base::Fail(file.error());
  int rc = 0;
  do {
    rc = ::flock(file->fd(), LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return base::Fail(base::NewOSError("flock", path, errno));
  return file->ReadAll(kMostWorldBytes);
}

// The prompts of standin_orca.py's scripted screens.
base::Json promptOf(const base::Json& terminal) {
  if (terminal.contains("prompt")) return terminal["prompt"];
  const base::Json screen = terminal.value("screen", base::Json("plain"));
  if (!screen.is_string()) return nullptr;
  const std::string name = screen.get<std::string>();
  if (name == "permission" || name == "question") return "choice";
  if (name == "blocking") return "blocking";
  return nullptr;
}

std::string worldPath(StateEdit& edit) {
  const base::Json& member = edit.Member("orcaWorld", base::Json(""));
  if (member.is_string() && !member.get<std::string>().empty()) return member.get<std::string>();
  const char* env = std::getenv("KUVO_ORCA_WORLD");
  return env == nullptr ? "" : env;
}

}  // namespace

void LinkOrcaSessions(StateEdit& edit) {
  const std::string path = worldPath(edit);
  if (path.empty()) return;
  base::Result<std::string> text = readWorld(path);
  if (!text) return;
  base::Result<base::Json> world = base::ParseJSON(*text);
  if (!world || !world->is_object() || !(*world)["terminals"].is_object()) return;
  const base::Json& terminals = (*world)["terminals"];
  base::Json& sessions = edit.Member("sessions");
  if (!sessions.is_array()) return;
  bool changed = false;
  for (base::Json& session : sessions) {
    const std::string handle = session.value("terminal", "");
    if (handle.empty() || !terminals.contains(handle)) continue;
    const base::Json& terminal = terminals[handle];
    if (terminal.value("closed", false)) continue;
    const int64_t answers = terminal.value("answers", int64_t{0});
    const bool prompt = !promptOf(terminal).is_null();
    if (prompt && session.value("state", "") != "waiting") {
      session["state"] = "waiting";
      session["since"] = edit.Now();
      session["tool"] = terminal.value("tool", "Bash");
      session["seen"] = false;
      changed = true;
    } else if (!prompt && session.value("state", "") == "waiting" &&
               answers > session.value("orcaAnswers", int64_t{0})) {
      session["state"] = "working";
      session["since"] = edit.Now();
      changed = true;
    }
    session["orcaAnswers"] = answers;
  }
  if (changed) edit.Touch("sessions");
}

}  // namespace standin::zib
