#pragma once

// Layout direction. A window has one direction, which its root element takes
// at the start of every build pass; every element inherits its parent's
// direction unless it sets its own (Element::Direction), and values given for
// the start or end side follow a later change of direction to the mirrored
// physical side.
//
// The node-level operations here are what the public Element setters call;
// they read the node's direction at the time of the call.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <string_view>

namespace orvo::ui {

class engine;
struct node;

// 0 left to right, 1 right to left; other values count as left to right.
enum class Direction : uint8_t {
  kLeftToRight = 0,
  kRightToLeft = 1,
};

// "rtl" for right to left, "ltr" for every other value.
std::string_view String(Direction d);

// Sets n's direction explicitly: right to left exactly for kRightToLeft.
void setDirection(node& n, Direction d);
// Applies a direction to n; when the right-to-left bit changes, mirrors n's
// logical sides and passes the direction on to every child that did not set
// its own.
void setDir(node& n, bool rtl, bool explicitly);
// Moves the start and end values of every group that holds one to the
// mirrored physical sides.
void swapLogical(node& n);

// The logical setters: each writes the side that start or end maps to in n's
// current direction and marks the side as logical.
void paddingStart(node& n, float v);
void paddingEnd(node& n, float v);
void marginStart(node& n, float v);
void marginEnd(node& n, float v);
void borderStartWidth(node& n, float v);
void borderEndWidth(node& n, float v);
// Insets in points (percent false) or percent of the containing box.
void insetStart(node& n, float v, bool percent);
void insetEnd(node& n, float v, bool percent);

// Whether the window lays out right to left: the process's override, else
// the engine's own, else the host's answer.
bool windowRightToLeft(engine& rt);

}  // namespace orvo::ui
