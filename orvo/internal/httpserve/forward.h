#pragma once

// Forward declarations of the request-handler types.

namespace orvo::httpserve {

class Header;
struct Request;
class ResponseWriter;
struct MediaType;

}  // namespace orvo::httpserve
