/*
 * Writes a described value as JSON text and reads JSON text into one, driven by its Type: the
 * flags first, then the Kind, with values reached through void pointers and the functions in ops.
 * encodeInto and decodeInto recurse through the type and hand records to encodeRecord and
 * decodeRecord, which take their members from structFields. Decode must run its checks in order
 * before decodeInto, because duplicates and the readers rely on text that CheckJSON accepted. A
 * void pointer must point to a value of the very type its Type describes; nothing here can check
 * that.
 */
#include "orvo/internal/tsgen/codec.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

#include "base/base64.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/quote.h"
#include "base/utf8.h"

namespace orvo::tsgen {

namespace {

// The kinds whose ",string" members are written as quoted JSON text.
bool quotesScalar(const Type* t) {
  return t->Kind == Kind::Int || t->Kind == Kind::Uint || t->Kind == Kind::Float ||
         t->Kind == Kind::Bool || t->Kind == Kind::String;
}

// [SECTION] Writing

base::Error encodeInto(const Type* t, const void* v, std::string& out);

base::Error encodeRecord(const Type* t, const void* v, std::string& out) {
  out += '{';
  bool first = true;
  // Keeps the comma state in one place, so that neither a left-out field nor a fallback entry
  // leaves a stray comma.
  auto member = [&](std::string_view name) {
    if (!first) out += ',';
    first = false;
    base::AppendJSONString(out, name, base::EscapeHTML::No);
    out += ':';
  };
  for (const JSONField& f : structFields(t)) {
    // Follow the path; a missing optional on the way leaves the member out.
    void* at = const_cast<void*>(v);
    for (size_t i = 0; i < f.path.size() && at != nullptr; ++i) {
      at = f.path[i].first->At(at);
      const Type* step = f.path[i].second;
      // Only pointers before the last step are followed; the field's own pointer is left for the
      // code below, which omits it or writes null.
      if (i + 1 < f.path.size() && step->Kind == Kind::Pointer)
        at = const_cast<void*>(step->ops.Deref(at));
    }
    if (at == nullptr) continue;
    const Type* ft = f.typ;
    if (f.fallback) {
      // A catch-all map writes its entries as members of this record.
      if (ft->Kind != Kind::Map) continue;
      base::Error err;
      // The callback has no way to stop Entries, so after the first error the remaining calls
      // return at once.
      ft->ops.Entries(at, [&](const void* key, const void* value) {
        if (err) return;
        member(*static_cast<const std::string*>(key));
        err = encodeInto(ft->Elem, value, out);
      });
      if (err) return err;
      continue;
    }
    // Arrays, records and the other kinds not listed have no empty form here and are written even
    // when optional. The float test takes -0 for empty as well, since -0 == 0.
    if (f.optional) {
      bool empty = false;
      switch (ft->Kind) {
        case Kind::Pointer:
          empty = ft->ops.Deref(at) == nullptr;
          break;
        case Kind::Slice:
        case Kind::Map:
          empty = ft->ops.Len(at) == 0;
          break;
        case Kind::String:
          empty = static_cast<const std::string*>(at)->empty();
          break;
        case Kind::Bool:
          empty = !*static_cast<const bool*>(at);
          break;
        case Kind::Int:
          empty = ft->ops.GetInt(at) == 0;
          break;
        case Kind::Uint:
          empty = ft->ops.GetUint(at) == 0;
          break;
        case Kind::Float:
          empty = ft->ops.Bits == 32 ? *static_cast<const float*>(at) == 0
                                     : *static_cast<const double*>(at) == 0;
          break;
        default:
          break;
      }
      if (empty) continue;
    }
    member(f.name);
    // The value is encoded first and its text then quoted: 0.25 becomes "0.25", and a string gets
    // a second pair of quotes with the inner ones escaped. Other kinds ignore the option.
    if (f.quoted && quotesScalar(ft)) {
      std::string inner;
      if (base::Error err = encodeInto(ft, at, inner); err) return err;
      base::AppendJSONString(out, inner, base::EscapeHTML::No);
      continue;
    }
    if (base::Error err = encodeInto(ft, at, out); err) return err;
  }
  out += '}';
  return {};
}

// Appends the text of v to out, which may hold part of it after an error. The flags come before
// the switch because a flagged type has a Kind as well, and the switch would write it by that.
base::Error encodeInto(const Type* t, const void* v, std::string& out) {
  if (t->IsDuration) {
    out += std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(*static_cast<const base::Duration*>(v))
            .count());
    return {};
  }
  if (t->IsRawJSON) {
    const std::string& text = static_cast<const RawJSON*>(v)->Text;
    // No text at all would leave a member without a value, so it is written as null.
    if (text.empty()) {
      out += "null";
      return {};
    }
    base::Result<std::string> compact = base::CompactJSON(text, base::EscapeHTML::No);
    if (!compact) return compact.error();
    out += *compact;
    return {};
  }
  if (t->MarshalsJSON) {
    base::Result<std::string> text = t->ops.MarshalJSON(v);
    if (!text) return text.error();
    base::Result<std::string> compact = base::CompactJSON(*text, base::EscapeHTML::No);
    if (!compact) return compact.error();
    out += *compact;
    return {};
  }
  switch (t->Kind) {
    case Kind::Bool:
      out += *static_cast<const bool*>(v) ? "true" : "false";
      return {};
    case Kind::Int:
      out += std::to_string(t->ops.GetInt(v));
      return {};
    case Kind::Uint:
    case Kind::Uintptr:
      out += std::to_string(t->ops.GetUint(v));
      return {};
    case Kind::Float: {
      double d = t->ops.Bits == 32 ? *static_cast<const float*>(v) : *static_cast<const double*>(v);
      if (!base::AppendJSONFloat(out, d,
                                 t->ops.Bits == 32 ? base::FloatBits::k32 : base::FloatBits::k64))
        return base::Errorf("json: unsupported value: {}", d);
      return {};
    }
    case Kind::String:
      base::AppendJSONString(out, *static_cast<const std::string*>(v), base::EscapeHTML::No);
      return {};
    case Kind::Slice:
    case Kind::Array: {
      if (t->Kind == Kind::Slice && t->Elem->Kind == Kind::Uint && t->Elem->ops.Bits == 8) {
        const auto& bytes = *static_cast<const std::vector<uint8_t>*>(v);
        out += '"';
        out += base::base64::Encode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            base::base64::kStd);
        out += '"';
        return {};
      }
      out += '[';
      size_t n = t->ops.Len(v);
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        if (base::Error err = encodeInto(t->Elem, t->ops.Index(const_cast<void*>(v), i), out); err)
          return err;
      }
      out += ']';
      return {};
    }
    case Kind::Map: {
      out += '{';
      bool first = true;
      base::Error err;
      t->ops.Entries(v, [&](const void* key, const void* value) {
        if (err) return;
        if (!first) out += ',';
        first = false;
        // JSON member names are strings, so another kind of key is encoded by itself and its text
        // quoted: the integer 7 becomes "7".
        std::string keyText;
        if (t->Key->Kind == Kind::String) {
          keyText = *static_cast<const std::string*>(key);
        } else {
          err = encodeInto(t->Key, key, keyText);
          if (err) return;
        }
        base::AppendJSONString(out, keyText, base::EscapeHTML::No);
        out += ':';
        err = encodeInto(t->Elem, value, out);
      });
      if (err) return err;
      out += '}';
      return {};
    }
    case Kind::Pointer: {
      const void* target = t->ops.Deref(v);
      if (target == nullptr) {
        out += "null";
        return {};
      }
      return encodeInto(t->Elem, target, out);
    }
    case Kind::Struct:
      return encodeRecord(t, v, out);
    case Kind::Interface:
    case Kind::Complex:
    case Kind::Chan:
    case Kind::Func:
    case Kind::UnsafePointer:
      break;
  }
  return base::Errorf("json: unsupported type: {}", t->Name);
}

