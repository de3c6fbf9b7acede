#pragma once

// Forward declarations of the stand-in engine's public types, for headers that
// only name them.

namespace standin::zib {

class Engine;
struct Answer;
struct Call;
struct Device;
struct EngineOptions;
struct GatewayToken;
struct PairingRequest;

}  // namespace standin::zib
