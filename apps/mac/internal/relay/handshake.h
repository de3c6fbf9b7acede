#pragma once

// The end-to-end encryption of the relay tunnel. The relay service only
// forwards messages, so the client keys the tunnel with the engine's host side
// itself: one message each way (X25519 with the host's static key and a fresh
// ephemeral key, HKDF-SHA256), a proof from the host that it holds its static
// key, then AES-256-GCM data frames numbered per direction.
//
//   base::Result<relay::ClientHandshake> hs = relay::StartClient(hostKey);
//   ws.Write(hs->Hello);  ...  base::Result<relay::Session> s = hs->Finish(reply);
//   std::string frame = s->Seal(inner);     base::Result<std::string> in = s->Open(frame);
//
// Frames must arrive in the order they were sealed: a lost, repeated or
// reordered frame fails to open. Every fault of the host's reply is the one
// failure ErrHandshake, with no detail.
//
// Thread contract: a Session is not safe for concurrent use. The tunnel seals
// only under its send lock and opens only on its reader task.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::relay {

BASE_DEFINE_ERROR(ErrHandshake, "relay: handshake failed");
BASE_DEFINE_ERROR(ErrBadFrame, "relay: frame did not decrypt");

// The host id of a static public key: the first 16 bytes of its SHA-256 in
// unpadded base64url (22 characters).
std::string HostID(std::string_view hostKey);

// AES-256-GCM over a 32-byte key with 12-byte nonces (four zero bytes, then
// the counter big-endian) and 16-byte tags, no associated data.
class Aead {
 public:
  explicit Aead(std::string_view key);
  ~Aead();
  Aead(Aead&&) noexcept;
  Aead& operator=(Aead&&) noexcept;

  // Ciphertext followed by the tag, appended to `out`.
  void Seal(uint64_t counter, std::string_view plain, std::string& out);
  // The plaintext, or false when the ciphertext does not authenticate.
  bool Open(uint64_t counter, std::string_view sealed, std::string& plain);

 private:
  struct Ciphers;
  std::unique_ptr<Ciphers> ciphers_;
};

class Session {
 public:
  // 0x03 and the sealed inner frame, under the next send counter. Stops the
  // program with "relay: send counter exhausted" at 2^64 - 1.
  std::string Seal(std::string_view inner);
  // The inner frame of a data frame; ErrBadFrame (the counter unchanged)
  // when it is empty, not a data frame or does not open under the next
  // receive counter.
  [[nodiscard]] base::Result<std::string> Open(std::string_view frame);

  uint64_t sendN = 0;
  uint64_t recvN = 1;  // counter 0 of the receiving direction keyed the proof

 private:
  friend struct ClientHandshake;
  Session(std::string_view sendKey, std::string_view recvKey);

  Aead send_;
  Aead recv_;
};

struct ClientHandshake {
  std::string hostPub;  // the host's static public key, 32 bytes
  std::string e;        // the client's ephemeral private key, 32 bytes
  std::string Hello;    // 0x01 and the ephemeral public key, to send

  // Checks the host's reply (0x02, its ephemeral key, the sealed proof) and
  // keys the session; ErrHandshake for every fault.
  [[nodiscard]] base::Result<Session> Finish(std::string_view reply) const;
};

// A handshake with the host whose static key is `hostKey`; ErrHandshake
// unless it has 32 bytes, or the random source's failure.
[[nodiscard]] base::Result<ClientHandshake> StartClient(std::string_view hostKey);

namespace detail {
// The primitives the handshake is made of, open for their published test
// vectors. X25519 fails for a peer key that is not 32 bytes and for an
// all-zero shared value.
[[nodiscard]] base::Result<std::string> X25519(std::string_view privateKey,
                                               std::string_view peerPublic);
[[nodiscard]] base::Result<std::string> X25519Public(std::string_view privateKey);
[[nodiscard]] base::Result<std::string> HKDF(std::string_view ikm, std::string_view salt,
                                             std::string_view info, size_t length);
std::string Sha256(std::string_view bytes);
// The 64 bytes of keys: the client's send key, then its receive key.
[[nodiscard]] base::Result<std::string> DeriveKeys(std::string_view dh1, std::string_view dh2,
                                                   std::string_view hostStatic,
                                                   std::string_view clientEphemeral,
                                                   std::string_view hostEphemeral);
}  // namespace detail

}  // namespace kuvo::relay
