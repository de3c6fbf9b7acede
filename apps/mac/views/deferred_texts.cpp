/*
 * Packs a message key and its arguments into a marked string, so that the wording can wait until
 * the text is shown. The encoders write a marker followed by JSON; the matching reader strips the
 * marker, decodes the record and formats it from the app catalog in the current locale. Two
 * markers keep two kinds of note apart, and each reader passes text without its own marker through
 * unchanged.
 */
#include "apps/mac/views/deferred_texts.h"

#include <optional>
#include <utility>

#include "apps/mac/locales/catalog.h"
#include "apps/mac/locales/deferred_json.h"
#include "base/json.h"
#include "base/json_read.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::mac {

namespace {

using orvo::i18n::Value;

// The lengths are spelled out because each marker starts with a NUL, where a plain C string would
// end. The view would then be empty, and every text would seem to carry the marker.
constexpr std::string_view kL10nMarker{"\0l10n:", 6};
constexpr std::string_view kM1Marker{"\0m1:", 4};

// marker + {"Key":key,"Args":...}; args null writes "Args" null. The map
// keeps its names in byte order, which is the order written.
std::string encodeNote(std::string_view marker, std::string_view key,
                       const orvo::i18n::Arguments* args) {
  std::string out(marker);
  out += "{\"Key\":";
  base::AppendJSONString(out, key);
  out += ",\"Args\":";
  if (args == nullptr) {
    out += "null";
  } else {
    out += '{';
    bool first = true;
    // If a value cannot be written, the partial JSON is dropped and only the marker is returned.
    for (const auto& [name, value] : *args) {
      if (!first) out += ',';
      first = false;
      base::AppendJSONString(out, name);
      out += ':';
      // Times have no form a note could keep.
      if (!locales::detail::appendJSONValue(out, value, /*timesAsText=*/false)) {
        return std::string(marker);
      }
    }
    out += '}';
  }
  out += '}';
  return out;
}

using wordFunc = std::string (*)(std::string_view);

struct noteRecord {
  std::string key;
  orvo::i18n::Arguments args;
};

// The record of a note's JSON, or nullopt when it does not decode into
// {"Key": text, "Args": object}.
std::optional<noteRecord> decodeNote(std::string_view json, wordFunc word) {
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc) return std::nullopt;
  noteRecord record;
  // A JSON null counts as an empty record, not as a failure; a null or absent Key or Args likewise
  // keeps its default.
  if (doc->is_null()) return record;
  if (!doc->is_object()) return std::nullopt;
  constexpr std::string_view kFields[] = {"Key", "Args"};
  std::vector<const base::Json*> fields = base::MatchFields(*doc, kFields);
  if (const base::Json* key = fields[0]; key != nullptr && !key->is_null()) {
    if (!key->is_string()) return std::nullopt;
    record.key = key->get<std::string>();
  }
  if (const base::Json* args = fields[1]; args != nullptr && !args->is_null()) {
    if (!args->is_object()) return std::nullopt;
    for (const auto& [name, arg] : args->items()) {
      std::optional<Value> value = locales::detail::decodeJSONValue(arg, word);
      // One undecodable argument rejects the whole note, so no message is worded with a gap.
      if (!value) return std::nullopt;
      record.args.insert_or_assign(name, std::move(*value));
    }
  }
  return record;
}

std::string wordNote(std::string_view text, std::string_view marker, wordFunc word) {
  if (!text.starts_with(marker)) return std::string(text);
  std::optional<noteRecord> record = decodeNote(text.substr(marker.size()), word);
  // A note that does not decode is returned whole, marker included.
  if (!record) return std::string(text);
  return locales::AppCatalog()->Format(orvo::i18n::Locale(), record->key, record->args);
}

}  // namespace

std::string deferredText(std::string_view key) {
  return encodeNote(kL10nMarker, key, /*args=*/nullptr);
}

std::string deferredText(std::string_view key, const orvo::i18n::Arguments& args) {
  // Empty arguments are written as null, the same as in the overload without arguments.
  return encodeNote(kL10nMarker, key, args.empty() ? nullptr : &args);
}

// Passes itself as the word function, so the argument decoder works with the same marker as the
// outer text.
std::string displayText(std::string_view text) { return wordNote(text, kL10nMarker, displayText); }

std::string keepM1Text(std::string_view key) {
  return encodeNote(kM1Marker, key, /*args=*/nullptr);
}

std::string keepM1Text(std::string_view key, const orvo::i18n::Arguments& args) {
  // Unlike deferredText, empty arguments stay an empty object here; decoding gives the same record
  // either way.
  return encodeNote(kM1Marker, key, &args);
}

std::string sayM1Text(std::string_view text) { return wordNote(text, kM1Marker, sayM1Text); }

}  // namespace kuvo::mac
