#pragma once

// Helpers shared by the builder's tests: texture functions that hand out
// handles and record what they were asked for, and a few colours.

#include <cstdint>
#include <map>
#include <vector>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/scene/image.h"

namespace orvo::gpu::testing {

inline constexpr scene::Color kWhite{255, 255, 255, 255};
inline constexpr scene::Color kPanel{236, 236, 240, 255};
inline constexpr scene::Color kInk{28, 30, 38, 255};
inline constexpr scene::Color kBlue{40, 110, 220, 255};

// A texture function for scenes without images.
inline uint64_t NoTexture(scene::Image&) { return 0; }

// Hands out one handle per image and remembers which images it saw.
struct TextureLog {
  std::map<uint64_t, uint64_t> handles;   // image id -> handle
  std::map<uint64_t, uint64_t> versions;  // image id -> version when last handed out
  std::vector<uint64_t> seen;             // image ids in call order

  Builder::ImageTexture Fn() {
    return [this](scene::Image& img) {
      seen.push_back(img.ID());
      versions[img.ID()] = img.Version();
      auto [it, added] = handles.emplace(img.ID(), handles.size() + 1);
      return it->second;
    };
  }
};

}  // namespace orvo::gpu::testing
