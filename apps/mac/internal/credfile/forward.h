#pragma once

// Forward declarations of credfile's public types, for headers that only name
// them.

namespace kuvo::credfile {

class Blob;
class Store;

}  // namespace kuvo::credfile
