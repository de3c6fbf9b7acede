#pragma once

// Forward declarations of the software renderer, for headers that only pass
// these types around.

namespace orvo::raster {

class Image;     // B, G, R, A premultiplied pixels in memory
class Renderer;  // the retained software renderer of one window

}  // namespace orvo::raster
