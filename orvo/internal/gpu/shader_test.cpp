/*
 * Checks the text of the Metal shader against the C++ side by comparing strings, so a mismatch
 * shows up without compiling the shader. The tests pull struct bodies, function constants and
 * signatures out of ShaderSource() and compare them with the layout of Instance and with literal
 * copies of the expected lines. The later ones cover the split at EFFECT, the recorded digest and
 * the way EffectLibrarySource joins its parts. Signatures are matched down to spaces and line
 * breaks, so reformatting the shader can fail a test without changing what it computes.
 */
#include "orvo/internal/gpu/shader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "orvo/internal/gpu/builder.h"

namespace orvo::gpu {
namespace {

// The lines of the text between the line starting `open` and the next line
// starting "};".
std::vector<std::string> block(std::string_view text, const std::string& open) {
  // The search text begins with a newline so that just a line start matches; a struct on the very
  // first line would not be found. An absent struct gives an empty vector, which the callers then
  // reject in their size or equality check.
  std::vector<std::string> lines;
  size_t at = text.find("\n" + open);
  if (at == std::string_view::npos) return lines;
  at = text.find('\n', at + 1) + 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line(text.substr(at, end - at));
    if (line.starts_with("};")) break;
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST(Shader, InstMatchesTheBuildersInstance) {
  struct Field {
    const char* name;
    size_t offset;
  };
  const Field fields[] = {
      {"rect", offsetof(Instance, Rect)},
      {"radii", offsetof(Instance, Radii)},
      {"inner", offsetof(Instance, Inner)},
      {"color", offsetof(Instance, Color)},
      {"color2", offsetof(Instance, Color2)},
      {"border", offsetof(Instance, Border)},
      {"grad", offsetof(Instance, Grad)},
      {"uv", offsetof(Instance, UV)},
      {"clip", offsetof(Instance, Clip)},
      {"clipRadii", offsetof(Instance, ClipRadii)},
      {"params", offsetof(Instance, Params)},
      {"transform0", offsetof(Instance, Transform0)},
      {"transform1", offsetof(Instance, Transform1)},
      {"transform2", offsetof(Instance, Transform2)},
  };
  std::vector<std::string> lines = block(ShaderSource(), "struct Inst {");
  // The count has to be a fatal assertion because the loop below uses the line number to index
  // fields, and one extra line in the shader would read past the array.
  ASSERT_EQ(lines.size(), std::size(fields));
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i], std::string("  float4 ") + fields[i].name + ";");
    // A float4 takes 16 bytes, so field i has to start at 16 * i: color is the fourth and starts
    // at 48, and the fourteen fields make an Instance of 224 bytes. A moved or padded member fails
    // here even if the names still agree.
    EXPECT_EQ(fields[i].offset, 16 * i) << fields[i].name;
  }
  EXPECT_EQ(sizeof(Instance), 16 * std::size(fields));
}

TEST(Shader, FunctionConstantsAreTheClassFlags) {
  const char* names[] = {"kTransformed_", "kContinuous_", "kPlain_",    "kFill_",
                         "kShadow_",      "kGlyph_",      "kSubpixel_", "kImage_"};
  // Every line "constant bool NAME [[function_constant(N)]];", in order.
  std::string_view text = ShaderSource();
  const std::string_view head = "\nconstant bool ";
  const std::string_view mark = " [[function_constant(";
  std::vector<std::pair<std::string, int>> found;
  for (size_t at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
    size_t name = at + head.size();
    size_t end = text.find('\n', name);
    std::string_view line = text.substr(name, end - name);
    size_t m = line.find(mark);
    if (m == std::string_view::npos || !line.ends_with(")]];")) continue;
    // The 4 is the length of the closing ")]];". For "kPlain_ [[function_constant(2)]];" m is 7
    // and the mark has 21 characters, so 33 - 7 - 21 - 4 leaves one character, the 2.
    std::string index(line.substr(m + mark.size(), line.size() - m - mark.size() - 4));
    found.emplace_back(std::string(line.substr(0, m)), std::stoi(index));
  }
  ASSERT_EQ(found.size(), 8u);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(found[static_cast<size_t>(i)].first, names[i]);
    EXPECT_EQ(found[static_cast<size_t>(i)].second, i);
  }
}

