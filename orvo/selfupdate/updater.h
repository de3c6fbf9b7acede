#pragma once

// Updater is what the application core needs of the self-updater: the
// relaunch after the finish step and the clean-up of update leftovers that
// Run starts. The updater implements it and hands it to the Application;
// without one, a relaunch ends with the quit and there is nothing to clean.
//
// Thread contract: relaunchNow runs on the main thread during the finish step;
// cleanUpdateLeftovers on a background task.

namespace orvo {

class Updater {
 public:
  virtual ~Updater() = default;

  // Starts a new instance of the application after the finish step.
  virtual void relaunchNow() = 0;
  // Removes what an earlier update left behind.
  virtual void cleanUpdateLeftovers() = 0;
};

}  // namespace orvo
