/*
 * Clipboard operations funnel through one guarded step on the main thread, which refuses a closed
 * module, a call from inside a provider, and a platform without a clipboard. A write hands the
 * platform lazy wrappers plus a release callback, and both share the module's state, so they can
 * outlive the call that made them. Release notices that fall due while an operation is running are
 * queued and sent once the outermost one ends. Closing comes last: later operations fail without
 * touching the platform clipboard.
 */
#include "orvo/system/clipboard.h"

#include <utility>

#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/png/png.h"

namespace orvo {
namespace {

BASE_DEFINE_ERROR(ErrNoClipboard, "orvo: the platform has no clipboard");

// The release bookkeeping of one write, shared by Write and the callback given to the platform.
// armed means the platform accepted the write, released that it has let go of it, and notified
// keeps a repeated release from calling onRelease twice.
struct lifetime {
  bool armed = false;
  bool released = false;
  bool notified = false;
  std::function<void()> onRelease;
};

}  // namespace

// Touched on the main thread only.
struct ClipboardModule::state {
  Application* app = nullptr;
  bool inProvider = false;
  bool closed = false;
  int depth = 0;
  std::vector<std::function<void()>> pendingReleases;

  // Later, on the main thread and outside any clipboard operation; at once
  // when the loop no longer takes work.
  void dispatch(std::function<void()> fn) {
    // Held by shared pointer so that fn is still at hand here when post refuses the closure.
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    if (!app->post([shared] { (*shared)(); })) (*shared)();
  }

  void release(lifetime& l) {
    l.released = true;
    // A release that arrives before the write is armed is only recorded; Write calls this again
    // once it has succeeded.
    if (!l.armed || l.notified) return;
    l.notified = true;
    std::function<void()> fn = std::exchange(l.onRelease, nullptr);
    if (!fn) return;
    if (depth > 0) {
      pendingReleases.push_back(std::move(fn));
      return;
    }
    dispatch(std::move(fn));
  }

  // Raises the depth for one operation; when the outermost one ends, the
  // releases that fell due meanwhile are dispatched in order.
  struct operation {
    explicit operation(state& s) : s_(s) { ++s_.depth; }
    ~operation() {
      if (--s_.depth > 0) return;
      // The list is emptied before the loop, since a callback run at once by dispatch may start
      // another operation that uses pendingReleases.
      std::vector<std::function<void()>> due = std::exchange(s_.pendingReleases, {});
      for (std::function<void()>& fn : due) s_.dispatch(std::move(fn));
    }
    operation(const operation&) = delete;
    operation& operator=(const operation&) = delete;
    state& s_;
  };

