// Data drags out of a window's drawn content. The process runs at most one
// at a time; the window layer checks a request, converts its preview, hands
// the drag to the surface, recognises it when it comes back over one of our
// own windows (so the data as given and an in-process value reach the drop
// target without the pasteboard), and reports how it ended exactly once.

#include <algorithm>
#include <utility>

#include "base/random.h"
#include "orvo/internal/png/png.h"
#include "orvo/ui/window/window_host.h"
#include "orvo/window/content.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

BASE_DEFINE_ERROR(ErrDragNeedsNativeUI, "orvo: a data drag requires native UI");
BASE_DEFINE_ERROR(ErrDragActive, "orvo: a native data drag is already active");
BASE_DEFINE_ERROR(ErrDragReserved, "orvo: a data drag needs non-reserved representations");
BASE_DEFINE_ERROR(ErrDragOperation, "orvo: no supported drag operation");
BASE_DEFINE_ERROR(ErrDragDisallowed, "orvo: destination returned a disallowed drag operation");

constexpr int kMaxPreviewSide = 4096;

// The preview as the platform takes it: BGRA, premultiplied.
struct dragPicture {
  platform::Bytes pixels;
  int width = 0;
  int height = 0;
};

// One started drag.
struct dataSource : std::enable_shared_from_this<dataSource> {
  Window* w = nullptr;  // identity only; the drag ends before its window goes
  std::string token;
  transfer::Data data;
  std::any local;
  std::function<void(const transfer::Result&)> done;
  bool finished = false;
  bool escaped = false;
  transfer::Operation operations;

  void finish(transfer::Result result);
};

// The drag under way in the process; main thread only.
std::shared_ptr<dataSource>& activeDrag() {
  static auto* active = new std::shared_ptr<dataSource>();  // outlives every window
  return *active;
}

transfer::Point cursorPoint() {
  platform::Screen* screen = App().backend().Screen();
  if (screen == nullptr) return {};
  platform::Point at = screen->CursorPoint();
  return {.X = at.X, .Y = at.Y};
}

void dataSource::finish(transfer::Result result) {
  if (finished) return;
  finished = true;
  uint8_t op = result.Operation.Bits;
  bool known = op == transfer::OperationCopy.Bits || op == transfer::OperationMove.Bits;
  if (op != 0 && (!known || (operations.Bits & op) == 0))
    result = {.Point = result.Point, .Err = ErrDragDisallowed()};
  if (result.Err || result.Canceled) result.Operation = {};
  if (result.Operation.IsNone() && !result.Err) result.Canceled = true;
  result.Escaped = result.Canceled && (result.Escaped || escaped);
  // Cleared before Done runs, so Done may start the next drag.
  std::shared_ptr<dataSource> self = shared_from_this();
  if (activeDrag() == self) activeDrag().reset();
  data = transfer::Data();
  local.reset();
  if (done) {
    std::function<void(const transfer::Result&)> call = std::move(done);
    done = nullptr;
    call(result);
  }
}

// Runs on the caller's thread; a size out of range is the caller's bug.
base::Result<dragPicture> dragImage(const std::string& preview) {
  if (preview.empty()) return dragPicture{};
  base::Result<std::pair<int, int>> size = png::Size(preview);
  if (!size) return base::Fail(base::Wrap(size.error(), "orvo: drag preview"));
  auto [width, height] = *size;
  if (width < 1 || width > kMaxPreviewSide || height < 1 || height > kMaxPreviewSide)
    base::Fatal("orvo: drag preview size must be 1..4096 pixels");
  base::Result<png::Picture> picture = png::Decode(preview);
  if (!picture) return base::Fail(base::Wrap(picture.error(), "orvo: drag preview"));
  dragPicture out{.pixels = std::move(picture->Pixels), .width = width, .height = height};
  for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) std::swap(out.pixels[i], out.pixels[i + 2]);
  return out;
}

}  // namespace

