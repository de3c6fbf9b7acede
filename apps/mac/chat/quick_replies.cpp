#include "apps/mac/chat/quick_replies.h"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <array>

#include "apps/mac/locales/messages.h"
#include "apps/mac/views/patterns.h"
#include "apps/mac/widgets/widgets.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr size_t kMostReplies = 4;
constexpr size_t kReplyLabelRunes = 24;

// A lead ending with one of these is not an invitation; tested before the
// lead words, so "不要" is not a lead although "要" is.
constexpr std::array<std::string_view, 15> kNonLeadEndings = {
    "之前", "以前", "此前", "先前", "当时", "那时", "不要", "不再",
    "不会", "会",   "仍",   "仍然", "依然", "照旧", "照样"};
constexpr std::array<std::string_view, 20> kLeadWords = {
    "直接", "就", "你", "可以", "请",   "里",   "只需", "要",   "再",   "后",
    "完",   "时", "前", "的话", "页面", "或者", "或",   "推荐", "比如", "例如"};
constexpr std::array<std::string_view, 4> kEndWords = {"就", "即可", "我", "便"};

template <size_t N>
bool endsWithAny(std::string_view t, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (t.ends_with(w)) return true;
  }
  return false;
}

bool isPunct(char32_t r) { return (U_GET_GC_MASK(static_cast<UChar32>(r)) & U_GC_P_MASK) != 0; }
bool isPunctOrSymbol(char32_t r) {
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

std::string_view trimBytes(std::string_view s, std::string_view set) {
  size_t from = s.find_first_not_of(set);
  if (from == std::string_view::npos) return {};
  return s.substr(from, s.find_last_not_of(set) - from + 1);
}

std::string_view trimPunct(std::string_view s) {
  while (!s.empty()) {
    base::DecodedRune d = base::DecodeRune(s);
    if (!isPunct(d.rune)) break;
    s.remove_prefix(static_cast<size_t>(d.width));
  }
  while (!s.empty()) {
    base::DecodedRune d = base::DecodeLastRune(s);
    if (!isPunct(d.rune)) break;
    s.remove_suffix(static_cast<size_t>(d.width));
  }
  return s;
}

std::string_view cleanAnswer(std::string_view a) {
  return base::TrimSpace(trimBytes(base::TrimSpace(a), "*`"));
}

constexpr std::array<std::string_view, 11> kSeparators = {"。", "；", "！", "？", "，", "：",
                                                          ";",  "!",  "?",  ",",  ":"};
// A clause with one of these places the reply ("在 terminal 回「好」").
constexpr std::array<std::string_view, 2> kPlaceWords = {"在", "到"};

// What a line holds up to `end`, read once however many leads it has: where
// its last clause starts (past its last separator) and where its last place
// word starts (npos for none).
struct clauseScan {
  size_t end = 0;
  size_t clause = 0;
  size_t placed = std::string_view::npos;
};

// The scan of text up to end, going on from one up to an earlier end.
clauseScan scanTo(std::string_view text, size_t end, clauseScan scan) {
  // A separator or word cut by the earlier end is read again whole.
  for (size_t at = scan.end < 2 ? 0 : scan.end - 2; at < end; ++at) {
    std::string_view rest = text.substr(at, end - at);
    for (std::string_view sep : kSeparators) {
      if (rest.starts_with(sep)) scan.clause = std::max(scan.clause, at + sep.size());
    }
    for (std::string_view word : kPlaceWords) {
      if (rest.starts_with(word) && (scan.placed == std::string_view::npos || at > scan.placed))
        scan.placed = at;
    }
  }
  scan.end = end;
  return scan;
}

// replyLead of a lead read up to its end by scan.
replyLeadKind leadOf(std::string_view lead, const clauseScan& scan) {
  std::string_view t = lead;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  bool trimmed = t.size() < lead.size();
  if (t.empty()) return {.lead = true};
  if (endsWithAny(t, kNonLeadEndings)) return {};
  if (endsWithAny(t, kLeadWords)) return {.lead = true};
  char32_t r = base::DecodeLastRune(t).rune;
  if (r == U'「' || r == U'『' || r == U'“' || r == U'‘' || r == U'"' || r == U'\'') return {};
  if (trimmed && r < 0x80 && std::isalnum(static_cast<int>(r))) {
    // Neither a separator nor a place word is white space: both lie in t.
    return {.lead = scan.placed != std::string_view::npos && scan.placed >= scan.clause};
  }
  if (!isPunctOrSymbol(r)) return {};
  bool labeled =
      t.ends_with("**：") || t.ends_with("**:") || t.ends_with("：**") || t.ends_with(":**");
  return {.lead = true, .labeled = labeled};
}

}  // namespace

