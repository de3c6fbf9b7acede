#pragma once

// Proof that a download comes from the application's maker: every archive and
// delta is hashed with SHA-256 and those 32 bytes are signed with pure Ed25519
// (neither the pre-hashed nor the context variant). The public key is a build
// setting, base64 text of 32 bytes.
//
//   base::Result<std::string> key = update::ParsePublicKey(buildKeyText);
//   base::Result<void> ok = update::Verify(*key, digest, manifest.Signature);
//
// Thread contract: pure functions, safe anywhere; a Sha256 belongs to one
// thread at a time.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orvo::update {

BASE_DEFINE_ERROR(ErrInvalidPublicKey, "invalid update public key");
BASE_DEFINE_ERROR(ErrNotSigned, "the update is not signed with the app's key");

// The 32 key bytes of base64 text; white space around it is ignored.
// ErrInvalidPublicKey for anything else.
[[nodiscard]] base::Result<std::string> ParsePublicKey(std::string_view text);
// Checks the base64 signature of message under the 32-byte key; ErrNotSigned
// when it does not decode or does not verify.
[[nodiscard]] base::Result<void> Verify(std::string_view public_key, std::string_view message,
                                        std::string_view signature);

// A running SHA-256 digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::string_view bytes);
  // The 32-byte digest; the object is spent afterwards.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string Sha256Of(std::string_view bytes);

}  // namespace orvo::update
