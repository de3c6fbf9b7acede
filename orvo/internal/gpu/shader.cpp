/*
 * Serves shader text linked into the program between begin and end symbols, and builds the source
 * of an effect's library from it. The effect text is split at a marker line into a head and a
 * tail, and the effect's own code goes between them, after the main source. The views point into
 * the linked data and copy nothing.
 */
#include "orvo/internal/gpu/shader.h"

#include "base/error.h"

extern "C" {
extern const char orvo_gpu_shader_begin[];
extern const char orvo_gpu_shader_end[];
extern const char orvo_gpu_effect_begin[];
extern const char orvo_gpu_effect_end[];
}

namespace orvo::gpu {
namespace {

constexpr std::string_view kSplitLine = "// effect\n";

std::string_view effectText() {
  return {orvo_gpu_effect_begin, static_cast<size_t>(orvo_gpu_effect_end - orvo_gpu_effect_begin)};
}

// Where the tail starts: just after the line "// effect".
size_t tailStart() {
  std::string_view text = effectText();
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The marker includes its newline, so an unterminated last line cannot match.
    if (end == std::string_view::npos) break;
    if (text.substr(at, end + 1 - at) == kSplitLine) return end + 1;
    at = end + 1;
  }
  base::Fatal("gpu: the embedded effect text has no line \"// effect\"");
}

}  // namespace

std::string_view ShaderSource() {
  return {orvo_gpu_shader_begin, static_cast<size_t>(orvo_gpu_shader_end - orvo_gpu_shader_begin)};
}

// tailStart lies just past the marker, so stepping back its ten characters keeps it out of both
// halves.
std::string_view EffectHead() { return effectText().substr(0, tailStart() - kSplitLine.size()); }

std::string_view EffectTail() { return effectText().substr(tailStart()); }

std::string EffectLibrarySource(std::string_view effect) {
  std::string out = "#define EFFECT\n";
  out += ShaderSource();
  out += '\n';
  out += EffectHead();
  out += '\n';
  out += effect;
  out += '\n';
  out += EffectTail();
  return out;
}

}  // namespace orvo::gpu
