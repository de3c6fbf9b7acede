/*
 * Works out which JSON members a described record has and whether a type can be written as JSON at
 * all. structFields has walk collect the candidate fields, embedded records included, and then
 * settles name conflicts; check goes through its result, so a field that lost a conflict is not
 * checked. validate looks for channels first and then runs check. Types may refer to themselves,
 * so each recursion carries a set of types: visited for hasChannel and check, onPath for walk.
 */
#include <algorithm>
#include <map>

#include "orvo/internal/tsgen/type.h"

namespace orvo::tsgen {

// Splits at commas: the first piece is the name, without its single quotes, and the rest are
// options. The tag ",omitempty" gives an empty name and one option, and a trailing comma adds an
// empty option.
std::pair<std::string, std::vector<std::string>> parseTag(std::string_view tag) {
  size_t comma = tag.find(',');
  // Without a comma, find gives npos and substr takes the whole tag.
  std::string_view name = tag.substr(0, comma);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
    name = name.substr(1, name.size() - 2);
  std::vector<std::string> options;
  if (comma != std::string_view::npos) {
    std::string_view rest = tag.substr(comma + 1);
    for (;;) {
      size_t next = rest.find(',');
      options.emplace_back(rest.substr(0, next));
      if (next == std::string_view::npos) break;
      rest.remove_prefix(next + 1);
    }
  }
  return {std::string(name), options};
}

// The first match wins, and the flags are tested before the Kind, so a flagged type follows its
// own rule whatever it is built from. The bool tells a match from no match.
std::pair<std::string, bool> special(const Type* t) {
  if (t->IsTime) return {"string", true};
  if (t->IsDuration) return {"number", true};
  if (t->IsRawJSON || t->MarshalsJSON) return {"unknown", true};
  if (t->MarshalsText) return {"string", true};
  if ((t->Kind == Kind::Slice || t->Kind == Kind::Array) && t->Elem->Kind == Kind::Uint &&
      t->Elem->ops.Bits == 8)
    return {"string", true};
  return {"", false};
}

std::string_view clientName(std::string_view typeName) {
  if (typeName == "ThemePreferences") return "ThemePreferences";
  return "";
}

bool hasChannel(const Type* t, std::set<const Type*>& visited) {
  // A type seen before adds nothing new: its first visit reports any channel, and stopping here
  // ends the recursion for a record that points to itself.
  if (!visited.insert(t).second) return false;
  if (t->IsChannel) return true;
  switch (t->Kind) {
    case Kind::Array:
    case Kind::Pointer:
    case Kind::Slice:
      return hasChannel(t->Elem, visited);
    case Kind::Map:
      return hasChannel(t->Key, visited) || hasChannel(t->Elem, visited);
    case Kind::Struct:
      return std::ranges::any_of(t->Fields, [&](const Field& f) {
        return (f.Exported || f.Embedded) && hasChannel(f.Of, visited);
      });
    default:
      return false;
  }
}

namespace {

bool isSpecial(const Type* t) { return special(t).second; }

bool hasOption(const std::vector<std::string>& options, std::string_view option) {
  return std::ranges::find(options, option) != options.end();
}

// Walks one record's fields at a depth, appending to out.
void walk(const Type* t, int depth, bool viaPointer,
          std::vector<std::pair<const Field*, const Type*>>& path, std::set<const Type*>& onPath,
          std::vector<JSONField>& out) {
  for (const Field& f : t->Fields) {
    auto [tagName, options] = parseTag(f.Tag);
    // Only the bare tag skips a field: "-," parses to the name "-" and gives an exported field
    // that name.
    if (f.Tag == "-") continue;
    bool inline_ = (f.Embedded && tagName.empty()) || hasOption(options, "embed");
    if (inline_) {
      const Type* inner = f.Of;
      bool throughPointer = viaPointer;
      // Only a pointer type whose name starts with '*' is looked through; the fields below it
      // become optional, since the pointer may be null.
      if (inner->Kind == Kind::Pointer && inner->Name.starts_with('*')) {
        inner = inner->Elem;
        throughPointer = true;
      }
      if (inner->Kind == Kind::Struct && !isSpecial(inner)) {
        // Only records open on the current path are skipped, so a record embedded in two branches
        // is walked twice and its names can clash.
        if (onPath.contains(inner)) continue;
        onPath.insert(inner);
        path.push_back({&f, f.Of});
        walk(inner, depth + 1, throughPointer, path, onPath, out);
        path.pop_back();
        onPath.erase(inner);
        continue;
      }
      // An inlined raw JSON value or string-keyed map becomes a fallback. Without a tag its name
      // is empty, so two of them at the same shallowest depth clash and both drop out.
      if (inner->IsRawJSON || (inner->Kind == Kind::Map && inner->Key->Kind == Kind::String)) {
        JSONField jf{.name = tagName,
                     .typ = f.Of,
                     .optional = true,
                     .goName = f.Name,
                     .owner = t,
                     .depth = depth,
                     .tagged = !tagName.empty(),
                     .fallback = true};
        jf.path = path;
        jf.path.push_back({&f, f.Of});
        out.push_back(std::move(jf));
        continue;
      }
    }
    if (!f.Exported) continue;
    JSONField jf{
        .name = tagName.empty() ? f.Name : tagName,
        .typ = f.Of,
        .optional = viaPointer || hasOption(options, "omitempty") || hasOption(options, "omitzero"),
        .quoted = hasOption(options, "string"),
        .goName = f.Name,
        .owner = t,
        .depth = depth,
        .tagged = !tagName.empty()};
    jf.path = path;
    jf.path.push_back({&f, f.Of});
    out.push_back(std::move(jf));
  }
}

}  // namespace

std::vector<JSONField> structFields(const Type* t) {
  std::vector<JSONField> all;
  std::vector<std::pair<const Field*, const Type*>> path;
  std::set<const Type*> onPath = {t};
  walk(t, 0, false, path, onPath, all);
  // Conflicts: per name, the shallowest fields count; one wins outright, or
  // the single tagged one among several; otherwise the name is dropped.
  std::map<std::string, std::vector<size_t>> byName;
  for (size_t i = 0; i < all.size(); ++i) byName[all[i].name].push_back(i);
  std::vector<bool> keep(all.size(), false);
  for (const auto& [name, indexes] : byName) {
    int depth = all[indexes.front()].depth;
    for (size_t i : indexes) depth = std::min(depth, all[i].depth);
    std::vector<size_t> shallow;
    for (size_t i : indexes)
      if (all[i].depth == depth) shallow.push_back(i);
    if (shallow.size() == 1) {
      keep[shallow.front()] = true;
      continue;
    }
    std::vector<size_t> tagged;
    for (size_t i : shallow)
      if (all[i].tagged) tagged.push_back(i);
    if (tagged.size() == 1) keep[tagged.front()] = true;
  }
  std::vector<JSONField> fields;
  // Going by index keeps the order of the walk, not the sorted order of byName.
  for (size_t i = 0; i < all.size(); ++i)
    if (keep[i]) fields.push_back(std::move(all[i]));
  return fields;
}

namespace {

base::Error refused(const Type* t) {
  return base::Errorf("type {} cannot be encoded as JSON", t->Name);
}

bool validMapKey(const Type* key) {
  switch (key->Kind) {
    case Kind::String:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float:
      return true;
    default:
      // Any other kind, bool included, needs a text form of its own to serve as a member name.
      return key->ClassicTextMarshaler;
  }
}

base::Error check(const Type* t, std::set<const Type*>& visited) {
  if (!visited.insert(t).second) return {};
  if (isSpecial(t)) return {};
  switch (t->Kind) {
    case Kind::Complex:
    case Kind::Chan:
    case Kind::Func:
    case Kind::UnsafePointer:
      return refused(t);
    case Kind::Array:
    case Kind::Pointer:
    case Kind::Slice:
      return check(t->Elem, visited);
    case Kind::Map:
      if (!validMapKey(t->Key))
        return base::Errorf("map key type {} cannot be encoded as JSON", t->Key->Name);
      return check(t->Elem, visited);
    case Kind::Struct:
      for (const JSONField& f : structFields(t)) {
        base::Error err = check(f.typ, visited);
        // Each record level puts its field name in front, so a nested failure reads as a path,
        // such as "field A: field B: ...".
        if (err) return base::Error::Wrapping("field " + f.goName + ": " + err.Message(), err);
      }
      return {};
    case Kind::Bool:
    case Kind::Int:
    case Kind::Uint:
    case Kind::Uintptr:
    case Kind::Float:
    case Kind::String:
    case Kind::Interface:
      return {};
  }
  return {};
}

}  // namespace

base::Error validate(const Type* t, std::set<const Type*>& visited) {
  // hasChannel gets its own set: had it filled visited, check would take the types for ones
  // already checked and accept them.
  std::set<const Type*> seen;
  if (hasChannel(t, seen))
    return base::Errorf("type {} holds a Channel, which can only be a parameter", t->Name);
  return check(t, visited);
}

base::Error validate(const Type* t) {
  std::set<const Type*> visited;
  return validate(t, visited);
}

}  // namespace orvo::tsgen
