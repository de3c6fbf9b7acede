#pragma once

// The shader library compiled ahead of time by the platform's shader
// compiler, with the digest of the source it was compiled from. The renderer
// loads it instead of compiling when the digest equals SourceSum of the
// embedded source. A build without the platform's compiler embeds none.

#include <cstdint>
#include <span>
#include <string_view>

namespace orvo::gpu::metal {

struct Precompiled {
  std::span<const uint8_t> Bytes;
  std::string_view Sum;  // lower-case hexadecimal SHA-256; empty without a library
};

// The library this build embeds; empty on this build.
Precompiled PrecompiledLibrary();

}  // namespace orvo::gpu::metal
