#pragma once

// The update manifest: the JSON object an update source serves to describe
// the newest release, its full archive, its per-version delta updates and
// earlier releases.
//
// Reading is strict, since the manifest decides what gets installed: member
// names match exactly (letter case included), a repeated member, invalid
// UTF-8 or anything after the one top-level value is an error, and a "size"
// must be an integer literal that fits 64 bits. Unknown members are ignored.
//
// Thread contract: pure functions, safe anywhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

// The most manifest bytes the updater reads; a longer one is cut there and so
// fails to parse.
inline constexpr size_t kMaxManifestBytes = 1 << 20;

// A delta update from one installed version.
struct Delta {
  std::string From;
  std::string URL;
  int64_t Size = 0;
  std::string Signature;
};

// An earlier release, carried but not used.
struct Archive {
  std::string Version;
  std::string URL;
  int64_t Size = 0;
  std::string Signature;
};

struct Manifest {
  std::string Version;
  std::string Notes;
  // RFC 3339 text as served; empty or malformed means the time is unknown.
  std::string Date;
  std::string URL;
  int64_t Size = 0;
  std::string Signature;
  std::vector<update::Delta> Deltas;
  std::vector<update::Archive> Previous;

  // The first delta whose From equals from byte for byte; null when none. The
  // pointer lives as long as this manifest is unchanged.
  const update::Delta* Delta(std::string_view from) const;
};

[[nodiscard]] base::Result<Manifest> ParseManifest(std::string_view json);
// Reads at most kMaxManifestBytes of the stream, closes it on every way out,
// and parses what it read.
[[nodiscard]] base::Result<Manifest> DecodeManifest(Stream& stream);

}  // namespace orvo::update
