#pragma once

// Helpers of the Core Text engine's tests: one engine over the machine's Core
// Text (the stand-in here), fonts pinned by file, and short ways to read what
// shaping returned.

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/coretext/core_text_engine.h"

namespace orvo::text::coretext {

// Font files the tests pin (installed by tools/setup/deps/coretext.list).
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansMono =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr const char* kKacstOne = "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf";
inline constexpr const char* kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
inline constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A new Core Text engine; fails the test when there is none.
std::unique_ptr<coreText> newTestEngine();
// The bytes of a file.
std::vector<uint8_t> readFile(const std::string& path);
// The runes of UTF-8 text.
std::u32string runesOf(std::string_view utf8);
// Every glyph of the lines, in order.
std::vector<Glyph> glyphsOf(std::span<const shapedLine> lines);

}  // namespace orvo::text::coretext
