/*
 * Finds the message for a key and a locale in per-language JSON files and formats it with its
 * arguments. A lookup turns the locale into an ordered list of language tags and tries each tag in
 * the sources in turn; a library's catalog puts the registered catalogs ahead of itself, under its
 * namespace. A language's file is parsed when it is first looked in. A published language set is
 * replaced rather than changed, so readers hold on to the one they loaded. One process-wide
 * version, raised by adding and registering, marks cached tag lists and formatted texts as stale.
 */
#include "orvo/i18n/catalog.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "base/quote.h"
#include "orvo/i18n/format_hooks.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/pseudo.h"

namespace orvo::i18n {

namespace detail {

// One language's file, parsed on the first lookup in it and kept.
struct LangMsgs {
  std::shared_ptr<const FileSystem> fsys;
  std::string file;
  std::once_flag once;
  std::unordered_map<std::string, i18n::Message> msgs;  // written once under `once`

  void load();
};

// Not changed once a catalog has published it; Add builds a new set and shares the parsed files of
// the old one. The source being first is relied on by Register, which skips that entry.
struct LangSet {
  std::vector<std::string> langs;  // source first, the others ascending
  std::map<std::string, std::shared_ptr<LangMsgs>, std::less<>> data;
};

// The language tags to try for one locale, in order. They count only while `version` equals the
// registry's, because a new catalog or language may bring a better match.
struct Candidates {
  uint64_t version = 0;
  std::vector<std::string> tags;
};

// A key to look a text up by, without copying its parts.
struct TextKeyView {
  std::string_view locale;
  std::string_view key;
  std::string_view args;
  bool operator==(const TextKeyView&) const = default;
};

struct TextKey {
  std::string locale;
  std::string key;
  std::string args;  // the arguments as argsKey wrote them; empty for none
  TextKeyView view() const { return {locale, key, args}; }
};

// Hash and equality of keys and views alike: a frame looks its texts up by
// view and copies a key only into a new entry.
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(const TextKeyView& k) const {
    std::hash<std::string_view> hash;
    return (hash(k.locale) * 31 + hash(k.key)) * 31 + hash(k.args);
  }
  // Goes through the view so that a key and a view of the same parts hash alike; otherwise a
  // lookup by view would miss stored entries.
  size_t operator()(const TextKey& k) const { return (*this)(k.view()); }
};

struct TextKeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return viewOf(a) == viewOf(b);
  }

 private:
  static TextKeyView viewOf(const TextKeyView& k) { return k; }
  static TextKeyView viewOf(const TextKey& k) { return k.view(); }
};

struct CatalogCaches {
  std::mutex candMu;
  std::unordered_map<std::string, Candidates> cands;  // guarded by candMu
  std::shared_mutex textMu;
  std::unordered_map<TextKey, std::string, TextKeyHash, TextKeyEqual> texts;  // guarded by textMu
  // The registry version that the whole text cache belongs to; on a change the cache is emptied as
  // one, not entry by entry.
  uint64_t textsVersion = 0;                                                  // guarded by textMu
  bool hasTexts = false;                                                      // guarded by textMu
};

}  // namespace detail

namespace {

// Checked with > before an insert, so the cache can reach 65 entries before it is cleared.
constexpr size_t kMaxCandidateEntries = 64;
constexpr size_t kMaxTexts = 4096;
// The longest arguments whose formatted text is kept: a message shown with
// a long text of its own (a whole reply in a tooltip) is formatted afresh
// rather than filling the cache with copies of it.
constexpr size_t kMaxKeptArgBytes = 256;

// Writes args to out as a cache key, each name and value with its length
// so that no two argument lists write the same key; false when one is not
// text or a whole number, whose formatting could depend on more than its
// value (a time's zone, a described object), or when they are too long.
bool argsKey(const Arguments& args, std::string& out) {
  // The argument name="Ann" is written as "4:names3:Ann" and n=3 as "1:ni1:3". The letter for the
  // kind keeps the number 3 apart from the text "3", which may be formatted differently.
  auto put = [&](std::string_view part) {
    out += std::to_string(part.size());
    out += ':';
    out += part;
  };
  for (const auto& [name, value] : args) {
    put(name);
    switch (value.kind()) {
      case Value::Kind::kString:
        out += 's';
        put(value.as<std::string>());
        break;
      case Value::Kind::kInt:
        out += 'i';
        put(std::to_string(value.as<int64_t>()));
        break;
      case Value::Kind::kUint:
        out += 'u';
        put(std::to_string(value.as<uint64_t>()));
        break;
      default:
        return false;
    }
    // Checked after each argument against the whole key, names and lengths included. On false,
    // `out` holds a partial key that the caller must not use.
    if (out.size() > kMaxKeptArgBytes) return false;
  }
  return true;
}

struct Registry {
  std::mutex mu;
  std::vector<std::shared_ptr<Catalog>> catalogs;  // guarded by mu
  std::atomic<uint64_t> version{0};
};

Registry& registry() {
  // Allocated once and not deleted, so the registry can still be used while other static objects
  // are being destroyed at exit.
  static Registry* r = new Registry();
  return *r;
}

std::vector<std::shared_ptr<Catalog>> registered() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  return r.catalogs;
}

