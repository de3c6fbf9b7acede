#pragma once

// Package-private: the stand-in engine's side of its command line. The
// command-line stand-in (standin/tools/node) is a separate process; it asks
// the engine over loopback HTTP, on paths under "/standin/cli/" that need no
// device signature, for a pairing string bound to a fingerprint, waits there
// for the fingerprint's confirmation, and reads or changes the account
// membership. Tests and the demo confirm through Engine::ConfirmFingerprint.
//
// Thread contract: thread-safe; Serve runs on the server's threads and may
// wait (a second at most) for a confirmation.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin/zib/engine.h"

namespace standin::zib {

class CommandLineDesk {
 public:
  // `engine` outlives the desk.
  CommandLineDesk(Engine& engine, bool confirmAtOnce)
      : engine_(engine), confirmAtOnce_(confirmAtOnce) {}

  // The answer for a command-line request; nullopt for a path that is not
  // the desk's.
  std::optional<Answer> Serve(const std::string& method, const std::string& path,
                              const std::string& query, const std::string& body);

  std::vector<std::string> Awaiting() const;
  bool Confirm(const std::string& fingerprint, bool confirmed);
  CloudMembership Cloud() const;
  void SetCloud(CloudMembership membership);

 private:
  struct Decision {
    bool decided = false;
    bool confirmed = false;
  };

  Answer pairing(const std::string& body);
  Answer confirmation(const std::string& fingerprint);
  Answer join(const std::string& body);

  Engine& engine_;
  const bool confirmAtOnce_;
  mutable std::mutex mu_;  // guards the fields below
  std::condition_variable decidedCv_;
  std::map<std::string, Decision> decisions_;  // by fingerprint
  std::vector<std::string> awaiting_;          // in the order asked
  CloudMembership cloud_;
};

}  // namespace standin::zib
