#pragma once

// A toolkit content whose surface events a demo watches where the surface
// connection hands them to the window host: the host gets every event as
// before, after the watcher has looked at it.
//
// Thread contract: main thread (the surface connection's).

#include <functional>
#include <utility>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/window/window_host.h"

namespace kuvo::xwindows {

using EventSeen = std::function<void(const orvo::platform::SurfaceEvent&)>;

class WatchedContent final : public orvo::ui::Content {
 public:
  WatchedContent(orvo::ui::viewFn view, EventSeen seen)
      : Content(std::move(view)), seen_(std::move(seen)) {}

  void AttachContent(orvo::ui::Conn& conn) const override {
    Content::AttachContent(conn);
    conn.Event = [seen = seen_,
                  host = std::move(conn.Event)](const orvo::platform::SurfaceEvent& e) {
      seen(e);
      return host ? host(e) : false;
    };
  }

 private:
  EventSeen seen_;
};

}  // namespace kuvo::xwindows
