// What the relay hands the client: the JSON heads of relayed replies, and the
// host's answer to the tunnel's opening message. The first byte picks which.

#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/relay/head.h"
#include "apps/mac/internal/relay/protocol.h"
#include "base/error.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

std::string replyHead(std::string_view input) {
  base::Result<relay::Head> head = relay::DecodeHead(input);
  if (!head) return "";
  std::string written = relay::EncodeHead(*head);
  base::Result<relay::Head> again = relay::DecodeHead(written);
  if (!again) return "a read head does not read back: " + written;
  if (again->method != head->method || again->path != head->path || again->status != head->status ||
      again->headers != head->headers || again->error != head->error) {
    return "a head reads back otherwise: " + written;
  }
  if (relay::EncodeHead(*again) != written) return "writing a head again gives other text";
  return "";
}

// A host with fixed keys, so that the genuine reply is a committed seed and
// its mutations reach every check of the client's side.
struct Host {
  std::string staticKey = std::string(32, '\x11');
  std::string ephemeralKey = std::string(32, '\x22');
  std::string clientKey = std::string(32, '\x33');
  relay::ClientHandshake client;
  std::string genuine;  // the reply a real host gives to client.Hello

  Host() {
    base::Result<std::string> hostPub = relay::detail::X25519Public(staticKey);
    base::Result<std::string> hostEph = relay::detail::X25519Public(ephemeralKey);
    base::Result<std::string> clientPub = relay::detail::X25519Public(clientKey);
    if (!hostPub || !hostEph || !clientPub) base::Fatal("fuzz relay: cannot make keys");
    client.hostPub = *hostPub;
    client.e = clientKey;
    client.Hello = "\x01" + *clientPub;
    base::Result<std::string> dh1 = relay::detail::X25519(staticKey, *clientPub);
    base::Result<std::string> dh2 = relay::detail::X25519(ephemeralKey, *clientPub);
    if (!dh1 || !dh2) base::Fatal("fuzz relay: cannot agree keys");
    base::Result<std::string> keys =
        relay::detail::DeriveKeys(*dh1, *dh2, *hostPub, *clientPub, *hostEph);
    if (!keys) base::Fatal("fuzz relay: cannot derive keys");
    // The host sends with the client's receive key, counter 0 for the proof.
    relay::Aead seal(std::string_view(*keys).substr(32));
    genuine = "\x02" + *hostEph;
    seal.Seal(0, relay::kHostProof, genuine);
  }
};

std::string handshakeReply(std::string_view input) {
  static const Host host;
  base::Result<relay::Session> session = host.client.Finish(input);
  if (session.has_value() != (input == host.genuine))
    return session ? "a reply other than the host's keyed the tunnel"
                   : "the host's own reply was refused";
  if (session && (session->sendN != 0 || session->recvN != 1))
    return "a fresh session starts at other counters";
  return "";
}

}  // namespace

std::string relayReply(std::string_view input) {
  if (input.empty()) return "";
  std::string_view rest = input.substr(1);
  return (static_cast<unsigned char>(input[0]) & 1) == 0 ? replyHead(rest) : handshakeReply(rest);
}

}  // namespace kuvo::fuzz::detail
