#pragma once

// The process-wide pool of renderers. A draw takes one (a new one when the
// pool is empty) and gives it back when it ends; while out, no other draw uses
// it. Thread-safe.

#include <memory>

namespace orvo::svg {

class renderer;

std::unique_ptr<renderer> takeRenderer();
void giveRenderer(std::unique_ptr<renderer> r);

}  // namespace orvo::svg
