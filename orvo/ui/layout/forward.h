#pragma once

// Names of the toolkit core's types, for headers that only pass them along.

namespace orvo::ui {

struct Color;   // 8-bit sRGB with straight alpha and an optional wide extension
struct Key;     // a view-chosen element key with its type tag
struct state;   // what one element remembers between passes
struct node;    // one element record of a build pass
class context;  // the build context and node arena of one engine

}  // namespace orvo::ui
