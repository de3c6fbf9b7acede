#pragma once

// The small texts of the main chat's row views: tags of a message's outlet,
// the line of a card that waits inside a task, the owner of a card, and the
// numbers and lines of a block of task reports. App::chatRowView draws each
// row by its kind with them.
//
//   ui::Text(ctx, taskNumbers(item.tasks));
//
// Thread contract: pure functions of their arguments and the catalog; any
// thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/chat/chat_rows.h"

namespace kuvo::mac {

// The space between the rows of the main chat.
inline constexpr float kChatRowGap = 10;
// The widest a message of the user's stands, in the chat and on a task's
// page, its head line and its bubble alike.
inline constexpr float kOwnerBubbleWidth = 520;

// "Discord DM" or "Home channel" for those outlets; nothing for others.
std::vector<std::string> chatTags(const zibapi::Event& event);
// The card line without its leading "Kuvo ", after the task's number, or
// after the settled line when that differs.
std::string waitingLine(int64_t taskID, const zibapi::Event& event);
// text unchanged when it already starts with the task's number, else
// "#<id> " in front.
std::string withTask(std::string_view text, int64_t taskID);
// "Approval for …", "Plan for …" or "Question for …" Kuvo or the task.
std::string cardKind(const zibapi::Event& event);
// "#3 #5".
std::string taskNumbers(const std::vector<int64_t>& ids);
// A single task's label without its own leading number; else the label.
std::string taskLineText(const chatRow& item);

}  // namespace kuvo::mac
