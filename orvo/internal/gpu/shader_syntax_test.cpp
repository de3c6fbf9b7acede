// A syntax-only C++ compile of the shader program, and of an effect library
// composed around it, against a declaration shim of the Metal types and
// functions it uses (testdata/metal_shim). There is no Metal compiler on
// this machine; this catches slips in the source (a misspelt name, a wrong
// argument count, a vector of the wrong size) before a Mac sees them.

#include <gtest/gtest.h>

#include <string>

#include "base/context.h"
#include "base/process.h"
#include "base/testing/source_dir.h"
#include "orvo/internal/gpu/shader.h"

namespace orvo::gpu {
namespace {

// The compiler's complaints about the text, empty when it compiles.
std::string syntaxErrors(std::string text) {
  base::Command cmd;
  cmd.Path = KUVO_CXX_COMPILER;
  cmd.Args = {"-std=c++17",
              "-fsyntax-only",
              "-Wno-attributes",
              "-I",
              base::testing::SourcePath("orvo/internal/gpu/testdata/metal_shim"),
              "-x",
              "c++",
              "-"};
  cmd.Stdin = base::Input::Bytes(std::move(text));
  cmd.Stdout = base::Output::Capture();
  cmd.Stderr = base::Output::SameAsStdout();
  base::Result<base::ProcessResult> run = base::Run(base::Background(), cmd);
  if (!run) return "cannot run the compiler: " + run.error().Message();
  if (run->Status.Success()) return "";
  return run->Stdout.empty() ? run->Status.String() : run->Stdout;
}

TEST(ShaderSyntax, TheProgramCompilesAgainstTheShim) {
  EXPECT_EQ(syntaxErrors(std::string(ShaderSource())), "");
}

TEST(ShaderSyntax, AnEffectLibraryCompilesAgainstTheShim) {
  EXPECT_EQ(syntaxErrors(EffectLibrarySource(
                "float4 effect(float2 p, Effect e, texture2d<float> backdrop) {\n"
                "  return float4(sampleBackdrop(e, backdrop, p) * e.p0.x, 1) * e.p1;\n"
                "}")),
            "");
}

TEST(ShaderSyntax, TheShimCatchesSlips) {
  std::string text(ShaderSource());
  size_t at = text.find("float textCoverage(float a, float3 c");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "float slip(float4 v) { return v.q; }\n");
  EXPECT_NE(syntaxErrors(text), "");
}

}  // namespace
}  // namespace orvo::gpu