std::atomic<LocaleFunc> g_localeFunc{nullptr};

// A slash path cleaned of "." and ".." elements.
std::string cleanPath(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    size_t slash = name.find('/');
    std::string_view part = name.substr(0, slash);
    if (part == "..") {
      // A ".." at the top is dropped, so the result cannot climb above the root: "a/./b/../c.json"
      // gives "a/c.json", and "../c.json" gives "c.json".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out.empty() ? "." : out;
}

using FileMap = std::map<std::string, std::shared_ptr<detail::LangMsgs>, std::less<>>;

// Maps each language tag to its file without reading any content; one badly named file fails the
// whole listing. Broken JSON is therefore not noticed here but in load().
base::Result<FileMap> listFiles(const std::shared_ptr<const FileSystem>& files) {
  base::Result<std::vector<std::string>> names = files->Glob("*.json");
  if (!names) return base::Fail(names.error());
  FileMap out;
  for (const std::string& name : *names) {
    // Cuts off the five characters of ".json".
    std::string tag = name.substr(0, name.size() - 5);
    std::string normal = Normalize(tag);
    if (normal.empty() || normal != tag) {
      return base::Fail(base::Errorf(
          "i18n: {} is not named after a BCP 47 tag, as en.json or zh-Hant.json", name));
    }
    if (IsPseudo(tag)) {
      return base::Fail(base::Errorf(
          "i18n: {}: the pseudo locales come from the source language and have no files", name));
    }
    auto msgs = std::make_shared<detail::LangMsgs>();
    msgs->fsys = files;
    msgs->file = name;
    out.emplace(std::move(tag), std::move(msgs));
  }
  return out;
}

void addUnique(std::vector<std::string>& list, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (std::find(list.begin(), list.end(), tag) == list.end()) list.push_back(tag);
  }
}

}  // namespace

// Runs once per file, under call_once. A file that can't be read or is not a JSON object leaves
// msgs empty and is not tried again, so lookups move on to the next language.
void detail::LangMsgs::load() {
  base::Result<std::string> text = fsys->ReadFile(cleanPath(file));
  if (!text) return;
  nlohmann::json object = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    // Keys beginning with "@" are not messages and can't be looked up; neither can values that are
    // not strings.
    if (key.starts_with("@") || !value.is_string()) continue;
    base::Result<i18n::Message> parsed = detail::parseMessage(value.get_ref<const std::string&>());
    // One message that does not parse is skipped alone. Its key then counts as absent in this
    // language, and the rest of the file stays usable.
    if (!parsed) continue;
    msgs.insert_or_assign(key, std::move(*parsed));
  }
}

// A catalog to look in and what to put before the key there. The pointer is borrowed: it is either
// the catalog doing the lookup or one the registry keeps alive.
struct Catalog::LookupSource {
  const Catalog* catalog;
  std::string prefix;
};

Catalog::Catalog() : caches_(std::make_unique<detail::CatalogCaches>()) {}

Catalog::~Catalog() = default;

base::Result<std::shared_ptr<Catalog>> Catalog::create(std::shared_ptr<const FileSystem> files,
                                                       std::string_view source, std::string ns) {
  std::string tag = Normalize(source);
  if (tag.empty() || IsPseudo(tag)) {
    return base::Fail(
        base::Errorf("i18n: the source language {} is not a language", base::Quote(source)));
  }
  base::Result<FileMap> listed = listFiles(files);
  if (!listed) return base::Fail(listed.error());
  // The source language is the last resort of each lookup, so a catalog without its file is
  // refused outright.
  if (!listed->contains(tag)) {
    return base::Fail(
        base::Errorf("i18n: the catalog has no {}.json, the messages of its source language", tag));
  }
  auto set = std::make_shared<detail::LangSet>();
  set->langs.push_back(tag);
  for (const auto& [lang, msgs] : *listed) {
    if (lang != tag) set->langs.push_back(lang);
  }
  set->data = std::move(*listed);
  std::shared_ptr<Catalog> catalog(new Catalog());
  catalog->source_ = std::move(tag);
  catalog->namespace_ = std::move(ns);
  catalog->set_.store(std::move(set));
  return catalog;
}

