#pragma once

// A small printf-style reader for the update window's texts. Every argument
// is a text; "%s" takes the next argument and "%[n]s" the n-th, so a
// translation may reorder or repeat them. "%v" and "%q" also take a text,
// "%%" is a percent sign. Whatever a text asks and cannot get is reported as
// a problem and marked in the output in the usual "%!verb(...)" form, so a bad
// override shows as visibly wrong rather than silently dropping words.
//
//   Formatted f = formatText("%[2]s / %[1]s", {"a", "b"});  // f.text == "b / a"
//
// Thread contract: pure functions, safe anywhere.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::updater::frontend {

enum class FormatProblem {
  BadVerb,   // a verb that does not take a text ("%d")
  Missing,   // no argument left for a verb
  BadIndex,  // "%[n]" outside 1..count, or malformed
  NoVerb,    // a lone "%" at the end
  Extra,     // without explicit indexes, arguments left over
};

struct Formatted {
  std::string text;
  std::vector<FormatProblem> problems;
};

Formatted formatText(std::string_view format, std::span<const std::string> args);

}  // namespace orvo::updater::frontend
