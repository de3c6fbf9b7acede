#pragma once

// The C entry points of Core Foundation, Launch Services, IOKit, Core
// Graphics, AppKit and Carbon that the backend calls, bound once by load
// (through loadCF) under their C names. A missing one stops the program,
// except IOKit's power functions: IOKit is optional, and when it does not
// open they stay null (the power services then answer "not on battery").
//
//   const CF& c = cf();
//   c.CFRunLoopSourceSignal(source);
//   c.CFRunLoopWakeUp(c.CFRunLoopGetMain());
//
// Thread contract: the table is filled before load returns and never changes.

#include <cstdint>

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin {

// A version-0 run-loop source's callbacks, in the platform's layout.
struct CFRunLoopSourceContext {
  std::int64_t version = 0;
  void* info = nullptr;
  const void* (*retain)(const void* info) = nullptr;
  void (*release)(const void* info) = nullptr;
  Id (*copyDescription)(const void* info) = nullptr;
  unsigned char (*equal)(const void* a, const void* b) = nullptr;
  Word (*hash)(const void* info) = nullptr;
  void (*schedule)(void* info, Id loop, Id mode) = nullptr;
  void (*cancel)(void* info, Id loop, Id mode) = nullptr;
  void (*perform)(void* info) = nullptr;
};

struct EventTypeSpec {
  std::uint32_t eventClass = 0;
  std::uint32_t eventKind = 0;
};

struct EventHotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
};

using OSStatus = std::int32_t;
using EventHandlerProc = OSStatus (*)(void* callRef, void* event, void* userData);

struct CF {
  Id (*CFRunLoopGetMain)() = nullptr;
  Id (*CFRunLoopSourceCreate)(Id allocator, std::int64_t order,
                              CFRunLoopSourceContext* context) = nullptr;
  void (*CFRunLoopAddSource)(Id loop, Id source, Id mode) = nullptr;
  void (*CFRunLoopSourceSignal)(Id source) = nullptr;
  void (*CFRunLoopWakeUp)(Id loop) = nullptr;
  void (*CFRelease)(Id object) = nullptr;
  Id kCFRunLoopCommonModes = 0;

  OSStatus (*LSSetDefaultHandlerForURLScheme)(Id scheme, Id bundleId) = nullptr;
  Id (*LSCopyDefaultHandlerForURLScheme)(Id scheme) = nullptr;

  // Null when IOKit is absent.
  Id (*IOPSCopyPowerSourcesInfo)() = nullptr;
  Id (*IOPSGetProvidingPowerSourceType)(Id snapshot) = nullptr;

  double (*CGEventSourceSecondsSinceLastEventType)(std::int32_t stateId,
                                                   std::uint32_t eventType) = nullptr;
  NSPoint (*CGEventGetLocation)(Id event) = nullptr;
  std::int32_t (*CGDisplayIsBuiltin)(std::uint32_t display) = nullptr;
  double (*CGDisplayRotation)(std::uint32_t display) = nullptr;

  void (*NSBeep)() = nullptr;

  void* (*GetApplicationEventTarget)() = nullptr;
  OSStatus (*RegisterEventHotKey)(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                                  void* target, std::uint32_t options, void** outRef) = nullptr;
  OSStatus (*UnregisterEventHotKey)(void* hotKey) = nullptr;
  OSStatus (*InstallEventHandler)(void* target, EventHandlerProc handler, Word numTypes,
                                  const EventTypeSpec* list, void* userData,
                                  void** outRef) = nullptr;
  OSStatus (*GetEventParameter)(void* event, std::uint32_t name, std::uint32_t desiredType,
                                std::uint32_t* actualType, Word bufferSize, Word* actualSize,
                                void* outData) = nullptr;
};

// Stops with "orvo: Objective-C bridge used before load" until load has run.
const CF& cf();

namespace detail {
// Binds the table, in the order of the libraries given; part of load.
void loadCF(void* coreFoundation, void* coreServices, void* coreGraphics, void* appKit,
            void* carbon);
}  // namespace detail

}  // namespace orvo::darwin
