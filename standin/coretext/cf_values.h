/*
 * Declares C functions and callback tables that build and read strings, dictionaries, arrays,
 * sets, numbers, data and attributed strings, passed around as Id handles. Text attributes go in
 * through a dictionary given to CFAttributedStringCreate, or are set over a range of a mutable
 * copy. Lengths and ranges of strings count UTF-16 units.
 */
#pragma once

// The Core Foundation entry points Core Text's users call, as the stand-in
// answers them (cf_values.cpp). Private to this package: install.cpp binds
// them into the framework table.

#include <cstdint>

#include "standin/coretext/objects.h"

namespace standin::coretext {

inline constexpr uint32_t kCFStringEncodingUTF8 = 0x08000100;

// One shape serves the key, value, set and array tables. Five pointers is the most one of them
// needs in Core Foundation: retain, release, describe, equal and hash.
struct CFTypeCallBacks {
  CFIndex version = 0;
  const void* callbacks[5] = {};
};

namespace abi {
extern CFTypeCallBacks kCFTypeDictionaryKeyCallBacks;
extern CFTypeCallBacks kCFTypeDictionaryValueCallBacks;
extern CFTypeCallBacks kCFTypeSetCallBacks;
extern CFTypeCallBacks kCFTypeArrayCallBacks;

Id CFRetain(Id object);
Word CFHash(Id object);
Boolean CFEqual(Id a, Id b);
Id CFStringCreateWithCharacters(Id allocator, const char16_t* chars, CFIndex length);
Id CFStringCreateWithBytes(Id allocator, const uint8_t* bytes, CFIndex length, uint32_t encoding,
                           Boolean external);
CFIndex CFStringGetLength(Id s);
// The buffer must hold range.length units. No terminator is added, so four units fit an array of
// four.
void CFStringGetCharacters(Id s, CFRange range, char16_t* buffer);
Id CFDictionaryCreate(Id allocator, const Id* keys, const Id* values, CFIndex n,
                      const void* keyCallBacks, const void* valueCallBacks);
Id CFDictionaryGetValue(Id dict, Id key);
Id CFArrayCreate(Id allocator, const Id* values, CFIndex n, const void* callBacks);
CFIndex CFArrayGetCount(Id array);
Id CFArrayGetValueAtIndex(Id array, CFIndex i);
Id CFSetCreate(Id allocator, const Id* values, CFIndex n, const void* callBacks);
Id CFNumberCreate(Id allocator, CFIndex type, const void* value);
Boolean CFNumberGetValue(Id number, CFIndex type, void* out);
Id CFDataCreate(Id allocator, const uint8_t* bytes, CFIndex length);
CFIndex CFDataGetLength(Id data);
const uint8_t* CFDataGetBytePtr(Id data);
Id CFAttributedStringCreate(Id allocator, Id string, Id attributes);
Id CFAttributedStringCreateMutableCopy(Id allocator, CFIndex maxLength, Id source);
void CFAttributedStringSetAttribute(Id string, CFRange range, Id name, Id value);
CFIndex CFAttributedStringGetLength(Id string);
}  // namespace abi

}  // namespace standin::coretext
