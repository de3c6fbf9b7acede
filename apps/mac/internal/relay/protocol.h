#pragma once

// The fixed values of the relay protocol that the client and the engine's
// host side must agree on. They live here, once: the client, the stand-in
// host side and the independent Python host half (handed them by its test)
// all read these.
//
// Thread contract: constants.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kuvo::relay {

// Placed in front of the salt input of the key derivation (13 bytes).
inline constexpr std::string_view kSaltLabel = "kuvo-relay-v1";
// The info input of HKDF (18 bytes).
inline constexpr std::string_view kKeyLabel = "kuvo-relay-v1 keys";
// What the host encrypts in its reply to prove it holds its static key
// (16 bytes).
inline constexpr std::string_view kHostProof = "kuvo relay proof";

static_assert(kSaltLabel.size() == 13 && kKeyLabel.size() == 18 && kHostProof.size() == 16);

// The first byte of every binary message after the opening exchange.
inline constexpr uint8_t kClientHello = 0x01;
inline constexpr uint8_t kHostReply = 0x02;
inline constexpr uint8_t kDataFrame = 0x03;

// The type byte of an inner frame (the plaintext of one data frame).
inline constexpr uint8_t kRequestHead = 0x10;
inline constexpr uint8_t kRequestBody = 0x11;
inline constexpr uint8_t kRequestEnd = 0x12;
inline constexpr uint8_t kCancel = 0x13;
inline constexpr uint8_t kReplyHead = 0x20;
inline constexpr uint8_t kReplyBody = 0x21;
inline constexpr uint8_t kReplyEnd = 0x22;
inline constexpr uint8_t kHostError = 0x23;

// A request body piece carries at most this many bytes.
inline constexpr size_t kMaxBodyPiece = 65536;
// The WebSocket read limit per message: 1 MiB plus room for the frame's
// type, stream id, counter and tag.
inline constexpr size_t kReadLimit = (1 << 20) + 64;

}  // namespace kuvo::relay
