#include "orvo/ui/markdown/state.h"

#include <algorithm>

#include "orvo/ui/markdown/parser/inline.h"

namespace orvo::markdown {

void viewState::clearParas() {
  for (paraCache& c : paras) c.ok = false;
}

const para* viewState::cachedPara(int block) const {
  if (block < 0 || static_cast<size_t>(block) >= paras.size() ||
      !paras[static_cast<size_t>(block)].ok)
    return nullptr;
  return &paras[static_cast<size_t>(block)].p;
}

para& viewState::paraOf(int block, const spanStyle& base) {
  if (paras.size() < static_cast<size_t>(doc->Len())) paras.resize(static_cast<size_t>(doc->Len()));
  doc->Inlines(block);
  const parser::Block& b = doc->Block(block);
  bool fading = false;
  if (fade) fading = fade(std::max(b.End - 1, b.Start)) < 1;
  paraCache& c = paras[static_cast<size_t>(block)];
  const bool valid = c.ok && c.start == b.Start && c.end == b.End && c.kind == b.Kind &&
                     c.rev == b.Revision() && c.base == base;
  if (valid && !c.p.fading && !fading && !b.Healed()) return c.p;
  c.start = b.Start;
  c.end = b.End;
  c.kind = b.Kind;
  c.rev = b.Revision();
  c.base = base;
  c.ok = true;
  aimBuilder(block);
  sb.build(&c.p, base);
  builds++;
  return c.p;
}

const para& viewState::scratchPara(int block, const spanStyle& base) {
  aimBuilder(block);
  scratchBuilds++;
  return sb.scratch(base);
}

const para& viewState::plainPara(int block, std::string_view text, int src, const spanStyle& base) {
  aimBuilder(block);
  scratchBuilds++;
  return sb.plainScratch(text, src, base);
}

void viewState::aimBuilder(int block) {
  sb.d = doc.get();
  sb.th = &th;
  sb.block = block;
  sb.fade = fade;
  sb.notes = [this](std::string_view label) { return noteNumber(label); };
  sb.math = o != nullptr ? o->InlineMath : nullptr;
  sb.linkIcon = o != nullptr ? o->LinkIcon : nullptr;
}

bool viewState::numberNotes(int tail) {
  // The definitions from tail on may have changed: their numbers go, and
  // the blocks from there are looked through again. They were the last
  // numbers given, so the numbers stand when the same labels come back in
  // the same order.
  std::vector<std::string> gone;
  while (!noteDefs.empty() && noteDefs.back() >= tail) {
    if (!noteLabels.back().empty()) {
      notes.erase(noteLabels.back());
      gone.push_back(std::move(noteLabels.back()));
    }
    noteDefs.pop_back();
    noteLabels.pop_back();
  }
  std::reverse(gone.begin(), gone.end());
  size_t again = 0;
  bool same = true;
  for (int i = std::max(tail, 1); i < doc->Len(); i++) {
    const parser::Block& b = doc->Block(i);
    // A table's rows and cells hold no blocks, and reading one as a block
    // makes it: a long table at the tail would make all of them on each
    // append.
    if (b.Kind == parser::KindTable) {
      i = b.Next - 1;
      continue;
    }
    if (b.Kind != parser::KindFootnoteDefinition) continue;
    std::string label = parser::NormalizeLabel(b.Label());
    const bool first = notes.try_emplace(label, static_cast<int>(notes.size()) + 1).second;
    if (first) {
      same = same && again < gone.size() && gone[again] == label;
      again++;
    }
    noteDefs.push_back(i);
    noteLabels.push_back(first ? std::move(label) : std::string());
  }
  return !same || again != gone.size();
}

int viewState::noteNumber(std::string_view label) const {
  auto it = notes.find(parser::NormalizeLabel(label));
  return it == notes.end() ? 0 : it->second;
}

}  // namespace orvo::markdown
