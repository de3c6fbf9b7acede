/*
 * Checks the primitives against published vectors, then plays the host against StartClient, Finish
 * and Session. TestHost reaches the same secrets from its own private keys and takes the two
 * halves of the derived bytes the other way round, so what one side seals the other can open. The
 * tests use Aead directly with explicit counters for the host's frames, which pins the numbers the
 * client must use.
 */
#include "apps/mac/internal/relay/handshake.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/mac/internal/relay/protocol.h"
#include "base/random.h"

namespace kuvo::relay {
namespace {

// Two digits make one byte, so "0a10" gives 10 and 16. An odd last digit is dropped, and std::stoi
// throws where a pair does not begin with a hex digit.
std::string hex(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TEST(Primitives, X25519MatchesRFC7748) {
  // Section 5.2, first vector.
  base::Result<std::string> out =
      detail::X25519(hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                     hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"));
  // Stops the test before a failed result is dereferenced below.
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, hex("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));

  // Section 6.1: Alice's public key and the shared secret with Bob.
  const std::string alice = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const std::string bobPublic =
      hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  EXPECT_EQ(*detail::X25519Public(alice),
            hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  EXPECT_EQ(*detail::X25519(alice, bobPublic),
            hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));

  // A small-order peer key gives an all-zero value, which is refused.
  EXPECT_FALSE(detail::X25519(alice, std::string(32, '\0')));
}

TEST(Primitives, HKDFMatchesRFC5869) {
  const std::string ikm(22, '\x0b');
  base::Result<std::string> one =
      detail::HKDF(ikm, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42);
  ASSERT_TRUE(one);
  // 42 bytes take two SHA-256 blocks, 32 + 10, so the second round of the expand step is covered
  // too.
  EXPECT_EQ(*one, hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf3400720"
                      "8d5b887185865"));
  // The same input with empty salt and info, which must be accepted as parameters of length zero.
  base::Result<std::string> three = detail::HKDF(ikm, "", "", 42);
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d2013"
                        "95faa4b61a96c8"));
}

TEST(HostID, IsTwentyTwoBase64URLCharacters) {
  // 64 ids have 1408 characters, enough that the two symbols in which base64url differs from plain
  // base64 are almost certain to turn up.
  for (int i = 0; i < 64; ++i) {
    const std::string id = HostID(*base::RandomBytes(32));
    ASSERT_EQ(id.size(), 22u) << id;
    for (char c : id) {
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << id;
    }
  }
}

// The host half, written from the host's side for these tests.
struct TestHost {
  // Must stay above `pub`: members are initialized in the order of declaration, and `pub` is
  // computed from this one.
  std::string priv = *base::RandomBytes(32);
  std::string pub = *detail::X25519Public(priv);

  struct Keys {
    std::string hostSend;  // the client's receive key
    std::string hostRecv;  // the client's send key
    std::string ephemeralPub;
  };

  // The static private key is a parameter so that a test can pass one that does not belong to
  // `pub`. The salt then still holds the expected public key, but dh1 differs, and with it every
  // derived key.
  Keys keysFor(std::string_view hello, std::string_view staticPriv) const {
    const std::string clientEphemeral(hello.substr(1));
    const std::string e = *base::RandomBytes(32);
    const std::string ePub = *detail::X25519Public(e);
    const std::string dh1 = *detail::X25519(staticPriv, clientEphemeral);
    const std::string dh2 = *detail::X25519(e, clientEphemeral);
    const std::string keys = *detail::DeriveKeys(dh1, dh2, pub, clientEphemeral, ePub);
    // The client sends with the first 32 bytes and receives with the last 32, so the host takes
    // them crosswise.
    return {.hostSend = keys.substr(32), .hostRecv = keys.substr(0, 32), .ephemeralPub = ePub};
  }

