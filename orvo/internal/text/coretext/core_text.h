#pragma once

// The Core Text engine as the text system's platform engine: the backend or
// program that links this package installs its maker,
//
//   text::SetEngineMaker(text::coretext::newEngine);
//
// and every System made afterwards shapes and draws with Core Text (on this
// machine the stand-in's), or falls back when the framework cannot be loaded.

#include <memory>

#include "base/error.h"
#include "orvo/internal/text/engine.h"

namespace orvo::text::coretext {

// A new Core Text engine, or the loader's error when the framework is missing.
base::Result<std::unique_ptr<engine>> newEngine();

}  // namespace orvo::text::coretext
