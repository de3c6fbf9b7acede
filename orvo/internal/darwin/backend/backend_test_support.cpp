/*
 * Builds the backend, application handler and windows that the tests share. Asking for a window
 * starts the chain: newWindow calls theHandler, whose first call runs Init on theBackend, whose
 * first call creates the backend. Backend and handler then last for the whole process, so state
 * left by one test is seen by the next.
 */
#include "orvo/internal/darwin/backend/backend_test_support.h"

#include <algorithm>
#include <cstdlib>

#include "base/error.h"

namespace orvo::darwin::backend::testing {

RecordingAppHandler::RecordingAppHandler() : loop([] { theBackend().Signal(); }) {}

bool RecordingAppHandler::QuitRequested() {
  events.push_back("QuitRequested");
  return allowQuit;
}

void RecordingAppHandler::OpenFiles(const std::vector<std::string>& paths) {
  // One entry per path, in order; an empty list records nothing.
  for (const std::string& p : paths) events.push_back("OpenFile:" + p);
}

void RecordingAppHandler::OpenURLs(const std::vector<std::string>& urls) {
  for (const std::string& u : urls) events.push_back("OpenURL:" + u);
}

int RecordingWindowHandler::count(const std::string& name) const {
  // Compares whole strings, so count("TitleChanged") does not match an entry "TitleChanged:a".
  return static_cast<int>(std::count(events.begin(), events.end(), name));
}

Backend& theBackend() {
  static Backend* backend = [] {
    // The tests drive offscreen windows; the X display is for the tools.
    unsetenv("DISPLAY");
    // release() below leaves the object without an owner, so no destructor runs at process exit.
    std::unique_ptr<platform::Backend> made = newBackend();
    return static_cast<Backend*>(made.release());
  }();
  return *backend;
}

RecordingAppHandler& theHandler() {
  static RecordingAppHandler* handler = [] {
    auto* h = new RecordingAppHandler();
    platform::AppOptions options;
    options.ActivationPolicy = "regular";
    if (!theBackend().Init(*h, options)) base::Fatal("darwin_backend test: Init failed");
    return h;
  }();
  return *handler;
}

std::shared_ptr<window> newWindow(const platform::WindowOptions& options,
                                  platform::WindowHandler& handler) {
  // Init must have run before the backend is asked for a window.
  theHandler();
  auto made = theBackend().NewWindow(options, handler);
  if (!made) base::Fatal("darwin_backend test: NewWindow failed");
  return std::static_pointer_cast<window>(*made);
}

}  // namespace orvo::darwin::backend::testing
