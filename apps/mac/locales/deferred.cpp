/*
 * Packs a catalog key and its arguments into a prefixed JSON string and turns such strings back
 * into text in the current language. Writing goes through detail::message, which appends each
 * value with appendJSONValue. Reading goes through Text, which decodes the record, names the
 * positional arguments from the table and formats them with the catalog. The decoder calls Text
 * again for each text argument, so nested messages are resolved from the inside out. Errors carry
 * the same string as their message and therefore share the reading path.
 */
#include "apps/mac/locales/deferred.h"

#include <cmath>
#include <string>
#include <utility>

#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/deferred_json.h"
#include "base/json.h"
#include "base/json_read.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/message.h"

namespace kuvo::locales {

namespace {

using orvo::i18n::Value;

// The length is given because the text starts with a zero byte; measured as a C string it would be
// empty, and every string would then seem to carry the prefix.
constexpr std::string_view kPrefix{"\0kuvo:", 6};

// Times and plural operands never reach a deferred message from our callers;
// should one arrive it is stored as the text the formatter would print.
std::string formattedText(const Value& value) {
  // Parsed once and never freed, so it can be used at any point until the process ends. The
  // language is fixed to English, which keeps the stored text independent of the language shown.
  static const orvo::i18n::Message* plain =
      new orvo::i18n::Message(orvo::i18n::MustParseMessage("{v}"));
  return plain->Format("en", {{"v", value}});
}

// Both fields start empty, which is also what a missing or null member decodes to.
struct Record {
  std::string key;
  std::vector<Value> args;
};

// The message record of a deferred message's JSON, or nullopt when Go's
// decoder would report an error for it.
std::optional<Record> decodeRecord(std::string_view json) {
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc) return std::nullopt;
  Record record;
  // A bare null is a valid record with no key, unlike malformed JSON, which returns nullopt and
  // leaves the string as it was.
  if (doc->is_null()) return record;
  if (!doc->is_object()) return std::nullopt;
  constexpr std::string_view kFields[] = {"Key", "Args"};
  std::vector<const base::Json*> fields = base::MatchFields(*doc, kFields);
  if (const base::Json* key = fields[0]; key != nullptr && !key->is_null()) {
    if (!key->is_string()) return std::nullopt;
    record.key = key->get<std::string>();
  }
  if (const base::Json* args = fields[1]; args != nullptr && !args->is_null()) {
    if (!args->is_array()) return std::nullopt;
    for (const base::Json& arg : *args) {
      // Passing Text here is what localises nested deferred messages. One argument that cannot be
      // decoded rejects the whole record, so a text never appears with its arguments shifted.
      std::optional<Value> value = detail::decodeJSONValue(arg, Text);
      if (!value) return std::nullopt;
      record.args.push_back(std::move(*value));
    }
  }
  return record;
}

}  // namespace

std::optional<Value> detail::decodeJSONValue(const base::Json& json,
                                             std::string (*word)(std::string_view)) {
  if (json.is_null()) return Value();
  if (json.is_boolean()) return Value(json.get<bool>());
  if (json.is_string()) return Value(word(json.get_ref<const std::string&>()));
  if (json.is_number_integer()) {
    // Unsigned values are read separately because those above the int64_t maximum would not fit
    // the signed read. Both become doubles, so 9007199254740993 turns into 9007199254740992.
    return json.is_number_unsigned() ? Value(static_cast<double>(json.get<uint64_t>()))
                                     : Value(static_cast<double>(json.get<int64_t>()));
  }
  if (json.is_number_float()) {
    double number = json.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return Value(number);
  }
  // Only objects and arrays are meant to get this far. They become their JSON text, and strings
  // inside them are not passed through word.
  base::Result<std::string> raw = base::EncodeJSON(json);
  if (!raw) return std::nullopt;
  return Value(std::move(*raw));
}

bool detail::appendJSONValue(std::string& out, const Value& value, bool timesAsText) {
  switch (value.kind()) {
    case Value::Kind::kNull:
      out += "null";
      return true;
    case Value::Kind::kBool:
      out += value.as<bool>() ? "true" : "false";
      return true;
    case Value::Kind::kInt:
      out += std::to_string(value.as<int64_t>());
      return true;
    case Value::Kind::kUint:
      out += std::to_string(value.as<uint64_t>());
      return true;
    case Value::Kind::kFloat32:
      // Written at 32-bit precision, so that 0.1f does not pick up the extra digits it shows once
      // widened to a double.
      return base::AppendJSONFloat(out, value.as<float>(), base::FloatBits::k32);
    case Value::Kind::kFloat64:
      return base::AppendJSONFloat(out, value.as<double>());
    case Value::Kind::kString:
      base::AppendJSONString(out, value.as<std::string>());
      return true;
    case Value::Kind::kError: {
      const base::Error& err = value.as<base::Error>();
      if (!err) {
        out += "null";
        return true;
      }
      // For an error made by newError this message is itself a deferred string, so it is stored as
      // a nested message and can still change language.
      base::AppendJSONString(out, err.Message());
      return true;
    }
    case Value::Kind::kStringer: {
      const auto& stringer = value.as<std::shared_ptr<const orvo::i18n::Stringer>>();
      // A null stringer is written as an empty text, whereas a null error above is written as
      // null.
      base::AppendJSONString(out, stringer ? stringer->String() : std::string());
      return true;
    }
    case Value::Kind::kOperands:
    case Value::Kind::kTime:
      if (!timesAsText) return false;
      base::AppendJSONString(out, formattedText(value));
      return true;
  }
  return false;
}

std::string detail::message(std::string_view key, std::span<const Value> args) {
  std::string out(kPrefix);
  out += "{\"Key\":";
  base::AppendJSONString(out, key);
  out += ",\"Args\":";
  if (args.empty()) {
    out += "null";
  } else {
    out += '[';
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) out += ',';
      // The partial JSON is dropped and the bare prefix returned. Text finds no record after it
      // and hands those six bytes back unchanged.
      if (!detail::appendJSONValue(out, args[i], /*timesAsText=*/true)) return std::string(kPrefix);
    }
    out += ']';
  }
  out += '}';
  return out;
}

std::string Text(std::string_view s) {
  if (!s.starts_with(kPrefix)) return std::string(s);
  std::optional<Record> record = decodeRecord(s.substr(kPrefix.size()));
  if (!record) return std::string(s);
  std::span<const std::string_view> names = ArgNames(record->key);
  orvo::i18n::Arguments args;
  // Stops at the shorter of the two lists: surplus arguments are ignored, and names without an
  // argument stay unset, so the formatter prints them as placeholders.
  for (size_t i = 0; i < record->args.size() && i < names.size(); ++i) {
    args.insert_or_assign(std::string(names[i]), std::move(record->args[i]));
  }
  return AppCatalog()->Format(orvo::i18n::Locale(), record->key, args);
}

// Rebuilds the stored form and reads it back, so the result matches ErrorText for the same error.
std::string MessageError::Error() const { return Text(detail::message(key, args)); }

base::Error detail::newError(std::string_view key, std::vector<Value> args) {
  // Must be built before args is moved into the payload on the next line.
  std::string text = message(key, args);
  return base::Error::WithPayload(MessageError{std::string(key), std::move(args)}, std::move(text));
}

std::string ErrorText(const base::Error& err) { return Text(err.Message()); }

// A null error is returned as it is, because there is no message to read from it.
Value detail::objectArgument(Value value) {
  if (value.kind() == Value::Kind::kError && value.as<base::Error>()) {
    return Value(ErrorText(value.as<base::Error>()));
  }
  return value;
}

}  // namespace kuvo::locales
