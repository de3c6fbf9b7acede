#include <mutex>

#include "standin/appkit/appkit.h"
#include "standin/darwin/runtime.h"
#include "standin/metal/metal.h"
#include "standin/metal/recording.h"

namespace standin::metal {

// CALayer is AppKit's; the Metal layer derives from it.
void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    appkit::Install();
    darwin::Runtime& rt = darwin::GetRuntime();
    DefineDevice(rt);
    DefineMetalLayer(rt);
    DefineCommands(rt);
    DefineEncoders(rt);
  });
}

}  // namespace standin::metal
