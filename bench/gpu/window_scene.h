#pragma once

// A typical window of about 2,000 ops at 2560 x 1600, for the GPU
// benchmarks: a sidebar of rows with dots and text, a header, message
// bubbles with shadows and text inside a rounded scroll clip, a composer.

#include "orvo/internal/scene/scene.h"

namespace orvo::gpu::benchdata {

inline constexpr int kW = 2560;
inline constexpr int kH = 1600;

// Built once; its glyphs live in atlases kept with it.
const scene::Scene& WindowScene();

}  // namespace orvo::gpu::benchdata