// [SECTION] Reading

std::string_view kindOf(std::string_view raw) {
  // In checked JSON the first character settles the kind, and what is left over is a digit or a
  // minus sign, so a number.
  switch (raw.empty() ? 'x' : raw.front()) {
    case '"':
      return "string";
    case '{':
      return "object";
    case '[':
      return "array";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
    default:
      return "number";
  }
}

// A non-empty what replaces the kind, so that 1.5 is reported as "number 1.5" rather than just
// "number".
base::Error typeError(std::string_view raw, const Type* t, std::string_view what = "") {
  return base::Errorf("json: cannot unmarshal {} into Go value of type {}",
                      what.empty() ? kindOf(raw) : what, t->Name);
}

base::Error decodeInto(const Type* t, std::string_view raw, void* out);

// Whether the text inside a ",string" member's quotes is one JSON scalar
// with nothing around it.
bool quotedScalar(std::string_view inner) {
  // Space at either end and texts that open an object or array are turned down first, as CheckJSON
  // alone would accept them. Thus " 3" fails here, "1.5x" fails in CheckJSON, and "null" passes.
  if (inner.empty() ||
      std::string_view(" \t\r\n{[").find(inner.front()) != std::string_view::npos ||
      std::string_view(" \t\r\n").find(inner.back()) != std::string_view::npos)
    return false;
  return !base::CheckJSON(inner);
}