base::Result<std::shared_ptr<Catalog>> NewCatalog(std::shared_ptr<const FileSystem> files,
                                                  std::string_view source) {
  detail::linkFormats();
  return Catalog::create(std::move(files), source, "");
}

base::Result<std::shared_ptr<Catalog>> detail::newLibraryCatalog(
    std::shared_ptr<const FileSystem> files, std::string_view source, std::string_view ns) {
  // The namespace becomes the prefix of keys in registered catalogs: "ui" and "ok" give "ui.ok". A
  // leading "@" would make load() skip those keys, and an empty namespace is what marks a catalog
  // that Register accepts.
  if (ns.empty() || ns.find_first_of(".@ ") != std::string_view::npos) {
    return base::Fail(base::Errorf("i18n: {} is not a namespace", base::Quote(ns)));
  }
  return Catalog::create(std::move(files), source, std::string(ns));
}

std::shared_ptr<const detail::LangSet> Catalog::langSet() const {
  return set_.load(std::memory_order_acquire);
}

std::vector<std::string> Catalog::Languages() const { return langSet()->langs; }

base::Result<void> Catalog::Add(std::shared_ptr<const FileSystem> files) {
  base::Result<FileMap> listed = listFiles(files);
  if (!listed) return base::Fail(listed.error());
  std::vector<std::string> added;
  {
    std::lock_guard lock(addMu_);
    std::shared_ptr<const detail::LangSet> current = langSet();
    auto next = std::make_shared<detail::LangSet>();
    // Copies the shared pointers, not the messages, so files already parsed stay parsed and
    // message pointers handed out earlier remain valid.
    next->data = current->data;
    for (auto& [tag, msgs] : *listed) {
      // Returning here leaves the published set as it was: either all the new languages are added
      // or none.
      if (next->data.contains(tag))
        return base::Fail(base::Errorf("i18n: the catalog has {} already", tag));
      next->data.emplace(tag, msgs);
      added.push_back(tag);
    }
    next->langs.push_back(source_);
    for (const auto& [tag, msgs] : next->data) {
      if (tag != source_) next->langs.push_back(tag);
    }
    // Published before the version is raised below, so a reader that sees the new version also
    // finds the new languages.
    set_.store(std::move(next), std::memory_order_release);
  }
  bool isRegistered = false;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    // Raised even for a catalog that is not registered, since its own caches are checked against
    // this same version.
    r.version.fetch_add(1);
    for (const std::shared_ptr<Catalog>& c : r.catalogs)
      isRegistered = isRegistered || c.get() == this;
  }
  if (isRegistered) {
    std::sort(added.begin(), added.end());
    detail::declare(source_, added);
  }
  return base::Ok();
}

void Register(const std::shared_ptr<Catalog>& catalog) {
  if (!catalog->Namespace().empty()) {
    base::Fatal("i18n: Register of the catalog of a library, namespace " + catalog->Namespace());
  }
  {
    Registry& r = registry();
    std::lock_guard lock(r.mu);
    for (const std::shared_ptr<Catalog>& c : r.catalogs) {
      // Registering a catalog again changes nothing and leaves the caches valid.
      if (c == catalog) return;
    }
    r.catalogs.push_back(catalog);
    r.version.fetch_add(1);
  }
  // Read after the catalog is in the registry. If Add runs at the same time, either it finds the
  // catalog registered and declares its languages itself, or its set was already published and is
  // seen here.
  std::vector<std::string> langs = catalog->Languages();
  detail::declare(catalog->Source(), std::span<const std::string>(langs).subspan(1));
}

void SetLocaleFunc(LocaleFunc function) { g_localeFunc.store(function); }

std::string Locale() {
  LocaleFunc function = g_localeFunc.load();
  return function ? function() : std::string();
}

uint64_t CatalogVersion() { return registry().version.load(); }

std::vector<Catalog::LookupSource> Catalog::sources() const {
  std::vector<LookupSource> out;
  if (!namespace_.empty()) {
    for (const std::shared_ptr<Catalog>& c : registered())
      out.push_back(LookupSource{c.get(), namespace_ + "."});
  }
  out.push_back(LookupSource{this, ""});
  return out;
}

