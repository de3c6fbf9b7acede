#pragma once

// Forward declarations of the vector geometry package, so that headers can
// name its types without including them.

namespace orvo::vec {

class Rasterizer;
struct point;
struct box;
struct matrix;
struct path;
struct polys;
struct stroker;

}  // namespace orvo::vec