base::Error decodeRecord(const Type* t, std::string_view raw, void* out) {
  base::Result<std::vector<base::RawMember>> members = base::RawMembers(raw);
  if (!members) return members.error();
  std::vector<JSONField> fields = structFields(t);
  const JSONField* fallback = nullptr;
  for (const JSONField& f : fields)
    if (f.fallback) fallback = &f;
  // Walks from the record to a field's storage and creates each null embedded pointer on the way.
  // It is called only for a member that is about to be stored, so a pointer whose fields the text
  // does not mention stays null.
  auto locate = [&](const JSONField& f) {
    void* at = out;
    for (size_t i = 0; i < f.path.size(); ++i) {
      at = f.path[i].first->At(at);
      const Type* step = f.path[i].second;
      if (i + 1 < f.path.size() && step->Kind == Kind::Pointer) {
        void* inner = const_cast<void*>(step->ops.Deref(at));
        at = inner != nullptr ? inner : step->ops.Emplace(at);
      }
    }
    return at;
  };
  for (const base::RawMember& m : *members) {
    const JSONField* target = nullptr;
    // Names must match exactly, case included. Apart from fallbacks, structFields keeps one field
    // per name, so at most one fits.
    for (const JSONField& f : fields)
      if (!f.fallback && f.name == m.key) target = &f;
    if (target == nullptr) {
      // A member that no field names goes into the fallback map; without such a map it is dropped
      // without an error.
      if (fallback != nullptr && fallback->typ->Kind == Kind::Map) {
        void* map = locate(*fallback);
        void* slot = fallback->typ->ops.Insert(map, &m.key);
        if (base::Error err = decodeInto(fallback->typ->Elem, m.value, slot); err) return err;
      }
      continue;
    }
    void* at = locate(*target);
    // A value without quotes is read as usual, so both 2.5 and "2.5" do for a quoted ratio.
    if (target->quoted && m.value.starts_with('"')) {
      base::Result<std::string> inner = base::UnquoteJSONString(m.value);
      if (!inner) return inner.error();
      // The quoted text is no JSON the document was checked for: a scalar's
      // reader would take "abc" as 0 and "-nan" as a NaN no text writes back.
      if (quotesScalar(target->typ) && !quotedScalar(*inner)) {
        return base::Errorf(
            "json: invalid use of ,string struct tag, trying to unmarshal {} into {}", m.value,
            target->typ->Name);
      }
      if (base::Error err = decodeInto(target->typ, *inner, at); err) return err;
      continue;
    }
    if (base::Error err = decodeInto(target->typ, m.value, at); err) return err;
  }
  return {};
}

