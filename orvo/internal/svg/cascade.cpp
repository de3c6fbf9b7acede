#include "orvo/internal/svg/cascade.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/internal/svg/css.h"
#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/text.h"

namespace orvo::svg {

namespace {

using ruleIndex = std::unordered_map<std::string_view, std::vector<int>>;

bool isCSSStyle(const elem& e) {
  const std::string* type = e.attr("type");
  return !type || type->empty() || *type == "text/css";
}

struct sheet {
  std::vector<rule> rules;
  ruleIndex byID, byClass, byTag;
  std::vector<int> universal;

  void file() {
    for (size_t i = 0; i < rules.size(); ++i) {
      const selector& sel = rules[i].sel;
      int n = static_cast<int>(i);
      if (!sel.id.empty()) {
        byID[sel.id].push_back(n);
      } else if (!sel.classes.empty()) {
        byClass[sel.classes.front()].push_back(n);
      } else if (!sel.tag.empty()) {
        byTag[sel.tag].push_back(n);
      } else {
        universal.push_back(n);
      }
    }
  }
};

void addAll(const ruleIndex& index, std::string_view key, std::vector<int>* out) {
  auto it = index.find(key);
  if (it != index.end()) out->insert(out->end(), it->second.begin(), it->second.end());
}

}  // namespace

void cascade(dom& tree) {
  sheet s;
  walk(*tree.root, [&](const elem& e) {
    if (e.name != "style" || !isCSSStyle(e) || s.rules.size() >= static_cast<size_t>(kMaxRules))
      return;
    std::vector<rule> more = parseCSS(e.text, &tree.sheets, kMaxRules - s.rules.size());
    for (rule& r : more) s.rules.push_back(std::move(r));
  });
  s.file();

  std::vector<int> candidates;
  std::vector<int> matched;
  std::vector<std::string_view> classWords;
  size_t sheetDecls = 0;
  size_t matches = 0;
  walk(*tree.root, [&](elem& e) {
    e.props.clear();
    for (const auto& [name, value] : e.attrs) {
      if (std::optional<Prop> prop = findProperty(name))
        e.props.push_back({*prop, base::TrimASCIISpace(value)});
    }
    const std::string* classAttr = e.attr("class");
    classWords = classAttr ? fields(*classAttr, Commas::kKeep) : std::vector<std::string_view>();
    std::sort(classWords.begin(), classWords.end());
    classWords.erase(std::unique(classWords.begin(), classWords.end()), classWords.end());

    if (!s.rules.empty() && matches < kMaxSheetMatches) {
      candidates.assign(s.universal.begin(), s.universal.end());
      addAll(s.byTag, e.name, &candidates);
      const std::string* id = e.attr("id");
      if (id && !id->empty()) addAll(s.byID, *id, &candidates);
      for (std::string_view word : classWords) addAll(s.byClass, word, &candidates);
      matched.clear();
      matches += candidates.size();
      for (int n : candidates) {
        if (s.rules[n].sel.match(e, classWords)) matched.push_back(n);
      }
      std::sort(matched.begin(), matched.end(), [&](int a, int b) {
        int sa = s.rules[a].sel.spec, sb = s.rules[b].sel.spec;
        return sa != sb ? sa < sb : a < b;
      });
      matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
      for (int n : matched) {
        const std::vector<decl>& decls = *s.rules[n].decls;
        if (sheetDecls + decls.size() > kMaxSheetDecls) break;
        sheetDecls += decls.size();
        e.props.insert(e.props.end(), decls.begin(), decls.end());
      }
    }
    if (const std::string* style = e.attr("style")) {
      std::string_view text = *style;
      // Declarations point into their text, so a copy without comments is
      // kept beside the sheets' bodies; most attributes have none to strip.
      if (text.find("/*") != std::string_view::npos) {
        tree.sheets.push_back(stripComments(text));
        text = tree.sheets.back();
      }
      std::vector<decl> own = parseDecls(text);
      e.props.insert(e.props.end(), own.begin(), own.end());
    }
  });
}

}  // namespace orvo::svg
