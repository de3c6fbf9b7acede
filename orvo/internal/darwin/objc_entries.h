#pragma once

// The bridge's process-wide state: the opened libraries and the runtime's
// entry points, filled once by load and never changed afterwards. Private to
// the bridge's files.

#include <cstddef>
#include <string_view>

#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::detail {

struct Entries {
  void* objc = nullptr;
  void* appKit = nullptr;

  void* msgSend = nullptr;
  void* msgSendSuper = nullptr;
  // Record results too large for registers (x86-64 only; null elsewhere).
  void* msgSendStret = nullptr;
  void* msgSendSuperStret = nullptr;

  void* (*autoreleasePoolPush)() = nullptr;
  void (*autoreleasePoolPop)(void*) = nullptr;
  void* (*blockCopy)(const void*) = nullptr;
  void (*blockRelease)(const void*) = nullptr;
  void* stackBlockIsa = nullptr;
  int (*pthreadMainNp)() = nullptr;

  Word (*objcGetClass)(const char*) = nullptr;
  Word (*selRegisterName)(const char*) = nullptr;
  Word (*classGetSuperclass)(Word) = nullptr;
  void* (*objcGetProtocol)(const char*) = nullptr;
  Word (*objcAllocateClassPair)(Word, const char*, std::size_t) = nullptr;
  void (*objcRegisterClassPair)(Word) = nullptr;
  bool (*classAddMethod)(Word, Word, void*, const char*) = nullptr;
  bool (*classAddProtocol)(Word, void*) = nullptr;
};

// Stops with "orvo: Objective-C bridge used before load" until load has run.
const Entries& entries();

// Stores a class in the class cache (after classDef registers it).
void cacheClass(std::string_view name, Id cls);

}  // namespace orvo::darwin::detail