TEST(Shader, EntryPointsBindWhatTheHostBinds) {
  std::string text(ShaderSource());
  auto has = [&](const std::string& s) { return text.find(s) != std::string::npos; };
  EXPECT_TRUE(
      has("vertex VSOut vs(uint vid [[vertex_id]], uint iid [[instance_id]],\n"
          "                const device Inst* insts [[buffer(0)]], constant float4& "
          "globals [[buffer(1)]])"));
  EXPECT_TRUE(
      has("fragment PSOut ps(VSOut in [[stage_in]], const device Inst* insts "
          "[[buffer(0)]],"));
  for (const char* binding :
       {"texture2d<float> maskAtlas [[texture(0)]]", "texture2d<float> colorAtlas [[texture(1)]]",
        "texture2d<float> image [[texture(2)]]", "texture2d<float> clipMask [[texture(4)]]",
        "texture2d<float> stops [[texture(9)]]", "sampler smp [[sampler(0)]]",
        "vertex PassOut passVS(uint vid [[vertex_id]])",
        "fragment float4 down(PassOut in [[stage_in]], texture2d<float> src [[texture(0)]],\n"
        "                     constant Pass& pass [[buffer(0)]])",
        "fragment float4 blur(PassOut in [[stage_in]], texture2d<float> src [[texture(0)]],\n"
        "                     constant Pass& pass [[buffer(0)]])",
        "float4 color [[color(0), index(0)]];", "float4 alpha [[color(0), index(1)]];"}) {
    EXPECT_TRUE(has(binding)) << binding;
  }
  // Order counts as much as the names: the four int2 members fill 32 bytes and the four scalars
  // after them 16 more, so a swap would shift where values are read.
  std::vector<std::string> pass = block(ShaderSource(), "struct Pass {");
  EXPECT_EQ(pass, (std::vector<std::string>{"  int2 origin;", "  int2 limit;", "  int2 shift;",
                                            "  int2 dir;", "  int down;", "  int radius;",
                                            "  float sigma;", "  int mode;"}));
}

TEST(Shader, TheRenderersOwnPartIsLeftOutOfEffectLibraries) {
  std::string_view text = ShaderSource();
  size_t own = text.find("\n#ifndef EFFECT\n");
  ASSERT_NE(own, std::string_view::npos);
  for (const char* shared :
       {"struct Inst {", "struct PSOut {", "struct VSOut {", "VSOut vs(", "float rectCoverage(",
        "float localCoverage(", "float clipCoverage(", "float2 frameOf(", "float4 sampleLocal(",
        "float4 sampleImage(", "float4 premul(", "float textCoverage("}) {
    // A missing name gives npos, the largest size_t, so this comparison fails for it as well. The
    // loop below compares the other way round and would pass on npos, hence its separate check.
    EXPECT_LT(text.find(shared), own) << shared;
  }
  for (const char* mine : {"float3 subpixelCoverage(", "float boxShadow(", "float4 stopsAt(",
                           "float4 paint(", "float dash(", "PSOut ps(", "struct Pass {",
                           "PassOut passVS(", "float4 down(", "float4 blur("}) {
    size_t at = text.find(mine);
    EXPECT_NE(at, std::string_view::npos) << mine;
    EXPECT_GT(at, own) << mine;
  }
  EXPECT_TRUE(text.ends_with("#endif\n"));
}

TEST(Shader, SourceSumIsTheOneTheBuildRecorded) {
  // CR LF counts as LF in the digest, but other edits to the shader change it, and the recorded
  // macro then has to change too.
  EXPECT_EQ(SourceSum(ShaderSource()), KUVO_GPU_SHADER_SUM);
}

TEST(Shader, EffectHeadAndTailSplitAtTheEffectLine) {
  std::string_view head = EffectHead();
  std::string_view tail = EffectTail();
  EXPECT_NE(head.find("struct Effect {"), std::string_view::npos);
  EXPECT_NE(head.find("float3 sampleBackdrop("), std::string_view::npos);
  EXPECT_EQ(head.find("// effect\n"), std::string_view::npos);
  EXPECT_NE(tail.find("fragment PSOut effect_ps("), std::string_view::npos);
  EXPECT_NE(tail.find("texture2d<float> backdrop [[texture(3)]]"), std::string_view::npos);
  const std::string effect =
      "float4 effect(float2 p, Effect e, texture2d<float> backdrop) { return e.p0; }";
  std::string library = EffectLibrarySource(effect);
  EXPECT_TRUE(library.starts_with("#define EFFECT\n"));
  size_t shader = library.find(std::string(ShaderSource()));
  size_t body = library.find("float4 effect(");
  size_t tailAt = library.find("fragment PSOut effect_ps(");
  EXPECT_EQ(shader, 15u);
  EXPECT_LT(shader, body);
  EXPECT_LT(body, tailAt);
  // The three single bytes are separators between the shader, the head, the effect and the tail.
  // The 15 is the length of "#define EFFECT\n", which is why the shader has to begin at that
  // offset.
  EXPECT_EQ(library.size(),
            15 + ShaderSource().size() + 1 + head.size() + 1 + effect.size() + 1 + tail.size());
}

}  // namespace
}  // namespace orvo::gpu