replyLeadKind replyLead(std::string_view lead) {
  return leadOf(lead, scanTo(lead, lead.size(), {}));
}

bool replyEnd(std::string_view rest) {
  size_t from = rest.find_first_not_of(" \t*`");
  if (from == std::string_view::npos) return true;
  rest.remove_prefix(from);
  for (std::string_view w : kEndWords) {
    if (rest.starts_with(w)) return true;
  }
  char32_t r = base::DecodeRune(rest).rune;
  return std::u32string_view(U"。！？；，、.!?;,").find(r) != std::u32string_view::npos;
}

std::vector<std::string> replyChoices(std::string_view text) {
  std::vector<std::string> kept;
  bool fenced = false;
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    std::string_view t = base::TrimSpace(line);
    if (t.size() > 2 && (t.starts_with("```") || t.starts_with("~~~"))) {
      fenced = !fenced;
      continue;
    }
    if (fenced || t.starts_with(">")) continue;

    re2::StringPiece match[2];
    // The leads of a line's matches grow from its start: each is read on
    // from the one before, not again from the start.
    clauseScan scan;
    for (size_t pos = 0; pos < line.size() &&
                         replyPattern().Match(line, pos, line.size(), RE2::UNANCHORED, match, 2);) {
      size_t matchStart = static_cast<size_t>(match[0].data() - line.data());
      size_t matchEnd = matchStart + match[0].size();
      pos = std::max(matchEnd, pos + 1);
      scan = scanTo(line, matchStart, scan);
      replyLeadKind lead = leadOf(line.substr(0, matchStart), scan);
      if (!lead.lead) continue;
      std::vector<std::string_view> answers = {match[1]};
      std::string_view rest = line.substr(matchEnd);
      re2::StringPiece more[2];
      while (replyAlternativePattern().Match(rest, 0, rest.size(), RE2::ANCHOR_START, more, 2)) {
        answers.push_back(more[1]);
        rest.remove_prefix(more[0].size());
      }
      if (lead.labeled && !replyEnd(rest)) continue;
      for (std::string_view a : answers) {
        std::string_view clean = cleanAnswer(a);
        if (trimPunct(clean).empty()) continue;
        if (std::find(kept.begin(), kept.end(), clean) != kept.end()) continue;
        kept.emplace_back(clean);
        if (kept.size() == kMostReplies) return kept;
      }
    }
  }
  return kept;
}

std::string replyLabel(std::string_view answer) {
  if (base::RuneCount(answer) <= kReplyLabelRunes) return std::string(answer);
  return std::string(answer.substr(0, base::ByteOffsetOfRune(answer, kReplyLabelRunes))) + "…";
}

void replyButtons(const ui::Context& ctx, std::string_view text,
                  const std::optional<replyOffer>& offer) {
  if (!offer) return;
  std::vector<std::string> answers = replyChoices(text);
  if (answers.empty()) return;
  ui::Row(ctx).Wrap().Gap(8).Padding({2, 0, 0, 0}).Children([&] {
    for (const std::string& answer : answers) {
      ui::Element b = outlineButton(ctx, replyLabel(answer))
                          .Disabled(offer->busy)
                          .Tooltip(locales::RepliesSend(answer));
      if (b.Clicked() && offer->send) offer->send(answer);
    }
  });
}

std::vector<quickReply> quickAsks() {
  return {{locales::CommonContinue(), locales::CommonContinue()},
          {locales::TasksProgressQuestion(), locales::TasksProgressMessage()}};
}

}  // namespace kuvo::mac
