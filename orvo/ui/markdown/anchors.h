#pragma once

// Heading anchors and the link check of the markdown view. Pure functions,
// safe on any thread.

#include <string>
#include <string_view>

namespace orvo::markdown {

// The anchor name of a heading text: trimmed, lower-cased, spaces as "-",
// "-", "_", letters and decimal digits kept, everything else dropped.
std::string Slug(std::string_view text);

// Whether a link may act: a destination with a backslash or NUL, or one
// beginning with "//", never; one with a scheme when the host would open it
// safely; a relative one only when the window routes paths itself.
enum class Routed : bool { No, Yes };
bool linkAllowed(std::string_view dest, Routed routed);

// A Unicode letter or decimal digit.
bool isAlnum(char32_t r);

}  // namespace orvo::markdown
