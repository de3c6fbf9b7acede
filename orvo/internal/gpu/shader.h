#pragma once

// The shader program the Metal renderer compiles, embedded in the binary,
// and the sources of effect libraries built around it. The renderer compares
// SourceSum of ShaderSource with the digest stored beside a precompiled
// library to know whether that library is current.

#include <string>
#include <string_view>

namespace orvo::gpu {

// The renderer's shader program in the Metal shading language.
std::string_view ShaderSource();
// The two halves of the effect text, split at its line "// effect": the head
// (the Effect record and backdrop helpers an effect body uses) and the tail
// (the fragment function `effect_ps` that calls the body).
std::string_view EffectHead();
std::string_view EffectTail();
// The full source of the library of an effect without a shader layout:
// "#define EFFECT", the shader program, the head, the effect and the tail,
// each after a newline.
std::string EffectLibrarySource(std::string_view effect);

}  // namespace orvo::gpu
