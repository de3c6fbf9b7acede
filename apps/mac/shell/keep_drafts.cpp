// The composer drafts of App and their file.

#include <utility>

#include "apps/mac/shell/app.h"
#include "base/files.h"
#include "base/go.h"
#include "base/os_error.h"
#include "base/unicode_space.h"

namespace kuvo::mac {
namespace {

// The first free name beside path for a drafts file that did not load, so
// that an earlier one kept aside is never replaced.
std::string asideName(const std::string& path) {
  std::string name = path + ".unreadable";
  for (int n = 2; base::PathExists(name); n++) name = path + ".unreadable-" + std::to_string(n);
  return name;
}

// Renames a drafts file that did not load out of the way of the writer.
void keepAside(draftFile& drafts, const base::Logger& log, const std::string& reason) {
  std::string aside = asideName(drafts.path);
  base::Result<void> moved = base::Rename(drafts.path, aside);
  if (!moved) {
    // Left where it is, the file would be written over by the next frame.
    drafts.held = true;
    log.Error("drafts file not loaded and left in place; drafts are not saved", "reason", reason,
              "err", moved.error().Message());
    return;
  }
  log.Warn("drafts file kept aside", "reason", reason, "as", aside);
}

}  // namespace

void App::loadDrafts() {
  if (!drafts || drafts->path.empty()) return;
  base::Result<std::string> text = base::ReadFileCapped(drafts->path, kDraftsCap);
  if (!text) {
    if (!base::Is(text.error(), base::ErrNotExist())) {
      keepAside(*drafts, log, text.error().Message());
    }
    return;
  }
  if (base::TrimSpace(*text).empty()) return;
  std::optional<draftsSaved> saved = parseDrafts(*text);
  if (!saved) {
    keepAside(*drafts, log, "not a drafts record");
    return;
  }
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
  // A message that failed to go is text not yet sent, though its composer
  // was cleared: after the composer's own text, a blank line apart, it
  // comes back into the composer after a quit or a crash.
  auto after = [](std::string& draft, const std::string& text) {
    draft = draft.empty() ? text : draft + "\n\n" + text;
  };
  if (state) {
    appstate::State::UnsentTexts unsent = state->Unsent();
    for (const std::string& text : unsent.chat) {
      if (notBlank(text)) after(s.chat, text);
    }
    for (const auto& [id, text] : unsent.tasks) {
      if (notBlank(text)) after(s.tasks[id], text);
    }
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
  if (!drafts || drafts->path.empty() || drafts->held) return;
  draftsSaved saved = savedDrafts();
  std::string bytes = marshalDrafts(saved);
  size_t left = 0;
  if (static_cast<int64_t>(bytes.size()) > kDraftsCap) {
    left = fitDrafts(saved, kDraftsCap);
    bytes = marshalDrafts(saved);
  }
  if (bytes == drafts->last) return;
  if (left > 0) log.Warn("drafts left out of the file", "count", left, "cap", kDraftsCap);
  drafts->last = bytes;
  drafts->queue(std::move(bytes));
  base::Go([file = drafts] { file->flush(); });
}

}  // namespace kuvo::mac
