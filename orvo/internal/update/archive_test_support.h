#pragma once

// Builds gzip-compressed tar archives and Ed25519 key pairs for tests, so
// that archives, deltas and their signatures are made fresh in every run and
// no private key is ever committed.

#include <string>
#include <string_view>
#include <vector>

namespace orvo::update::testing {

struct TarEntry {
  enum class Kind { File, Folder, Link, HardLink, Fifo };
  Kind kind = Kind::File;
  std::string name;
  // A file's bytes; a link's text (the target of a hard link).
  std::string data;
  unsigned mode = 0644;
};

// The archive's bytes, tar in the POSIX form inside gzip.
std::string MakeTarGz(const std::vector<TarEntry>& entries);

// An Ed25519 key pair made for this run.
struct KeyPair {
  std::string publicKey;   // 32 bytes
  std::string privateKey;  // 32 bytes (the seed)
  std::string publicKeyText() const;
};
KeyPair NewKeyPair();
// The base64 signature of message.
std::string Sign(const KeyPair& key, std::string_view message);
// The base64 signature of the file bytes' SHA-256, as the maker signs.
std::string SignFile(const KeyPair& key, std::string_view bytes);

}  // namespace orvo::update::testing
