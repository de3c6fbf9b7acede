#pragma once

// Between the framework's formats (MIME type names) and pasteboard types:
// fixed tables for the formats the framework and the system share, the
// system's content types (UTType) for the rest when the class exists, and
// else the framework's private prefix followed by the format's bytes in
// lower-case hexadecimal, so that any format survives the round trip.
// Dynamic answers are kept in two caches, one per direction.
//
//   macType("text/plain")                   // "public.utf8-plain-text"
//   macFormat(macType("application/x-y"))   // "application/x-y"
//
// Drags and the clipboard share these; the clipboard adds its own aliases
// (macClipboardFormat, macClipboardTypes).
//
// Thread contract: any thread with a pool in place (the caches are locked).

#include <string>
#include <string_view>
#include <vector>

namespace orvo::darwin::backend {

// The framework's private pasteboard types.
inline constexpr std::string_view kURIListType = "dev.orvo.uri-list";
inline constexpr std::string_view kFileListType = "dev.orvo.file-list";
inline constexpr std::string_view kMIMETypePrefix = "dev.orvo.mime.";

std::string macType(std::string_view format);
std::string macFormat(std::string_view type);

// macFormat with the clipboard's aliases: the UTF-16 plain-text types give
// "text/plain", the private file-list type and "NSFilenamesPboardType" the
// framework's file list.
std::string macClipboardFormat(std::string_view type);
// The pasteboard types a representation of format is offered under, in order.
std::vector<std::string> macClipboardTypes(std::string_view format);

}  // namespace orvo::darwin::backend