base::Error decodeInto(const Type* t, std::string_view raw, void* out) {
  // Raw JSON and unmarshalers come before the null test: the first keeps the text null as it
  // stands, and the second gets to see it.
  if (t->IsRawJSON) {
    static_cast<RawJSON*>(out)->Text = std::string(raw);
    return {};
  }
  if (t->MarshalsJSON) return t->ops.UnmarshalJSON(out, raw);
  if (raw == "null") {
    // A null clears a pointer, slice or map and leaves any other value as it was, without an
    // error.
    if (t->Kind == Kind::Pointer) t->ops.Reset(out);
    if (t->Kind == Kind::Slice || t->Kind == Kind::Map) t->ops.Resize(out, 0);
    return {};
  }
  if (t->IsDuration) {
    // The end that from_chars returns is not tested below, so the integer test must come first:
    // from_chars alone would take 1.5 as 1. What remains for ec is a number past int64.
    if (kindOf(raw) != "number" || !base::IsJSONIntegerText(raw)) return typeError(raw, t);
    int64_t ns = 0;
    auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), ns);
    if (ec != std::errc()) return typeError(raw, t, "number " + std::string(raw));
    *static_cast<base::Duration*>(out) = std::chrono::nanoseconds(ns);
    return {};
  }
  switch (t->Kind) {
    case Kind::Bool:
      if (raw != "true" && raw != "false") return typeError(raw, t);
      *static_cast<bool*>(out) = raw == "true";
      return {};
    case Kind::Int: {
      if (kindOf(raw) != "number") return typeError(raw, t);
      int64_t n = 0;
      auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), n);
      // For 32 bits limit is 2147483647, and -limit - 1 is the lowest value, -2147483648.
      // from_chars stops at the first character it cannot use, so the end test refuses 1.5 and
      // 1e3.
      int64_t limit = t->ops.Bits == 64 ? std::numeric_limits<int64_t>::max()
                                        : (int64_t{1} << (t->ops.Bits - 1)) - 1;
      if (ec != std::errc() || end != raw.data() + raw.size() || n > limit || n < -limit - 1)
        return typeError(raw, t, "number " + std::string(raw));
      t->ops.SetInt(out, n);
      return {};
    }
    case Kind::Uint:
    case Kind::Uintptr: {
      if (kindOf(raw) != "number") return typeError(raw, t);
      uint64_t n = 0;
      auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), n);
      // For 8 bits this is 255; 64 bits are handled apart because a shift by the full width is
      // undefined. A minus sign makes from_chars fail for an unsigned type.
      uint64_t limit = t->ops.Bits == 64 ? std::numeric_limits<uint64_t>::max()
                                         : (uint64_t{1} << t->ops.Bits) - 1;
      if (ec != std::errc() || end != raw.data() + raw.size() || n > limit)
        return typeError(raw, t, "number " + std::string(raw));
      t->ops.SetUint(out, n);
      return {};
    }
    case Kind::Float: {
      if (kindOf(raw) != "number") return typeError(raw, t);
      // strtod needs a terminated string, and raw may be a view into a longer text, hence the
      // copy.
      double d = std::strtod(std::string(raw).c_str(), nullptr);
      // A number past the largest double reads as infinity, which JSON has no
      // text for: the value could never be written back.
      if (std::isinf(d)) return typeError(raw, t, "number " + std::string(raw));
      if (t->ops.Bits == 32) {
        // Narrowing a double beyond the range of float is undefined, so 1e39 is refused before the
        // cast.
        if (std::abs(d) > std::numeric_limits<float>::max())
          return typeError(raw, t, "number " + std::string(raw));
        *static_cast<float*>(out) = static_cast<float>(d);
      } else {
        *static_cast<double*>(out) = d;
      }
      return {};
    }
    case Kind::String: {
      if (kindOf(raw) != "string") return typeError(raw, t);
      base::Result<std::string> s = base::UnquoteJSONString(raw);
      if (!s) return s.error();
      *static_cast<std::string*>(out) = std::move(*s);
      return {};
    }
    case Kind::Slice:
    case Kind::Array: {
      if (t->Kind == Kind::Slice && t->Elem->Kind == Kind::Uint && t->Elem->ops.Bits == 8) {
        if (kindOf(raw) != "string") return typeError(raw, t);
        base::Result<std::string> s = base::UnquoteJSONString(raw);
        if (!s) return s.error();
        base::Result<std::string> bytes = base::base64::Decode(*s, base::base64::kStd);
        if (!bytes) return bytes.error();
        *static_cast<std::vector<uint8_t>*>(out) =
            std::vector<uint8_t>(bytes->begin(), bytes->end());
        return {};
      }
      if (kindOf(raw) != "array") return typeError(raw, t);
      base::Result<std::vector<std::string_view>> items = base::RawElements(raw);
      if (!items) return items.error();
      size_t n = items->size();
      // A Slice takes the length of the input. An Array keeps its own: surplus items are ignored,
      // and elements without an item keep their values.
      if (t->Kind == Kind::Slice) t->ops.Resize(out, n);
      size_t len = t->ops.Len(out);
      for (size_t i = 0; i < n && i < len; ++i)
        if (base::Error err = decodeInto(t->Elem, (*items)[i], t->ops.Index(out, i)); err)
          return err;
      return {};
    }
    case Kind::Map: {
      if (kindOf(raw) != "object") return typeError(raw, t);
      base::Result<std::vector<base::RawMember>> members = base::RawMembers(raw);
      if (!members) return members.error();
      // Nothing clears the map first, so entries are added to those it already holds. A name
      // becomes a key through the key type's own reader, so "7" reads as the integer 7.
      for (const base::RawMember& m : *members) {
        std::shared_ptr<void> key = t->ops.NewKey();
        if (t->Key->Kind == Kind::String) {
          *static_cast<std::string*>(key.get()) = m.key;
        } else if (base::Error err = decodeInto(t->Key, m.key, key.get()); err) {
          return typeError("\"" + m.key + "\"", t, "number " + m.key);
        }
        if (base::Error err = decodeInto(t->Elem, m.value, t->ops.Insert(out, key.get())); err)
          return err;
      }
      return {};
    }
    case Kind::Pointer: {
      // An existing target is decoded into rather than replaced, so a record behind it keeps the
      // fields that the text does not mention.
      void* target = const_cast<void*>(t->ops.Deref(out));
      if (target == nullptr) target = t->ops.Emplace(out);
      return decodeInto(t->Elem, raw, target);
    }
    case Kind::Struct:
      if (kindOf(raw) != "object") return typeError(raw, t);
      return decodeRecord(t, raw, out);
    case Kind::Interface:
    case Kind::Complex:
    case Kind::Chan:
    case Kind::Func:
    case Kind::UnsafePointer:
      break;
  }
  return base::Errorf("json: cannot unmarshal into Go value of type {}", t->Name);
}

