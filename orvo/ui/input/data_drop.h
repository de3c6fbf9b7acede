#pragma once

// Data drags and file drops between a window's elements and the system:
// elements that start system drags of typed data (DragData, DragDataFrom),
// elements that take dropped data (AcceptData, DataDropped) or dropped files
// (DroppedFiles, FileDragOver), the choice of the element under the pointer
// that takes an incoming drag, and the set of formats the window declares
// droppable (always the file list, the URI list and the drag session).
//
// The event entry calls the drag-over, exit and drop operations for the
// surface kinds 19 to 21 and 26 to 28; the frame loop calls dropFrame once
// per frame after the build and retargetDataDrag after the commit.
//
// Thread contract: main (UI) thread only, like the engine.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/platform/data_drag.h"
#include "orvo/transfer/drag.h"

namespace orvo::ui {

class engine;
struct node;
struct state;

// What DragData and DragDataFrom keep on an element (state::dataSource).
struct dataSourceRec {
  std::function<transfer::Data()> data;
  transfer::DragOptions options;
};

// The data target under (x, y) for ev, innermost first; fills ev's
// Operation and Formats. None when no element takes it.
state* dataTargetAt(engine& rt, platform::DataDragEvent& ev, float x, float y);
// Kinds 26, 27 and 28.
bool dataDragOver(engine& rt, platform::DataDragEvent* ev, float x, float y);
void clearDataOver(engine& rt);
bool dataDrop(engine& rt, platform::DataDragEvent* ev, float x, float y);
// Kinds 19 to 21; a drag exit is fileDrag(-1, -1).
bool fileDrag(engine& rt, float x, float y);
bool fileDrop(engine& rt, const std::vector<std::string>& paths, float x, float y);

// The picture of a system drag without a preview of its own: st's visible
// box cut from the window's current scene, at most 512 points a side, as
// premultiplied RGBA, with the press point inside it. Empty (0 x 0) for a
// side below 1 point.
struct dragPreview {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  transfer::Point hot;
};
dragPreview dataPreview(engine& rt, const state& st);

// Starts the system drag of the pressed element st, whose drag record the
// engine already holds (native).
void startSystemDrag(engine& rt, state& st);
// Once per frame after the build: declares the droppable formats when they
// changed, and cancels a system drag whose source is no longer built.
void dropFrame(engine& rt);
// After the commit: a hovering data drag is aimed again at what is now
// under the pointer.
void retargetDataDrag(engine& rt);

// The element interface.
void setDragData(node& n, std::function<transfer::Data()> fn, const transfer::DragOptions& o);
void setAcceptData(node& n, const transfer::DropOptions& options);
std::optional<transfer::Drop> askDataDropped(node& n);
bool askFileDragOver(node& n);

}  // namespace orvo::ui
