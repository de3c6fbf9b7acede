#pragma once

// The renderer tests' fixture: a window's layer over the stand-in's recording
// Metal device, and reads of the recorded calls.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/gpu/metal/metal.h"
#include "orvo/internal/gpu/metal/state.h"
#include "standin/metal/metal.h"

namespace orvo::gpu::metal {

using detail::Id;
using detail::send;
using detail::Word;

// A window's layer over the recording device.
class MetalRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(detail::load().has_value());
    standin::metal::ResetRecording();
    standin::metal::UseRecordingDevice({.libraryFromData = true});
    pool_ = darwin::detail::poolPush();
    host_ = send(darwin::classNamed("CALayer"), "new");
  }
  void TearDown() override {
    standin::metal::ReleasePipelines();
    r_.reset();
    detail::release(&host_);
    darwin::detail::poolPop(pool_);
    standin::metal::UseNoDevice();
  }

  // The renderer on host_, kept until the test's pipeline builds are let go.
  Renderer* make(const Precompiled& library = {}) {
    r_.reset();
    base::Result<std::unique_ptr<Renderer>> r = Renderer::New(host_, library);
    EXPECT_TRUE(r.has_value()) << r.error().Message();
    if (r) r_ = std::move(*r);
    return r_.get();
  }

  // Waits until the worker has an answer for key.
  static void waitBuilt(detail::State& s, const detail::pipeKey& key) {
    std::unique_lock lock(s.pipes->mu);
    s.pipes->idle.wait(lock, [&] { return s.pipes->ready.contains(key); });
  }

  // Makes the 8-bit pipelines and waits until the worker has built every
  // queued one, so that frames draw with a known set.
  static void warm(detail::State& s) {
    ASSERT_FALSE(detail::initGPU(s));
    ASSERT_FALSE(detail::makePipelines(s, s.formats[0]));
    std::unique_lock lock(s.pipes->mu);
    s.pipes->idle.wait(lock, [&] { return s.pipes->queued.empty(); });
  }

  Id host_ = 0;
  std::unique_ptr<Renderer> r_;

 private:
  void* pool_ = nullptr;
};

inline std::vector<std::string> recordedWith(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& line : standin::metal::Recorded()) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The recorded calls from index `from` on that belong to frames: command
// buffers, encoders, drawables, the layer's drawables and transactions.
inline std::vector<std::string> framesSince(size_t from) {
  std::vector<std::string> all = standin::metal::Recorded();
  std::vector<std::string> lines;
  for (size_t i = from; i < all.size(); i++) {
    const std::string& line = all[i];
    for (std::string_view kind :
         {"commands#", "encoder#", "drawable#", "CAMetalLayer", "queue#", "CATransaction"}) {
      if (line.starts_with(kind)) {
        lines.push_back(line);
        break;
      }
    }
  }
  return lines;
}

}  // namespace orvo::gpu::metal