  // Marks the time a provider is running, and clears the mark even if the provider throws.
  struct providing {
    explicit providing(state& s) : s_(s) { s_.inProvider = true; }
    ~providing() { s_.inProvider = false; }
    providing(const providing&) = delete;
    providing& operator=(const providing&) = delete;
    state& s_;
  };
};

ClipboardModule::ClipboardModule(Application& app) : app_(app), s_(std::make_shared<state>()) {
  s_->app = &app;
}

ClipboardModule::~ClipboardModule() = default;

template <class T, class F>
base::Result<T> ClipboardModule::run(std::string_view name, F&& op) {
  app_.needsApp(name);
  // The answer that stands when the closure never runs or finds the module closed.
  base::Result<T> result = base::Fail(ErrEventLoopStopped());
  app_.onMain([&] {
    if (s_->closed) return;
    state::operation depth(*s_);
    if (s_->inProvider) {
      result = base::Fail(ErrClipboardInProvider());
      return;
    }
    platform::Clipboard* clipboard = app_.backend().Clipboard();
    if (clipboard == nullptr) {
      result = base::Fail(ErrNoClipboard());
      return;
    }
    result = op(*clipboard);
  });
  return result;
}

base::Result<void> ClipboardModule::Write(const transfer::Data& data, ClipboardOptions options) {
  // Checked on the caller's thread, before options are moved from or the platform is involved.
  for (const transfer::Format& f : data.Formats()) {
    if (f == transfer::kDragSession) {
      return base::Fail(
          base::Error::New("orvo: clipboard cannot contain a process-local drag session"));
    }
  }
  return run<void>("Clipboard.Write", [&](platform::Clipboard& clipboard) -> base::Result<void> {
    auto l = std::make_shared<lifetime>();
    l->onRelease = std::move(options.OnRelease);
    // The caller's later changes cannot reach the clipboard, and the caller's
    // own lazy values are never resolved by it.
    transfer::Data snapshot = data.Snapshot();
    std::vector<transfer::Item> items;
    for (const transfer::Item& item : snapshot.Items()) {
      std::vector<transfer::Representation> reps;
      for (const transfer::Format& f : item.Formats()) {
        // The closure holds its own copies of the item and the state, because the read may come
        // long after Write has returned.
        reps.push_back(transfer::Lazy(f, [s = s_, item, f]() -> base::Result<std::string> {
          state::providing guard(*s);
          return item.Read(f);
        }));
      }
      // An item that offers no formats is dropped, so three items with one empty reach the
      // platform as two.
      if (!reps.empty()) items.push_back(transfer::NewItem(std::move(reps)));
    }
    base::Result<void> written =
        clipboard.WriteData(transfer::New(std::move(items)), [s = s_, l] { s->release(*l); });
    if (!written) {
      l->onRelease = nullptr;
      return written;
    }
    l->armed = true;
    // If the platform released the data inside WriteData, released was set while armed was false.
    // This second call queues the notice, as depth is at least 1 here, and it goes out after the
    // operation ends.
    if (l->released) s_->release(*l);
    return base::Ok();
  });
}

base::Result<transfer::Data> ClipboardModule::Read(const std::vector<transfer::Format>& formats) {
  return run<transfer::Data>("Clipboard.Read", [formats](platform::Clipboard& clipboard) {
    return clipboard.ReadData(formats);
  });
}

base::Result<std::vector<std::string>> ClipboardModule::ReadFiles() {
  base::Result<transfer::Data> data = run<
      transfer::Data>("Clipboard.ReadFiles", [](platform::Clipboard& clipboard) {
    return clipboard.ReadData({std::string(transfer::kFileList), std::string(transfer::kURIList)});
  });
  if (!data) return base::Fail(data.error());
  return data->Files();
}

base::Result<void> ClipboardModule::Flush() {
  return run<void>("Clipboard.Flush",
                   [](platform::Clipboard& clipboard) { return clipboard.Flush(); });
}

void ClipboardModule::WriteText(std::string_view text) {
  app_.needsApp("Clipboard.WriteText");
  // The write's result is dropped by design: text copies are fire and forget.
  (void)Write(transfer::TextData(text));
}

base::Result<void> ClipboardModule::WriteImage(std::string_view png) {
  app_.needsApp("Clipboard.WriteImage");
  // Decoding only validates, on the caller's thread; the original bytes are what gets written.
  if (base::Result<png::Picture> decoded = png::Decode(png); !decoded) {
    return base::Fail(decoded.error());
  }
  return Write(
      transfer::New({transfer::NewItem({transfer::Bytes(transfer::kPNG, std::string(png))})}));
}

std::string ClipboardModule::ReadImage() {
  app_.needsApp("Clipboard.ReadImage");
  return app_.onMainValue([this]() -> std::string {
    // There is no error to return here, so each refusal gives the same empty string as a missing
    // picture.
    if (s_->inProvider || s_->closed) return {};
    state::operation depth(*s_);
    platform::Clipboard* clipboard = app_.backend().Clipboard();
    if (clipboard == nullptr) return {};
    platform::Bytes png = clipboard->ReadImage();
    return std::string(png.begin(), png.end());
  });
}

void ClipboardModule::flushAtQuit() {
  // What the user copied survives the process; a failure changes nothing at quit.
  (void)Flush();
}

void ClipboardModule::close() {
  // Set before Close, so that a release callback run during it finds the module already closed.
  s_->closed = true;
  if (platform::Clipboard* clipboard = app_.backend().Clipboard()) clipboard->Close();
}

}  // namespace orvo
