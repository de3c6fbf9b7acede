#pragma once

// Forward declarations of the SVG package, so that headers can name its types
// without including them.

namespace orvo::svg {

class Doc;
struct Image;
struct Color;
struct Extent;
struct SyntaxError;

}  // namespace orvo::svg