// Duplicate members anywhere in the text, found before anything is stored.
// One pass with the open objects' names on a heap stack, over text that
// CheckJSON accepted: a page's argument may nest 10,000 levels, which a call
// per level would take off the call task's stack (and rescan at each level).
base::Error duplicates(std::string_view raw) {
  // One entry per object or array still open. wantsKey is set while the next string must be a
  // member name, which is after an opening brace and after a comma directly in that object.
  struct open {
    bool object = false;
    bool wantsKey = false;
    std::set<std::string> seen;
  };
  std::vector<open> stack;
  size_t i = 0;
  while (i < raw.size()) {
    char c = raw[i];
    if (c == '{' || c == '[') {
      stack.push_back({.object = c == '{', .wantsKey = c == '{'});
      ++i;
    } else if (c == '}' || c == ']') {
      // CheckJSON has matched the brackets, so there is an entry to pop; on unchecked text the
      // stack could be empty here.
      stack.pop_back();
      ++i;
    } else if (c == ',') {
      if (!stack.empty() && stack.back().object) stack.back().wantsKey = true;
      ++i;
    } else if (c == '"') {
      // Finds the closing quote, taking a backslash and the character after it together, so an
      // escaped quote does not end the string. Brackets and commas inside strings are passed over
      // this way.
      size_t end = i + 1;
      while (raw[end] != '"') end += raw[end] == '\\' ? 2 : 1;
      ++end;
      if (!stack.empty() && stack.back().wantsKey) {
        stack.back().wantsKey = false;
        // Names are compared after unescaping, as an escaped and a plain spelling name the same
        // member.
        base::Result<std::string> key = base::UnquoteJSONString(raw.substr(i, end - i));
        if (!key) return key.error();
        if (!stack.back().seen.insert(*key).second)
          return base::Errorf("json: duplicate object member name {}", base::Quote(*key));
      }
      i = end;
    } else {
      ++i;
    }
  }
  return {};
}

}  // namespace

base::Result<std::string> Encode(const Type* t, const void* value) {
  std::string out;
  if (base::Error err = encodeInto(t, value, out); err) return base::Fail(err);
  return out;
}

// Bad UTF-8, malformed JSON and duplicate names are refused before anything is stored. A type
// error comes up while reading, and members read before it stay written.
base::Error Decode(const Type* t, std::string_view raw, void* out) {
  if (!base::ValidUTF8(raw)) return base::Error::New("json: invalid UTF-8 in JSON text");
  if (base::Error err = base::CheckJSON(raw); err) return err;
  // CheckJSON has accepted the text, so it holds a value and neither search can fail. The trim
  // lets the readers go by the first character and compare with null directly.
  size_t start = raw.find_first_not_of(" \t\r\n");
  size_t end = raw.find_last_not_of(" \t\r\n");
  raw = raw.substr(start, end - start + 1);
  if (base::Error err = duplicates(raw); err) return err;
  return decodeInto(t, raw, out);
}

}  // namespace orvo::tsgen
