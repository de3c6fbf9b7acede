#include "apps/mac/config/drafts.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

#include "apps/mac/config/preferences.h"
#include "base/atomic_write.h"
#include "base/json.h"
#include "base/unicode_space.h"

namespace kuvo::mac {
namespace {

// Go writes map keys sorted as text, so task 10 comes before task 9.
base::Json textMap(const std::map<std::string, std::string>& m) {
  base::Json out = base::Json::object();
  for (const auto& [key, text] : m) out[key] = text;
  return out;
}

// Reads an object of strings into fn(key, text); false when value is
// neither absent, null nor such an object.
bool readTexts(const base::Json& doc, const char* key,
               const std::function<void(const std::string&, std::string)>& fn) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [k, v] : it->items()) {
    if (!v.is_string()) return false;
    fn(k, v.get<std::string>());
  }
  return true;
}

bool readText(const base::Json& doc, const char* key, std::string& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

bool notBlank(const std::string& text) { return !base::TrimSpace(text).empty(); }

std::string marshalDrafts(const draftsSaved& saved) {
  base::Json doc = base::Json::object();
  if (!saved.chat.empty()) doc["chat"] = saved.chat;
  if (!saved.newTask.empty()) doc["new"] = saved.newTask;
  if (!saved.tasks.empty()) {
    std::map<std::string, std::string> byText;
    for (const auto& [id, text] : saved.tasks) byText[std::to_string(id)] = text;
    doc["tasks"] = textMap(byText);
  }
  if (!saved.sessions.empty()) doc["sessions"] = textMap(saved.sessions);
  if (!saved.cards.empty()) doc["cards"] = textMap(saved.cards);
  base::Result<std::string> text = base::EncodeJSON(doc);
  return text ? *text : "{}";
}

std::optional<draftsSaved> parseDrafts(const std::string& text) {
  base::Result<base::Json> doc = base::ParseJSON(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  draftsSaved saved;
  bool ok = readText(*doc, "chat", saved.chat) && readText(*doc, "new", saved.newTask);
  ok = ok && readTexts(*doc, "tasks", [&](const std::string& key, std::string text) {
         int64_t id = 0;
         auto [end, err] = std::from_chars(key.data(), key.data() + key.size(), id);
         if (err != std::errc() || end != key.data() + key.size() || text.empty()) return;
         saved.tasks[id] = std::move(text);
       });
  ok = ok && readTexts(*doc, "sessions", [&](const std::string& key, std::string text) {
         if (!text.empty()) saved.sessions[key] = std::move(text);
       });
  ok = ok && readTexts(*doc, "cards", [&](const std::string& key, std::string text) {
         if (!text.empty()) saved.cards[key] = std::move(text);
       });
  if (!ok) return std::nullopt;
  return saved;
}

size_t fitDrafts(draftsSaved& saved, int64_t cap) {
  // Each draft as its size and a way to leave it out; the largest goes first,
  // since one long paste is what outgrows the file, and leaving it out keeps
  // every other draft.
  struct entry {
    size_t size;
    std::function<void()> drop;
  };
  std::vector<entry> all;
  if (!saved.chat.empty()) all.push_back({saved.chat.size(), [&] { saved.chat.clear(); }});
  if (!saved.newTask.empty()) {
    all.push_back({saved.newTask.size(), [&] { saved.newTask.clear(); }});
  }
  for (const auto& [id, text] : saved.tasks) {
    all.push_back({text.size(), [&saved, id] { saved.tasks.erase(id); }});
  }
  for (const auto& [key, text] : saved.sessions) {
    all.push_back({text.size(), [&saved, key] { saved.sessions.erase(key); }});
  }
  for (const auto& [key, text] : saved.cards) {
    all.push_back({text.size(), [&saved, key] { saved.cards.erase(key); }});
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const entry& a, const entry& b) { return a.size > b.size; });
  size_t left = 0;
  for (const entry& e : all) {
    if (static_cast<int64_t>(marshalDrafts(saved).size()) <= cap) break;
    e.drop();
    left++;
  }
  return left;
}

void draftFile::queue(std::string bytes) {
  std::lock_guard<std::mutex> lock(mu);
  next = std::move(bytes);
}

void draftFile::flush() {
  if (path.empty()) return;
  std::lock_guard<std::mutex> writing(wmu);
  std::optional<std::string> bytes;
  {
    std::lock_guard<std::mutex> lock(mu);
    bytes.swap(next);
  }
  if (!bytes) return;
  if (base::WritePreferenceFile(path, *bytes)) return;
  // The form stays queued for the next flush, the will-quit one at the
  // latest: keepDrafts queues only a changed form, so nothing else would
  // bring this one back. A newer form queued meanwhile replaces it.
  std::lock_guard<std::mutex> lock(mu);
  if (!next) next = std::move(bytes);
}

std::string defaultDraftsFile(const std::string& home) { return prefFile(home, "drafts.json"); }

}  // namespace kuvo::mac
