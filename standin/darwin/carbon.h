#pragma once

// Carbon's global hot keys: handlers installed on the application's event
// target and hot keys registered by key code and modifiers. A test (and later
// the stand-in's keyboard) presses a registered hot key with PressHotKey; the
// handlers installed for hot-key presses then run, newest first, until one
// does not answer eventNotHandledErr, with an event whose direct object is the
// hot key's id (read with GetEventParameter).
//
// Thread contract: thread-safe; handlers run on the thread that presses the
// key, with no lock held.

#include <cstdint>
#include <vector>

#include "standin/darwin/types.h"

namespace standin::darwin {

struct EventTypeSpec {
  std::uint32_t eventClass = 0;
  std::uint32_t eventKind = 0;
};

struct EventHotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
};

using EventHandlerProcPtr = OSStatus (*)(void* callRef, void* event, void* userData);

inline constexpr std::uint32_t kEventClassKeyboard = 0x6b657962;  // 'keyb'
inline constexpr std::uint32_t kEventHotKeyPressed = 5;
inline constexpr std::uint32_t kEventParamDirectObject = 0x2d2d2d2d;  // '----'
inline constexpr std::uint32_t typeEventHotKeyID = 0x686b6964;        // 'hkid'
inline constexpr OSStatus kEventNotHandledErr = -9874;
inline constexpr OSStatus kEventHotKeyExistsErr = -9878;
inline constexpr OSStatus kEventHotKeyInvalidErr = -9879;
inline constexpr OSStatus kEventParameterNotFoundErr = -9870;

struct RegisteredHotKey {
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;
  EventHotKeyID id;
};

// Keyboard types and the layout types KBGetLayoutType answers for them
// (four-character codes).
inline constexpr std::uint8_t kKeyboardTypeANSI = 40;
inline constexpr std::uint8_t kKeyboardTypeISO = 41;
inline constexpr std::uint8_t kKeyboardTypeJIS = 42;
inline constexpr std::uint32_t kKeyboardLayoutANSI = 0x414E5349;  // 'ANSI'
inline constexpr std::uint32_t kKeyboardLayoutISO = 0x49534F20;   // 'ISO '
inline constexpr std::uint32_t kKeyboardLayoutJIS = 0x4A495320;   // 'JIS '

// The keyboard LMGetKbdType reports (ANSI until set).
void SetKeyboardType(std::uint8_t type);

std::vector<RegisteredHotKey> RegisteredHotKeys();
// False when no hot key has this key code and these modifiers.
bool PressHotKey(std::uint32_t keyCode, std::uint32_t modifiers);
// Forgets every hot key and handler.
void ResetHotKeys();

namespace abi {
void* GetApplicationEventTarget();
OSStatus InstallEventHandler(void* target, EventHandlerProcPtr handler, Word numTypes,
                             const EventTypeSpec* list, void* userData, void** outRef);
OSStatus RegisterEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                             void* target, std::uint32_t options, void** outRef);
OSStatus UnregisterEventHotKey(void* hotKey);
std::uint32_t KBGetLayoutType(std::int16_t keyboardType);
std::uint8_t LMGetKbdType();
OSStatus GetEventParameter(void* event, std::uint32_t name, std::uint32_t desiredType,
                           std::uint32_t* actualType, Word bufferSize, Word* actualSize,
                           void* outData);
}  // namespace abi

}  // namespace standin::darwin
