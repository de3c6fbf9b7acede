// The composer drafts of App and their file.

#include <utility>

#include "apps/mac/shell/app.h"
#include "base/go.h"

namespace kuvo::mac {

void App::loadDrafts() {
  if (!drafts || drafts->path.empty()) return;
  std::string text = readPreference(drafts->path);
  if (text.empty()) return;
  std::optional<draftsSaved> saved = parseDrafts(text);
  if (!saved) return;
  chatDraft = saved->chat;
  newDraft = saved->newTask;
  for (auto& [id, draft] : saved->tasks) taskDrafts[id] = draft;
  for (auto& [id, draft] : saved->sessions) sessionDrafts[id] = draft;
  for (auto& [key, draft] : saved->cards) cardDraft[key] = draft;
  drafts->last = marshalDrafts(savedDrafts());
}

draftsSaved App::savedDrafts() const {
  draftsSaved s;
  if (notBlank(chatDraft)) s.chat = chatDraft;
  if (notBlank(newDraft)) s.newTask = newDraft;
  for (const auto& [id, text] : taskDrafts) {
    if (notBlank(text)) s.tasks[id] = text;
  }
  for (const auto& [id, text] : sessionDrafts) {
    if (notBlank(text)) s.sessions[id] = text;
  }
  for (const auto& [key, text] : cardDraft) {
    if (notBlank(text)) s.cards[key] = text;
  }
  return s;
}

void App::keepDrafts() {
  if (!drafts || drafts->path.empty()) return;
  std::string bytes = marshalDrafts(savedDrafts());
  if (bytes == drafts->last) return;
  drafts->last = bytes;
  drafts->queue(std::move(bytes));
  base::Go([file = drafts] { file->flush(); });
}

}  // namespace kuvo::mac
