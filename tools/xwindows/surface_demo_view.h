#pragma once

// What kuvo_surface_demo shows and plays: the toolkit view of its window,
// the window's place, the X input script, and the one-line form in which it
// writes each surface event down ("kind=3 x=150 y=172 button=0 ...").

#include <string>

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

// A sidebar of labelled rows, a block of text and a button.
void DemoView(orvo::ui::context& c);

std::string DescribeEvent(const orvo::platform::SurfaceEvent& e);

// Through xdotool: a click at (kClickX, kClickY), one wheel notch down, the
// letter a typed, and Control+C pressed and let go. False when a step fails.
bool PlayInput();

}  // namespace kuvo::xwindows
