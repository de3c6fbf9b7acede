#pragma once

// Test controls of the stand-in engine's "english" plug-in (serve_english.cpp).
// Its state lives in the world's "english" member: read it back with
// Data().Read("english"), or load one of a test's own with Data().Load.

#include "standin/zib/engine.h"

namespace standin::zib {

// Moves every course-building job one step on (queued, splitting, preparing,
// done).
void AdvanceEnglishBuilds(Engine& engine);

}  // namespace standin::zib
