// Precompiled for every library of the project (cmake/kuvo.cmake, kuvo_pch):
// the standard headers most files include, fmt, which base/error.h brings to
// nearly all of them, and nlohmann-json, which base/json.h brings to most
// packages. A unity batch parses these once per batch; the
// precompiled form is loaded instead of parsed. Adding a header here makes it
// visible to every file: keep each file's own includes complete regardless.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>