base::Error Window::startDataDrag(const transfer::Data& data, std::any local,
                                  const transfer::DragOptions& options, double x, double y) {
  base::Result<dragPicture> picture = dragImage(options.Preview);
  if (!picture) return picture.error();
  return startDragPrepared(data, std::move(local), options, x, y, std::move(picture->pixels),
                           picture->width, picture->height);
}

base::Error Window::startDragPrepared(const transfer::Data& data, std::any local,
                                      const transfer::DragOptions& options, double x, double y,
                                      platform::Bytes preview, int width, int height) {
  if (native_ == nullptr) return ErrWindowDestroyed();
  if (conn_ == nullptr) return ErrDragNeedsNativeUI();
  if (activeDrag() != nullptr) return ErrDragActive();
  std::vector<transfer::Format> formats = data.Formats();
  if (formats.empty() || std::ranges::find(formats, transfer::kDragSession) != formats.end())
    return ErrDragReserved();
  uint8_t allowed =
      options.Operations.Bits & (transfer::OperationCopy.Bits | transfer::OperationMove.Bits);
  if (options.Operations.Bits != 0 && allowed == 0) return ErrDragOperation();
  base::Result<std::string> token = base::RandomText();
  if (!token) return token.error();

  auto source = std::make_shared<dataSource>();
  source->w = this;
  source->token = *token;
  source->data = data.Snapshot();
  source->local = std::move(local);
  source->done = options.Done;
  source->operations = allowed == 0 ? transfer::OperationCopy : transfer::Operation{allowed};
  activeDrag() = source;

  platform::DragRequest request{.Operations = source->operations,
                                .Session = source->token,
                                .X = x,
                                .Y = y,
                                .Preview = std::move(preview),
                                .Width = width,
                                .Height = height,
                                .HotX = options.Hotspot.X,
                                .HotY = options.Hotspot.Y};
  App().post([weak = weak_from_this(), source, request = std::move(request)]() mutable {
    if (source->finished) return;
    std::shared_ptr<Window> w = weak.lock();
    if (w == nullptr || w->native_ == nullptr || w->conn_ == nullptr) {
      source->finish({.Canceled = true, .Escaped = true, .Point = cursorPoint()});
      return;
    }
    request.Data = source->data;
    request.Done = [source](const transfer::Result& result) { source->finish(result); };
    w->conn_->Surface->StartDataDrag(request);
  });
  return base::Error();
}

base::Result<void> Window::StartDataDrag(const transfer::Data& data,
                                         transfer::DragOptions options) {
  // The preview is converted on the caller's thread: a bad size stops the caller.
  base::Result<dragPicture> picture = dragImage(options.Preview);
  if (!picture) return base::Fail(picture.error());
  std::optional<base::Error> err = App().onMainValue([&] {
    return std::optional<base::Error>(startDragPrepared(data, std::any(), options, -1, -1,
                                                        std::move(picture->pixels), picture->width,
                                                        picture->height));
  });
  // Not run: the main loop takes no more work.
  if (!err) return base::Fail(ErrWindowDestroyed());
  if (*err) return base::Fail(*err);
  return base::Ok();
}

void Window::CancelDataDrag() {
  App().onMain([this] { cancelDataDrag(); });
}

void Window::cancelDataDrag() {
  std::shared_ptr<dataSource> source = activeDrag();
  if (source == nullptr || source->w != this) return;
  activeDrag().reset();
  source->escaped = true;
  if (conn_ != nullptr) conn_->Surface->CancelDataDrag();
  source->finish({.Canceled = true, .Escaped = true, .Point = cursorPoint()});
}

void resolveDataDrag(platform::DataDragEvent* drag) {
  if (drag == nullptr) return;
  drag->Local.reset();
  if (drag->Resolved) {
    drag->Data = transfer::Data();
    drag->Resolved = false;
  }
  const std::shared_ptr<dataSource>& source = activeDrag();
  if (source == nullptr || drag->Session.empty() || drag->Session != source->token) return;
  drag->Local = source->local;
  drag->Data = source->data;
  drag->Resolved = true;
  drag->Offer.Formats = source->data.Formats();
}

}  // namespace orvo
