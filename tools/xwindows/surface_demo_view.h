#pragma once

// What kuvo_surface_demo shows and plays: the toolkit view of its window,
// the window's place, the X input script, and the one-line forms in which it
// writes each surface event down ("kind=3 x=150 y=172 button=0 ...") and
// each label's laid-out box ("dark=1 x=200 y=120 w=188 h=27"). Steps of the
// occlusion script go into the same record as "step=..." lines.

#include <string>
#include <vector>

namespace orvo::platform {
struct SurfaceEvent;
}
namespace orvo::ui {
class context;
}

namespace kuvo::xwindows {

// The window's frame in X's coordinates; its content lies below the 28-point
// title bar, kDemoWidth x (kDemoHeight - kTitleBar).
inline constexpr int kDemoX = 100;
inline constexpr int kDemoY = 100;
inline constexpr int kDemoWidth = 600;
inline constexpr int kDemoHeight = 400;
inline constexpr int kTitleBar = 28;

// Where the script clicks, in the content's points.
inline constexpr int kClickX = 150;
inline constexpr int kClickY = 172;

// A label's box in the content's points, and whether its text is dark on a
// light ground (the button's is light on blue).
struct LabelBox {
  bool Dark = true;
  float X = 0, Y = 0, W = 0, H = 0;
};

// A sidebar of labelled rows, a block of text and a button. Every label's
// box from the last committed layout goes into laidOut; it is left empty
// while some label has not been laid out yet.
void DemoView(orvo::ui::context& c, std::vector<LabelBox>& laidOut);

std::string DescribeEvent(const orvo::platform::SurfaceEvent& e);
std::string DescribeLabel(const LabelBox& box);

// Runs xdotool with args and waits for it; false when it fails.
bool Xdotool(std::vector<std::string> args);

// Through xdotool: a click at (kClickX, kClickY), one wheel notch down, the
// letter a typed, and Control+C pressed and let go. False when a step fails.
bool PlayInput();

// Through xdotool: moves the pointer to the screen's top-left corner, off
// the demo's window, and waits until it is there.
bool MovePointerAway();

// Through xdotool: unmaps or maps the top-level window titled title, as
// another program could, and waits until the server has done so. False when
// a step fails.
bool SetWindowMapped(const std::string& title, bool mapped);

}  // namespace kuvo::xwindows
