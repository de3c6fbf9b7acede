#pragma once

// Forward declarations of the markdown parser's public types.

namespace orvo::markdown::parser {

class Document;  // one markdown source and its incrementally kept block structure
struct Block;    // one block of a Document, addressed by index
struct Inline;   // one inline element of a block, in a flat pre-order list

}  // namespace orvo::markdown::parser
