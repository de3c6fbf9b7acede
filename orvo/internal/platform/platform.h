#pragma once

// The whole platform contract in one include: the Backend with its
// application controller and handler, windows, pages and web views with their
// handler, drawing surfaces, surface events, keys and text input, data drags,
// menu snapshots and the system services. Prefer the
// single headers (or forward.h) in headers of your own.

#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_handler.h"
#include "orvo/internal/platform/app_records.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/context_menu.h"
#include "orvo/internal/platform/data_drag.h"
#include "orvo/internal/platform/file_watch.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/keycode.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/page.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/platform/surface.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/platform/tray.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/internal/platform/window_options.h"
