#pragma once

// The application's fixed text patterns, compiled once with RE2 (linear-time
// matching, no back-references) and shared by the pages that read engine
// texts or check names before they reach a command line:
//
//   std::string family, major, minor;
//   RE2::FullMatch(id, claudeModelPattern(), &family, &major, &minor);
//
// Each pattern is compiled on first use; compilePatterns, called at start-up,
// compiles them all so that a broken pattern stops the program at once.
//
// Thread contract: the compiled patterns are immutable once made and live
// until the process ends; any thread.

namespace re2 {
class RE2;
}  // namespace re2

namespace kuvo::mac {

// A line naming a GitHub repository: optional list mark and bold, then
// owner/name and an optional note in ASCII or full-width parentheses.
// Groups: the repository, the note.
const re2::RE2& repoLinePattern();
// A line that is only a web link, optionally a list item in angle brackets.
// Group: the link, without the closing bracket.
const re2::RE2& linkLinePattern();
// A section heading: a whole line in bold, or a markdown heading. Group 1 or
// group 2 holds the heading.
const re2::RE2& headingLinePattern();
// A count with an optional plus sign and thousands commas. Group: the digits.
const re2::RE2& countPattern();
// A Claude model id (callers lower-case it first). Groups: the family, the
// major version, the minor version.
const re2::RE2& claudeModelPattern();
// A suggested reply in a report: the reply word and a quotation in corner
// brackets of 1 to 80 characters on one line. Group: the reply.
const re2::RE2& replyPattern();
// A further alternative of such a reply at the start of its own line.
// Group: the reply.
const re2::RE2& replyAlternativePattern();
// A terminal or session name safe to place in a command line.
const re2::RE2& terminalNamePattern();
// An absolute path of letters, digits, dots, underscores, slashes and
// hyphens only.
const re2::RE2& programPathPattern();
// An SSH host alias.
const re2::RE2& hostAliasPattern();

// Compiles every pattern above; a pattern that does not compile stops the
// program with the compiler's message.
void compilePatterns();

}  // namespace kuvo::mac
