#pragma once

// The platform contract's records of data drags: a drag over or onto a drawn
// surface (the surface event kinds 26 to 28), and the request that starts a
// drag out of one (`StartDataDrag` of Surface). Their payload is transfer
// data (orvo/transfer).
//
// Thread contract: plain values, used on the main thread.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "orvo/internal/platform/forward.h"
#include "orvo/transfer/data.h"
#include "orvo/transfer/drag.h"

namespace orvo::platform {

// A data drag entering, moving over or dropped on a surface. The receiver
// answers through Operation and Formats.
struct DataDragEvent {
  // The formats on offer, the operations the source allows, and the
  // suggestion of the modifier keys: copy while Option is held, move while
  // Command is held, else none.
  transfer::Offer Offer;
  // The session of a drag this process started; empty for outside drags.
  std::string Session;
  // The in-process value of a drag this process started; empty otherwise.
  std::any Local;
  // Empty while dragging; on drop, the representations of Formats.
  transfer::Data Data;
  // Set by the receiver: the accepted operation, none to refuse.
  transfer::Operation Operation;
  // Set by the receiver: the formats it wants on drop.
  std::vector<transfer::Format> Formats;
  // The drag carries files.
  bool HasFiles = false;
  // The window layer has already settled this record.
  bool Resolved = false;
};

// Starts a drag of data out of a surface.
struct DragRequest {
  transfer::Data Data;
  // The operations the drag allows.
  transfer::Operation Operations;
  // The identity of the drag, readable by drop targets of this process.
  std::string Session;
  // The start point in surface points.
  double X = 0;
  double Y = 0;
  // The picture dragged under the pointer: Width x Height pixels, blue,
  // green, red, alpha with premultiplied colour, rows of 4 * Width bytes;
  // empty for the system's default.
  Bytes Preview;
  // The preview's size in pixels and the pointer's position inside it.
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  // Called once when the drag ends.
  std::function<void(const transfer::Result&)> Done;
};

}  // namespace orvo::platform
