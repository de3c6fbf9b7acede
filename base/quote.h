#pragma once

// Quoting of text for messages and logs, in the same form as a Go program's
// %q verb (strconv.Quote), so that texts that quote user input come out
// byte-for-byte as the rest of the system writes them:
//
//   base::Quote("tab\there")     // "\"tab\\there\""
//   base::Quote("caf\xc3\xa9")   // "\"café\"" (printable runes stay UTF-8)
//   base::Quote("\xff")          // "\"\\xff\""
//
// Thread contract: pure functions, safe anywhere.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// s in double quotes with Go's escapes: \a \b \f \n \r \t \v \\ \", an invalid
// byte as \xNN, another unprintable rune below 0x80 as \xNN, below 0x10000 as
// \uNNNN and above as \UNNNNNNNN (lower-case hex). Printable runes are kept.
std::string Quote(std::string_view s);
// Appends Quote(s) to out.
void AppendQuoted(std::string& out, std::string_view s);

// The text a double-quoted literal in Quote's form stands for, read as Go's
// strconv.Unquote reads one: the escapes above plus octal \NNN; nullopt for
// anything else (no quotes, a bad escape, a raw line feed or quote inside).
std::optional<std::string> Unquote(std::string_view quoted);

// Appends s with the five characters HTML gives meaning escaped as Go's
// html.EscapeString writes them: & < > " ' as &amp; &lt; &gt; &#34; &#39;.
void AppendHTMLEscaped(std::string& out, std::string_view s);

// Go's unicode.IsPrint: letters, marks, numbers, punctuation, symbols and the
// ASCII space (general categories L, M, N, P, S, and U+0020).
bool IsPrint(char32_t r);

}  // namespace base
