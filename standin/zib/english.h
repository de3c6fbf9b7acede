#pragma once

// Test controls of the stand-in engine's "english" plug-in (serve_english.cpp).
// Its state lives in the world's "english" member: read it back with
// Data().Read("english"), or load one of a test's own with Data().Load.

#include <string_view>

#include "standin/zib/engine.h"

namespace standin::zib {

// Moves every course-building job one step on: queued, splitting, filling
// (three blocks a step, twelve or the request's count in all), done; a job
// that becomes done adds its pack to the pack list.
void AdvanceEnglishBuilds(Engine& engine);
// Ends the job with the id as failed with the error code.
void FailEnglishBuild(Engine& engine, std::string_view id, std::string_view code);

}  // namespace standin::zib
