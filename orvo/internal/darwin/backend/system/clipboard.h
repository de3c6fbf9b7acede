#pragma once

// The platform clipboard on the general pasteboard. Writing is lazy: the
// pasteboard learns only which types each item offers, and an
// OrVoClipboardProvider object makes a type's bytes when someone (another
// application, or this one) reads it. The content this process wrote last
// stays its current source until the pasteboard moves on (another copy, a
// clear, Flush or Close); the source's release callback then runs exactly
// once, except after a refused write, which reports its error instead.
// Reading back the current source answers its data without the pasteboard;
// other content is read item by item, converting TIFF to PNG, UTF-16 text to
// UTF-8 and file names to the framework's file list, each representation
// capped at 64 MiB.
//
// Thread contract: any thread. The pasteboard and the sources are touched on
// the main thread only: a call from another thread is carried out there
// through the backend (callOnMain) and waits for it; once the main loop no
// longer runs, such a call answers at once with the zero value or
// ErrEventLoopStopped, as the framework's module does after the application
// finished. Providers run on the main thread.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class Backend;

// The largest single representation a read accepts.
inline constexpr std::size_t kMaxClipboardRepresentation = 64u << 20;

class clipboard final : public platform::Clipboard {
 public:
  explicit clipboard(Backend& b) : b_(b) {}

  std::vector<std::string> AvailableFormats() override;
  void Clear() override;
  void Close() override;
  [[nodiscard]] base::Result<void> Flush() override;
  std::vector<transfer::Format> Formats() override;
  [[nodiscard]] base::Result<transfer::Data> ReadData(
      const std::vector<transfer::Format>& formats) override;
  std::string ReadHTML() override;
  platform::Bytes ReadImage() override;
  std::string ReadText() override;
  [[nodiscard]] base::Result<void> WriteData(const transfer::Data& data,
                                             std::function<void()> released) override;
  void WriteHTML(const std::string& html) override;
  [[nodiscard]] base::Result<void> WriteImage(const platform::Bytes& png) override;
  void WriteText(const std::string& text) override;

 private:
  // fn's answer on the main thread, or stopped when the loop no longer runs.
  template <class T, class F>
  T onMain(T stopped, F&& fn);

  Backend& b_;
};

// Defines OrVoClipboardProvider on the first call.
void registerClipboardClass();

}  // namespace orvo::darwin::backend
