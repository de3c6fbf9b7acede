#pragma once

// The Objective-C runtime's C entry points, with the shapes and names the
// platform gives them, over the stand-in's Runtime; the library table binds
// them under those names. The message-send entries themselves are assembly
// (msg_send_x86_64.S): each looks the method up and jumps to it with the
// caller's registers and stack untouched, so they may be called through any
// typed function pointer. A send to nil answers zero (rax, rdx, xmm0 and xmm1
// cleared); a _stret send to nil answers with its result memory untouched, as
// the platform's does, so callers zero a record result themselves.
//
// Thread contract: thread-safe.

#include <cstdint>
#include <string_view>

#include "standin/darwin/types.h"

namespace standin::darwin {

extern "C" {
void standin_darwin_msgSend();
void standin_darwin_msgSendSuper();
void standin_darwin_msgSend_stret();
void standin_darwin_msgSendSuper_stret();
}

namespace abi {
Id objc_getClass(const char* name);
Sel sel_registerName(const char* name);
const char* sel_getName(Sel sel);
Id class_getSuperclass(Id cls);
// The class of an object (the metaclass of a class).
Id object_getClass(Id obj);
// A malloc'd list of the class's own methods (free it), its length in *count.
// A method here is the address of its interned selector.
void* class_copyMethodList(Id cls, std::uint32_t* count);
Sel method_getName(void* method);
// Null when a class of that name exists; extra instance bytes are not
// provided (the program's classes have no instance variables).
Id objc_allocateClassPair(Id superclass, const char* name, Word extraBytes);
void objc_registerClassPair(Id cls);
bool class_addMethod(Id cls, Sel sel, void* imp, const char* types);
bool class_addProtocol(Id cls, void* protocol);
void* objc_getProtocol(const char* name);
void* objc_autoreleasePoolPush();
void objc_autoreleasePoolPop(void* token);
// Whether the caller runs on the process's main thread.
int pthread_main_np();
}  // namespace abi

// Classes of newer systems that the stand-in defines but keeps from
// objc_getClass until a test shows them, so that the program's fallbacks for
// older systems run by default: SMAppService and UTType.
enum class ClassVisibility : bool { Shown, Hidden };
void SetClassVisibility(std::string_view name, ClassVisibility visibility);

}  // namespace standin::darwin
