#pragma once

// The span string: styled runs packed into one byte string so that a Params
// stays a flat value. It is an external format, fixed byte for byte: one
// record per span, in order, with no header, count or terminator. Integers are
// unsigned LEB128 varints (negative values written as 0), floats the four
// little-endian bytes of an IEEE single, strings a varint length and bytes.
//
//   p.Spans = EncodeSpans({{.End = 5, .Weight = 700}});
//   std::vector<Span> spans = DecodeSpans(p.Spans);
//
// Decoding never fails: it stops at the first record that does not decode
// whole and returns the spans before it. Thread contract: pure functions.

#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/text/params.h"

namespace orvo::text {

// The span string of the list; an empty list gives "".
std::string EncodeSpans(const std::vector<Span>& spans);

// The spans of a span string, up to the first record that does not decode
// whole. Negative End and Weight come back as 0, ObjectDescent as 0 when
// ObjectWidth is 0, and a negative zero BaselineShift or PaddingX as 0.
std::vector<Span> DecodeSpans(std::string_view s);

}  // namespace orvo::text
