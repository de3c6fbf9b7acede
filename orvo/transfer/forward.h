#pragma once

// Forward declarations of the transfer package: the payload of the clipboard,
// data drags and drops.

#include <cstdint>
#include <string>

#include "base/forward.h"

namespace orvo::transfer {

// A representation's type, normally a MIME type.
using Format = std::string;

class Representation;
class Item;
class Data;
struct Operation;
using Point = base::IntPoint;
struct Offer;
struct DragOptions;
struct Result;
struct DropOptions;
struct Drop;
struct URLParts;

}  // namespace orvo::transfer