  // A reply whose proof is `proof` sealed under the host's send key (or the
  // key the test substitutes).
  std::string reply(const Keys& keys, std::string_view proof, std::string_view sealKey = {}) const {
    std::string out(1, static_cast<char>(kHostReply));
    out += keys.ephemeralPub;
    Aead(sealKey.empty() ? std::string_view(keys.hostSend) : sealKey).Seal(0, proof, out);
    return out;
  }
};

TEST(Handshake, RefusesKeysAndRepliesOutOfShape) {
  // One byte too short and one too long, on either side of the accepted 32.
  EXPECT_TRUE(base::Is(StartClient(std::string(31, 'k')).error(), ErrHandshake()));
  EXPECT_TRUE(base::Is(StartClient(std::string(33, 'k')).error(), ErrHandshake()));

  TestHost host;
  base::Result<ClientHandshake> hs = StartClient(host.pub);
  ASSERT_TRUE(hs);
  ASSERT_EQ(hs->Hello.size(), 33u);
  EXPECT_EQ(hs->Hello[0], kClientHello);
  const TestHost::Keys keys = host.keysFor(hs->Hello, host.priv);
  const std::string good = host.reply(keys, kHostProof);
  // 1 type byte, 32 of ephemeral key, 16 of proof and 16 of tag.
  ASSERT_EQ(good.size(), 65u);

  std::string wrongProof(kHostProof);
  // Flips one bit and keeps the length. This proof is sealed under the right key and opens, so the
  // comparison of its content has to refuse it.
  wrongProof[7] ^= 1;
  std::string firstByte = good;
  firstByte[0] = static_cast<char>(kClientHello);
  const std::string otherKey(32, 'x');
  // Each case departs from the good reply in one respect. 48 bytes is one short of the smallest
  // reply Finish looks into; the wrong keys fail at the tag.
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"48 bytes", good.substr(0, 48)},
      {"begins with 0x01", firstByte},
      {"proof under another key", host.reply(keys, kHostProof, otherKey)},
      {"proof off by one byte", host.reply(keys, wrongProof)},
      {"host without the static key",
       host.reply(host.keysFor(hs->Hello, *base::RandomBytes(32)), kHostProof)},
  };
  for (const auto& c : cases) {
    base::Result<Session> session = hs->Finish(c.reply);
    ASSERT_FALSE(session) << c.name;
    EXPECT_EQ(session.error().Message(), "relay: handshake failed") << c.name;
  }
  // The good reply still works after all the refusals, on the same handshake, so the failures
  // above came from the replies and left no trace in `hs`.
  EXPECT_TRUE(hs->Finish(good));
}

TEST(Handshake, CountersAndFramesFollowTheWire) {
  TestHost host;
  base::Result<ClientHandshake> hs = StartClient(host.pub);
  const TestHost::Keys keys = host.keysFor(hs->Hello, host.priv);
  base::Result<Session> session = hs->Finish(host.reply(keys, kHostProof));
  ASSERT_TRUE(session);
  EXPECT_EQ(session->sendN, 0u);
  EXPECT_EQ(session->recvN, 1u);

  // The first frame the client seals opens under counter 0 of its direction.
  const std::string sealed = session->Seal("inner one");
  ASSERT_EQ(sealed[0], kDataFrame);
  std::string plain;
  // The type byte is outside the sealed part, so it is cut off before opening.
  EXPECT_TRUE(Aead(keys.hostRecv).Open(0, std::string_view(sealed).substr(1), plain));
  EXPECT_EQ(plain, "inner one");
  EXPECT_EQ(session->sendN, 1u);

  // The first frame it opens was sealed by the host with counter 1.
  std::string fromHost(1, static_cast<char>(kDataFrame));
  // Counter 0 of this direction went to the proof in the reply; a second seal with it would repeat
  // a nonce.
  Aead(keys.hostSend).Seal(1, "reply one", fromHost);
  base::Result<std::string> opened = session->Open(fromHost);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, "reply one");
  EXPECT_EQ(session->recvN, 2u);

  // The same frame again, a frame of another type, and an empty one fail and
  // leave the counter alone.
  std::string typed = fromHost;
  typed[0] = static_cast<char>(kHostReply);
  // The repeat fails at the tag, because it was sealed under 1 and is now tried under 2. The other
  // two are turned away before any decryption.
  for (const std::string& bad : {fromHost, typed, std::string()}) {
    base::Result<std::string> refused = session->Open(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Message(), "relay: frame did not decrypt");
    EXPECT_EQ(session->recvN, 2u);
  }
  // The host's next number is 2, and the frame opens only if the three refusals did not move the
  // client's counter.
  std::string next(1, static_cast<char>(kDataFrame));
  Aead(keys.hostSend).Seal(2, "reply two", next);
  EXPECT_EQ(*session->Open(next), "reply two");
}

}  // namespace
}  // namespace kuvo::relay
