// kuvo_pair_demo: pairs a new device with the stand-in engine and proves the
// stored credentials work, printing an account of each step.
//
//   kuvo_pair_demo [--config-dir DIR]
//
// The credentials go to DIR/kuvo/credentials.json, or to a temporary folder
// that is removed at the end. Exits 0 when every step worked, 1 otherwise.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/internal/zibapi/client.h"
#include "apps/mac/internal/zibapi/pairing.h"
#include "base/context.h"
#include "base/filepath.h"
#include "base/files.h"
#include "standin/zib/engine.h"

namespace {

using namespace kuvo;

// Returns 1 so that run can report a failed step and leave in one statement; main passes the value
// on as the exit status.
int fail(std::string_view step, const base::Error& err) {
  fmt::print(stderr, "kuvo_pair_demo: {}: {}\n", step, err.Message());
  return 1;
}

// Text of up to keep bytes stays whole. Longer text is cut and followed by its full length, not
// the length removed: 100 characters with keep 40 give the first 40 and "... (100 characters)".
std::string shorten(std::string_view text, size_t keep) {
  if (text.size() <= keep) return std::string(text);
  return fmt::format("{}... ({} characters)", text.substr(0, keep), text.size());
}

// Each step feeds the next: the pairing string gives the origin and the code, pairing gives the
// device ID, and the saved file gives the second client. The first failure ends the run. The
// engine is owned by a local here, so it stays up until the last request has been answered.
int run(const std::string& configDir) {
  const std::string path = base::filepath::Join({configDir, "kuvo", "credentials.json"});

  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start({});
  if (!engine) return fail("start the engine", engine.error());
  fmt::print("1. The stand-in engine listens on {}.\n", (*engine)->Origin());

  base::Result<std::string> line = (*engine)->IssuePairing({});
  if (!line) return fail("issue a pairing string", line.error());
  fmt::print("2. It issued a pairing string: {}\n", shorten(*line, 40));

  // One reading of the clock serves both the parser and the minutes printed below, so both measure
  // the expiry from the same moment.
  const base::TimePoint now = base::RealClock().Now();
  base::Result<zibapi::Pairing> pairing = zibapi::ParsePairing(*line, now);
  if (!pairing) return fail("read the pairing string", pairing.error());
  // Rounds up: 9 minutes 30 seconds left prints as 10, and a code in its last minute still shows 1
  // rather than 0.
  const auto minutes = std::chrono::ceil<std::chrono::minutes>(pairing->Expiry - now);
  fmt::print("3. The string names the engine {} and a one-time code valid for {} more minutes.\n",
             pairing->Origin, minutes.count());

  base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
  if (!key) return fail("make the device key", key.error());
  // Computed here from the key before the engine has seen it, which gives the comparison after
  // pairing an independent value.
  base::Result<std::string> fingerprint = zibapi::Fingerprint(*key);
  if (!fingerprint) return fail("fingerprint the device key", fingerprint.error());
  fmt::print("4. A new P-256 device key was made; its fingerprint is {}.\n", *fingerprint);

  base::Result<std::unique_ptr<zibapi::Client>> pairer =
      zibapi::NewClient(pairing->Origin, zibapi::NewSigner(*key));
  if (!pairer) return fail("make the client", pairer.error());
  base::Result<zibapi::PairResponse> paired =
      (*pairer)->Pair(base::Background(), pairing->Code, "Demo Mac");
  if (!paired) return fail("pair", paired.error());
  fmt::print(
      "5. Paired by a signed request: the engine calls the device {} ({}), fingerprint {}.\n",
      paired->DeviceID, paired->Status, paired->Fingerprint);
  // A reply alone does not show which key the engine registered; equal fingerprints tie the new
  // device to the key made above.
  if (paired->Fingerprint != *fingerprint) {
    return fail("pair", base::Error::New("the engine saw another fingerprint"));
  }

  // Gathers what a later start needs to reach the engine without pairing again: its origin, the
  // device ID, the encoded key and the access value from the pairing string. The one-time code is
  // left out.
  zibapi::Credentials creds{.URL = pairing->Origin, .DeviceID = paired->DeviceID};
  base::Result<std::string> der = zibapi::MarshalPrivateKey(*key);
  if (!der) return fail("encode the device key", der.error());
  creds.PrivateKey = std::move(*der);
  creds.Access = pairing->Access;
  credfile::Store store(path);
  if (base::Result<void> saved = store.Save(creds); !saved) return fail("save", saved.error());
  base::Result<base::FileInfo> info = base::Lstat(path);
  if (!info) return fail("look at the saved file", info.error());
  fmt::print("6. The credentials were saved to {} (mode {:04o}).\n", path, info->Permissions());

  // Reads back through a second Store on the same path. From here on the client is built from
  // loaded, not from creds or key, so a field lost in saving shows up as a failure below.
  base::Result<zibapi::Credentials> loaded = credfile::Store(path).Load();
  if (!loaded) return fail("load", loaded.error());
  base::Result<std::shared_ptr<zibapi::Signer>> signer = loaded->Signer();
  if (!signer) return fail("make a signer from the stored key", signer.error());
  base::Result<std::unique_ptr<zibapi::Client>> client = zibapi::NewClient(loaded->URL, *signer);
  if (!client) return fail("make a client from the stored credentials", client.error());
  fmt::print("7. A new client was made from the stored {}.\n", *loaded);

  base::Result<zibapi::MeResponse> me = (*client)->Me(base::Background());
  if (!me) return fail("ask the engine who this device is", me.error());
  fmt::print("8. The engine recognises the device: \"{}\", {}, status {}{}.\n", me->Name,
             me->DeviceID, me->Status, me->Locked.empty() ? "" : ", locked: " + me->Locked);
  // An answer is not enough: the ID must be the one given at pairing, which shows that the stored
  // key still stands for the same device.
  if (me->DeviceID != paired->DeviceID) {
    return fail("ask the engine who this device is", base::Error::New("another device answered"));
  }
  fmt::print("Pairing works end to end.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string configDir;
  bool temporary = false;
  // Takes either no arguments or the option with its value. The option alone makes argc 2, which
  // prints the usage and returns 2 before any folder is made.
  if (argc == 3 && std::string_view(argv[1]) == "--config-dir") {
    configDir = argv[2];
  } else if (argc != 1) {
    std::fputs("usage: kuvo_pair_demo [--config-dir DIR]\n", stderr);
    return 2;
  } else {
    base::Result<std::string> dir = base::MkdirTemp("", "kuvo-pair-demo-*");
    if (!dir) return fail("make a temporary folder", dir.error());
    configDir = *dir;
    temporary = true;
  }
  const int status = run(configDir);
  // The status is kept first, so the temporary folder goes after success and failure alike, once
  // run's engine and stores are gone. A folder named by the user stays. The result of the removal
  // is dropped and cannot change the exit status.
  if (temporary) (void)base::RemoveAll(configDir);
  return status;
}
