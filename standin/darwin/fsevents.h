#pragma once

// FSEvents over the kernel's inotify: a started stream follows the whole
// subtree of each folder it was made for (adding watches as folders appear)
// and reports file-level events with the flags FSEvents uses, on the dispatch
// queue set for it (dispatch.h). The first events of a burst are delivered as
// soon as the kernel reports them; what follows within the stream's latency
// is gathered into one callback. A lost inotify queue becomes the
// dropped-events flags, the watched folder moving or going away RootChanged,
// an unmount Unmount. Every stream reports file-level events, as with the
// file-events creation flag; only "since now" streams are offered.
//
// Tests may inject events with chosen flags into the started streams of a
// folder; they arrive exactly like the kernel's.
//
// Thread contract: thread-safe; callbacks run on the stream's queue with no
// lock held.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::darwin {

inline constexpr std::uint32_t kFSEventMustScanSubDirs = 0x01;
inline constexpr std::uint32_t kFSEventUserDropped = 0x02;
inline constexpr std::uint32_t kFSEventKernelDropped = 0x04;
inline constexpr std::uint32_t kFSEventRootChanged = 0x20;
inline constexpr std::uint32_t kFSEventMount = 0x40;
inline constexpr std::uint32_t kFSEventUnmount = 0x80;
inline constexpr std::uint32_t kFSEventItemCreated = 0x100;
inline constexpr std::uint32_t kFSEventItemRemoved = 0x200;
inline constexpr std::uint32_t kFSEventItemInodeMetaMod = 0x400;
inline constexpr std::uint32_t kFSEventItemRenamed = 0x800;
inline constexpr std::uint32_t kFSEventItemModified = 0x1000;
inline constexpr std::uint32_t kFSEventItemIsFile = 0x10000;
inline constexpr std::uint32_t kFSEventItemIsDir = 0x20000;

using FSEventStreamCallback = void (*)(const void* stream, void* info, std::size_t count,
                                       void* paths, const std::uint32_t flags[],
                                       const std::uint64_t ids[]);

struct FSEventStreamContext {
  CFIndex version = 0;
  void* info = nullptr;
  const void* (*retain)(const void* info) = nullptr;
  void (*release)(const void* info) = nullptr;
  Id (*copyDescription)(const void* info) = nullptr;
};

// Hands the events to every started stream made for the folder path, on
// each stream's queue, and waits until they were handled. Answers how many
// streams got them.
int InjectFSEvents(std::string_view folder,
                   const std::vector<std::pair<std::string, std::uint32_t>>& events);
// Streams created and not yet released.
int LiveFSEventStreams();

namespace abi {
Id CFStringCreateWithCString(Id allocator, const char* text, std::uint32_t encoding);
void* FSEventStreamCreate(Id allocator, FSEventStreamCallback callback,
                          FSEventStreamContext* context, Id paths, std::uint64_t sinceWhen,
                          double latency, std::uint32_t flags);
void FSEventStreamSetDispatchQueue(void* stream, void* queue);
Boolean FSEventStreamStart(void* stream);
void FSEventStreamStop(void* stream);
void FSEventStreamInvalidate(void* stream);
void FSEventStreamRelease(void* stream);
}  // namespace abi

}  // namespace standin::darwin
