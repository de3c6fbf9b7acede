#pragma once

// Forward declarations of keychain's public types, for headers that only
// name them.

namespace kuvo::keychain {

class Item;
class Store;

}  // namespace kuvo::keychain
