#pragma once

// Language-neutral notes: a status or error note kept in view state as its
// catalog key and named arguments, and worded only when it is drawn, so that
// a note made before a language switch reads in the new language.
//
//   note = deferredText("reportTooLong");              // stored
//   ui::Text(ctx, displayText(note));                  // worded now
//   error = keepM1Text("attachLimit", {{"count", 20}}); // an account note
//   ui::Text(ctx, sayM1Text(error));
//
// Two sibling forms with their own markers: a zero byte and "l10n:" for the
// notes of the task, queue, output, research, session and report pages
// (deferredText, displayText), a zero byte and "m1:" for the account pages'
// notes (keepM1Text, sayM1Text). Both are followed by the compact JSON
// {"Key":key,"Args":{name:value,...}} with the arguments sorted by name. Each
// reader knows only its own marker: plain text, the other form, the
// catalog's "kuvo:" messages and the state model's "error:" texts pass
// through unchanged, and so does a marked text whose JSON does not decode.
// A string argument may itself be a note of the same form; it is worded
// first. Numbers come back as floating-point values.
//
// Thread contract: pure functions over the read-only catalog and the current
// locale function; any thread.

#include <string>
#include <string_view>

#include "orvo/i18n/value.h"

namespace kuvo::mac {

// The "l10n:" note of key, without arguments ("Args" null) or with them
// (an empty map also writes null). Arguments are texts, numbers, booleans or
// nulls; an error is stored as its message. Any other value (a time, plural
// operands, a non-finite number) leaves only the six marker bytes, which
// displayText shows unchanged.
std::string deferredText(std::string_view key);
std::string deferredText(std::string_view key, const orvo::i18n::Arguments& args);

// text in the current language when it is an "l10n:" note; otherwise text.
std::string displayText(std::string_view text);

// The "m1:" note of key: "Args" null without arguments, {} for an empty map.
// Arguments as for deferredText; one that cannot be written leaves only the
// four marker bytes.
std::string keepM1Text(std::string_view key);
std::string keepM1Text(std::string_view key, const orvo::i18n::Arguments& args);

// text in the current language when it is an "m1:" note; otherwise text.
std::string sayM1Text(std::string_view text);

}  // namespace kuvo::mac
