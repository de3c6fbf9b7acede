#pragma once

// Package-private: the pieces of the upload operations of Client (client.h)
// that other operations and the tests reach.
//
// Thread contract: pure functions, safe anywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/client/client_core.h"
#include "base/error.h"

namespace kuvo::zibapi::detail {

inline constexpr size_t kAttachmentIDLength = 32;
// The largest image UploadAttachment and SendImages take: 8 MiB.
inline constexpr size_t kMaxImageBytes = 8 << 20;
// The most images one SendImages call takes.
inline constexpr size_t kMaxImages = 20;

// Exactly 32 characters, each a digit or a lower-case letter a to f.
bool validAttachmentID(std::string_view id);
// One of the four image kinds the engine stores, exactly as written.
bool isImageKind(std::string_view kind);

// The streamed body of the file at `path`, whose size was found to be
// `checkedSize`: hashed now, reopened for every attempt. Fails with
// ErrInvalidRequest detailed "not a readable file" when the file cannot be
// opened or read, or when its length is no longer `checkedSize`.
[[nodiscard]] base::Result<StreamedBody> hashedFileBody(std::string_view path, int64_t checkedSize);

}  // namespace kuvo::zibapi::detail
