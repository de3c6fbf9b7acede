#pragma once

// Forward declarations of zibapi's public types, for headers that only name
// them.

namespace kuvo::zibapi {

class Client;
class DeviceKey;
class Store;
struct AccessToken;
struct Credentials;
struct Error;
struct MeResponse;
struct PairResponse;
struct Pairing;
struct RelayInfo;
struct Signer;
struct TransportError;

}  // namespace kuvo::zibapi
