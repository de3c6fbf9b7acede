#pragma once

// Forward declarations of orvo/i18n's public types, for headers that only
// name them.

#include <cstdint>

namespace orvo::i18n {

class Catalog;
class FileSystem;
class Message;
class Stringer;
class Value;
struct Arg;
struct Currency;
struct CurrencyDisplay;
struct DateFormatter;
struct DateOptions;
struct FoundMessage;
struct Notation;
struct NumberFormatter;
struct NumberOptions;
struct Operands;
struct Region;
struct SyntaxError;
struct ZonedTime;
enum class Plural : uint8_t;
enum class Style : uint8_t;

}  // namespace orvo::i18n
