#pragma once

// A deterministic synthetic agent answer: headings, paragraphs with inline
// markup, nested lists, task items, code fences, tables, quotes, math,
// footnotes and link definitions, for the parser's tests and benchmarks.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::markdown::parser::testing {

// About `bytes` of markdown (a little more, ending at a block boundary).
std::string SyntheticAnswer(std::size_t bytes, std::uint32_t seed);

}  // namespace orvo::markdown::parser::testing