std::vector<std::string> Catalog::candidates(std::string_view locale,
                                             const std::vector<LookupSource>& sources) const {
  // Read before the languages are. If a catalog changes meanwhile, the result is stored under the
  // old version and is recomputed on the next call.
  const uint64_t version = registry().version.load();
  std::string name(locale);
  {
    std::lock_guard lock(caches_->candMu);
    if (auto it = caches_->cands.find(name);
        it != caches_->cands.end() && it->second.version == version) {
      return it->second.tags;
    }
  }
  std::vector<std::string> tags;
  std::string normal = Normalize(locale);
  std::string t(detail::stripExtensions(normal));
  // A pseudo locale or an unusable tag adds nothing of its own; only the source languages below
  // are tried.
  if (!t.empty() && !IsPseudo(t)) {
    addUnique(tags, detail::chain(t));
    for (const LookupSource& source : sources) {
      std::vector<std::string> langs = source.catalog->Languages();
      // A catalog that has the language itself needs no match, because the language's chain is
      // already in the list.
      if (std::find(langs.begin(), langs.end(), t) != langs.end()) continue;
      std::string match = Match(std::vector<std::string>{t}, langs);
      if (!match.empty()) addUnique(tags, detail::chain(match));
    }
  }
  // More than one source means a library's catalog with registered ones ahead of it. The first
  // registered catalog's source language is then tried before the library's own.
  if (sources.size() > 1) addUnique(tags, detail::chain(sources.front().catalog->Source()));
  addUnique(tags, detail::chain(source_));
  std::lock_guard lock(caches_->candMu);
  if (caches_->cands.size() > kMaxCandidateEntries) caches_->cands.clear();
  caches_->cands.insert_or_assign(std::move(name), detail::Candidates{version, tags});
  return tags;
}

const i18n::Message* Catalog::message(std::string_view tag, std::string_view key) const {
  std::shared_ptr<const detail::LangSet> set = langSet();
  auto it = set->data.find(tag);
  if (it == set->data.end()) return nullptr;
  detail::LangMsgs& msgs = *it->second;
  // Concurrent first lookups wait here until one of them has parsed the file. After that msgs is
  // only read, so no lock is needed and the returned pointer stays good while the file's entry
  // lives.
  std::call_once(msgs.once, [&msgs] { msgs.load(); });
  auto found = msgs.msgs.find(std::string(key));
  return found == msgs.msgs.end() ? nullptr : &found->second;
}

std::optional<FoundMessage> Catalog::lookup(std::string_view locale, std::string_view key) const {
  std::vector<LookupSource> list = sources();
  // The language is the outer loop: a library's own text in a nearer language wins over a
  // registered catalog's text in a farther one. Within one language the registered catalog wins,
  // which lets an application override a library's text.
  for (const std::string& tag : candidates(locale, list)) {
    for (const LookupSource& source : list) {
      if (const i18n::Message* m = source.catalog->message(tag, source.prefix + std::string(key))) {
        return FoundMessage{m, tag};
      }
    }
  }
  return std::nullopt;
}

std::optional<FoundMessage> Catalog::Message(std::string_view locale, std::string_view key) const {
  return lookup(locale, key);
}

std::string Catalog::format(std::string_view locale, std::string_view key,
                            const Arguments& args) const {
  std::optional<FoundMessage> found = lookup(locale, key);
  // A key without a message is shown as itself.
  if (!found) return std::string(key);
  // With an empty locale, the language the message was found in also serves as the locale to
  // format for.
  return found->message->format(locale.empty() ? std::string_view(found->tag) : locale, found->tag,
                                args);
}

std::string Catalog::Format(std::string_view locale, std::string_view key,
                            const Arguments& args) const {
  // A frame shows the same messages with the same arguments again and
  // again (a status line, a button's tooltip): they are kept formatted.
  std::string kept;
  if (!args.empty() && !argsKey(args, kept)) return format(locale, key, args);
  // Taken before formatting, so a text made while a catalog changes is filed under the old version
  // and is not served after the change.
  const uint64_t version = registry().version.load();
  {
    std::shared_lock lock(caches_->textMu);
    if (caches_->hasTexts && caches_->textsVersion == version) {
      if (auto it = caches_->texts.find(detail::TextKeyView{locale, key, kept});
          it != caches_->texts.end())
        return it->second;
    }
  }
  detail::TextKey textKey{std::string(locale), std::string(key), std::move(kept)};
  // Formatted without holding the lock, so other threads can go on reading. Two threads may format
  // the same text at once; the later one simply overwrites the entry.
  std::string text = format(locale, key, args);
  std::unique_lock lock(caches_->textMu);
  if (!caches_->hasTexts || caches_->textsVersion != version ||
      caches_->texts.size() >= kMaxTexts) {
    caches_->texts.clear();
    caches_->textsVersion = version;
    caches_->hasTexts = true;
  }
  caches_->texts.insert_or_assign(std::move(textKey), text);
  return text;
}

}  // namespace orvo::i18n
