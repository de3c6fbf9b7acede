#include "orvo/ui/frame_steps.h"

namespace orvo::ui {

frameSteps defaultSteps() { return frameSteps{}; }

}  // namespace orvo::ui
