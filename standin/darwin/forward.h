#pragma once

// Forward declarations of the macOS stand-in, for headers that only pass
// these types around.

#include <cstdint>

namespace standin::darwin {

using Word = std::uintptr_t;  // a pointer-sized word
using Id = Word;              // an object, class or block reference; 0 is nil
using Sel = const char*;      // an interned selector name
class Object;                 // the C++ side of every stand-in instance
class Runtime;                // classes, selectors and protocols
struct ClassRec;              // a class or metaclass
struct ProtocolRec;           // a protocol by name
struct PropertyRec;           // a declared property of a class
struct Call;                  // one logged message
struct CGPoint;               // geometry records passed by value
struct CGSize;
struct CGRect;
class RunLoopObject;       // a Core Foundation run loop
class UserDefaultsObject;  // the standard user defaults

}  // namespace standin::darwin
