#pragma once

// Forward declarations of the display-list package, for headers that only
// pass these types around.

#include "base/forward.h"

namespace orvo::scene {

struct Affine;                      // a 2D affine map with an optional projective row
class Atlas;                        // shelf-packed glyph and mask texture with a change log
struct Backdrop;                    // the frame area an effect's blur reads, and how
struct BackdropImage;               // a backdrop read from the frame, ready to sample
struct ClipShape;                   // what a renderer needs to clip to a push-clip op
using Color = base::StraightRGBA8;  // 8-bit straight sRGB colour
class Differ;                       // frame damage between two display lists
struct Effect;                      // one kind of shader effect, shared by pointer
struct EffectOp;                    // the parameters of one effect op
class EffectPixels;                 // the CPU implementation of one effect
struct Glyph;                       // one positioned glyph of a glyph run
class Image;                        // shared, versioned premultiplied RGBA pixels or a canvas
struct IRect;                       // integer pixel rectangle
struct Op;                          // one drawing operation
struct Rect;                        // float rectangle in pixels
struct Scene;                       // the display list of one frame
struct Stop;                        // one gradient stop
struct TextParams;                  // text gamma and contrast of a frame
class TranslationFolder;            // rewrites translated ops into untransformed ones
struct WideColors;                  // extended-sRGB colours beside an op's 8-bit ones

}  // namespace orvo::scene
